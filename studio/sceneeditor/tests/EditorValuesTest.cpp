// The align commands, the rotation control's snapping and the editor's column widths.

#include "engine/sceneedits/EditorValues.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(EditorValuesTest, SnapAngleSnapsNearTheMarksThenWraps) {
  struct Case {
    double in;
    std::optional<double> out;
  };
  // Only angles less than 3 degrees from 0, ±90 or ±180 snap: 2.9 becomes 0, stored as nullopt,
  // while 3 stays. Others round to whole degrees, halves away from zero. Marks are checked before
  // wrapping, so 268 becomes -92 instead of snapping to 270.
  const Case cases[] = {{2.9, std::nullopt}, {3, 3},     {-2.5, std::nullopt}, {87.5, 90},  {93, 93},
                        {-91, -90},          {-179, 180}, {181.5, 180},        {45.5, 46},  {-45.5, -46},
                        {270, -90},          {268, -92},  {360, std::nullopt}, {358, -2},   {271, -89}};
  for (const Case& c : cases) EXPECT_EQ(snapRotationAngle(c.in), c.out) << c.in;
}

TEST(EditorValuesTest, ColumnWidthsGiveWayInOrder) {
  struct Case {
    double width, preferred;
    EditorColumns out;
  };
  // Two points of the width go to neither column: 248 + 862 + 288 = 1398 of 1400. At 1000 the left
  // column shrinks to 210 to keep the middle at 500. The right column stays within 270 to 460. At
  // 500 the middle stops at 120, so the columns add up to 580 and exceed the width.
  const Case cases[] = {{1400, 288, {248, 862, 288}}, {1000, 288, {210, 500, 288}}, {900, 400, {190, 438, 270}},
                        {700, 288, {190, 238, 270}},  {500, 288, {190, 120, 270}},  {2000, 600, {248, 1290, 460}},
                        {1400, 100, {248, 880, 270}}};
  for (const Case& c : cases) EXPECT_EQ(editorColumnWidths(c.width, c.preferred), c.out) << c.width << "/" << c.preferred;
}

TEST(EditorValuesTest, AlignOptionsListHorizontalCommandsFirst) {
  const std::vector<AlignBar::Option> options = AlignBar::options();
  ASSERT_EQ(options.size(), 6u);
  using A = StudioScene::Align;
  const A order[] = {A::left, A::hCenter, A::right, A::top, A::vCenter, A::bottom};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(options[i].value, order[i]);
  EXPECT_EQ(options[0].symbol, "align.horizontal.left");
  EXPECT_EQ(options[0].label, localized("Sola hizala"));
}

}  // namespace
}  // namespace pellavo
