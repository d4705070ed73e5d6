#include "engine/livedata/PollSleep.h"

#include "platform/MainThread.h"
#include "platform/SerialQueue.h"

#include <mutex>

namespace pellavo {

struct PollSleep::State {
  std::mutex lock;
  std::coroutine_handle<> handle;
  SerialQueue::TimerId timer{};
  bool armed = false;
};

namespace {

// Process-wide: a background queue or pool that outlives the views that use it.
SerialQueue& timers() {
  static SerialQueue* queue = new SerialQueue("livedata-timers");  // timers may fire until the process ends
  return *queue;
}

// Resumes the sleeper once, through the event loop, whoever comes first.
void fire(const std::shared_ptr<PollSleep::State>& state) {
  std::coroutine_handle<> handle;
  {
    std::lock_guard guard(state->lock);
    if (!state->armed) return;
    state->armed = false;
    handle = state->handle;
    state->handle = nullptr;
  }
  onMain([handle] { handle.resume(); });
}

}  // namespace

void syncPollTimers() {
  timers().sync([] {});
}

PollSleep::PollSleep(double seconds, std::shared_ptr<State> state) : seconds_(seconds), state_(std::move(state)) {}

std::shared_ptr<PollSleep::State> PollSleep::makeState() { return std::make_shared<State>(); }

void PollSleep::wake(const std::shared_ptr<State>& state) {
  if (!state) return;
  SerialQueue::TimerId timer{};
  {
    std::lock_guard guard(state->lock);
    if (!state->armed) return;
    timer = state->timer;
  }
  timers().cancel(timer);
  fire(state);
}

void PollSleep::await_suspend(std::coroutine_handle<> handle) {
  std::lock_guard guard(state_->lock);
  state_->handle = handle;
  state_->armed = true;
  std::weak_ptr<State> weak = state_;
  state_->timer = timers().after(seconds_, [weak] {
    if (auto state = weak.lock()) fire(state);
  });
}

}  // namespace pellavo
