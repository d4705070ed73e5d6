#pragma once
// The interactions block of the studio's side panel: a header with the
// settings gear, one cell per installed interaction (a click starts it live
// or ends it) and, under the cells, one row per running interaction with its
// people count, its error and its buttons (the item's actions, "Baştan",
// "Bitir"). It reads the interaction centre and the library on every change
// and keeps no state of its own beyond the pointer's hover. Main thread.

#include "onair/interactions/InteractionCenter.h"
#include "kits/interactions/InteractionItem.h"
#include "studio/widgets/PressButton.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QGridLayout;
class QVBoxLayout;

namespace pellavo {
class Defaults;
class MomentCenter;
}

namespace pellavo::interaction {

class InteractionLibrary;

// The stored chat permission of an item ("interaction.chat.<id>" in `defaults`;
// absent, or no store, reads as off).
bool interactionChatAllowed(const Defaults* defaults, const QString& itemID);

class InteractionCell : public PressButton {
  Q_OBJECT
 public:
  InteractionCell(InteractionItem item, InteractionCenter& ic, QWidget* parent = nullptr);
  const InteractionItem& item() const { return item_; }
  // The running run of this item, or null.
  InteractionRun* run() const;
  QString caption() const;
  void press();
  QSize sizeHint() const override { return {90, 64}; }
  QSize minimumSizeHint() const override { return {10, 64}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  InteractionItem item_;
  InteractionCenter& ic_;
};

class InteractionRunButton : public PressButton {
  Q_OBJECT
 public:
  InteractionRunButton(QString symbol, QString title, QWidget* parent = nullptr);
  const QString& title() const { return title_; }
  QSize sizeHint() const override { return {60, 44}; }
  QSize minimumSizeHint() const override { return {10, 44}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_, title_;
};

class InteractionRunRow : public QWidget {
  Q_OBJECT
 public:
  InteractionRunRow(InteractionRun* run, InteractionCenter& ic, QWidget* parent = nullptr);
  InteractionRun* run() const { return run_; }
  QList<InteractionRunButton*> buttons() const;
  // The error as drawn: at most three lines.
  QStringList errorLines() const;
  void sendAction(const QString& actionID);
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutButtons();
  int errorHeight(int width) const;

  QPointer<InteractionRun> run_;
  InteractionCenter& ic_;
  QList<InteractionRunButton*> buttons_;
};

class InteractionsSection : public QWidget {
  Q_OBJECT
 public:
  InteractionsSection(InteractionCenter& ic, MomentCenter* mc, InteractionLibrary& library,
                      std::function<void()> onConfigure, QWidget* parent = nullptr);
  QList<InteractionCell*> cells() const;
  QList<InteractionRunRow*> rows() const;
  int columns() const { return columns_; }
  bool showsHint() const { return hint_ != nullptr; }

 private:
  void rebuild();

  InteractionCenter& ic_;
  InteractionLibrary& library_;
  std::function<void()> onConfigure_;
  QVBoxLayout* body_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* hint_ = nullptr;
  int columns_ = 0;
};

}  // namespace pellavo::interaction
