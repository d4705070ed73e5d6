/*
 * Checks the path from shader text to picture: what KitTransitionCompiler::compile accepts, the
 * flags it sets, its messages and cache, and the pixels a compiled shader renders. transition()
 * builds a source from parameters and a body; compiled() and failureOf() take the two sides of the
 * compiler's result. Rendered frames are compared as RGBA bytes, exactly at the ends and by
 * average difference in between. The cache belongs to the compiler rather than to a test, so
 * shaders from one test can still count in the next.
 */
#include "kits/shader/KitShader.h"
#include "kits/transition/KitTransitionCompiler.h"
#include "kits/transition/KitTransitionItem.h"
#include "support/HexDigest.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

QString transition(const QString& params, const QString& body) {
  return QStringLiteral("float4 transition(") + params + QStringLiteral(") {\n") + body + QStringLiteral("\n}\n");
}

const QString kBase = QStringLiteral("sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p");

std::shared_ptr<const KitTransition> compiled(const QString& source) {
  auto result = KitTransitionCompiler::compile(source);
  if (auto* failure = std::get_if<QString>(&result)) {
    ADD_FAILURE() << failure->toStdString();
    return nullptr;
  }
  return std::get<std::shared_ptr<const KitTransition>>(result);
}

QString failureOf(const QString& source) {
  auto result = KitTransitionCompiler::compile(source);
  if (auto* failure = std::get_if<QString>(&result)) return *failure;
  // An empty string means the source compiled, so a comparison with an expected message fails
  // then.
  return {};
}

Picture solid(double r, double g, double b, int w = 64, int h = 36) {
  return Picture::color({r, g, b, 1}).cropped(RectF(0, 0, w, h));
}

class KitTransitionCompileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)"; }
};

TEST_F(KitTransitionCompileTest, FlagsAndArgumentsFollowTheSignature) {
  struct Case {
    const char* name;
    QString params;
    QString body;
    bool feedback, video, extended, takesSet, usesText;
    int arguments;
  };
  const QString kMore = QStringLiteral(", KitMore a, KitMore b");
  // Against the base count of 7, prev adds no argument, a video adds one (8), the pair of KitMore
  // adds fifteen (22), and a KitSet whose text is read adds nine (16).
  const Case cases[] = {
      {"base", kBase, "return mix(FROM(uv), TO(uv), progress);", false, false, false, false, false, 7},
      {"prev",
       "sampler from, sampler to, sampler prev, float2 size, float2 uv, float progress, float time, float4 p",
       "return mix(PREV(uv), TO(uv), progress);", true, false, false, false, false, 7},
      {"prev and video",
       "sampler from, sampler to, sampler prev, sampler video, float2 size, float2 uv, float progress, float time, "
       "float4 p",
       "return mix(FROM(uv), TO(uv), VIDEO(uv).r) + 0.0 * PREV(uv) * VIDEOP;", true, true, false, false, false, 8},
      {"two tracked sets", kBase + kMore, "return mix(PAST1(a, uv), TO(uv), progress * b.faceOn);", false, false, true,
       false, false, 22},
      {"text", kBase + ", KitSet s", "return mix(FROM(uv), TO(uv), progress) + 0.0 * TEXTN(s);", false, false, false,
       true, true, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = compiled(transition(c.params, c.body));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->feedback, c.feedback);
    EXPECT_EQ(t->usesVideo, c.video);
    EXPECT_EQ(t->extended, c.extended);
    EXPECT_EQ(t->takesSet, c.takesSet);
    EXPECT_EQ(t->usesText, c.usesText);
    EXPECT_EQ(KitTransitionCompiler::argumentCount(*t), c.arguments);
  }
  // Reading faceOn sets needsFace and neither of the other two, though two KitMore parameters are
  // declared: the needs follow what the body reads.
  auto face = compiled(transition(kBase + kMore, "return mix(FROM(uv), TO(uv), progress * a.faceOn);"));
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->needsFace);
  EXPECT_FALSE(face->needsHands || face->needsPast);
}

TEST_F(KitTransitionCompileTest, FailuresSpeakToTheAuthor) {
  const QString entry = QStringLiteral("- the entry function is missing or has the wrong parameters. It must be exactly: ") +
                        KitTransitionCompiler::baseSignature();
  EXPECT_EQ(failureOf(transition(kBase + ", KitMore a", "return mix(FROM(uv), TO(uv), progress * a.faceOn);")), entry)
      << "one tracked set does not fit the generated call";
  // `s` is undeclared here, yet the author is told which parameter to add rather than that a name
  // is unknown.
  EXPECT_EQ(failureOf(transition(kBase, "return float4(TEXTN(s));")),
            "- the shader reads the text (TEXT…) but does not take the settings: add `KitSet s` as the last "
            "parameter of transition(…)");
  const QString typeError = failureOf(transition(kBase, "float3 c = FROM(uv).rgb;\nfloat2 d = c * missing;\nreturn TO(uv);"));
  EXPECT_TRUE(typeError.startsWith("- line 3: ")) << typeError.toStdString();
}

