/*
 * Holds the OpenGL quad renderer to the CPU one by drawing the same plans with both and comparing
 * the pixels, and checks that it refuses plans and targets outside its limits. One device is made
 * for the whole suite and shared by its tests.
 */
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/PictureParityCases.h"
#include "platform/picture/BandWorkers.h"
#include "engine/compositor/GlQuadRenderer.h"
#include "engine/compositor/QuadParityCases.h"
#include "engine/compositor/QuadRenderer.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace std::chrono_literals;

class GlQuadParity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto made = GlDevice::create();
    // A failed creation leaves the pointer empty, and each test then stops at its own assertion
    // instead of using a null device.
    if (made) device_ = std::move(*made);
  }
  static void TearDownTestSuite() { device_.reset(); }

  static void compare(int width, int height, const std::vector<QuadParityCase>& cases) {
    ASSERT_TRUE(device_) << "EGL with OpenGL 4.3 core is needed (Mesa llvmpipe in CI)";
    for (const auto& c : cases) {
      auto cpu = PixelBuffer::make(width, height, PixelFormat::bgra);
      auto gl = PixelBuffer::make(width, height, PixelFormat::bgra);
      gl->clear();
      // Fills the target with an arbitrary grey, so that pixels the draw leaves untouched show up
      // as differences from the CPU picture.
      for (int y = 0; y < height; ++y) std::fill(gl->row(y), gl->row(y) + 4 * width, uint8_t{77});
      ASSERT_TRUE(QuadRenderer::draw(c.plan, *cpu, width, height, BandWorkers::forThreads(2))) << c.name.toStdString();
      ASSERT_TRUE(GlQuadRenderer::draw(*device_, c.plan, *gl, width, height, 60s)) << c.name.toStdString();
      // The two backends may round differently, so a channel may be off by up to 2 steps of 255.
      EXPECT_LE(maxChannelDifference(*cpu, *gl), 2) << c.name.toStdString() << " at " << width << "×" << height;
    }
  }
  static std::shared_ptr<GlDevice> device_;
};
std::shared_ptr<GlDevice> GlQuadParity::device_;

TEST_F(GlQuadParity, EveryCaseMatchesTheCpuBackend) { compare(96, 64, quadParityCases(96, 64)); }

TEST_F(GlQuadParity, AFullHdPlanMatchesTheCpuBackend) {
  const auto cases = quadParityCases(1920, 1080);
  const auto plan = std::find_if(cases.begin(), cases.end(), [](const auto& c) { return c.name == "fourteen-quads"; });
  ASSERT_NE(plan, cases.end());
  compare(1920, 1080, {*plan});
}

TEST_F(GlQuadParity, RefusesWhatTheCpuBackendRefuses) {
  ASSERT_TRUE(device_);
  QuadPlan fifteen;
  Quad q;
  q.source = Quad::Solid{{1, 0, 0, 1}};
  q.clip = RectF(0, 0, 8, 8);
  fifteen.quads.assign(15, q);
  auto target = PixelBuffer::make(8, 8, PixelFormat::bgra);
  EXPECT_FALSE(GlQuadRenderer::draw(*device_, fifteen, *target, 8, 8, 10s));
  // Dropping one quad is the only change, so the limit lies exactly between 14 and 15.
  fifteen.quads.resize(14);
  EXPECT_TRUE(GlQuadRenderer::draw(*device_, fifteen, *target, 8, 8, 10s));
  // The plan was accepted just above, so this refusal can only come from the target's format.
  auto nv12 = PixelBuffer::make(8, 8, PixelFormat::nv12Full);
  EXPECT_FALSE(GlQuadRenderer::draw(*device_, fifteen, *nv12, 8, 8, 10s));
}

}  // namespace
}  // namespace pellavo
