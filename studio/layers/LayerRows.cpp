/*
 * Turns the scene's layer stack into the panel's rows, and a pointer position over those rows into
 * a change of the stack. While a row is dragged, target() finds the spot under the pointer and
 * asks destination() whether it is allowed; marker() and drop() ask destination() again, so the
 * marker drawn and the move made follow the same rules. The scene holds its layers bottom first
 * and the rows run topmost first, hence the reverse walks. Rows are rebuilt for each question, so
 * a row index holds only until the scene or the folded set changes.
 */
#include "studio/layers/LayerRows.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// For a group row the group and all its members, else the layer alone.
QSet<QUuid> movingSet(const StudioScene& scene, const LayerRow& dragged) {
  QSet<QUuid> moving{dragged.id};
  if (dragged.isGroup)
    for (const Layer& l : scene.layersInGroup(dragged.id)) moving.insert(l.id);
  return moving;
}

}  // namespace

std::vector<LayerRow> LayerListing::rows() const {
  std::vector<LayerRow> out;
  QSet<QUuid> met;
  // A group's row stands where its topmost layer is met, and its members are listed there
  // together. Layers A, B, C, D from the bottom up, with B and C in G, give D, G, C, B, A.
  for (auto it = scene.layers.rbegin(); it != scene.layers.rend(); ++it) {
    if (!it->group) {
      out.push_back({it->id, false, 0, std::nullopt});
      continue;
    }
    const QUuid g = *it->group;
    // The other members of a group already listed come by later in this walk; without the check
    // each would add the group again.
    if (met.contains(g)) continue;
    met.insert(g);
    out.push_back({g, true, 0, std::nullopt});
    if (collapsed.contains(g)) continue;
    const std::vector<Layer> members = scene.layersInGroup(g);
    for (auto m = members.rbegin(); m != members.rend(); ++m) out.push_back({m->id, false, 1, g});
  }
  return out;
}

std::optional<LayerRow> LayerListing::row(const QUuid& id) const {
  for (const LayerRow& r : rows())
    if (r.id == id) return r;
  return std::nullopt;
}

bool LayerListing::hiddenInVertical(const LayerRow& row, bool editVertical) const {
  if (!editVertical) return false;
  const auto hiddenThere = [](const Layer& l) { return l.vertical && l.vertical->hidden.value_or(false); };
  if (!row.isGroup) {
    const Layer* l = scene.layerWithID(row.id);
    return l && hiddenThere(*l);
  }
  const std::vector<Layer> members = scene.layersInGroup(row.id);
  // all_of is true for an empty range, so a group without members has to be ruled out first or it
  // would count as hidden.
  return !members.empty() && std::all_of(members.begin(), members.end(), hiddenThere);
}

std::vector<LayerRowLook> LayerListing::looks(const std::vector<LayerRow>& list, const Selection& selection,
                                              bool editVertical) const {
  std::vector<LayerRowLook> out;
  out.reserve(list.size());
  for (const LayerRow& r : list) {
    LayerRowLook look;
    look.expanded = !collapsed.contains(r.id);
    look.tint = selection.contains(r.id) ? 2 : (r.group && selection.contains(*r.group) ? 1 : 0);
    if (r.isGroup) {
      const LayerGroup* g = scene.groupWithID(r.id);
      look.name = g ? g->name : QString();
      look.symbol = QStringLiteral("square.dashed");
      look.visible = (g ? g->visible : true) && !hiddenInVertical(r, editVertical);
      look.locked = g && g->locked;
    } else {
      const Layer* l = scene.layerWithID(r.id);
      look.name = l ? l->name : QString();
      look.symbol = l ? l->symbolName() : QStringLiteral("square");
      look.visible = (l ? l->visible : true) && !hiddenInVertical(r, editVertical);
      look.locked = l && l->locked;
      const LayerGroup* g = scene.groupWithID(r.group);
      // A member of a hidden group keeps its own visible flag and is dimmed instead, so its eye
      // still shows its own state.
      look.dimmed = g && !g->visible;
    }
    out.push_back(look);
  }
  // Joining needs the tint of both neighbours, so it waits until every row has one. Adjacent
  // tinted rows join even when one is selected (2) and the other is a member (1).
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].joinTop = out[i].tint > 0 && i > 0 && out[i - 1].tint > 0;
    out[i].joinBottom = out[i].tint > 0 && i + 1 < out.size() && out[i + 1].tint > 0;
  }
  return out;
}

