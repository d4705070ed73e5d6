/*
 * Ties a timer and a cancellation token to one CaptionWake: whichever fires it first resumes the
 * coroutine, and the later one finds it fired and does nothing.
 */
#include "speech/captions/CaptionTasks.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pellavo {

void CaptionWake::fire() {
  if (fired_) return;
  fired_ = true;
  // Without a suspended coroutine nothing is queued; await_ready() then sees fired_ and the wait
  // ends at once.
  if (auto h = std::exchange(handle_, {})) QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

void CaptionCancel::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  for (auto& weak : std::exchange(wakes_, {}))
    if (auto wake = weak.lock()) wake->fire();
}

void CaptionCancel::watch(const std::shared_ptr<CaptionWake>& wake) {
  // A wait begun after cancellation must not sleep, as cancel() will not fire again.
  if (cancelled_) {
    wake->fire();
    return;
  }
  std::erase_if(wakes_, [](const auto& w) { return w.expired(); });
  wakes_.push_back(wake);
}

CaptionScheduler realCaptionScheduler() {
  return [](double seconds, std::function<void()> fire) {
    const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(fire));
  };
}

std::shared_ptr<CaptionWake> captionSleep(const CaptionScheduler& after, double seconds, const CaptionCancelRef& cancel) {
  auto wake = std::make_shared<CaptionWake>();
  if (cancel) cancel->watch(wake);
  // Held weakly, so a pending timer does not keep an abandoned wake alive.
  std::weak_ptr<CaptionWake> weak = wake;
  after(seconds, [weak] {
    if (auto w = weak.lock()) w->fire();
  });
  return wake;
}

}  // namespace pellavo
