/*
 * Checks single colour grading steps, from their JSON to the colour they give and the messages
 * they cause. readStep parses one JSON object as if it stood at grade[0] and returns the step
 * together with the report the parser wrote to. The tests then either run a colour through the
 * step or compare the report's text word for word. Curve tables are also built directly, without
 * JSON, to check their shape between the given points.
 */
#include "kits/looks/KitLook.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// Each instance makes its own report, so findings don't carry over from one case to the next. The
// report is shared because the KitObject built in readStep writes to it too.
struct ReadStep {
  ColorStepRef step;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  QStringList findings() const {
    QStringList out;
    for (const KitIssue& i : report->issues) out << toString(i.level) + " " + i.path + ": " + i.message;
    return out;
  }
};

// With no resolver a lut step can't look its file up, so the parser warns instead of failing. The
// step is null when the JSON gives nothing usable.
ReadStep readStep(const char* json, const KitAssetLookup* resolve = nullptr) {
  ReadStep r;
  KitObject object(QJsonDocument::fromJson(json).object(), QStringLiteral("grade[0]"), r.report);
  KitLook::Parsed parsed;
  r.step = KitLook::step(object, resolve, parsed);
  return r;
}

LookRGB gray(float v) { return {v, v, v}; }

TEST(KitLookSteps, FunctionsGiveTheirValues) {
  // The luma of the warm gains: 0.2594 + 0.7152 + 0.0563 = 1.0309. Dividing each gain by it leaves
  // the weighted sum at 1, so warming a gray tints it without changing its linear luma.
  const float warmSum = 0.2126f * 1.22f + 0.7152f * 1 + 0.0722f * 0.78f;
  // Gains act on linear light: decode with power 2.2, multiply, encode with 1/2.2. One stop on 0.5
  // gives 0.5 × 2^0.4545, about 0.685, not 1.
  auto linear = [](float v, float gain) { return std::pow(std::pow(v, 2.2f) * gain, 0.45454544f); };
  struct Case {
    const char* json;
    LookRGB in, out;
  };
  // Contrast is a power curve round the pivot: 0.5 × (0.25 / 0.5)² = 0.125, where a straight line
  // would give 0. Shoulder mirrors gamma: 1 − (1 − 0.5)² = 0.75. Mono divides by the sum of its
  // weights, (0.9 + 0.3 + 0) / 3 = 0.4, but weights that sum to 0 are used as they are: 0.9 − 0.3
  // = 0.6. Opacity mixes with the input: halfway between 0.5 and 0.25 is 0.375. The midtones range
  // leaves 0.05 and 0.95 alone and acts fully at 0.5.
  const Case cases[] = {
      {R"({"op": "contrast", "amount": 1})", {0.2f, 0.5f, 0.9f}, {0.2f, 0.5f, 0.9f}},
      {R"({"op": "contrast", "amount": 1, "luma": true})", {0.2f, 0.5f, 0.9f}, {0.2f, 0.5f, 0.9f}},
      {R"({"op": "contrast", "amount": 2, "pivot": 0.5})", gray(0.25f), gray(0.125f)},
      {R"({"op": "exposure", "stops": 1})", gray(0.5f), gray(linear(0.5f, 2))},
      {R"({"op": "temperature", "warm": 1})",
       gray(0.5f),
       {linear(0.5f, 1.22f / warmSum), linear(0.5f, 1 / warmSum), linear(0.5f, 0.78f / warmSum)}},
      {R"({"op": "cdl", "slope": "#FF8000"})", gray(0.5f), {0.5f, 0.5f * 128 / 255, 0}},
      {R"({"op": "mono", "weights": [0.6, 0.3, 0.1]})", {1, 0, 0}, gray(0.6f)},
      {R"({"op": "mono", "weights": [1, 1, 1]})", {0.9f, 0.3f, 0}, gray(0.4f)},
      {R"({"op": "mono", "weights": [1, -1, 0]})", {0.9f, 0.3f, 0}, gray(0.6f)},
      {R"({"op": "mono"})", {1, 0, 0}, gray(0.2126f)},
      {R"({"op": "saturation", "amount": 0})", {1, 0, 0}, gray(0.2126f)},
      {R"({"op": "lift", "amount": 0.1})", gray(0), gray(0.1f)},
      {R"({"op": "gamma", "amount": 2})", gray(0.5f), gray(0.25f)},
      {R"({"op": "shoulder", "amount": 2})", gray(0.5f), gray(0.75f)},
      {R"({"op": "matrix", "rows": [[0,0,1],[0,1,0],[1,0,0]]})", {0.1f, 0.2f, 0.3f}, {0.3f, 0.2f, 0.1f}},
      {R"({"op": "wheels", "gain": 2})", gray(0.25f), gray(0.5f)},
      {R"({"op": "saturation", "amount": 0, "range": "midtones"})", {0.05f, 0.05f, 0.05f}, gray(0.05f)},
      {R"({"op": "lift", "amount": 0.5, "range": "midtones"})", gray(0.05f), gray(0.05f)},
      {R"({"op": "lift", "amount": 0.5, "range": "midtones"})", gray(0.95f), gray(0.95f)},
      {R"({"op": "gamma", "amount": 2, "range": "midtones"})", gray(0.5f), gray(0.25f)},
      {R"({"op": "gamma", "amount": 2, "opacity": 0.5})", gray(0.5f), gray(0.375f)},
      {R"({"op": "lut", "asset": "film.cube"})", {0.1f, 0.7f, 0.4f}, {0.1f, 0.7f, 0.4f}},
      {R"({"op": "curve", "points": [[0, 0], [1, 1]]})", {0.1f, 0.7f, 0.4f}, {0.1f, 0.7f, 0.4f}},
      {R"({"op": "curve", "channel": "luma", "points": [[0, 0.2], [1, 1]]})", gray(0), gray(0.2f)},
      {R"({"op": "curve", "channel": "g", "points": [[0, 1], [1, 1]]})", gray(0.3f), {0.3f, 1, 0.3f}},
      {R"({"op": "axis", "squash": 1, "gain": 0})", {0.8f, 0.3f, 0.1f}, gray(0.2126f * 0.8f + 0.7152f * 0.3f + 0.0722f * 0.1f)},
      {R"({"op": "hue", "color": "skin", "saturation": 0})", gray(0.4f), gray(0.4f)},
  };
  for (const Case& c : cases) {
    const ReadStep r = readStep(c.json);
    // A null step must not reach the chain, so the first one ends the whole test and the later
    // cases don't run.
    ASSERT_TRUE(r.step) << c.json;
    const LookRGB out = KitLook::chain({r.step})(c.in);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-5) << c.json << " channel " << i;
  }
}

