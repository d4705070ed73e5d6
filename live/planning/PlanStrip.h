#pragma once
// The coming plans above the go-live window's destination strip: the first
// two (or all on request), each with a date badge, title, start phrase,
// destinations, a start button within the hour and a menu to start, edit,
// copy links or delete after a confirmation. It keeps no copy of the plans:
// every rebuild reads the store, on each change and every 20 seconds.

#include "support/UnsetNames.h"
#include "platforms/feeds/StreamPlan.h"
#include "studio/widgets/InWindowSheet.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QTimer;
class QVBoxLayout;

namespace pellavo {

class LiveCenter;
class StreamPlans;
class TextLink;

// How one row looks at a moment.
struct PlanRowLook {
  enum class Border { plain, overdue, focused };
  bool overdue = false;  // more than 15 minutes late
  bool dueSoon = false;  // starts within the hour, or already late
  Border border = Border::plain;
  QString month;  // abbreviated, upper-cased
  QString day;
  QString meta;   // start phrase and distance, or "Saati geçti · …"
  static PlanRowLook of(const StreamPlan& plan, const QDateTime& now, bool focused);
};

class PlanStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 20'000;

  struct Services {
    std::function<void(const StreamPlan&)> edit;
    // The invitation link of a guest room the guest service still holds.
    std::function<std::optional<QUrl>(const QString& room)> guestLink;
    std::function<QDateTime()> now;  // the current time; the wall clock when unset
    // The members still empty, for the start-up wiring check.
    QStringList unset() const { return unsetNames({{"edit", bool(edit)}, {"guestLink", bool(guestLink)}}); }
  };

  PlanStrip(StreamPlans& plans, LiveCenter& lc, Services links, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  // For tests and the host.
  int rowCount() const { return rows_; }
  bool showsAll() const { return all_; }
  void setShowsAll(bool all);
  QString toggleText() const;  // empty without the toggle
  // The row's menu as it would open.
  void fillMenu(QMenu& menu, const StreamPlan& plan);
  void askDelete(const StreamPlan& plan);
  InWindowSheet* deleteConfirmation() const { return confirm_; }
  // The start buttons shown, in row order (null where a row has none).
  QList<QWidget*> startButtons() const { return startButtons_; }
  void rebuild();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QDateTime now() const;
  void refreshStarts();

  StreamPlans& plans_;
  LiveCenter& lc_;
  Services links_;
  QVBoxLayout* column_;
  QTimer* refresh_;
  TextLink* toggle_ = nullptr;
  bool all_ = false;
  int rows_ = 0;
  QList<QWidget*> startButtons_;
  QPointer<InWindowSheet> confirm_;
};

}  // namespace pellavo
