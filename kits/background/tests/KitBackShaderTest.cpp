/*
 * Compiles small kit sources and checks the outcome, which is either a shared shader object or a
 * text of failure lines. The failure tables go through failureOf and meshFailureOf, where an empty
 * string means success, while the flag and identity checks take the shader out of the result
 * directly. The pixel tests use a fixture that insists on a graphics device; the mesh test does
 * without it. The pixel shader cache belongs to the whole process, so the cache test has to cope
 * with whatever earlier tests left in it.
 */
#include "kits/background/KitBackShader.h"
#include "kits/shader/KitShader.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Ends without a brace or newline: each case appends its own body, which therefore begins on the
// signature's line.
const QString kBackground = QStringLiteral("float4 background(float2 size, float2 uv, float time, float4 p, KitBack k)");

// Reduces a compile result to its failure text. Empty stands for success, so callers that expect a
// failure must check for emptiness first.
QString failureOf(const QString& source) {
  auto result = KitBackShader::compile(source);
  if (auto* failure = std::get_if<QString>(&result)) return *failure;
  return {};
}

// Follows the convention of failureOf for mesh sources, whose failure text can hold several lines
// joined by newlines.
QString meshFailureOf(const QString& source) {
  auto result = KitMeshShader::compile(source);
  if (auto* failure = std::get_if<QString>(&result)) return *failure;
  return {};
}

class KitBackShaderTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a machine without the device reports
  // that cause and not a string of compile errors.
  void SetUp() override { ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)"; }
};

