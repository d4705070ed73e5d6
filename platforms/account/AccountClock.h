#pragma once
// Time for the account's main-thread tasks: the wall date, a continuous
// clock, and cancellable sleeps. Tests install a FakeAccountClock and move it
// instead of waiting.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimeZone>

#include <optional>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace pellavo {

// One task's cancellation, main thread only. Cancelling wakes a sleep at once;
// a request in flight is noticed when it returns.
class CancelToken {
 public:
  static std::shared_ptr<CancelToken> make() { return std::make_shared<CancelToken>(); }
  bool cancelled() const { return cancelled_; }
  void cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    if (auto wake = std::move(wake_)) wake();
  }
  // What one suspended wait runs on cancel; replaced by the next wait.
  void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

 private:
  bool cancelled_ = false;
  std::function<void()> wake_;
};
using Cancel = std::shared_ptr<CancelToken>;

class AccountClock {
 public:
  virtual ~AccountClock() = default;
  virtual QDateTime wallNow() const { return QDateTime::currentDateTimeUtc(); }
  // Seconds on a clock that keeps counting through sleep of the machine.
  virtual double now() const;
  // Runs `fire` on the main thread `seconds` from now; the id unschedules it.
  virtual int schedule(double seconds, std::function<void()> fire);
  virtual void unschedule(int id);

  static AccountClock& real();

 private:
  int next_ = 1;
  QHash<int, QTimer*> timers_;
};

class FakeAccountClock final : public AccountClock {
 public:
  explicit FakeAccountClock(QDateTime wall = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC))
      : wall_(std::move(wall)) {}
  QDateTime wallNow() const override { return wall_.addMSecs(static_cast<qint64>(t_ * 1000)); }
  double now() const override { return t_; }
  int schedule(double seconds, std::function<void()> fire) override;
  void unschedule(int id) override;
  // Moves time on, firing what falls due in deadline order.
  void advance(double seconds);
  int pending() const { return static_cast<int>(timers_.size()); }
  // The shortest sleep now pending, or none.
  std::optional<double> nextDelay() const;

 private:
  struct Timer {
    double due;
    std::function<void()> fire;
  };
  QDateTime wall_;
  double t_ = 0;
  int next_ = 1;
  std::map<int, Timer> timers_;
};

// co_await AccountSleep{clock, seconds, cancel}: resumes on the main thread
// after the time, or soon after a cancellation. Always resumes through the
// event loop, never inside the caller of cancel() or advance().
struct AccountSleep {
  AccountClock& clock;
  double seconds;
  Cancel cancel;

  bool await_ready() const { return cancel && cancel->cancelled(); }
  void await_suspend(std::coroutine_handle<> handle);
  void await_resume() const {
    if (cancel) cancel->setWake(nullptr);
  }
};

}  // namespace pellavo
