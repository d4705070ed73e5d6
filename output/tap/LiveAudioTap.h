#pragma once
// The process-wide ring of program sound. The real-time mix writes every
// rendered block; any number of readers (the live encoder, self-tests) drain
// it independently. Each reader only sees what was written after it joined.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace pellavo {

class LiveAudioTap {
 public:
  static constexpr int64_t kCapacity = 288000;  // samples: 3 s of 48 kHz stereo

  static LiveAudioTap& shared();

  LiveAudioTap();
  LiveAudioTap(const LiveAudioTap&) = delete;
  LiveAudioTap& operator=(const LiveAudioTap&) = delete;

  // `n` interleaved stereo frames (2n floats). Safe on a real-time thread:
  // no allocation, no logging, and no lock at all while nobody reads.
  void write(const float* samples, int64_t n);

  int addReader();
  void removeReader(int id);
  // Stereo frames waiting for `id`; 0 for an id that is not registered.
  int64_t available(int id) const;
  // Fills exactly 2n floats: the oldest waiting samples, then silence.
  void read(int id, float* destination, int64_t n);

  bool active() const { return active_.load(std::memory_order_acquire); }
  int64_t writePosition() const;

 private:
  // A short spin lock: held only while samples are copied, never while
  // allocating, so the real-time writer waits at most for one copy.
  class SpinLock {
   public:
    void lock() noexcept;
    void unlock() noexcept { flag_.clear(std::memory_order_release); }
   private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
  };

  int indexOf(int id) const;

  std::atomic<bool> active_{false};
  mutable SpinLock lock_;
  std::unique_ptr<float[]> buf_;
  int64_t w_ = 0;
  std::vector<int> ids_;
  std::vector<int64_t> pending_;
  int nextID_ = 1;
};

}  // namespace pellavo
