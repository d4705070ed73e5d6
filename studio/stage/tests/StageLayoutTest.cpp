// The stage's arithmetic: monitor sizes, the side width, scroll steps and the hidden-layer count.

#include "engine/model/StudioScene.h"
#include "studio/stage/StageLayout.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::stage;

// Checks the stage's arithmetic as plain functions from numbers or a scene to a result, without
// widgets or a switcher. Most tests run a table of named cases, and SCOPED_TRACE puts the case
// name into a failure. The cases sit mainly at the limits, where a size, width or offset stops
// following its input.
TEST(StageLayoutTest, MonitorSizesFollowTheFormat) {
  struct Case {
    const char* name;
    OutputFormat format;
    QSizeF area;
    bool wide, vertical;
    double height, wideWidth, verticalWidth, total;
  };
  // Height-bound: 400 × 16/9 = 711.1. Width-bound: 800 × 9/16 = 450. With both monitors, 746.0 +
  // 236.0 leaves a gap of 18 in 1000. The height never drops below 120 here, so in the 10 wide
  // area the total is 213.3 + 67.5 + 18 = 298.8, wider than the area.
  const Case cases[] = {
      {"wide, height-bound", OutputFormat::wide, {1000, 400}, true, false, 400, 711.1, 0, 711.1},
      {"wide, width-bound", OutputFormat::wide, {800, 600}, true, false, 450, 800, 0, 800},
      {"tall", OutputFormat::tall, {1000, 600}, false, true, 600, 0, 337.5, 337.5},
      {"both", OutputFormat::both, {1000, 600}, true, true, 419.6, 746.0, 236.0, 1000},
      {"narrower than the gap", OutputFormat::both, {10, 600}, true, true, 120, 213.3, 67.5, 298.8},
      {"very low", OutputFormat::wide, {1000, 30}, true, false, 120, 213.3, 0, 213.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MonitorSizes s = monitorSizes(c.format, c.area);
    EXPECT_EQ(s.wideShown, c.wide);
    EXPECT_EQ(s.verticalShown, c.vertical);
    const double h = c.wide ? s.wide.height() : s.vertical.height();
    EXPECT_NEAR(h, c.height, 0.1);
    EXPECT_NEAR(s.wide.width(), c.wideWidth, 0.1);
    EXPECT_NEAR(s.vertical.width(), c.verticalWidth, 0.1);
    EXPECT_NEAR(s.totalWidth, c.total, 0.1);
  }
}

TEST(StageLayoutTest, SideWidthShowsWithinItsRange) {
  // Widths are held between 236 and 386, and one inside that range passes unchanged.
  EXPECT_EQ(sideWidthShown(500), 386);
  EXPECT_EQ(sideWidthShown(100), 236);
  EXPECT_EQ(sideWidthShown(300), 300);
}

TEST(StageLayoutTest, ScrollStepsStayWithinTheContent) {
  struct Case {
    const char* name;
    StripMetrics m;
    int direction;
    double target;
  };
  // The metrics are offset, content and view. From 2000 a full step would give 2604.8, so the
  // target stops at 3000 − 900 = 2100. Content of 500 in a view of 900 has no room to scroll and
  // stays at 0.
  const Case cases[] = {
      {"wide view steps most of a view", {0, 3000, 900}, 1, 604.8},
      {"narrow view steps one card", {0, 3000, 300}, 1, 158},
      {"never past the end", {2000, 3000, 900}, 1, 2100},
      {"never below 0", {100, 3000, 900}, -1, 0},
      {"content narrower than the view", {0, 500, 900}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(stripScrollTarget(c.m, c.direction, 144), c.target, 1e-9);
  }
}

TEST(StageLayoutTest, ArrowsShowOnlyWithMoreThanFourPointsToScroll) {
  EXPECT_FALSE(canScrollBack({4, 1000, 500}));
  EXPECT_TRUE(canScrollBack({5, 1000, 500}));
  // 495 + 500 leaves 5 of 1000 to scroll, while 496 leaves 4, which is not enough for an arrow.
  EXPECT_TRUE(canScrollForward({495, 1000, 500}));
  EXPECT_FALSE(canScrollForward({496, 1000, 500}));
  EXPECT_FALSE(canScrollBack({}));
  EXPECT_FALSE(canScrollForward({}));
}

TEST(StageLayoutTest, HiddenLayersCountOwnAndGroupVisibility) {
  StudioScene scene;
  LayerGroup shown{QUuid::createUuid(), QStringLiteral("A")};
  LayerGroup hidden{QUuid::createUuid(), QStringLiteral("B")};
  hidden.visible = false;
  scene.groups = {shown, hidden};
  const auto layer = [](bool visible, std::optional<QUuid> group) {
    Layer l = Layer::make(QStringLiteral("x"), LayerKind::Text{}, kWholeCanvas);
    l.visible = visible;
    l.group = group;
    return l;
  };
  // Two count as hidden: the second by its own flag and the third through its group. The last
  // names a group the scene lacks and counts as visible.
  scene.layers = {layer(true, std::nullopt), layer(false, std::nullopt), layer(true, hidden.id),
                  layer(true, shown.id), layer(true, QUuid::createUuid())};
  EXPECT_EQ(hiddenLayerCount(scene), 2);
}