DropTarget LayerListing::target(const LayerRow& dragged, QPointF point) const {
  const std::vector<LayerRow> list = rows();
  if (list.empty()) return DropTarget::none();
  const int count = int(list.size());
  const double c = point.y() / kLayerRowHeight;
  // The row is clamped but the fraction is not: with 2 rows and y = 70, c is 2.5, l is 1 and f is
  // 1.5, which fails the test for the middle and gives slot 2, the end of the list.
  const int l = std::clamp(int(std::floor(c)), 0, count - 1);
  const double f = c - l;
  const LayerRow& over = list[size_t(l)];
  // The middle half of a group row takes a layer into the group; the outer quarters mean the gap
  // above or below. A dragged group never goes into another one, so for it the row splits at its
  // middle.
  const DropTarget t = over.isGroup && over.id != dragged.id && !dragged.isGroup && f > 0.25 && f < 0.75
                           ? DropTarget::into(over.id)
                           : DropTarget::slot(c < 0 ? 0 : (f >= 0.5 ? l + 1 : l), point.x() > kLayerIndentX);
  // A spot that destination() refuses becomes slot -1, so a caller sees one form of "no drop".
  if (!destination(t, dragged)) return DropTarget::none();
  return t;
}

std::optional<QUuid> LayerListing::groupAnchor(const QUuid& group, const QSet<QUuid>& moving) const {
  const std::vector<Layer> members = scene.layersInGroup(group);
  for (auto m = members.rbegin(); m != members.rend(); ++m)
    if (!moving.contains(m->id)) return m->id;
  return std::nullopt;
}

std::optional<DropDestination> LayerListing::destination(const DropTarget& target, const LayerRow& dragged) const {
  using Membership = StudioScene::Membership;
  const QSet<QUuid> moving = movingSet(scene, dragged);
  if (const DropTarget::Into* into = target.asInto()) {
    if (dragged.isGroup) return std::nullopt;
    const std::optional<QUuid> anchor = groupAnchor(into->group, moving);
    // With no member left to stand above, the dragged layer is already the group's lone member,
    // and dropping it into its own group has no destination.
    if (!anchor) return std::nullopt;
    return DropDestination{anchor, Membership{Membership::Set{into->group}}};
  }
  const DropTarget::Slot& slot = *target.asSlot();
  if (slot.index < 0) return std::nullopt;
  const std::vector<LayerRow> list = rows();
  const int count = int(list.size());
  const std::optional<LayerRow> upper =
      slot.index >= 1 && slot.index <= count ? std::optional<LayerRow>(list[size_t(slot.index - 1)]) : std::nullopt;
  // The moved layers leave their rows, so the neighbour below is the first row at or after the
  // slot that stays. For a group dragged onto a gap inside itself, that is the first row after its
  // members.
  int lowerIndex = -1;
  for (int i = slot.index; i < count; ++i)
    if (!moving.contains(list[size_t(i)].id)) {
      lowerIndex = i;
      break;
    }
  const std::optional<LayerRow> lower = lowerIndex >= 0 ? std::optional<LayerRow>(list[size_t(lowerIndex)]) : std::nullopt;

  std::optional<QUuid> anchor;
  if (lower && lower->isGroup) {
    anchor = groupAnchor(lower->id, moving);
    if (!anchor) {
      // Every member of that group is moving (its lone member dragged just above
      // its row): the layer lands where the marker stands, above whatever follows the group.
      for (int i = lowerIndex + 1; i < count && !anchor; ++i) {
        const LayerRow& next = list[size_t(i)];
        // Members of the emptied group are passed over as well, so the anchor comes from outside
        // it.
        if (moving.contains(next.id) || next.group == lower->id) continue;
        anchor = next.isGroup ? groupAnchor(next.id, moving) : std::optional<QUuid>(next.id);
        if (!anchor) break;
      }
    }
  } else if (lower) {
    anchor = lower->id;
  }

  if (dragged.isGroup) {
    // A group cannot sit between another group's members, so it goes above the topmost of them,
    // whichever gap was pointed at.
    if (lower && lower->group) anchor = groupAnchor(*lower->group, moving);
    return DropDestination{anchor, Membership{Membership::Keep{}}};
  }
  // A staying member below the gap settles it: the layer joins that group whatever the pointer's
  // x. Below a group's last member the gap belongs to both sides, and there the indent decides.
  if (lower && lower->group) return DropDestination{anchor, Membership{Membership::Set{lower->group}}};
  if (slot.indent && upper && upper->id != dragged.id) {
    if (upper->group) return DropDestination{anchor, Membership{Membership::Set{upper->group}}};
    // An unfolded group row right above, with no staying member below it, means the dragged layer
    // is its lone member; the indent keeps it in. Under a folded group the layer stays outside.
    if (upper->isGroup && !collapsed.contains(upper->id))
      return DropDestination{anchor, Membership{Membership::Set{upper->id}}};
  }
  return DropDestination{anchor, Membership{Membership::Set{std::nullopt}}};
}

