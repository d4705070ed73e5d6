#pragma once
// One destination of the go-live window: its picture, name and status line,
// a retry button when it failed while live, and the switch that takes it
// into the stream or out of it (also while live).

#include "live/window/DestinationRules.h"
#include "studio/widgets/InWindowSheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;

namespace pellavo {

class LiveCenter;
class PlatformAccount;
class PlatformAvatar;
class SpinRing;
class SwitchRow;
struct LiveWindowServices;

class DestinationCard : public QWidget {
  Q_OBJECT
 public:
  DestinationCard(PlatformAccount& a, LiveCenter& lc, const LiveWindowServices& links, std::function<void()> settings,
                  QWidget* parent = nullptr);

  Platform platform() const;
  // The switch's setter: what turning the switch to `on` does.
  void switchTo(bool on);
  void retry();
  // The end-on-this-platform confirmation, while it is asked.
  InWindowSheet* confirmation() const { return confirm_; }
  void confirmRemove();

  // What is shown, for tests.
  QString titleText() const;
  QString statusText() const;
  CardTint statusTint() const { return status_.tint; }
  CardBorder border() const;
  bool switchOn() const;
  bool switchEnabled() const;
  bool showsRetry() const;
  bool showsProgress() const;
  QString switchToolTip() const;
  // The context menu's entries, in order, the format choices in line ("" stands for a divider).
  QStringList menuEntries();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void fitStatus();
  void askRemoval();
  void fillMenu(QMenu& menu);

  PlatformAccount& a_;
  LiveCenter& lc_;
  const LiveWindowServices& links_;
  std::function<void()> settings_;
  CardStatus status_;
  PlatformAvatar* avatar_;
  QLabel* title_;
  QLabel* statusLabel_;
  QWidget* settingsButton_;
  QWidget* retry_;
  SwitchRow* switch_;
  SpinRing* progress_;
  QPointer<InWindowSheet> confirm_;
};

// Starts a task of the engine on the main thread without waiting for it.
void startTask(QCoro::Task<> task, QObject* context);

}  // namespace pellavo
