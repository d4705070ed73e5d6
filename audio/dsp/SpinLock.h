#pragma once
// A short busy-waiting lock for state shared with real-time audio threads.
// It never sleeps in the kernel, so a holder that is preempted costs the
// waiter a few yields rather than a priority inversion through a mutex. Hold
// it only to copy a reference, a flag or one block of samples.

#include <atomic>
#include <thread>

namespace pellavo {

class SpinLock {
 public:
  void lock() noexcept {
    for (int spins = 0;; ++spins) {
      if (!busy_.exchange(true, std::memory_order_acquire)) return;
      while (busy_.load(std::memory_order_relaxed)) {
        if (++spins > 64) std::this_thread::yield();
#if defined(__x86_64__) || defined(__i386__)
        else __builtin_ia32_pause();
#endif
      }
    }
  }
  bool try_lock() noexcept {
    return !busy_.load(std::memory_order_relaxed) && !busy_.exchange(true, std::memory_order_acquire);
  }
  void unlock() noexcept { busy_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> busy_{false};
};

}  // namespace pellavo
