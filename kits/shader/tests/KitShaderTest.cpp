/*
 * Compiles small effects with KitShader on the real GL device and checks what an author or caller
 * gets back: pixels, failure sentences, flags and argument counts. Most tests wrap a body with
 * effect(), compile it with compiled() or failureOf(), and draw it over a four-colour picture with
 * run(). Compiled kernels and loaded files are remembered in static caches that outlive a single
 * test, so sources and paths matter. KitShaderRuntime compiles in the background instead: the
 * first request returns nothing, and settle() must come before the result can be expected.
 */
#include "kits/shader/KitShader.h"
#include "kits/shader/KitShaderRuntime.h"
#include "platform/gpu/GlDevice.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/content/KitLooks.h"
#include "test/support/LogCapture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Left open after the last standard parameter, so that effect() can append `, KitMore k` or `,
// KitSet s` before it closes the list.
const QString kHead = QStringLiteral("float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound");

QString effect(const QString& body, const QString& extra = {}) {
  return kHead + extra + QStringLiteral(") {\n") + body + QStringLiteral("\n}\n");
}

// A failure is recorded with ADD_FAILURE because the ASSERT macros need a function that returns
// void. The test goes on after it with a null pointer, so callers assert the result before they
// dereference it.
std::shared_ptr<const KitShader> compiled(const QString& source) {
  auto result = KitShader::compile(source);
  if (auto* failure = std::get_if<QString>(&result)) {
    ADD_FAILURE() << failure->toStdString();
    return nullptr;
  }
  return std::get<std::shared_ptr<const KitShader>>(result);
}

// Gives an empty string when the source compiles, so comparing with an expected sentence fails if
// a bad source is accepted.
QString failureOf(const QString& source) {
  auto result = KitShader::compile(source);
  if (auto* failure = std::get_if<QString>(&result)) return *failure;
  return {};
}

class KitShaderTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so a machine without the device
  // reports this one message and no draw is attempted.
  void SetUp() override { ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)"; }

  // Four quadrants: red top left, green top right, blue bottom left, white bottom right.
  static Picture quadrants(int w = 64, int h = 48) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool left = x < w / 2, top = y < h / 2;
        // QImage counts rows from the top, so y = 0 is the top edge. At the default size the
        // colours meet at x = 32 and y = 24, and the pixel positions in the tests are chosen by
        // these borders.
        image.setPixel(x, y, top ? (left ? 0xFFFF0000 : 0xFF00FF00) : (left ? 0xFF0000FF : 0xFFFFFFFF));
      }
    }
    return Picture::fromImage(image);
  }

  QImage run(const KitShader& shader, const Picture& input, double time = 0, double amount = 1, double sound = 0,
             const std::vector<float>& settings = {}, const KitMore* more = nullptr,
             std::optional<KitTextAtlas::Request> text = std::nullopt) {
    const RectF rect = input.extent();
    // The picture's extent serves both as the frame of the effect and as the area rendered, so
    // output pixels line up with input pixels. The parameter `p` is fixed at 0.1, 0.2, 0.3, 0.4,
    // and the argument test relies on its second value.
    const Picture out = shader.apply(input, more, settings, text, rect, time, amount, {0.1f, 0.2f, 0.3f, 0.4f},
                                     sound, renderer);
    return renderer.renderImage(out, rect);
  }

  // With sRGB as working space a returned channel reads back as its value times 255, so 0.2 is 51.
  // The expected numbers below are worked out this way.
  PictureRenderer renderer{WorkingSpace::srgb, 2};
};

