/*
 * Exercises the checks that judge a kit background: the simulated sound, the limits on drawing
 * cost, the glyph atlas and the findings about the drawn picture. The first three are tested on
 * their own with plain values, and the last in a fixture that requires a graphics device. There,
 * itemWith turns a shader body into an item, kitBackgroundQualityCheck draws it and adds its
 * findings to a report, and messages turns the report into strings that are compared in order.
 */
#include "kits/background/KitBackgroundCheck.h"
#include "kits/background/KitGlyphTable.h"
#include "kits/shader/KitShader.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Wraps the body in the background signature and compiles it. A compile error is recorded as a
// failure without stopping the test, and the item comes back without a shader.
KitBackgroundItem itemWith(const QString& body) {
  auto compiled = KitBackShader::compile(
      QStringLiteral("float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n") + body +
      QStringLiteral("\n}\n"));
  KitBackgroundItem item;
  item.id = QStringLiteral("kit:check");
  if (auto* s = std::get_if<std::shared_ptr<const KitBackShader>>(&compiled)) {
    item.shader = *s;
  } else {
    ADD_FAILURE() << std::get<QString>(compiled).toStdString();
  }
  return item;
}

// Joins path and message, so expected texts start with "shader: " or "colors: ". The level of an
// issue is not part of the comparison.
QStringList messages(const KitReport& report) {
  QStringList out;
  for (const KitIssue& i : report.issues) {
    // The cost depends on the machine; the other findings do not.
    if (!i.message.startsWith(QLatin1String("one 1080p frame"))) out << i.path + QStringLiteral(": ") + i.message;
  }
  return out;
}

TEST(KitBackgroundCheckParts, SimulatedSound) {
  const auto silent = simulatedSpectrum(false, 12.5);
  EXPECT_EQ(silent.level, 0);
  EXPECT_EQ(silent.spectrum, std::vector<float>(48, 0.f));
  // At time zero the sound already has a spectrum but no onset yet, and its second band equals
  // spectrum entry 12.
  const auto start = simulatedSpectrum(true, 0);
  EXPECT_FLOAT_EQ(start.spectrum[0], 0.4125f);
  EXPECT_EQ(start.onset, 0);
  EXPECT_FLOAT_EQ(start.bands[1], start.spectrum[12]);
}

TEST(KitBackgroundCheckParts, CostThresholds) {
  struct Case {
    double cost;
    std::optional<KitIssue::Level> level;
    const char* starts;
  };
  // Each limit still belongs to the milder side: 6 ms gives no finding, 20 ms is merely heavy, and
  // 120 ms remains a warning while 120.5 ms is an error.
  const Case cases[] = {
      {6, std::nullopt, ""},
      {6.5, KitIssue::Level::warning, "that is heavy"},
      {20, KitIssue::Level::warning, "that is heavy"},
      {20.5, KitIssue::Level::warning, "a background is drawn on every frame"},
      {120, KitIssue::Level::warning, "a background is drawn on every frame"},
      {120.5, KitIssue::Level::error, "that would freeze"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cost);
    const auto finding = kitBackgroundCostFinding(c.cost);
    // Must stay fatal: once both sides agree on having a value, the level can be read after the
    // skip below.
    ASSERT_EQ(finding.has_value(), c.level.has_value());
    if (!finding) continue;
    EXPECT_EQ(finding->level, *c.level);
    EXPECT_TRUE(finding->message.contains(QLatin1String(c.starts))) << finding->message.toStdString();
  }
  EXPECT_TRUE(kitBackgroundCostFinding(20)->message.startsWith(QLatin1String("one 1080p frame takes 20 ms")));
}