TEST_F(KitTransitionCompileTest, DigestsAndTheCache) {
  const QString source = transition(kBase, "return mix(FROM(uv), TO(uv), progress * 0.5 + 0.25 * progress);");
  auto first = compiled(source);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->digest, sha256Hex(QStringLiteral("geçiş:") + source));
  EXPECT_NE(first->digest, sha256Hex(source)) << "an effect of the same text is keyed apart";
  EXPECT_EQ(compiled(source).get(), first.get());
  // Runs until the cache is full instead of a fixed number of times, because earlier compiles may
  // already be in it. Each k gives a new text (k = 0 multiplies by 2.0, k = 1 by 3.0); a repeated
  // text would be found in the cache and the size would not grow.
  for (int k = 0; KitTransitionCompiler::kernelCacheSize() < KitTransitionCompiler::kKernelCacheLimit; ++k) {
    ASSERT_TRUE(compiled(transition(kBase, QStringLiteral("return mix(FROM(uv), TO(uv), progress * %1.0);").arg(k + 2))));
  }
  ASSERT_TRUE(compiled(transition(kBase, "return TO(uv) * progress + FROM(uv) * (1.0 - progress);")));
  EXPECT_EQ(KitTransitionCompiler::kernelCacheSize(), 1) << "the 26th compile empties the cache first";
}

TEST_F(KitTransitionCompileTest, KernelMixesFromAndToWithUvAtTheTopLeft) {
  // Top half arriving, bottom half leaving at progress 0.5.
  auto wipe = compiled(transition(kBase, "return uv.y < progress ? TO(uv) : FROM(uv);"));
  ASSERT_TRUE(wipe);
  KitTransitionItem item;
  item.shader = wipe;
  item.seconds = 1;
  const RectF rect(0, 0, 64, 36);
  const Picture red = solid(1, 0, 0), blue = solid(0, 0, 1);
  const QByteArray bytes = item.renderFrame(red, blue, {}, std::nullopt, 0.5, 64, 36, rect);
  ASSERT_EQ(bytes.size(), 64 * 36 * 4);
  // Rows are counted from the top with four bytes a pixel and no padding: (10, 4) starts at byte
  // (4 × 64 + 10) × 4 = 1064. Alpha is not returned.
  auto at = [&](int x, int y) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + (y * 64 + x) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Row 4 has its centre at uv.y = 4.5 / 36 = 0.125, below progress 0.5, and row 32 at about 0.90,
  // above it.
  EXPECT_EQ(at(10, 4), (std::array<int, 3>{0, 0, 255})) << "the top reads TO";
  EXPECT_EQ(at(10, 32), (std::array<int, 3>{255, 0, 0})) << "the bottom reads FROM";
}

TEST_F(KitTransitionCompileTest, RendersKeepTheEndsAndTheMissingVideoRule) {
  const RectF rect(0, 0, 64, 36);
  const Picture from = gradientPicture({0.16, 0.10, 0.08}, {0.42, 0.30, 0.22}, {64, 36}, rect);
  const Picture to = gradientPicture({0.50, 0.62, 0.78}, {0.80, 0.84, 0.88}, {64, 36}, rect);
  const QByteArray fromBytes = renderRGBA(from, 64, 36, rect), toBytes = renderRGBA(to, 64, 36, rect);

  KitTransitionItem item;
  item.seconds = 1;
  // Inverts everything between the ends, so only a skipped kernel gives FROM or TO back.
  item.shader = compiled(transition(kBase, "return float4(1.0) - mix(FROM(uv), TO(uv), progress);"));
  ASSERT_TRUE(item.shader);
  EXPECT_EQ(item.renderFrame(from, to, {}, std::nullopt, 0, 64, 36, rect), fromBytes);
  EXPECT_EQ(item.renderFrame(from, to, {}, std::nullopt, 1, 64, 36, rect), toBytes);
  EXPECT_GT(pictureDifference(item.renderFrame(from, to, {}, std::nullopt, 0.5, 64, 36, rect), fromBytes), 0.2);

  item.shader = compiled(transition(
      "sampler from, sampler to, sampler video, float2 size, float2 uv, float progress, float time, float4 p",
      "return mix(FROM(uv), TO(uv), VIDEO(uv).r);"));
  ASSERT_TRUE(item.shader);
  // No video frame is passed, and the picture stays FROM even at 0.9 instead of moving on to TO.
  for (double progress : {0.1, 0.5, 0.9}) {
    EXPECT_EQ(item.renderFrame(from, to, {}, std::nullopt, progress, 64, 36, rect), fromBytes) << progress;
  }

  // A text transition without any text (the compositor before a text atlas
  // is installed) still runs: the text is absent, not the transition.
  item.shader = compiled(transition(kBase + ", KitSet s", "return mix(FROM(uv), TO(uv), progress) + TEXTLINE(s, uv);"));
  ASSERT_TRUE(item.shader);
  KitMore neutral;
  // Calls the kernel directly with an empty atlas, past renderFrame, so the call itself has to
  // cope with missing text.
  const Picture out = item.shader->kernel(transitionCall(*item.shader, from, to, std::nullopt, std::nullopt, rect, 0.5,
                                                         0.5, {}, neutral, neutral, {}, KitTextAtlas::Atlas{}));
  ASSERT_FALSE(out.isEmpty());
  const QByteArray mixed = renderRGBA(out, 64, 36, rect);
  EXPECT_GT(pictureDifference(mixed, fromBytes), 0.05);
  EXPECT_GT(pictureDifference(mixed, toBytes), 0.05);

  QByteArray black(64 * 4, '\0'), white(64 * 4, '\xff');
  // Alpha is 255 in both rows, so a difference of exactly 1 also shows that alpha is not averaged
  // in.
  for (int k = 3; k < black.size(); k += 4) black[k] = '\xff';
  EXPECT_EQ(pictureDifference(black, black), 0);
  EXPECT_EQ(pictureDifference(black, white), 1);
}

}  // namespace
}  // namespace pellavo
