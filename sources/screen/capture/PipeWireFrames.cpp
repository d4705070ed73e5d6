/*
 * Connects to a PipeWire node and keeps its newest picture as a BGRA buffer. The constructor sets
 * up the stream and offers the formats it can read; after that PipeWire's loop thread calls into
 * Impl, where the agreed format decides how each received buffer is measured and CastPicture
 * copies or reduces it. Picture and count reach readers together under one mutex, and the first
 * error is kept beside an atomic flag. While the loop thread runs, the constructor and destructor
 * hold the loop's lock to touch the stream.
 */
#include "sources/screen/capture/PipeWireFrames.h"

#include "sources/screen/capture/CapturePlan.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

extern "C" {
#include <libswscale/swscale.h>
}

namespace pellavo::screen {

CastPicture::~CastPicture() { sws_freeContext(scaler_); }

PixelBufferRef CastPicture::take(const uint8_t* pixels, int width, int height, int stride, bool opaque) {
  if (!PixelBuffer::sizeAllowed(width, height)) return nullptr;
  // With a ratio of 1.0 only the size limits act: 5120 x 1440 becomes 3840 x 1080, while 1920 x
  // 1080 stays as it is and takes the plain copy.
  const QSize size = captureSize(QSizeF(width, height), 1.0);
  PixelBufferRef out = PixelBuffer::make(size.width(), size.height(), PixelFormat::bgra);
  if (!out) return nullptr;
  if (size == QSize(width, height)) {
    // Row by row, because the two buffers may pad their rows differently; only the width * 4 bytes
    // of pixels are copied.
    for (int y = 0; y < height; ++y) std::memcpy(out->row(y), pixels + size_t(y) * size_t(stride), size_t(width) * 4);
  } else {
    // Reduced straight from the received memory: a wider desktop is never copied whole first.
    scaler_ = sws_getCachedContext(scaler_, width, height, AV_PIX_FMT_BGRA, size.width(), size.height(),
                                   AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    // The cached context is reused while the sizes stay the same and freed when they change, so
    // the result has to replace scaler_ even when it is null.
    if (!scaler_) return nullptr;
    const uint8_t* const from[4] = {pixels, nullptr, nullptr, nullptr};
    const int fromStride[4] = {stride, 0, 0, 0};
    uint8_t* const to[4] = {out->row(0), nullptr, nullptr, nullptr};
    const int toStride[4] = {int(out->bytesPerRow(0)), 0, 0, 0};
    // swscale returns the number of rows it wrote; fewer than asked means an incomplete picture,
    // which is not handed on.
    if (sws_scale(scaler_, from, fromStride, 0, height, to, toStride) != size.height()) return nullptr;
  }
  // Padding bytes can hold anything, so they are set to full alpha. Doing it on the output covers
  // both paths above and touches fewer pixels after a reduction.
  if (opaque)
    for (int y = 0; y < out->height(); ++y) {
      uint8_t* row = out->row(y);
      for (int x = 0; x < out->width(); ++x) row[x * 4 + 3] = 0xFF;
    }
  return out;
}

// State shared by the loop thread and the readers: `lock` guards the error, the picture and the
// count. The stream's listener holds this object's address, so it must outlive the stream.
struct PipeWireFrames::Impl {
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook streamListener{};
  std::atomic<bool> ok{true};
  mutable std::mutex lock;
  QString error;
  PixelBufferRef newest;
  // Goes up with each stored picture, under the same lock, so a reader can tell a new picture by
  // the number alone.
  uint64_t count = 0;
  // Only on the PipeWire thread.
  spa_video_info_raw format{};
  bool opaque = true;  // BGRx: the fourth byte is not alpha
  CastPicture picture;

  // Keeps the first reason, since a failed stream may report further states that would hide the
  // cause. The text is set before the flag, so a reader that sees `ok` false finds it.
  void fail(const QString& why) {
    std::lock_guard hold(lock);
    if (error.isEmpty()) error = why;
    ok = false;
  }

  static void stateChanged(void* data, pw_stream_state, pw_stream_state state, const char* message) {
    auto* self = static_cast<Impl*>(data);
    if (state == PW_STREAM_STATE_ERROR)
      self->fail(QStringLiteral("PipeWire: ") + QString::fromUtf8(message ? message : "-"));
    else if (state == PW_STREAM_STATE_UNCONNECTED)
      self->fail(QStringLiteral("PipeWire akışı kapandı"));
  }

  static void paramChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* self = static_cast<Impl*>(data);
    // Other parameters are of no interest, and a null one means the format was cleared.
    if (id != SPA_PARAM_Format || !param) return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) return;
    self->format = info;
    self->opaque = info.format == SPA_VIDEO_FORMAT_BGRx;
    // Plain memory the process callback can read; no GPU buffers are offered.
    uint8_t bytes[256];
    // The built parameters lie inside `bytes`, so that array must live until the update call
    // below.
    spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))))};
    pw_stream_update_params(self->stream, params, 1);
  }

  // Every dequeued buffer has to be queued again, or the stream runs out of them. With three
  // waiting, two go back unread and the third is copied.
  static void process(void* data) {
    auto* self = static_cast<Impl*>(data);
    pw_buffer* newest = nullptr;
    // Only the newest waiting picture is worth copying.
    while (pw_buffer* b = pw_stream_dequeue_buffer(self->stream)) {
      if (newest) pw_stream_queue_buffer(self->stream, newest);
      newest = b;
    }
    if (!newest) return;
    self->copy(*newest->buffer);
    // Given back only after the copy, because the producer may then write into it again.
    pw_stream_queue_buffer(self->stream, newest);
  }

  // Checks the first plane's layout against its size before anything is read. A picture that fails
  // leaves the previous one and the count as they were.
  void copy(const spa_buffer& buffer) {
    const int width = int(format.size.width);
    const int height = int(format.size.height);
    if (buffer.n_datas < 1 || !PixelBuffer::sizeAllowed(width, height)) return;
    const spa_data& plane = buffer.datas[0];
    if (!plane.data || !plane.chunk) return;
    const int stride = plane.chunk->stride > 0 ? plane.chunk->stride : width * 4;
    // The offset wraps at the plane's size; the 1 avoids a division by zero. The last row counts
    // only its pixels: 1920 x 1080 at a stride of 7680 needs 8294400 bytes after the offset.
    const uint64_t offset = plane.chunk->offset % std::max<uint32_t>(plane.maxsize, 1);
    // A short or corrupt chunk is skipped, never read past its end.
    if (stride < width * 4 || offset + uint64_t(stride) * uint64_t(height - 1) + uint64_t(width) * 4 > plane.maxsize)
      return;
    PixelBufferRef out =
        picture.take(static_cast<const uint8_t*>(plane.data) + offset, width, height, stride, opaque);
    if (!out) return;
    // Locked only now, so readers do not wait for the copying or scaling.
    std::lock_guard hold(lock);
    newest = std::move(out);
    ++count;
  }
};

