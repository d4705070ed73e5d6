/*
 * Plays the launch film over the hidden main window and holds back the studio's start until the
 * film's picture is up. attach() hides the window and start() builds the panel; the film view then
 * reports back through its hooks: began sets the clock and the sound, reveal cross-fades to the
 * main window, done removes the panel. awaitStart() runs beside this and ends by the film's clock,
 * by pass() when no film comes, or by a time limit. replay() enters at start() again, and run_
 * tells one showing from the next.
 */
#include "app/launchfilm/LaunchFilmDirector.h"

#include "app/launchfilm/LaunchFilmView.h"
#include "app/launchfilm/LaunchFilmWindow.h"
#include "app/launchfilm/LaunchSettings.h"
#include "app/launchfilm/LaunchSound.h"
#include "platform/MediaClock.h"
#include "studio/widgets/Appearance.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>

namespace pellavo {

namespace {

// The studio's start waits for the film's fade-in and a little more.
constexpr double kStartAfterPicture = LaunchFilmDirector::kFadeIn + 0.1;

}  // namespace

// The timers and the sound are only borrowed here and must outlive the director; makeStudio()
// hands over their ownership afterwards.
LaunchFilmDirector::LaunchFilmDirector(SwitcherTimers& timers, Environment environment, LaunchSound* sound,
                                       QObject* parent)
    : QObject(parent), timers_(timers), env_(std::move(environment)), sound_(sound) {}

// The wait timer's callback holds a bare this, so it must not fire after this point; the other
// delayed calls check a QPointer first. The panel goes here too, while the timers its film view
// uses still exist.
LaunchFilmDirector::~LaunchFilmDirector() {
  timers_.cancel(waitTimer_);
  if (panel_) delete panel_.data();
}

LaunchFilmWindow* LaunchFilmDirector::panel() const { return panel_; }
LaunchFilmView* LaunchFilmDirector::film() const { return film_; }

// The callbacks keep a reference to defaults, which therefore has to outlive the director.
std::unique_ptr<LaunchFilmDirector> LaunchFilmDirector::makeStudio(Defaults& defaults) {
  Environment env;
  env.shouldPlay = [&defaults] { return shouldPlayLaunchFilm(defaults); };
  env.splashTime = [] { return splashTime(); };
  env.calm = [] { return StudioAppearance::shared().reduceMotion(); };
  env.soundOn = [&defaults] { return boolSetting(defaults, keys::launchSound); };
  env.screenFor = [](QWidget* main) -> QScreen* {
    if (QScreen* screen = main->screen()) return screen;
    return QGuiApplication::primaryScreen();
  };
  auto timers = std::make_unique<QtSwitcherTimers>();
  auto sound = std::make_unique<LaunchSound>(defaults, Paths::resourcesDir());
  // The constructor takes the objects by reference and pointer before their owners are moved in
  // below. Moving a unique_ptr does not move what it points to, so both stay valid.
  auto made = std::make_unique<LaunchFilmDirector>(*timers, std::move(env), sound.get());
  made->ownTimers_ = std::move(timers);
  made->ownSound_ = std::move(sound);
  LaunchFilmDirector* director = made.get();
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, director,
                   &LaunchFilmDirector::applicationStateChanged);
  // Its window goes while the application still exists, whichever ends first.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, director, [director] {
    if (director->panel_) delete director->panel_.data();
  });
  return made;
}

