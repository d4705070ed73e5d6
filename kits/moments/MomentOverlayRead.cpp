// Reading the "sprites" and "emitters" sections of a moment document and
// their image files.

#include "kits/moments/MomentOverlay.h"

#include "kits/validation/AssetNames.h"

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QPainter>

#include <cmath>

namespace pellavo {

namespace {

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Every pixel of the image drawn into 48 × 48 keeps alpha 200 or more.
bool isOpaqueImage(const QImage& image) {
  // The image is stretched onto a small fixed canvas, so the scan below reads 2304 pixels whatever
  // the size of the file. Its proportions are lost, which does not matter for judging alpha.
  QImage canvas(48, 48, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return false;
  // A new QImage has uninitialized pixels, and the image is blended over them, so without this
  // fill leftover memory could show through its transparent parts.
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, 48, 48), image);
  }
  for (int y = 0; y < 48; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < 48; ++x)
      if (qAlpha(row[x]) < 200) return false;
  }
  return true;
}

}  // namespace

// Reads a range written as one number or as two numbers in either order: 0.3 gives {0.3, 0.3} and
// [0.07, 0.04] gives {0.04, 0.07}. A null object or an absent key gives the fallback silently, so
// callers can pass an optional section straight in; a malformed array is reported and also gives
// the fallback.
KitRange readKitRange(KitObject* object, const QString& key, double min, double max, KitRange fallback) {
  if (!object || !object->dict().contains(key)) return fallback;
  const QJsonValue value = object->dict().value(key);
  if (value.isArray()) {
    // The array is taken from the raw dict, past the object's own readers, so the key has to be
    // marked by hand before the caller runs rejectUnknownFields().
    object->markUsed(key);
    const QJsonArray a = value.toArray();
    auto within = [&](const QJsonValue& v) { return v.isDouble() && v.toDouble() >= min && v.toDouble() <= max; };
    if (a.size() == 2 && within(a[0]) && within(a[1]))
      return {std::min(a[0].toDouble(), a[1].toDouble()), std::max(a[0].toDouble(), a[1].toDouble())};
    KitObject::error(object->report(), object->childPath(key),
                     QStringLiteral("must be a number or [min, max], each between ") + kitNumberText(min) +
                         QStringLiteral(" and ") + kitNumberText(max));
    return fallback;
  }
  if (const auto v = object->number(key, false, min, max)) return {*v, *v};
  return fallback;
}

// Gives the picture of a sprite or emitter with three outcomes: nullopt after a bad name or file,
// which makes the caller drop the entry; an empty Picture when files cannot be looked up, which
// lets the entry stay; or the decoded image.
std::optional<Picture> readOverlayImage(KitObject& object, const KitAssetLookup* lookup, MomentAssets& result) {
  const auto name = object.text(QStringLiteral("asset"), true, std::nullopt, 64);
  if (!name) return std::nullopt;
  const QString path = object.childPath(QStringLiteral("asset"));
  if (!isImageFileName(*name)) {
    KitObject::error(object.report(), path,
                     QStringLiteral("must be the name of an image in the package's assets, like \"heart.png\""));
    return std::nullopt;
  }
  result.assets.insert(*name);
  result.features.insert(QStringLiteral("images"));
  if (!lookup || !*lookup) {
    KitObject::warning(object.report(), path,
                       QStringLiteral("cannot check that ") + quoted(*name) + QStringLiteral(" exists without a draft_id"));
    return Picture();
  }
  QImage image;
  // A name the lookup does not find and a file that does not decode both leave the image null and
  // share the error below.
  if (const auto file = (*lookup)(*name)) {
    QImageReader reader(*file);
    reader.setAutoTransform(true);
    image = reader.read();
  }
  if (image.isNull() || image.width() < 1 || image.height() < 1) {
    KitObject::error(object.report(), path,
                     quoted(*name) + QStringLiteral(" is not in this draft's assets. Add it with add_asset first."));
    return std::nullopt;
  }
  if (isOpaqueImage(image))
    KitObject::warning(object.report(), path,
                       quoted(*name) +
                           QStringLiteral(" has no transparent pixels: it will be drawn as a solid rectangle over the "
                                          "picture. Use a PNG whose background is transparent (cut the background out, "
                                          "or draw the shape yourself on a transparent canvas)."));
  return Picture::fromImage(image);
}

