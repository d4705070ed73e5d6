/*
 * Checks the operations that reorder, align and scale the layers of a scene. Each test builds a
 * small scene with fixed ids, runs an operation on ids looked up by name, and compares the names
 * in order or the frames. Layers are listed from bottom to top, so the last name is the one in
 * front. Groups limit or widen what an operation moves, and locks hold a layer in place when
 * aligning but not when scaling.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::testing;

namespace {

// Group 0 means no group, so tests number their groups from 1.
struct Spec { const char* name; int group = 0; NRect frame{0.1, 0.1, 0.1, 0.1}; };

// The offset keeps group ids apart from layer ids, which count up from 1. This matters because
// alignUnit and alignLayers take either sort of id.
QUuid groupID(int n) { return fixedID(100 + n); }

// Groups are listed separately from the layers that name them, so a test can also have a group
// without members. A group used by a layer must be in that list too.
StudioScene sceneOf(std::initializer_list<Spec> specs, std::initializer_list<int> groups = {}) {
  StudioScene s;
  int i = 0;
  for (const Spec& spec : specs) {
    Layer l = layer(++i, QString::fromLatin1(spec.name), LayerKind::Shape{}, spec.frame);
    if (spec.group) l.group = groupID(spec.group);
    s.layers.push_back(l);
  }
  for (int g : groups) s.groups.push_back(LayerGroup{groupID(g), QStringLiteral("g%1").arg(g), true, false});
  return s;
}

QUuid idOf(const StudioScene& s, const char* name) {
  for (const Layer& l : s.layers)
    if (l.name == QLatin1String(name)) return l.id;
  // An id that no layer in these scenes has, so a name not found gives a valid id that matches
  // nothing. The anchor Z below depends on this.
  return fixedID(12345);
}

using Membership = StudioScene::Membership;

}  // namespace

TEST(LayerStacking, BoundsOfLayers) {
  // A covers x 0.1 to 0.4 and y 0.2 to 0.3, B covers x 0.5 to 0.6 and y 0.1 to 0.6. Together they
  // span 0.1 to 0.6 both ways, hence the width and height of 0.5. Naming A twice makes no
  // difference.
  const StudioScene s = sceneOf({{"A", 0, {0.1, 0.2, 0.3, 0.1}}, {"B", 0, {0.5, 0.1, 0.1, 0.5}}});
  const auto both = s.boundsOfLayers({idOf(s, "B"), idOf(s, "A"), idOf(s, "A")});
  ASSERT_TRUE(both);
  EXPECT_DOUBLE_EQ(both->x, 0.1);
  EXPECT_DOUBLE_EQ(both->y, 0.1);
  EXPECT_DOUBLE_EQ(both->w, 0.5);
  EXPECT_DOUBLE_EQ(both->h, 0.5);
  // With no layer found there is no box at all, rather than an empty one at the origin.
  EXPECT_FALSE(s.boundsOfLayers({fixedID(77)}));
  EXPECT_FALSE(s.boundsOfLayers({}));
}

TEST(LayerStacking, MoveLayers) {
  struct Case { const char* what; std::vector<const char*> ids; const char* before; Membership membership; const char* order; };
  // The moved layers are taken out first and then put back directly above the anchor: without A
  // the order is B,C,D, and A goes in after C. If the anchor is missing, unknown or itself moved,
  // they go to the bottom.
  const Case cases[] = {
      {"onto the row of X: directly above it", {"A"}, "C", Membership{Membership::Keep{}}, "B,C,A,D"},
      {"below the last row: to the bottom", {"D"}, nullptr, Membership{Membership::Keep{}}, "D,A,B,C"},
      {"anchor that is itself moved: to the bottom", {"C"}, "C", Membership{Membership::Keep{}}, "C,A,B,D"},
      {"anchor not in the scene: to the bottom", {"C"}, "Z", Membership{Membership::Keep{}}, "C,A,B,D"},
      {"two layers keep their order among themselves", {"A", "B"}, "D", Membership{Membership::Keep{}}, "C,D,A,B"},
      {"nothing to move", {}, "A", Membership{Membership::Keep{}}, "A,B,C,D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StudioScene s = sceneOf({{"A"}, {"B"}, {"C"}, {"D"}});
    std::vector<QUuid> ids;
    for (const char* n : c.ids) ids.push_back(idOf(s, n));
    // No name gives no anchor, while an unknown name gives an anchor that is not in the scene.
    // Both must end at the bottom.
    s.moveLayers(ids, c.before ? std::optional<QUuid>(idOf(s, c.before)) : std::nullopt, c.membership);
    EXPECT_EQ(order(s), QString::fromLatin1(c.order));
  }
}

TEST(LayerStacking, MoveLayersSetsOrKeepsGroups) {
  StudioScene s = sceneOf({{"A", 1}, {"B", 1}, {"C"}}, {1});
  // Set without an id takes the layers out of their group, whereas Keep would leave them in it.
  s.moveLayers({idOf(s, "A"), idOf(s, "B")}, idOf(s, "C"), Membership{Membership::Set{}});
  EXPECT_EQ(order(s), "C,A,B");
  EXPECT_FALSE(s.layers[1].group);
  EXPECT_FALSE(s.layers[2].group);
  EXPECT_TRUE(s.groups.empty());  // emptied by the move, gone after tidying

  StudioScene t = sceneOf({{"A", 1}, {"B"}, {"C"}}, {1});
  // C joins group 1 as it lands above A, so the members stand next to each other.
  t.moveLayers({idOf(t, "C")}, idOf(t, "A"), Membership{Membership::Set{groupID(1)}});
  EXPECT_EQ(order(t), "A,C,B");
  EXPECT_EQ(t.layers[1].group, groupID(1));
}

TEST(LayerStacking, FrontAndBack) {
  struct Case { const char* what; std::vector<Spec> specs; std::vector<int> groups; std::vector<const char*> selected; bool front; const char* order; };
  // If the selection lies within one group, layers move only inside it: Y goes below X but stays
  // above P. With a loose layer in the selection they move through the whole scene. X and L then
  // go to the top, giving Y,M,X,L, and Y is drawn up to X to keep the group together, which gives
  // M,Y,X,L.
  const std::vector<Case> cases = {
      {"front", {{"A"}, {"B"}, {"C"}, {"D"}}, {}, {"B"}, true, "A,C,D,B"},
      {"back", {{"A"}, {"B"}, {"C"}, {"D"}}, {}, {"B"}, false, "B,A,C,D"},
      {"front inside a group", {{"X", 1}, {"Y", 1}, {"Z", 1}}, {1}, {"X"}, true, "Y,Z,X"},
      {"back inside a group", {{"X", 1}, {"Y", 1}, {"Z", 1}}, {1}, {"Z"}, false, "Z,X,Y"},
      {"back inside a group above other layers", {{"P"}, {"X", 1}, {"Y", 1}, {"Q"}}, {1}, {"Y"}, false, "P,Y,X,Q"},
      {"front of a group member and a loose layer: both to the top, the group gathers",
       {{"X", 1}, {"L"}, {"Y", 1}, {"M"}}, {1}, {"X", "L"}, true, "M,Y,X,L"},
      {"everything selected", {{"A"}, {"B"}}, {}, {"A", "B"}, true, "A,B"},
      {"nothing selected", {{"A"}, {"B"}}, {}, {}, true, "A,B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scene is built by hand because sceneOf takes initializer lists, which cannot be made
    // from the vectors of a table row.
    StudioScene s;
    int i = 0;
    for (const Spec& spec : c.specs) {
      Layer l = layer(++i, QString::fromLatin1(spec.name), LayerKind::Shape{}, spec.frame);
      if (spec.group) l.group = groupID(spec.group);
      s.layers.push_back(l);
    }
    for (int g : c.groups) s.groups.push_back(LayerGroup{groupID(g), "g", true, false});
    Selection sel;
    for (const char* n : c.selected) sel.insert(idOf(s, n));
    s.moveToFrontOrBack(sel, c.front);
    EXPECT_EQ(order(s), QString::fromLatin1(c.order));
  }
}

TEST(LayerStacking, AlignUnits) {
  const StudioScene s = sceneOf({{"A", 1}, {"B"}, {"C", 1}}, {1, 2});
  // A group's id stands for its members in scene order, a layer's id for that layer alone. A group
  // without members gives an empty list.
  EXPECT_EQ(s.alignUnit(groupID(1)), (std::vector<QUuid>{idOf(s, "A"), idOf(s, "C")}));
  EXPECT_TRUE(s.alignUnit(groupID(2)).empty());
  EXPECT_EQ(s.alignUnit(idOf(s, "B")), std::vector<QUuid>{idOf(s, "B")});
}

// A single layer is aligned to the canvas, which runs from 0 to 1, and several to the box around
// them. For one layer 0.2 wide, right means 1 - 0.2 = 0.8. The pair spans 0.1 to 0.8, so right
// puts A at 0.6, and its middle of 0.45 puts A at 0.35 and B at 0.3.
TEST(LayerStacking, AlignLayers) {
  using Align = StudioScene::Align;
  struct Case { const char* what; Align edge; NRect a; NRect b; bool both; NRect wantA; NRect wantB; };
  const NRect a0{0.3, 0.2, 0.2, 0.1};
  const Case cases[] = {
      {"one layer right to the canvas", Align::right, a0, {}, false, {0.8, 0.2, 0.2, 0.1}, {}},
      {"one layer centred vertically", Align::vCenter, a0, {}, false, {0.3, 0.45, 0.2, 0.1}, {}},
      {"one layer left", Align::left, a0, {}, false, {0, 0.2, 0.2, 0.1}, {}},
      {"one layer to the bottom", Align::bottom, a0, {}, false, {0.3, 0.9, 0.2, 0.1}, {}},
      {"two layers right", Align::right, {0.1, 0.1, 0.2, 0.1}, {0.5, 0.4, 0.3, 0.1}, true, {0.6, 0.1, 0.2, 0.1}, {0.5, 0.4, 0.3, 0.1}},
      {"two layers top", Align::top, {0.1, 0.1, 0.2, 0.1}, {0.5, 0.4, 0.3, 0.1}, true, {0.1, 0.1, 0.2, 0.1}, {0.5, 0.1, 0.3, 0.1}},
      {"two layers centred", Align::hCenter, {0.1, 0.1, 0.2, 0.1}, {0.5, 0.4, 0.3, 0.1}, true, {0.35, 0.1, 0.2, 0.1}, {0.3, 0.4, 0.3, 0.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StudioScene s = sceneOf({{"A", 0, c.a}, {"B", 0, c.b}});
    Selection sel{idOf(s, "A")};
    if (c.both) sel.insert(idOf(s, "B"));
    s.alignLayers(sel, c.edge);
    // When B is not selected it is compared with its starting frame, so a layer outside the
    // selection must not move.
    for (const auto& [got, want] : {std::pair{s.layers[0].frame, c.wantA}, std::pair{s.layers[1].frame, c.both ? c.wantB : c.b}}) {
      EXPECT_NEAR(got.x, want.x, 1e-12);
      EXPECT_NEAR(got.y, want.y, 1e-12);
      EXPECT_NEAR(got.w, want.w, 1e-12);
      EXPECT_NEAR(got.h, want.h, 1e-12);
    }
  }
}

TEST(LayerStacking, AlignmentMovesGroupsWholeAndLeavesLockedLayers) {
  // A locked layer stays but still widens the reference box.
  StudioScene s = sceneOf({{"A", 0, {0.1, 0.1, 0.2, 0.1}}, {"B", 0, {0.5, 0.4, 0.3, 0.1}}});
  s.layers[1].locked = true;
  s.alignLayers({idOf(s, "A"), idOf(s, "B")}, StudioScene::Align::right);
  // The right edge comes from the locked B, at 0.5 + 0.3 = 0.8, so A goes to 0.6. Aligned alone to
  // the canvas, it would go to 0.8.
  EXPECT_NEAR(s.layers[0].frame.x, 0.6, 1e-12);
  EXPECT_NEAR(s.layers[1].frame.x, 0.5, 1e-12);

  // A group aligns as one piece to the canvas; its locked member counts in the box but stays.
  StudioScene g = sceneOf({{"A", 1, {0.1, 0.1, 0.2, 0.1}}, {"B", 1, {0.3, 0.4, 0.2, 0.1}}, {"C", 1, {0.2, 0.2, 0.1, 0.1}}}, {1});
  g.layers[2].locked = true;
  g.alignLayers({groupID(1)}, StudioScene::Align::left);
  // The group's box starts at 0.1, so its unlocked members both shift by -0.1 and keep their
  // distance from each other.
  EXPECT_NEAR(g.layers[0].frame.x, 0.0, 1e-12);
  EXPECT_NEAR(g.layers[1].frame.x, 0.2, 1e-12);
  EXPECT_NEAR(g.layers[2].frame.x, 0.2, 1e-12);

  // A group locked as a whole does not move; ids that match nothing change nothing.
  StudioScene locked = g;
  locked.groups[0].locked = true;
  // Copied after the lock is set, so that only the two calls below could make a difference.
  const StudioScene before = locked;
  locked.alignLayers({groupID(1)}, StudioScene::Align::right);
  locked.alignLayers({fixedID(4242)}, StudioScene::Align::right);
  EXPECT_EQ(locked, before);
}

TEST(LayerStacking, ScaleLayers) {
  StudioScene s;
  s.layers.push_back(layer(1, "T", LayerKind::Text{"a", TextStyle{}}, NRect{0.1, 0.1, 0.2, 0.1}));
  s.layers.push_back(layer(2, "C", LayerKind::Clock{"HH:mm", TextStyle{}}, NRect{0.2, 0.2, 0.1, 0.1}));
  s.layers.push_back(layer(3, "I", LayerKind::Image{"/a"}, NRect{0.3, 0.3, 0.1, 0.1}));
  s.layers.push_back(layer(4, "Out", LayerKind::Image{"/b"}, NRect{0.4, 0.4, 0.1, 0.1}));
  s.layers[2].locked = true;
  s.layers[2].rotation = 30;
  // Holds the frame and text size of each layer as the scaling began. Layer 4 has no entry and
  // must therefore stay as it is.
  QHash<QUuid, StudioScene::ScaleStart> starts;
  starts.insert(fixedID(1), {NRect{0.1, 0.1, 0.2, 0.1}, 40.0});
  starts.insert(fixedID(2), {NRect{0.2, 0.2, 0.1, 0.1}, 25.0});
  starts.insert(fixedID(3), {NRect{0.3, 0.3, 0.1, 0.1}, 40.0});  // an image has no text size to scale
  const StudioScene before = s;
  s.scaleLayers(starts, NRect{0, 0, 0, 0.5}, NRect{0, 0, 1, 1});  // a start box of no width changes nothing
  EXPECT_EQ(s, before);
  // The box doubles in both directions from the origin, so each start frame doubles too. The text
  // sizes come from the start values, 40 to 80 and 25 to 50, and not from the size that the
  // layers' styles hold.
  s.scaleLayers(starts, NRect{0, 0, 0.5, 0.5}, NRect{0, 0, 1, 1});
  EXPECT_EQ(s.layers[0].frame, (NRect{0.2, 0.2, 0.4, 0.2}));
  EXPECT_EQ(s.layers[0].kind.textStyle()->size, 80);
  EXPECT_EQ(s.layers[1].kind.textStyle()->size, 50);
  EXPECT_EQ(s.layers[2].frame, (NRect{0.6, 0.6, 0.2, 0.2}));  // locks are not consulted
  EXPECT_EQ(s.layers[2].rotation, 30);
  EXPECT_EQ(s.layers[3], before.layers[3]);
  // Each call works from the start frames, so repeating it changes nothing.
  const StudioScene once = s;
  s.scaleLayers(starts, NRect{0, 0, 0.5, 0.5}, NRect{0, 0, 1, 1});
  EXPECT_EQ(s, once);

  struct Case { double size; double sx; double want; };
  // The scaled size is rounded to a whole number, halves upwards, and kept between 8 and 600. So
  // 25 x 0.5 = 12.5 becomes 13, 5 x 1.2 = 6 becomes 8, and 500 x 1.5 = 750 becomes 600.
  const Case sizes[] = {{40, 2, 80}, {5, 1.2, 8}, {500, 1.5, 600}, {25, 0.5, 13}, {26.5, 1, 27}, {100, 0.01, 8}};
  for (const Case& c : sizes) {
    StudioScene t;
    t.layers.push_back(layer(1, "T", LayerKind::Text{"a", TextStyle{}}, NRect{0, 0, 0.1, 0.1}));
    QHash<QUuid, StudioScene::ScaleStart> one;
    one.insert(fixedID(1), {NRect{0, 0, 0.1, 0.1}, c.size});
    // Only the width changes here, which shows that the text size follows the width factor and not
    // the height.
    t.scaleLayers(one, NRect{0, 0, 1, 1}, NRect{0, 0, c.sx, 1});
    EXPECT_EQ(t.layers[0].kind.textStyle()->size, c.want) << c.size << " x " << c.sx;
  }
}
