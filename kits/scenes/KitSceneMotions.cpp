// The two motions of a kit scene layer: "enter", played once, and "animate",
// repeated every "loop" seconds.

#include "kits/scenes/KitScene.h"

#include <cmath>

namespace pellavo {

namespace {

// Reads a layer's optional "enter" and "animate" objects into LayerMotion values.
// parseLayerMotions calls parseMotion for each; that reads the loop first, since the loop (or this
// constant when there is none) is the latest time a key may have, then hands the five tracks to
// parseMotionKeys. Bad keys are dropped one by one, a track without keys is left out, and a motion
// without tracks is dropped with an error. parseLayerMotions then decides which of the two is the
// entrance and which repeats.
constexpr double kUnloopedBound = 30;

LayerMotion::Track parseMotionKeys(const QString& track, bool isRotation, KitObject& motion,
                                   std::optional<double> loop, double min, double max, double bound) {
  auto objects = motion.objects(track, false, kMaxTrackKeys);
  if (!objects) return std::nullopt;
  KitReport& report = motion.report();
  std::vector<LayerMotion::Key> keys;
  for (KitObject& key : *objects) {
    const auto t = key.number(QStringLiteral("t"), true, 0, bound);
    const auto v = key.number(QStringLiteral("v"), true, min, max);
    const auto ease = key.text(QStringLiteral("ease"), false, kitEaseNames(), 500);
    key.rejectUnknownFields();
    // "ease" may be missing, but a key without a usable time or value is dropped. This comes after
    // rejectUnknownFields so that a dropped key still has its stray fields reported.
    if (!t || !v) continue;
    // Compared with the last key kept, not the last one read: times 0, 2, 1, 3 keep 0, 2, 3. Equal
    // times pass, which allows a sudden change of value.
    if (!keys.empty() && *t < keys.back().t) {
      KitObject::error(report, key.path(), QStringLiteral("keys must be in time order"));
      continue;
    }
    keys.push_back(LayerMotion::Key{*t, *v, ease});
  }
  const QString at = motion.childPath(track);
  // Reached by an empty list and by one whose keys were all dropped. The checks below call front()
  // and back(), so they need at least one key.
  if (keys.empty()) {
    KitObject::error(report, at, QStringLiteral("needs at least one key: {\"t\": seconds, \"v\": value}"));
    return std::nullopt;
  }
  if (!loop) {
    if (track == QLatin1String("opacity") && keys.back().v < 0.05)
      KitObject::warning(report, at,
                         QStringLiteral("ends at %1: after its entrance the layer stays invisible")
                             .arg(kitNumberText(keys.back().v)));
  } else {
    const double first = keys.front().v, last = keys.back().v;
    const double difference = last - first;
    // A rotation from 0 to 720 leaves a remainder of 0 and restarts without a jump; 0 to 350
    // leaves 350 and is warned about. fmod keeps the sign of the difference, hence the abs for
    // turns to the left.
    const bool wholeTurns = isRotation && std::abs(std::fmod(difference, 360.0)) < 0.01;
    if (std::abs(difference) > 0.002 && !wholeTurns)
      KitObject::warning(report, at,
                         QStringLiteral("starts at %1 and ends at %2: the layer jumps every %3 s when the loop "
                                        "restarts. Make the last key equal the first%4.")
                             .arg(kitNumberText(first), kitNumberText(last), kitNumberText(*loop),
                                  isRotation ? QStringLiteral(" (or a whole number of turns away)") : QString()));
  }
  return keys;
}

std::optional<LayerMotion> parseMotion(KitObject& layer, const QString& key, bool hasLoop,
                                       KitSceneResult& result) {
  auto motion = layer.object(key, false);
  if (!motion) return std::nullopt;
  std::optional<double> loop;
  // Read for "animate" only; a "loop" inside "enter" is left for rejectUnknownFields.
  if (hasLoop) loop = motion->number(QStringLiteral("loop"), false, kKitMotionLoop.min, kKitMotionLoop.max);
  const double bound = loop.value_or(kUnloopedBound);
  LayerMotion out;
  out.loop = loop;
  out.x = parseMotionKeys(QStringLiteral("x"), false, *motion, loop, kKitMotionOffset.min, kKitMotionOffset.max,
                          bound);
  out.y = parseMotionKeys(QStringLiteral("y"), false, *motion, loop, kKitMotionOffset.min, kKitMotionOffset.max,
                          bound);
  out.scale =
      parseMotionKeys(QStringLiteral("scale"), false, *motion, loop, kKitMotionScale.min, kKitMotionScale.max, bound);
  out.rotate =
      parseMotionKeys(QStringLiteral("rotate"), true, *motion, loop, kKitMotionTurn.min, kKitMotionTurn.max, bound);
  out.opacity = parseMotionKeys(QStringLiteral("opacity"), false, *motion, loop, 0, 1, bound);
  // The feature is recorded only when at least one track survived.
  if (out.x || out.y || out.scale || out.rotate || out.opacity) {
    result.features.insert(QStringLiteral("motion"));
    motion->rejectUnknownFields();
    return out;
  }
  KitObject::error(motion->report(), motion->path(),
                   QStringLiteral("needs at least one of x, y, scale, rotate, opacity"));
  motion->rejectUnknownFields();
  return std::nullopt;
}

}  // namespace

std::pair<std::optional<LayerMotion>, std::optional<LayerMotion>> KitSceneResult::parseLayerMotions(KitObject& layer) {
  std::optional<LayerMotion> entrance = parseMotion(layer, QStringLiteral("enter"), false, *this);
  std::optional<LayerMotion> repeat = parseMotion(layer, QStringLiteral("animate"), true, *this);
  if (!repeat) return {entrance, std::nullopt};
  // An "animate" without a loop plays once, so it takes the place of a missing entrance; if
  // "enter" exists too, "enter" wins and "animate" is an error.
  if (repeat->loop) return {entrance, repeat};
  if (!entrance) return {repeat, std::nullopt};
  KitObject::error(layer.report(), layer.childPath(QStringLiteral("animate")),
                   QStringLiteral("this layer already has \"enter\" for its entrance: give \"animate\" a \"loop\" "
                                  "(seconds), or keep only one of them"));
  return {entrance, std::nullopt};
}

}  // namespace pellavo
