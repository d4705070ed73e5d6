/*
 * Checks how a StudioScene changes when its layers are selected, grouped, ungrouped, removed,
 * pasted and duplicated. A test builds a scene with sceneOf, turns layer names into ids with idOf
 * or select, runs one or more edits on the scene in place, and compares order(), the layer names
 * from bottom to top, along with the group list. Layers point at groups by id, while the group
 * records sit in a list of their own, so many checks look at both sides: where the layers ended
 * up, and whether a group that lost its last layer has gone.
 */
#include "TestSupport.h"

#include "support/Localized.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::testing;

namespace {

// Layers named "A", "B"… with ids 1, 2… in drawing order; a group number of 0 is
// no group, n > 0 is group id 100 + n named "g<n>".
struct Spec { const char* name; int group = 0; };

// Selections mix layer ids and group ids in one set, so group numbers start above the small
// numbers that sceneOf gives to layers.
QUuid groupID(int n) { return fixedID(100 + n); }

// The groups list is separate from the group numbers in specs, so a test can build a layer whose
// group has no record, or a record without layers. Frames step right by 0.1 per layer, so layer 1
// sits at x 0.1 and layer 2 at x 0.2, and no two layers start on the same frame.
StudioScene sceneOf(std::initializer_list<Spec> specs, std::initializer_list<int> groups = {}) {
  StudioScene s;
  s.id = fixedID(999);
  int i = 0;
  for (const Spec& spec : specs) {
    ++i;
    Layer l = layer(i, QString::fromLatin1(spec.name), LayerKind::Shape{}, NRect{0.1 * i, 0.1, 0.1, 0.1});
    if (spec.group) l.group = groupID(spec.group);
    s.layers.push_back(l);
  }
  for (int g : groups) s.groups.push_back(LayerGroup{groupID(g), QStringLiteral("g%1").arg(g), true, false});
  return s;
}

// Returns the first match in drawing order, so once copies share a name this finds the lowest
// layer. An unknown name gives the null id.
QUuid idOf(const StudioScene& s, const char* name) {
  for (const Layer& l : s.layers)
    if (l.name == QLatin1String(name)) return l.id;
  return {};
}

// A misspelt name does not fail here; it puts the null id into the selection.
Selection select(const StudioScene& s, std::initializer_list<const char*> names) {
  Selection sel;
  for (const char* n : names) sel.insert(idOf(s, n));
  return sel;
}

}  // namespace

TEST(SceneEditing, SelectionStandsForLayersInSceneOrder) {
  const StudioScene s = sceneOf({{"A", 1}, {"B"}, {"C", 1}, {"D"}}, {1});
  // A is selected twice, by its own id and through group 1, yet must appear once. C comes in
  // through the group alone, and D, though listed first, comes last because the scene's order
  // decides.
  const auto ids = s.selectedLayerIDs({idOf(s, "D"), groupID(1), idOf(s, "A")});
  EXPECT_EQ(ids, (std::vector<QUuid>{idOf(s, "A"), idOf(s, "C"), idOf(s, "D")}));
  EXPECT_TRUE(s.selectedLayerIDs({}).empty());
  EXPECT_EQ(s.layersInGroup(groupID(1)).size(), 2u);
  EXPECT_EQ(s.groupWithID(std::nullopt), nullptr);
  EXPECT_EQ(s.groupWithID(groupID(9)), nullptr);
  EXPECT_EQ(s.layerWithID(fixedID(77)), nullptr);
}

TEST(SceneEditing, EmptySelectionChangesNothing) {
  StudioScene s = sceneOf({{"A"}, {"B", 1}}, {1});
  const StudioScene before = s;
  // No group is made for an empty selection, so the returned optional is empty.
  EXPECT_FALSE(s.groupLayers({}));
  EXPECT_FALSE(s.removeLayers({}, true));
  EXPECT_TRUE(s.duplicateLayers({}).isEmpty());
  EXPECT_EQ(s, before);
}

