/*
 * Offers a video node from a PipeWire thread of its own and copies pictures into its buffers.
 * open() builds loop, context, core and stream in that order, and close() takes them down. The
 * callbacks keep two atomic flags, alive and streaming, which isOpen(), wants() and write() read
 * from the caller's side. Once the loop runs, calls on the core and stream are made under the loop
 * lock, until close() stops the thread.
 */
#include "camera-extension/PipeWireOutput.h"

#include "camera-extension/CameraLog.h"
#include "camera-extension/CameraProtocol.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pellavo::camera {

// The callbacks get a raw pointer to this object, so it must stay in place until the stream and
// core are gone.
struct PipeWireOutput::Impl {
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook coreListener{};
  spa_hook streamListener{};
  std::atomic<bool> alive{false};
  std::atomic<bool> streaming{false};
  WatchChange onWatch;
  int stride = kStride;
  int rows = kHeight;

  // On the PipeWire thread.
  static void stateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* self = static_cast<Impl*>(data);
    const bool now = state == PW_STREAM_STATE_STREAMING;
    // exchange returns the former state, so only a change is reported: paused to streaming gives
    // +1, leaving streaming gives −1, a repeat nothing.
    if (now != self->streaming.exchange(now) && self->onWatch) self->onWatch(now ? 1 : -1);
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
      if (self->alive.exchange(false))
        cameraLog(QStringLiteral("[kamera] PipeWire akışı kapandı: ") + QString::fromUtf8(error ? error : "-"));
    }
  }

  // Answers the agreed format with the buffers wanted: four, or between two and eight, each one
  // block of stride × rows, 8294400 bytes for the default node. A null param means the format was
  // cleared and gets no answer.
  static void paramChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* self = static_cast<Impl*>(data);
    if (id != SPA_PARAM_Format || !param) return;
    uint8_t bytes[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(self->stride * self->rows),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(self->stride), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    pw_stream_update_params(self->stream, params, 1);
  }

  static void coreError(void* data, uint32_t id, int, int res, const char* message) {
    auto* self = static_cast<Impl*>(data);
    // Only a broken connection to the core ends the output; other errors pass without effect here.
    if (id == PW_ID_CORE && res == -EPIPE && self->alive.exchange(false))
      cameraLog(QStringLiteral("[kamera] PipeWire bağlantısı koptu: ") + QString::fromUtf8(message ? message : "-"));
  }
};

namespace {

// Listeners keep a pointer to this table, so it must live as long as the streams; it can name the
// callbacks because Impl is public.
const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = &PipeWireOutput::Impl::stateChanged;
  events.param_changed = &PipeWireOutput::Impl::paramChanged;
  return events;
}();

const pw_core_events kCoreEvents = [] {
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.error = &PipeWireOutput::Impl::coreError;
  return events;
}();

void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

PipeWireOutput::PipeWireOutput(Node node) : node_(std::move(node)), d_(std::make_unique<Impl>()) {}

PipeWireOutput::~PipeWireOutput() { close(); }

bool PipeWireOutput::isOpen() const { return d_->alive.load(); }

void PipeWireOutput::close() {
  if (!d_->loop) return;
  // Stopping first ends the callbacks on that thread, so the objects can go without the lock; the
  // loop goes last because the others use it.
  pw_thread_loop_stop(d_->loop);
  if (d_->stream) pw_stream_destroy(d_->stream);
  if (d_->core) pw_core_disconnect(d_->core);
  if (d_->context) pw_context_destroy(d_->context);
  pw_thread_loop_destroy(d_->loop);
  // A stream that goes away while watched takes its watcher with it.
  if (d_->streaming.exchange(false) && d_->onWatch) d_->onWatch(-1);
  auto onWatch = std::move(d_->onWatch);
  // A fresh Impl clears the pointers and flags, so a second close() returns at once.
  d_ = std::make_unique<Impl>();
  d_->onWatch = std::move(onWatch);
}

