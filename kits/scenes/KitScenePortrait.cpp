// Whether a kit scene's picture background is ever seen: in 16:9, after the
// portrait derivation has enlarged a camera, and in the middle third that the
// portrait output keeps of a 16:9 image.

#include "kits/scenes/KitScene.h"

#include "engine/vertical/VerticalLayout.h"

namespace pellavo {

namespace {

// Warns when a scene's image, animated or shader background cannot be seen, or loses its sides in
// portrait. checkPortrait looks for a covering layer first in the scene as written, then in its
// portrait derivation, and stops at the first finding; an image that passes both is then checked
// for a vertical version. covers judges one layer, with frames in fractions of the canvas and a
// tolerance of 0.002 at each edge. Both passes use the same cutouts, matched by layer id.
bool reachesEveryEdge(const NRect& f) {
  constexpr double e = 0.002;
  return f.x <= e && f.y <= e && f.x + f.w >= 1 - e && f.y + f.h >= 1 - e;
}

// True only for a layer that hides all behind it, so each doubt answers false. A shape needs a
// nearly opaque fill, and a nearly opaque second fill if it has one. A source must use Fit::fill,
// must not be a cutout and must not have a "screen:" id. Other layer kinds do not count, however
// large.
bool covers(const Layer& layer, const QSet<QUuid>& cutouts) {
  if (!layer.visible || layer.opacity < 0.99 || layer.isCircle() || layer.cornerRadius >= 1) return false;
  if (!reachesEveryEdge(layer.frame)) return false;
  if (const auto* shape = layer.kind.as<LayerKind::Shape>())
    return shape->style.fill.a >= 0.99 && (!shape->style.fill2 || shape->style.fill2->a >= 0.99);
  if (const auto* source = layer.kind.as<LayerKind::Source>())
    return !source->id.startsWith(QLatin1String("screen:")) && layer.fit == Layer::Fit::fill &&
           !cutouts.contains(layer.id);
  return false;
}

}  // namespace

// Searches from the end of the list: if layers 0 and 3 both cover, 3 is returned. The pointer
// leads into `layers` and is valid only as long as that vector; nullptr means that none covers.
const Layer* KitSceneResult::coveringLayer(const std::vector<Layer>& layers, const QSet<QUuid>& cutouts) {
  for (auto it = layers.rbegin(); it != layers.rend(); ++it)
    if (covers(*it, cutouts)) return &*it;
  return nullptr;
}

// The index is the position in the scene passed in. checkPortrait passes the scene as written even
// for a layer found in the derived one, so that the message names the author's own entry.
QString KitSceneResult::layerLabel(const QUuid& layerID, const StudioScene& scene) {
  for (size_t i = 0; i < scene.layers.size(); ++i)
    if (scene.layers[i].id == layerID) return QStringLiteral("layers[%1]").arg(i);
  return QStringLiteral("a layer");
}

void KitSceneResult::checkPortrait(KitReport& report) const {
  const Background::Kind kind = scene.background.kind;
  if (kind != Background::Kind::image && kind != Background::Kind::animated && kind != Background::Kind::shader)
    return;
  const QString at = QStringLiteral("background");
  if (const Layer* layer = coveringLayer(scene.layers, cutouts)) {
    KitObject::warning(report, at,
                       QStringLiteral("is never seen: %1 covers the whole canvas. Shrink that layer, or drop the "
                                      "background.")
                           .arg(layerLabel(layer->id, scene)));
    // A background hidden in 16:9 gets this one warning; the portrait findings would add nothing.
    return;
  }
  // No face is known to the check: the derivation frames every picture whole, at time 0.
  const StudioScene portrait =
      VerticalLayout::deriveForCheck(scene, VerticalLayout::Style::automatic, VerticalLayout::wholePicture, 0);
  // `layer` points into `portrait`, which therefore has to stay a named local.
  if (const Layer* layer = coveringLayer(portrait.layers, cutouts)) {
    KitObject::warning(report, at,
                       QStringLiteral("disappears in the portrait (9:16) output: there %1 is enlarged to fill the "
                                      "picture, so the scene loses its look. To keep it, give that layer a "
                                      "\"vertical\": {\"frame\": …} (fractions of the 1080×1920 canvas; a 16:9 box "
                                      "has h = w × 0.316, and a camera box may be taller, the app crops around the "
                                      "face). Check the portrait picture.")
                           .arg(layerLabel(layer->id, scene)));
    return;
  }
  // An unset path and an empty one both count as having no vertical image.
  if (kind == Background::Kind::image && scene.background.verticalImagePath.value_or(QString()).isEmpty())
    KitObject::warning(report, at,
                       QStringLiteral("is a 16:9 image; the portrait (9:16) output shows only its middle third, so "
                                      "anything drawn near its left and right edges is cut off. If that matters, add "
                                      "\"verticalAsset\": an image made for 9:16 (1080×1920)."));
}

}  // namespace pellavo
