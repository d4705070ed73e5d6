// Queries, grouping and layer editing of one scene value.

#include "engine/model/StudioScene.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo {

// ---- Queries

bool StudioScene::isLayerShown(const Layer& layer) const {
  // A hidden layer stays hidden whatever its group says; the group is consulted only for a layer
  // whose own flag is on.
  if (!layer.visible) return false;
  const LayerGroup* g = groupWithID(layer.group);
  // A layer without a group, or with a group id that matches no entry, counts as shown, so a
  // dangling id cannot hide it.
  return g ? g->visible : true;
}

// Locks add up: the layer's own lock or its group's is enough. An unknown group id counts as
// unlocked.
bool StudioScene::isLayerLocked(const Layer& layer) const {
  if (layer.locked) return true;
  const LayerGroup* g = groupWithID(layer.group);
  return g ? g->locked : false;
}

// Linear search that gives null for an unknown id. The pointer leads into the layers vector, so it
// is stale once layers are added, removed or reordered.
const Layer* StudioScene::layerWithID(const QUuid& id) const {
  for (const Layer& l : layers)
    if (l.id == id) return &l;
  return nullptr;
}

Layer* StudioScene::layerWithID(const QUuid& id) {
  for (Layer& l : layers)
    if (l.id == id) return &l;
  return nullptr;
}

// Takes an optional so that a layer's group field can be passed as it is; no id and an unknown id
// both give null.
const LayerGroup* StudioScene::groupWithID(const std::optional<QUuid>& id) const {
  if (!id) return nullptr;
  for (const LayerGroup& g : groups)
    if (g.id == *id) return &g;
  return nullptr;
}

// Returns copies in stacking order, bottom first, so editing them leaves the scene as it was.
std::vector<Layer> StudioScene::layersInGroup(const QUuid& groupID) const {
  std::vector<Layer> out;
  for (const Layer& l : layers)
    if (l.group == groupID) out.push_back(l);
  return out;
}

// A selection may mix layer ids and group ids, and a group id brings in all its layers. The result
// follows the order of the layers, not of the selection, and holds an id once even when both the
// layer and its group are chosen.
std::vector<QUuid> StudioScene::selectedLayerIDs(const Selection& selection) const {
  std::vector<QUuid> out;
  QSet<QUuid> seen;
  for (const Layer& l : layers) {
    const bool chosen = selection.contains(l.id) || (l.group && selection.contains(*l.group));
    if (chosen && !seen.contains(l.id)) {
      seen.insert(l.id);
      out.push_back(l.id);
    }
  }
  return out;
}

// ---- Group rules

bool StudioScene::tidyGroups() {
  // Kept for the comparison at the end, which tells the caller whether tidying changed anything.
  const std::vector<Layer> layersBefore = layers;
  const std::vector<LayerGroup> groupsBefore = groups;

  QSet<QUuid> groupIDs;
  for (const LayerGroup& g : groups) groupIDs.insert(g.id);
  QSet<QUuid> used;
  for (Layer& l : layers) {
    // Dangling references go first, so that an unknown group id is not noted as used.
    if (l.group && !groupIDs.contains(*l.group)) l.group.reset();
    if (l.group) used.insert(*l.group);
  }
  std::erase_if(groups, [&](const LayerGroup& g) { return !used.contains(g.id); });

  // Walk from the top down: a group gathers all its layers where its topmost layer stands.
  std::vector<Layer> topFirst;
  topFirst.reserve(layers.size());
  QSet<QUuid> gathered;
  // The end of the vector is the top of the stack. With A(g), B, C(g), D from bottom to top, the
  // walk collects D, C, A, B, which turned round gives B, A, C, D: the group now stands together
  // at C's place and keeps its inner order.
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (!it->group) {
      topFirst.push_back(*it);
      continue;
    }
    const QUuid g = *it->group;
    if (gathered.contains(g)) continue;
    gathered.insert(g);
    // Starting at the current layer is enough: the layers above it were already visited, and none
    // of them belongs to this group.
    for (auto member = it; member != layers.rend(); ++member)
      if (member->group == g) topFirst.push_back(*member);
  }
  layers.assign(topFirst.rbegin(), topFirst.rend());
  return layers != layersBefore || groups != groupsBefore;
}

std::optional<QUuid> StudioScene::groupLayers(const Selection& selection) {
  const std::vector<QUuid> members = selectedLayerIDs(selection);
  if (members.empty()) return std::nullopt;
  // Numbering starts one past the group count and climbs while the name is taken: with two groups
  // the first try is 3, then 4.
  long long n = static_cast<long long>(groups.size()) + 1;
  QString name = localized("Grup %lld", n);
  auto taken = [this](const QString& candidate) {
    return std::any_of(groups.begin(), groups.end(), [&](const LayerGroup& g) { return g.name == candidate; });
  };
  while (taken(name)) name = localized("Grup %lld", ++n);
  const LayerGroup group{QUuid::createUuid(), name, true, false};
  groups.push_back(group);
  const QSet<QUuid> memberSet(members.begin(), members.end());
  // A layer that sat in another group moves over. tidyGroups then drops groups emptied by this and
  // brings the new members together.
  for (Layer& l : layers)
    if (memberSet.contains(l.id)) l.group = group.id;
  tidyGroups();
  return group.id;
}

