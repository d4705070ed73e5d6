#include "output/recorder/WriterThreads.h"

#include <cstdlib>
#include <thread>

namespace pellavo {

WriterThreads& WriterThreads::shared() {
  static WriterThreads* threads = [] {
    auto* t = new WriterThreads;  // never destroyed: used until the very end
    std::atexit([] { (void)WriterThreads::shared().waitForAll(std::chrono::seconds(10)); });
    return t;
  }();
  return *threads;
}

void WriterThreads::launch(std::function<void()> work) {
  {
    std::lock_guard guard(lock_);
    ++running_;
  }
  std::thread([this, work = std::move(work)]() mutable {
    work();
    work = nullptr;  // what the work holds goes before the thread counts as ended
    {
      std::lock_guard guard(lock_);
      --running_;
    }
    idle_.notify_all();
  }).detach();
}

bool WriterThreads::waitForAll(std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  return idle_.wait_for(guard, limit, [&] { return running_ == 0; });
}

}  // namespace pellavo