std::optional<QPointF> LayerListing::marker(const std::optional<LayerDrag>& drag) const {
  if (!drag || !drag->target) return std::nullopt;
  const DropTarget::Slot* slot = drag->target->asSlot();
  if (!slot || slot->index < 0) return std::nullopt;
  const std::optional<LayerRow> dragged = row(drag->item);
  if (!dragged) return std::nullopt;
  const std::optional<DropDestination> dest = destination(*drag->target, *dragged);
  if (!dest) return std::nullopt;
  const auto* set = std::get_if<StudioScene::Membership::Set>(&dest->membership.value);
  // A dragged group has Keep, not Set, so its marker is never indented. Slot 3 inside a group
  // gives x = 18 + 20 = 38 and y = 3 * 28 - 3 = 81.
  const int depth = set && set->group ? 1 : 0;
  return QPointF(18 + 20 * depth, slot->index * kLayerRowHeight - 3);
}

bool LayerListing::drop(const LayerDrag& drag) {
  if (!drag.target) return false;
  const std::optional<LayerRow> dragged = row(drag.item);
  if (!dragged) return false;
  const std::optional<DropDestination> dest = destination(*drag.target, *dragged);
  if (!dest) return false;
  std::vector<QUuid> ids;
  if (dragged->isGroup)
    for (const Layer& l : scene.layersInGroup(dragged->id)) ids.push_back(l.id);
  else
    ids.push_back(dragged->id);
  // Comparing whole scenes makes a drop back onto the same place report no change, so the caller
  // can tell it from a real move.
  const StudioScene before = scene;
  scene.moveLayers(ids, dest->anchor, dest->membership);
  // Unfolds the group so the layer just dropped in can be seen. The folded set is not part of the
  // scene and does not affect the result.
  if (const DropTarget::Into* into = drag.target->asInto()) collapsed.remove(into->group);
  return scene != before;
}

bool LayerListing::toggleEye(const QUuid& rowID, bool isGroup, bool editVertical) {
  LayerGroup* group = nullptr;
  for (LayerGroup& g : scene.groups)
    if (g.id == rowID) {
      group = &g;
      break;
    }
  Layer* layer = isGroup ? nullptr : scene.layerWithID(rowID);
  const bool shownInMain = isGroup ? (!group || group->visible) : (layer && layer->visible);
  // The 9:16 flag is used only for a row the main layout shows. A row hidden there gets its main
  // flag toggled below, even while the vertical layout is edited.
  if (editVertical && shownInMain) {
    // A group counts as hidden only when all its members are, so with one of two hidden the first
    // click hides both and the next shows both.
    const bool hide = !hiddenInVertical(LayerRow{rowID, isGroup, 0, std::nullopt}, true);
    bool changed = false;
    for (Layer& l : scene.layers) {
      if (isGroup ? l.group != rowID : l.id != rowID) continue;
      const std::optional<VerticalPlacement> before = l.vertical;
      if (hide) {
        // The placement's own frame is carried over, so hiding and showing again does not lose it.
        // A placement without a frame has nothing left to hold once shown, and is removed whole.
        l.vertical = VerticalPlacement{l.vertical ? l.vertical->frame : std::nullopt, true};
      } else if (!l.vertical || !l.vertical->frame) {
        l.vertical.reset();
      } else {
        l.vertical->hidden.reset();
      }
      changed = changed || l.vertical != before;
    }
    return changed;
  }
  if (isGroup && group) {
    group->visible = !group->visible;
    return true;
  }
  if (!isGroup && layer) {
    layer->visible = !layer->visible;
    return true;
  }
  return false;
}

// Locking a group flips the group's own flag and leaves its members' flags as they are.
bool LayerListing::toggleLock(const QUuid& rowID, bool isGroup) {
  if (isGroup) {
    for (LayerGroup& g : scene.groups)
      if (g.id == rowID) {
        g.locked = !g.locked;
        return true;
      }
    return false;
  }
  Layer* layer = scene.layerWithID(rowID);
  if (!layer) return false;
  layer->locked = !layer->locked;
  return true;
}

bool LayerListing::rename(const QUuid& rowID, bool isGroup, const QString& name) {
  if (isGroup) {
    for (LayerGroup& g : scene.groups)
      if (g.id == rowID) {
        const bool changed = g.name != name;
        g.name = name;
        return changed;
      }
    return false;
  }
  Layer* layer = scene.layerWithID(rowID);
  if (!layer) return false;
  const bool changed = layer->name != name;
  layer->name = name;
  return changed;
}

// Keeps a group and its own members from being selected together: adding a member drops its group,
// adding the group drops its members. With G selected, a toggle click on its member B leaves B
// alone. A plain click replaces the selection, even on a row already in it.
Selection clickedSelection(const Selection& current, const LayerRow& row, const StudioScene& scene, bool toggle) {
  if (!toggle) return {row.id};
  Selection next = current;
  if (next.contains(row.id)) {
    next.remove(row.id);
    return next;
  }
  next.insert(row.id);
  if (row.group) next.remove(*row.group);
  if (row.isGroup)
    for (const Layer& l : scene.layersInGroup(row.id)) next.remove(l.id);
  return next;
}

}  // namespace pellavo
