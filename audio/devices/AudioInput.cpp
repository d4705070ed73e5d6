/*
 * Captures sound from a PulseAudio source and turns it into processed stereo blocks. start opens
 * the stream and waits until it is ready; from then on the read callback drains the server's
 * buffer and passes each piece, with an estimated capture time, to deliverCapture. That step
 * leaves the result in the ring and with the consumers. stop detaches the callbacks under the loop
 * lock before it releases the stream, so no callback runs on a stream that is gone.
 */
#include "audio/devices/AudioInput.h"

#include "audio/devices/PulseConnection.h"
#include "audio/dsp/DspMath.h"
#include "platform/MediaClock.h"
#include "support/LogLine.h"

#include <algorithm>

namespace pellavo {

namespace {
constexpr double kConnectTimeout = 2.0;
constexpr double kStreamTimeout = 2.0;
constexpr uint32_t kFragmentFrames = 480;  // 10 ms
}  // namespace

// The scratch gets its full size here, so the capture thread need not allocate.
AudioInput::AudioInput() : temp_(static_cast<size_t>(kMaxBlockSamples), 0.0f) {}

AudioInput::~AudioInput() { stop(); }

void AudioInput::pickChannels(const float* data, int channels, int first, float* out, int64_t frames) {
  // A mono device gives channel 0 on both sides; with two channels and first = 1, both sides take
  // channel 1.
  const int last = std::max(channels - 1, 0);
  const int l = std::clamp(first, 0, last);
  const int r = std::clamp(first + 1, 0, last);
  for (int64_t i = 0; i < frames; ++i) {
    out[2 * i] = data[channels * i + l];
    out[2 * i + 1] = data[channels * i + r];
  }
}

void AudioInput::notifyListeners(const float* samples, int64_t frames) {
  // All three slots are read before the first call, so a consumer replaced during the calls takes
  // effect with the next block.
  const auto a = listener_.read();
  const auto b = recorder_.read();
  const auto c = takeRecorder_.read();
  if (a) (*a)(samples, frames);
  if (b) (*b)(samples, frames);
  if (c) (*c)(samples, frames);
}

void AudioInput::deliverCapture(const float* data, int channels, int64_t frames, double firstFrameTime) {
  if (channels <= 0 || frames <= 0) return;
  // Read once per block, so all slices of one block use the same channels and the same probe.
  const int first = firstChannel.load(std::memory_order_relaxed);
  const auto probe = probe_.read();
  while (frames > 0) {
    // 20000 frames go through as 8192, 8192 and 3616; the time moves on by 8192 / 48000, about
    // 0.171 s, after each full slice.
    const int64_t n = std::min(frames, kMaxBlockFrames);
    pickChannels(data, channels, first, temp_.data(), n);
    // Must come before process, which overwrites the scratch in place.
    if (probe) (*probe)(temp_.data(), n, firstFrameTime);
    processor.process(temp_.data(), n);
    ring.write(temp_.data(), n);
    notifyListeners(temp_.data(), n);
    data += static_cast<int64_t>(channels) * n;
    frames -= n;
    firstFrameTime += double(n) / kAudioRate;
  }
}

void AudioInput::onStreamState(pa_stream* s, void* self) {
  auto* input = static_cast<AudioInput*>(self);
  const auto state = pa_stream_get_state(s);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) input->alive_.store(false, std::memory_order_release);
  if (input->connection_) input->connection_->signal();
}

void AudioInput::onRead(pa_stream* s, size_t, void* self) {
  auto* input = static_cast<AudioInput*>(self);
  const int c = input->channels_;
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(c);
  while (pa_stream_readable_size(s) > 0) {
    const void* data = nullptr;
    size_t bytes = 0;
    // Zero bytes means the buffer is empty, and then there is nothing to drop.
    if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
    if (data) {
      const int64_t frames = static_cast<int64_t>(bytes / frameBytes);
      // The first frame was captured at least one block ago, more when the
      // server reports a longer capture latency.
      double age = double(frames) / kAudioRate;
      pa_usec_t latency = 0;
      int negative = 0;
      // The latency is in microseconds. For 480 frames the age is at least 0.010 s; a reported
      // 25000 makes it 0.025 s.
      if (pa_stream_get_latency(s, &latency, &negative) == 0 && !negative) age = std::max(age, double(latency) / 1e6);
      const double time = MediaClock::now() - age;
      input->deliverCapture(static_cast<const float*>(data), c, frames, time);
    }
    pa_stream_drop(s);  // a hole (no data) is dropped as well
  }
}

bool AudioInput::start(const AudioDevice& device) {
  stop();
  if (!connection_) connection_ = std::make_unique<PulseConnection>("audio-in");
  if (!connection_->ensureConnected(kConnectTimeout)) {
    logLine(QStringLiteral("[ses] giriş açılamadı %1").arg(connection_->lastError()));
    return false;
  }
  // A device that lists no inputs is still opened with one channel.
  const int c = std::clamp(device.inputs, 1, int(PA_CHANNELS_MAX));

  connection_->lock();
  pa_stream* s = connection_->newFloatStream("Pellavo giriş", c);
  if (!s) {
    const int error = pa_context_errno(connection_->context());
    connection_->unlock();
    logLine(QStringLiteral("[ses] giriş açılamadı %1").arg(error));
    return false;
  }
  // Set before the read callback is installed, because onRead divides by the frame size derived
  // from it.
  channels_ = c;
  stream_ = s;
  pa_stream_set_state_callback(s, &AudioInput::onStreamState, this);
  pa_stream_set_read_callback(s, &AudioInput::onRead, this);
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(-1);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  // For two channels 480 * 4 * 2 = 3840 bytes. The fields left at -1 take the server's default or
  // matter only for playback.
  attr.fragsize = kFragmentFrames * sizeof(float) * static_cast<uint32_t>(c);
  const QByteArray name = device.uid.toUtf8();
  const bool connected =
      pa_stream_connect_record(s, name.constData(), &attr, PulseConnection::kDeviceStreamFlags) == 0;
  connection_->unlock();

  const bool ready = connected && connection_->waitForStream(s, kStreamTimeout);
  connection_->lock();
  // The stream can fail between the wait and this lock, so its state is read again. Setting alive_
  // under the same lock keeps a failure callback from slipping in between and being overwritten
  // with true.
  const bool running = ready && pa_stream_get_state(s) == PA_STREAM_READY;
  if (running) alive_.store(true, std::memory_order_release);
  connection_->unlock();
  // Also frees a stream that never became ready. stop takes the loop lock itself, so it is called
  // after the unlock.
  if (!running) stop();
  return running;
}

double AudioInput::latency() {
  if (!stream_ || !connection_) return -1;
  return connection_->streamLatency(stream_);
}

void AudioInput::stop() {
  if (stream_ && connection_) {
    connection_->lock();
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (pa_stream_get_state(stream_) == PA_STREAM_READY || pa_stream_get_state(stream_) == PA_STREAM_CREATING)
      pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    connection_->unlock();
    // The state callback is already detached, so the disconnect above cannot clear this flag.
    alive_.store(false, std::memory_order_release);
    ring.clear();
  }
}

}  // namespace pellavo
