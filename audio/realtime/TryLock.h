#pragma once
// A lock that real-time threads only ever try: a busy lock makes them skip
// their share of a block instead of waiting, and they never enter the kernel.
// Ordinary threads take it by spinning; they hold it only for short list
// updates and a real-time holder for one block, so the spin is brief.

#include <atomic>
#include <thread>

namespace pellavo {

class TryLock {
 public:
  bool try_lock() noexcept { return !busy_.exchange(true, std::memory_order_acquire); }
  void lock() noexcept {
    while (!try_lock()) std::this_thread::yield();
  }
  void unlock() noexcept { busy_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> busy_{false};
};

}  // namespace pellavo
