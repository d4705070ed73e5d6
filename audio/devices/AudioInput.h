#pragma once
// One capture stream from one device. Every captured block is processed by
// the input's ChannelProcessor on the capture thread and left in its ring for
// the mix; listeners get the processed block, the probe the raw one.
//
// Sources that capture by other means (a camera's sound, a guest's decoded
// sound) never start the input; they push each block through the same three
// steps: processor.process, ring.write, notifyListeners.

#include "audio/devices/AudioDevice.h"
#include "audio/dsp/ChannelProcessor.h"
#include "audio/realtime/AudioRing.h"
#include "audio/realtime/RtSlot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct pa_stream;

namespace pellavo {

class PulseConnection;

class AudioInput {
 public:
  using Listener = std::function<void(const float* samples, int64_t frames)>;
  // Raw block with the media-clock time of its first frame.
  using Probe = std::function<void(const float* samples, int64_t frames, double time)>;

  AudioInput();
  ~AudioInput();
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  ChannelProcessor processor;
  AudioRing ring{2, 48000};
  // Device channel taken as left; the next one is right (clamped to the last).
  std::atomic<int> firstChannel{0};
  // Kept for the owner; the input never calls it.
  std::function<void()> onStop;

  // Opens a capture stream on the device (48 kHz float, all its channels);
  // true when it runs. Stops a running stream first.
  bool start(const AudioDevice& device);
  // Idempotent; clears the ring.
  void stop();
  // A stream was started and the server has not ended it since.
  bool isRunning() const { return alive_.load(std::memory_order_acquire); }
  // The server's capture latency estimate in seconds, -1 when unknown.
  double latency();

  // Consumers are called on the capture thread: they must never wait for
  // the thread that starts or stops this input.
  void setListener(Listener fn) { install(listener_, std::move(fn)); }
  void setRecorder(Listener fn) { install(recorder_, std::move(fn)); }
  void setTakeRecorder(Listener fn) { install(takeRecorder_, std::move(fn)); }
  void setProbe(Probe fn) { install(probe_, std::move(fn)); }

  // Hands a processed block to the listener, the recorder and the take
  // recorder, in that order. A consumer may be called once more after it was
  // removed.
  void notifyListeners(const float* samples, int64_t frames);

  // The capture step for one interleaved block of `channels` device channels:
  // picks the two sides, calls the probe, processes, stores, notifies. Blocks
  // longer than the scratch are taken in slices, so nothing is dropped.
  void deliverCapture(const float* data, int channels, int64_t frames, double firstFrameTime);

  // Left = channel min(first, channels-1), right = min(first+1, channels-1).
  static void pickChannels(const float* data, int channels, int first, float* out, int64_t frames);

 private:
  template <class Fn>
  static void install(RtSlot<Fn>& slot, Fn fn) {
    if (fn) slot.set(std::move(fn));
    else slot.clear();
  }
  static void onRead(pa_stream* s, size_t bytes, void* self);
  static void onStreamState(pa_stream* s, void* self);

  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;  // main thread, under the loop lock
  int channels_ = 0;
  std::atomic<bool> alive_{false};
  std::vector<float> temp_;
  RtSlot<Listener> listener_;
  RtSlot<Listener> recorder_;
  RtSlot<Listener> takeRecorder_;
  RtSlot<Probe> probe_;
};

}  // namespace pellavo
