/*
 * Runs callbacks once or repeatedly after a delay, each known by a handle that can cancel it. One
 * implementation wraps QTimer and fires from the Qt event loop; the other only records due times
 * on the media clock and runs what is due when runDue is called. Both keep pending timers in a map
 * and remove a one-shot before its callback runs, so the callback may freely schedule or cancel.
 * Cancelling a finished or unknown handle does nothing.
 */
#include "engine/switcher/SwitcherTimers.h"

#include "platform/MediaClock.h"

#include <QTimer>

#include <cmath>
#include <limits>

namespace pellavo {

// The owner object is the parent of every timer, so destroying it deletes them and pending
// callbacks do not run.
QtSwitcherTimers::QtSwitcherTimers() : owner_(std::make_unique<QObject>()) {}
QtSwitcherTimers::~QtSwitcherTimers() = default;

SwitcherTimers::Handle QtSwitcherTimers::add(double seconds, bool repeat, std::function<void()> work) {
  const Handle handle = next_++;
  auto* timer = new QTimer(owner_.get());
  timer->setSingleShot(!repeat);
  timer->setTimerType(Qt::PreciseTimer);
  // Rounded to whole milliseconds; a negative delay becomes 0 and fires on the next pass of the
  // event loop.
  timer->setInterval(std::max(0, int(std::lround(seconds * 1000))));
  timers_[handle] = timer;
  QObject::connect(timer, &QTimer::timeout, timer, [this, handle, repeat, work = std::move(work)] {
    if (!repeat) {
      // The work may schedule or cancel timers; forget this one first.
      auto it = timers_.find(handle);
      if (it != timers_.end()) {
        // Deleted later because this lambda belongs to the timer and is running from its signal.
        it->second->deleteLater();
        timers_.erase(it);
      }
    }
    work();
  });
  timer->start();
  return handle;
}

SwitcherTimers::Handle QtSwitcherTimers::after(double seconds, std::function<void()> work) {
  return add(seconds, false, std::move(work));
}

SwitcherTimers::Handle QtSwitcherTimers::every(double seconds, std::function<void()> work) {
  return add(seconds, true, std::move(work));
}

void QtSwitcherTimers::cancel(Handle handle) {
  auto it = timers_.find(handle);
  if (it == timers_.end()) return;
  // Stopped at once, since deleteLater waits for the event loop and the timer could still fire
  // before that.
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

SwitcherTimers::Handle ManualTimers::after(double seconds, std::function<void()> work) {
  const Handle handle = next_++;
  // An interval of 0 marks a one-shot.
  timers_[handle] = Timer{MediaClock::now() + seconds, 0, std::move(work)};
  return handle;
}

SwitcherTimers::Handle ManualTimers::every(double seconds, std::function<void()> work) {
  const Handle handle = next_++;
  timers_[handle] = Timer{MediaClock::now() + seconds, seconds, std::move(work)};
  return handle;
}

void ManualTimers::cancel(Handle handle) { timers_.erase(handle); }

std::optional<double> ManualTimers::nextDue() const {
  std::optional<double> first;
  for (const auto& [handle, timer] : timers_)
    if (!first || timer.due < *first) first = timer.due;
  return first;
}

void ManualTimers::runDue() {
  // Read once, so the pass has a fixed end. A timer with interval 1 that was due at 1 runs for 1,
  // 2 and 3 when now is 3.5, and is then due at 4.
  const double now = MediaClock::now();
  for (;;) {
    // Handle 0 stands for nothing due, so no real timer may have it.
    Handle first = 0;
    double due = std::numeric_limits<double>::infinity();
    for (const auto& [handle, timer] : timers_)
      if (timer.due <= now && timer.due < due) {
        due = timer.due;
        first = handle;
      }
    if (!first) return;
    Timer& timer = timers_[first];
    // Copied, because the entry is erased below for a one-shot, and a repeating timer's work may
    // cancel itself while running.
    std::function<void()> work = timer.work;
    if (timer.interval > 0)
      timer.due += timer.interval;
    else
      timers_.erase(first);
    work();
  }
}

}  // namespace pellavo
