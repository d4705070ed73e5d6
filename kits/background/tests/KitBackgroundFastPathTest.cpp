// The fast path of pixel backgrounds: frames in flight behind fences, the
// previous finished frame while a fence is pending, the same picture as the
// plain path once it has landed, and its read-back targets and sweep.
// With PELLAVO_SNAPSHOTS set the reference frames of the fast path are kept.

#include "kits/background/KitBackgroundDraw.h"
#include "kits/background/KitBackgroundFastPath.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/background/KitBackgroundCheck.h"
#include "kits/shader/KitShader.h"
#include "engine/content/DrawnContent.h"
#include "engine/renderer/SceneRenderer.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <QTemporaryDir>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pellavo {
namespace {

// Fences the test lets land one by one.
struct FakeFences {
  struct State {
    std::mutex lock;
    std::vector<std::shared_ptr<std::atomic<bool>>> made;
    bool landImmediately = false;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  class Fence : public KitBackgroundFastPath::Fence {
   public:
    explicit Fence(std::shared_ptr<std::atomic<bool>> done) : done_(std::move(done)) {}
    bool signalled() override { return done_->load(); }

   private:
    std::shared_ptr<std::atomic<bool>> done_;
  };

  KitBackgroundFastPath::FenceMaker maker() const {
    return [s = state] {
      std::lock_guard lock(s->lock);
      auto done = std::make_shared<std::atomic<bool>>(s->landImmediately);
      s->made.push_back(done);
      return std::make_unique<Fence>(done);
    };
  }
  void land(size_t i) {
    std::lock_guard lock(state->lock);
    state->made.at(i)->store(true);
  }
  void landAll() {
    std::lock_guard lock(state->lock);
    for (auto& f : state->made) f->store(true);
    state->landImmediately = true;
  }
  size_t count() {
    std::lock_guard lock(state->lock);
    return state->made.size();
  }
};

std::shared_ptr<const KitBackShader> shaderOf(const QString& body) {
  const QString source =
      QStringLiteral("float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n") + body +
      QStringLiteral("\n}\n");
  auto compiled = KitBackShader::compile(source);
  if (auto* s = std::get_if<std::shared_ptr<const KitBackShader>>(&compiled)) return *s;
  ADD_FAILURE() << std::get<QString>(compiled).toStdString();
  return nullptr;
}

QImage fastImageOf(const Picture& picture, const RectF& rect) {
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  const auto buffer = renderer->renderBuffer(picture, rect);
  if (!buffer) return {};
  QImage image(buffer->width(), buffer->height(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < buffer->height(); ++y) std::memcpy(image.scanLine(y), buffer->row(y), buffer->width() * 4);
  return image;
}

// The largest difference of any channel of any pixel.
int largestChannelDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 256;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = a.constScanLine(y);
    const auto* pb = b.constScanLine(y);
    for (int i = 0; i < a.width() * 4; ++i) worst = std::max(worst, std::abs(int(pa[i]) - int(pb[i])));
  }
  return worst;
}

KitBackDraw drawAt(float time) {
  KitBackDraw d;
  d.width = d.outWidth = 64;
  d.height = d.outHeight = 36;
  d.time = time;
  return d;
}

TEST(KitBackgroundFastPath, HandsThePreviousFrameWhileAFenceIsPending) {
  const auto device = kitShaderDevice();
  ASSERT_TRUE(device) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  // Each frame is a flat grey of its time, so every frame tells which it is.
  const auto shader = shaderOf(QStringLiteral("return float4(float3(time / 10.0), 1.0);"));
  ASSERT_TRUE(shader);
  ASSERT_TRUE(KitBackgroundFastPath::waitForPrograms(shader, device));
  FakeFences fences;
  KitBackgroundFastPath fast(device, fences.maker());
  const RectF whole(0, 0, 64, 36);
  auto plain = [&](float t) { return fastImageOf(drawKitBack(shader, drawAt(t)), whole); };

  struct Step {
    float time;
    std::vector<size_t> land;  // fences landed before the frame
    bool all = false;          // every fence, and new ones land at once
    float expected;            // the frame handed out; < 0: none
    int inFlight;
  };
  const Step steps[] = {
      {1, {}, false, -1, 1},   // nothing has finished yet
      {2, {}, false, -1, 2},   //
      {3, {0}, false, 1, 2},   // frame 1 landed; 2 and 3 in flight
      {4, {}, false, 1, 3},    // still frame 1 while 2 is pending
      {5, {}, false, 1, 3},    // three in flight: nothing more is submitted
      {6, {2}, false, 1, 3},   // 3 landed but waits behind 2, in order
      {7, {}, true, 7, 0},     // everything lands: this very frame
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.time);
    for (size_t i : step.land) fences.land(i);
    if (step.all) fences.landAll();
    const auto picture = fast.draw(shader, drawAt(step.time));
    EXPECT_EQ(fast.inFlight(), step.inFlight);
    if (step.expected < 0) {
      EXPECT_FALSE(picture);
      continue;
    }
    ASSERT_TRUE(picture);
    EXPECT_LE(largestChannelDifference(fastImageOf(*picture, whole), plain(step.expected)), 1);
  }
  EXPECT_EQ(fences.count(), 5u) << "frames 1 to 4 and 7; 5 and 6 found three in flight";
}

