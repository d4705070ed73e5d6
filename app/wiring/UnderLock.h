#pragma once
// Reads or changes what a mutex guards while holding it. The lock and the
// access are one expression: a read cannot drop its lock and still return.

#include <mutex>

namespace pellavo {

template <typename Mutex, typename F>
auto underLock(Mutex& mutex, F&& access) {
  std::lock_guard hold(mutex);
  return access();
}

}  // namespace pellavo
