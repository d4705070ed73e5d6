#include "platform/HeapPolicy.h"

#include "platform/SerialQueue.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>

namespace pellavo {

void keepBigBlocksApart() {
  // A fixed threshold also switches the dynamic one off; the trim point keeps
  // glibc's own proportion to it.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kBlockApartBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kBlockApartBytes));
}

int arenaBound() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return std::max(kFewestArenas, cores);
}

void boundArenas() { mallopt(M_ARENA_MAX, arenaBound()); }

void returnFreedMemory() { malloc_trim(0); }

void returnFreedMemorySoon() {
  static std::atomic<bool> pending{false};
  if (pending.exchange(true)) return;  // the trim already queued runs after this call
  // The queue's thread keeps the process's priority: a trim holds each
  // arena's lock in turn, and a thread set back behind the others could hold
  // one that the drawing waits for. It lives as long as the process.
  static SerialQueue* queue = new SerialQueue("heap-trim");
  queue->async([] {
    pending.store(false);
    returnFreedMemory();
  });
}

}  // namespace pellavo
