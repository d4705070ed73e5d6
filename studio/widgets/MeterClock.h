#pragma once
// The one clock of every level meter. The audio engine ticks it after each
// meter refresh (every 0.05 s); a tick reaches only the meters that are shown
// in an exposed window, so meters in hidden pages, minimised windows and
// collapsed panels cost nothing. Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace pellavo {

// A meter view that re-reads its value on a clock tick.
class MeterTicking {
 public:
  virtual ~MeterTicking() = default;
  virtual void meterTick() = 0;
};

class MeterClock : public QObject {
  Q_OBJECT
 public:
  // Process-wide: the meters' drawing clock: one tick after each meter refresh reaches every shown meter together.
  static MeterClock& shared();

  // A meter joins for its whole life; a destroyed meter drops out by itself.
  void join(QWidget* view, MeterTicking* meter);
  void leave(QWidget* view);
  void tick();

  // Whether a tick would reach `view` now: shown, in a window that is exposed.
  static bool reaches(const QWidget* view);
  // How many meters the last tick reached.
  int lastReached() const { return lastReached_; }
  int members() const;

 private:
  MeterClock() = default;
  struct Member {
    QPointer<QWidget> view;
    MeterTicking* meter;
  };
  std::vector<Member> members_;
  int lastReached_ = 0;
};

}  // namespace pellavo