TEST(KitLookSteps, FindingsOfBadFields) {
  const QString range = QString::fromUtf8(
      "error grade[0].range: \"shadows\", \"midtones\", \"highlights\" or a luma range [low, high] within 0…1");
  struct Case {
    const char* json;
    // Separate from the findings because a step can come back even when an error was reported:
    // exposure without stops gives both. Callers therefore can't take a non-null step as proof of
    // valid JSON.
    bool yieldsFunction;
    QStringList findings;
  };
  // A range needs low below high, so [0.5, 0.5] is refused like [0, 1.2]. Colour names are
  // case-sensitive: "Skin" fails with one message about color, and the missing angle is only
  // reported when color is absent too.
  const Case cases[] = {
      {R"({"op": "exposure"})", true, {"error grade[0].stops: required"}},
      {R"({"op": "blur", "radius": 3})", false, {"error grade[0].op: must be one of: \"exposure\", \"temperature\", \"contrast\", "
                                                  "\"cdl\", \"wheels\", \"curve\", \"saturation\", \"vibrance\", \"density\", "
                                                  "\"tone\", \"hue\", \"axis\", \"shoulder\", \"gamma\", \"lift\", \"mono\", "
                                                  "\"matrix\", \"lut\""}},
      {R"({"op": "cdl", "slope": [1, 2]})", true, {QString::fromUtf8("error grade[0].slope: one number or [r, g, b], each 0…4")}},
      {R"({"op": "gamma", "amount": 2, "range": [0.5, 0.5]})", true, {range}},
      {R"({"op": "gamma", "amount": 2, "range": [0, 1.2]})", true, {range}},
      {R"({"op": "gamma", "amount": 2, "feather": 0.2})", true, {"error grade[0].feather: only together with `range`"}},
      {R"({"op": "lut", "asset": "film.cube"})", true,
       {"warning grade[0].asset: cannot check that \"film.cube\" exists without a draft_id"}},
      {R"({"op": "lut", "asset": "film.png"})", false,
       {"error grade[0].asset: the name of a .cube file added with add_asset, like \"film.cube\""}},
      {R"({"op": "matrix", "rows": [[1,0,0],[0,1,0]]})", false,
       {"error grade[0].rows: three rows of three numbers (-3…3): each row gives one output channel from input r, g, b; "
        "[[1,0,0],[0,1,0],[0,0,1]] changes nothing"}},
      {R"({"op": "tone"})", true, {"error grade[0].shadows: give `shadows` and/or `highlights` as colors, like \"#2A5D8F\""}},
      {R"({"op": "hue", "color": "Skin"})", true,
       {"error grade[0].color: one of blue, cyan, green, magenta, orange, red, skin, teal, yellow; or give \"angle\" in "
        "vectorscope degrees"}},
      {R"({"op": "hue"})", true, {"error grade[0].angle: required"}},
  };
  for (const Case& c : cases) {
    const ReadStep r = readStep(c.json);
    EXPECT_EQ(bool(r.step), c.yieldsFunction) << c.json;
    QStringList expected;
    for (const QString& f : c.findings) expected << QString::fromUtf8(f.toUtf8());
    // The whole list is compared, so an extra, missing or reordered finding fails the case.
    EXPECT_EQ(r.findings(), expected) << c.json;
  }
}

