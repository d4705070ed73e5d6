#pragma once
// The small pieces the captions' main-thread coroutines wait with: a wake-up
// that resumes one suspended coroutine through the event loop, a cancellation
// token that fires every wake-up registered with it, and the scheduler that
// says when a sleep is over (a fake one in tests).

#ifndef Q_MOC_RUN  // moc cannot read the coroutine header
#include <coroutine>
#endif
#include <functional>
#include <memory>
#include <vector>

namespace pellavo {

// One wait: fired once, it resumes its coroutine through the event loop (never
// inside the caller of fire()).
class CaptionWake {
 public:
  void fire();
  bool fired() const { return fired_; }
#ifndef Q_MOC_RUN
  void suspend(std::coroutine_handle<> h) { handle_ = h; }

 private:
  std::coroutine_handle<> handle_;
#endif

 private:
  bool fired_ = false;
};

class CaptionCancel {
 public:
  static std::shared_ptr<CaptionCancel> make() { return std::make_shared<CaptionCancel>(); }
  bool cancelled() const { return cancelled_; }
  void cancel();
  void watch(const std::shared_ptr<CaptionWake>& wake);

 private:
  bool cancelled_ = false;
  std::vector<std::weak_ptr<CaptionWake>> wakes_;
};
using CaptionCancelRef = std::shared_ptr<CaptionCancel>;

#ifndef Q_MOC_RUN
// co_await CaptionWait{wake}: resumes once the wake fires.
struct CaptionWait {
  std::shared_ptr<CaptionWake> wake;
  bool await_ready() const { return wake->fired(); }
  void await_suspend(std::coroutine_handle<> h) { wake->suspend(h); }
  void await_resume() const {}
};
#endif

// Calls `fire` on the main thread after `seconds`.
using CaptionScheduler = std::function<void(double seconds, std::function<void()> fire)>;
CaptionScheduler realCaptionScheduler();

// A wake fired after `seconds` or on cancellation, whichever comes first.
std::shared_ptr<CaptionWake> captionSleep(const CaptionScheduler& after, double seconds, const CaptionCancelRef& cancel);

}  // namespace pellavo
