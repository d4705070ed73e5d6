/*
 * Records what other programs play, with one record stream for each playback stream, and delivers
 * the sum as one stereo input. Events on the connection's loop lead to onSinkInput(), which
 * applies the exclusions, and then to onSink(), which attaches a tap to the monitor of the sink in
 * use. Each tap's read callback fills its own ring, and pump() adds the rings together and passes
 * the blocks on. The list of taps is touched only under the loop lock, which callbacks already
 * hold and start(), stop() and tappedCount() take.
 */
#include "audio/devices/SystemAudioTap.h"

#include "audio/devices/PulseConnection.h"
#include "platform/MediaClock.h"
#include "support/LogLine.h"

#include <pulse/pulseaudio.h>

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace pellavo {

namespace {
constexpr double kConnectTimeout = 5.0;
constexpr int64_t kBlock = 480;   // sum once every tap holds 10 ms …
constexpr int64_t kStall = 2400;  // … or one of them 50 ms
constexpr int64_t kMaxBlock = 8192;

QString property(const pa_proplist* props, const char* key) {
  const char* v = props ? pa_proplist_gets(props, key) : nullptr;
  return QString::fromUtf8(v ? v : "");
}
}  // namespace

// Room for the longest block, 8192 stereo frames or 16384 floats, made once so that pump() need
// not allocate.
SystemAudioTap::SystemAudioTap() : sum_(2 * kMaxBlock), scratch_(2 * kMaxBlock) {}

SystemAudioTap::~SystemAudioTap() { stop(); }

bool SystemAudioTap::isExcluded(const pa_proplist* props, const QStringList& excluded) {
  // Our own streams (the monitor, local effects) never come back in.
  if (property(props, PA_PROP_APPLICATION_PROCESS_ID) == QString::number(::getpid())) return true;
  const QString binary = property(props, PA_PROP_APPLICATION_PROCESS_BINARY);
  QString id = property(props, PA_PROP_APPLICATION_ID);
  if (id.isEmpty()) id = property(props, "pipewire.access.portal.app_id");
  for (QString entry : excluded) {
    entry = entry.trimmed();
    // An empty entry is a prefix of every id and would exclude each program that has one.
    if (entry.isEmpty()) continue;
    if (entry.endsWith(QLatin1String(".desktop"))) entry.chop(8);
    // The binary must match in full, while the id needs only to begin with the entry:
    // \"org.example.Player.desktop\" is cut to \"org.example.Player\" and also excludes
    // \"org.example.Player.Beta\".
    if (!binary.isEmpty() && binary == entry) return true;
    if (!id.isEmpty() && id.startsWith(entry)) return true;
  }
  return false;
}

// Success means that the requests were sent; the taps follow as the server answers. A second call
// starts over with the new exclusions on the same connection.
bool SystemAudioTap::start(const QStringList& excluded) {
  stop();
  if (!connection_) connection_ = std::make_unique<PulseConnection>("audio-in");
  if (!connection_->ensureConnected(kConnectTimeout)) {
    logLine(QStringLiteral("[ses] bilgisayar sesi alınamadı %1").arg(connection_->lastError()));
    return false;
  }
  connection_->lock();
  // Set under the loop lock before anything is requested, because the callbacks read both on the
  // loop's thread.
  excluded_ = excluded;
  running_ = true;
  pa_context* c = connection_->context();
  pa_context_set_subscribe_callback(
      c, [](pa_context* ctx, pa_subscription_event_type_t t, uint32_t i, void* self) { onEvent(ctx, int(t), i, self); },
      this);
  // Subscribed before listing, so a program that starts in between is not missed. One reported
  // both ways is sorted out in onSinkInput() and onSink().
  pa_operation* ops[] = {
      pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr),
      pa_context_get_sink_input_info_list(c, &SystemAudioTap::onSinkInput, this),
  };
  bool ok = true;
  for (pa_operation* op : ops) {
    if (op) pa_operation_unref(op);
    else ok = false;
  }
  connection_->unlock();
  if (!ok) {
    logLine(QStringLiteral("[ses] bilgisayar sesi alınamadı %1").arg(connection_->lastError()));
    stop();
    return false;
  }
  logLine(QStringLiteral("[ses] bilgisayar sesi alınıyor (%1 uygulama hariç)").arg(excluded.size()));
  return true;
}