TEST(KitBackgroundFastPath, ANoFrameAnswerLeavesTheClockForThePlainPath) {
  const auto device = kitShaderDevice();
  ASSERT_TRUE(device);
  KitBackgroundItem item;
  item.id = QStringLiteral("kit:clock");
  item.shader = shaderOf(QStringLiteral("return float4(k.accent, 1.0);"));
  ASSERT_TRUE(KitBackgroundFastPath::waitForPrograms(item.shader, device));
  FakeFences fences;
  KitBackgroundFastPath fast(device, fences.maker());
  KitBackgroundPlayer player;
  KitBackgroundPlayer::Request r;
  r.rect = RectF(10, 20, 64, 36);
  r.time = 5;
  r.accent = {1, 0, 0, 1};
  EXPECT_FALSE(player.renderFast(item, r, fast));
  EXPECT_TRUE(player.states().isEmpty()) << "the plain path draws this frame and starts the clock";
  EXPECT_FALSE(fast.encoded());

  fences.landAll();
  r.time = 5.5;
  const auto picture = player.renderFast(item, r, fast);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->extent(), r.rect);
  ASSERT_EQ(player.states().size(), 1);
  EXPECT_EQ(player.states().begin()->last, 5.5);
  const auto encoded = fast.encoded();
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->picture.id(), picture->id()) << "the renderer matches the encoded frame by identity";
  EXPECT_EQ(encoded->rect, r.rect);
  ASSERT_TRUE(encoded->texturePixels);
  EXPECT_EQ(encoded->texturePixels->width(), 64);
  const uint8_t* px = encoded->texturePixels->row(0);
  EXPECT_EQ(px[2], 255);  // BGRA: the red accent
  EXPECT_EQ(px[0], 0);
  fast.sweep();
  EXPECT_FALSE(fast.encoded()) << "an encoded frame lives until the sweep";

  // Drawn at half size and enlarged: a picture, but nothing the planner can take as it is.
  item.resolution = 18;
  r.time = 6;
  ASSERT_TRUE(player.renderFast(item, r, fast));
  EXPECT_FALSE(fast.encoded());
}

TEST(KitBackgroundFastPath, TargetsOfSizesLeftUnusedGoAtTheSweep) {
  const auto device = kitShaderDevice();
  ASSERT_TRUE(device);
  const auto shader = shaderOf(QStringLiteral("return float4(uv, 0.0, 1.0);"));
  ASSERT_TRUE(KitBackgroundFastPath::waitForPrograms(shader, device));
  FakeFences fences;
  fences.landAll();
  KitBackgroundFastPath fast(device, fences.maker());
  ASSERT_TRUE(fast.draw(shader, drawAt(1)));
  fast.sweep();
  EXPECT_EQ(fast.freeTargets(), 1) << "its size was used in the frame";
  KitBackDraw other = drawAt(1);
  other.width = other.outWidth = 32;
  ASSERT_TRUE(fast.draw(shader, other));
  EXPECT_EQ(fast.freeTargets(), 2);
  fast.sweep();
  EXPECT_EQ(fast.freeTargets(), 1) << "the 64 × 36 target went unused";
  fast.sweep();
  EXPECT_EQ(fast.freeTargets(), 0);
  ASSERT_TRUE(fast.draw(shader, drawAt(2))) << "a fresh target after the release";
}