TEST(KitLookSteps, CurvePoints) {
  // The table has 256 entries, and entry k holds the curve at x = k / 255.
  const auto identity = KitLook::curveTable({{0, 0}, {1, 1}});
  for (int k = 0; k < 256; ++k) EXPECT_NEAR(identity[size_t(k)], k / 255.0, 1e-6);
  // Points that rise must give a table that never falls, and its ends must be the y of the first
  // and last point, not 0 and 1.
  const auto lifted = KitLook::curveTable({{0, 0.03}, {0.25, 0.22}, {0.75, 0.80}, {1, 0.97}});
  for (int k = 1; k < 256; ++k) EXPECT_GE(lifted[size_t(k)], lifted[size_t(k - 1)]);
  EXPECT_FLOAT_EQ(lifted.front(), 0.03f);
  EXPECT_FLOAT_EQ(lifted.back(), 0.97f);
  // A smooth curve through a peak can swing above it; this one must stay at or below 1.
  const auto peak = KitLook::curveTable({{0, 0}, {0.5, 1}, {1, 0}});
  for (float v : peak) EXPECT_LE(v, 1.0f);
  // x = 0.5 falls at position 127.5, between two entries. Straight lines to the peak would give
  // about 0.996 there, outside the tolerance, so the curve has to flatten out at its top.
  EXPECT_NEAR(KitLook::curveValue(peak, 0.5f), 1.0f, 1e-3);

  const QString message = QString::fromUtf8(
      "error grade[0].points: 2 to 16 points [x, y], each 0…1, x strictly increasing, like [[0, 0], [0.25, 0.2], "
      "[0.75, 0.82], [1, 1]]");
  // In order: x rising by only 0.001, a point with one number, a point with three, y above 1, no
  // points at all, and 17 points. All share one message, even the missing field, which elsewhere
  // reads "required".
  for (const char* json : {R"({"op": "curve", "points": [[0, 0], [0.001, 1]]})",
                           R"({"op": "curve", "points": [[0, 0], [0.5], [1, 1]]})",
                           R"({"op": "curve", "points": [[0, 0], [0.5, 0.5, 0.5], [1, 1]]})",
                           R"({"op": "curve", "points": [[0, 0], [1, 1.2]]})",
                           R"({"op": "curve"})",
                           R"({"op": "curve", "points": [[0,0],[0.05,0],[0.1,0],[0.15,0],[0.2,0],[0.25,0],[0.3,0],[0.35,0],
                               [0.4,0],[0.45,0],[0.5,0],[0.55,0],[0.6,0],[0.65,0],[0.7,0],[0.75,0],[1,1]]})"}) {
    const ReadStep r = readStep(json);
    EXPECT_FALSE(r.step) << json;
    EXPECT_EQ(r.findings(), QStringList{message}) << json;
  }
}

TEST(KitLookSteps, HueStepActsOnItsRangeOnly) {
  const ReadStep r = readStep(R"({"op": "hue", "color": "skin", "width": 36, "saturation": 2})");
  ASSERT_TRUE(r.step);
  // Builds a colour of luma 0.5 at a given vectorscope angle and distance from gray. Red and blue
  // follow from cr and cb, and green is then solved from the luma weights so that the luma stays
  // 0.5.
  auto at = [](float degrees, float chroma) {
    const float a = degrees * 3.1415925f / 180;
    const float cb = chroma * std::cos(a), cr = chroma * std::sin(a), y = 0.5f;
    const float red = y + 1.5748f * cr, blue = y + 1.8556f * cb;
    return LookRGB{red, (y - 0.2126f * red - 0.0722f * blue) / 0.7152f, blue};
  };
  // The way back: cb and cr are recovered from blue and red minus luma, and their length is the
  // chroma.
  auto chromaOfColour = [](const LookRGB& c) {
    const float y = lookLuma(c);
    return std::hypot((c[2] - y) / 1.8556f, (c[0] - y) / 1.5748f);
  };
  // 40° from the skin centre at 124° is just beyond the width of 36, so doubling the saturation
  // must not touch it. At the centre the effect is full: 0.06 becomes 0.12.
  const LookRGB far = at(124 + 40, 0.08f);
  const LookRGB farOut = r.step->apply(far);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(farOut[i], far[i], 1e-5);
  EXPECT_NEAR(chromaOfColour(r.step->apply(at(124, 0.06f))), 0.12f, 1e-4);
  // A hue past −180° still measures its distance to a centre past 180° the short way round.
  const ReadStep blue = readStep(R"({"op": "hue", "color": "blue", "width": 5, "saturation": 0})");
  // 185° is the same direction as −175°, while pure blue sits near 355° on this plane. The plain
  // difference of −530° must wrap to about 170°, far outside the width of 5; otherwise saturation
  // 0 could turn this colour gray.
  const LookRGB opposite = at(185, 0.08f);
  const LookRGB kept = blue.step->apply(opposite);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(kept[i], opposite[i], 1e-5);
}

}  // namespace
}  // namespace pellavo
