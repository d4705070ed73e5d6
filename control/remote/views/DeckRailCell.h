#pragma once
// The side rail's invitation to pair a phone: "Deck" under a phone symbol,
// opening the pairing sheet in a popover. It shows while no phone ever paired
// and the invitation is not hidden, and always while its popover is open.

#include "studio/widgets/Popover.h"

#include <QAbstractButton>
#include <QPointer>

namespace pellavo {

class RemoteServer;
class DeckPopoverArrow;

class DeckRailCell : public QAbstractButton {
  Q_OBJECT
 public:
  DeckRailCell(RemoteServer& server, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {72, 52}; }
  bool isOpen() const { return popover_ != nullptr; }
  // Whether the rail shows the cell.
  static bool wanted(bool everPaired, bool inviteHidden, bool open) { return (!everPaired && !inviteHidden) || open; }
  void setOpen(bool open);
  // 0 … 1: the hover's look fades in and out.
  double hoverAmount() const { return hoverAmount_; }
  Popover* popover() const { return popover_; }
  // The arrow from the popover's panel to the cell, while the popover is open.
  QWidget* popoverArrow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void updateShown();
  void setHover(bool on);

  RemoteServer& server_;
  QPointer<Popover> popover_;
  QPointer<QWidget> arrow_;
  bool hover_ = false;
  double hoverAmount_ = 0;
};

}  // namespace pellavo