TEST_F(KitShaderTest, KitSnippetsCompileOnTheDevice) {
  // These sources are only compiled, not drawn. They hold Metal spellings that GLSL lacks or
  // treats differently: `thread` references, `h` suffixes, C-style casts, methods on the sampler,
  // `select`, and a variable called `input`, which GLSL reserves. A change to the translation that
  // loses one of them shows up here.
  const QString cases[] = {
      effect("return PIC(uv);"),
      effect("float3 c = PIC(uv).rgb; c = mix(c, float3(kitLuma(c)), amount); return float4(c, 1.0);"),
      effect("float n = 0.0;\nfor (int i = 0; i < 8; i++) { n += kitNoise(uv * 8.0 + float(i)) / 8.0; }\n"
             "return float4(kitHSV(fract(n + time * 0.1), 0.8, 1.0), 1.0);"),
      effect("float2 q = uv - 0.5; float r = length(q); float a = atan2(q.y, q.x);\n"
             "float3 c = PIC(uv + 0.01 * float2(cos(a), sin(a)) * sound).rgb * saturate(1.0 - r);\n"
             "return float4(c, 1.0);"),
      QStringLiteral("static float wave(thread float &acc, float x) { acc += sin(x); return acc; }\n") +
          effect("float acc = 0.0; float w = wave(acc, uv.x * 6.28); float m = fmod(time, 2.0h);\n"
                 "return float4(float3(w * 0.5f + 0.5f, m, rsqrt(2.0)), 1);"),
      QStringLiteral("constant float weights[3] = {0.25, 0.5, 0.25};\nstruct Spot { float2 at; float r; };\n") +
          effect("Spot s = {{0.5, 0.5}, 0.2}; float3 c = 0.0;\n"
                 "for (int i = 0; i < 3; i++) { c += weights[i] * PIC(uv + float(i - 1) / size).rgb; }\n"
                 "if (distance(uv, s.at) < s.r) c = 1.0 - c;\nreturn float4(c, 1.0);"),
      effect("float3 c = kitToHSV(PIC(uv).rgb); float r = kitRand(floor(time), 3.0);\n"
             "return float4(kitHSV(c.x + r, c.y, c.z), 1.0);"),
      effect("float2 s2 = src.sample(src.transform(uv * size)).rg; float x = (float)(int)(uv.x * 4.0) / 4.0;\n"
             "float input = x; return float4(s2, input, 1.0);"),
      effect("return float4(SETC(s, 0), 1.0);", ", KitSet s"),
      effect("float2 q = uv - 0.5; float3 c = PIC(uv).rgb;\n"
             "float3 d = select(c, 1.0 - c, c > 0.5); bool inside = all(abs(q) < 0.25);\n"
             "return float4(inside ? d : c, 1.0);"),
      effect("float t = TEXTLINE(s, (uv - 0.5) * 10.0) + TEXTGLYPH(s, 0.0, uv) + TEXTSOFT(s, 1.0, uv);\n"
             "return float4(float3(t) + TEXTN(s) * TEXTW(s) * TEXTSIZE(s) * TEXTX(s, 0.0) * TEXTADV(s, 0.0), 1.0);",
             ", KitSet s"),
      effect("float e = distance(uv, k.eyeL) + distance(uv, k.tip1) * k.hand1On;\n"
             "return mix(PAST1(k, uv), PAST3(k, uv), e);",
             ", KitMore k"),
      effect("return float4(SETC(s, 3), k.faceOn);", ", KitMore k, KitSet s"),
      QStringLiteral("struct Ring { float2 c; half r; };\nfloat ringAt(Ring g, float2 q) { return smoothstep(g.r, g.r - 0.01h, distance(q, g.c)); }\n") +
          effect("float2x2 m = float2x2(cos(time), -sin(time), sin(time), cos(time));\n"
                 "float2 q = m * (uv - 0.5) + 0.5; Ring g = {float2(0.5), 0.3};\n"
                 "float c; float s2 = sincos(time, c); int cell = int(floor(q.x * 8.0)) % 3;\n"
                 "float v = select(0.0, 1.0, cell == 1) + exp10(-2.0) + copysign(1.0, -c) * rint(s2) + fmax(kitFbm(q), 0.1);\n"
                 "float3 col = v > 0.5 ? float3(1.0, 0.5, 0.0) : float3(0.0);\n"
                 "return float4(col * ringAt(g, q) + PIC(q).rgb * 0.5, 1.0);"),
  };
  for (const QString& source : cases) {
    // The result is inspected directly instead of through compiled(), so that a mismatch prints
    // the source with the failure and the loop goes on to the next snippet.
    auto result = KitShader::compile(source);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const KitShader>>(result))
        << source.toStdString() << "\n"
        << (std::holds_alternative<QString>(result) ? std::get<QString>(result).toStdString() : "");
  }
}

