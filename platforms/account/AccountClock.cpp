#include "platforms/account/AccountClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <time.h>

namespace pellavo {

double AccountClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int AccountClock::schedule(double seconds, std::function<void()> fire) {
  const int id = next_++;
  auto* timer = new QTimer(qApp);
  timer->setSingleShot(true);
  timer->setTimerType(seconds < 10 ? Qt::PreciseTimer : Qt::CoarseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fire = std::move(fire)] {
    timers_.remove(id);
    timer->deleteLater();
    fire();
  });
  timers_.insert(id, timer);
  timer->start(static_cast<int>(std::max(0.0, seconds) * 1000));
  return id;
}

void AccountClock::unschedule(int id) {
  if (QTimer* timer = timers_.take(id)) {
    timer->stop();
    timer->deleteLater();
  }
}

// Process-wide: the real clock the account code reads when no test clock is given.
AccountClock& AccountClock::real() {
  static AccountClock clock;
  return clock;
}

int FakeAccountClock::schedule(double seconds, std::function<void()> fire) {
  const int id = next_++;
  timers_.emplace(id, Timer{t_ + std::max(0.0, seconds), std::move(fire)});
  return id;
}

void FakeAccountClock::unschedule(int id) { timers_.erase(id); }

void FakeAccountClock::advance(double seconds) {
  const double end = t_ + seconds;
  for (;;) {
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= end && (due == timers_.end() || it->second.due < due->second.due)) due = it;
    if (due == timers_.end()) break;
    t_ = std::max(t_, due->second.due);
    auto fire = std::move(due->second.fire);
    timers_.erase(due);
    fire();
  }
  t_ = end;
}

std::optional<double> FakeAccountClock::nextDelay() const {
  std::optional<double> best;
  for (const auto& [id, timer] : timers_)
    if (!best || timer.due - t_ < *best) best = timer.due - t_;
  return best;
}

void AccountSleep::await_suspend(std::coroutine_handle<> handle) {
  auto resumed = std::make_shared<bool>(false);
  auto resume = [handle, resumed] {
    if (*resumed) return;
    *resumed = true;
    QMetaObject::invokeMethod(qApp, [handle] { handle.resume(); }, Qt::QueuedConnection);
  };
  const int id = clock.schedule(seconds, resume);
  if (cancel) {
    AccountClock* c = &clock;
    cancel->setWake([c, id, resume] {
      c->unschedule(id);
      resume();
    });
  }
}

}  // namespace pellavo