TEST(SceneEditing, TidyGroups) {
  StudioScene s = sceneOf({{"A", 1}, {"B"}, {"C", 1}, {"D"}}, {1});
  // The topmost layer of group 1 is C, so A moves up to sit directly below it and B drops to the
  // bottom. The return value tells whether anything changed, which is why the second call gives
  // false.
  EXPECT_TRUE(s.tidyGroups());
  EXPECT_EQ(order(s), "B,A,C,D");
  EXPECT_FALSE(s.tidyGroups());

  // A group id that names no group: shown, unlocked, and cleared by tidying; empty groups go.
  StudioScene orphan = sceneOf({{"A", 5}, {"B"}}, {1, 2});
  EXPECT_TRUE(orphan.isLayerShown(orphan.layers[0]));
  EXPECT_FALSE(orphan.isLayerLocked(orphan.layers[0]));
  EXPECT_TRUE(orphan.tidyGroups());
  EXPECT_FALSE(orphan.layers[0].group);
  EXPECT_TRUE(orphan.groups.empty());

  // Two interleaved groups each gather where their topmost layer stood.
  StudioScene two = sceneOf({{"A", 1}, {"B", 2}, {"C", 1}, {"D", 2}, {"E"}}, {1, 2});
  two.tidyGroups();
  EXPECT_EQ(order(two), "A,C,B,D,E");
}

TEST(SceneEditing, GroupNames) {
  struct Case { std::vector<long long> taken; long long expected; };
  // The expected numbers fit a search that starts at the group count plus one and steps over taken
  // names. With 3 and 4 taken it starts at 3 and ends at 5; with 1 and 7 taken it starts at 3,
  // which is free, so the gap at 2 is not filled.
  const Case cases[] = {{{}, 1}, {{3, 4}, 5}, {{1, 7}, 3}, {{2}, 3}};
  for (const Case& c : cases) {
    StudioScene s = sceneOf({{"A"}});
    for (size_t i = 0; i < c.taken.size(); ++i) {
      s.groups.push_back(LayerGroup{groupID(static_cast<int>(i) + 1), localized("Grup %lld", c.taken[i]), true, false});
      // Grouping drops groups that have no layers, so each group made here needs a member to still
      // be there with its name.
      Layer member = layer(50 + static_cast<int>(i), "m", LayerKind::Shape{}, kWholeCanvas);
      member.group = groupID(static_cast<int>(i) + 1);
      s.layers.insert(s.layers.begin(), member);
    }
    const auto id = s.groupLayers(select(s, {"A"}));
    ASSERT_TRUE(id);
    EXPECT_EQ(s.groupWithID(id)->name, localized("Grup %lld", c.expected));
  }
}

TEST(SceneEditing, GroupingGathersMembersAndReplacesEmptiedGroups) {
  StudioScene s = sceneOf({{"A"}, {"B"}, {"C"}, {"D"}});
  // The members gather where the topmost of them stood: A moves up to C, and B falls below both.
  const auto g = s.groupLayers(select(s, {"A", "C"}));
  ASSERT_TRUE(g);
  EXPECT_EQ(order(s), "B,A,C,D");
  const LayerGroup* group = s.groupWithID(g);
  ASSERT_TRUE(group);
  EXPECT_TRUE(group->visible);
  EXPECT_FALSE(group->locked);

  // Grouping the only layer of a group replaces that group.
  StudioScene only = sceneOf({{"A", 1}, {"B"}}, {1});
  const auto replaced = only.groupLayers(select(only, {"A"}));
  ASSERT_EQ(only.groups.size(), 1u);
  EXPECT_EQ(only.groups[0].id, *replaced);
  EXPECT_EQ(only.layers[0].group, replaced);

  // Grouping a selection holding a whole group moves its layers and the old group disappears.
  StudioScene whole = sceneOf({{"A", 1}, {"B", 1}, {"C"}}, {1});
  // The group id stands for A and B, so all three layers end up in one new group and group 1 is
  // left without members.
  const auto outer = whole.groupLayers({groupID(1), idOf(whole, "C")});
  ASSERT_EQ(whole.groups.size(), 1u);
  for (const Layer& l : whole.layers) EXPECT_EQ(l.group, outer);
}

