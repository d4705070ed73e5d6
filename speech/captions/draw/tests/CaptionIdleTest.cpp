// A caption layer on program through the real frame engine and scene
// renderer: while its words stand the engine hands on the same program
// picture, as for a still scene; new words and fades draw.

#include "engine/compositor/Compositor.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "engine/renderer/SceneRenderer.h"
#include "platform/MediaClock.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

class QuietActivity final : public ProcessActivity {
 public:
  void begin(Level, const QString&) override {}
  void end() override {}
};

constexpr int kFps = 30;
constexpr int kWidth = 640, kHeight = 360;

class CaptionIdleTest : public ::testing::Test {
 protected:
  CaptionIdleTest() {
    auto scenes = std::make_unique<SceneRenderer>(RendererServices{});
    scenes->caption = std::make_unique<CaptionLayerDrawing>(feed);
    renderer = scenes.get();
    Compositor::Options o;
    o.renderer = std::make_unique<SceneRendererSource>(std::move(scenes));
    o.store = &store;
    o.activity = std::make_unique<QuietActivity>();
    o.encoders = [] { return ProgramEncoders{}; };
    o.fps = [] { return kFps; };
    o.log = [](const QString&) {};
    o.threads = 2;
    o.perf = false;
    o.programWidth = kWidth;
    o.programHeight = kHeight;
    engine = std::make_unique<Compositor>(std::move(o));
    engine->restartTimer();

    StudioScene scene;
    scene.id = QUuid::createUuid();
    scene.name = u"altyazılı"_s;
    scene.background.kind = Background::Kind::color;
    scene.background.color = RGBA{0.1, 0.2, 0.3, 1};
    LayerKind::Caption caption;
    caption.box.hold = 2;
    scene.layers.push_back(Layer::make(u"Altyazı"_s, caption, {0.05, 0.4, 0.9, 0.55}));
    CompositorState state;
    state.program = scene;
    engine->setState(state);
  }

  PixelBufferRef program() const {
    const auto latest = store.latest(sourceid::program);
    return latest ? latest->buffer : nullptr;
  }

  // Ticks for `seconds` of frames and counts the new program pictures among them.
  int newPictures(double seconds) {
    int fresh = 0;
    for (int i = 0; i < int(seconds * kFps + 0.5); ++i) {
      const PixelBufferRef before = program();
      const uint64_t serial = before ? before->serial() : 0;
      clock.advance(1.0 / kFps);
      engine->tickOnce();
      const PixelBufferRef after = program();
      if (after && (after != before || after->serial() != serial)) ++fresh;
    }
    return fresh;
  }

  // The brightest pixel of the caption's band: the background's, or text over it.
  int captionLight() const {
    const PixelBufferRef b = program();
    if (!b) return -1;
    int best = 0;
    for (int y = kHeight / 2; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) best = std::max(best, int(b->row(y)[4 * x + 1]));
    return best;
  }

  FakeMediaClock clock{1000};
  CaptionFeed feed;
  FrameStore store;
  std::unique_ptr<Compositor> engine;
  SceneRenderer* renderer = nullptr;  // the engine's
};

TEST_F(CaptionIdleTest, StandingWordsIdleNewWordsAndFadesDraw) {
  const int ground = (newPictures(0.5), captionLight());
  EXPECT_EQ(newPictures(1), 0) << "an empty caption layer is still";

  feed.update(u"merhaba arkadaşlar"_s, true, false);
  EXPECT_GT(newPictures(0.5), 0) << "the line arrives, fading in";
  const int shown = captionLight();
  EXPECT_GT(shown, ground + 100) << "the words are on the picture";
  EXPECT_EQ(newPictures(1), 0) << "the words stand: the program picture is handed on";

  feed.update(u"bugün"_s, false, false);
  EXPECT_GT(newPictures(0.4), 0) << "a new word draws";
  EXPECT_EQ(newPictures(1), 0) << "and stands again";

  // Two seconds after the last word the caption fades out over half a
  // second, a new picture every frame, and then stands hidden.
  feed.update(u"bugün"_s, true, false);
  EXPECT_LE(newPictures(1.9), 1) << "the spoken word settling in its line";
  int fading = 0;
  std::vector<int> light;
  for (int i = 0; i < 24; ++i) {
    fading += newPictures(1.0 / kFps);
    light.push_back(captionLight());
  }
  EXPECT_GE(fading, 14) << "a new picture every frame of the fade";
  EXPECT_TRUE(std::is_sorted(light.rbegin(), light.rend())) << "dimming all the way";
  EXPECT_EQ(light.back(), ground) << "faded to its end";
  EXPECT_EQ(newPictures(1), 0) << "a hidden caption is still";
}

// Live speech changes the caption a few times a second: the scene below it
// is kept as one piece, and no picture is kept per word.
TEST_F(CaptionIdleTest, WordByWordSpeechKeepsNoPicturePerWord) {
  QString line;
  for (int i = 0; i < 12; ++i) {
    line += u" kelime%1"_s.arg(i);
    feed.update(line, false, false);
    ASSERT_GT(newPictures(0.4), 0) << i;
  }
  EXPECT_LE(renderer->pieces.size(), 2) << "the scene below the caption";
}

}  // namespace
}  // namespace pellavo
