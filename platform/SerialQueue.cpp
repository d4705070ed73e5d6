#include "platform/SerialQueue.h"

#include <pthread.h>

namespace pellavo {

SerialQueue::SerialQueue(std::string name) : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  thread_ = std::thread(&SerialQueue::run, state_);
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard guard(state_->lock);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (thread_.joinable()) {
    if (isCurrent()) thread_.detach();  // cannot join itself; the thread keeps the state alive
    else thread_.join();
  }
}

void SerialQueue::async(std::function<void()> work) {
  {
    std::lock_guard guard(state_->lock);
    state_->work.push_back(std::move(work));
  }
  state_->wake.notify_one();
}

SerialQueue::TimerId SerialQueue::addTimer(Clock::time_point due, Clock::duration interval,
                                           std::function<void()> work) {
  TimerId id;
  {
    std::lock_guard guard(state_->lock);
    id = state_->nextTimer++;
    state_->timers.emplace(due, Timer{id, interval, std::move(work)});
  }
  state_->wake.notify_one();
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
  std::lock_guard guard(state_->lock);
  auto& timers = state_->timers;
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->second.id == id) {
      timers.erase(it);
      return;
    }
  }
}

void SerialQueue::run(std::shared_ptr<State> state) {
  pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
  std::unique_lock guard(state->lock);
  for (;;) {
    if (!state->work.empty()) {
      auto work = std::move(state->work.front());
      state->work.pop_front();
      guard.unlock();
      work();
      work = nullptr;  // captures are released on the queue, not under the lock
      guard.lock();
      continue;
    }
    if (state->stopping) return;
    if (!state->timers.empty()) {
      const auto due = state->timers.begin()->first;
      if (Clock::now() >= due) {
        Timer timer = std::move(state->timers.begin()->second);
        state->timers.erase(state->timers.begin());
        if (timer.interval > Clock::duration::zero()) {
          auto nextDue = due + timer.interval;
          const auto now = Clock::now();
          if (nextDue <= now) nextDue += timer.interval * ((now - nextDue) / timer.interval + 1);
          // Re-armed before running so that the work may cancel itself.
          state->timers.emplace(nextDue, Timer{timer.id, timer.interval, timer.work});
        }
        guard.unlock();
        timer.work();
        timer.work = nullptr;
        guard.lock();
        continue;
      }
      state->wake.wait_until(guard, due);
    } else {
      state->wake.wait(guard);
    }
  }
}

}  // namespace pellavo
