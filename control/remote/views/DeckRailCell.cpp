#include "control/remote/views/DeckRailCell.h"

#include "control/remote/RemoteServer.h"
#include "control/remote/views/DeckConnect.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/look/Palette.h"
#include "studio/look/Popover.h"
#include "studio/look/StudioMotion.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pellavo {

DeckRailCell::DeckRailCell(RemoteServer& server, QWidget* parent) : QAbstractButton(parent), server_(server) {
  setToolTip(localized("Pellavo Deck'i telefonuna indir ve bu Mac'e bağla"));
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
  // The rail stands on the window's leading edge: the sheet opens beside it, pointing at the cell.
  popover_ = Popover::open(
      this, sheet, Popover::Side::trailing,
      [this] {
        popover_.clear();
        updateShown();
        update();
      },
      true);
  update();
}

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
  const double opacity = open ? 1.0 : 0.55 + (0.9 - 0.55) * hover;
  const QColor symbolColor = open ? Palette::ink.in(a) : Palette::primary(a, opacity);
  const QColor textColor = open ? Palette::primary(a) : Palette::primary(a, opacity);
  const double top = (height() - 18 - 4 - 13) / 2.0;
  gfx::drawSymbol(p, QRectF(width() / 2.0 - 9, top, 18, 18), gfx::symbol("iphone.gen3"), symbolColor);
  p.setFont(gfx::uiFont(10, open ? gfx::UiWeight::semibold : gfx::UiWeight::medium));
  p.setPen(textColor);
  p.drawText(QRectF(0, top + 22, width(), 13), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Deck"));
}

}  // namespace pellavo
