// What the frame engine does for each program frame of the scene a newcomer
// builds first (a camera, a test pattern, a playing video, a name tag and
// live captions), read from the studio's own work counters: the program is
// composed once a frame, each live layer drawn once a frame, and the still
// name tag not drawn again until it changes.

#include "engine/compositor/ColorKernels.h"
#include "engine/compositor/Compositor.h"
#include "engine/compositor/tests/QuadDrawFloat.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/sceneedits/testing/NewcomerScene.h"
#include "platform/MediaClock.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "support/Localized.h"
#include "support/WorkCounters.h"
#include "test/support/WaitUntil.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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

// The newest picture however old: a loaded machine that holds the sources back changes no count.
std::function<PixelBufferRef(const QString&)> newestIn(const FrameStore& store) {
  return [&store](const QString& id) -> PixelBufferRef {
    const auto latest = store.latest(id);
    return latest ? latest->buffer : nullptr;
  };
}

// The engine's renderer, keeping the last plan of the program scene it
// handed out once `keep` is set (the plan holds the sources' pictures, one
// more of each out of their pools).
class PlanKeeper final : public CompositorRenderer {
 public:
  explicit PlanKeeper(std::unique_ptr<CompositorRenderer> inner) : inner_(std::move(inner)) {}
  Output render(const StudioScene& scene, bool placeholders, int width, int height, double time,
                const Setup& setup) override {
    Output out = inner_->render(scene, placeholders, width, height, time, setup);
    if (keep && !placeholders) lastPlan = out.plan;
    return out;
  }
  bool keep = false;
  QHash<QString, PixelBufferRef> sourcesUsed() const override { return inner_->sourcesUsed(); }
  QHash<QString, double> clipsShown() const override { return inner_->clipsShown(); }
  void endFrame() override { inner_->endFrame(); }
  std::optional<QuadPlan> lastPlan;

 private:
  std::unique_ptr<CompositorRenderer> inner_;
};

// The newcomer's scene on a frame engine of its own, program and preview,
// whose ticks the test drives; `encoders` as the engine reads them.
struct NewcomerEngine {
  explicit NewcomerEngine(const QString& video, std::function<ProgramEncoders()> encoders = [] { return ProgramEncoders{}; })
      : made(testing::newcomerScene(video)), sources(store) {
    testing::markCaptions(made);
    installRendererContent(services);
    auto scenes = std::make_unique<SceneRenderer>(services);
    scenes->caption = std::make_unique<CaptionLayerDrawing>(feed);
    scenes->sourceFrames = newestIn(store);
    auto keeper = std::make_unique<PlanKeeper>(std::make_unique<SceneRendererSource>(std::move(scenes)));
    plans = keeper.get();
    Compositor::Options o;
    o.renderer = std::move(keeper);
    o.store = &store;
    o.activity = std::make_unique<QuietActivity>();
    o.encoders = std::move(encoders);
    o.fps = [] { return 30; };
    o.log = [](const QString&) {};
    o.threads = 2;
    o.perf = false;
    o.programWidth = kW;
    o.programHeight = kH;
    engine = std::make_unique<Compositor>(std::move(o));
    state.program = made.scene;
    state.preview = made.scene;  // the same scene: the program's own picture, not a second drawing
    engine->setState(state);
  }

  testing::NewcomerScene made;
  FrameStore store;
  const testing::NewcomerSources sources;
  RendererServices services;
  CaptionFeed feed;
  PlanKeeper* plans = nullptr;
  std::unique_ptr<Compositor> engine;
  CompositorState state;
};