TEST_F(KitBackShaderTest, PixelSourcesCompileWithTheirFlags) {
  struct Case {
    const char* name;
    QString source;
    // Expected flags, in the order in which the loop checks them.
    bool finish, takesSet, sound, glyphs;
  };
  // The flags must follow the code and not the bare text: k.level inside a comment does not count
  // as sound, while GLYPHSOFT still counts as glyphs with a blank before its parenthesis.
  const Case cases[] = {
      {"plain", kBackground + " { return float4(uv, 0.5, 1.0); }", false, false, false, false},
      {"sound only in a comment", kBackground + " { /* k.level */ return float4(k.base, 1.0); }", false, false,
       false, false},
      {"band in code", kBackground + " { return float4(BAND(k, 3), 0.0, 0.0, 1.0); }", false, false, true, false},
      {"soft glyphs with a blank",
       kBackground + " { return float4(GLYPHSOFT (k, 1.0, uv), 0.0, 0.0, 1.0); }", false, false, false, true},
      {"finish",
       kBackground + " { return float4(uv, 0.0, 1.0); }\n"
                     "float4 finish(float4 color, float2 size, float2 uv, float time, KitBack k) { return color.bgra; }",
       true, false, false, false},
      {"settings on both",
       "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k, KitSet s) { return float4(s.v[0]); "
       "}\nfloat4 finish(float4 color, float2 size, float2 uv, float time, KitBack k, KitSet s) { return color; }",
       true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = KitBackShader::compile(c.source);
    auto* shader = std::get_if<std::shared_ptr<const KitBackShader>>(&result);
    // The message is evaluated only when the assertion fails, and then the result does hold the
    // text; std::get would throw if a shader were in it.
    ASSERT_TRUE(shader) << std::get<QString>(result).toStdString();
    EXPECT_EQ((*shader)->hasFinish(), c.finish);
    EXPECT_EQ((*shader)->takesSet(), c.takesSet);
    EXPECT_EQ((*shader)->reactsToSound(), c.sound);
    EXPECT_EQ((*shader)->usesGlyphs(), c.glyphs);
    EXPECT_EQ((*shader)->digest().size(), 64);
  }
}

TEST_F(KitBackShaderTest, PixelFailuresNameTheAuthorsLinesOrTheSignature) {
  const QString fallback = KitBackShader::fallbackSentence();
  // The shared budget counts each run of a loop's body plus one step for
  // its test: 256 × 129 is past it, 127 × 129 is not.
  const QString heavyFinish =
      "float4 finish(float4 color, float2 size, float2 uv, float time, KitBack k) {\n"
      "  float a = 0.0;\n  for (int i = 0; i < 256; i++) { for (int j = 0; j < 128; j++) { a += 0.0001; } }\n"
      "  return color + a;\n}";
  struct Case {
    const char* name;
    QString source;
    // Empty marks the case that is checked by its line prefix alone, because the wording after it
    // comes from the shader compiler.
    QString failure;
  };
  const Case cases[] = {
      {"finish without the settings next to a background with them",
       "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k, KitSet s) { return float4(1.0); }\n"
       "float4 finish(float4 color, float2 size, float2 uv, float time, KitBack k) { return color; }",
       fallback},
      {"wrong parameters", "float4 background(float2 size, float time) { return float4(1.0); }", fallback},
      {"type error on line 3", "\n\n" + kBackground + " { float3 c = uv; return float4(c, 1.0); }", QString()},
      {"finish over the budget", kBackground + " { return float4(1.0); }\n" + heavyFinish,
       "- finish() can run more than 16384 loop steps per pixel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString failure = failureOf(c.source);
    ASSERT_FALSE(failure.isEmpty());
    if (c.failure.isEmpty()) {
      EXPECT_TRUE(failure.startsWith(QStringLiteral("- line 3: "))) << failure.toStdString();
      EXPECT_EQ(failure.count(QLatin1Char('\n')), 0) << failure.toStdString();
    } else {
      EXPECT_EQ(failure, c.failure);
    }
  }
  // Only the outer loop's count contains 256. With 127 the budget sees 127 × 129 = 16,383 steps,
  // one below the 16,384 allowed; 128 would already give 16,512.
  QString lighter = heavyFinish;
  lighter.replace(QStringLiteral("256"), QStringLiteral("127"));
  EXPECT_EQ(failureOf(kBackground + " { return float4(1.0); }\n" + lighter), QString());
}

TEST_F(KitBackShaderTest, TheCachesHoldOneObjectPerTextAndEmptyAtTheirLimits) {
  const QString source = kBackground + " { return float4(0.25); }";
  auto a = std::get<std::shared_ptr<const KitBackShader>>(KitBackShader::compile(source));
  auto b = std::get<std::shared_ptr<const KitBackShader>>(KitBackShader::compile(source));
  // Equal addresses show that the second compile returned the cached object and did not build an
  // equal one.
  EXPECT_EQ(a.get(), b.get());
  // Each number makes a new text, so each pass adds one entry until the cache is full. The bound
  // of 40 ends the test if the size stops growing, where the loop would otherwise run on.
  for (int i = 0; KitBackShader::cacheSize() < KitBackShader::kCacheLimit; ++i) {
    ASSERT_LT(i, 40);
    ASSERT_TRUE(failureOf(kBackground + QStringLiteral(" { return float4(%1.0); }").arg(i + 100)).isEmpty());
  }
  // This text has not been compiled before. Arriving at a full cache, it empties the cache and is
  // then stored as the sole entry.
  ASSERT_TRUE(failureOf(kBackground + " { return float4(0.75); }").isEmpty());
  EXPECT_EQ(KitBackShader::cacheSize(), 1);
}

TEST(KitMeshShaderChecks, MissingFunctionsAndMixedSettings) {
  const QString point = QStringLiteral(
      "KitPoint point(int v, int i, KitMesh k) { KitPoint q; q.pos = float2(0.0); q.a = float4(1.0); q.b = "
      "float4(0.0); return q; }\n");
  const QString pointSet = QStringLiteral(
      "KitPoint point(int v, int i, KitMesh k, KitSet s) { KitPoint q; q.pos = float2(0.0); q.a = float4(1.0); q.b "
      "= float4(0.0); return q; }\n");
  const QString light = QStringLiteral("float4 light(float4 a, float4 b, KitMesh k) { return a; }\n");
  const QString finish = QStringLiteral(
      "float3 finish(float3 light, float3 glow1, float3 glow2, float3 glow3, float2 uv, float2 px, KitMesh k) { "
      "return light + glow1; }\n");
  const QString defineLight = QStringLiteral("- define the light function: ") + KitMeshShader::lightSignature();
  const QString defineFinish = QStringLiteral("- define the finish function: ") + KitMeshShader::finishSignature();
  const QString mixed =
      QStringLiteral("- point, light and finish must all take `KitSet s` as their last parameter, or none of them");
  struct Case {
    const char* name;
    QString source;
    QStringList lines;
  };
  // Order and repetition matter, as the joined lines are compared whole. Settings on point alone
  // give the mixed line twice, with light and finish both lacking them. When those two are
  // missing, the lines asking for them come first and the mixed line still follows twice. An empty
  // list joins to the empty string that means success.
  const Case cases[] = {
      {"complete", point + light + finish, {}},
      {"settings on point only", pointSet + light + finish, {mixed, mixed}},
      {"no light, no finish", point, {defineLight, defineFinish}},
      {"no light, no finish, settings on point", pointSet, {defineLight, defineFinish, mixed, mixed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString failure = meshFailureOf(c.source);
    EXPECT_EQ(failure, c.lines.join(QLatin1Char('\n')));
  }
}

}  // namespace
}  // namespace pellavo
