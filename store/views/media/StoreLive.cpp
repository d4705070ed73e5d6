/*
 * Decides which of the store's preview widgets move at any moment. Widgets register here, and the
 * registry then listens to the scroll areas and the window around them, so that scrolling,
 * resizing or a change of window state asks for a new pass. Requests made before that pass runs
 * are merged into one refresh(), which measures, ranks and then plays, pauses or stops each
 * surface. The services are only read during a pass, so whoever changes their answer must call
 * schedule().
 */
#include "store/views/media/StoreLive.h"

#include "store/views/media/StoreLiveView.h"

#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/StudioMotion.h"
#include "support/ProcessSwitches.h"
#include "support/UnsetNames.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace pellavo {

StoreLive& StoreLive::shared() {
  // Never destroyed: surfaces that outlive a static destructor may still unregister.
  static StoreLive* instance = new StoreLive;
  return *instance;
}

StoreLive::StoreLive() : clock_(new StoreLiveClock(this)) {
  services_.lowPower = [] { return forceLowPower(); };
  // Becoming active or inactive changes every share at once.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { schedule(); });
}

QStringList StoreLive::Services::unset() const {
  return unsetNames({{"studioBusy", bool(studioBusy)}, {"lowPower", bool(lowPower)}});
}

// Accepts null, as a window may have no platform handle yet. An object already watched is left
// alone, since connecting the lambdas again would make each signal arrive twice.
void StoreLive::watch(QObject* object) {
  if (!object) return;
  for (const QPointer<QObject>& w : watched_)
    if (w == object) return;
  watched_.erase(std::remove_if(watched_.begin(), watched_.end(), [](const QPointer<QObject>& w) { return !w; }),
                 watched_.end());
  watched_.emplace_back(object);
  object->installEventFilter(this);
  if (auto* handle = qobject_cast<QWindow*>(object))
    connect(handle, &QWindow::visibilityChanged, this, [this] { schedule(); });
  // A scroll moves what is inside without resizing or showing anything.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(object)) {
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
      connect(bar, &QScrollBar::valueChanged, this, [this] { schedule(); });
  }
}

void StoreLive::registerSurface(QWidget* surface) {
  // A widget that does not implement the surface interface is ignored without notice.
  if (!surface || !dynamic_cast<StoreLiveSurface*>(surface)) return;
  const bool known = std::any_of(views_.begin(), views_.end(), [&](const QPointer<QWidget>& v) { return v == surface; });
  if (!known) views_.emplace_back(surface);
  // Every scroll area around it, however deeply nested, and its window.
  for (QWidget* up = surface->parentWidget(); up; up = up->parentWidget()) {
    if (qobject_cast<QAbstractScrollArea*>(up)) watch(up);
    if (up->isWindow()) {
      watch(up);
      // Exposure and minimising reach the platform window, not the widget.
      watch(up->windowHandle());
    }
  }
  schedule();
}

void StoreLive::unregisterSurface(QWidget* surface) {
  // The pointer is compared and not followed. Entries whose widget has been destroyed are swept
  // out along the way.
  views_.erase(std::remove_if(views_.begin(), views_.end(),
                              [&](const QPointer<QWidget>& v) { return !v || v == surface; }),
               views_.end());
  schedule();
}

void StoreLive::schedule() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] { refresh(); });
}

bool StoreLive::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    // A sheet is a direct child of the window, so its arrival and removal show up as child events
    // and bring a pass that pauses or resumes what is behind it.
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
      schedule();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

bool StoreLive::hasSheet(const QWidget* view) {
  const QWidget* window = view ? view->window() : nullptr;
  if (!window) return false;
  const auto sheets = window->findChildren<InWindowSheet*>(Qt::FindDirectChildrenOnly);
  return std::any_of(sheets.begin(), sheets.end(), [](const InWindowSheet* s) { return s->isVisible(); });
}

double StoreLive::visibleShare(const QWidget* view) {
  if (!view || !view->isVisible()) return 0;
  // Also keeps the division below away from a zero area.
  if (view->width() <= 1 || view->height() <= 1) return 0;
  const QWidget* window = view->window();
  if (window->isMinimized()) return 0;
  const QWindow* handle = window->windowHandle();
  if (!handle || !handle->isExposed()) return 0;
  if (QGuiApplication::applicationState() != Qt::ApplicationActive && !shared().playWhenInactive()) return 0;
  const QRegion region = view->visibleRegion();
  double area = 0;
  // The rectangles of a region do not overlap, so their areas can be added. A 200 by 100 view with
  // its lower half scrolled away gives 10000 of 20000, or 0.5, just enough to start.
  for (const QRect& r : region) area += double(r.width()) * r.height();
  return std::min(1.0, area / (double(view->width()) * view->height()));
}

bool StoreLive::mayPlay() {
  const Services& s = shared().services();
  // A service that has not been set holds nothing back.
  if (s.studioBusy && s.studioBusy()) return false;
  if (s.lowPower && s.lowPower()) return false;
  if (StudioMotion::instant()) return false;
  return true;
}

void StoreLive::refresh() {
  // Cleared before any surface is called, so a schedule() made from within play(), pause() or
  // stop() brings another pass and is not lost.
  pending_ = false;
  ++refreshes_;
  const bool allowed = mayPlay();

  struct Candidate {
    StoreLiveSurface* surface;
    QWidget* view;
    double share;
    int top;  // window y of the top edge: smaller is higher
  };
  std::vector<Candidate> candidates;
  // A snapshot: play(), pause() and stop() may register or unregister views.
  const std::vector<QPointer<QWidget>> snapshot = views_;
  for (const QPointer<QWidget>& v : snapshot) {
    if (!v) continue;
    auto* surface = dynamic_cast<StoreLiveSurface*>(v.data());
    if (!surface) continue;
    // A sheet's dimming is translucent, so the region under it still counts:
    // behind a sheet surfaces are paused below, not stopped.
    const double share = visibleShare(v);
    if (share <= 0) {
      surface->stop();
      continue;
    }
    candidates.push_back({surface, v.data(), share, v->mapTo(v->window(), QPoint(0, 0)).y()});
  }

  // Lead surfaces come first, then those already playing, so a newcomer does not take a running
  // preview's place. Shares no more than 0.05 apart count as equal: of 0.80 and 0.78, the one
  // higher in the window goes first.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.surface->lead() != b.surface->lead()) return a.surface->lead();
    if (a.surface->playing() != b.surface->playing()) return a.surface->playing();
    if (std::abs(a.share - b.share) > 0.05) return a.share > b.share;
    return a.top < b.top;
  });

  int budget = kBudget;
  int started = 0;
  for (const Candidate& c : candidates) {
    if (!allowed || hasSheet(c.view)) {
      c.surface->pause();
      continue;
    }
    // Starting takes half the view, but going on takes any visible part. A surface at 0.3 keeps
    // playing if it already was and stays paused if it was not, so small scrolls do not switch it
    // on and off.
    const bool enough = c.share >= kStartShare || (c.surface->playing() && c.share > 0);
    if (enough && (c.surface->lead() || budget > 0)) {
      if (!c.surface->lead()) --budget;
      // Called on every pass, also for a surface that is already playing, so play() has to bear
      // being repeated. With 14 ordinary surfaces far enough in view, the first 12 get here and
      // the other two are paused.
      c.surface->play();
      ++started;
    } else {
      c.surface->pause();
    }
  }
  counts_ = {int(candidates.size()), started};
}

}  // namespace pellavo
