#include "platform/SerialQueue.h"

#include "platform/DrawingTicks.h"
#include "platform/MediaClock.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace pellavo {

namespace {

// Timers a few minutes out and more are fine; NaN or a negative delay means now.
double validDelay(double seconds) {
  if (!(seconds > 0)) return 0;
  return std::min(seconds, 1e9);
}

// Process-wide: the running thread's own context, which no other thread reads.
thread_local double yieldedSeconds = 0;

}  // namespace

void lowerThreadPriority(QueuePriority priority) {
  // Steps of niceness above the process's: when two threads want one core,
  // each level gets a third or less of the share of the level above it.
  static constexpr int kSteps[] = {0, 5, 10, 19};
  const int steps = kSteps[static_cast<int>(priority)];
  if (steps == 0) return;
  const auto thread = static_cast<id_t>(gettid());
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, thread);
  if (now == -1 && errno != 0) return;
  // On Linux the niceness is the thread's own; a failure leaves the thread
  // as it was, which only costs the drawing some time under load.
  setpriority(PRIO_PROCESS, thread, std::min(now + steps, 19));
}

SerialQueue::SerialQueue(std::string name, QueuePriority priority, DrawingTicks* drawing)
    : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  state_->priority = priority;
  if (priority == QueuePriority::userInitiated) state_->drawing = drawing ? drawing : &DrawingTicks::shared();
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

void SerialQueue::async(std::function<void()> work) { push(std::move(work), true); }

double SerialQueue::yieldedBeforeThisWork() { return yieldedSeconds; }

void SerialQueue::push(std::function<void()> work, bool yields) {
  const double queued = MediaClock::timeline();
  // Once the work is queued it may destroy this queue (and the worker may
  // end): only the local reference is touched after that.
  const std::shared_ptr<State> state = state_;
  {
    std::lock_guard guard(state->lock);
    state->work.push_back({queued, std::move(work), yields});
  }
  state->wake.notify_one();
}

SerialQueue::TimerId SerialQueue::addTimer(double delay, double interval, std::function<void()> work) {
  const double due = MediaClock::timeline() + delay;
  const std::shared_ptr<State> state = state_;  // as in async()
  TimerId id;
  {
    std::lock_guard guard(state->lock);
    id = state->nextTimer++;
    state->timers.emplace(due, Timer{id, interval, std::move(work)});
  }
  state->wake.notify_one();
  return id;
}

SerialQueue::TimerId SerialQueue::after(double seconds, std::function<void()> work) {
  return addTimer(validDelay(seconds), 0.0, std::move(work));
}

SerialQueue::TimerId SerialQueue::every(double interval, std::function<void()> work) {
  const double d = std::max(validDelay(interval), 0.001);
  return addTimer(d, d, std::move(work));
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
  lowerThreadPriority(state->priority);
  // Registered outside the queue's lock, as the clock's lock order requires.
  MediaClock::Waiter waiter(state->lock, state->wake);
  loop(*state);
}

void SerialQueue::loop(State& state) {
  std::unique_lock guard(state.lock);
  for (;;) {
    const bool haveWork = !state.work.empty();
    if (haveWork && (state.timers.empty() || state.timers.begin()->first > state.work.front().queued)) {
      auto work = std::move(state.work.front().run);
      const bool yields = state.work.front().yields;
      state.work.pop_front();
      guard.unlock();
      runWork(state, work, yields);
      guard.lock();
      continue;
    }
    if (!haveWork && state.stopping) return;
    if (state.timers.empty()) {
      state.wake.wait(guard);
      continue;
    }
    const double due = state.timers.begin()->first;
    const double now = MediaClock::timeline();
    if (!haveWork && now < due) {
      MediaClock::waitUntil(state.wake, guard, due);
      continue;
    }
    // Due: either by the clock or because it was due before the first queued work.
    Timer timer = std::move(state.timers.begin()->second);
    state.timers.erase(state.timers.begin());
    if (timer.interval > 0) {
      double nextDue = due + timer.interval;
      if (nextDue <= now) nextDue += timer.interval * (std::floor((now - nextDue) / timer.interval) + 1);
      // Re-armed before running so that the work may cancel itself.
      state.timers.emplace(nextDue, Timer{timer.id, timer.interval, timer.work});
    }
    guard.unlock();
    runWork(state, timer.work, true);
    guard.lock();
  }
}

void SerialQueue::runWork(State& state, std::function<void()>& work, bool yields) {
  yieldedSeconds = yields && state.drawing ? state.drawing->yield() : 0;
  work();
  work = nullptr;  // captures are released on the queue, not under the lock
  yieldedSeconds = 0;
}

}  // namespace pellavo