void SystemAudioTap::stop() {
  if (!connection_) return;
  // The lock keeps callbacks out while the taps they point to are destroyed. The connection itself
  // stays open for the next start().
  connection_->lock();
  running_ = false;
  if (pa_context* c = connection_->context()) pa_context_set_subscribe_callback(c, nullptr, nullptr);
  while (!taps_.empty()) dropTapLocked(taps_.back().get());
  excluded_.clear();
  connection_->unlock();
  // Answers still on their way find the tap stopped.
  input->ring.clear();
}

int SystemAudioTap::tappedCount() {
  if (!connection_) return 0;
  connection_->lock();
  // Dead taps stay in the list until the next event, so they are left out of the count.
  const auto n = std::count_if(taps_.begin(), taps_.end(), [](const auto& t) { return !t->dead; });
  connection_->unlock();
  return static_cast<int>(n);
}

void SystemAudioTap::onEvent(pa_context* c, int type, uint32_t index, void* self) {
  auto* tap = static_cast<SystemAudioTap*>(self);
  // Dead taps are removed here because their own state callback could not free the tap and stream
  // it is running for.
  tap->pruneLocked();
  if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
    tap->dropLocked(index);
    return;
  }
  // New or changed (moved to another sink, properties changed): read it again.
  pa_operation* op = pa_context_get_sink_input_info(c, index, &SystemAudioTap::onSinkInput, self);
  if (op) pa_operation_unref(op);
}

void SystemAudioTap::onSinkInput(pa_context* c, const pa_sink_input_info* info, int, void* self) {
  auto* tap = static_cast<SystemAudioTap*>(self);
  // A listing ends with a call that has no info; there is nothing to do for it.
  if (!info || !tap->running_) return;
  if (isExcluded(info->proplist, tap->excluded_)) {
    // Reached for a stream already tapped too, when changed properties now make it excluded.
    tap->dropLocked(info->index);
    return;
  }
  for (const auto& t : tap->taps_)
    if (t->sinkInput == info->index && !t->dead) {
      if (t->sink == info->sink) return;
      // This erases from the list being walked, so the loop must be left right after.
      tap->dropTapLocked(t.get());  // moved: follow it to its new sink
      break;
    }
  // The stream's info gives only the sink's index, while recording needs the name of its monitor
  // source, hence a second query. Pending carries the stream's index to the answer.
  pa_operation* op = pa_context_get_sink_info_by_index(c, info->sink, &SystemAudioTap::onSink,
                                                       new Pending{tap, info->index});
  if (op) pa_operation_unref(op);
}

void SystemAudioTap::onSink(pa_context* c, const pa_sink_info* info, int eol, void* data) {
  auto* pending = static_cast<Pending*>(data);
  if (eol) {
    // The closing call frees Pending; the returns below leave it alone because that call is still
    // to come.
    delete pending;
    return;
  }
  SystemAudioTap* self = pending->owner;
  if (!info || !info->monitor_source_name || !self->running_) return;
  for (const auto& t : self->taps_)
    if (t->sinkInput == pending->sinkInput && !t->dead) return;  // two answers for one stream
  pa_stream* s = self->connection_->newFloatStream("Pellavo bilgisayar sesi", 2);
  if (!s) return;
  auto tap = std::make_unique<Tap>();
  tap->owner = self;
  tap->sinkInput = pending->sinkInput;
  tap->sink = info->index;
  tap->stream = s;
  // Limits the recording to this one playback stream instead of all that the sink plays; it has to
  // be set before connecting.
  pa_stream_set_monitor_stream(s, pending->sinkInput);
  pa_stream_set_read_callback(s, &SystemAudioTap::onRead, tap.get());
  pa_stream_set_state_callback(s, &SystemAudioTap::onStreamState, tap.get());
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(-1);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  // 480 frames of two 4-byte floats are 3840 bytes, or 10 ms at 48 kHz. The fields set to -1 are
  // left to the server.
  attr.fragsize = kBlock * 2 * sizeof(float);
  // The server must not move the recording by itself: onSinkInput() notices when a program changes
  // sinks and attaches a new tap.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(s, info->monitor_source_name, &attr, flags) != 0) {
    pa_stream_unref(s);
    return;
  }
  (void)c;
  self->taps_.push_back(std::move(tap));
}

