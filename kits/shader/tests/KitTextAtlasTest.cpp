/*
 * Checks the numbers KitTextAtlas::make gives for a text, and how its cache grows. The first test
 * runs a table of requests and compares letter count, columns, cell sizes and picture extents. The
 * second reads the layout of two letters and then counts cache entries, so its calls depend on
 * their order.
 */
#include "kits/shader/KitTextAtlas.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using Request = KitTextAtlas::Request;

TEST(KitTextAtlas, SizesCellsAndCounts) {
  struct Case {
    const char* name;
    std::optional<Request> request;
    double height;
    std::array<float, 3> info;  // n, columns, C
    int rows;
  };
  // The letter count stops at 32 and the columns at 8, so forty letters fill 32 / 8 = 4 rows and
  // nine need 2. The emoji and its skin tone modifier count as one letter, which makes 2 with the
  // A.
  const Case cases[] = {
      {"no request at 100", std::nullopt, 100, {0, 1, 6}, 0},
      {"no request at 1080", std::nullopt, 1080, {0, 1, 65}, 0},
      {"size 0.5 as 0.3", Request{"A", "Inter", 0.5}, 100, {1, 1, 30}, 1},
      {"size 0 as 0.02, C at least 6", Request{"A", "Inter", 0}, 100, {1, 1, 6}, 1},
      {"three letters", Request{"ABC", "Inter", 0.1}, 200, {3, 3, 20}, 1},
      {"nine letters", Request{"ABCDEFGHI", "Inter", 0.1}, 200, {9, 8, 20}, 2},
      {"forty letters", Request{QString(40, u'W'), "Inter", 0.1}, 200, {32, 8, 20}, 4},
      {"emoji with modifier", Request{QString::fromUtf8("A\U0001F44D\U0001F3FD"), "AvenirNext-Bold", 0.1}, 200,
       {2, 2, 20}, 1},
  };
  for (const Case& c : cases) {
    const auto atlas = KitTextAtlas::make(c.request, c.height);
    EXPECT_EQ(atlas.info[0], c.info[0]) << c.name;
    EXPECT_EQ(atlas.info[1], c.info[1]) << c.name;
    EXPECT_EQ(atlas.info[2], c.info[2]) << c.name;
    // The other measures follow from C. With C = 20 a cell is 32 by 38 with 9 for the third, so
    // nine letters need 8 x 32 = 256 by 2 x 38 = 76 pixels.
    const double cap = c.info[2];
    EXPECT_EQ(atlas.more[1], std::lround(1.6 * cap)) << c.name;
    EXPECT_EQ(atlas.more[2], std::lround(1.9 * cap)) << c.name;
    EXPECT_EQ(atlas.more[3], std::lround(0.45 * cap)) << c.name;
    if (c.rows > 0) {
      EXPECT_EQ(atlas.glyphs.extent().width(), c.info[1] * atlas.more[1]) << c.name;
      EXPECT_EQ(atlas.glyphs.extent().height(), c.rows * atlas.more[2]) << c.name;
      EXPECT_EQ(atlas.soft.extent(), atlas.glyphs.extent()) << c.name;
    } else {
      EXPECT_EQ(atlas.info[3], 0) << c.name;
    }
  }
}

TEST(KitTextAtlas, LayoutAndCache) {
  // The cache outlives a test, so the exact counts below need an empty start.
  KitTextAtlas::clearCache();
  const Request request{"AB", "Inter", 0.1};
  const auto atlas = KitTextAtlas::make(request, 1080);
  // Four floats a letter: the second letter's centre and width are at 4 and 5.
  ASSERT_EQ(atlas.layout.size(), 8u);
  EXPECT_FLOAT_EQ(atlas.layout[0], atlas.layout[1] / 2) << "first centre is half its width";
  EXPECT_NEAR(atlas.info[3], atlas.layout[1] + atlas.layout[5], 1e-5) << "line width is the sum of the advances";
  EXPECT_NEAR(atlas.layout[4], atlas.layout[1] + atlas.layout[5] / 2, 1e-5);
  KitTextAtlas::make(request, 1920);
  EXPECT_EQ(KitTextAtlas::cacheSize(), 2) << "two frame heights, two entries";
  KitTextAtlas::make(request, 1080);
  EXPECT_EQ(KitTextAtlas::cacheSize(), 2);
  for (int k = 0; k < 7; ++k) KitTextAtlas::make(Request{QString::number(k), "Inter", 0.1}, 100);
  EXPECT_EQ(KitTextAtlas::cacheSize(), 9);
  KitTextAtlas::make(Request{"tenth", "Inter", 0.1}, 100);
  EXPECT_EQ(KitTextAtlas::cacheSize(), 1) << "emptied whole at its limit";
}

}  // namespace
}  // namespace pellavo