TEST(SceneEditing, UngroupAndRemoveFromGroups) {
  StudioScene s = sceneOf({{"A", 1}, {"B"}, {"C", 1}}, {1});
  s.tidyGroups();  // B, A, C
  // The group's own state must differ from that of its layers, to show that ungrouping hands it
  // down: the freed layers have to look and behave as they did inside the hidden, locked group.
  s.groups[0].visible = false;
  s.groups[0].locked = true;
  const auto freed = s.ungroup(groupID(1));
  EXPECT_EQ(freed, (std::vector<QUuid>{idOf(s, "A"), idOf(s, "C")}));
  EXPECT_EQ(order(s), "B,A,C");
  EXPECT_TRUE(s.groups.empty());
  for (const char* n : {"A", "C"}) {
    const Layer* l = s.layerWithID(idOf(s, n));
    EXPECT_FALSE(l->visible);
    EXPECT_TRUE(l->locked);
    EXPECT_FALSE(l->group);
  }
  // The group no longer exists, so a second call frees nothing and returns an empty list.
  EXPECT_TRUE(s.ungroup(groupID(1)).empty());

  StudioScene t = sceneOf({{"A", 1}, {"B", 1}}, {1});
  t.layers[0].visible = false;
  t.removeFromGroups({idOf(t, "A")});
  EXPECT_FALSE(t.layers[0].group);
  EXPECT_FALSE(t.layers[0].visible);  // its own visibility stays
  EXPECT_EQ(t.groups.size(), 1u);
  t.removeFromGroups({idOf(t, "B")});  // the last layer leaves: the group goes
  EXPECT_TRUE(t.groups.empty());
}

