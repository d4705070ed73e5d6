#include "platform/picture/BandWorkers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace pellavo {

struct BandWorkers::Job {
  Call call = nullptr;
  void* fn = nullptr;
  int count = 0;
  int band = 1;
  int pieces = 0;
  std::atomic<int> next{0};
  // Pieces finished; the last one takes the mutex to wake the caller, so
  // that the others finish without touching it.
  std::atomic<int> done{0};
  std::mutex mutex;
  std::condition_variable finished;
};

int BandWorkers::availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

// Process-wide: the picture library's worker pools and raster store, outliving static pictures.
BandWorkers& BandWorkers::forThreads(int threads) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<BandWorkers>> pools;
  if (threads <= 0) threads = availableCores();
  threads = std::min(threads, 256);
  std::lock_guard lock(mutex);
  auto& pool = pools[threads];
  if (!pool) pool = std::make_unique<BandWorkers>(threads);
  return *pool;
}

BandWorkers::BandWorkers(int threads) : threads_(std::max(1, threads)) {
  workers_.reserve(static_cast<size_t>(threads_ - 1));
  // The pools live for the process but start on the first thread that asks;
  // a name of their own keeps them from passing for that thread's (an
  // editor's render queue, say) after it ended.
  for (int i = 1; i < threads_; ++i)
    workers_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "band-workers");
      workerLoop();
    });
}

BandWorkers::~BandWorkers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void BandWorkers::work(Job& job) {
  for (;;) {
    const int piece = job.next.fetch_add(1, std::memory_order_relaxed);
    if (piece >= job.pieces) return;
    const int begin = piece * job.band;
    const int end = std::min(job.count, begin + job.band);
    job.call(job.fn, begin, end);
    if (job.done.fetch_add(1, std::memory_order_acq_rel) + 1 == job.pieces) {
      std::lock_guard lock(job.mutex);
      job.finished.notify_all();
    }
  }
}

void BandWorkers::runErased(int count, int band, Call call, void* fn) {
  const int pieces = (count + band - 1) / band;
  if (threads_ == 1 || pieces == 1) {
    for (int begin = 0; begin < count; begin += band) call(fn, begin, std::min(count, begin + band));
    return;
  }
  auto job = std::make_shared<Job>();
  job->call = call;
  job->fn = fn;
  job->count = count;
  job->band = band;
  job->pieces = pieces;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
  }
  // The caller takes pieces too: waking more workers than the rest of the
  // pieces would only have them find nothing, all on the one lock.
  const int helpers = std::min(pieces - 1, threads_ - 1);
  if (helpers >= threads_ - 1) {
    wake_.notify_all();
  } else {
    for (int i = 0; i < helpers; ++i) wake_.notify_one();
  }
  work(*job);
  if (job->done.load(std::memory_order_acquire) != job->pieces) {
    std::unique_lock lock(job->mutex);
    job->finished.wait(lock, [&] { return job->done.load(std::memory_order_acquire) == job->pieces; });
  }
  std::lock_guard lock(mutex_);
  auto it = std::find(jobs_.begin(), jobs_.end(), job);
  if (it != jobs_.end()) jobs_.erase(it);
}

void BandWorkers::workerLoop() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] {
        if (stop_) return true;
        for (const auto& j : jobs_) {
          if (j->next.load(std::memory_order_relaxed) < j->pieces) return true;
        }
        return false;
      });
      if (stop_) return;
      for (const auto& j : jobs_) {
        if (j->next.load(std::memory_order_relaxed) < j->pieces) {
          job = j;
          break;
        }
      }
    }
    if (job) work(*job);
  }
}

}  // namespace pellavo
