#include "platform/SerialQueue.h"

#include <pthread.h>

namespace pellavo {

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)) {
  thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    if (isCurrent()) thread_.detach();  // destroyed from its own work: cannot join itself
    else thread_.join();
  }
}

void SerialQueue::async(std::function<void()> work) {
  {
    std::lock_guard guard(lock_);
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

SerialQueue::TimerId SerialQueue::addTimer(Clock::time_point due, Clock::duration interval,
                                           std::function<void()> work) {
  TimerId id;
  {
    std::lock_guard guard(lock_);
    id = nextTimer_++;
    timers_.emplace(due, Timer{id, interval, std::move(work)});
  }
  wake_.notify_one();
  return id;
}

SerialQueue::TimerId SerialQueue::after(double seconds, std::function<void()> work) {
  const auto d = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  return addTimer(Clock::now() + d, Clock::duration::zero(), std::move(work));
}

SerialQueue::TimerId SerialQueue::every(double interval, std::function<void()> work) {
  auto d = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
  if (d <= Clock::duration::zero()) d = std::chrono::milliseconds(1);
  return addTimer(Clock::now() + d, d, std::move(work));
}

void SerialQueue::cancel(TimerId id) {
  std::lock_guard guard(lock_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.id == id) {
      timers_.erase(it);
      return;
    }
  }
}

void SerialQueue::run() {
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  std::unique_lock guard(lock_);
  for (;;) {
    if (!work_.empty()) {
      auto work = std::move(work_.front());
      work_.pop_front();
      guard.unlock();
      work();
      guard.lock();
      continue;
    }
    if (stopping_) return;
    if (!timers_.empty()) {
      const auto due = timers_.begin()->first;
      if (Clock::now() >= due) {
        Timer timer = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        if (timer.interval > Clock::duration::zero()) {
          auto nextDue = due + timer.interval;
          const auto now = Clock::now();
          if (nextDue <= now) nextDue += timer.interval * ((now - nextDue) / timer.interval + 1);
          // Re-armed before running so that the work may cancel itself.
          timers_.emplace(nextDue, Timer{timer.id, timer.interval, timer.work});
        }
        guard.unlock();
        timer.work();
        guard.lock();
        continue;
      }
      wake_.wait_until(guard, due);
    } else {
      wake_.wait(guard);
    }
  }
}

}  // namespace pellavo
