// OpenCV's workers must run below the thread that draws, whichever thread
// asks them for work later on.

#include "platform/vision/VisionCompute.h"

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include <sys/resource.h>
#include <unistd.h>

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
  std::map<std::thread::id, int> seen;
  cv::parallel_for_(cv::Range(0, 256), [&](const cv::Range&) {
    volatile double x = 0;
    for (int i = 0; i < 20000; ++i) x = x + i;
    std::lock_guard guard(lock);
    seen[std::this_thread::get_id()] = niceness();
  }, 256);
  EXPECT_EQ(niceness(), callerNice);
  for (const auto& [thread, nice] : seen) {
    if (thread == caller) continue;
    EXPECT_GE(nice, std::min(callerNice + 5, 19));
  }
  if (cv::getNumThreads() > 1) EXPECT_GT(seen.size(), 1u) << "no worker took a stripe";
}

}  // namespace
}  // namespace pellavo
