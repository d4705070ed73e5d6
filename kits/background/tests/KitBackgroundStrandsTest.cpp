// Strand backgrounds drawn through the player: one bright point spreads into
// the three bloom levels, each wider than the one before; a render size under
// eight pixels draws nothing but still runs the clock.

#include "kits/background/KitBackShader.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/shader/KitShader.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// A square of 3 × 3 pixels at the centre of a 256 × 256 picture whose finish
// shows the near, middle and wide glow in red, green and blue.
const char* const kPoint = R"(KitPoint point(int v, int i, KitMesh k) {
  float2 corner = float2(float(v % 2), float(v / 2)) * 2.0 - 1.0;
  KitPoint q;
  q.pos = corner * (1.5 / k.size);
  q.a = float4(1.0);
  q.b = float4(0.0);
  return q;
}
float4 light(float4 a, float4 b, KitMesh k) { return a * 400.0; }
float3 finish(float3 light, float3 glow1, float3 glow2, float3 glow3, float2 uv, float2 px, KitMesh k) {
  return float3(glow1.r, glow2.r, glow3.r);
}
)";

// Returns null after recording a compile failure, so each caller asserts on the result before
// using it.
std::shared_ptr<KitBackgroundItem> pointItem() {
  auto compiled = KitMeshShader::compile(QString::fromLatin1(kPoint));
  if (auto* failure = std::get_if<QString>(&compiled)) {
    ADD_FAILURE() << failure->toStdString();
    return nullptr;
  }
  auto item = std::make_shared<KitBackgroundItem>();
  item->id = QStringLiteral("point");
  item->mesh = std::get<std::shared_ptr<const KitMeshShader>>(compiled);
  // One instance of four vertices is a single square; v % 2 and v / 2 in the shader pick its
  // corners.
  item->meshSpec.vertices = 4;
  item->meshSpec.instances = 1;
  item->meshSpec.bloom = {3, 8, 18};
  return item;
}

// Clocked with a fixed time and a silent spectrum, so neither an earlier frame nor sound changes
// what is drawn.
KitBackgroundPlayer::Request requestFor(const RectF& rect) {
  KitBackgroundPlayer::Request r;
  r.clocked = true;
  r.rect = rect;
  r.time = 1;
  r.spectrum.assign(48, 0.f);
  return r;
}

TEST(KitBackgroundStrands, ABrightPointSpreadsIntoAllThreeLevels) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  const auto item = pointItem();
  ASSERT_TRUE(item);
  KitBackgroundPlayer player;
  const RectF rect(0, 0, 256, 256);
  const auto picture = player.render(*item, requestFor(rect));
  ASSERT_TRUE(picture);
  const auto buffer = SharedCI::shared().context(SharedCI::Space::srgb)->renderBuffer(*picture, rect);
  ASSERT_TRUE(buffer);
  ASSERT_EQ(buffer->width(), 256);
  // BGRA: red is the near level, green the middle, blue the wide one.
  const int channel[3] = {2, 1, 0};
  // Distance in pixels from the centre to the first value of 4 or less, one for each level.
  int reach[3] = {};

  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    const uint8_t* row = buffer->row(128);
    EXPECT_GT(row[128 * 4 + channel[level]], 20) << "no light at the centre";
    // Walks right from the centre until the glow has faded; the bound keeps it inside the row if
    // it never does.
    int x = 128;
    while (x < 255 && row[x * 4 + channel[level]] > 4) ++x;
    reach[level] = x - 128;
    // Upwards as far as sideways: the blur runs in both directions.
    int y = 128;
    while (y > 0 && buffer->row(y)[128 * 4 + channel[level]] > 4) --y;
    EXPECT_NEAR(128 - y, reach[level], 3);
    // The glow has to end before the corner. Without this, a level that filled the whole picture
    // would still pass as the widest.
    EXPECT_LT(buffer->row(2)[2 * 4 + channel[level]], 2) << "light in the corner";
  }
  // Only the order of the reaches is checked, not their exact size, so the test does not depend on
  // the precise shape of the blur.
  EXPECT_GT(reach[0], 2);
  EXPECT_GT(reach[1], reach[0]);
  EXPECT_GT(reach[2], reach[1]);
}

