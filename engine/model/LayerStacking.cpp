// Moving layers in the drawing order, aligning and scaling them together.

#include "engine/model/StudioScene.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

// Uses the frames as stored, without rotation. Duplicate ids count once and unknown ids are
// ignored; with no match there is no box.
std::optional<NRect> StudioScene::boundsOfLayers(const std::vector<QUuid>& ids) const {
  const QSet<QUuid> wanted(ids.begin(), ids.end());
  std::optional<NRect> box;
  // Far edges are tracked instead of sizes because x and y may still move. Frames at x 0.1, w 0.2
  // and x 0.5, w 0.3 give a right edge of 0.8 and so a width of 0.7.
  double right = 0;
  double bottom = 0;
  for (const Layer& l : layers) {
    if (!wanted.contains(l.id)) continue;
    const NRect& f = l.frame;
    if (!box) {
      box = NRect{f.x, f.y, 0, 0};
      right = f.x + f.w;
      bottom = f.y + f.h;
      continue;
    }
    box->x = std::min(box->x, f.x);
    box->y = std::min(box->y, f.y);
    right = std::max(right, f.x + f.w);
    bottom = std::max(bottom, f.y + f.h);
  }
  if (!box) return std::nullopt;
  box->w = right - box->x;
  box->h = bottom - box->y;
  return box;
}

// Layers are stored bottom to top, but the move is worked out top-first, so the block lands
// directly above the layer named by `before`. With a, b, c, d from the bottom, moving a before c
// turns d, c, b into d, a, c, b, stored as b, c, a, d. Pointers into `layers` taken before the
// call may refer to other layers afterwards.
void StudioScene::moveLayers(const std::vector<QUuid>& ids, const std::optional<QUuid>& before,
                             const Membership& membership) {
  const QSet<QUuid> moving(ids.begin(), ids.end());
  if (moving.isEmpty()) return;
  std::vector<Layer> block;
  std::vector<Layer> topFirst;
  for (const Layer& l : layers)
    if (moving.contains(l.id)) block.push_back(l);
  for (auto it = layers.rbegin(); it != layers.rend(); ++it)
    if (!moving.contains(it->id)) topFirst.push_back(*it);
  if (const auto* set = std::get_if<Membership::Set>(&membership.value))
    for (Layer& l : block) l.group = set->group;

  // The end of the top-first list is the bottom of the stack. The block goes there when no anchor
  // is given, or when the anchor is unknown or is itself being moved.
  auto at = topFirst.end();
  if (before) {
    auto anchor = std::find_if(topFirst.begin(), topFirst.end(), [&](const Layer& l) { return l.id == *before; });
    if (anchor != topFirst.end()) at = anchor;
  }
  // The block goes in top-first, so the moved layers keep their order among themselves.
  topFirst.insert(at, block.rbegin(), block.rend());
  layers.assign(topFirst.rbegin(), topFirst.rend());
  tidyGroups();
}

// The first selected layer decides the scope. The move stays inside its group only if the group
// itself is not selected, all the ids belong to it and some member stays behind; otherwise the
// block moves through the whole stack.
void StudioScene::moveToFrontOrBack(const Selection& selection, bool front) {
  const std::vector<QUuid> ids = selectedLayerIDs(selection);
  if (ids.empty()) return;
  const Layer* probe = layerWithID(ids.front());
  if (!probe) return;
  const QSet<QUuid> idSet(ids.begin(), ids.end());

  if (probe->group && !selection.contains(*probe->group)) {
    const QUuid g = *probe->group;
    const std::vector<Layer> members = layersInGroup(g);
    const bool hasSiblings =
        std::any_of(members.begin(), members.end(), [&](const Layer& l) { return !idSet.contains(l.id); });
    const bool allInGroup = std::all_of(ids.begin(), ids.end(), [&](const QUuid& id) {
      const Layer* l = layerWithID(id);
      return l && l->group == g;
    });
    if (hasSiblings && allInGroup) {
      std::optional<QUuid> anchor;
      if (front) {
        for (const Layer& l : members)
          if (!idSet.contains(l.id)) anchor = l.id;  // the last one is the topmost sibling
      } else {
        // The anchor is the layer just beneath the group, so the block becomes the group's lowest
        // part. With p below group members a, b, c, sending c back gives p, c, a, b. A group at
        // the very bottom needs no anchor.
        const auto lowest = std::find_if(layers.begin(), layers.end(), [&](const Layer& l) { return l.group == g; });
        if (lowest != layers.begin()) anchor = std::prev(lowest)->id;
      }
      moveLayers(ids, anchor, Membership{Membership::Set{g}});
      return;
    }
  }

  if (front) {
    // The highest layer that is not moving serves as anchor. If every layer moves there is none,
    // and the order stays as it was.
    std::optional<QUuid> anchor;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
      if (!idSet.contains(it->id)) {
        anchor = it->id;
        break;
      }
    }
    moveLayers(ids, anchor, Membership{Membership::Keep{}});
  } else {
    moveLayers(ids, std::nullopt, Membership{Membership::Keep{}});
  }
}

