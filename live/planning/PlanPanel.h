#pragma once
// The floating reminder panels: one small frameless window per plan whose
// reminder fell due, at the top right of the screen that holds the studio,
// above other windows and on every desktop, each new one below those already
// open. A panel shows the plan with a countdown (redrawn every second while
// shown) and offers snooze 10 minutes, show and start. The store opens and
// closes them through its hooks; the panel only reads the store and calls it.

#include "support/UnsetNames.h"
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QTimer;

namespace pellavo {

class LiveCenter;
class StreamPlans;
class TintButton;

class PlanPanelView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 372;

  struct Services {
    std::function<void(const QUuid&)> close;  // PlanPanel::close
    std::function<QDateTime()> now;  // the wall clock when unset
    // The members still empty, for the start-up wiring check.
    QStringList unset() const { return unsetNames({{"close", bool(close)}}); }
  };

  PlanPanelView(QUuid id, StreamPlans& plans, LiveCenter& lc, Services links, QWidget* parent = nullptr);

  // The line above the title for a plan starting at `start`.
  static QString statusLine(const QDateTime& start, const QDateTime& now);
  const QUuid& id() const { return id_; }
  QString status() const;
  bool empty() const;
  TintButton* startButton() const { return start_; }
  void snooze();
  void show();
  void start();
  void refresh();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QDateTime now() const;

  QUuid id_;
  StreamPlans& plans_;
  LiveCenter& lc_;
  Services links_;
  QTimer* tick_;
  QWidget* body_;
  QLabel* status_;
  QLabel* title_;
  QHBoxLayout* glyphs_;
  QString glyphKey_;
  TintButton* start_;
};

class PlanPanel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kEdge = 16, kGap = 10, kMinHeight = 120;

  // The studio's are made by its wiring over the shared store and the go-live model.
  PlanPanel(StreamPlans& plans, LiveCenter& lc, QObject* parent = nullptr);
  ~PlanPanel() override;

  // The screen area the panels are placed in; the studio's screen when unset.
  std::function<std::optional<QRect>()> area;
  std::function<QDateTime()> now;

  void show(const QUuid& id);
  void close(const QUuid& id);
  QWidget* panel(const QUuid& id) const { return panels_.value(id); }
  int count() const { return int(panels_.size()); }
  // Where the next panel of `size` goes with `open` panels already there.
  static QPoint place(const QRect& area, const QSize& size, int open);

 private:
  StreamPlans& plans_;
  LiveCenter& lc_;
  QHash<QUuid, QPointer<QWidget>> panels_;
};

}  // namespace pellavo
