/*
 * Measures and paints one text, either on a single line or wrapped. sizeHint, heightForWidth and
 * paintEvent all take their font from font(), so the space asked for matches what is drawn.
 * Setters that alter the measured size call updateGeometry to make the layout ask again.
 */
#include "studio/mixer/MixerText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {

MixerText::MixerText(QString text, double px, gfx::UiWeight weight, Colour colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), px_(px), weight_(weight), colour_(std::move(colour)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MixerText::setText(const QString& text) {
  // Owners may set the same text often; stopping here spares a new layout pass each time.
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void MixerText::setColour(Colour colour) {
  colour_ = std::move(colour);
  update();
}

void MixerText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void MixerText::setWrap(bool wrap) {
  wrap_ = wrap;
  // Wrapped text starts at the top of whatever height the layout hands it.
  if (wrap) alignment_ = (alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
  // Wrapped text lets the layout vary its height and answer to its width; a single line keeps the
  // hinted height. Turning wrap off leaves the alignment as it is.
  QSizePolicy p(QSizePolicy::Preferred, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
  p.setHeightForWidth(wrap);
  setSizePolicy(p);
  updateGeometry();
}

void MixerText::setLetterSpacing(double spacing) {
  spacing_ = spacing;
  updateGeometry();
}

QFont MixerText::font() const {
  QFont f = gfx::uiFont(px_, weight_);
  if (spacing_ != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing_);
  return f;
}

QSize MixerText::sizeHint() const {
  const QFontMetricsF m(font());
  if (wrap_) {
    // Asks for the text's full width up to 300 points, then for the height that width needs.
    const double w = std::min(m.horizontalAdvance(text_), 300.0);
    return {int(std::ceil(w)), heightForWidth(int(std::ceil(w)))};
  }
  const double w = digits_ ? gfx::digitTextWidth(font(), text_) : m.horizontalAdvance(text_);
  const int lines = maxLines_ > 0 && wrap_ ? maxLines_ : 1;
  // The extra point is slack against the text being cut over a fraction.
  return {int(std::ceil(w)) + 1, int(std::ceil(m.height() * (wrap_ ? lines : 1)))};
}

int MixerText::heightForWidth(int width) const {
  const QFontMetricsF m(font());
  // The height of 10000 leaves room for any usual number of lines; maxLines_ caps the result
  // afterwards.
  QRectF r = m.boundingRect(QRectF(0, 0, width, 10000), int(alignment_) | Qt::TextWordWrap, text_);
  double h = r.height();
  if (maxLines_ > 0) h = std::min(h, m.height() * maxLines_);
  return int(std::ceil(h));
}

void MixerText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont f = font();
  p.setPen(colour_(appearanceOf(this)));
  const QRectF box = rect();
  if (wrap_) {
    p.setFont(f);
    // The box may be shorter than the text, as with maxLines_, so lines beyond it are clipped.
    p.setClipRect(box);
    p.drawText(box, int(alignment_) | Qt::TextWordWrap, text_);
    return;
  }
  // One line: shrink toward minScale, then cut with an ellipsis.
  const auto width = [&](const QFont& font) {
    return digits_ ? gfx::digitTextWidth(font, text_) : QFontMetricsF(font).horizontalAdvance(text_);
  };
  double w = width(f);
  if (w > box.width() && minScale_ < 1) {
    // With a box of 80, a text of 100 and a minScale_ of 0.9 the scale stops at 0.9; the text is
    // still about 90 wide and gets cut below.
    const double scale = std::max(minScale_, box.width() / w);
    f.setPointSizeF(f.pointSizeF() * scale);
    w = width(f);
  }
  p.setFont(f);
  // Digit cells are used only if the text fits, measured again after shrinking; otherwise it is
  // drawn as plain text with an ellipsis.
  if (digits_ && w <= box.width()) {
    gfx::drawDigitText(p, box, alignment_, text_);
    return;
  }
  const QString shown = QFontMetricsF(f).elidedText(text_, Qt::ElideRight, box.width());
  p.drawText(box, int(alignment_), shown);
}

}  // namespace pellavo
