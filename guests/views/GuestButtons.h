#pragma once
// The small controls under or beside a guest's tile: on air / off air, private
// talk backstage (with its one-time explainer), a square symbol toggle and the
// options button. They change nothing themselves: each calls the guest centre.

#include "studio/widgets/PressButton.h"

#include "studio/widgets/Popover.h"

#include <QPointer>

#include <functional>

class QMenu;

namespace pellavo {

class Defaults;
class Guest;
class GuestCenter;


// A filled rounded label that fills its width; shared by the stage and talk buttons.
class GuestPillButton : public PressButton {
  Q_OBJECT
 public:
  GuestPillButton(bool wide, QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

 protected:
  struct Look {
    QString text;
    QString symbol;  // none when empty
    QColor ink;
    QColor ground;
  };
  virtual Look pillLook() const = 0;
  void paintLabel(QPainter& painter, const QRectF& box) override;
  void changeEvent(QEvent* event) override;
  bool wide_;
};

class StageButton : public GuestPillButton {
  Q_OBJECT
 public:
  StageButton(Guest& g, GuestCenter& gc, bool wide, QWidget* parent = nullptr);
  bool onStage() const;
  QString title() const;

 protected:
  Look pillLook() const override;

 private:
  void follow();
  QPointer<Guest> g_;
  GuestCenter& gc_;
};

class TalkButton : public GuestPillButton {
  Q_OBJECT
 public:
  TalkButton(Guest& g, GuestCenter& gc, Defaults& defaults, bool wide, QWidget* parent = nullptr);
  ~TalkButton() override;
  QString title() const;
  bool explained() const;
  bool asking() const { return static_cast<bool>(explainer_); }
  void tapped();
  void explainerDone(bool start);
  Popover* explainer() const { return explainer_; }

 protected:
  Look pillLook() const override;
  void showEvent(QShowEvent* event) override;

 private:
  void startOrEnd();
  QPointer<Guest> g_;
  GuestCenter& gc_;
  Defaults& defaults_;
  QPointer<Popover> explainer_;
  bool snapshotAsked_ = false;
};

// The popover's content: what a private talk does, "Vazgeç" and "Konuşmaya Başla".
class TalkExplainer : public QWidget {
  Q_OBJECT
 public:
  TalkExplainer(const QString& name, std::function<void(bool)> done, QWidget* parent = nullptr);
};

class IconButton : public PressButton {
  Q_OBJECT
 public:
  IconButton(QString symbol, QString label, double side, std::function<void()> action, QWidget* parent = nullptr);
  void setState(bool on, bool alarm);
  void setSymbol(QString symbol, QString label);
  QSize sizeHint() const override { return {qRound(side_), qRound(side_)}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString symbol_;
  double side_;
  bool on_ = false;
  bool alarm_ = false;
};

// The three dots beside a guest: opens the guest menu built for that moment.
class MoreButton : public IconButton {
  Q_OBJECT
 public:
  MoreButton(Guest& g, GuestCenter& gc, double side, QWidget* parent = nullptr);
};

}  // namespace pellavo