namespace {

const pw_stream_events kEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = &PipeWireFrames::Impl::stateChanged;
  events.param_changed = &PipeWireFrames::Impl::paramChanged;
  events.process = &PipeWireFrames::Impl::process;
  return events;
}();

void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

// Failures are not thrown but recorded through `fail`, so the object always exists and callers
// check `ok`.
PipeWireFrames::PipeWireFrames(int fd, uint32_t node) : d_(std::make_unique<Impl>()) {
  initOnce();
  d_->loop = pw_thread_loop_new("screen-pw", nullptr);
  if (d_->loop) d_->context = pw_context_new(pw_thread_loop_get_loop(d_->loop), nullptr, 0);
  if (!d_->context || pw_thread_loop_start(d_->loop) != 0) {
    // Nothing has taken over the descriptor yet, so it is closed here; further down the connect
    // call owns it, even when it fails.
    if (fd >= 0) ::close(fd);
    d_->fail(QStringLiteral("PipeWire başlatılamadı"));
    return;
  }
  pw_thread_loop_lock(d_->loop);
  d_->core = fd >= 0 ? pw_context_connect_fd(d_->context, fd, nullptr, 0) : pw_context_connect(d_->context, nullptr, 0);
  if (d_->core) {
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_MEDIA_ROLE, "Screen", nullptr);
    d_->stream = pw_stream_new(d_->core, "pellavo-screen", props);
  }
  if (d_->stream) {
    // Added before connecting, so the first state and format events are not missed.
    pw_stream_add_listener(d_->stream, &d_->streamListener, &kEvents, d_.get());
    uint8_t bytes[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
    const spa_rectangle size = SPA_RECTANGLE(1920, 1080), least = SPA_RECTANGLE(1, 1), most = SPA_RECTANGLE(16384, 16384);
    const spa_fraction rate = SPA_FRACTION(30, 1), slowest = SPA_FRACTION(0, 1), fastest = SPA_FRACTION(1000, 1);
    // The first value of a choice is the preferred one, so BGRx stands twice: three entries for
    // two formats. The lowest rate of 0/1 admits casts without a fixed rate.
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &least, &most), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &fastest)))};
    // Without reconnecting, a cast the desktop ends leaves the stream unconnected (it would only pause).
    const auto flags =
        pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_DONT_RECONNECT);
    if (pw_stream_connect(d_->stream, PW_DIRECTION_INPUT, node, flags, params, 1) != 0)
      d_->fail(QStringLiteral("PipeWire akışı bağlanamadı"));
  } else {
    d_->fail(QStringLiteral("PipeWire'a bağlanılamadı"));
  }
  pw_thread_loop_unlock(d_->loop);
}

PipeWireFrames::~PipeWireFrames() {
  // The stream leaves the graph before the loop stops. Work sent to a loop
  // that no thread runs (as while it stops) runs at once on the sender's
  // thread: with the stream still live, PipeWire's data thread would read
  // pictures itself, beside the loop thread's last pass over the queued
  // ones, and then beside the teardown below.
  if (d_->loop && d_->stream) {
    pw_thread_loop_lock(d_->loop);
    pw_stream_disconnect(d_->stream);
    pw_thread_loop_unlock(d_->loop);
  }
  // Its last pass runs what is still queued for the stream: nothing, once disconnected.
  if (d_->loop) pw_thread_loop_stop(d_->loop);
  // The loop thread is gone, so no lock is needed. Each object is released before the one it was
  // made from.
  if (d_->stream) pw_stream_destroy(d_->stream);
  if (d_->core) pw_core_disconnect(d_->core);
  if (d_->context) pw_context_destroy(d_->context);
  if (d_->loop) pw_thread_loop_destroy(d_->loop);
}

bool PipeWireFrames::ok() const { return d_->ok; }

QString PipeWireFrames::error() const {
  std::lock_guard hold(d_->lock);
  return d_->error;
}

std::pair<PixelBufferRef, uint64_t> PipeWireFrames::latest() const {
  std::lock_guard hold(d_->lock);
  return {d_->newest, d_->count};
}

}  // namespace pellavo::screen
