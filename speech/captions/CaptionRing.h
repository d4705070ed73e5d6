#pragma once
// Four seconds of mono 48 kHz sound on its way from the audio engine to the
// recogniser. Written inside audio callbacks: a fixed buffer, a spin lock
// held only while copying, and a full ring overwrites its oldest samples
// rather than making the audio thread wait.

#include <atomic>
#include <thread>
#include <cstdint>
#include <memory>

namespace pellavo {

class CaptionRing {
 public:
  static constexpr int64_t kCapacity = 192000;

  CaptionRing() : buf_(std::make_unique<float[]>(kCapacity)) {}
  CaptionRing(const CaptionRing&) = delete;
  CaptionRing& operator=(const CaptionRing&) = delete;

  // Interleaved stereo frames, mixed down to mono. Real-time safe.
  void write(const float* frames, int64_t count);
  // Copies up to `wanted` samples out; returns how many.
  int64_t read(float* out, int64_t wanted);
  void empty();
  int64_t count();

 private:
  class Guard {
   public:
    // The holder only copies a block, so a waiter yields rather than sleeps:
    // this library's flag wait can miss its notify and sleep for good.
    explicit Guard(std::atomic_flag& f) : f_(f) {
      while (f_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~Guard() { f_.clear(std::memory_order_release); }

   private:
    std::atomic_flag& f_;
  };

  std::atomic_flag lock_;
  std::unique_ptr<float[]> buf_;
  int64_t r_ = 0;
  int64_t w_ = 0;
  int64_t count_ = 0;
};

}  // namespace pellavo