// Only the newest fade of a window may run: an older one would keep moving
// its opacity against the newer fade or a value set outright.
static void stopFades(QWidget* window) {
  // fade() makes its animations direct children of the window, which is how they are found here.
  // The name check leaves animations of other properties running.
  for (auto* animation : window->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
    if (animation->propertyName() == "windowOpacity") animation->stop();
}

// The window stays shown but invisible and lets clicks through; restoreMain() or revealMain() has
// to undo both.
void LaunchFilmDirector::hideMain(QWidget* window) {
  stopFades(window);
  window->setWindowOpacity(0);
  window->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void LaunchFilmDirector::restoreMain(QWidget* window) {
  stopFades(window);
  window->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  if (window->windowOpacity() < 1) window->setWindowOpacity(1);
  window->raise();
  window->activateWindow();
}

void LaunchFilmDirector::attach(QWidget* window) {
  if (!window) return;
  // The first window stays the main one; a different one is ignored.
  if (main_ && main_ != window) return;
  main_ = window;
  if (!played_ && env_.shouldPlay()) {
    // Set before the full-screen check, so a start in full screen uses up the film and a later
    // attach() does not play it.
    played_ = true;
    if (!(window->windowState() & Qt::WindowFullScreen)) {
      hideMain(window);
      QPointer<LaunchFilmDirector> self(this);
      timers_.after(LaunchFilmView::kLead, [self] {
        if (self) self->start();
      });
      return;
    }
  }
  pass();
}

// Notes that no film is coming. A wait already running ends now, one armed later sees passed_; if
// the film has begun, its clock decides instead.
void LaunchFilmDirector::pass() {
  passed_ = true;
  if (waiting_ && !clock_) endStartWait();
}

void LaunchFilmDirector::start() {
  if (panel_) return;
  QWidget* window = main_;
  if (!window) return;
  QScreen* screen = env_.screenFor ? env_.screenFor(window) : nullptr;
  if (!screen) {
    // Nothing can show the film: the window must not stay invisible and deaf.
    restoreMain(window);
    pass();
    logLine("[açılış] film gösterilemedi: ekran yok");
    return;
  }
  // The hooks and the watchdog carry this number, so a late call from an earlier showing cannot
  // end the current one.
  const int token = ++run_;
  // With a fixed time the film is a still picture: opaque at once, with no fade-in and no watchdog
  // to take it down.
  const std::optional<double> fixed = env_.splashTime ? env_.splashTime() : std::nullopt;

  auto* panel = new LaunchFilmWindow(fixed.has_value());
  QPointer<LaunchFilmDirector> self(this);
  LaunchFilmView::Services hooks;
  // The hooks can be called after the director is gone, hence the QPointer check in each.
  hooks.began = [self](double time) {
    if (!self) return;
    self->filmBegan(time);
    if (self->sound_ && self->env_.soundOn && self->env_.soundOn()) self->sound_->play(time);
  };
  hooks.reveal = [self](bool quick) {
    if (!self) return;
    if (quick && self->sound_) self->sound_->fadeOut();
    self->revealMain(quick);
  };
  hooks.done = [self, token] {
    if (self) self->finish(token);
  };
  const bool calm = env_.calm && env_.calm();
  auto* view = new LaunchFilmView(timers_, std::move(hooks), fixed, calm);
  panel->setFilm(view);
  panel_ = panel;
  film_ = view;
  panel->setScreen(screen);
  panel->setGeometry(screen->geometry());
  // Set before the panel is shown, so that it does not flash up at full opacity ahead of its fade.
  panel->setWindowOpacity(fixed ? 1.0 : 0.0);
  panel->showFullScreen();
  panel->raise();
  panel->activateWindow();
  view->setFocus(Qt::OtherFocusReason);

  if (!fixed) {
    fade(panel, 1.0, kFadeIn, false);
    // Ends the showing even if the view never reports done, so the main window cannot stay hidden
    // behind it.
    timers_.after(kWatchdog, [self, token] {
      if (self) self->finish(token);
    });
  }
  const QRect s = screen->geometry();
  const QRect w = window->frameGeometry();
  logLine(QStringLiteral("[açılış] film başladı: ekran %1×%2, pencere %3×%4 @ %5,%6")
              .arg(s.width()).arg(s.height()).arg(w.width()).arg(w.height()).arg(w.x()).arg(w.y()));
}

void LaunchFilmDirector::fade(QWidget* window, double to, double seconds, bool easeIn) {
  stopFades(window);
  auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
  animation->setDuration(static_cast<int>(seconds * 1000));
  // Starts from the present opacity, so a fade that replaces another one midway goes on without a
  // jump. The animation belongs to the window and deletes itself when it stops.
  animation->setStartValue(window->windowOpacity());
  animation->setEndValue(to);
  animation->setEasingCurve(easeIn ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LaunchFilmDirector::filmBegan(double time) {
  // Only the first showing sets the clock; a replay leaves it alone.
  if (clock_) return;
  clock_ = time;
  if (waiting_ && !waitOver_) {
    // The time limit set by armStartWait() is dropped first, because endStartAt() may put a new
    // timer in waitTimer_ and the old one could then no longer be cancelled.
    timers_.cancel(waitTimer_);
    endStartAt(*clock_ + kStartAfterPicture);
  }
}

// Both fades run together, the film slowly at first and the main window quickly. The normal 0.55 s
// is the rest of the film after the reveal, 5.2 − 4.65. The window takes clicks again from the
// start of the fade.
void LaunchFilmDirector::revealMain(bool quick) {
  const double d = quick ? 0.25 : 0.55;
  lastReveal_ = d;
  if (panel_) fade(panel_, 0.0, d, true);
  if (QWidget* window = main_) {
    window->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    fade(window, 1.0, d, false);
    window->raise();
    window->activateWindow();
  }
}

void LaunchFilmDirector::finish(int token) {
  // Both the done hook and the watchdog come here. The first clears panel_ and the second returns;
  // a watchdog of run 1 that fires during run 2 fails on the token.
  if (token != run_ || !panel_) return;
  LaunchFilmWindow* panel = panel_;
  // Cleared before hide(), so that whatever hiding sets off no longer finds a film to act on.
  panel_ = nullptr;
  film_ = nullptr;
  panel->hide();
  // Later: this may run inside one of the film view's own timers.
  panel->deleteLater();
  QWidget* window = main_;
  if (!window) return;
  // Also covers an end without a reveal: any fade is stopped and the window is fully visible and
  // clickable.
  restoreMain(window);
  const QRect w = window->frameGeometry();
  logLine(QStringLiteral("[açılış] film bitti: pencere görünür (%1×%2 @ %3,%4, saydamlık %5)")
              .arg(w.width()).arg(w.height()).arg(w.x()).arg(w.y())
              .arg(QString::number(window->windowOpacity(), 'f', 1)));
}

void LaunchFilmDirector::replay() {
  QWidget* window = main_;
  // During the 0.2 s fade-out there is no panel yet, so replaying_ is what turns away a second
  // request.
  if (panel_ || replaying_ || !window || (window->windowState() & Qt::WindowFullScreen)) return;
  replaying_ = true;
  fade(window, 0.0, 0.2, false);
  QPointer<LaunchFilmDirector> self(this);
  timers_.after(0.2, [self] {
    if (!self) return;
    self->replaying_ = false;
    // Stops the fade and sets opacity 0 outright, in case the animation has not quite finished
    // when the timer fires.
    if (QWidget* w = self->main_) self->hideMain(w);
    self->start();
  });
}

void LaunchFilmDirector::applicationStateChanged(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive && film_) film_->leave();
}

QCoro::Task<> LaunchFilmDirector::awaitStart() {
  // Only the first call can wait; later ones return at once, even while the first is still
  // waiting.
  if (settled_) co_return;
  settled_ = true;
  if (!env_.shouldPlay() || (env_.splashTime && env_.splashTime())) co_return;
  armStartWait();
  // armStartWait() may end the wait on the spot. The signal has then already been sent, and
  // awaiting it would never resume.
  if (waitOver_) co_return;
  co_await qCoro(this, &LaunchFilmDirector::startWaitEnded);
}

// Three cases: the film has begun, so wait for its picture; no film is coming, so end now; neither
// is known yet, so wait at most 3 s unless filmBegan() or pass() comes first.
void LaunchFilmDirector::armStartWait() {
  waiting_ = true;
  if (clock_) endStartAt(*clock_ + kStartAfterPicture);
  else if (passed_) endStartWait();
  else waitTimer_ = timers_.after(3.0, [this] { endStartWait(); });
}

void LaunchFilmDirector::endStartAt(double at) {
  // at is a time on the media clock: with at = 10.7 and now = 10.2 the timer runs 0.5 s, and a
  // time already past ends the wait directly.
  const double remaining = at - MediaClock::now();
  if (remaining <= 0) endStartWait();
  else waitTimer_ = timers_.after(remaining, [this] { endStartWait(); });
}

void LaunchFilmDirector::endStartWait() {
  if (waitOver_) return;
  // Set before the signal, so the wait ends once however many paths lead here. The signal comes
  // last because the waiting coroutine may resume within it.
  waitOver_ = true;
  timers_.cancel(waitTimer_);
  emit startWaitEnded();
}

}  // namespace pellavo
