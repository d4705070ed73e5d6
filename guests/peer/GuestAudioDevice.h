#pragma once
// The sound device of one guest connection. The engine takes its "recorded"
// sound from here (the guest's return mix, read from the line's `toGuest`)
// and plays the guest's voice out into here (into the line's input). There
// is no clock of its own: the thread "konuk-ses" wakes when the mix has
// written a block (or after 40 ms) and moves one 480-frame block each way
// per block of return mix, so the connection runs at the studio mix's pace.

#include "audio/guestline/GuestLine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pellavo {

class GuestAudioDevice {
 public:
  static constexpr int kBlock = 480;
  static constexpr int kSampleRate = 48000;
  static constexpr double kWakeLimit = 0.04;

  // What the engine gives the device: where recorded blocks go and where
  // playout blocks come from (0 for success).
  struct Delegate {
    std::function<void(const int16_t* samples, int frames)> deliverRecordedData;
    std::function<int(int16_t* samples, int frames)> getPlayoutData;
  };

  explicit GuestAudioDevice(std::shared_ptr<GuestLine> line);
  ~GuestAudioDevice();
  GuestAudioDevice(const GuestAudioDevice&) = delete;
  GuestAudioDevice& operator=(const GuestAudioDevice&) = delete;

  bool initializeWithDelegate(Delegate delegate);
  bool terminateDevice();
  bool isInitialized() const;
  bool startPlayout();
  bool startRecording();
  bool stopPlayout();
  bool stopRecording();
  bool isPlaying() const;
  bool isRecording() const;
  bool isRunning() const;
  int threadsStarted() const { return started_.load(); }

  // The two conversions of the device's blocks.
  static int16_t toEngine(float left, float right);
  static float fromEngine(int16_t sample) { return static_cast<float>(sample) * (1.0f / 32768.0f); }

 private:
  void startThread();
  void run(int generation);

  const std::shared_ptr<GuestLine> line_;
  mutable std::mutex lock_;  // the four fields below
  std::shared_ptr<Delegate> delegate_;
  bool playing_ = false;
  bool recording_ = false;
  bool running_ = false;
  int generation_ = 0;
  std::thread thread_;
  std::mutex threadLock_;  // thread_
  std::atomic<int> started_{0};
};

}  // namespace pellavo
