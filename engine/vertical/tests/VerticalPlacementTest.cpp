// Edits on the derived tall copy come back as hand placements, only for the
// layers that actually moved.

#include "engine/vertical/VerticalPlacement.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

Layer shape(const QString& name, NRect frame) { return Layer::make(name, LayerKind::Shape{}, frame); }

// Two shapes well apart, so that one can be moved while the other shows that its neighbour stays
// untouched.
StudioScene wideScene() {
  StudioScene s;
  s.layers = {shape("A", {0.1, 0.1, 0.2, 0.2}), shape("B", {0.6, 0.6, 0.3, 0.2})};
  return s;
}

StudioScene tallOf(const StudioScene& wide) {
  return VerticalLayout::derive(wide, VerticalLayout::Style::automatic, VerticalLayout::wholePicture, 0);
}

// Null when no layer has the name. The pointer goes into the scene's own vector, so adding a layer
// may invalidate it.
Layer* named(StudioScene& s, const QString& name) {
  for (Layer& l : s.layers)
    if (l.name == name) return &l;
  return nullptr;
}

TEST(VerticalPlacementTest, OnlyLayersMovedPastTheThresholdBecomeHandPlaced) {
  struct Case {
    double dx, dy;
    bool stored;
  };
  // The offsets bracket the threshold from both sides: 0.0002 + 0.0002 and 0.0003 + 0.0001 stay
  // below it, 0.0006 on one axis passes. They fit a limit on the sum as well as one on the larger
  // axis.
  const Case cases[] = {{0.0002, 0.0002, false}, {0.0006, 0, true}, {0.0003, 0.0001, false}, {0.1, -0.05, true}};
  for (const Case& c : cases) {
    // Built anew for each case, since a placement stored by one sync would carry into the next
    // derivation.
    StudioScene wide = wideScene();
    StudioScene tall = tallOf(wide);
    ASSERT_NE(named(tall, "A"), nullptr);
    named(tall, "A")->frame.x += c.dx;
    named(tall, "A")->frame.y += c.dy;
    const NRect moved = named(tall, "A")->frame;
    syncVerticalPlacement(tall, wide, VerticalLayout::Style::automatic);
    EXPECT_EQ(named(wide, "B")->vertical, std::nullopt) << c.dx;
    EXPECT_EQ(named(wide, "A")->frame, wideScene().layers[0].frame);  // the wide layout never moves
    if (c.stored) {
      ASSERT_TRUE(named(wide, "A")->vertical) << c.dx;
      EXPECT_EQ(named(wide, "A")->vertical->frame, moved);
      EXPECT_EQ(named(wide, "A")->vertical->hidden, std::nullopt);
    } else {
      EXPECT_EQ(named(wide, "A")->vertical, std::nullopt) << c.dx;
    }
  }
}

TEST(VerticalPlacementTest, KeepsTheHiddenFlagAndSkipsLayersGoneOrLeftOut) {
  StudioScene wide = wideScene();
  // A placement without a frame; the flag is an explicit false, which must not come back as unset.
  wide.layers[0].vertical = VerticalPlacement{std::nullopt, false};
  StudioScene tall = tallOf(wide);
  named(tall, "A")->frame.y += 0.1;
  Layer ghost = shape("ghost", {0, 0, 0.5, 0.5});  // in the tall copy only
  tall.layers.push_back(ghost);
  const StudioScene before = wide;
  syncVerticalPlacement(tall, wide, VerticalLayout::Style::automatic);
  ASSERT_TRUE(named(wide, "A")->vertical);
  EXPECT_EQ(named(wide, "A")->vertical->hidden, std::optional<bool>(false));
  // An equal count shows that the ghost was not added to the wide scene.
  EXPECT_EQ(wide.layers.size(), before.layers.size());

  // A hand-placed layer left alone keeps its placement; an unchanged tall copy changes nothing.
  const StudioScene placed = wide;
  // The tall copy is derived again from the scene that now holds A's placement, so nothing in it
  // has moved; comparing whole scenes also catches a placement newly given to B.
  syncVerticalPlacement(tallOf(wide), wide, VerticalLayout::Style::automatic);
  EXPECT_EQ(wide, placed);
}

}  // namespace
}  // namespace pellavo
