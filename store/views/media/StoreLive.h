#pragma once
// The store's moving previews: every view that can show one is a surface of
// one registry, which measures how much of each a person can see, ranks them
// and tells each to play, pause or stop. Only twelve ordinary surfaces play at
// once; lead surfaces (the large media boxes) play outside that budget. While
// the studio is live or recording, in low power, with motion turned off or
// behind a sheet every visible surface is paused; out of sight it is stopped.
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace pellavo {

class StoreLiveClock;

// Implemented by widgets only; the registry finds it on a registered widget.
class StoreLiveSurface {
 public:
  virtual ~StoreLiveSurface() = default;
  // Plays outside the budget and is ranked first.
  virtual bool lead() const = 0;
  // Running its preview (after play(), until pause() or stop()).
  virtual bool playing() const = 0;
  // Starts or resumes; may start loading and return before anything shows.
  virtual void play() = 0;
  // Freezes on the current picture.
  virtual void pause() = 0;
  // Ends the preview, lets its pictures or player go and hides it.
  virtual void stop() = 0;
};

class StoreLive : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBudget = 12;
  static constexpr double kStartShare = 0.5;

  // Process-wide: one budget of moving previews over every store view in every window.
  static StoreLive& shared();

  // What holds the previews back, filled by the studio's store wiring; tests set their own.
  struct Services {
    // Whether the studio is going live, live, ending a stream or recording;
    // the studio also calls schedule() when either changes.
    std::function<bool()> studioBusy;
    // The machine asks to save power (the process's low-power switch unless replaced).
    std::function<bool()> lowPower;
    QStringList unset() const;
  };
  Services& services() { return services_; }

  // While on, no store picture gets a moving preview (headless snapshots).
  bool stillsOnly() const { return stillsOnly_; }
  void setStillsOnly(bool on) { stillsOnly_ = on; }
  // While on, previews also play while the studio is not the active application.
  bool playWhenInactive() const { return playWhenInactive_; }
  void setPlayWhenInactive(bool on) { playWhenInactive_ = on; }

  // The one timer behind every moving store view.
  StoreLiveClock& clock() { return *clock_; }

  void registerSurface(QWidget* surface);
  void unregisterSurface(QWidget* surface);
  // One refresh on the next turn of the event loop, however often asked.
  void schedule();
  // The pass itself: public for the tests and the measurement.
  void refresh();
  bool pending() const { return pending_; }

  struct Counts {
    int visible = 0;  // registered surfaces with a visible share above 0
    int playing = 0;  // told to play, lead surfaces included
  };
  Counts counts() const { return counts_; }
  int refreshes() const { return refreshes_; }

  // The share of `view` a person can see, 0 … 1: its visible region over its
  // own area; 0 without a shown, exposed, unminimised window, while hidden,
  // 1 point wide or high or less, or while the application is not active
  // (unless playWhenInactive).
  static double visibleShare(const QWidget* view);
  // Nothing holds the previews back: not busy, not low power, motion on.
  static bool mayPlay();
  // An in-window sheet is open over `view`'s window.
  static bool hasSheet(const QWidget* view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  StoreLive();
  void watch(QObject* object);

  Services services_;
  bool stillsOnly_ = false;
  bool playWhenInactive_ = false;
  StoreLiveClock* clock_;  // a child
  std::vector<QPointer<QWidget>> views_;
  std::vector<QPointer<QObject>> watched_;
  bool pending_ = false;
  Counts counts_;
  int refreshes_ = 0;
};

}  // namespace pellavo
