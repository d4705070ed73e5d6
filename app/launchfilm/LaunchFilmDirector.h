#pragma once
// The one controller of the launch film: decides once whether it plays at
// launch, holds the main window hidden while it shows, reveals the window at
// the film's end or on a skip, and lets the studio's start wait for it.
// Everything runs on the main thread; time comes from the media clock
// through `SwitcherTimers`, so tests drive it with a fake clock.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPropertyAnimation;
class QScreen;

namespace pellavo {

class Defaults;
class LaunchFilmView;
class LaunchFilmWindow;
class LaunchSound;
class SwitcherTimers;

class LaunchFilmDirector : public QObject {
  Q_OBJECT
 public:
  // What the director asks of the world; tests answer for it.
  struct Environment {
    std::function<bool()> shouldPlay;
    std::function<std::optional<double>()> splashTime;
    std::function<bool()> calm;     // the reduce-motion preference
    std::function<bool()> soundOn;  // "launch.sound"
    // The screen the film covers; none: the film cannot show.
    std::function<QScreen*(QWidget* main)> screenFor;
  };

  LaunchFilmDirector(SwitcherTimers& timers, Environment environment, LaunchSound* sound, QObject* parent = nullptr);
  ~LaunchFilmDirector() override;
  // The studio's director, over the real settings, a sound and a clock of its own;
  // the start-up's wait, the main window's hook and the settings' replay button hold this one.
  static std::unique_ptr<LaunchFilmDirector> makeStudio(Defaults& defaults);

  // The main window's first show. The first window stays the one; the first
  // call decides whether the film plays at launch.
  void attach(QWidget* window);
  // Shows the film over the main window's screen; nothing while one shows.
  void start();
  // Plays the film again (the settings' "Oynat"): the main window fades out
  // over 0.2 s and the film starts. Nothing while a film shows, without a main
  // window, or with it in full screen.
  void replay();
  void playNow() { replay(); }
  // The studio's start waits here: until 0.55 s after the film's picture
  // began, at once when no film plays, at most 3 s when it does not begin.
  // Only the first call waits.
  QCoro::Task<> awaitStart();

  void filmBegan(double time);
  void revealMain(bool quick);
  void finish(int token);
  // Leaving the active state skips the film.
  void applicationStateChanged(Qt::ApplicationState state);

  LaunchFilmWindow* panel() const;
  LaunchFilmView* film() const;
  // The film's sound; null when it plays none.
  LaunchSound* sound() const { return sound_; }
  QWidget* mainWindow() const { return main_; }
  bool passed() const { return passed_; }
  std::optional<double> clock() const { return clock_; }
  int run() const { return run_; }
  bool startWaitOver() const { return waitOver_; }
  // The length of the latest reveal's fades; none before any.
  std::optional<double> lastReveal() const { return lastReveal_; }

  static constexpr double kFadeIn = 0.45;
  static constexpr double kWatchdog = 10.2;

 signals:
  void startWaitEnded();

 private:
  void hideMain(QWidget* window);
  void restoreMain(QWidget* window);
  void pass();
  void armStartWait();
  void endStartAt(double at);
  void endStartWait();
  void fade(QWidget* window, double to, double seconds, bool easeIn);

  SwitcherTimers& timers_;
  std::unique_ptr<SwitcherTimers> ownTimers_;  // the studio's director's clock
  std::unique_ptr<LaunchSound> ownSound_;      // and its sound
  Environment env_;
  LaunchSound* sound_;
  QPointer<QWidget> main_;
  QPointer<LaunchFilmWindow> panel_;
  QPointer<LaunchFilmView> film_;
  bool played_ = false;
  int run_ = 0;
  std::optional<double> clock_;
  bool passed_ = false;
  bool settled_ = false;
  bool replaying_ = false;
  bool waiting_ = false;
  bool waitOver_ = false;
  uint64_t waitTimer_ = 0;
  std::optional<double> lastReveal_;
};

}  // namespace pellavo
