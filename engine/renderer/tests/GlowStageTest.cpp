// The bloom stage's sizes and blur radii, its refusals, and its cache of
// target sizes, on a real GL device (llvmpipe in CI).

#include "platform/gpu/GlDevice.h"
#include "engine/renderer/GlowStage.h"

#include <gtest/gtest.h>

#include <chrono>

namespace pellavo {
namespace {

using namespace std::chrono_literals;

// Creates the device on first use and shares it between the tests. A failed creation is remembered
// too and comes back as null, which SetUp turns into a failure.
std::shared_ptr<GlDevice> device() {
  static auto made = GlDevice::create();
  return made ? made.value() : nullptr;
}

// Runs `job` on the device's GL thread and waits for it.
template <class F>
void onGl(F job) {
  // The closure given to the GL thread shares ownership of the job, so the job does not depend on
  // this function's stack. A failed ASSERT here returns from the helper alone; the test goes on
  // and has to notice that its results were not filled in.
  auto shared = std::make_shared<F>(std::move(job));
  ASSERT_TRUE(device()->run([shared] { (*shared)(); }, 20s));
}

class GlowStageTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests may use the device
  // without checking it again.
  void SetUp() override { ASSERT_TRUE(device()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)"; }
};

TEST_F(GlowStageTest, FramesNeedEightPixelsASide) {
  auto stage = std::shared_ptr<GlowStage>(GlowStage::create({1, 2, 4}, device()));
  ASSERT_TRUE(stage);
  struct Case {
    int w, h;
    bool frame;
  };
  // Both sides have to reach eight: a long side does not make up for a short one, as 7 x 100 and
  // 100 x 7 show, and 8 x 8 is just enough.
  const Case cases[] = {{7, 100, false}, {100, 7, false}, {7, 7, false}, {8, 8, true}, {0, 0, false}};
  for (const Case& c : cases) {
    bool got = false;
    onGl([stage, c, &got] { got = stage->begin(c.w, c.h).has_value(); });
    EXPECT_EQ(got, c.frame) << c.w << "x" << c.h;
  }
}

TEST_F(GlowStageTest, LevelSizesDivideAndNeverVanish) {
  auto stage = std::shared_ptr<GlowStage>(GlowStage::create({1, 2, 4}, device()));
  struct Case {
    int w, h;
    int half[2], quarter[2], eighth[2];
  };
  // Division rounds down: 9 gives 4, 2 and 1, and 17 gives 8, 4 and 2. A width of 3 would reach 0
  // at the quarter and is held at 1, as a texture needs at least one pixel. Sizes below eight can
  // be asked for here because the limit belongs to begin, not to targets.
  const Case cases[] = {
      {9, 9, {4, 4}, {2, 2}, {1, 1}},
      {1920, 1080, {960, 540}, {480, 270}, {240, 135}},
      {3, 17, {1, 8}, {1, 4}, {1, 2}},
  };
  for (const Case& c : cases) {
    std::array<int, 8> got{};
    onGl([stage, c, &got] {
      const auto* t = stage->targets(c.w, c.h);
      // Missing targets leave the zeros in place, so the comparison below fails with the size
      // named.
      if (!t) return;
      got = {t->hdr.width(), t->hdr.height(), t->half.width(), t->half.height(),
             t->quarter.width(), t->quarter.height(), t->eighth.width(), t->eighth.height()};
    });
    const std::array<int, 8> want{c.w, c.h, c.half[0], c.half[1], c.quarter[0], c.quarter[1], c.eighth[0], c.eighth[1]};
    EXPECT_EQ(got, want) << c.w << "x" << c.h;
  }
}

TEST_F(GlowStageTest, SigmasFollowTheHeightWithAFloor) {
  struct Case {
    std::array<float, 3> given;
    int height;
    std::array<float, 3> want;
  };
  // Each radius is scaled by height / 1080 and then raised to at least 0.6. At 720, 1 becomes
  // 0.6667, while 0.5 becomes 0.3333 and is lifted to 0.6. At 1080 the values pass unchanged, and
  // zero or negative ones also end at 0.6.
  const Case cases[] = {
      {{1, 2, 4}, 720, {0.6667f, 1.3333f, 2.6667f}},
      {{0.5f, 1, 2}, 720, {0.6f, 0.6667f, 1.3333f}},
      {{3, 8, 18}, 1080, {3, 8, 18}},
      {{0.6f, 0, -1}, 1080, {0.6f, 0.6f, 0.6f}},
  };
  for (const Case& c : cases) {
    auto stage = std::shared_ptr<GlowStage>(GlowStage::create(c.given, device()));
    std::array<float, 3> got{};
    onGl([stage, c, &got] {
      if (const auto* t = stage->targets(c.height * 16 / 9, c.height)) got = t->sigmas;
    });
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-3) << c.height << " level " << i;
  }
}

TEST_F(GlowStageTest, ASixthSizeEmptiesTheCache) {
  auto stage = std::shared_ptr<GlowStage>(GlowStage::create({1, 2, 4}, device()));
  std::vector<int> counts;
  onGl([stage, &counts] {
    // Widths 16 to 20 fill the cache with five sizes. Width 21 finds it full, so it is emptied and
    // holds that one size; asking for 21 again finds it there and the count stays 1.
    for (int k = 0; k < 6; ++k) {
      stage->targets(16 + k, 16);
      counts.push_back(stage->sizeCount());
    }
    stage->targets(21, 16);  // the sixth, kept
    counts.push_back(stage->sizeCount());
  });
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 1, 1}));
}

