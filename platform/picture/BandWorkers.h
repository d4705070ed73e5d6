#pragma once
// A small pool of threads that splits picture work into row bands. Bands are
// handed out from a shared counter, so a slow band does not hold up a whole
// thread's share. The calling thread works too, and several callers may use
// one pool at once.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace pellavo {

class BandWorkers {
 public:
  // `threads` counts the caller; 1 runs everything on the caller.
  explicit BandWorkers(int threads);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  // Cores this process may run on (its affinity mask, which honours taskset),
  // at least 1.
  static int availableCores();
  // One pool per thread count, made on first use and kept for the process.
  static BandWorkers& forThreads(int threads);
  // The pool sized to availableCores().
  // Process-wide: worker pools sized to the process's cores, so drawings in parallel share the cores rather than each making their own threads.
  static BandWorkers& shared() { return forThreads(0); }

  int threads() const { return threads_; }

  // Calls fn(begin, end) for [0, count) in pieces of `band` (the last may be
  // shorter) and returns when every piece is done.
  template <class Fn>
  void run(int count, int band, Fn&& fn) {
    if (count <= 0) return;
    if (band < 1) band = 1;
    using F = std::remove_reference_t<Fn>;
    runErased(count, band, [](void* f, int b, int e) { (*static_cast<F*>(f))(b, e); },
              const_cast<void*>(static_cast<const void*>(&fn)));
  }

 private:
  struct Job;
  using Call = void (*)(void*, int, int);
  void runErased(int count, int band, Call call, void* fn);
  void workerLoop();
  static void work(Job& job);

  int threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace pellavo
