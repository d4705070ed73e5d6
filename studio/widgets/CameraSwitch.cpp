/*
 * Draws the camera switch as a capsule and words it for the current state. A click only emits a
 * request for the opposite state; the look changes once the owner answers with setCamerasOff, so
 * the switch never runs ahead of the real state.
 */
#include "studio/widgets/CameraSwitch.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "platform/gfx/ShortcutText.h"
#include "support/Localized.h"

namespace pellavo {

CameraSwitch::CameraSwitch(QWidget* parent) : PressButton(0.95, parent) {
  setFixedSize(36, 26);
  connect(this, &QAbstractButton::clicked, this, [this] { emit camerasOffRequested(!off_); });
  // Needed here because setCamerasOff(false) on a new switch returns early and would leave it
  // without texts.
  updateTexts();
}

void CameraSwitch::setCamerasOff(bool off) {
  if (off == off_) return;
  off_ = off;
  updateTexts();
  update();
}

// The accessible name says what a click will do, so it is the opposite of the state shown; the
// tooltip also explains what that state means for the camera light.
void CameraSwitch::updateTexts() {
  const QString keys = linuxShortcutText(QStringLiteral("⌃⌘K"));
  if (off_) {
    setToolTip(localized("Kameralar kapalı: hiçbir kamera açılmaz, bilgisayarın kamera ışığı yanmaz (%@)", keys));
    setAccessibleName(localized("Kameraları Aç"));
  } else {
    setToolTip(localized("Kameraları kapat: bilgisayarın kamera ışığı söner, kamera görüntüsü hiçbir yere gitmez (%@)", keys));
    setAccessibleName(localized("Kameraları Kapat"));
  }
}

void CameraSwitch::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  QColor foreground;
  if (off_) {
    look::fillRounded(p, box, look::capsuleRadius(box), Palette::live());
    foreground = Qt::white;
  } else {
    look::fillRounded(p, box, look::capsuleRadius(box), Palette::primary(a, 0.07));
    look::strokeInside(p, box, look::capsuleRadius(box), Palette::primary(a, 0.1), 0.75);
    foreground = Palette::primary(a);
  }
  // Sized like a symbol beside 11.5-pixel text and centred by hand in the box.
  const double side = gfx::symbolBoxForText(11.5);
  gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                  off_ ? gfx::symbol("video.slash.fill") : gfx::symbol("video.fill"), foreground,
                  gfx::UiWeight::bold);
}

}  // namespace pellavo
