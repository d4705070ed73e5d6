/*
 * Draws the same pictures with the CPU renderer and the GL evaluator and limits how far any byte
 * may differ. The CPU result is the reference: it is made first, and the GL target is then given
 * the same size and origin. One device is shared by the whole suite, and each test checks that it
 * exists before drawing. Besides the full case list, separate tests cover repeated edges, a full
 * HD graph and two-plane targets.
 */
#include "platform/gpu/GlPictureEvaluator.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/PictureParityCases.h"
#include "platform/picture/PictureRenderer.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace std::chrono_literals;

class GlParity : public ::testing::Test {
 protected:
  // A failed creation leaves the pointer null without failing here; the assertion in each test
  // reports it.
  static void SetUpTestSuite() {
    auto made = GlDevice::create();
    if (made) device_ = std::move(*made);
  }
  // Drops the suite's reference here instead of leaving it to the destruction of static objects at
  // exit.
  static void TearDownTestSuite() { device_.reset(); }

  // Draws every case both ways and returns the worst difference of each.
  static void compare(int width, int height, WorkingSpace space, int tolerance) {
    // A failed assertion returns from this function alone, so callers should do nothing afterwards
    // that relies on its success.
    ASSERT_TRUE(device_) << "EGL with OpenGL 4.3 core is needed (Mesa llvmpipe in CI)";
    const PictureRenderer cpu(space);
    for (const auto& c : pictureParityCases(width, height)) {
      auto expected = cpu.renderBuffer(c.picture, c.bounds);
      // Takes its size from the reference, so the comparison measures pixels and not a mismatch of
      // dimensions.
      auto actual = PixelBuffer::make(expected->width(), expected->height(), PixelFormat::bgra);
      ASSERT_TRUE(GlPictureEvaluator::render(*device_, c.picture, *actual, {c.bounds.minX(), c.bounds.minY()}, space,
                                             30s))
          << c.name.toStdString();
      EXPECT_LE(maxChannelDifference(*expected, *actual), tolerance)
          << c.name.toStdString() << (space == WorkingSpace::linear ? " (linear)" : " (sRGB)");
    }
  }
  static std::shared_ptr<GlDevice> device_;
};
std::shared_ptr<GlDevice> GlParity::device_;

TEST_F(GlParity, EveryOperationMatchesTheCpuInTheSrgbSpace) { compare(61, 47, WorkingSpace::srgb, 2); }

TEST_F(GlParity, EveryOperationMatchesTheCpuInTheLinearSpace) { compare(61, 47, WorkingSpace::linear, 2); }

// Repeating edges only copies pixels, so both ways must agree within one level.
TEST_F(GlParity, ClampedEdgesMatchTheCpuWithinOneLevel) {
  ASSERT_TRUE(device_);
  for (const WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
    for (const char* name : {"clamp", "clamp-filters"}) {
      const auto c = pictureParityCase(QString::fromUtf8(name), 61, 47);
      // Drawn over a region larger than the picture, so that every side repeats.
      const RectF around = c.bounds.outsetBy(9);
      auto expected = PictureRenderer(space).renderBuffer(c.picture, around);
      ASSERT_TRUE(expected);
      auto actual = PixelBuffer::make(expected->width(), expected->height(), PixelFormat::bgra);
      ASSERT_TRUE(GlPictureEvaluator::render(*device_, c.picture, *actual, {around.minX(), around.minY()}, space, 30s));
      // The plain clamp may differ by 1, the filtered one by 2. The std::string makes this a
      // comparison of text, where two char pointers would compare addresses.
      EXPECT_LE(maxChannelDifference(*expected, *actual), name == std::string("clamp") ? 1 : 2)
          << name << (space == WorkingSpace::linear ? " (linear)" : " (sRGB)");
    }
  }
}

TEST_F(GlParity, AFullHdGraphMatchesTheCpu) {
  ASSERT_TRUE(device_);
  // The graph is built from the size, so its blur keeps a radius of 3 while the gradients, boxes
  // and vignette grow with the picture.
  const auto graph = pictureParityCase(QStringLiteral("graph"), 1920, 1080);
  auto expected = PictureRenderer().renderBuffer(graph.picture, graph.bounds);
  auto actual = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  ASSERT_TRUE(GlPictureEvaluator::render(*device_, graph.picture, *actual, {0, 0}, WorkingSpace::srgb, 60s));
  EXPECT_LE(maxChannelDifference(*expected, *actual), 2);
}

TEST_F(GlParity, FourTwentyTargetsAndOffsetOriginsFollowTheCpu) {
  ASSERT_TRUE(device_);
  // The photo is partly transparent and the two-plane formats store no alpha, so it is laid over
  // opaque black first.
  const Picture picture =
      pictureParityCase(QStringLiteral("buffer"), 64, 48).picture.compositedOver(Picture::color({0, 0, 0, 1}));
  for (const PixelFormat format : {PixelFormat::nv12Video, PixelFormat::nv12Full}) {
    auto expected = PixelBuffer::make(32, 24, format);
    auto actual = PixelBuffer::make(32, 24, format);
    // The origin (10, 7) makes the 32 × 24 target show columns 10 to 41 and rows 7 to 30, well
    // inside the 64 × 48 picture. A renderer that ignored the origin would show other pixels.
    ASSERT_TRUE(PictureRenderer().render(picture, *expected, {10, 7}));
    ASSERT_TRUE(GlPictureEvaluator::render(*device_, picture, *actual, {10, 7}, WorkingSpace::srgb, 30s));
    // Plane 0 is luma and plane 1 the interleaved chroma. Each buffer is stepped by its own row
    // stride, and just the bytes that hold picture data are compared.
    for (int plane = 0; plane < 2; ++plane) {
      int worst = 0;
      for (int y = 0; y < expected->planeHeight(plane); ++y) {
        const uint8_t* p = expected->plane(plane) + y * expected->bytesPerRow(plane);
        const uint8_t* q = actual->plane(plane) + y * actual->bytesPerRow(plane);
        for (int i = 0; i < expected->planeRowBytes(plane); ++i) worst = std::max(worst, std::abs(p[i] - q[i]));
      }
      EXPECT_LE(worst, 2) << "plane " << plane;
    }
  }
}

}  // namespace
}  // namespace pellavo
