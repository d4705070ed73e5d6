#include "kits/shader/KitProgram.h"

#include "kits/shader/KitShader.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlQueue.h"
#include "platform/picture/PictureRenderer.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(KitProgramCache, KeepsEntriesAndFailuresUntilFullThenStartsOver) {
  KitProgram::Cache<int> cache(3);
  const auto one = std::make_shared<const int>(1);
  cache.insert("a", one);
  cache.insert("failed", nullptr);
  EXPECT_EQ(cache.find("a"), std::optional(std::shared_ptr<const int>(one)));
  // A cached failure is found (so it is not compiled again), and is not a program.
  ASSERT_TRUE(cache.find("failed"));
  EXPECT_EQ(*cache.find("failed"), nullptr);
  EXPECT_FALSE(cache.find("never"));

  cache.insert("b", std::make_shared<const int>(2));
  EXPECT_EQ(cache.size(), 3);
  // The fourth key empties it first: only the newest stays.
  cache.insert("c", std::make_shared<const int>(3));
  EXPECT_EQ(cache.size(), 1);
  EXPECT_FALSE(cache.find("a"));
  ASSERT_TRUE(cache.find("c"));
  EXPECT_EQ(**cache.find("c"), 3);

  cache.remove("c");
  EXPECT_FALSE(cache.contains("c"));
}

const QString kPreamble = QStringLiteral("#version 430 core\nout vec4 kitOut;\n");

class KitProgramGl : public ::testing::Test {
 protected:
  void SetUp() override {
    device = kitShaderDevice();
    ASSERT_TRUE(device) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  }

  static Picture solid(QRgb color, int w = 8, int h = 4) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return Picture::fromImage(image);
  }

  // The fragment with the author's part and a generated entry after it.
  static std::string fragment(const QString& author, const QString& entry) {
    return (KitProgram::authorText(kPreamble, author) + entry).toStdString();
  }

  std::shared_ptr<GlDevice> device;
  PictureRenderer renderer{WorkingSpace::srgb, 2};
};

// A first draw may build machine code for a long while on a software
// rasteriser; only once every program of a draw has come back does the draw
// get the device's usual wait.
TEST(KitProgramDrawWait, FirstDrawOfAnyProgramGetsTheCompilesWait) {
  const std::string main = "wait-test:main", finish = "wait-test:finish";
  EXPECT_EQ(KitProgram::drawTimeout({main}), KitProgram::kCompileTimeout);
  KitProgram::drawnOnce({main});
  EXPECT_EQ(KitProgram::drawTimeout({main}), GlQueue::kDefaultTimeout);
  // A background whose finishing pass is new still waits as for a compile.
  EXPECT_EQ(KitProgram::drawTimeout({main, finish}), KitProgram::kCompileTimeout);
  KitProgram::drawnOnce({main, finish});
  EXPECT_EQ(KitProgram::drawTimeout({main, finish}), GlQueue::kDefaultTimeout);
}

// Only a series over the refusal limit is measured again, and the better of
// the two counts: a busy moment cannot refuse an item, a slow item stays over.
TEST(KitConfirmedCost, ASeriesOverTheLimitIsMeasuredAgainAndTheBetterCounts) {
  struct Case {
    double first, again, expected;
    int measuredAgain;
  };
  const Case cases[] = {
      {40, 200, 40, 0},
      {kKitRefusedFrameMs, 10, kKitRefusedFrameMs, 0},
      {127, 60, 60, 1},
      {300, 280, 280, 1},
      {150, 400, 150, 1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    EXPECT_EQ(kitConfirmedCost(c.first, [&] { return ++calls, c.again; }), c.expected) << c.first;
    EXPECT_EQ(calls, c.measuredAgain) << c.first;
  }
}

TEST_F(KitProgramGl, BuildGivesTheAuthorsLinesOrTheEntrySentence) {
  const QString entry = QStringLiteral("- the entry is wrong");
  const QString good = QStringLiteral("float f() { return 0.5; }");
  const QString main = QStringLiteral("void main() { kitOut = vec4(f()); }\n");
  EXPECT_EQ(KitProgram::build("test:good", fragment(good, main), entry), QString());

  const QString bad = KitProgram::build(
      "test:author", fragment(QStringLiteral("float f() {\n  return undefinedThing;\n}"), main), entry);
  EXPECT_TRUE(bad.startsWith(QStringLiteral("- line 2: "))) << bad.toStdString();
  EXPECT_TRUE(bad.contains(QStringLiteral("undefinedThing"))) << bad.toStdString();

  // A failure in the generated part is the author's wrong entry function.
  EXPECT_EQ(KitProgram::build("test:entry", fragment(good, QStringLiteral("void main() { kitOut = g(); }\n")), entry),
            entry);
}

TEST_F(KitProgramGl, DrawReadsEveryBoundPictureAndPadsTheStrip) {
  const std::string source = fragment(QString(), QStringLiteral(R"(uniform sampler2D kitSrc;
uniform sampler2D kitOther;
uniform sampler2D kitThird;
uniform sampler2D kitStrip;
uniform vec2 kitSize;
void main() {
  vec2 uv = gl_FragCoord.xy / kitSize;
  vec4 strip = texelFetch(kitStrip, ivec2(int(gl_FragCoord.x) % 4, 0), 0);
  kitOut = vec4(texture(kitSrc, uv).r, strip.r, texture(kitThird, uv).g, 1.0);
}
)"));
  KitPixels pixels(renderer, RectF(0, 0, 8, 4), 8, 4);
  const auto red = pixels.framed(solid(0xFFFF0000));
  const auto green = pixels.framed(solid(0xFF00FF00));
  ASSERT_TRUE(red && green);
  const auto output = kitPooledBuffer(8, 4);
  ASSERT_TRUE(output);
  const bool drawn = KitProgram::run(*device, "test:draw", source, 8, 4, output, [red, green](KitProgram::Draw& draw) {
    if (!draw.bind({"kitSrc"}, *red) || !draw.bind({"kitOther", "kitThird"}, *green)) return false;
    // One value for a strip of four texels: the others read as 0.
    draw.bindTexels("kitStrip", {0.5f}, 4);
    draw.set("kitSize", 8.f, 4.f);
    return true;
  });
  ASSERT_TRUE(drawn);
  for (int x = 0; x < 8; ++x) {
    const uint8_t* bgra = output->row(1) + x * 4;
    EXPECT_EQ(bgra[2], 255) << x;                        // red from kitSrc
    EXPECT_NEAR(bgra[1], x % 4 == 0 ? 128 : 0, 1) << x;  // the strip, padded with zeros
    EXPECT_EQ(bgra[0], 255) << x;                        // green from the second name of one unit
  }
}

TEST_F(KitProgramGl, RunFailsForAFailingProgramOrAWrongOutput) {
  const auto output = kitPooledBuffer(8, 4);
  ASSERT_TRUE(output);
  auto bindings = [](KitProgram::Draw&) { return true; };
  EXPECT_FALSE(KitProgram::run(*device, "test:broken", fragment(QString(), QStringLiteral("void main() { nope; }\n")),
                               8, 4, output, bindings));
  const std::string plain = fragment(QString(), QStringLiteral("void main() { kitOut = vec4(1.0); }\n"));
  EXPECT_FALSE(KitProgram::run(*device, "test:plain", plain, 16, 4, output, bindings));
  EXPECT_FALSE(KitProgram::run(*device, "test:plain", plain, 8, 4, output, [](KitProgram::Draw&) { return false; }));
  EXPECT_TRUE(KitProgram::run(*device, "test:plain", plain, 8, 4, output, bindings));
}

}  // namespace
}  // namespace pellavo