// An id that is not a group comes back unchecked; alignLayers drops it later if no layer has it.
std::vector<QUuid> StudioScene::alignUnit(const QUuid& id) const {
  if (!groupWithID(id)) return {id};
  std::vector<QUuid> out;
  for (const Layer& l : layers)
    if (l.group == id) out.push_back(l.id);
  return out;
}

void StudioScene::alignLayers(const Selection& selection, Align edge) {
  struct Unit {
    std::vector<QUuid> ids;
    NRect box;
  };
  std::vector<Unit> units;
  std::vector<QUuid> all;
  for (const QUuid& id : selection) {
    std::vector<QUuid> ids = alignUnit(id);
    if (ids.empty()) continue;
    const auto box = boundsOfLayers(ids);
    if (!box) continue;
    all.insert(all.end(), ids.begin(), ids.end());
    units.push_back(Unit{std::move(ids), *box});
  }
  if (units.empty()) return;
  // A single unit aligns to the canvas, several to their joint box, which exists because every
  // unit kept has a box. One unit at x 0.1, w 0.2 centred horizontally shifts by 0.5 - 0.2 = 0.3.
  const NRect r = units.size() == 1 ? kWholeCanvas : *boundsOfLayers(all);

  // Every shift is measured before anything moves, so the selection's order does not matter.
  std::vector<std::pair<double, double>> shifts;
  for (const Unit& u : units) {
    const NRect& b = u.box;
    double dx = 0;
    double dy = 0;
    switch (edge) {
      case Align::left: dx = r.x - b.x; break;
      case Align::hCenter: dx = (r.x + r.w / 2) - (b.x + b.w / 2); break;
      case Align::right: dx = (r.x + r.w) - (b.x + b.w); break;
      case Align::top: dy = r.y - b.y; break;
      case Align::vCenter: dy = (r.y + r.h / 2) - (b.y + b.h / 2); break;
      case Align::bottom: dy = (r.y + r.h) - (b.y + b.h); break;
    }
    shifts.emplace_back(dx, dy);
  }
  for (size_t i = 0; i < units.size(); ++i) {
    for (const QUuid& id : units[i].ids) {
      Layer* l = layerWithID(id);
      // Locked layers stay put, although their frames still counted towards the boxes measured
      // above.
      if (!l || isLayerLocked(*l)) continue;
      l->frame.x += shifts[i].first;
      l->frame.y += shifts[i].second;
    }
  }
}

// Works from the starting frames, not the current ones, so repeated calls during one drag do not
// add up. Going from x 0.2, w 0.4 to x 0.2, w 0.8 doubles widths: a start at x 0.4, w 0.1 becomes
// x 0.6, w 0.2. Layers without an entry in `starts` are left alone.
void StudioScene::scaleLayers(const QHash<QUuid, ScaleStart>& starts, const NRect& from, const NRect& to) {
  // Written as negations so that NaN is turned away along with zero and negative sizes before the
  // divisions.
  if (!(from.w > 0) || !(from.h > 0)) return;
  const double sx = to.w / from.w;
  const double sy = to.h / from.h;
  for (Layer& l : layers) {
    const auto it = starts.constFind(l.id);
    if (it == starts.constEnd()) continue;
    const ScaleStart& s = *it;
    l.frame = NRect{to.x + (s.frame.x - from.x) * sx, to.y + (s.frame.y - from.y) * sy, s.frame.w * sx, s.frame.h * sy};
    // Text follows the horizontal factor only, and is rounded before clamping: size 48 at 0.1
    // gives 4.8, then 5, then the minimum 8.
    if (TextStyle* style = l.kind.textStyle(); style && s.size)
      style->size = std::clamp(std::round(*s.size * sx), 8.0, 600.0);
  }
}

}  // namespace pellavo