TEST(NewcomerSceneWork, EachPartIsDrawnOnceAFrameAndTheStillNameTagOnlyWhenItChanges) {
  QTemporaryDir dir;
  const QString video = dir.filePath(QStringLiteral("ilk-video.mp4"));
  ASSERT_TRUE(testing::makeNewcomerVideo(video));
  forTesting::setRunningLanguage(QStringLiteral("en"));
  NewcomerEngine run(video);
  testing::NewcomerScene& made = run.made;
  FrameStore& store = run.store;
  RendererServices& services = run.services;
  CaptionFeed& feed = run.feed;
  Compositor& engine = *run.engine;
  CompositorState& state = run.state;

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
  reference.sourceFrames = newestIn(store);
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

// The encoders' 4:2:0 copy of the program is made once a frame, however
// many encoders take it, and only while one does; it is the very conversion
// of the program delivered beside it, and the program is the picture the
// renderer's float reference makes of the frame's plan, within a level.
TEST(NewcomerSceneWork, TheEncodersCopyIsMadeOnceAFrameAndTheProgramStaysThePicture) {
  QTemporaryDir dir;
  const QString video = dir.filePath(QStringLiteral("ilk-video.mp4"));
  ASSERT_TRUE(testing::makeNewcomerVideo(video));
  forTesting::setRunningLanguage(QStringLiteral("en"));
  std::atomic<int> consumers{0};
  std::mutex lock;
  // What each encoder was handed, by address (held, the buffers would drain
  // the engine's pools), and the last copy itself.
  std::vector<const PixelBuffer*> live, recorded;
  PixelBufferRef last;
  const auto taking = [&](std::vector<const PixelBuffer*>& into) {
    return [&lock, &into, &last](const PixelBufferRef& buffer, double) {
      std::lock_guard guard(lock);
      into.push_back(buffer.get());
      last = buffer;
    };
  };
  NewcomerEngine run(video, [&] {
    ProgramEncoders e;
    if (consumers >= 1) e.live = taking(live);
    if (consumers >= 2) e.recording = taking(recorded);
    return e;
  });
  ASSERT_TRUE(test::waitUntil([&] {
    run.engine->tickOnce();
    const QImage now = programOf(run.store);
    return !now.isNull() && testing::tagShownIn(now, run.made) > 0.9 &&
           now.pixel(now.width() / 20, now.height() / 2) != qRgb(0, 0, 0);
  }));

  run.plans->keep = true;
  const QString converted = QStringLiteral("program to 4:2:0 for the encoders");
  for (const int taking : {0, 1, 2}) {
    SCOPED_TRACE(taking);
    consumers = taking;
    {
      std::lock_guard guard(lock);
      live.clear();
      recorded.clear();
      last.reset();
    }
    const auto before = runs();
    for (int i = 0; i < kFrames; ++i) run.engine->tickOnce();
    const auto after = runs();
    EXPECT_EQ(ranBetween(before, after, converted), taking == 0 ? 0 : kFrames);
    std::lock_guard guard(lock);
    ASSERT_EQ(live.size(), size_t(taking == 0 ? 0 : kFrames));
    if (taking == 2) {
      ASSERT_EQ(recorded, live) << "both encoders take the same copy";
    }
    if (taking == 0) continue;

    // The last frame: its program, its copy for the encoders and its plan.
    const auto program = run.store.latest(sourceid::program);
    ASSERT_TRUE(program && program->buffer);
    const PixelBuffer& bgra = *program->buffer;
    ASSERT_TRUE(last);
    const PixelBuffer& nv12 = *last;
    ASSERT_EQ(nv12.format(), PixelFormat::nv12Video);
    const PixelBufferRef apart = PixelBuffer::make(kW, kH, PixelFormat::nv12Video);
    ASSERT_TRUE(colorkernels::programNV12(bgra, *apart, BandWorkers::forThreads(1)));
    for (int plane = 0; plane < 2; ++plane)
      for (int y = 0; y < nv12.planeHeight(plane); ++y)
        ASSERT_EQ(std::memcmp(nv12.plane(plane) + y * nv12.bytesPerRow(plane),
                              apart->plane(plane) + y * apart->bytesPerRow(plane), size_t(kW)),
                  0)
            << "plane " << plane << " row " << y;

    ASSERT_TRUE(run.plans->lastPlan);
    const PixelBufferRef reference = PixelBuffer::make(kW, kH, PixelFormat::bgra);
    ASSERT_TRUE(testing::drawQuadsInFloat(*run.plans->lastPlan, *reference, kW, kH, BandWorkers::forThreads(1)));
    int worst = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < 4 * kW; ++x)
        worst = std::max(worst, std::abs(int(bgra.row(y)[x]) - int(reference->row(y)[x])));
    EXPECT_LE(worst, 1) << "levels from the float reference";
  }
}

}  // namespace
}  // namespace newcomer_work
}  // namespace pellavo
