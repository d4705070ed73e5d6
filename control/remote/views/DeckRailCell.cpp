#include "control/remote/views/DeckRailCell.h"

#include "control/remote/RemoteServer.h"
#include "control/remote/views/DeckConnect.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pellavo {

// The popover's arrow: a small triangle in the panel's colours in the gap
// between the cell and the panel, its tip on the cell's trailing edge. It
// follows the panel wherever the popover places it.
class DeckPopoverArrow : public QWidget {
 public:
  static constexpr int kHalf = 10;
  DeckPopoverArrow(QWidget* anchor, Popover* popover) : QWidget(popover), anchor_(anchor), popover_(popover) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    popover->panel()->installEventFilter(this);
    place();
    show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const bool right = pointsRight_;
    // The base lies one point inside the panel, over its border.
    const double tip = right ? width() - 0.5 : 0.5, base = right ? 0 : width();
    QPainterPath fill;
    fill.moveTo(base, 0);
    fill.lineTo(tip, height() / 2.0);
    fill.lineTo(base, height());
    fill.closeSubpath();
    p.fillPath(fill, Palette::elevated.in(a));
    QPainterPath edge;
    edge.moveTo(base, 0);
    edge.lineTo(tip, height() / 2.0);
    edge.lineTo(base, height());
    p.setPen(QPen(Palette::primary(a, 0.12), 1));
    p.drawPath(edge);
  }

 private:
  void place() {
    if (!anchor_ || !popover_) return;
    // The overlay is the cell's sibling over the whole window, not its ancestor.
    const QRect cell(popover_->mapFromGlobal(anchor_->mapToGlobal(QPoint(0, 0))), anchor_->size());
    const QRect panel = popover_->panel()->geometry();
    // After the cell the tip is on its trailing edge; before it, on its leading one.
    pointsRight_ = panel.right() < cell.left();
    const int y = std::clamp(cell.center().y() - kHalf, panel.top() + 12, std::max(panel.top() + 12, panel.bottom() - 12 - 2 * kHalf));
    if (pointsRight_) setGeometry(panel.right(), y, cell.left() - panel.right(), 2 * kHalf + 1);
    else setGeometry(cell.right() + 1, y, panel.left() - cell.right(), 2 * kHalf + 1);
    raise();
    update();
  }

  QPointer<QWidget> anchor_;
  QPointer<Popover> popover_;
  bool pointsRight_ = false;
};

DeckRailCell::DeckRailCell(RemoteServer& server, QWidget* parent) : QAbstractButton(parent), server_(server) {
  setToolTip(localized("Pellavo Deck'i telefonuna indir ve bu bilgisayara bağla"));
  setAccessibleName(QStringLiteral("Pellavo Deck"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(52);
  connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
  connect(&server_, &RemoteServer::everPairedChanged, this, &DeckRailCell::updateShown);
  connect(&server_, &RemoteServer::inviteHiddenChanged, this, &DeckRailCell::updateShown);
  updateShown();
}

void DeckRailCell::setOpen(bool open) {
  if (open == isOpen()) return;
  if (!open) {
    popover_->dismiss();
    return;
  }
  auto* sheet = new DeckConnect(DeckPlace::popover, server_, DeckFlowStep::get, [this] { setOpen(false); });
  // The rail stands on the window's leading edge: with no room before the
  // cell the sheet opens after it, and an arrow on the cell's trailing edge points at it.
  popover_ = Popover::open(this, sheet, Popover::Side::leading, [this] {
    popover_.clear();
    updateShown();
    update();
  });
  arrow_ = new DeckPopoverArrow(this, popover_);
  update();
}

QWidget* DeckRailCell::popoverArrow() const { return popover_ ? arrow_.data() : nullptr; }

void DeckRailCell::updateShown() {
  setVisible(wanted(server_.everPaired(), server_.inviteHidden(), isOpen()));
}

void DeckRailCell::enterEvent(QEnterEvent*) { setHover(true); }

void DeckRailCell::leaveEvent(QEvent*) { setHover(false); }

void DeckRailCell::setHover(bool on) {
  hover_ = on;
  animate(this, "hover", hoverAmount_, on ? 1.0 : 0.0, StudioMotion::quick, [this](const QVariant& v) {
    hoverAmount_ = v.toDouble();
    update();
  });
}

void DeckRailCell::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(localized("Menüden Kaldır"), this, [this] { server_.setInviteHidden(true); });
  menu.exec(event->globalPos());
}

void DeckRailCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const bool open = isOpen();
  const QRectF ground = QRectF(rect()).adjusted(6, 0, -6, 0);
  const double hover = std::clamp(hoverAmount_, 0.0, 1.0);
  const double groundOpacity = open ? 0.10 : 0.05 * hover;
  if (groundOpacity > 0) {
    QPainterPath shape;
    shape.addRoundedRect(ground, 9, 9);
    p.fillPath(shape, Palette::primary(a, groundOpacity / 0.85));
  }
  const double opacity = open ? 1.0 : 0.7 + (0.9 - 0.7) * hover;
  const QColor symbolColor = open ? Palette::ink.in(a) : Palette::primary(a, opacity);
  const QColor textColor = open ? Palette::primary(a) : Palette::primary(a, opacity);
  const double top = (height() - 18 - 4 - 13) / 2.0;
  gfx::drawSymbol(p, QRectF(width() / 2.0 - 9, top, 18, 18), gfx::symbol("iphone.gen3"), symbolColor);
  p.setFont(gfx::uiFont(10, open ? gfx::UiWeight::semibold : gfx::UiWeight::medium));
  p.setPen(textColor);
  p.drawText(QRectF(0, top + 22, width(), 13), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Deck"));
}

}  // namespace pellavo
