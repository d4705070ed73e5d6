#pragma once
// A main-thread coroutine's sleep on the media clock (so a FakeMediaClock
// drives it in tests), which its owner may end early.

#include <coroutine>
#include <memory>

namespace pellavo {

// Returns once the sleeps that are due have posted their wake-ups.
void syncPollTimers();

class PollSleep {
 public:
  struct State;
  PollSleep(double seconds, std::shared_ptr<State> state);
  // A sleep that can be woken early with wake().
  static std::shared_ptr<State> makeState();
  static void wake(const std::shared_ptr<State>& state);

  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> handle);
  void await_resume() const {}

 private:
  double seconds_;
  std::shared_ptr<State> state_;
};

}  // namespace pellavo