TEST(KitBackgroundFastPath, ReferenceBackgroundsMatchThePlainPath) {
  const auto device = kitShaderDevice();
  ASSERT_TRUE(device);
  for (const char* name : {"aurora", "rings", "rain"}) {
    SCOPED_TRACE(name);
    const auto item = KitBackgroundItem::loadPath(QStringLiteral(PELLAVO_BACKGROUND_SAMPLES "/backgrounds/") +
                                                  QLatin1String(name) + QStringLiteral(".json"));
    ASSERT_TRUE(item && item->shader);
    ASSERT_TRUE(KitBackgroundFastPath::waitForPrograms(item->shader, device));
    KitBackgroundPlayer plainPlayer, fastPlayer;
    KitBackgroundFastPath fast(device);  // real GL fences
    for (double t : {0.0, 10.0, 1800.0}) {
      KitBackgroundPlayer::Request r = simulatedRequest(*item, t, true, {}, item->base, item->accent);
      r.rect = RectF(0, 0, 480, 270);
      const auto plain = plainPlayer.render(*item, r);
      ASSERT_TRUE(plain);
      // The same clocked frame again until its read-back has landed.
      std::optional<Picture> quick;
      const QImage want = fastImageOf(*plain, r.rect);
      for (int tries = 0; tries < 200; ++tries) {
        quick = fastPlayer.renderFast(*item, r, fast);
        if (quick && largestChannelDifference(fastImageOf(*quick, r.rect), want) <= 1) break;
      }
      ASSERT_TRUE(quick) << "t = " << t;
      const QImage got = fastImageOf(*quick, r.rect);
      EXPECT_LE(largestChannelDifference(got, want), 1) << "t = " << t;
      if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) {
        got.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/background-fast-%1-%2.png")
                                                                 .arg(QLatin1String(name))
                                                                 .arg(static_cast<int>(t)));
      }
      fast.sweep();
    }
  }
}

// What the studio does with a scene whose background names a kit document:
// the first frames come from the plain path while the programs compile, then
// the renderer's quad planner takes the fast path's pixels as they are.
TEST(KitBackgroundFastPath, TheSceneRendererDrawsTheFinishedPixels) {
  const auto device = kitShaderDevice();
  ASSERT_TRUE(device);
  const QString path = QStringLiteral(PELLAVO_BACKGROUND_SAMPLES "/backgrounds/rings.json");
  const auto item = KitBackgroundItem::loadPath(path);
  ASSERT_TRUE(item && item->shader);
  RendererServices services = RendererServices::defaults();
  // No kit installed: the background is found by its document's path.
  const QTemporaryDir root;
  const BackgroundLibrary library(root.path());
  installRendererContent(services, nullptr, std::make_shared<StudioBackgroundKits>([&library](const Background& b) {
                           return library.resolve(b);
                         }));
  SceneRenderer renderer(services);
  renderer.wantsPlan = true;
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.background.kind = Background::Kind::animated;
  scene.background.itemPath = path;
  scene.background.color = item->base;
  scene.background.color2 = item->accent;
  ASSERT_TRUE(KitBackgroundFastPath::waitForPrograms(item->shader, device));
  std::optional<KitBackgroundRuntime::Encoded> encoded;
  for (int frame = 0; frame < 200 && !encoded; ++frame) {
    renderer.render(scene, false, 320, 180, 1 + frame / 30.0);
    encoded = renderer.backgrounds->encoded();
    if (!encoded) renderer.endFrame();
  }
  ASSERT_TRUE(encoded);
  ASSERT_TRUE(renderer.lastPlan);
  ASSERT_EQ(renderer.lastPlan->quads.size(), 2u);
  const Quad& kit = renderer.lastPlan->quads[1];
  EXPECT_EQ(std::get<Quad::Resident>(kit.source).texture->pixels(), encoded->texturePixels);
  EXPECT_EQ(encoded->texturePixels->width(), 320);
  renderer.endFrame();
  EXPECT_FALSE(renderer.backgrounds->encoded()) << "the renderer's sweep ends it";
}

}  // namespace
}  // namespace pellavo