TEST_F(KitShaderTest, FailuresSpeakToTheAuthor) {
  const QString typeError = failureOf(effect("float3 c = PIC(uv).rgb;\nfloat2 d = c * undefinedThing;\nreturn float4(c, 1.0);"));
  EXPECT_TRUE(typeError.startsWith(QStringLiteral("- line 3: "))) << typeError.toStdString();
  EXPECT_TRUE(typeError.contains(QStringLiteral("undefinedThing"))) << typeError.toStdString();

  // This source is valid in itself but its entry stops after `time`. The mismatch is answered with
  // both accepted signatures instead of a compiler message.
  const QString entry = failureOf(QStringLiteral(
      "float4 effect(sampler src, float2 size, float2 uv, float time) {\n  return PIC(uv);\n}\n"));
  EXPECT_EQ(entry, QStringLiteral("- the entry function is missing or has the wrong parameters. It must be exactly: ") +
                       KitShader::entrySignature() +
                       QStringLiteral(" (or, to use tracking points and past frames: ") +
                       KitShader::extendedSignature() + QLatin1Char(')'));

  EXPECT_EQ(failureOf(effect("while (true) {}\nreturn PIC(uv);")),
            "- `while` loops are not allowed; use `for (int i = 0; i < N; i++)` with a number for N");
  EXPECT_EQ(failureOf(effect("return float4(TEXTN(s));")),
            "- the shader reads the text (TEXT…) but does not take the settings: add `KitSet s` as the last "
            "parameter of effect(…)");
  EXPECT_EQ(failureOf(effect("\nauto c = PIC(uv);\nreturn c;")), "- line 3: `auto` is not allowed; write the type");
  // GLSL forbids recursion even where it would end, as it does here. The loop step estimate
  // tolerates a recursive function, so the refusal has to be made separately.
  EXPECT_EQ(failureOf(QStringLiteral("float f(float x) { return x > 1.0 ? f(x - 1.0) : x; }\n") +
                      effect("return float4(f(uv.x));")),
            "- functions must not call themselves");
}

TEST_F(KitShaderTest, FlagsFollowTheSource) {
  auto plain = compiled(effect("return PIC(uv);"));
  // The eye point appears only inside a comment. Taking KitMore makes the shader extended, but the
  // needs must follow from code that is really used, or tracking would be asked for without a
  // reader.
  auto extendedOnly = compiled(effect("return PIC(uv) * 0.5 /* k.eyeL */;", ", KitMore k"));
  auto face = compiled(effect("return PIC(k.eyeL) + PAST2(k, uv);", ", KitMore k"));
  auto setBeforeMore = KitShader::compile(effect("return PIC(uv);", ", KitSet s, KitMore k"));
  ASSERT_TRUE(plain && extendedOnly && face);
  EXPECT_FALSE(plain->extended() || plain->takesSet() || plain->usesText());
  EXPECT_TRUE(extendedOnly->extended());
  EXPECT_FALSE(extendedOnly->needsFace() || extendedOnly->needsHands() || extendedOnly->needsPast());
  // An eye point asks for the face and PAST2 for past frames. Needing the face is enough to need
  // tracking, while the hands stay off.
  EXPECT_TRUE(face->needsFace() && face->needsPast() && face->needsTracking());
  EXPECT_FALSE(face->needsHands());
  // A KitSet that is not the last parameter is not the settings; the wrapper cannot call it.
  ASSERT_TRUE(std::holds_alternative<QString>(setBeforeMore));
  EXPECT_TRUE(std::get<QString>(setBeforeMore).startsWith("- the entry function"));
}

TEST_F(KitShaderTest, KernelCacheReturnsTheSameObjectAndEmptiesAtItsLimit) {
  const QString source = effect("return PIC(uv) * 0.25;");
  auto first = compiled(source);
  auto second = compiled(source);
  EXPECT_EQ(first.get(), second.get());
  // The cache is shared by the whole process and earlier tests may have filled part of it, so the
  // loop watches the size instead of adding a fixed number. The factor changes with `k` to make
  // every source a new key; a repeated one would not let the size grow.
  for (int k = 0; KitShader::kernelCacheSize() < KitShader::kKernelCacheLimit; ++k) {
    ASSERT_TRUE(compiled(effect(QStringLiteral("return PIC(uv) * %1.0;").arg(k + 100))));
  }
  // One new source at the limit empties the cache before it is stored, so the size falls to 1 and
  // not to the limit less one.
  ASSERT_TRUE(compiled(effect("return PIC(uv) * 0.75;")));
  EXPECT_EQ(KitShader::kernelCacheSize(), 1);
}

