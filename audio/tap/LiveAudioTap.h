#pragma once
// The tap of program sound, held by the mix's state. The real-time mix writes every
// rendered block; any number of readers (the live encoder, self-tests) drain
// it independently, each from its own ring, so no reader ever holds up the
// writer or another reader. Each reader only sees what was written after it
// joined; a reader that falls 3 s behind loses what waited and goes on with
// the next block.

#include "audio/realtime/AudioRing.h"
#include "audio/realtime/RtSlot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {

class LiveAudioTap {
 public:
  static constexpr double kSeconds = 3;  // each reader's ring

  LiveAudioTap() = default;
  LiveAudioTap(const LiveAudioTap&) = delete;
  LiveAudioTap& operator=(const LiveAudioTap&) = delete;

  // `n` interleaved stereo frames (2n floats). Real-time safe: no allocation,
  // no lock, nothing at all while nobody reads. One writer at a time.
  void write(const float* samples, int64_t n);

  // Readers: any ordinary thread.
  int addReader();
  void removeReader(int id);
  // Stereo frames waiting for `id`; 0 for an id that is not registered.
  int64_t available(int id);
  // Fills exactly 2n floats: the oldest waiting samples, then silence.
  void read(int id, float* destination, int64_t n);

  bool active() const { return active_.load(std::memory_order_acquire); }

  // Called on the reader's thread, outside the tap's locks, whenever the first
  // reader joins or the last one leaves: the audio engine must then start or
  // stop the clock that runs the mix when no device does. Whoever reads the
  // tap (stream, recording, self-test) gets the program's sound this way,
  // without having to know about the engine.
  void setActivityListener(std::function<void()> listener);

 private:
  struct Reader {
    int id = 0;
    std::shared_ptr<AudioRing> ring;
  };
  using Readers = std::vector<Reader>;

  // Under lock_.
  AudioRing* ringOf(int id) const;
  void notifyActivity();

  std::atomic<bool> active_{false};
  RtSlot<Readers> readers_{Readers{}};
  // Serialises the readers' side (each ring has one reader at a time); the
  // writer never takes it.
  std::mutex lock_;
  Readers list_;  // the readers' copy of what readers_ holds
  int nextID_ = 1;
  std::mutex listenerLock_;
  std::function<void()> listener_;
};

}  // namespace pellavo
