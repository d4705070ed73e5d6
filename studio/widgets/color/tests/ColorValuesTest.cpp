/*
 * Pins down the conversions between RGB, HSB, bytes and hex text at their edges: ties between
 * channels, values out of range, rounding and malformed input. Results are compared as bytes where
 * rounding is part of the contract, within 1e-12 for HSB parts, and exactly where other code
 * compares exactly.
 */
#include "studio/widgets/color/ColorValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellavo;

namespace {
// A colour as its four rounded channel bytes, so that two colours match when they would be stored
// alike, even if their doubles differ slightly.
struct Bytes {
  int r, g, b, a;
  bool operator==(const Bytes&) const = default;
};
Bytes bytes(const RGBA& c) { return {colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a)}; }
}  // namespace

TEST(HSB, FromRGB) {
  struct Case {
    const char* name;
    double r, g, b;
    HSB expected;
  };
  const double grey = 128 / 255.0;
  // Hue is a fraction of a full turn. Magenta has red as its maximum and (g - b) = -1, which gives
  // -1/6 and wraps to 5/6. Yellow ties red with green and comes to 1/6; cyan ties green with blue
  // and comes to 3/6. In the last case 1.5 and -0.2 are clamped to 1 and 0, leaving plain red.
  const Case cases[] = {
      {"red", 1, 0, 0, {0, 1, 1}},
      {"blue", 0, 0, 1, {2.0 / 3, 1, 1}},
      {"grey 128", grey, grey, grey, {0, 0, grey}},
      {"black", 0, 0, 0, {0, 0, 0}},
      {"magenta (negative remainder wrapped)", 1, 0, 1, {5.0 / 6, 1, 1}},
      {"yellow (red tested first)", 1, 1, 0, {1.0 / 6, 1, 1}},
      {"cyan (green before blue)", 0, 1, 1, {0.5, 1, 1}},
      {"out of range clamped", 1.5, -0.2, 0, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HSB v = HSB::fromRGB(c.r, c.g, c.b);
    EXPECT_NEAR(v.h, c.expected.h, 1e-12);
    EXPECT_NEAR(v.s, c.expected.s, 1e-12);
    EXPECT_NEAR(v.b, c.expected.b, 1e-12);
  }
  // Exact where a check compares exactly.
  EXPECT_EQ(HSB::fromRGB(1, 0, 0), (HSB{0, 1, 1}));
  EXPECT_EQ(HSB::fromRGB(grey, grey, grey).s, 0);
}

TEST(HSB, RoundTripOverTheGridIsByteEqualAndHueOneIsRed) {
  int misses = 0;
  // Steps of 17 give 16 values per channel, both ends included, so 4096 colours. Misses are
  // counted so that a fault gives one failure and not thousands. The alpha of 0.25 becomes 63.75
  // and rounds to 64.
  for (int r = 0; r <= 255; r += 17)
    for (int g = 0; g <= 255; g += 17)
      for (int b = 0; b <= 255; b += 17) {
        const RGBA back = HSB::fromRGB(r / 255.0, g / 255.0, b / 255.0).rgba(0.25);
        misses += !(bytes(back) == Bytes{r, g, b, 64});
      }
  EXPECT_EQ(misses, 0);
  // Hue 1 is the same point on the circle as hue 0.
  EXPECT_EQ(bytes(HSB{1, 1, 1}.rgba(1)), (Bytes{255, 0, 0, 255}));
}

TEST(ColorValues, ColorByte) {
  struct Case {
    double in;
    int out;
  };
  // Input is clamped and scaled by 255, with halves rounded up: 0.5 gives 127.5 and so 128.
  // Not-a-number gives 0.
  const Case cases[] = {{1.5, 255}, {-0.2, 0}, {0.5, 128}, {std::numeric_limits<double>::quiet_NaN(), 0},
                        {0, 0},     {1, 255},  {127.5 / 255, 128}};
  for (const Case& c : cases) EXPECT_EQ(colorByte(c.in), c.out) << c.in;
}

TEST(ColorValues, HexTexts) {
  EXPECT_EQ(hex6({1, 123 / 255.0, 44 / 255.0, 0.3}), "FF7B2C");
  EXPECT_EQ(hex8({10 / 255.0, 132 / 255.0, 1, 0.5}), "0A84FF80");
  EXPECT_EQ(hex8({2, -1, 0, 1}), "FF0000FF");
  // Unlike the bytes, the percentage is not clamped, so 1.2 reads as 120. 0.005 is half a percent
  // and rounds up to 1.
  EXPECT_EQ(alphaPercentText(0.5), "50");
  EXPECT_EQ(alphaPercentText(0), "0");
  EXPECT_EQ(alphaPercentText(1.2), "120");
  EXPECT_EQ(alphaPercentText(0.005), "1");
}

TEST(ColorValues, FromHex) {
  struct Case {
    const char* text;
    std::optional<Bytes> expected;
  };
  // Three, six or eight digits are accepted, after trimming blanks at the ends and one leading #.
  // A three-digit text doubles each digit, so "f80" is 255, 136, 0. A sign, a second # or a blank
  // inside the text refuses it.
  const Case cases[] = {
      {"#ff7b2c", Bytes{255, 123, 44, 255}},
      {"f80", Bytes{255, 136, 0, 255}},
      {"0A84FF80", Bytes{10, 132, 255, 128}},
      {"  ff7b2c\n", Bytes{255, 123, 44, 255}},
      {"FFFFFF", Bytes{255, 255, 255, 255}},
      {"zzzzzz", std::nullopt},
      {"12345", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"abcd", std::nullopt},
      {"# ff7b2c", std::nullopt},
      {"##ff7b2c", std::nullopt},
      {"+ff7b2c", std::nullopt},
      {"ff 7b2c", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = fromHex(QString::fromUtf8(c.text));
    // Must be an assertion: with the two in agreement, the expected value can be dereferenced
    // below.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (parsed) {
      EXPECT_EQ(bytes(*parsed), *c.expected);
    }
  }
  EXPECT_EQ(fromHex("FFFFFF")->r, 1.0);  // white is exactly 1
}
