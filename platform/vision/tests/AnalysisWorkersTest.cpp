// OpenCV's workers must run below the thread that draws, whichever thread
// asks them for work later on.

#include "platform/vision/VisionCompute.h"

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace pellavo {
namespace {

int niceness() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

TEST(AnalysisWorkers, RunBelowTheCallerThatStartsALoopLater) {
  startAnalysisWorkers();
  // Asked from this thread, at the process's own priority: the stripes it
  // runs itself keep that, the workers' are lower.
  const std::thread::id caller = std::this_thread::get_id();
  const int callerNice = niceness();
  std::mutex lock;
  std::condition_variable workerRan;
  std::map<std::thread::id, int> seen;
  const bool workers = cv::getNumThreads() > 1;
  cv::parallel_for_(cv::Range(0, 256), [&](const cv::Range&) {
    volatile double x = 0;
    for (int i = 0; i < 20000; ++i) x = x + i;
    std::unique_lock guard(lock);
    seen[std::this_thread::get_id()] = niceness();
    if (std::this_thread::get_id() != caller) {
      workerRan.notify_all();
    } else if (workers) {
      // On a loaded machine the caller could run every stripe before a
      // worker below it is scheduled: it waits, boundedly, for one to take
      // its share, so the test sees a worker's priority.
      workerRan.wait_for(guard, std::chrono::seconds(20), [&] { return seen.size() > 1; });
    }
  }, 256);
  EXPECT_EQ(niceness(), callerNice);
  for (const auto& [thread, nice] : seen) {
    if (thread == caller) continue;
    EXPECT_GE(nice, std::min(callerNice + 5, 19));
  }
  if (workers) EXPECT_GT(seen.size(), 1u) << "no worker took a stripe";
}

}  // namespace
}  // namespace pellavo
