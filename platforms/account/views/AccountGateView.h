#pragma once
// The full-window screen before the studio whenever the account gate is not
// "studio": welcome and sign-in, waiting in the browser, unreachable,
// suspended, deleted and update required. Always dark. It keeps no account
// state: it reads the account centre and redraws on each of its changes.

#include "platforms/account/AccountCenter.h"
#include "studio/widgets/PressButton.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSpacerItem;
class QVBoxLayout;
class QTimer;

namespace pellavo {

class RollingLabel;

// The brand mark that draws itself in, or writes and wipes in a loop.
class MarkLoop : public QWidget {
  Q_OBJECT
 public:
  enum class Mode { still, writing, searching };
  explicit MarkLoop(QWidget* parent = nullptr);
  void setMode(Mode mode);
  Mode mode() const { return mode_; }
  // The two arc progresses and the opacity at `t` seconds since the start.
  struct Frame {
    double p0, p1, opacity;
  };
  static Frame frameAt(Mode mode, double t);
  QSize sizeHint() const override { return {64, 76}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Mode mode_ = Mode::still;
  double start_;
  QTimer* tick_;
};

class GateButton : public PressButton {
  Q_OBJECT
 public:
  GateButton(const QString& title, bool prominent, bool wide, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // 0 … 1: the hover's fill eases in and out.
  double hoverAmount() const { return hoverAmount_; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void easeHover(bool on);
  bool prominent_;
  double hoverAmount_ = 0;
};

// What the updater offers on the update-required screen; without an updater
// the screen offers the website.
struct GateUpdateAction {
  QString title;  // empty while preparing or downloading: no button
  bool enabled = true;
  std::function<void()> run;
  QString status;  // a line above the button, may be empty
  // The package in the browser instead, when the updater could install it itself.
  std::optional<QUrl> browserDownload{};
};

class AccountGateView : public QWidget {
  Q_OBJECT
 public:
  AccountGateView(AccountCenter& account, bool draggable, QWidget* parent = nullptr);

  void setUpdateAction(std::function<GateUpdateAction()> provider);
  // The texts of the current screen, top to bottom, for tests.
  QStringList texts() const;
  MarkLoop* mark() const { return mark_; }
  // How far the entrance has come: 0 content faded and 8 low … 1 in place.
  double entrance() const { return entrance_; }
  QWidget* content() const { return content_; }
  QWidget* footer() const { return footer_; }

  // The suspended screen's message: the reason (or the standard one) and the lifting date.
  static QString suspendedMessage(const gate::Suspended& gate);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void buildNotice(const QString& eyebrow, const QString& title, const QString& message);
  void buildSignIn();
  void buildFooter();
  // The entrance: 0 content faded and 8 lower, footer faded … 1 in place.
  void poseEntrance(double t);
  QLabel* addLabel(QVBoxLayout* into, const QString& text, double px, int weight, double opacity, int topGap);

  QPointer<AccountCenter> account_;
  QWidget* drag_ = nullptr;
  MarkLoop* mark_;
  QWidget* content_;
  QWidget* footer_;
  QVBoxLayout* column_ = nullptr;
  QSpacerItem* aboveContent_ = nullptr;
  QSpacerItem* belowContent_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
  QPointer<RollingLabel> countdown_;
  std::function<GateUpdateAction()> updateAction_;
  QString shownKey_;
  bool shown_ = false;
  double entrance_ = 0;
};

}  // namespace pellavo
