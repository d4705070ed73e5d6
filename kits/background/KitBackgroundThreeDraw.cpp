/*
 * Turns a 3D background request into a picture from the 3D frame source. Colours and stored
 * settings become the script's values, those values become the key under which the source is asked
 * for a frame, and the frame is fitted to the rectangle over the ground colour. Wherever no
 * picture can be had the result is none.
 */
#include "kits/background/KitBackgroundThreeDraw.h"

#include <cmath>

namespace pellavo {

// Clamping first keeps each channel at two digits; 0.5 gives 127.5, cut to 127, so "7F".
QString threeColorText(const RGBA& c) {
  const auto channel = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255); };
  return QStringLiteral("#%1%2%3")
      .arg(channel(c.r), 2, 16, QLatin1Char('0'))
      .arg(channel(c.g), 2, 16, QLatin1Char('0'))
      .arg(channel(c.b), 2, 16, QLatin1Char('0'))
      .toUpper();
}

KitValues kitBackgroundThreeValues(const QVariantMap& stored, const RGBA& base, const RGBA& accent) {
  KitValues out;
  for (auto it = stored.begin(); it != stored.end(); ++it) {
    const QVariant& v = it.value();
    // Flags and texts are picked out before the number conversion, which would also accept true or
    // the text "12" and lose their type. Values that convert to no number are left out.
    switch (v.typeId()) {
      case QMetaType::Bool:
        out.insert(it.key(), KitValue::flag(v.toBool()));
        break;
      case QMetaType::QString:
        out.insert(it.key(), KitValue::text(v.toString()));
        break;
      default:
        if (bool ok = false; v.toDouble(&ok), ok) out.insert(it.key(), KitValue::number(v.toDouble()));
        break;
    }
  }
  // Inserted last, so the layer's colours replace stored values of the same name.
  out.insert(QStringLiteral("base"), KitValue::text(threeColorText(base)));
  out.insert(QStringLiteral("accent"), KitValue::text(threeColorText(accent)));
  return out;
}

QString kitBackgroundThreeKey(const QString& itemID, const RGBA& base, const RGBA& accent, const KitValues& values) {
  // The map is ordered by key, so the text (and its hash) ignores the order
  // the values were set in.
  QString text;
  for (auto it = values.begin(); it != values.end(); ++it) {
    text += it.key() + QLatin1Char('=');
    std::visit(
        [&text](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // The type marks keep the text "1", the flag true and the number 1 apart, and 17 digits
          // are enough to tell any two doubles apart.
          if constexpr (std::is_same_v<T, QString>) text += QStringLiteral("t:") + v;
          else if constexpr (std::is_same_v<T, bool>) text += v ? QStringLiteral("b:1") : QStringLiteral("b:0");
          else text += QStringLiteral("n:") + QString::number(v, 'g', 17);
        },
        it.value().value);
    text += QLatin1Char('\n');
  }
  return QStringLiteral("bg|") + itemID + QLatin1Char('|') + threeColorText(base) + QLatin1Char('|') +
         threeColorText(accent) + QLatin1Char('|') + QString::number(qHash(text));
}

std::optional<Picture> drawKitBackgroundThree(const KitBackgroundItem& item, const KitBackgroundThreeRequest& r,
                                              ThreeFrameSource* source, const KitBackgroundThreeHost* host) {
  if (!item.three || !item.threeSource) return std::nullopt;
  // Written as negated comparisons so that a NaN side is turned away too.
  if (!(r.rect.width() > 8) || !(r.rect.height() > 8)) return std::nullopt;
  // Comes before the frame request, which names the item only by its id, and happens even when
  // there is no source to draw from.
  if (host && host->registerItem) host->registerItem(*item.three, *item.threeSource);
  if (!source) return std::nullopt;

  const KitValues values = kitBackgroundThreeValues(r.values, r.base, r.accent);
  const QString key = kitBackgroundThreeKey(item.three->id, r.base, r.accent, values);
  // The script always draws a 1080-line picture, at the output's pixel scale.
  const double pixelScale = r.rect.height() / 1080;
  // The box carries the same values that went into the key, so a changed setting reaches the
  // script under a new key.
  const ThreeBox box{item.three->id, std::nullopt, values};
  const auto frame = source->frame(key, box, r.audio, r.rect.width() / pixelScale, r.rect.height() / pixelScale,
                                   pixelScale, r.time, true);
  if (!frame) return std::nullopt;
  const Picture& picture = frame->picture;
  const RectF e = picture.extent();
  if (!(e.width() > 0) || !(e.height() > 0)) return std::nullopt;

  const RectF at = r.rect;
  const Picture ground = Picture::color({r.base.r, r.base.g, r.base.b, 1}).cropped(at);
  // Moves the picture's corner to zero, because the scaling below works about the origin.
  const Picture origin = picture.translated(-e.minX(), -e.minY());
  // With nearly the same shape each axis gets its own scale, so the picture meets all four edges
  // without a sliver of ground showing.
  if (std::abs(e.width() / e.height() - at.width() / at.height()) < 0.01 && at.minX() == 0 && at.minY() == 0) {
    return origin.transformed(AffineTransform::scale(at.width() / e.width(), at.height() / e.height()))
        .cropped(at)
        .compositedOver(ground);
  }
  // Another shape: fill the rectangle, centred, the overflow cut off.
  const double s = std::max(at.height() / e.height(), at.width() / e.width());
  // A 1000 × 1000 picture in a 2000 × 1000 rectangle gets s = 2 and a vertical shift of (1000 -
  // 2000) / 2 = -500, losing 500 pixels at the top and at the bottom.
  return origin.transformed(AffineTransform::scale(s, s))
      .translated(at.minX() + (at.width() - e.width() * s) / 2, at.minY() + (at.height() - e.height() * s) / 2)
      .cropped(at)
      .compositedOver(ground);
}

}  // namespace pellavo
