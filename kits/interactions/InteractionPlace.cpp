/*
 * Turns a position word and three fractions into a whole-pixel rectangle, and reads and writes
 * that choice in the shared defaults. Saving goes through toJson, and loading through fromJson,
 * which either accepts the whole object or sends load to its fallback.
 */
#include "kits/interactions/InteractionPlace.h"

#include "support/Defaults.h"
#include "support/DefaultsFrozen.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

QRect InteractionPlace::rect(double W, double H) const {
  const double m = std::min(W, H) * margin;
  const QString a = at.toLower();
  double x = 0, y = 0, width = 0, height = 0;
  // A canvas taller than wide ignores w and any left or right: the band spans the width between
  // the margins. With the default h of 0.5 its height is 0.3 of H, inside the 0.22 to 0.42 limits.
  if (H > W) {
    width = W - 2 * m;
    x = m;
    height = std::clamp(0.6 * h * H, 0.22 * H, 0.42 * H);
    y = a.startsWith(QLatin1String("top")) ? 3 * m : H - height - 5 * m;
  } else {
    width = std::min(W * w, W - 2 * m);
    height = std::min(H * h, H - 2 * m);
    if (a.contains(QLatin1String("left")))
      x = m;
    else if (a.contains(QLatin1String("right")))
      x = W - width - m;
    else
      x = (W - width) / 2;
    if (a.startsWith(QLatin1String("top")))
      y = m;
    else if (a.startsWith(QLatin1String("bottom")))
      y = H - height - m;
    else
      y = (H - height) / 2;
  }
  // NaN or infinity cannot be converted to int, so such a place yields an empty rectangle.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return QRect();
  // Edges are rounded, not the size: a band from 37.8 to 1042.2 becomes 37 to 1043, 1006 pixels
  // wide.
  const double x0 = std::floor(x), y0 = std::floor(y);
  const double x1 = std::ceil(x + width), y1 = std::ceil(y + height);
  return QRect(int(x0), int(y0), std::max(0, int(x1 - x0)), std::max(0, int(y1 - y0)));
}

QString InteractionPlace::tallAnchor() const {
  return at.toLower().startsWith(QLatin1String("top")) ? QStringLiteral("top") : QStringLiteral("bottom");
}

QJsonObject InteractionPlace::toJson() const {
  return QJsonObject{{QStringLiteral("at"), at}, {QStringLiteral("w"), w}, {QStringLiteral("h"), h},
                     {QStringLiteral("margin"), margin}};
}

std::optional<InteractionPlace> InteractionPlace::fromJson(const QJsonObject& o) {
  const QJsonValue a = o.value(QStringLiteral("at")), w = o.value(QStringLiteral("w")),
                   h = o.value(QStringLiteral("h")), m = o.value(QStringLiteral("margin"));
  if (!a.isString() || !w.isDouble() || !h.isDouble() || !m.isDouble()) return std::nullopt;
  return InteractionPlace{a.toString(), w.toDouble(), h.toDouble(), m.toDouble()};
}

InteractionPlace InteractionPlace::load(const QString& itemID, const InteractionPlace& fallback) {
  if (auto o = Defaults::shared().object(QLatin1String(kKeyPrefix) + itemID))
    if (auto p = fromJson(*o)) return *p;
  return fallback;
}

void InteractionPlace::save(const InteractionPlace& place, const QString& itemID) {
  if (defaultsFrozen.load()) return;
  const QString key = QLatin1String(kKeyPrefix) + itemID;
  // JSON has no form for NaN or infinity. With the key gone, the next load returns its fallback.
  if (!std::isfinite(place.w) || !std::isfinite(place.h) || !std::isfinite(place.margin)) {
    Defaults::shared().remove(key);
    return;
  }
  (void)Defaults::shared().set(key, place.toJson());
}

}  // namespace pellavo