// Strip positions have y up; uv and px count from the top left.
TEST(KitBackgroundStrands, UpIsTheTopOfThePicture) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  // Both replacements look for text exactly as it stands in kPoint. If that source is edited and a
  // search text no longer matches, replace changes nothing and the checks below test the wrong
  // shader.
  QString source = QString::fromLatin1(kPoint);
  // Positions span 2 units from bottom to top, so 0.5 up is a quarter of the height: 64 of 256
  // rows above the centre, near row 64 from the top.
  source.replace(QStringLiteral("q.pos = corner * (1.5 / k.size);"),
                 QStringLiteral("q.pos = corner * (1.5 / k.size) + float2(0.0, 0.5);"));
  // Red now shows the point itself, green uv.y and blue the row as a fraction of the height, so
  // one picture answers for three directions.
  source.replace(QStringLiteral("return float3(glow1.r, glow2.r, glow3.r);"),
                 QStringLiteral("return float3(min(light.r, 1.0), uv.y, px.y / k.size.y);"));
  auto compiled = KitMeshShader::compile(source);
  // The text after << is evaluated only when the check fails, which is when the variant holds the
  // QString.
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const KitMeshShader>>(compiled)) << std::get<QString>(compiled).toStdString();
  auto item = pointItem();
  ASSERT_TRUE(item);
  item->mesh = std::get<std::shared_ptr<const KitMeshShader>>(compiled);
  KitBackgroundPlayer player;
  const RectF rect(0, 0, 256, 256);
  const auto picture = player.render(*item, requestFor(rect));
  ASSERT_TRUE(picture);
  const auto buffer = SharedCI::shared().context(SharedCI::Space::srgb)->renderBuffer(*picture, rect);
  ASSERT_TRUE(buffer);
  // Stays -1 if no row is lit, which then fails the comparison with 63.
  int lit = -1;
  for (int y = 0; y < 256 && lit < 0; ++y) {
    if (buffer->row(y)[128 * 4 + 2] > 128) lit = y;
  }
  EXPECT_NEAR(lit, 63, 2) << "the point belongs a quarter down from the top";
  // Green and blue must both be near 0 in the top row and near 255 in the bottom one. Column 8 is
  // far from the point in the middle.
  for (const int channel : {1, 0}) {
    EXPECT_LT(buffer->row(0)[8 * 4 + channel], 8);
    EXPECT_GT(buffer->row(255)[8 * 4 + channel], 247);
  }
}

TEST(KitBackgroundStrands, SizesAndTheirClock) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  const auto item = pointItem();
  ASSERT_TRUE(item);
  struct Case {
    const char* name;
    RectF rect;
    std::optional<double> resolution;
    bool drawn;
  };
  // The last row asks for a resolution of 4 lines, which is too small to draw, although its
  // rectangle is as large as the one in the second row.
  const Case cases[] = {
      {"1080 lines", RectF(0, 0, 1920, 1080), std::nullopt, true},
      {"4K drawn at 1080 and enlarged", RectF(0, 0, 3840, 2160), std::nullopt, true},
      {"placed off the origin", RectF(40, 20, 320, 180), std::nullopt, true},
      {"four lines at its resolution", RectF(0, 0, 3840, 2160), 4.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy for each row, so a resolution set for one does not reach the next.
    KitBackgroundItem sized = *item;
    sized.resolution = c.resolution;
    // A new player has no states, so the key found at the end must come from this one render.
    KitBackgroundPlayer player;
    const auto picture = player.render(sized, requestFor(c.rect));
    EXPECT_EQ(picture.has_value(), c.drawn);
    if (picture) {
      // The extent is the requested rectangle, also where the drawing was done at a smaller size
      // and enlarged.
      EXPECT_EQ(picture->extent(), c.rect);
    }
    EXPECT_TRUE(player.states().contains(KitBackgroundPlayer::stateKey(sized))) << "the clock stood still";
  }
}

}  // namespace
}  // namespace pellavo
