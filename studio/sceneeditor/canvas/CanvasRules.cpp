/*
 * Turns pointer movement and clicks into new frames and selections without keeping state of its
 * own: the caller owns the CanvasDrag, and the first move or resize call of a drag fills it with
 * the start frames. Later calls derive the wanted box from that start, pull it to nearby snap
 * lines and leave the guides to draw in the drag. Frames are fractions of the canvas, while
 * pointer deltas arrive in points. The caller must end one drag before the next begins, or the old
 * start frames are used again.
 */
#include "studio/sceneeditor/canvas/CanvasRules.h"

#include <algorithm>
#include <cmath>

namespace pellavo::canvasrules {

namespace {

struct Margins {
  double left, right, top, bottom;
};

Margins safeMargins(bool tall) {
  if (tall) return {1.0 / 30, 29.0 / 30, 110.0 / 1920, 1670.0 / 1920};
  return {0.035, 0.965, 0.062, 0.938};
}

// The order matters: nearest and snapBox keep the first of equally close targets, so the canvas
// lines win over layer edges.
std::vector<double> targets(const StudioScene& scene, const QSet<QUuid>& excluded, bool tall, bool horizontal) {
  const Margins m = safeMargins(tall);
  std::vector<double> out = horizontal ? std::vector<double>{0, 0.5, 1, m.left, m.right}
                                       : std::vector<double>{0, 0.5, 1, m.top, m.bottom};
  for (const Layer& l : scene.layers) {
    if (excluded.contains(l.id) || !scene.isLayerShown(l)) continue;
    const double start = horizontal ? l.frame.x : l.frame.y;
    const double size = horizontal ? l.frame.w : l.frame.h;
    out.insert(out.end(), {start, start + size / 2, start + size});
  }
  return out;
}

// The nearest target to `value` strictly within `tol`; the first one on ties.
std::optional<double> nearest(double value, const std::vector<double>& list, double tol) {
  std::optional<double> best;
  double bestDistance = tol;
  for (double t : list) {
    const double d = std::abs(value - t);
    if (d < bestDistance) {
      bestDistance = d;
      best = t;
    }
  }
  return best;
}

// Snaps a box's start, centre and end against the list: the offset to add and the target, when one is close.
std::optional<std::pair<double, double>> snapBox(double start, double size, const std::vector<double>& list,
                                                 double tol) {
  // The strict comparison keeps the earliest winner, start before centre before end. With a start
  // of 0.1, a size of 0.397 and a line at 0.5, the end at 0.497 is 0.003 away, so the result is an
  // offset of 0.003 and the target 0.5.
  std::optional<std::pair<double, double>> best;
  double bestDistance = tol;
  for (double candidate : {start, start + size / 2, start + size})
    for (double t : list) {
      const double d = std::abs(candidate - t);
      if (d < bestDistance) {
        bestDistance = d;
        best = std::pair{t - candidate, t};
      }
    }
  return best;
}

std::optional<double> textSize(const Layer& layer) {
  if (const TextStyle* style = layer.kind.textStyle()) return style->size;
  return std::nullopt;
}

bool isTextLike(const Layer& layer) { return layer.kind.textStyle() != nullptr; }

}  // namespace

// An area of 1040 × 688 leaves 960 × 540 inside the margins, which is just 16:9. The minimum width
// is applied last, so in a tiny area the canvas overflows instead of shrinking further.
QSizeF fittedSize(QSizeF area, bool tall) {
  const double a = tall ? 9.0 / 16 : 16.0 / 9;
  const double least = tall ? 90 : 160;
  const double availableW = area.width() - 80;
  const double availableH = area.height() - 148;
  const double w = std::max(least, std::min(a * availableH, availableW));
  return {w, w / a};
}

QPointF fitCenter(QSizeF area) { return {(area.width() - 80) / 2 + 40, (area.height() - 148) / 2 + 62}; }

std::vector<double> snapTargetsX(const StudioScene& scene, const QSet<QUuid>& excluded, bool tall) {
  return targets(scene, excluded, tall, true);
}

std::vector<double> snapTargetsY(const StudioScene& scene, const QSet<QUuid>& excluded, bool tall) {
  return targets(scene, excluded, tall, false);
}

bool moveSelection(StudioScene& scene, const Selection& selection, CanvasDrag& drag, QPointF delta, QSizeF canvas,
                   bool tall) {
  if (!(canvas.width() > 0) || !(canvas.height() > 0)) return false;
  // The first update captures the start. Locked layers stay out of both the frames and the box;
  // when nothing is left there is no box, and the drag does nothing until it ends.
  if (!drag.startFrames) {
    QHash<QUuid, StudioScene::ScaleStart> starts;
    std::vector<QUuid> kept;
    for (const QUuid& id : scene.selectedLayerIDs(selection)) {
      const Layer* l = scene.layerWithID(id);
      if (!l || scene.isLayerLocked(*l)) continue;
      starts.insert(id, {l->frame, std::nullopt});
      kept.push_back(id);
    }
    drag.startFrames = starts;
    drag.startBox = scene.boundsOfLayers(kept);
  }
  if (!drag.startBox) return false;
  const NRect box = *drag.startBox;
  // The dragged layers must not be targets, or the box would snap to where its own layers stood at
  // the last update. A locked layer of the selection stays a target.
  const QSet<QUuid> excluded(drag.startFrames->keyBegin(), drag.startFrames->keyEnd());
  double x = box.x + delta.x() / canvas.width();
  double y = box.y + delta.y() / canvas.height();
  drag.guides.clear();
  if (const auto snap = snapBox(x, box.w, snapTargetsX(scene, excluded, tall), drag.tol)) {
    x += snap->first;
    drag.guides.push_back({true, snap->second});
  }
  if (const auto snap = snapBox(y, box.h, snapTargetsY(scene, excluded, tall), drag.tol)) {
    y += snap->first;
    drag.guides.push_back({false, snap->second});
  }
  // One offset for the whole box, applied to the start frames, keeps the distances between the
  // layers.
  const double ox = x - box.x;
  const double oy = y - box.y;
  bool changed = false;
  for (Layer& l : scene.layers) {
    const auto it = drag.startFrames->constFind(l.id);
    if (it == drag.startFrames->constEnd()) continue;
    const NRect next{it->frame.x + ox, it->frame.y + oy, it->frame.w, it->frame.h};
    if (!(next == l.frame)) {
      l.frame = next;
      changed = true;
    }
  }
  return changed;
}

// Moves the dragged edges, snaps them, restores the aspect ratio and then applies the minimum
// size. hx and hy are -1 for the left or top edge, 1 for the right or bottom one, and 0 for an
// axis the handle doesn't drag.
NRect resizedRect(CanvasDrag& drag, const StudioScene& scene, int hx, int hy, bool keepAspect,
                  const QSet<QUuid>& excluded, const NRect& start, QPointF delta, QSizeF canvas, bool tall) {
  const double ddx = canvas.width() > 0 ? delta.x() / canvas.width() : 0;
  const double ddy = canvas.height() > 0 ? delta.y() / canvas.height() : 0;
  double x = start.x, y = start.y, w = start.w, h = start.h;
  if (hx == -1) {
    x = start.x + ddx;
    w = start.w - ddx;
  } else if (hx == 1) {
    w = start.w + ddx;
  }
  if (hy == -1) {
    y = start.y + ddy;
    h = start.h - ddy;
  } else if (hy == 1) {
    h = start.h + ddy;
  }
  std::vector<CanvasGuide> guides;
  if (hx != 0) {
    const auto xs = snapTargetsX(scene, excluded, tall);
    if (hx == -1) {
      if (const auto t = nearest(x, xs, drag.tol)) {
        // The width takes up the distance the edge jumps, so the right edge stays put; this must
        // come before x is overwritten.
        w += x - *t;
        x = *t;
        guides.push_back({true, *t});
      }
    } else if (const auto t = nearest(x + w, xs, drag.tol)) {
      w = *t - x;
      guides.push_back({true, *t});
    }
  }
  if (hy != 0) {
    const auto ys = snapTargetsY(scene, excluded, tall);
    if (hy == -1) {
      if (const auto t = nearest(y, ys, drag.tol)) {
        h += y - *t;
        y = *t;
        guides.push_back({false, *t});
      }
    } else if (const auto t = nearest(y + h, ys, drag.tol)) {
      h = *t - y;
      guides.push_back({false, *t});
    }
  }
  // With a horizontal part the width leads, corners included: from 0.4 × 0.2 (ratio 2) a width of
  // 0.5 gives a height of 0.25. The top corners keep the bottom edge, a side handle grows the box
  // evenly up and down, and a top or bottom handle widens it evenly to both sides.
  if (keepAspect && start.h > 0) {
    const double r = start.w / start.h;
    if (hx != 0) {
      h = w / r;
      if (hy == -1) y = start.y + start.h - h;
      else if (hy == 0) y = start.y + (start.h - h) / 2;
    } else {
      w = r * h;
      x = start.x + (start.w - w) / 2;
    }
  }
  // The floor comes after the ratio, so neither side ends below 0.02, even when the steps above
  // gave a negative size.
  w = std::max(0.02, w);
  h = std::max(0.02, h);
  drag.guides = guides;
  return {x, y, w, h};
}

bool resizeLayer(StudioScene& scene, const QUuid& layerID, CanvasDrag& drag, int hx, int hy, bool shift,
                 QPointF delta, QSizeF canvas, bool tall) {
  Layer* layer = scene.layerWithID(layerID);
  if (!layer) return false;
  const bool textLike = isTextLike(*layer);
  // Shift works the other way round for text: it keeps the ratio of other layers but frees a
  // text-like one. Screen captures and circles keep theirs either way.
  bool aspect = shift;
  if (layer->isScreenCapture() || layer->isCircle()) aspect = true;
  else if (textLike) aspect = !shift;
  const bool widthHandle = textLike && hy == 0;
  if (!drag.startFrames) drag.startFrames = QHash<QUuid, StudioScene::ScaleStart>{{layerID, {layer->frame, textSize(*layer)}}};
  const auto it = drag.startFrames->constFind(layerID);
  if (it == drag.startFrames->constEnd()) return false;
  const StudioScene::ScaleStart start = *it;
  const Layer before = *layer;
  if (tall) {
    layer->frame = resizedRect(drag, scene, hx, hy, aspect || textLike, {layerID}, start.frame, delta, canvas, true);
    return !(before == *layer);
  }
  const NRect next = resizedRect(drag, scene, hx, hy, widthHandle ? false : aspect, {layerID}, start.frame, delta,
                                 canvas, false);
  layer = scene.layerWithID(layerID);
  if (widthHandle) {
    layer->kind.textStyle()->fixedWidth = true;
    layer->frame = {next.x, next.y, std::max(0.03, next.w), next.h};
  } else {
    // Corner drags scale the text with its box: size 64 becomes 80 when the width goes from 0.4 to
    // 0.5. Scaling from the captured size keeps the rounding of earlier updates out of the result.
    if (hx != 0 && hy != 0 && start.size && start.frame.w > 0)
      if (TextStyle* style = layer->kind.textStyle())
        style->size = std::clamp(std::round(*start.size * next.w / start.frame.w), 8.0, 600.0);
    layer->frame = next;
  }
  return !(before == *layer);
}

bool resizeSelection(StudioScene& scene, const std::vector<QUuid>& ids, CanvasDrag& drag, int hx, int hy,
                     QPointF delta, QSizeF canvas, bool tall) {
  if (!drag.startFrames) {
    QHash<QUuid, StudioScene::ScaleStart> starts;
    for (const QUuid& id : ids)
      if (const Layer* l = scene.layerWithID(id)) starts.insert(id, {l->frame, textSize(*l)});
    drag.startFrames = starts;
    drag.startBox = scene.boundsOfLayers(ids);
  }
  if (!drag.startBox) return false;
  const QSet<QUuid> excluded(ids.begin(), ids.end());
  const NRect box = resizedRect(drag, scene, hx, hy, true, excluded, *drag.startBox, delta, canvas, tall);
  const StudioScene before = scene;
  scene.scaleLayers(*drag.startFrames, *drag.startBox, box);
  return !(before == scene);
}

NRect fullFrameToggle(const Layer& layer) {
  constexpr NRect kSixty{0.2, 0.2, 0.6, 0.6};
  if (layer.frame == kWholeCanvas) return kSixty;
  // A captured screen that keeps its own shape may fill the canvas in one direction only, so one
  // side within 0.002 of 1 counts as full.
  if (layer.isScreenCapture() &&
      (std::abs(layer.frame.w - 1) <= 0.002 || std::abs(layer.frame.h - 1) <= 0.002))
    return kSixty;
  return kWholeCanvas;
}

std::optional<QUuid> existingGroup(const StudioScene& scene, const Layer& layer) {
  if (layer.group && scene.groupWithID(layer.group)) return layer.group;
  return std::nullopt;
}

bool sharesGroup(const StudioScene& scene, const QUuid& id, const QUuid& group) {
  const Layer* l = scene.layerWithID(id);
  return l && l->group == group;
}

// A group counts as entered while one of its layers is itself in the selection; clicks then pick
// single layers. Otherwise a double click enters it, but only when the group is the whole
// selection, which the first press of the pair brings about. With command the layer is picked at
// once.
QUuid clickTarget(const StudioScene& scene, const Selection& selection, const Layer& layer, bool command,
                  bool doubleClick) {
  const std::optional<QUuid> group = existingGroup(scene, layer);
  if (!group || command) return layer.id;
  for (const QUuid& id : selection)
    if (sharesGroup(scene, id, *group)) return layer.id;
  if (doubleClick && selection == Selection{*group}) return layer.id;
  return *group;
}

bool isSelected(const StudioScene& scene, const Selection& selection, const QUuid& id) {
  if (selection.contains(id)) return true;
  const Layer* l = scene.layerWithID(id);
  return l && l->group && selection.contains(*l->group);
}

Selection pressSelection(const StudioScene& scene, const Selection& selection, const Layer& layer, const QUuid& target,
                         bool shift) {
  if (shift) {
    Selection next = selection;
    if (next.contains(target)) {
      next.remove(target);
    } else {
      next.insert(target);
      // Picking one layer drops its group's id, which would otherwise still select the other
      // members.
      if (const Layer* l = scene.layerWithID(target); l && l->group) next.remove(*l->group);
    }
    return next;
  }
  const bool targetIsGroup = scene.groupWithID(target) != nullptr;
  // Pressing something already selected keeps the whole selection, so a drag can move it together.
  // A layer selected only through its group doesn't qualify when it is the target itself, so
  // entering a group narrows the selection to that layer.
  if (isSelected(scene, selection, target) && (targetIsGroup || selection.contains(layer.id))) return selection;
  return {target};
}

std::optional<NRect> shownBounds(const StudioScene& scene, const Selection& ids) {
  std::vector<QUuid> kept;
  for (const QUuid& id : scene.selectedLayerIDs(ids)) {
    const Layer* l = scene.layerWithID(id);
    if (l && scene.isLayerShown(*l)) kept.push_back(id);
  }
  return scene.boundsOfLayers(kept);
}

Selection marqueeHits(const StudioScene& scene, const NRect& r) {
  Selection hits;
  for (const Layer& l : scene.layers) {
    if (!scene.isLayerShown(l) || scene.isLayerLocked(l)) continue;
    const NRect& f = l.frame;
    // Touching edges don't count: a layer starting at 0.5 isn't caught by a marquee that ends at
    // 0.5. A marquee without width still catches a layer it runs through.
    const bool overlaps = f.x < r.x + r.w && r.x < f.x + f.w && f.y < r.y + r.h && r.y < f.y + f.h;
    if (!overlaps) continue;
    hits.insert(existingGroup(scene, l).value_or(l.id));
  }
  return hits;
}

QString pointLabel(const TextStyle& style) {
  return QString::number(static_cast<long long>(std::trunc(style.size))) + QStringLiteral(" pt");
}

QString pixelLabel(const NRect& frame, bool tall) {
  const double gw = tall ? 1080 : 1920;
  const double gh = tall ? 1920 : 1080;
  return QString::number(static_cast<long long>(std::round(frame.w * gw))) + QStringLiteral(" × ") +
         QString::number(static_cast<long long>(std::round(frame.h * gh)));
}

bool kindAlwaysHasContent(const Layer& layer) {
  const auto& v = layer.kind;
  return !(v.is<LayerKind::Source>() || v.is<LayerKind::List>() || v.is<LayerKind::Metric>() ||
           v.is<LayerKind::Chat>() || v.is<LayerKind::Caption>());
}

}  // namespace pellavo::canvasrules