TEST_F(KitShaderTest, FilesAreRememberedUntilForgotten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("later.metal");
  // The file does not exist yet. This failed load is what gets remembered, and it is why the load
  // after writing still fails until forget() is called.
  EXPECT_FALSE(KitShader::load(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(effect("return PIC(uv).bgra;").toUtf8());
  // Closing flushes QFile's buffer, so the later load reads the complete source.
  file.close();
  EXPECT_FALSE(KitShader::load(path)) << "a remembered failure is not read again";
  KitShader::forget(path);
  EXPECT_TRUE(KitShader::load(path));

  KitShaderRuntime runtime;
  const QString other = dir.filePath("queued.metal");
  QFile again(other);
  ASSERT_TRUE(again.open(QIODevice::WriteOnly));
  again.write(effect("return float4(1.0, 0.0, 0.0, 1.0);").toUtf8());
  again.close();
  // The first request only queues the work and comes back empty, which keeps a compile from
  // stalling a frame. settle() waits for the queue, and the same call then succeeds.
  EXPECT_FALSE(runtime.load(other)) << "compiled off the frame path";
  runtime.settle();
  EXPECT_TRUE(runtime.load(other));
  const auto out = runtime.apply(other, quadrants(), {64, 48, 0, 1, {0, 0, 0, 0}, 0});
  ASSERT_TRUE(out);
  EXPECT_EQ(renderer.renderImage(*out, RectF(0, 0, 64, 48)).pixel(10, 10), 0xFFFF0000u);
}

TEST_F(KitShaderTest, IdentityKeepsThePictureAndUvStartsTopLeft) {
  // Run first in a fresh process this is also the first draw of its size:
  // the target made then must not take the place of the bound input.
  auto identity = compiled(effect("return PIC(uv);"));
  ASSERT_TRUE(identity);
  const Picture input = quadrants();
  const QImage in = renderer.renderImage(input, input.extent());
  const QImage out = run(*identity, input);
  ASSERT_EQ(out.size(), in.size());
  for (int y = 0; y < in.height(); y += 5) {
    for (int x = 0; x < in.width(); x += 5) {
      const QRgb a = in.pixel(x, y), b = out.pixel(x, y);
      // The differences of the three channels are added, so the limit of 3 allows about one
      // rounding step per channel.
      EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 3)
          << x << "," << y;
    }
  }
  auto probe = compiled(effect("return PIC(float2(0.1, 0.1));"));
  ASSERT_TRUE(probe);
  // The constant coordinate falls on about pixel (6, 5), inside the red quadrant. The output is
  // read at (40, 40), where the input is white, so red can only have come from the sampled place.
  EXPECT_EQ(run(*probe, input).pixel(40, 40), 0xFFFF0000u) << "(0.1, 0.1) reads the top-left region";
  auto uvProbe = compiled(effect("return float4(uv.x, uv.y, 0.0, 0.0);"));
  ASSERT_TRUE(uvProbe);
  const QImage uvs = run(*uvProbe, input);
  // Samples lie at pixel centres, so uv.y does not reach 0 or 1. The top row gives 0.5 / 48, about
  // 3 of 255, and the bottom row 47.5 / 48, about 252. A flipped axis would swap the two.
  EXPECT_LT(qGreen(uvs.pixel(0, 0)), 4);
  EXPECT_GT(qGreen(uvs.pixel(0, 47)), 250);
  EXPECT_EQ(qAlpha(uvs.pixel(5, 5)), 255) << "the effect's alpha is ignored";
}

TEST_F(KitShaderTest, ArgumentsFollowTheEntry) {
  struct Case {
    QString extra;
    QString body;
    int count;
  };
  // An entry has 6 arguments at least; KitSet adds 4 and KitMore 9. The 5 for text are added only
  // when the source reads it, not merely because it takes KitSet: 6 + 9 + 4 + 5 = 24.
  const Case cases[] = {
      {"", "return PIC(uv);", 6},
      {", KitSet s", "return PIC(uv);", 10},
      {", KitSet s", "return float4(TEXTN(s));", 15},
      {", KitMore k", "return PIC(uv);", 15},
      {", KitMore k, KitSet s", "return PIC(uv);", 19},
      {", KitMore k, KitSet s", "return float4(TEXTN(s));", 24},
  };
  for (const Case& c : cases) {
    auto shader = compiled(effect(c.body, c.extra));
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->arguments(RectF(0, 0, 10, 10), 0, 0, 0).count, c.count) << c.extra.toStdString();
  }
  // The division by 200 brings the wrapped time into the range of a channel: 125.5 / 200 is
  // 0.6275, or 160. Blue adds p.y = 0.2, so a sound clamped to 0 gives 51, while an unclamped -0.2
  // would give 0.
  auto values = compiled(effect("return float4(time / 200.0, amount, sound + p.y, 1.0);"));
  ASSERT_TRUE(values);
  const QImage out = run(*values, quadrants(), 3725.5, 1.7, -0.2);
  EXPECT_NEAR(qRed(out.pixel(3, 3)), 160, 1) << "3725.5 s reaches the kernel as 125.5";
  EXPECT_EQ(qGreen(out.pixel(3, 3)), 255) << "amount 1.7 as 1";
  EXPECT_NEAR(qBlue(out.pixel(3, 3)), 51, 1) << "sound -0.2 as 0";
  // Wrapping keeps the sign of the time, as fmod does: -3725.5 becomes -125.5 and not a positive
  // remainder.
  EXPECT_FLOAT_EQ(values->arguments(RectF(0, 0, 1, 1), -3725.5, 0, 0).time, -125.5f);

  const auto vectors = KitShader::shaderVectors({1, 2, 3});
  EXPECT_EQ(vectors[0], (std::array<float, 4>{1, 2, 3, 0}));
  EXPECT_EQ(vectors[3], (std::array<float, 4>{0, 0, 0, 0}));
  // Twenty values are more than four vectors hold. The sixteenth must still land in the last
  // component of index 3.
  std::vector<float> twenty(20, 7.f);
  EXPECT_EQ(KitShader::shaderVectors(twenty)[3][3], 7.f);
}