std::vector<QUuid> StudioScene::ungroup(const QUuid& groupID) {
  const LayerGroup* found = groupWithID(groupID);
  if (!found) return {};
  // A copy, because the pointer leads into groups and the entry is erased below, while its flags
  // are still needed.
  const LayerGroup group = *found;
  std::vector<QUuid> freed;
  for (Layer& l : layers) {
    if (l.group != groupID) continue;
    l.group.reset();
    // The group's hidden or locked state passes to its layers, so that isLayerShown and
    // isLayerLocked answer the same after the group is gone.
    if (!group.visible) l.visible = false;
    if (group.locked) l.locked = true;
    freed.push_back(l.id);
  }
  std::erase_if(groups, [&](const LayerGroup& g) { return g.id == groupID; });
  return freed;
}

// Expects layer ids; a group id in the set is not expanded to its members here. Groups left empty
// vanish in tidyGroups.
void StudioScene::removeFromGroups(const QSet<QUuid>& layerIDs) {
  for (Layer& l : layers)
    if (layerIDs.contains(l.id)) l.group.reset();
  tidyGroups();
}

// Locked layers, by their own flag or their group's, are spared unless includeLocked is set. When
// nothing may go, the scene stays untouched and the result is false.
bool StudioScene::removeLayers(const Selection& selection, bool includeLocked) {
  QSet<QUuid> doomed;
  for (const QUuid& id : selectedLayerIDs(selection)) {
    const Layer* l = layerWithID(id);
    if (l && (includeLocked || !isLayerLocked(*l))) doomed.insert(id);
  }
  if (doomed.isEmpty()) return false;
  std::erase_if(layers, [&](const Layer& l) { return doomed.contains(l.id); });
  tidyGroups();
  return true;
}

QSet<QUuid> StudioScene::pasteLayers(const std::vector<Layer>& pasted, const std::vector<LayerGroup>& pastedGroups,
                                     bool duplicate) {
  // Maps each pasted group's old id to a fresh copy, so that the layers below can follow their
  // group. The copies start visible and unlocked.
  QHash<QUuid, QUuid> groupCopies;
  for (const LayerGroup& g : pastedGroups) {
    const LayerGroup copy{QUuid::createUuid(), g.name, true, false};
    groupCopies.insert(g.id, copy.id);
    groups.push_back(copy);
  }
  if (pasted.empty()) {
    tidyGroups();
    return {};
  }

  // Step away from layers already there, so a paste never hides under its original.
  int k = 1;
  if (!duplicate) {
    // The clash test below compares with the layers as they were before the paste. It looks for
    // exactly equal frames, not for overlap.
    const std::vector<Layer> before = layers;
    auto clashes = [&](int step) {
      for (const Layer& l : pasted) {
        const NRect moved{l.frame.x + 0.02 * step, l.frame.y + 0.03 * step, l.frame.w, l.frame.h};
        for (const Layer& existing : before)
          if (existing.frame == moved) return true;
      }
      return false;
    };
    // Tries offsets from 0 up and stops at 30 even if that clashes. A frame at x 0.1, y 0.1 pasted
    // over its original clashes at step 0 and lands at 0.12, 0.13; the next paste takes step 2. A
    // duplicate skips the search and moves one step.
    k = 0;
    while (k < 30 && clashes(k)) ++k;
  }

  QSet<QUuid> added;
  for (const Layer& original : pasted) {
    Layer copy = original;
    copy.id = QUuid::createUuid();
    copy.locked = false;
    copy.visible = true;
    copy.frame.x += 0.02 * k;
    copy.frame.y += 0.03 * k;
    // Three cases: a group pasted along leads to its new copy; a group still present in the scene
    // takes the layer in; otherwise the layer loses its group and goes on top.
    if (copy.group && groupCopies.contains(*copy.group)) {
      copy.group = groupCopies.value(*copy.group);
      layers.push_back(copy);
    } else if (copy.group && groupWithID(copy.group) &&
               std::any_of(layers.begin(), layers.end(), [&](const Layer& l) { return l.group == copy.group; })) {
      // The base of a reverse iterator points one past the found element in forward order, so the
      // copy lands directly above the group's topmost layer.
      auto topmost = std::find_if(layers.rbegin(), layers.rend(), [&](const Layer& l) { return l.group == copy.group; });
      layers.insert(topmost.base(), copy);
    } else {
      copy.group.reset();
      layers.push_back(copy);
    }
    added.insert(copy.id);
  }
  tidyGroups();
  return added;
}

// Only groups selected by their own id are copied. A layer picked singly out of a group is not
// accompanied by that group, so pasteLayers puts its copy into the same group.
QSet<QUuid> StudioScene::duplicateLayers(const Selection& selection) {
  const std::vector<QUuid> ids = selectedLayerIDs(selection);
  if (ids.empty()) return {};
  std::vector<LayerGroup> chosenGroups;
  for (const LayerGroup& g : groups)
    if (selection.contains(g.id)) chosenGroups.push_back(g);
  const QSet<QUuid> idSet(ids.begin(), ids.end());
  std::vector<Layer> chosen;
  for (const Layer& l : layers)
    if (idSet.contains(l.id)) chosen.push_back(l);
  return pasteLayers(chosen, chosenGroups, true);
}

}  // namespace pellavo
