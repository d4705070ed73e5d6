/*
 * Checks the basic rules of the scene's values: what a new layer, background and text style
 * contain, when two values are equal, and how a group affects its layers. The tests compare plain
 * values and need no drawing or files.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::testing;

TEST(SceneDocument, NewLayerAndBackgroundDefaults) {
  const Layer l = Layer::make("Kamera", LayerKind::Source{"cam:1"}, NRect{0.1, 0.2, 0.3, 0.4});
  EXPECT_FALSE(l.id.isNull());
  // The same arguments still give a new id each time, so ids can tell equal-looking layers apart.
  EXPECT_NE(l.id, Layer::make("Kamera", LayerKind::Source{"cam:1"}, kWholeCanvas).id);
  EXPECT_TRUE(l.visible);
  EXPECT_FALSE(l.locked);
  EXPECT_EQ(l.opacity, 1);
  EXPECT_EQ(l.cornerRadius, 0);
  EXPECT_EQ(l.borderWidth, 0);
  EXPECT_EQ(l.borderColor, (RGBA{1, 1, 1, 1}));
  EXPECT_FALSE(l.shadow);
  EXPECT_EQ(l.fit, Layer::Fit::fill);
  EXPECT_EQ(l.crop, (NRect{0, 0, 1, 1}));
  // One condition covers all the optional members: a single one that is set makes it true. A
  // failure does not say which.
  EXPECT_FALSE(l.circle || l.group || l.backdrop || l.matte || l.look || l.lens || l.shader || l.rotation ||
               l.motion || l.enter || l.vertical);

  const Background b;
  EXPECT_EQ(b.kind, Background::Kind::color);
  EXPECT_EQ(b.color, (RGBA{0, 0, 0, 1}));
  // Compared exactly, so the literal carries all the digits that the stored double needs.
  EXPECT_EQ(b.color2.r, 0.10980392156862745);
  EXPECT_EQ(b.color2.g, 0.10980392156862745);
  EXPECT_EQ(b.color2.b, 0.1568627450980392);
  EXPECT_EQ(b.color2.a, 1);
  EXPECT_EQ(b.angle, 90);
  EXPECT_FALSE(b.imagePath || b.shaderPath || b.motion || b.itemID || b.itemNumbers);

  const TextStyle t;
  EXPECT_EQ(t.size, 64);
  EXPECT_EQ(t.weight, TextStyle::Weight::semibold);
  EXPECT_EQ(t.align, TextStyle::Align::leading);
  EXPECT_EQ(t.vertical, TextStyle::Align::center);
  EXPECT_TRUE(t.shadow);
  EXPECT_FALSE(t.uppercase);
}

TEST(SceneDocument, EqualityCoversOrderAndEveryField) {
  const StudioScene a = fixtureScenes().front().second;
  StudioScene reordered = a;
  std::swap(reordered.layers[0], reordered.layers[1]);
  EXPECT_NE(a, reordered);

  StudioScene vertical = a;
  // An empty placement counts as present, so it already makes the layer differ from one without.
  vertical.layers[0].vertical = VerticalPlacement{};
  EXPECT_NE(a, vertical);

  // Cases carry their payload: the same text under another case is another kind.
  EXPECT_NE(LayerKind(LayerKind::Source{"x"}), LayerKind(LayerKind::Image{"x"}));
  EXPECT_EQ(LayerKind(LayerKind::Source{"x"}), LayerKind(LayerKind::Source{"x"}));
  EXPECT_NE(LayerKind(LayerKind::Text{"x", TextStyle{}}), LayerKind(LayerKind::Clock{"x", TextStyle{}}));
}

TEST(SceneDocument, ShownAndLockedFollowTheGroup) {
  StudioScene s;
  // The group is hidden and locked, while the layer put in it has neither flag of its own.
  s.groups = {LayerGroup{fixedID(1), "g", false, true}};
  Layer inHidden = layer(2, "a", LayerKind::Image{"/a"}, kWholeCanvas);
  inHidden.group = fixedID(1);
  Layer orphan = layer(3, "b", LayerKind::Image{"/b"}, kWholeCanvas);
  orphan.group = fixedID(99);  // names no group
  Layer hidden = layer(4, "c", LayerKind::Image{"/c"}, kWholeCanvas);
  hidden.visible = false;
  s.layers = {inHidden, orphan, hidden};
  // A layer is shown only if both it and its group are visible, and the group's lock is enough to
  // lock it. A group id that matches no group has no effect, so the orphan is shown and unlocked.
  EXPECT_FALSE(s.isLayerShown(s.layers[0]));
  EXPECT_TRUE(s.isLayerLocked(s.layers[0]));
  EXPECT_TRUE(s.isLayerShown(s.layers[1]));
  EXPECT_FALSE(s.isLayerLocked(s.layers[1]));
  EXPECT_FALSE(s.isLayerShown(s.layers[2]));
}