void SystemAudioTap::onStreamState(pa_stream* s, void* data) {
  const auto state = pa_stream_get_state(s);
  // The stream it followed has ended; the tap is dropped at the next event.
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) static_cast<Tap*>(data)->dead = true;
}

void SystemAudioTap::onRead(pa_stream* s, size_t, void* data) {
  auto* tap = static_cast<Tap*>(data);
  const void* bytes = nullptr;
  size_t length = 0;
  // Reading goes on until the stream is empty. Null data with a length is a hole: nothing is
  // written, but it must still be dropped to get past it.
  while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &bytes, &length) == 0 && length > 0) {
    const int64_t frames = static_cast<int64_t>(length / (2 * sizeof(float)));
    if (bytes) tap->ring.write(static_cast<const float*>(bytes), frames);
    pa_stream_drop(s);
  }
  tap->owner->pump();
}

void SystemAudioTap::pump() {
  for (;;) {
    int64_t least = INT64_MAX, most = 0;
    for (const auto& t : taps_) {
      if (t->dead) continue;
      // A ring that overran makes room again only once its reader moves on.
      t->ring.skipDropped();
      least = std::min(least, t->ring.available());
      most = std::max(most, t->ring.available());
    }
    // Streams are summed in step, so none of them gets a hole; a stream that
    // has stopped delivering (paused, corked) holds the others back only
    // until they are 50 ms ahead.
    int64_t n = 0;
    // With 480 and 960 frames waiting, 480 are summed and the second ring keeps 480. With 0 and
    // 2400 the stalled stream is given up on and 2400 go out from the other alone. Without live
    // taps neither case holds and the loop ends.
    if (least != INT64_MAX && least >= kBlock) n = least;
    else if (most >= kStall) n = most;
    else return;
    // What exceeds the buffers stays in the rings for the next pass.
    n = std::min(n, kMaxBlock);
    std::fill(sum_.begin(), sum_.begin() + 2 * n, 0.0f);
    for (const auto& t : taps_) {
      if (t->dead) continue;
      // A ring with fewer than n frames gives what it has, and the rest of its share stays silent.
      const int64_t k = t->ring.take(scratch_.data(), std::min(n, t->ring.available()));
      for (int64_t i = 0; i < 2 * k; ++i) sum_[i] += scratch_[i];
    }
    input->deliverCapture(sum_.data(), 2, n, MediaClock::now());
  }
}

void SystemAudioTap::dropLocked(uint32_t sinkInput) {
  for (const auto& t : taps_)
    if (t->sinkInput == sinkInput) {
      dropTapLocked(t.get());
      return;
    }
}

void SystemAudioTap::dropTapLocked(Tap* tap) {
  // The callbacks go first, as disconnecting changes the state and would call back with a tap
  // about to be freed.
  pa_stream_set_read_callback(tap->stream, nullptr, nullptr);
  pa_stream_set_state_callback(tap->stream, nullptr, nullptr);
  const auto state = pa_stream_get_state(tap->stream);
  // Only a stream that is connected or connecting can be disconnected.
  if (state == PA_STREAM_READY || state == PA_STREAM_CREATING) pa_stream_disconnect(tap->stream);
  pa_stream_unref(tap->stream);
  // Destroys the tap, so the pointer passed in must not be used afterwards.
  std::erase_if(taps_, [tap](const auto& t) { return t.get() == tap; });
}

void SystemAudioTap::pruneLocked() {
  // Collected first, because dropTapLocked() erases from taps_ and would upset a loop over it.
  std::vector<Tap*> dead;
  for (const auto& t : taps_)
    if (t->dead) dead.push_back(t.get());
  for (Tap* t : dead) dropTapLocked(t);
}

}  // namespace pellavo
