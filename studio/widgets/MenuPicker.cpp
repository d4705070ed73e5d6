/*
 * Shows the current option's text on a button and opens a menu of the options below it. A pick
 * goes through choose, which only emits the signal: the current tag and the shown text stay as
 * constructed, so acting on the choice is up to the receiver.
 */
#include "studio/widgets/MenuPicker.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/PaintedButton.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <utility>

namespace pellavo {

MenuPicker::MenuPicker(std::vector<Option> options, QString current, QWidget* parent)
    : PressButton(0.98, parent), options_(std::move(options)), current_(std::move(current)), menu_(new QMenu(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  for (const Option& o : options_) {
    QAction* a = menu_->addAction(o.text);
    a->setCheckable(true);
    a->setChecked(o.tag == current_);
    const QString tag = o.tag;
    connect(a, &QAction::triggered, this, [this, tag] { choose(tag); });
  }
  // With no matching tag the text stays empty; if several options share the tag, the last one's
  // text is shown.
  for (const Option& o : options_)
    if (o.tag == current_) setText(o.text);
  connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height() + 2))); });
}

void MenuPicker::choose(const QString& tag) {
  // Picking the current entry again emits nothing.
  if (tag == current_) return;
  emit chosen(tag);
}

void MenuPicker::paintLabel(QPainter& painter, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  paintControlFace(painter, box, a, hoverAmount());
  const QFont font = gfx::uiFont(12, gfx::UiWeight::medium);
  painter.setFont(font);
  painter.setPen(Palette::primary(a));
  // The 26 kept at the right holds the chevron, which spans from 18 to 10 short of the edge, so
  // elided text stops 8 before it.
  const QRectF t = box.adjusted(10, 0, -26, 0);
  painter.drawText(t, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, t.width()));
  painter.save();
  painter.translate(box.right() - 14, box.center().y());
  painter.rotate(90);
  gfx::drawSymbol(painter, QRectF(-4, -4, 8, 8), gfx::symbol("chevron.right"), Palette::secondary(a),
                  gfx::UiWeight::bold);
  painter.restore();
}

}  // namespace pellavo
