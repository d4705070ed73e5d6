/*
 * Paints a disabled button whose ring turns while the sign-in waits. A timer runs only while the
 * button is visible and just asks for a repaint; the ring's angle comes from the clock, so no
 * animation state is kept. sizeHint, ringBox and paintEvent all measure through contentWidth and
 * labelFont, which keeps the reserved size and the drawn content in step.
 */
#include "live/sheet/WaitingButton.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

namespace pellavo {
namespace {

// The filled look at the connect button's extra-large size.
constexpr double kSolidHeight = 36, kSolidPadding = 16, kSolidRadius = 7.5;
constexpr double kRing = 12, kRingGap = 6;

}  // namespace

WaitingButton::WaitingButton(const QString& text, Look look, QWidget* parent) : QAbstractButton(parent), look_(look) {
  setText(text);
  setEnabled(false);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // About 30 repaints a second.
  tick_.setInterval(33);
  connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QFont WaitingButton::labelFont() const {
  return look_ == Look::solid ? gfx::uiFont(13, gfx::UiWeight::semibold) : font();
}

double WaitingButton::contentWidth() const {
  return kRing + kRingGap + QFontMetricsF(labelFont()).horizontalAdvance(text());
}

QSize WaitingButton::sizeHint() const {
  // Rounded up so the text is not cut: a text 80.4 wide gives 18 + 80.4 + 32 = 130.4, so 131.
  if (look_ == Look::solid)
    return {int(std::ceil(contentWidth() + 2 * kSolidPadding)), int(kSolidHeight)};
  QStyleOptionButton option;
  option.initFrom(this);
  const QSize content(int(std::ceil(contentWidth())), QFontMetrics(labelFont()).height());
  return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QRectF WaitingButton::ringBox() const {
  // Ring, gap and text are centred as one block. At width 200 with content 98 the ring starts at
  // 51.
  const double left = (width() - contentWidth()) / 2;
  return {left, (height() - kRing) / 2, kRing, kRing};
}

void WaitingButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  QColor face;
  if (look_ == Look::solid) {
    // Drawn as the filled button draws itself disabled.
    p.setOpacity(0.35);
    look::fillRounded(p, QRectF(0, (height() - kSolidHeight) / 2, width(), kSolidHeight), kSolidRadius,
                      Palette::ink.in(a));
    face = Palette::inkInverse.in(a);
  } else {
    QStyleOptionButton option;
    option.initFrom(this);
    // initFrom copies the widget's general state, including disabled, but not the raised look of
    // an unpressed button.
    option.state |= QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    face = palette().color(QPalette::Disabled, QPalette::ButtonText);
  }
  const QRectF ring = ringBox();
  SpinRing::paintRing(p, ring, face, StudioMotion::clockSeconds());
  p.setFont(labelFont());
  p.setPen(face);
  p.drawText(QRectF(ring.right() + kRingGap, 0, width() - ring.right() - kRingGap, height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void WaitingButton::showEvent(QShowEvent*) { tick_.start(); }
// A hidden button would otherwise keep waking the event loop.
void WaitingButton::hideEvent(QHideEvent*) { tick_.stop(); }

}  // namespace pellavo