TEST(SceneEditing, RemoveLayersRespectsLocks) {
  struct Case { const char* what; bool layerLocked; bool groupLocked; bool includeLocked; bool removed; };
  // A layer counts as locked through its own flag or through its group's, and includeLocked
  // overrides both.
  const Case cases[] = {
      {"plain layer", false, false, false, true},
      {"locked layer", true, false, false, false},
      {"layer of a locked group", false, true, false, false},
      {"locked layer with includeLocked", true, false, true, true},
      {"locked group with includeLocked", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StudioScene s = sceneOf({{"A", 1}, {"B"}}, {1});
    s.layers[0].locked = c.layerLocked;
    s.groups[0].locked = c.groupLocked;
    // The result tells whether a layer was removed, so a selection of nothing but locked layers
    // gives false and leaves the scene alone.
    EXPECT_EQ(s.removeLayers(select(s, {"A"}), c.includeLocked), c.removed);
    EXPECT_EQ(order(s), c.removed ? "B" : "A,B");
    EXPECT_EQ(s.groups.empty(), c.removed);  // an emptied group goes with its last layer
  }
}

TEST(SceneEditing, PasteStepsAwayFromLayersAlreadyThere) {
  StudioScene s = sceneOf({{"A"}, {"B"}});
  // Copied before the first paste, so every round pastes the same frames and has to step past the
  // copies of the rounds before it.
  const std::vector<Layer> clipboard = s.layers;
  for (int round = 1; round <= 3; ++round) {
    const QSet<QUuid> added = s.pasteLayers(clipboard, {}, false);
    ASSERT_EQ(added.size(), 2);
    for (size_t i = 0; i < 2; ++i) {
      // Copies go on top in clipboard order, so the last two layers belong to this round. A starts
      // at x 0.1, and its copies land at 0.12, 0.14 and 0.16.
      const Layer& copy = s.layers[s.layers.size() - 2 + i];
      EXPECT_TRUE(added.contains(copy.id));
      EXPECT_DOUBLE_EQ(copy.frame.x, clipboard[i].frame.x + 0.02 * round) << round;
      EXPECT_DOUBLE_EQ(copy.frame.y, clipboard[i].frame.y + 0.03 * round) << round;
      EXPECT_EQ(copy.frame.w, clipboard[i].frame.w);
    }
  }
  // Into a scene where nothing clashes, the copies land on the frames they copy.
  StudioScene other = sceneOf({{"X"}});
  // sceneOf gives X the same frame as the clipboard's A, since both are layer 1. Without this move
  // the paste would find a clash and step away.
  other.layers[0].frame = NRect{0.5, 0.5, 0.2, 0.2};
  other.pasteLayers(clipboard, {}, false);
  EXPECT_EQ(other.layers[1].frame, clipboard[0].frame);
}

TEST(SceneEditing, PasteGivesUpAfterThirtySteps) {
  StudioScene s = sceneOf({{"A"}});
  const std::vector<Layer> clipboard = s.layers;
  const Layer original = s.layers[0];
  // The original holds step 0 and these 29 layers hold steps 1 to 29, so step 30 is the first
  // place without a layer.
  for (int k = 1; k < 30; ++k) {
    Layer l = original;
    l.id = fixedID(500 + k);
    l.frame.x += 0.02 * k;
    l.frame.y += 0.03 * k;
    s.layers.push_back(l);
  }
  s.pasteLayers(clipboard, {}, false);
  // From 0.1 the copy moves to x 0.7 and y 1.0, so its position is not held inside the canvas,
  // whose height is 1.
  EXPECT_DOUBLE_EQ(s.layers.back().frame.x, original.frame.x + 0.02 * 30);
  EXPECT_DOUBLE_EQ(s.layers.back().frame.y, original.frame.y + 0.03 * 30);
}

TEST(SceneEditing, PastedLayersAreUnlockedVisibleAndPlacedByGroup) {
  StudioScene source = sceneOf({{"A", 1}, {"B", 1}, {"C", 2}, {"D", 3}}, {1, 2, 3});
  for (Layer& l : source.layers) {
    l.locked = true;
    l.visible = false;
  }
  // The target holds group 2 (with a layer) but not groups 1 and 3.
  StudioScene target = sceneOf({{"X", 2}, {"Y"}}, {2});
  const std::vector<Layer> clipboard = source.layers;
  // Only group 1 is passed along with the layers, which gives three outcomes: A and B follow a new
  // copy of their group, C joins the target's group 2 just above X, and D ends up without a group.
  const QSet<QUuid> added = target.pasteLayers(clipboard, {source.groups[0]}, false);
  ASSERT_EQ(added.size(), 4);
  EXPECT_EQ(order(target), "X,C,Y,A,B,D");
  for (const Layer& l : target.layers) {
    if (!added.contains(l.id)) continue;
    EXPECT_FALSE(l.locked);
    EXPECT_TRUE(l.visible);
  }
  ASSERT_EQ(target.groups.size(), 2u);
  const LayerGroup& copy = target.groups[1];
  // The group's copy has an id of its own, so the pasted layers must be pointed at that id instead
  // of the one they carried.
  EXPECT_NE(copy.id, groupID(1));
  EXPECT_EQ(copy.name, "g1");
  EXPECT_EQ(target.layers[3].group, copy.id);  // A joined the group's copy
  EXPECT_EQ(target.layers[1].group, groupID(2));  // C kept the group the target has
  EXPECT_FALSE(target.layers[5].group);  // D's group is neither pasted nor there

  // Groups without layers do not survive the paste.
  StudioScene empty = sceneOf({{"X"}});
  EXPECT_TRUE(empty.pasteLayers({}, {source.groups[0]}, false).isEmpty());
  EXPECT_TRUE(empty.groups.empty());
}

TEST(SceneEditing, DuplicateCopiesGroupsAndSingleMembers) {
  StudioScene s = sceneOf({{"A", 1}, {"B", 1}, {"C"}}, {1});
  // Selecting the group copies the group itself: the two new layers go on top of the scene in a
  // second group. Selecting a single member, as below, makes no new group.
  const QSet<QUuid> whole = s.duplicateLayers({groupID(1)});
  ASSERT_EQ(whole.size(), 2);
  ASSERT_EQ(s.groups.size(), 2u);
  EXPECT_EQ(order(s), "A,B,C,A,B");
  EXPECT_EQ(s.layers[3].group, s.groups[1].id);
  EXPECT_DOUBLE_EQ(s.layers[3].frame.x, s.layers[0].frame.x + 0.02);
  EXPECT_DOUBLE_EQ(s.layers[3].frame.y, s.layers[0].frame.y + 0.03);

  StudioScene single = sceneOf({{"A", 1}, {"B", 1}, {"C"}}, {1});
  single.duplicateLayers(select(single, {"A"}));
  EXPECT_EQ(order(single), "A,B,A,C");  // into the same group, above its topmost layer
  EXPECT_EQ(single.layers[2].group, groupID(1));
  EXPECT_EQ(single.groups.size(), 1u);
}