TEST_F(KitShaderTest, SettingsTrackingAndPastReachTheEffect) {
  auto settings = compiled(effect("return float4(SETC(s, 1), 1.0);", ", KitSet s"));
  ASSERT_TRUE(settings);
  // The index of SETC counts single settings, not vectors: index 1 reads the second to fourth
  // values, 1, 0.5 and 0, as red, green and blue.
  const QImage set = run(*settings, quadrants(), 0, 1, 0, {0, 1, 0.5f, 0});
  EXPECT_EQ(qRed(set.pixel(1, 1)), 255);
  EXPECT_NEAR(qGreen(set.pixel(1, 1)), 128, 1);
  EXPECT_EQ(qBlue(set.pixel(1, 1)), 0);

  auto eyes = compiled(effect("return float4(k.eyeL.x, k.eyeR.y, k.faceOn + k.hand1On, 1.0);", ", KitMore k"));
  ASSERT_TRUE(eyes);
  // Without a KitMore the effect still gets usable points near the middle of the frame: 112 / 255
  // is about 0.44 and 107 / 255 about 0.42. Blue adds both presence flags, so an effect can tell
  // that nothing is tracked.
  const QImage neutral = run(*eyes, quadrants());
  EXPECT_NEAR(qRed(neutral.pixel(1, 1)), 112, 1);
  EXPECT_NEAR(qGreen(neutral.pixel(1, 1)), 107, 1);
  EXPECT_EQ(qBlue(neutral.pixel(1, 1)), 0);

  auto past = compiled(effect("return float4(PAST1(k, uv).r, PAST2(k, uv).g, PAST3(k, uv).b, 1.0);", ", KitMore k"));
  ASSERT_TRUE(past);
  KitMore more;
  // Only the first past picture is given. It is black and cropped to the frame, so the red
  // quadrant of the input turning to 0 proves that PAST1 was read. The other two are checked in
  // the green and the blue quadrant, where the input itself has 255.
  more.past = {Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, 64, 48)), std::nullopt, std::nullopt};
  const QImage withPast = run(*past, quadrants(), 0, 1, 0, {}, &more);
  EXPECT_EQ(qRed(withPast.pixel(10, 10)), 0) << "PAST1 is the past picture";
  EXPECT_EQ(qGreen(withPast.pixel(50, 10)), 255) << "PAST2 stands in with the picture itself";
  EXPECT_EQ(qBlue(withPast.pixel(10, 40)), 255) << "PAST3 stands in with the picture itself";
}

