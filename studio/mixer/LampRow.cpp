/*
 * Paints one switchable row and sorts its clicks between two callbacks. The row never flips
 * itself: a click calls toggle_, and on_ changes only when the owner calls setState. amountRect is
 * the one source for the trailing button's place, shared by painting, clicks and tooltips, and it
 * is empty while the row is off.
 */
#include "studio/mixer/LampRow.h"

#include "platform/gfx/Symbols.h"
#include "studio/mixer/MixerPaint.h"
#include "studio/widgets/Popover.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace pellavo {

LampRow::LampRow(QString title, QString help, std::function<void()> toggle, std::function<QWidget*()> amount,
                 QWidget* parent)
    : QWidget(parent), title_(std::move(title)), help_(std::move(help)), toggle_(std::move(toggle)),
      amount_(std::move(amount)) {
  setFixedHeight(26);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
}

void LampRow::setState(bool on, std::optional<bool> live, std::optional<QString> detail) {
  if (on == on_ && live == live_ && detail == detail_) return;
  on_ = on;
  live_ = live;
  detail_ = std::move(detail);
  if (!on_ && popover_) popover_->dismiss();  // the amount button goes with its popover
  update();
}

double LampRow::backgroundOpacity() const { return on_ ? 0.07 : hover_ ? 0.05 : 0.03; }

QRectF LampRow::amountRect() const {
  // An empty rect contains no point, so on a row that is off every click toggles and the tooltip
  // is the row's own help.
  if (!on_) return {};
  return QRectF(width() - 24, 0, 24, height());
}

void LampRow::clickToggle() {
  if (toggle_) toggle_();
}

void LampRow::openAmount() {
  // One popover at a time: popover_ blocks a second until the callback below clears it.
  if (!on_ || popover_ || !amount_) return;
  QWidget* content = amount_();
  if (!content) return;
  popover_ = Popover::open(this, content, Popover::Side::leading, [this] {
    popover_ = nullptr;
    update();
  });
}

// QWidget ignores presses by default; accepting this one makes the row receive the matching
// release, where the click is decided.
void LampRow::mousePressEvent(QMouseEvent* e) { e->accept(); }

void LampRow::mouseReleaseEvent(QMouseEvent* e) {
  // Letting go outside the row cancels the click.
  if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
  // The button lies inside the row, so it has to be tested before the toggle.
  if (amountRect().contains(e->position())) openAmount();
  else clickToggle();
}

void LampRow::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void LampRow::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

bool LampRow::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString text = amountRect().contains(help->pos()) ? localized("Ne kadar: az ya da çok") : help_;
    QToolTip::showText(help->globalPos(), text, this);
    return true;
  }
  return QWidget::event(e);
}

// While on, an unset live_ leaves the lamp full; just an explicit false dims it.
void LampRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = rect();
  look::fillRounded(p, box, 6, Palette::primary(a, backgroundOpacity() / 0.85));
  const double cy = box.center().y();
  double x = 9;
  // A row that reports whether sound passes says it in its own lamp, full while it passes and faint
  // while it holds back, so its title keeps the room a second lamp took.
  const QColor lamp = !on_ ? Palette::primary(a, 0.16 / 0.85) : live_ && !*live_ ? withOpacity(Palette::on(), 0.4)
                                                                                 : Palette::on();
  look::fillRounded(p, QRectF(x, cy - 3.5, 7, 7), 3.5, lamp);
  x += 7 + 7;
  // Keeps 24 points for the amount button while on. A row 140 wide without detail then has 116 -
  // 23 = 93 points for the title, and 136 - 23 = 113 while off.
  double right = box.width() - (on_ ? 24 : 4);
  // Trailing marks first, so the title gets what is left.
  if (detail_) {
    QFont f = gfx::uiFont(9.5, gfx::UiWeight::bold);
    p.setFont(f);
    p.setPen(Palette::warning.in(a));
    const double w = gfx::digitTextWidth(f, *detail_);
    gfx::drawDigitText(p, QRectF(right - w, 0, w, box.height()), Qt::AlignRight | Qt::AlignVCenter, *detail_);
    right -= w + 7;
  }
  QFont f = gfx::uiFont(11, gfx::UiWeight::medium);
  const double room = std::max(0.0, right - x);
  const double w = QFontMetricsF(f).horizontalAdvance(title_);
  // Shrinks to 85 % at the least. With 93 points of room, a title of 100 scales by 0.93, while one
  // of 120 would need 0.775, stops at 0.85 and is cut with an ellipsis below.
  if (w > room && w > 0) f.setPointSizeF(f.pointSizeF() * std::max(0.85, room / w));
  p.setFont(f);
  p.setPen(on_ ? Palette::primary(a) : Palette::secondary(a));
  p.drawText(QRectF(x, 0, room, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(f).elidedText(title_, Qt::ElideRight, room));
  if (on_) {
    const QRectF r = amountRect();
    const double s = gfx::symbolBoxForText(9.5);
    gfx::drawSymbol(p, QRectF(r.center().x() - s / 2, cy - s / 2, s, s), gfx::symbol("slider.horizontal.3"),
                    Palette::primary(a, hover_ ? 0.9 : 0.4), gfx::UiWeight::semibold);
  }
}

}  // namespace pellavo
