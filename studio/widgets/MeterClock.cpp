#include "studio/widgets/MeterClock.h"

#include <QWindow>

#include <algorithm>

namespace pellavo {

MeterClock& MeterClock::shared() {
  static MeterClock* clock = new MeterClock;  // lives to the end of the process, like the engine that ticks it
  return *clock;
}

void MeterClock::join(QWidget* view, MeterTicking* meter) {
  leave(view);
  members_.push_back({view, meter});
}

void MeterClock::leave(QWidget* view) {
  std::erase_if(members_, [view](const Member& m) { return !m.view || m.view == view; });
}

int MeterClock::members() const {
  return int(std::count_if(members_.begin(), members_.end(), [](const Member& m) { return !m.view.isNull(); }));
}

bool MeterClock::reaches(const QWidget* view) {
  if (!view || !view->isVisible()) return false;  // isVisible covers every ancestor and the window
  const QWindow* handle = view->window()->windowHandle();
  return handle && handle->isExposed() && !(view->window()->windowState() & Qt::WindowMinimized);
}

void MeterClock::tick() {
  lastReached_ = 0;
  if (members_.empty()) return;
  // A meter's tick may create or destroy meters: walk a snapshot.
  const std::vector<Member> snapshot = members_;
  for (const Member& m : snapshot) {
    if (!reaches(m.view)) continue;
    ++lastReached_;
    m.meter->meterTick();
  }
  std::erase_if(members_, [](const Member& m) { return m.view.isNull(); });
}

}  // namespace pellavo
