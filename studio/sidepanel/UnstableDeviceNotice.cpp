/*
 * Draws a symbol with a wrapped sentence beside it and reports a height that follows from the
 * width it is given. The sentence is built once, in the constructor. The height query and the
 * painting both go through textBox, so the room asked for and the text drawn come from one
 * measurement and must keep the same font and flags.
 */
#include "studio/sidepanel/UnstableDeviceNotice.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {

namespace {
constexpr double kSymbol = 11 * 1.25;
constexpr double kSpacing = 7;
QFont noticeFont() { return gfx::uiFont(11); }
}  // namespace

UnstableDeviceNotice::UnstableDeviceNotice(const QString& name, QWidget* parent)
    : QWidget(parent),
      text_(localized("%@ sürekli bağlanıp kopuyor; ses bu sırada takılır. Kablosunu ya da USB girişini değiştir.",
                      name)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// At 236 wide, the symbol's 13.75 and the gap of 7 leave 215.25 for the text. The height of 1e6
// lets it wrap to as many lines as it needs, and the least width of 1 keeps the box valid in a
// very narrow column.
QRectF UnstableDeviceNotice::textBox(double width) const {
  const double left = kSymbol + kSpacing;
  const QRectF bounds = QFontMetricsF(noticeFont())
                            .boundingRect(QRectF(0, 0, std::max(1.0, width - left), 1e6),
                                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
  return QRectF(left, 0, std::max(1.0, width - left), std::ceil(bounds.height()));
}

int UnstableDeviceNotice::heightForWidth(int width) const {
  return int(std::max(std::ceil(textBox(width).height()), kSymbol));
}

QSize UnstableDeviceNotice::sizeHint() const { return QSize(236, heightForWidth(236)); }

void UnstableDeviceNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  gfx::drawSymbol(p, QRectF(0, 1, kSymbol, kSymbol), gfx::symbol("cable.connector.slash"), Palette::warning.in(a),
                  gfx::UiWeight::semibold);
  p.setFont(noticeFont());
  p.setPen(Palette::secondary(a));
  p.drawText(textBox(width()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
}

}  // namespace pellavo
