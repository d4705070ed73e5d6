#include "studio/widgets/Palette.h"

namespace pellavo {

QPalette qtPalette(Appearance a) {
  QPalette p;
  const QColor text = Palette::primary(a);
  p.setColor(QPalette::Window, Palette::window.in(a));
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, a == Appearance::dark ? QColor(0x17, 0x17, 0x17) : QColor(0xFF, 0xFF, 0xFF));
  p.setColor(QPalette::AlternateBase, Palette::raised.in(a));
  p.setColor(QPalette::ToolTipBase, Palette::raised.in(a));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, Palette::secondary(a));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, Palette::elevated.in(a));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Palette::live());
  p.setColor(QPalette::Light, Palette::elevated.in(a));
  p.setColor(QPalette::Midlight, Palette::track.in(a));
  p.setColor(QPalette::Mid, Palette::track.in(a));
  p.setColor(QPalette::Dark, Palette::hairline.in(a));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0, a == Appearance::dark ? 153 : 51));
  p.setColor(QPalette::Highlight, Palette::ink.in(a, 0.22));
  p.setColor(QPalette::HighlightedText, text);
  p.setColor(QPalette::Link, Palette::ink.in(a, 0.78));
  p.setColor(QPalette::Disabled, QPalette::Text, Palette::tertiary(a));
  p.setColor(QPalette::Disabled, QPalette::WindowText, Palette::tertiary(a));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, Palette::tertiary(a));
  return p;
}

}  // namespace pellavo
