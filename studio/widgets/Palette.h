#pragma once
// The one set of named colours every view draws with. Adaptive entries have a
// dark and a light value and are resolved when drawn, from the appearance of
// the widget's window; fixed entries are the same in both.

#include "studio/widgets/Appearance.h"

#include <QColor>
#include <QPalette>
#include <QRgb>

class QWidget;

namespace pellavo {

struct AdaptiveColor {
  QRgb dark;
  QRgb light;

  QColor in(Appearance appearance) const {
    return QColor::fromRgba(appearance == Appearance::dark ? dark : light);
  }
  QColor in(Appearance appearance, double opacity) const {
    QColor c = in(appearance);
    c.setAlphaF(c.alphaF() * opacity);
    return c;
  }
  QColor of(const QWidget* widget, double opacity = 1.0) const { return in(appearanceOf(widget), opacity); }
};

struct Palette {
  static constexpr AdaptiveColor ink{0xFFFFFFFF, 0xFF111111};
  static constexpr AdaptiveColor inkInverse{0xFF111111, 0xFFFFFFFF};
  static constexpr AdaptiveColor idle{0xFFA3A3A3, 0xFF5A5A5A};
  static constexpr AdaptiveColor dim{0xFF8E8E8E, 0xFF1C1C1C};
  static constexpr AdaptiveColor window{0xFF1E1E1E, 0xFFF5F5F5};
  static constexpr AdaptiveColor panel{0xFF191919, 0xFFF0F0F0};
  static constexpr AdaptiveColor stage{0xFF0C0C0D, 0xFFECECEE};
  static constexpr AdaptiveColor raised{0xFF2C2C2C, 0xFFFFFFFF};
  static constexpr AdaptiveColor elevated{0xFF383838, 0xFFFFFFFF};
  static constexpr AdaptiveColor hairline{0xFF2C2C2C, 0xFFE0E0E0};
  static constexpr AdaptiveColor track{0xFF3D3D3D, 0xFFE6E6E6};
  static constexpr AdaptiveColor inputWell{qRgba(0, 0, 0, 77), qRgba(0, 0, 0, 14)};
  static constexpr AdaptiveColor warning{0xFFFFD60A, 0xFF735400};
  static constexpr AdaptiveColor success{0xFF30D158, 0xFF34C759};
  // Surfaces and rows beyond the first set.
  static constexpr AdaptiveColor elevatedActive{0xFF444444, 0xFFF0F0F0};
  static constexpr AdaptiveColor groupFill{0xFF1F1F1F, 0xFFFFFFFF};
  static constexpr AdaptiveColor segmentSelected{0xFF4A4A4A, 0xFFFFFFFF};
  static constexpr AdaptiveColor rowTint{0xFF383838, 0xFFEDEDED};
  static constexpr AdaptiveColor rowTintStrong{0xFF4A4A4A, 0xFFDEDEDE};
  // The mixer's faces, slots and fader caps.
  static constexpr AdaptiveColor slot{0xFF0B0B0B, 0xFFDADADA};
  static constexpr AdaptiveColor mixerGreen{0xFF32D74B, 0xFF1C9A39};
  static constexpr AdaptiveColor bevelTop{0xFF3D3D3D, 0xFFFFFFFF};
  static constexpr AdaptiveColor bevelBottom{0xFF212121, 0xFFE2E2E2};
  static constexpr AdaptiveColor capTop{0xFF6B6B6B, 0xFFFFFFFF};
  static constexpr AdaptiveColor capMiddle{0xFF333333, 0xFFD8D8D8};
  static constexpr AdaptiveColor capBottom{0xFF474747, 0xFFEFEFEF};
  static constexpr AdaptiveColor capLine{0xFFFFFFFF, 0xFF2C2C2C};
  static constexpr AdaptiveColor capShadow{qRgba(0, 0, 0, 153), qRgba(0, 0, 0, 51)};
  // The editing windows: the ground their panels stand on, the panels' fills,
  // and the text and marks drawn on those panels.
  static constexpr AdaptiveColor workspace{0xFF09090B, 0xFFDEDEE4};
  static constexpr AdaptiveColor sidePanel{0xFF18181B, 0xFFFAFAFC};
  static constexpr AdaptiveColor viewerPanel{0xFF101012, 0xFFECECF0};
  static constexpr AdaptiveColor timelinePanel{0xFF141416, 0xFFF4F4F7};
  static constexpr AdaptiveColor panelText{qRgba(255, 255, 255, 245), qRgba(0, 0, 0, 230)};
  static constexpr AdaptiveColor panelDim{qRgba(255, 255, 255, 168), qRgba(0, 0, 0, 158)};
  static constexpr AdaptiveColor panelDisabled{qRgba(255, 255, 255, 107), qRgba(0, 0, 0, 107)};
  // The fill of a highlighted or capsule control: white at 8.5 % / black at 6 %.
  static constexpr AdaptiveColor panelFaint{qRgba(255, 255, 255, 22), qRgba(0, 0, 0, 15)};
  static constexpr AdaptiveColor panelHairline{qRgba(255, 255, 255, 18), qRgba(0, 0, 0, 18)};

  // Fixed: sRGB components as the design gives them.
  static QColor live() { return QColor::fromRgbF(1.0f, 0.271f, 0.227f); }
  static QColor on() { return QColor::fromRgbF(0.196f, 0.843f, 0.294f); }
  static QColor gate() { return QColor::fromRgbF(0.047f, 0.047f, 0.051f); }
  // The fill of a red control that carries white text: the live red darkened
  // until white on it reads at 4.5:1 (on `live` itself it is 3.4:1). The red
  // as a signal (dots, borders, the on-air light) stays `live`.
  static QColor liveFill() { return QColor(0xD1, 0x39, 0x30); }

  // The label styles: white (dark) or black (light) at 0.85, 0.62, 0.25. The
  // secondary one carries sentences on raised surfaces and tracks too, where
  // it must still reach 4.5:1.
  static QColor primary(Appearance a, double opacity = 1.0) { return label(a, 0.85 * opacity); }
  static QColor secondary(Appearance a, double opacity = 1.0) { return label(a, 0.62 * opacity); }
  static QColor tertiary(Appearance a, double opacity = 1.0) { return label(a, 0.25 * opacity); }

 private:
  static QColor label(Appearance a, double alpha) {
    QColor c = a == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(alpha);
    return c;
  }
};

// The panel colours of one look, for controls that are handed the look of the
// panel they stand on and pass it to the controls they make.
struct PanelTones {
  Appearance appearance = Appearance::dark;

  bool dark() const { return appearance == Appearance::dark; }
  QColor window() const { return Palette::workspace.in(appearance); }
  QColor sidePanel() const { return Palette::sidePanel.in(appearance); }
  QColor viewerPanel() const { return Palette::viewerPanel.in(appearance); }
  QColor timelinePanel() const { return Palette::timelinePanel.in(appearance); }
  QColor text() const { return Palette::panelText.in(appearance); }
  QColor dim() const { return Palette::panelDim.in(appearance); }
  QColor disabled() const { return Palette::panelDisabled.in(appearance); }
  QColor faint() const { return Palette::panelFaint.in(appearance); }
  QColor hairline() const { return Palette::panelHairline.in(appearance); }
};

// A colour at an extra opacity.
inline QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

// The QPalette stock widgets draw with in one appearance.
QPalette qtPalette(Appearance appearance);

}  // namespace pellavo