// Reads each sprite and emitter to the end even when its image failed, so one pass reports the
// faults of the whole entry; just those with an image are kept. For a shot (hold is false) it also
// checks what is still visible at `duration`. `limit` bounds key times, start and stop.
MomentOverlayReading readMomentOverlay(KitObject& document, bool hold, double duration, double limit,
                                       const KitAssetLookup* lookup, MomentAssets& result) {
  MomentOverlayReading out;
  if (auto sprites = document.objects(QStringLiteral("sprites"), false, MomentOverlay::kMaxSprites)) {
    for (KitObject& s : *sprites) {
      const auto image = readOverlayImage(s, lookup, result);
      MomentOverlay::Sprite sprite;
      sprite.size = s.number(QStringLiteral("size"), true, 0.01, 1.5).value_or(0.2);
      std::optional<KitObject> tracks = s.object(QStringLiteral("tracks"), false);
      // Falls back to a constant track, so a sprite without `tracks`, or with a track that could
      // not be read, still has a value for each property.
      auto track = [&](const char* name, double lo, double hi, double constant) {
        std::optional<KitTrack> read;
        if (tracks) read = readKitTrack(*tracks, QLatin1String(name), limit, lo, hi);
        return read ? *read : constantTrack(constant);
      };
      sprite.x = track("x", -0.5, 1.5, 0.5);
      sprite.y = track("y", -0.5, 1.5, 0.5);
      sprite.scale = track("scale", 0, 5, 1);
      sprite.rotate = track("rotate", -3600, 3600, 0);
      sprite.opacity = track("opacity", 0, 1, 1);
      if (tracks) tracks->rejectUnknownFields();
      // A sprite without an opacity track stays at the constant 1 and is warned about as well. Up
      // to 0.02 passes as invisible.
      if (!hold && sprite.opacity.keys.back().v > 0.02)
        KitObject::warning(s.report(), s.childPath(QStringLiteral("tracks.opacity")),
                           QStringLiteral("the sprite is still visible at its last key: it vanishes abruptly when the "
                                          "moment ends. Fade opacity to 0 by t = ") +
                               kitNumberText(duration) + QLatin1Char('.'));
      s.rejectUnknownFields();
      if (image) {
        sprite.image = *image;
        out.sprites.push_back(std::move(sprite));
      }
    }
  }
  if (auto emitters = document.objects(QStringLiteral("emitters"), false, MomentOverlay::kMaxEmitters)) {
    for (size_t i = 0; i < emitters->size(); ++i) {
      KitObject& o = (*emitters)[i];
      const auto image = readOverlayImage(o, lookup, result);
      MomentOverlay::Emitter e;
      e.rate = o.number(QStringLiteral("rate"), true, MomentOverlay::kMinRate, MomentOverlay::kMaxRate).value_or(8);
      e.life = o.number(QStringLiteral("life"), true, MomentOverlay::kMinLife, MomentOverlay::kMaxLife).value_or(2);
      // Rate times life is the number alive once births and deaths balance: 10 per second living 3
      // s make 30.
      if (e.rate * e.life > MomentOverlay::kMaxParticles)
        KitObject::error(o.report(), o.path(),
                         QStringLiteral("rate × life is %1: at most %2 particles may be alive at once. Lower rate or life.")
                             .arg(qlonglong(std::trunc(e.rate * e.life)))
                             .arg(MomentOverlay::kMaxParticles));
      e.start = o.number(QStringLiteral("start"), false, 0, limit).value_or(0);
      e.stop = o.number(QStringLiteral("stop"), false, 0, limit);
      if (!hold) {
        // The last birth that can live out its life before the end: a 4 s shot with life 3 gives
        // 1. Where life is longer than the shot, `start` keeps the result from falling before the
        // emitter begins.
        const double latest = std::max(e.start, duration - e.life);
        if (e.stop && *e.stop > latest + 0.01)
          KitObject::warning(o.report(), o.childPath(QStringLiteral("stop")),
                             QStringLiteral("particles born after t = ") + kitNumberText(latest) +
                                 QStringLiteral(" are cut off when the moment ends (life is ") + kitNumberText(e.life) +
                                 QStringLiteral(" s)"));
        // Shots get a stop even when the document has none; a hold leaves it unset in that case.
        e.stop = e.stop ? std::min(*e.stop, latest) : latest;
      }
      std::optional<KitObject> from = o.object(QStringLiteral("from"), true);
      std::optional<KitObject> velocity = o.object(QStringLiteral("velocity"), false);
      e.fromX = readKitRange(from ? &*from : nullptr, QStringLiteral("x"), -0.5, 1.5, {0, 1});
      e.fromY = readKitRange(from ? &*from : nullptr, QStringLiteral("y"), -0.5, 1.5, {-0.1, -0.05});
      e.velX = readKitRange(velocity ? &*velocity : nullptr, QStringLiteral("x"), -3, 3, {0, 0});
      e.velY = readKitRange(velocity ? &*velocity : nullptr, QStringLiteral("y"), -3, 3, {0.2, 0.4});
      if (from) from->rejectUnknownFields();
      if (velocity) velocity->rejectUnknownFields();
      e.size = readKitRange(&o, QStringLiteral("size"), 0.005, 0.6, {0.04, 0.07});
      e.spin = readKitRange(&o, QStringLiteral("spin"), -720, 720, {0, 0});
      e.gravity = o.number(QStringLiteral("gravity"), false, -3, 3).value_or(0);
      e.fadeIn = o.number(QStringLiteral("fadeIn"), false, 0, 5).value_or(0.15);
      e.fadeOut = o.number(QStringLiteral("fadeOut"), false, 0, 5).value_or(0.4);
      o.rejectUnknownFields();
      if (image) {
        e.image = *image;
        // The seed follows the place in the document, not in out.emitters, so dropping an entry
        // leaves the others' seeds alone: the first gets 1, the third 28.4.
        e.seed = double(i) * 13.7 + 1;
        out.emitters.push_back(std::move(e));
      }
    }
  }
  return out;
}

}  // namespace pellavo
