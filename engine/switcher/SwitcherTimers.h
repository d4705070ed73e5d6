#pragma once
// The switcher's delayed and repeating work on the main thread: the debounced
// save, the end of a take, the end of a motion preview and the one-second
// upkeep. Time is the media clock, so tests drive it with FakeMediaClock and
// ManualTimers without sleeping.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pellavo {

class SwitcherTimers {
 public:
  using Handle = uint64_t;
  virtual ~SwitcherTimers() = default;
  virtual Handle after(double seconds, std::function<void()> work) = 0;
  virtual Handle every(double seconds, std::function<void()> work) = 0;
  // Cancelling an unknown or finished handle does nothing.
  virtual void cancel(Handle handle) = 0;
};

// Qt timers on the main thread's event loop.
class QtSwitcherTimers final : public SwitcherTimers {
 public:
  QtSwitcherTimers();
  ~QtSwitcherTimers() override;
  Handle after(double seconds, std::function<void()> work) override;
  Handle every(double seconds, std::function<void()> work) override;
  void cancel(Handle handle) override;

 private:
  Handle add(double seconds, bool repeat, std::function<void()> work);
  std::unique_ptr<QObject> owner_;
  std::map<Handle, QTimer*> timers_;
  Handle next_ = 1;
};

// Timers that run only when told, at the media clock's current time.
class ManualTimers final : public SwitcherTimers {
 public:
  Handle after(double seconds, std::function<void()> work) override;
  Handle every(double seconds, std::function<void()> work) override;
  void cancel(Handle handle) override;
  // Runs every timer due at MediaClock::now(), earliest first, including
  // those that due work adds; repeating timers run once per missed interval.
  void runDue();
  size_t pending() const { return timers_.size(); }
  // The earliest due time, none when nothing is pending.
  std::optional<double> nextDue() const;

 private:
  struct Timer {
    double due;
    double interval;  // 0 for one-shot
    std::function<void()> work;
  };
  std::map<Handle, Timer> timers_;
  Handle next_ = 1;
};

}  // namespace pellavo
