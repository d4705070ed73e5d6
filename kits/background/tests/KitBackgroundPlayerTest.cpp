/*
 * Checks the player in two halves. The clock tests call advance directly and follow time and phase
 * for each item key, so they need no graphics device. The drawing tests compile a small shader,
 * render it into a rectangle and read single pixels back, which shows that colors, sound values
 * and settings arrive in the shader and that the picture sits where the request asked.
 */
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/shader/KitShader.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// Puts body inside the background function, so a test writes only the return statement; extra
// follows that function for further ones.
KitBackgroundItem itemWith(const QString& body, const QString& extra = {}) {
  const QString source =
      QStringLiteral("float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n") + body +
      QStringLiteral("\n}\n") + extra;
  auto compiled = KitBackShader::compile(source);
  KitBackgroundItem item;
  item.id = QStringLiteral("kit:test");
  if (auto* s = std::get_if<std::shared_ptr<const KitBackShader>>(&compiled)) {
    item.shader = *s;
  } else {
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
    // item comes back without a shader.
    ADD_FAILURE() << std::get<QString>(compiled).toStdString();
  }
  return item;
}

// The BGRA bytes at the pixel (x, y from the top) of the rendered rectangle.
std::array<int, 4> pixelAt(const Picture& picture, const RectF& rect, int x, int y) {
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  const auto buffer = renderer->renderBuffer(picture, rect);
  // -1 is not a byte value, so a failed render cannot match an expected pixel.
  if (!buffer) return {-1, -1, -1, -1};
  const uint8_t* p = buffer->row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(KitBackgroundClock, TimeAndPhaseFollowTheRules) {
  KitBackgroundPlayer player;
  KitBackgroundPlayer::Request r;
  r.time = 100;
  auto c = player.advance(QStringLiteral("a"), r);
  // The first call starts this item's clock at zero, whatever the request's time is, here 100.
  EXPECT_EQ(c.time, 0);
  EXPECT_EQ(c.phase, 0);
  r.time = 100.5;
  c = player.advance(QStringLiteral("a"), r);
  EXPECT_DOUBLE_EQ(c.time, 0.5);
  // At rest the phase moves 0.3 per second: 0.5 s × 0.3 = 0.15.
  EXPECT_NEAR(c.phase, 0.15, 1e-9);
  r.time = 102;  // a gap of 1.5 s: the phase waits
  c = player.advance(QStringLiteral("a"), r);
  EXPECT_NEAR(c.phase, 0.15, 1e-9);
  r.time = 102.5;  // a beat pushes the phase faster, at double speed
  r.onset = 1;
  r.speed = 2;
  c = player.advance(QStringLiteral("a"), r);
  // With onset at 1 the rate is 2.9 instead of 0.3, so half a second at speed 2 adds 2.9. Time is
  // not summed up in steps: (102.5 − 100) × 2 = 5.
  EXPECT_NEAR(c.phase, 0.15 + 2.9 * 2 * 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(c.time, 5.0) << "elapsed time follows the speed now in effect";

  KitBackgroundPlayer clocked;
  KitBackgroundPlayer::Request k;
  k.clocked = true;
  k.time = 10;
  k.speed = 2;
  c = clocked.advance(QStringLiteral("b"), k);
  // A clocked request has no starting point: time is 10 × 2 = 20 and phase 20 × 0.3 = 6, even on
  // the first call.
  EXPECT_DOUBLE_EQ(c.time, 20);
  EXPECT_NEAR(c.phase, 6, 1e-9);
  k.time = 1810;
  k.speed = 1;
  c = clocked.advance(QStringLiteral("b"), k);
  EXPECT_NEAR(c.time, 1810, 1e-9);
  // A set debugPhase replaces the computed phase.
  clocked.debugPhase = 3;
  EXPECT_EQ(clocked.advance(QStringLiteral("b"), k).phase, 3);
}

TEST(KitBackgroundClock, ThirteenItemsLeaveOnlyTheLast) {
  KitBackgroundPlayer player;
  KitBackgroundPlayer::Request r;
  // The keys run from 0 to 12. The thirteenth clears the twelve older states together instead of
  // pushing out just the oldest.
  for (int i = 0; i < 13; ++i) player.advance(QString::number(i), r);
  EXPECT_EQ(player.states().size(), 1);
  EXPECT_TRUE(player.states().contains(QStringLiteral("12")));
}

// Only tests that compile a shader use this fixture; the clock tests above run without a device.
class KitBackgroundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)"; }
};

TEST_F(KitBackgroundPlayerTest, DrawsTheShaderOverTheGroundInTheRectangle) {
  KitBackgroundPlayer player;
  KitBackgroundPlayer::Request r;
  r.rect = RectF(100, 50, 64, 36);
  r.base = {0.0, 0.0, 1.0, 1};
  r.accent = {1, 0, 0, 1};
  // Top half the accent, bottom half transparent so the ground shows.
  const auto item = itemWith("return uv.y < 0.5 ? float4(k.accent, 1.0) : float4(0.0);");
  // The lambda changes a copy of the request, so the narrow rectangle does not carry over to the
  // real render below.
  EXPECT_FALSE(player.render(item, [&] { auto s = r; s.rect = RectF(0, 0, 8, 100); return s; }()));
  const auto picture = player.render(item, r);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->extent(), r.rect);
  // Row 5 of 36 lies in the upper half and shows the red accent; row 30 lies in the lower half,
  // where the blue base comes through. Red is the third byte in BGRA.
  EXPECT_EQ(pixelAt(*picture, r.rect, 10, 5), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(*picture, r.rect, 10, 30), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(KitBackgroundPlayerTest, SoundSettingsAndFinishReachTheShader) {
  KitBackgroundPlayer player;
  KitBackgroundPlayer::Request r;
  r.rect = RectF(0, 0, 40, 20);
  r.level = 0.5f;
  r.spectrum = std::vector<float>(10, 0.25f);  // filled up to 48 with zeros
  r.settings = {0.75f};
  // Built by hand because itemWith writes a background function without the KitSet argument that
  // this shader reads.
  KitBackgroundItem fixed;
  fixed.id = QStringLiteral("kit:sound");
  auto compiled = KitBackShader::compile(
      "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k, KitSet s) {\n"
      "  return float4(k.level, BAND(k, 5), BAND(k, 20) + s.v[0], 1.0);\n}\n"
      "float4 finish(float4 color, float2 size, float2 uv, float time, KitBack k, KitSet s) { return color.bgra; }");
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const KitBackShader>>(compiled)) << std::get<QString>(compiled).toStdString();
  fixed.shader = std::get<std::shared_ptr<const KitBackShader>>(compiled);
  const auto picture = player.render(fixed, r);
  ASSERT_TRUE(picture);
  // finish swapped red and blue: (0.75, 0.25, 0.5) in BGRA bytes.
  const auto px = pixelAt(*picture, r.rect, 5, 5);
  // Blue is the level, 0.5 × 255 ≈ 128; green is band 5, 0.25 → 64; red is band 20, filled with
  // zero, plus the setting 0.75 → 191.
  EXPECT_NEAR(px[0], 128, 2);
  EXPECT_NEAR(px[1], 64, 2);
  EXPECT_NEAR(px[2], 191, 2);
}

}  // namespace
}  // namespace pellavo