TEST(KitGlyphTable, CellsAndMirroring) {
  KitBackgroundItem::Glyphs g;
  g.font = QStringLiteral("DejaVu Sans");
  g.chars = QStringList{"L", "L", "L", "L", "L", "L", "L", "L", "L", "L"};
  g.columns = 4;
  g.mirror = 2;
  // Ten characters in 4 columns need 3 rows, so cells of 20 × 30 make an image of 80 × 90.
  const auto image = kitGlyphAtlas(g, 20, 30);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(80, 90));
  // Coverage of each half of a cell: an "L" has its stem on the left, a mirrored one on the right.
  auto halves = [&](int column, int row) {
    double left = 0, right = 0;
    for (int y = row * 30; y < row * 30 + 30; ++y) {
      for (int x = column * 20; x < column * 20 + 20; ++x) {
        (x < column * 20 + 10 ? left : right) += qAlpha(image->pixel(x, y));
      }
    }
    return std::pair{left, right};
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto [left, right] = halves(i, 0);
    // With mirror at 2, the first two cells hold mirrored letters and the next two upright ones.
    if (i < 2) {
      EXPECT_GT(right, left);
    } else {
      EXPECT_GT(left, right);
    }
  }
  // Column 3 of row 2 is index 2 × 4 + 3 = 11, past the last character at index 9, which sits in
  // column 1.
  const auto [emptyLeft, emptyRight] = halves(3, 2);  // the last row holds two characters
  EXPECT_EQ(emptyLeft + emptyRight, 0);
  EXPECT_GT(halves(1, 2).first, 0);

  // One column puts the ten characters below each other, 10 × 30 = 300 pixels high.
  g.columns = 0;
  EXPECT_EQ(kitGlyphAtlas(g, 20, 30)->size(), QSize(20, 300)) << "no columns counts as one";
  g.chars.clear();
  EXPECT_FALSE(kitGlyphAtlas(g, 20, 30));
}

class KitBackgroundCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)"; }
};

TEST_F(KitBackgroundCheckTest, FindingsOfStillFrozenAndColourBlindPictures) {
  const QString flat = QStringLiteral("shader: the picture is one flat color at 4 seconds (with sound playing); a "
                                      "background should show something on its own");
  const QString still = QStringLiteral("shader: the picture does not change between two moments a second apart; a "
                                       "background should move (use `time`, or `k.phase` to follow the sound)");
  const QString colours = QStringLiteral("colors: changing the user's two colors does not change the picture: read "
                                         "k.base and k.accent, so the background fits any scene");
  const QString frozen = QStringLiteral(
      "shader: the background moves in its first seconds but is frozen half an hour in: something sine-based is fed "
      "with `time` and loses precision when time is large. Use kitRand(index, floor(time * N)) for stepped "
      "randomness, and keep what goes into sin() or fract() small");
  struct Case {
    const char* name;
    QString body;
    QStringList findings;
  };
  // The last body holds its clock at 1000 seconds. Early moments still differ, but half an hour
  // in, at 1800 seconds, two moments a second apart both use 1000 and look the same. The
  // sound-only body passes because k.level changes between the moments compared.
  const Case cases[] = {
      {"one constant colour", "return float4(0.2, 0.3, 0.4, 1.0);", {flat, still, colours}},
      {"the base colour, still", "return float4(k.base, 1.0);", {flat, still}},
      {"moving and following the colours", "return float4(mix(k.base, k.accent, fract(uv.x + time * 0.1)), 1.0);", {}},
      {"moving with the sound only", "return float4(mix(k.base, k.accent, uv.x * k.level), 1.0);", {}},
      {"stops moving after half an hour",
       "float t = time < 1000.0 ? time : 1000.0; return float4(mix(k.base, k.accent, fract(uv.x + t * 0.1)), 1.0);",
       {frozen}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitReport report;
    const double cost = kitBackgroundQualityCheck(itemWith(c.body), report);
    // The cost depends on the machine, so only its sign is checked.
    EXPECT_GE(cost, 0);
    EXPECT_EQ(messages(report), c.findings);
  }
  KitReport report;
  // Has no shader, so there is nothing to time: the cost is 0 and a single issue says why.
  KitBackgroundItem nothing;
  nothing.id = QStringLiteral("kit:none");
  EXPECT_EQ(kitBackgroundQualityCheck(nothing, report), 0);
  ASSERT_EQ(report.issues.size(), 1u);
  EXPECT_EQ(report.issues[0].message, QStringLiteral("nothing was drawn"));
}

}  // namespace
}  // namespace pellavo
