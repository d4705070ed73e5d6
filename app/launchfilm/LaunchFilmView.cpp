/*
 * Plays the launch film in a widget, from its first usable size to the call that lets the showing
 * close. The first stage built starts a wait for a responsive main thread; its end calls play,
 * which announces film time 0 and sets the timers for the reveal and the end. A skip takes a
 * shorter path through leave. leaving_ decides between the two, so the reveal runs at most once.
 */
#include "app/launchfilm/LaunchFilmView.h"

#include "platform/MediaClock.h"
#include "engine/switcher/SwitcherTimers.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace pellavo {

void waitUntilSmooth(SwitcherTimers& timers, std::function<void()> ready) {
  struct State {
    SwitcherTimers& timers;
    std::function<void()> ready;
    double last = MediaClock::now();
    double total = 0;
    int streak = 0;
  };
  // One wait after another, like a sleep: a late answer is measured once,
  // never made up for with extra turns.
  auto state = std::make_shared<State>(State{timers, std::move(ready)});
  // The step refers to itself weakly and the pending timer owns it; a strong self-reference would
  // be a cycle that is never freed.
  auto step = std::make_shared<std::function<void()>>();
  *step = [state, weak = std::weak_ptr<std::function<void()>>(step)] {
    const double now = MediaClock::now();
    const double dt = now - state->last;
    state->last = now;
    // Waits of 17, 60, 18, 20 and 17 ms count 1, 0, 1, 2, 3, so the fifth ends it.
    state->streak = dt < 0.04 ? state->streak + 1 : 0;
    state->total += dt;
    if (state->streak > 2 || state->total >= 2.5) {
      state->ready();
      return;
    }
    if (auto next = weak.lock()) state->timers.after(0.016, [next] { (*next)(); });
  };
  timers.after(0.016, [step] { (*step)(); });
}

LaunchFilmView::LaunchFilmView(SwitcherTimers& timers, Services hooks, std::optional<double> fixed, bool calm,
                               QWidget* parent)
    : QWidget(parent), timers_(timers), hooks_(std::move(hooks)), fixed_(fixed), calm_(calm) {
  setFocusPolicy(Qt::StrongFocus);
  repaint_.setTimerType(Qt::PreciseTimer);
  repaint_.setInterval(16);
  connect(&repaint_, &QTimer::timeout, this, [this] {
    update();
    if (filmTime() >= LaunchFilm::kLength) repaint_.stop();
  });
}

LaunchFilmView::~LaunchFilmView() {
  for (auto handle : handles_) timers_.cancel(handle);
}

// Through the 0.06 s lead the running time is slightly negative.
double LaunchFilmView::filmTime() const {
  if (fixed_) return *fixed_;
  if (frozen_) return *frozen_;
  if (!startedAt_) return 0;
  return std::min(MediaClock::now() - *startedAt_, LaunchFilm::kLength);
}

void LaunchFilmView::buildStage(double scale) {
  if (width() <= 0 || height() <= 0) return;
  scale = std::max({scale, devicePixelRatioF(), 1.0});
  // A denser stage serves a sparser paint, so going from scale 2 back to 1 rebuilds nothing.
  if (stage_ && stage_->size() == QSizeF(size()) && stage_->scale() >= scale) return;
  stage_ = std::make_unique<LaunchFilmStage>(QSizeF(size()), scale, calm_);
  if (fixed_ || startedAt_ || waiting_ || leaving_) return;
  waiting_ = true;
  // The wait has no handle to cancel, so it may end after the view is gone.
  QPointer<LaunchFilmView> self(this);
  pellavo::waitUntilSmooth(timers_, [self] {
    if (self) self->play();
  });
}

void LaunchFilmView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  buildStage();
}

void LaunchFilmView::play() {
  if (!stage_ || leaving_ || startedAt_ || fixed_) return;
  startedAt_ = MediaClock::now() + kLead;
  if (hooks_.began) hooks_.began(*startedAt_);
  repaint_.start();
  update();
  QPointer<LaunchFilmView> self(this);
  handles_.push_back(timers_.after(kLead + LaunchFilm::kRevealAt, [self, this] {
    if (!self || leaving_) return;
    // Set before the reveal: from here leave() does nothing, just as an earlier skip makes this
    // timer return above.
    leaving_ = true;
    if (hooks_.reveal) hooks_.reveal(false);
    handles_.push_back(timers_.after(LaunchFilm::kLength - LaunchFilm::kRevealAt, [self, this] {
      if (self && hooks_.done) hooks_.done();
    }));
  }));
}

void LaunchFilmView::leave() {
  if (leaving_ || fixed_) return;
  // During the lead the elapsed time is below zero, so the picture holds at 0. A skip before play
  // has no start to freeze, and leaving_ then keeps play from beginning.
  if (startedAt_ && stage_) freeze(std::max(0.0, MediaClock::now() - *startedAt_));
  leaving_ = true;
  if (hooks_.reveal) hooks_.reveal(true);
  QPointer<LaunchFilmView> self(this);
  handles_.push_back(timers_.after(kQuickClose, [self, this] {
    if (self && hooks_.done) hooks_.done();
  }));
}

void LaunchFilmView::freeze(double t) {
  frozen_ = std::min(t, LaunchFilm::kLength);
  repaint_.stop();
  update();
}

void LaunchFilmView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A snapshot renders at twice the screen's density: the pictures follow.
  buildStage(painter.device()->devicePixelRatioF());
  if (!stage_) return;
  stage_->paint(painter, stage_->frameAt(filmTime()));
}

void LaunchFilmView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  leave();
}

void LaunchFilmView::keyPressEvent(QKeyEvent* event) {
  event->accept();
  leave();
}

}  // namespace pellavo
