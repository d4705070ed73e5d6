#pragma once
// The film's view: builds the stage for its size, waits until the main thread
// answers promptly, then paints the frame of (now − startedAt) on every
// repaint, driven by a 16 ms timer on the media clock. A press of a mouse
// button or a key skips the film.

#include "app/launchfilm/LaunchFilmStage.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class SwitcherTimers;

class LaunchFilmView : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    std::function<void(double startedAt)> began;  // media-clock time of film time 0
    std::function<void(bool quick)> reveal;       // once: true for a skip, false at the planned end
    std::function<void()> done;                   // the showing may close
  };
  // `fixed`: a film time shown still (a snapshot); it never plays nor skips.
  LaunchFilmView(SwitcherTimers& timers, Services hooks, std::optional<double> fixed, bool calm,
                 QWidget* parent = nullptr);
  ~LaunchFilmView() override;

  // Starts the film 0.06 s from now, unless it is leaving or has no stage.
  void play();
  // The user skipped: freezes the picture where it is, reveals quickly and is
  // done 0.27 s later. Nothing for a fixed film or one already leaving.
  void leave();
  // Stops the clock and shows the frame of film time t.
  void freeze(double t);

  const LaunchFilmStage* stage() const { return stage_.get(); }
  std::optional<double> startedAt() const { return startedAt_; }
  bool leaving() const { return leaving_; }
  // The film time painted now.
  double filmTime() const;

  static constexpr double kLead = 0.06;  // from play() to film time 0
  static constexpr double kQuickClose = 0.27;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // For `scale` device pixels per logical pixel, at least the view's own.
  void buildStage(double scale = 0);

  SwitcherTimers& timers_;
  Services hooks_;
  std::optional<double> fixed_;
  bool calm_;
  std::unique_ptr<LaunchFilmStage> stage_;
  std::optional<double> startedAt_;
  std::optional<double> frozen_;
  bool leaving_ = false;
  bool waiting_ = false;
  QTimer repaint_;
  std::vector<uint64_t> handles_;
};

// Calls `ready` once three 16 ms waits in a row have come back in under 40 ms
// each, or after 2.5 s in all, measured on the media clock.
void waitUntilSmooth(SwitcherTimers& timers, std::function<void()> ready);

}  // namespace pellavo
