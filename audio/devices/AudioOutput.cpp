/*
 * Plays rendered stereo blocks on a PulseAudio sink. start and stop only note the wanted device
 * under state_ and queue the slow work, so opens and closes run one after another on the control
 * queue. Once a stream is connected, its write callback pulls sound through fillOutputBlock from
 * the render closure. The loop lock guards the stream and closing_, while state_ guards what
 * state() reports. Callbacks take state_ with the loop lock held, so the loop lock must not be
 * requested while holding state_.
 */
#include "audio/devices/AudioOutput.h"

#include "audio/devices/PulseConnection.h"
#include "audio/dsp/DspMath.h"
#include "support/LogLine.h"

#include <algorithm>
#include <cstring>

namespace pellavo {

namespace {
constexpr double kConnectTimeout = 3.0;
constexpr double kStreamTimeout = 3.0;
constexpr uint32_t kTargetFrames = 960;   // 20 ms in the server's buffer
constexpr uint32_t kRequestFrames = 480;  // asked for 10 ms at a time
}  // namespace

// With two channels a frame is 8 bytes: a buffer of 100 bytes takes 12 frames, and the last 4
// bytes are zeroed. With no channels the whole buffer is zeroed. A mono device gets the left side
// only.
void fillOutputBlock(const RenderSlot& render, float* temp, void* destination, size_t bytes, int channels) {
  auto* out = static_cast<unsigned char*>(destination);
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(std::max(channels, 1));
  int64_t frames = channels > 0 ? static_cast<int64_t>(bytes / frameBytes) : 0;
  const size_t whole = static_cast<size_t>(frames) * frameBytes;
  auto* dst = reinterpret_cast<float*>(out);
  while (frames > 0) {
    const int64_t n = std::min(frames, kMaxBlockFrames);
    render.render(temp, n);
    for (int64_t i = 0; i < n; ++i) {
      float* f = dst + static_cast<int64_t>(channels) * i;
      f[0] = temp[2 * i];
      if (channels > 1) f[1] = temp[2 * i + 1];
      for (int k = 2; k < channels; ++k) f[k] = 0.0f;
    }
    dst += static_cast<int64_t>(channels) * n;
    frames -= n;
  }
  if (whole < bytes) std::memset(out + whole, 0, bytes - whole);
}

AudioOutput::AudioOutput() : temp_(static_cast<size_t>(kMaxBlockSamples), 0.0f) {}

AudioOutput::~AudioOutput() {
  // Runs behind the requests already queued and waits for them, so none of their closures outlives
  // this object.
  control_.sync([this] { close(); });
}

bool AudioOutput::start(const AudioDevice& device) {
  {
    std::lock_guard guard(state_);
    wanted_ = device.uid;
    failed_ = false;
  }
  // The device is captured by value, since the caller's object may be gone when the queue gets to
  // it.
  control_.async([this, device] { open(device); });
  return true;
}

void AudioOutput::stop() {
  {
    std::lock_guard guard(state_);
    // Cleared at once, so an open still under way that fails later no longer matches and leaves
    // failed_ false.
    wanted_.reset();
    failed_ = false;
  }
  control_.async([this] { close(); });
}

AudioOutput::State AudioOutput::state() const {
  std::lock_guard guard(state_);
  return State{wanted_, failed_, running_};
}

bool AudioOutput::runsOn(const QString& uid) const {
  std::lock_guard guard(state_);
  // True from the request on, even while the device is still opening. After a stop there is no
  // wanted device, so no uid matches.
  return wanted_ == uid && !failed_;
}

void AudioOutput::settle() {
  control_.sync([] {});
}

double AudioOutput::latency() {
  // The stream belongs to the control queue, so the question is asked there; the caller waits
  // behind any open still running.
  return control_.sync([this]() -> double {
    if (!stream_ || !connection_) return -1;
    return connection_->streamLatency(stream_);
  });
}

void AudioOutput::onWrite(pa_stream* s, size_t bytes, void* self) {
  auto* output = static_cast<AudioOutput*>(self);
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(output->channels_);
  while (bytes >= frameBytes) {
    void* data = nullptr;
    size_t size = bytes;
    if (pa_stream_begin_write(s, &data, &size) < 0 || !data) return;
    size = std::min(size, bytes);
    // Only whole frames are written. With 8-byte frames, 3845 bytes become 3840, and the remaining
    // 5 end the loop.
    size -= size % frameBytes;
    if (size == 0) {
      // A buffer obtained from begin_write has to be given back when nothing is written.
      pa_stream_cancel_write(s);
      return;
    }
    fillOutputBlock(output->render_, output->temp_.data(), data, size, output->channels_);
    if (pa_stream_write(s, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    bytes -= size;
  }
}

void AudioOutput::onStreamState(pa_stream* s, void* self) {
  auto* output = static_cast<AudioOutput*>(self);
  const auto state = pa_stream_get_state(s);
  if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && !output->closing_) {
    // The server ended the stream (its device went away): the next routing
    // pass reopens it.
    std::lock_guard guard(output->state_);
    // If another device has been requested meanwhile, the end of the old stream is no failure of
    // the new request; only running_ falls.
    if (output->wanted_ == output->openUID_) output->failed_ = true;
    output->running_ = false;
  }
  if (output->connection_) output->connection_->signal();
}

// The caller holds the loop lock. closing_ covers the disconnect, so that a state change it causes
// is not recorded as a failure.
void AudioOutput::closeStreamLocked() {
  if (!stream_) return;
  closing_ = true;
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  const auto st = pa_stream_get_state(stream_);
  if (st == PA_STREAM_READY || st == PA_STREAM_CREATING) pa_stream_disconnect(stream_);
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_unref(stream_);
  stream_ = nullptr;
  closing_ = false;
}

void AudioOutput::close() {
  {
    std::lock_guard guard(state_);
    running_ = false;
  }
  // The connection outlives the stream and is used again by the next open.
  if (!connection_) return;
  connection_->lock();
  closeStreamLocked();
  connection_->unlock();
}

void AudioOutput::open(const AudioDevice& device) {
  // The old stream goes first, so at most one exists, and a failure further down leaves none
  // playing.
  close();
  {
    std::lock_guard guard(state_);
    openUID_ = device.uid;
  }
  // A failure counts only while this device is still the one wanted.
  const auto fail = [this, &device](const QString& line) {
    {
      std::lock_guard guard(state_);
      if (wanted_ == device.uid) failed_ = true;
    }
    logLine(line);
  };
  if (!connection_) connection_ = std::make_unique<PulseConnection>("audio-out");
  if (!connection_->ensureConnected(kConnectTimeout)) {
    fail(QStringLiteral("[ses] çıkış aygıtı açılamadı (%1)").arg(connection_->lastError()));
    return;
  }
  const int c = std::clamp(device.outputs, 1, int(PA_CHANNELS_MAX));

  connection_->lock();
  pa_stream* s = connection_->newFloatStream("Pellavo çıkış", c);
  if (!s) {
    const int error = pa_context_errno(connection_->context());
    connection_->unlock();
    fail(QStringLiteral("[ses] çıkış aygıtı açılamadı (%1)").arg(error));
    return;
  }
  // The stream and its channel count are in place before the callbacks, since onWrite divides by
  // the frame size.
  stream_ = s;
  channels_ = c;
  pa_stream_set_state_callback(s, &AudioOutput::onStreamState, this);
  pa_stream_set_write_callback(s, &AudioOutput::onWrite, this);
  const uint32_t frameBytes = sizeof(float) * static_cast<uint32_t>(c);
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  // For stereo 960 * 8 = 7680 bytes are kept queued, refilled in requests of at least 3840.
  attr.tlength = kTargetFrames * frameBytes;
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = kRequestFrames * frameBytes;
  attr.fragsize = static_cast<uint32_t>(-1);
  // Left and right go on the first two channels, the others stay silent.
  const QByteArray name = device.uid.toUtf8();
  const bool connected = pa_stream_connect_playback(s, name.constData(), &attr, PulseConnection::kDeviceStreamFlags,
                                                    nullptr, nullptr) == 0;
  connection_->unlock();

  const bool settled = connected && connection_->waitForStream(s, kStreamTimeout);
  connection_->lock();
  // Checked again under the lock, as the stream may have ended after the wait. The lock is already
  // held, so the stream is closed directly and not through close(), and the failure is recorded
  // only after unlocking.
  const bool ready = settled && pa_stream_get_state(s) == PA_STREAM_READY;
  if (!ready) closeStreamLocked();
  connection_->unlock();
  if (!ready) {
    fail(QStringLiteral("[ses] çıkış aygıtı başlatılamadı"));
    return;
  }
  std::lock_guard guard(state_);
  running_ = true;
}

}  // namespace pellavo