bool PipeWireOutput::open(WatchChange onWatch) {
  close();
  initOnce();
  d_->onWatch = std::move(onWatch);
  d_->stride = node_.width * 4;
  d_->rows = node_.height;
  d_->loop = pw_thread_loop_new("pellavo-camera-pw", nullptr);
  if (!d_->loop) return false;
  d_->context = pw_context_new(pw_thread_loop_get_loop(d_->loop), nullptr, 0);
  if (!d_->context || pw_thread_loop_start(d_->loop) != 0) {
    close();
    return false;
  }
  pw_thread_loop_lock(d_->loop);
  d_->core = pw_context_connect(d_->context, nullptr, 0);
  if (!d_->core) {
    // Unlock before close(), which waits for the thread to end; that thread may need this lock.
    pw_thread_loop_unlock(d_->loop);
    close();
    return false;
  }
  pw_core_add_listener(d_->core, &d_->coreListener, &kCoreEvents, d_.get());
  pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                           PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_MEDIA_CLASS, "Video/Source",
                                           PW_KEY_NODE_NAME, node_.name.constData(), PW_KEY_NODE_DESCRIPTION,
                                           node_.description.constData(), PW_KEY_NODE_NICK,
                                           node_.description.constData(), nullptr);
  // The stream takes over props, so they are not freed here.
  d_->stream = pw_stream_new(d_->core, node_.name.constData(), props);
  bool ok = d_->stream != nullptr;
  if (ok) {
    pw_stream_add_listener(d_->stream, &d_->streamListener, &kStreamEvents, d_.get());
    uint8_t bytes[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
    spa_video_info_raw info{};
    info.format = SPA_VIDEO_FORMAT_BGRx;
    info.size = SPA_RECTANGLE(uint32_t(node_.width), uint32_t(node_.height));
    info.framerate = SPA_FRACTION(30, 1);
    const spa_pod* params[1] = {spa_format_video_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
    // Set before connecting, so that a failure stateChanged reports during the call is not
    // overwritten.
    d_->alive = true;
    // DRIVER lets write() start each cycle; MAP_BUFFERS makes the memory reachable through
    // data.data.
    ok = pw_stream_connect(d_->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                           pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1) == 0;
  }
  pw_thread_loop_unlock(d_->loop);
  if (!ok) {
    close();
    return false;
  }
  // The daemon answers the round trip only when it is really there.
  pw_thread_loop_lock(d_->loop);
  const int seq = pw_core_sync(d_->core, PW_ID_CORE, 0);
  pw_thread_loop_unlock(d_->loop);
  if (seq < 0 || !d_->alive) {
    close();
    return false;
  }
  return true;
}

bool PipeWireOutput::wants(double) { return d_->alive && d_->streaming; }

void PipeWireOutput::write(const PictureView& picture, double) {
  if (!picture || !d_->loop) return;
  pw_thread_loop_lock(d_->loop);
  // Watching may have stopped since wants(), so it is tested again under the lock; with no free
  // buffer the picture is dropped.
  if (pw_buffer* b = d_->streaming ? pw_stream_dequeue_buffer(d_->stream) : nullptr) {
    spa_data& data = b->buffer->datas[0];
    if (data.data && data.chunk) {
      const int stride = d_->stride;
      // Only whole rows that fit are copied: a 7680000-byte buffer takes 1000 of 1080.
      const uint32_t rows = std::min<uint32_t>(uint32_t(d_->rows), data.maxsize / uint32_t(stride));
      auto* out = static_cast<uint8_t*>(data.data);
      for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(out + size_t(y) * stride, picture.data + size_t(y) * picture.stride, size_t(stride));
      data.chunk->offset = 0;
      data.chunk->stride = stride;
      data.chunk->size = rows * uint32_t(stride);
    }
    // Queued even when nothing was copied, or the stream would be one buffer short from then on.
    pw_stream_queue_buffer(d_->stream, b);
    pw_stream_trigger_process(d_->stream);
  }
  pw_thread_loop_unlock(d_->loop);
}

}  // namespace pellavo::camera
