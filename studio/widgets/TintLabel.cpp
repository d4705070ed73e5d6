/*
 * Keeps a label's colour as a function of the appearance and resolves it at each paint, so a
 * repaint is enough to pick up a new look. paintEvent() writes the result to the WindowText role
 * and leaves the drawing to QLabel.
 */
#include "studio/widgets/TintLabel.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"

namespace pellavo {

TintLabel::TintLabel(const QString& text, double px, Colour colour, QWidget* parent, gfx::UiWeight weight)
    : QLabel(text, parent), colour_(std::move(colour)) {
  setTextFormat(Qt::PlainText);
  // Inside a button a label would take the button's text role instead.
  setForegroundRole(QPalette::WindowText);
  setFont(gfx::uiFont(px, weight));
}

void TintLabel::setColour(Colour colour) {
  colour_ = std::move(colour);
  update();
}

TintLabel::Colour TintLabel::primary() {
  return [](Appearance a) { return Palette::primary(a); };
}
TintLabel::Colour TintLabel::secondary() {
  return [](Appearance a) { return Palette::secondary(a); };
}
TintLabel::Colour TintLabel::full() {
  return [](Appearance a) { return Palette::primary(a, 1 / 0.85); };
}
TintLabel::Colour TintLabel::warning() {
  return [](Appearance a) { return Palette::warning.in(a); };
}
TintLabel::Colour TintLabel::live() {
  return [](Appearance) { return Palette::live(); };
}

void TintLabel::paintEvent(QPaintEvent* event) {
  // With an empty function the label keeps the colour its palette already has.
  if (colour_) {
    const QColor want = colour_(appearanceOf(this));
    // Changing the palette asks for another repaint, so it is written only when the colour
    // differs; the next paint finds them equal and stops there.
    if (palette().color(QPalette::WindowText) != want) {
      QPalette pal = palette();
      pal.setColor(QPalette::WindowText, want);
      setPalette(pal);
    }
  }
  QLabel::paintEvent(event);
}

TintLabel* noteLabel(const QString& text, double px, QWidget* parent) {
  auto* label = new TintLabel(text, px, TintLabel::secondary(), parent);
  label->setWordWrap(true);
  return label;
}

// The result is a plain colour for the present look, so callers must ask again when the look
// changes.
QColor secondaryTone(const QWidget* widget, double opacity) {
  return Palette::secondary(appearanceOf(widget), opacity);
}

}  // namespace pellavo