TEST_F(KitShaderTest, CostOfAnUnchangedPictureIsAboutNothing) {
  auto identity = compiled(effect("return PIC(uv);"));
  ASSERT_TRUE(identity);
  const double cost = identity->measureCost(Picture::color({0.2, 0.4, 0.6, 1}), renderer);
  EXPECT_GE(cost, 0);
  // The upper bound is very wide because the time depends on the machine, and a software
  // rasteriser is slow. It catches a runaway or nonsensical measurement, not a small loss of
  // speed.
  EXPECT_LT(cost, 5000);
}

TEST_F(KitShaderTest, TextReachesTheEffect) {
  // TEXTLINE takes positions in capital heights. The frame spans 8 of them across, and adding half
  // of TEXTW puts the middle of the line at the middle of the frame. Red carries the character
  // count: 2 / 10 reads back as 51.
  auto text = compiled(effect("return float4(TEXTN(s) / 10.0, TEXTLINE(s, float2((uv.x - 0.5) * 8.0 + TEXTW(s) * 0.5, (uv.y - 0.5) * 3.0 + 0.5)), 0.0, 1.0);", ", KitSet s"));
  ASSERT_TRUE(text);
  const QImage out = run(*text, quadrants(400, 200), 0, 1, 0, {},
                         nullptr, KitTextAtlas::Request{QStringLiteral("HI"), QStringLiteral("Inter"), 0.2});
  EXPECT_NEAR(qRed(out.pixel(5, 5)), 51, 1) << "two letters";
  int lit = 0;
  // Row 100 crosses the letters at about half their capital height, where the stems of both and
  // the bar of the H are met. This holds whichever way up the text is drawn, so the check is about
  // presence and not orientation.
  for (int x = 0; x < 400; x += 2) lit += qGreen(out.pixel(x, 100)) > 128;
  EXPECT_GT(lit, 5) << "the letters are drawn across the middle row";
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// Returns void because ASSERT_TRUE needs it; a failed open leaves only this helper, and the
// calling test runs on. The QFile is closed and flushed when it goes out of scope, so the file is
// complete on return.
void writeFile(const QString& path, const QString& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

TEST_F(KitShaderTest, ShaderBackgroundsMoveAndABrokenFileLeavesThePlainColour) {
  QTemporaryDir dir;
  const QString moving = dir.filePath("moving.metal");
  writeFile(moving, effect("return float4(fract(time), uv.x, 0.0, 1.0);"));
  const QString broken = dir.filePath("broken.metal");
  writeFile(broken, effect("float3 c = PIC(uv).rgb;\nfloat3 d = c + missingColour;\nreturn float4(d, 1.0);"));
  auto runtime = std::make_shared<KitShaderRuntime>();
  StudioKitBackgrounds backgrounds(runtime, std::make_shared<KitBackgroundItems>());
  Background background;
  background.kind = Background::Kind::shader;
  background.color = RGBA{0, 0, 1, 1};
  background.shaderPath = moving;
  const RectF rect(0, 0, 64, 36);
  // An empty result tells the caller to keep its plain colour. This first call also queues the
  // compile, so it has to come before settle().
  EXPECT_FALSE(backgrounds.render(background, rect, 0.25, {}, false)) << "the plain colour while compiling";
  runtime->settle();
  const auto early = backgrounds.render(background, rect, 0.25, {}, false);
  const auto late = backgrounds.render(background, rect, 0.75, {}, false);
  ASSERT_TRUE(early && late);
  // Red is the fraction of the time, so 0.25 reads as 64 and 0.75 as 191. Two different values
  // show that the time reaches the shader on every render and that no earlier picture is reused.
  EXPECT_NEAR(qRed(renderer.renderImage(*early, rect).pixel(32, 18)), 64, 1);
  EXPECT_NEAR(qRed(renderer.renderImage(*late, rect).pixel(32, 18)), 191, 1);

  // The capture must exist before the broken path is first requested, because the compile error is
  // logged while that request is worked off.
  test::LogCapture log;
  background.shaderPath = broken;
  EXPECT_FALSE(backgrounds.render(background, rect, 0.25, {}, false));
  runtime->settle();
  // After settle() the compile is finished, so an empty result now means failure and not waiting.
  // The caller cannot tell the two apart from the return value; the reason is only in the log.
  EXPECT_FALSE(backgrounds.render(background, rect, 0.25, {}, false)) << "the caller keeps its plain colour";
  EXPECT_TRUE(log.contains(QStringLiteral("- line 3: "))) << log.text().toStdString();
}

}  // namespace
}  // namespace pellavo
