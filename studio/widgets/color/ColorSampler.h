#pragma once
// Takes one colour from the screen. The desktop portal's colour picker comes
// first (Wayland and most X11 desktops); without a portal, on X11, a
// full-screen picture of the screen takes the click; elsewhere (offscreen)
// there is nothing to sample and a start is a cancel.

#include "engine/model/Geometry.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pellavo {

class ColorSampler : public QObject {
  Q_OBJECT
 public:
  // sRGB red, green and blue (alpha 1), or none when the user cancelled.
  using Picked = std::function<void(std::optional<RGBA>)>;
  // `picked` runs once, on the main thread, after start returned.
  virtual void start(Picked picked) = 0;
};

// The portal's sampler on `bus`, falling back as above when no portal answers.
std::unique_ptr<ColorSampler> makePortalColorSampler(QDBusConnection bus);
// The sampler the panel uses by default: the portal's on the desktop's session bus.
std::unique_ptr<ColorSampler> makeColorSampler();

// The portal's (ddd) answer: sRGB components, each clamped to 0...1.
std::optional<RGBA> portalColor(const QVariant& results);

}  // namespace pellavo
