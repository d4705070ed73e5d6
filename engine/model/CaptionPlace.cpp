#include "engine/model/CaptionPlace.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

bool isText(const Layer& l) {
  return l.kind.is<LayerKind::Text>() || l.kind.is<LayerKind::Ticker>() || l.kind.is<LayerKind::Clock>() ||
         l.kind.is<LayerKind::List>() || l.kind.is<LayerKind::Metric>();
}

// Edges that touch do not meet, also where the sums of fractions round up.
bool meet(const NRect& a, const NRect& b) {
  constexpr double e = 1e-9;
  return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

}  // namespace

NRect captionClearFrame(const NRect& frame, const StudioScene& scene) {
  const auto drawn = [&](const Layer& l) {
    if (!l.visible || !(l.opacity > 0.001)) return false;
    const LayerGroup* group = scene.groupWithID(l.group);
    return !group || group->visible;
  };
  // What a reader must see: text, and the boxes grouped with text (a name tag's plate).
  std::vector<QUuid> textGroups;
  for (const Layer& l : scene.layers)
    if (drawn(l) && isText(l) && l.group) textGroups.push_back(*l.group);
  std::vector<NRect> kept;
  for (const Layer& l : scene.layers)
    if (drawn(l) && (isText(l) || (l.group && std::find(textGroups.begin(), textGroups.end(), *l.group) !=
                                                  textGroups.end())))
      kept.push_back(l.frame);
  const auto covers = [&](const NRect& f) {
    return std::any_of(kept.begin(), kept.end(), [&](const NRect& k) { return meet(f, k); });
  };
  if (!covers(frame)) return frame;
  // Heights in steps of 1 % of the canvas, nearest the frame's own first.
  std::optional<NRect> best;
  for (int step = 0; step <= 100; ++step) {
    const double y = step / 100.0;
    if (y + frame.h > 0.98 + 1e-9 || y < 0.02 - 1e-9) continue;
    const NRect f{frame.x, y, frame.w, frame.h};
    if (covers(f)) continue;
    if (!best || std::abs(y - frame.y) < std::abs(best->y - frame.y)) best = f;
  }
  return best.value_or(frame);
}

}  // namespace pellavo