TEST_F(GlowStageTest, NoDeviceGivesNoStageAndNoPipelines) {
  EXPECT_FALSE(GlowStage::create({1, 2, 4}, nullptr));
  const auto made = GlowStage::makePipelines(nullptr, QStringLiteral("void v() {}"), QStringLiteral("v"),
                                             QStringLiteral("v"), QStringLiteral("v"));
  // A missing device is reported under the stage's own code. A shader that does not compile
  // carries a different one, so callers can tell the two apart.
  ASSERT_FALSE(made);
  EXPECT_EQ(made.failure().code, QStringLiteral("GlowStage"));
  EXPECT_EQ(made.failure().status, 1);
}

// A caller's additive light, bloomed and finished: the prelude's functions
// are there, and the compiler's log comes back for a broken source.
TEST_F(GlowStageTest, PipelinesDrawAndReportCompileErrors) {
  // One source serves the separate shader stages, with the guards keeping stage-specific code
  // apart and the three names picking the entry functions. The strip spans -0.1 to 0.1 in clip
  // space, about 6 pixels across the middle of a 64 x 64 target. Its red of 4.0 lies well above 1,
  // so there is light to spill into the blur.
  const QString source = QStringLiteral(
      "out vec4 glowColor;\n"
      "#ifdef GLOW_VERTEX\n"
      "void strips() { vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 0.2 - 0.1;"
      " gl_Position = vec4(p, 0.0, 1.0); }\n"
      "#endif\n"
      "void light() { glowColor = vec4(4.0, 0.0, 0.0, 0.0); }\n"
      "#ifdef GLOW_FINAL\n"
      "void last() { vec3 c = texture(glowHdr, glowUv).rgb + texture(glowBlur3, glowUv).rgb;"
      " glowColor = vec4(aces(c) + grain(gl_FragCoord.xy, 0.0) * 0.0, 1.0); }\n"
      "#endif\n");
  const auto made = GlowStage::makePipelines(device(), source, QStringLiteral("strips"), QStringLiteral("light"),
                                             QStringLiteral("last"));
  ASSERT_TRUE(made) << made.failure().detail.toStdString();
  auto stage = std::shared_ptr<GlowStage>(GlowStage::create({2, 4, 8}, device()));
  auto pipelines = std::make_shared<GlowPipelines>(made.value());
  PixelBufferRef out;
  onGl([stage, pipelines, &out] {
    const auto frame = stage->begin(64, 64);
    // The light is drawn between clearPass and bloom, and the framebuffer is unbound before the
    // blur reads it. If a step here fails, `out` stays null and the check after the call reports
    // it.
    if (!frame || !stage->clearPass(*frame)) return;
    glUseProgram(pipelines->drawProgram());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    stage->bloom(*frame);
    stage->composite(*frame, pipelines->finalProgram(), std::vector<float>(4, 0.f));
    out = stage->finish(*frame);
  });
  ASSERT_TRUE(out);
  ASSERT_EQ(out->width(), 64);
  // Pixel (32, 32) lies inside the strip. The corner at (1, 1) lies outside it and can get red
  // from the blur alone, so it has to be darker.
  const uint8_t* centre = out->row(32) + 32 * 4;  // BGRA
  EXPECT_GT(centre[2], 200);
  EXPECT_EQ(centre[3], 255);
  const uint8_t* corner = out->row(1) + 1 * 4;
  EXPECT_LT(corner[2], centre[2]);

  // The source calls a function that does not exist. The name has to appear in the failure's
  // detail, which shows that the compiler's own message is passed on.
  const auto broken = GlowStage::makePipelines(device(), QStringLiteral("void a() { undefinedThing(); }\n"),
                                               QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a"));
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.failure().code, QStringLiteral("GlowStage"));
  EXPECT_TRUE(broken.failure().detail.contains(QStringLiteral("undefinedThing"))) << broken.failure().detail.toStdString();
}

}  // namespace
}  // namespace pellavo
