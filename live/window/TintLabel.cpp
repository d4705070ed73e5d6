/*
 * Stores a function instead of a colour: setColour() swaps it and schedules a repaint, and
 * paintEvent() calls it and puts the result in the palette that QLabel then draws with.
 */
#include "live/window/TintLabel.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"

namespace pellavo {

TintLabel::TintLabel(const QString& text, double px, Colour colour, QWidget* parent, bool semibold)
    : QLabel(text, parent), colour_(std::move(colour)) {
  // Keeps QLabel from detecting rich text, so markup in the text shows as typed.
  setTextFormat(Qt::PlainText);
  // Inside a button a label would take the button's text role instead.
  setForegroundRole(QPalette::WindowText);
  setFont(gfx::uiFont(px, semibold ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
}

void TintLabel::setColour(Colour colour) {
  colour_ = std::move(colour);
  update();
}

TintLabel::Colour TintLabel::secondary() {
  return [](Appearance a) { return Palette::secondary(a); };
}
TintLabel::Colour TintLabel::warning() {
  return [](Appearance a) { return Palette::warning.in(a); };
}
TintLabel::Colour TintLabel::live() {
  return [](Appearance) { return Palette::live(); };
}

void TintLabel::paintEvent(QPaintEvent* event) {
  // An empty function leaves the palette's colour alone.
  if (colour_) {
    const QColor want = colour_(appearanceOf(this));
    // setPalette() asks for another repaint, so it must run only when the colour differs or
    // painting would keep triggering itself.
    if (palette().color(QPalette::WindowText) != want) {
      QPalette pal = palette();
      pal.setColor(QPalette::WindowText, want);
      setPalette(pal);
    }
  }
  QLabel::paintEvent(event);
}

}  // namespace pellavo
