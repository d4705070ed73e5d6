// What the frame engine does for each program frame of the scene a newcomer
// builds first (a camera, a test pattern, a playing video, a name tag and
// live captions), read from the studio's own work counters: the program is
// composed once a frame, each live layer drawn once a frame, and the still
// name tag not drawn again until it changes.

#include "engine/compositor/Compositor.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/sceneedits/testing/NewcomerScene.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "support/Localized.h"
#include "support/WorkCounters.h"
#include "test/support/WaitUntil.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace pellavo {
namespace newcomer_work {
namespace {

constexpr int kW = 640, kH = 360, kFrames = 45;

class QuietActivity final : public ProcessActivity {
 public:
  void begin(Level, const QString&) override {}
  void end() override {}
};

std::map<QString, int64_t> runs() {
  std::map<QString, int64_t> out;
  for (const work::Reading& r : work::readAll()) out[r.name] = r.times;
  return out;
}

int64_t ranBetween(const std::map<QString, int64_t>& before, const std::map<QString, int64_t>& after,
                   const QString& name) {
  const auto a = after.find(name);
  const auto b = before.find(name);
  return (a == after.end() ? 0 : a->second) - (b == before.end() ? 0 : b->second);
}

QString layerPart(const Layer& layer) { return QStringLiteral("layer %1 at %2×%3").arg(layer.name).arg(kW).arg(kH); }

QImage programOf(const FrameStore& store) {
  const auto latest = store.latest(sourceid::program);
  if (!latest || !latest->buffer) return QImage();
  return PictureRenderer(WorkingSpace::srgb)
      .renderImage(Picture::fromBuffer(latest->buffer), RectF{0, 0, double(kW), double(kH)})
      .convertToFormat(QImage::Format_RGB32);
}

TEST(NewcomerSceneWork, EachPartIsDrawnOnceAFrameAndTheStillNameTagOnlyWhenItChanges) {
  QTemporaryDir dir;
  const QString video = dir.filePath(QStringLiteral("ilk-video.mp4"));
  ASSERT_TRUE(testing::makeNewcomerVideo(video));
  forTesting::setRunningLanguage(QStringLiteral("en"));
  testing::NewcomerScene made = testing::newcomerScene(video);
  testing::markCaptions(made);

  FrameStore store;
  const testing::NewcomerSources sources(store);
  RendererServices services;
  installRendererContent(services);
  CaptionFeed feed;
  auto scenes = std::make_unique<SceneRenderer>(services);
  scenes->caption = std::make_unique<CaptionLayerDrawing>(feed);
  // The newest picture however old: a loaded machine that holds the sources back changes no count.
  scenes->sourceFrames = [&store](const QString& id) -> PixelBufferRef {
    const auto latest = store.latest(id);
    return latest ? latest->buffer : nullptr;
  };
  Compositor::Options o;
  o.renderer = std::make_unique<SceneRendererSource>(std::move(scenes));
  o.store = &store;
  o.activity = std::make_unique<QuietActivity>();
  o.encoders = [] { return ProgramEncoders{}; };
  o.fps = [] { return 30; };
  o.log = [](const QString&) {};
  o.threads = 2;
  o.perf = false;
  o.programWidth = kW;
  o.programHeight = kH;
  Compositor engine(std::move(o));
  CompositorState state;
  state.program = made.scene;
  state.preview = made.scene;  // the same scene: the program's own picture, not a second drawing
  engine.setState(state);

  // Ticks driven here, one program frame each, until the camera, the video and the tag all show.
  ASSERT_TRUE(test::waitUntil([&] {
    engine.tickOnce();
    const QImage now = programOf(store);
    return !now.isNull() && testing::tagShownIn(now, made) > 0.9 &&
           now.pixel(now.width() / 20, now.height() / 2) != qRgb(0, 0, 0);
  }));
  // The still parts have had their second sighting and are kept as pieces.
  for (int i = 0; i < 3; ++i) engine.tickOnce();

  std::vector<Layer> tag, live;
  for (const Layer& layer : made.scene.layers)
    (layer.group == made.tag ? tag : live).push_back(layer);
  ASSERT_FALSE(tag.empty());

  const auto framesOf = [&](const std::map<QString, int64_t>& before, const std::map<QString, int64_t>& after) {
    return ranBetween(before, after, QStringLiteral("program")) +
           ranBetween(before, after, QStringLiteral("program handed on unchanged"));
  };
  const auto before = runs();
  const int64_t drawnBefore = engine.counters().drawn;
  for (int i = 0; i < kFrames; ++i) engine.tickOnce();
  const auto after = runs();
  ASSERT_EQ(engine.counters().drawn - drawnBefore, kFrames);
  EXPECT_EQ(framesOf(before, after), kFrames) << "the program is composed once a frame";
  for (const Layer& layer : live) {
    if (layer.kind.is<LayerKind::Caption>()) continue;  // in silence the captions draw nothing
    SCOPED_TRACE(layer.name.toStdString());
    // A moving layer is drawn on every frame, and once: its content or its quads, never both.
    EXPECT_EQ(ranBetween(before, after, layerPart(layer)), kFrames);
  }
  for (const Layer& layer : tag) {
    SCOPED_TRACE(layer.name.toStdString());
    EXPECT_EQ(ranBetween(before, after, layerPart(layer)), 0) << "a still name tag is not drawn again";
  }
  const QImage unchanged = programOf(store);

  // A new name: the tag's text is drawn again, on the frames that bake it, and then kept.
  for (Layer& layer : state.program->layers)
    if (layer.group == made.tag)
      if (auto* text = std::get_if<LayerKind::Text>(&layer.kind.value)) text->text += QStringLiteral(" Yılmaz");
  engine.setState(state);
  const auto renamed = runs();
  for (int i = 0; i < kFrames; ++i) engine.tickOnce();
  const auto afterRename = runs();
  int64_t redrawn = 0;
  for (const Layer& layer : tag) redrawn += ranBetween(renamed, afterRename, layerPart(layer));
  EXPECT_GE(redrawn, int64_t(tag.size()));
  EXPECT_LE(redrawn, 2 * int64_t(tag.size())) << "drawn on its first and second sighting only";
  EXPECT_GT(testing::tagShownIn(programOf(store), made), 0.9);
  EXPECT_NE(programOf(store), unchanged);

  // Words on the captions: the layers below them are still drawn once a frame.
  feed.update(QStringLiteral("Hello friends, today we are live again with a new show"), true, false);
  ASSERT_TRUE(test::waitUntil([&] {
    engine.tickOnce();
    return testing::platesIn(programOf(store)).count > kW * kH / 100;
  }));
  for (int i = 0; i < 3; ++i) engine.tickOnce();
  const auto worded = runs();
  for (int i = 0; i < kFrames; ++i) engine.tickOnce();
  const auto afterWords = runs();
  for (const Layer& layer : live) {
    SCOPED_TRACE(layer.name.toStdString() + " under words");
    EXPECT_EQ(ranBetween(worded, afterWords, layerPart(layer)), kFrames);
  }

  // The standing words, drawn as one kept picture, stand where the picture
  // path of a renderer without quads puts them, and as large.
  SceneRenderer reference(services);
  reference.caption = std::make_unique<CaptionLayerDrawing>(feed);
  reference.sourceFrames = [&store](const QString& id) -> PixelBufferRef {
    const auto latest = store.latest(id);
    return latest ? latest->buffer : nullptr;
  };
  Picture drawn;
  ASSERT_TRUE(test::waitUntil([&] {
    drawn = reference.render(*state.program, false, kW, kH, MediaClock::now());
    return reference.caption->settledKey().has_value();
  }));
  const QImage pictured = PictureRenderer(WorkingSpace::srgb)
                              .renderImage(drawn, RectF{0, 0, double(kW), double(kH)})
                              .convertToFormat(QImage::Format_RGB32);
  engine.tickOnce();
  const testing::CaptionPlates asQuads = testing::platesIn(programOf(store));
  const testing::CaptionPlates asPicture = testing::platesIn(pictured);
  ASSERT_GT(asPicture.count, kW * kH / 100);
  EXPECT_EQ(asQuads.bounds, asPicture.bounds);
  EXPECT_NEAR(asQuads.count, asPicture.count, asPicture.count / 100);
}

}  // namespace
}  // namespace newcomer_work
}  // namespace pellavo
