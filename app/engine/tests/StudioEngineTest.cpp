// The frame engine as the studio makes it: its neighbours come from the
// running services, so these tests feed those services (a channel's sound, a
// picture with a face, the launch options' low power, a broadcast whose
// publisher dropped a frame) and read what the engine made of them.

#include "app/engine/StudioEngine.h"

#include "audio/analysis/AudioScope.h"
#include "audio/dsp/ChannelProcessor.h"
#include "onair/interactions/InteractionCenter.h"
#include "live/golive/LiveCenter.h"
#include "live/pageview/PageViewScene.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/rtmp/testing/IngestServer.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "support/Defaults.h"
#include "vision/tracking/BodyTracker.h"
#include "vision/tracking/FrameHistory.h"
#include "vision/tracking/StudioTracking.h"
#include "engine/content/DrawnContent.h"
#include "engine/content/KitLooks.h"
#include "vision/faces/CascadeFaceDetector.h"
#include "vision/faces/FaceTracker.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/ProcessSwitches.h"
#include "test/support/ChildRun.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace pellavo {
namespace {

// The kit shader runtime arrives with the kits; until then this stand-in of
// it paints its layer exactly as bright as the sound level it is handed.
struct LevelShader final : KitShaders {
  bool load(const QString& path) override { return path == QStringLiteral("seviye.shader"); }
  std::optional<Picture> apply(const QString&, const Picture& input, const Inputs& in) override {
    const double v = in.audioLevel;
    return Picture::color({v, v, v, 1}).cropped(input.extent());
  }
};

// The settings an engine without the studio's vertical output reads its tall picture's style from.
struct EngineSettings {
  QTemporaryDir folder;
  Defaults store{folder.filePath(QStringLiteral("defaults.json")), {}};
};

// `scenes`: what its scene renderer draws with; none, only the layers that need no other subsystem.
// Its pictures go to `store`.
Compositor::Options engineOptions(FrameStore& store, const RendererServices* scenes = nullptr,
                                  QStringList* log = nullptr) {
  Compositor::Options o;
  o.store = &store;
  o.rendererServices = scenes;
  o.threads = 2;
  o.fps = [] { return 30; };
  o.perf = log != nullptr;
  o.log = [log](const QString& line) {
    if (log) *log << line;
  };
  return o;
}

StudioScene programScene(std::vector<Layer> layers) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("program");
  scene.layers = std::move(layers);
  return scene;
}

int programGrey(const FrameStore& store, int x, int y) {
  const auto frame = store.latest(sourceid::program);
  if (!frame || !frame->buffer) return -1;
  return frame->buffer->row(y)[4 * x + 1];
}

// An audio-reactive layer follows a tone played into a channel of the mix,
// and falls back once the channel falls silent; the delivered frames carry
// the analyser's bands.
TEST(StudioEngine, AnAudioReactiveLayerMovesWithATone) {
  FrameStore store;
  FakeMediaClock clock;
  RendererServices scenes = RendererServices::defaults();
  installRendererContent(scenes, std::make_shared<LevelShader>());
  EngineSettings settings;
  StudioEngineServices services;
  services.scope = std::make_shared<AudioScope>();
  std::unique_ptr<Compositor> engine = makeStudioEngine(settings.store, engineOptions(store, &scenes), services);
  // A camera layer with an audio-reactive shader over the middle of the picture.
  const QString camera = QStringLiteral("av:ses-kamerasi");
  const PixelBufferRef dark = PixelBuffer::make(64, 36, PixelFormat::bgra);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) std::memcpy(dark->row(y) + 4 * x, "\0\0\0\xff", 4);
  Layer band = Layer::make(QStringLiteral("seviye"), LayerKind::Source{camera}, NRect{0.25, 0.25, 0.5, 0.5});
  band.shader = LayerShader{QStringLiteral("seviye.shader"), 1, std::nullopt};
  CompositorState state;
  state.program = programScene({band});
  engine->setState(state);
  engine->restartTimer();
  AudioBands heard;
  engine->subscribe(QStringLiteral("test"), [&](const ProgramFrame& frame) { heard = frame.audio; });

  auto ticks = [&](int n, ChannelProcessor* channel) {
    static double phase = 0;
    std::vector<float> block(2 * 1600);
    for (int i = 0; i < n; ++i) {
      if (channel) {
        for (size_t k = 0; k < 1600; ++k) {
          const float s = 0.5f * static_cast<float>(std::sin(phase));
          phase += 2 * std::numbers::pi * 440.0 / 48000.0;
          block[2 * k] = block[2 * k + 1] = s;
        }
        channel->process(block.data(), 1600);
      }
      store.put(dark, camera);
      clock.advance(1.0 / 30);
      engine->tickOnce();
    }
  };

  ticks(10, nullptr);
  EXPECT_LT(heard.level, 0.05f);
  const int silent = programGrey(store, 960, 540);
  EXPECT_GE(silent, 0);
  EXPECT_LT(silent, 20);
  EXPECT_LT(programGrey(store, 100, 100), 20) << "outside the layer";

  {
    ChannelProcessor channel;
    services.scope->registerTap(channel.scope);
    channel.lowCut = false;
    ticks(15, &channel);
    EXPECT_GT(heard.level, 0.5f);
    EXPECT_GT(heard.b[1], heard.b[3]) << "440 Hz lies in the low-mid quarter";
    EXPECT_GT(heard.b[1], 0.2f);
    EXPECT_GT(programGrey(store, 960, 540), silent + 100) << "the layer brightens with the tone";
    EXPECT_LT(programGrey(store, 100, 100), 20);
  }
  ticks(45, nullptr);
  EXPECT_LT(heard.level, 0.1f);
  EXPECT_LT(programGrey(store, 960, 540), 40) << "and darkens once the channel is silent";
  engine->unsubscribe(QStringLiteral("test"));
}

// tests/data/drawn-face.png of the face tracker (160×120), our own drawing:
// a face whose middle is near (80, 64).
// With `wide`, the drawing stands 240×180 in the middle of a 1280×720 camera picture.
PixelBufferRef drawnFace(bool wide = false) {
  QImage image = QImage(QStringLiteral(PELLAVO_FACES_TEST_DATA "/drawn-face.png"))
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return nullptr;
  if (wide) {
    QImage camera(1280, 720, QImage::Format_ARGB32_Premultiplied);
    camera.fill(image.pixel(0, 0));
    QPainter(&camera).drawImage(QRect(520, 270, 240, 180), image);
    image = camera;
  }
  auto buffer = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
  for (int y = 0; y < image.height(); ++y) std::memcpy(buffer->row(y), image.constScanLine(y), image.width() * 4);
  return buffer;
}

TEST(StudioEngine, TheProgramFaceIsFoundInAPictureWithAFace) {
  FrameStore store;
  // The trackers' warm-up counts from the first picture any of them got in
  // the process, on the media clock; engines of other tests may have fed one
  // on the real clock, so this clock starts past any machine's uptime.
  FakeMediaClock clock(1.0e9);
  FaceTracker::warmup = 0;
  const PixelBufferRef face = drawnFace();
  ASSERT_TRUE(face);
  // A tracker of the test's own: the shared one keeps the picture times other engines of this process fed it.
  FaceTracker tracker(std::make_unique<CascadeFaceDetector>());
  StudioEngineServices services;
  services.faces = &tracker;
  EngineSettings settings;
  std::unique_ptr<Compositor> engine = makeStudioEngine(settings.store, engineOptions(store), services);
  const QString source = QStringLiteral("av:yuz-kamerasi");
  CompositorState state;
  state.program = programScene({Layer::make(QStringLiteral("kamera"), LayerKind::Source{source}, NRect{0, 0, 1, 1})});
  engine->setState(state);
  engine->restartTimer();
  // Pictures until the tracker (on its own queue) reports the face; its
  // spacing between analyses is in picture time, which the ticks move on.
  ASSERT_TRUE(test::waitUntil(
      [&] {
        store.put(face, source);
        clock.advance(1.0 / 30);
        engine->tickOnce();
        return tracker.read().face.has_value();
      }));
  const FaceTracker::Face found = *tracker.read().face;
  // Filled into 16:9, the 4:3 drawing keeps its middle 90 rows: the face's
  // middle sits at about (0.5, 0.46) from the bottom left.
  EXPECT_NEAR(found.center.x(), 0.5, 0.1);
  EXPECT_NEAR(found.center.y(), 0.46, 0.12);
  EXPECT_GT(found.size.width(), 0.15);
}

// The tall picture crops the camera about its own middle, so its face is
// looked for in the delivered tall picture itself, for the moments on it.
TEST(StudioEngine, TheTallPictureHasAFaceOfItsOwn) {
  FrameStore store;
  FakeMediaClock clock(2.0e9);
  FaceTracker::warmup = 0;
  RendererServices scenes = RendererServices::defaults();
  installRendererContent(scenes);
  const PixelBufferRef face = drawnFace(true);
  ASSERT_TRUE(face);
  FaceTracker wide(std::make_unique<CascadeFaceDetector>()), tall(std::make_unique<CascadeFaceDetector>());
  StudioEngineServices services;
  services.faces = &wide;
  services.tallFaces = &tall;
  VerticalOutput vertical{Defaults::shared()};
  vertical.setFormat(OutputFormat::both, false);
  services.vertical = &vertical;
  EngineSettings settings;
  std::unique_ptr<Compositor> engine = makeStudioEngine(settings.store, engineOptions(store, &scenes), services);
  const QString source = QStringLiteral("av:dikey-yuz");
  CompositorState state;
  state.program = programScene({Layer::make(QStringLiteral("kamera"), LayerKind::Source{source}, NRect{0, 0, 1, 1})});
  engine->setState(state);
  engine->restartTimer();
  ASSERT_TRUE(test::waitUntil(
      [&] {
        store.put(face, source);
        clock.advance(1.0 / 30);
        vertical.keepAliveAt(MediaClock::now());
        engine->tickOnce();
        return tall.read().face.has_value();
      }))
      << "tall picture: " << (store.latest(sourceid::vertical) ? "delivered" : "none");
  // The camera is cropped about its middle to 9:16: the face is about twice
  // as wide a share of the tall picture as of the wide one.
  const FaceTracker::Face found = *tall.read().face;
  EXPECT_NEAR(found.center.x(), 0.5, 0.12);
  EXPECT_GT(found.size.width(), 0.2);
}

// Every delivered program picture reaches the body tracker of kit effects
// (while one wants a face) and the frame history (while it is armed).
TEST(StudioEngine, ProgramPicturesReachTheBodyTrackerAndTheFrameHistory) {
  FrameStore store;
  FakeMediaClock clock(2.0e9);
  std::atomic<int> analysed{0};
  BodyTracker program(
      [&](const PixelBuffer&, bool face, bool) {
        ++analysed;
        BodyTracker::Found found;
        if (face) found.face = BodyTracker::Point{0.3f, 0.4f};
        return found;
      },
      std::make_shared<PictureRenderer>(WorkingSpace::srgb, 1));
  BodyTracker outgoing([](const PixelBuffer&, bool, bool) { return BodyTracker::Found{}; });
  FrameHistory history(true, std::make_shared<PictureRenderer>(WorkingSpace::srgb, 1));
  history.armed = true;
  StudioEngineServices services;
  services.tracking = std::make_shared<StudioTracking>(program, outgoing, history);
  EngineSettings settings;
  std::unique_ptr<Compositor> engine = makeStudioEngine(settings.store, engineOptions(store), services);
  CompositorState state;
  state.program = programScene({Layer::make(QStringLiteral("renk"), LayerKind::Source{QStringLiteral("av:yok")},
                                            NRect{0, 0, 1, 1})});
  engine->setState(state);
  program.want(MediaClock::now() + 10, std::nullopt);
  for (int i = 0; i < 12; ++i) {
    clock.advance(1.0 / 30);
    engine->tickOnce();
  }
  program.drain();
  EXPECT_GE(analysed, 1);
  EXPECT_FLOAT_EQ(program.current(MediaClock::now()).face.x, 0.3f);
  EXPECT_GE(history.count(), 5);
  EXPECT_TRUE(history.frame(0.2, MediaClock::now(), RectF(0, 0, 960, 540)).has_value());
}

// A running interaction draws its view in its placed box of the program
// picture, through the layer the studio engine installs.
TEST(StudioEngine, RunningInteractionsDrawInTheirBoxOnTheProgram) {
  FrameStore store;
  FakeMediaClock clock(3.0e9);
  StudioEngineServices services;
  auto exchange = std::make_shared<interaction::InteractionExchange>();
  services.interactions = exchange;
  EngineSettings settings;
  std::unique_ptr<Compositor> engine = makeStudioEngine(settings.store, engineOptions(store), services);
  CompositorState state;
  state.program = programScene({});
  engine->setState(state);
  interaction::InteractionItem item;
  item.id = QStringLiteral("kit:t/kutu");
  const QString script = QStringLiteral(
      "function view(b) { return {nodes: [{id: 'k', type: 'rect', x: 0, y: 0, w: b.w, h: b.h, fill: '#FFFFFF'}]}; }");
  auto run = interaction::InteractionEngine::create(item, script, {}, false, QStringLiteral("ix:program"), std::nullopt, false);
  ASSERT_FALSE(run->startError());
  {
    std::lock_guard guard(exchange->lock);
    exchange->placed = {{InteractionPlace{QStringLiteral("topLeft"), 0.25, 0.25, 0}, run}};
  }
  for (int i = 0; i < 30; ++i) {
    clock.advance(1.0 / 30);
    run->queue().sync([] {});
    engine->tickOnce();
  }
  const auto frame = store.latest(sourceid::program);
  ASSERT_TRUE(frame && frame->buffer);
  const int w = frame->buffer->width(), h = frame->buffer->height();
  EXPECT_EQ(programGrey(store, w / 8, h / 8), 255);
  EXPECT_LT(programGrey(store, w / 2, h / 2), 128);
  {
    std::lock_guard guard(exchange->lock);
    exchange->placed.clear();
  }
  run->stop();
}

constexpr char kLowPowerChild[] = "PELLAVO_LOWPOWER_CHILD";

// The launch option's forced low power cannot be switched off again in a
// process, so the run happens in a child of its own.
// The editor's tall layout shows the scene's 9:16 picture, not black.
TEST(StudioEngine, TheEditorsTallLayoutHasAPicture) {
  FrameStore store;
  FakeMediaClock clock;
  RendererServices scenes = RendererServices::defaults();
  installRendererContent(scenes);
  EngineSettings settings;
  std::unique_ptr<Compositor> engine = makeStudioEngine(settings.store, engineOptions(store, &scenes));
  StudioScene scene = programScene({});
  scene.background.color = {1, 1, 1, 1};
  CompositorState state;
  state.program = scene;
  state.editing = scene;
  state.editVertical = true;
  engine->setState(state);
  const double before = MediaClock::now();
  for (int i = 0; i < 6; ++i) {
    clock.advance(1.0 / 30);
    engine->tickOnce();
  }
  const auto tall = store.latest(sourceid::editVertical);
  ASSERT_TRUE(tall && tall->buffer) << "no tall editor picture";
  EXPECT_GT(tall->time, before);
  EXPECT_EQ(tall->buffer->width(), 1080);
  EXPECT_EQ(tall->buffer->height(), 1920);
}

// A page opened on the page view's scene is the last layer of the delivered
// program: the program shrinks into the player and the page shows around it.
TEST(StudioEngine, AnOpenPageSurroundsTheProgram) {
  FrameStore store;
  FakeMediaClock clock;
  RendererServices scenes = RendererServices::defaults();
  installRendererContent(scenes);
  PageScene pages;
  StudioEngineServices services;
  services.page = &pages;
  EngineSettings settings;
  std::unique_ptr<Compositor> engine = makeStudioEngine(settings.store, engineOptions(store, &scenes), services);
  StudioScene scene = programScene({});
  scene.background.color = {1, 1, 1, 1};
  CompositorState state;
  state.program = scene;
  engine->setState(state);
  auto script = PageScript::make(QStringLiteral(R"(
function layout(d, aspect) {
  var W = 1920, H = Math.round(W * aspect);
  return {size: {width: W, height: H}, player: rect(480, 270, 960, 540), sub: rect(40, 900, 200, 48),
          list: rect(1500, 40, 400, 800), inputBar: rect(1500, 860, 400, 60), pill: rect(1510, 866, 300, 48),
          send: rect(1820, 866, 70, 48)};
}
function base(c, d, L) { c.setFillColor([0, 0, 0, 1]); c.fill(rect(0, 0, L.size.width, L.size.height)); }
function sub(c, L, s, d) {}
function list(rows, width) { return {height: 10, draw: function (c) {}}; }
function input(c, L, s, d) {}
)"),
                                 {});
  ASSERT_TRUE(script.ok());
  PageItem page;
  page.id = QStringLiteral("kit:test/page");
  page.drawer = *script;
  pages.synchronous = true;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      clock.advance(1.0 / 30);
      engine->tickOnce();
    }
  };
  frames(3);
  EXPECT_EQ(programGrey(store, 100, 100), 255);
  pages.present(page, MediaClock::now());
  frames(40);
  EXPECT_EQ(programGrey(store, 100, 100), 0) << "the page around the player";
  EXPECT_EQ(programGrey(store, 960, 540), 255) << "the program in the player";
  pages.dismiss(MediaClock::now());
  frames(40);
  EXPECT_EQ(programGrey(store, 100, 100), 255);
  std::lock_guard guard(pages.lock);
  pages.synchronous = false;
}

// A text kit transition draws its characters only with a glyph atlas and the
// layout strip, on the wide and on the tall picture alike.
TEST(StudioEngine, KitTextTransitionsGetTheirGlyphAtlas) {
  FrameStore store;
  EngineSettings settings;
  const Compositor::Options options = studioEngineOptions(settings.store, engineOptions(store));
  for (const ProgramPass::Services* pass : {&options.programPass, &options.verticalPass}) {
    ASSERT_TRUE(pass->textAtlas);
    const ProgramPass::TextAtlas atlas = pass->textAtlas(QStringLiteral("Selam"), QString(), 0.1, 1080);
    EXPECT_EQ(atlas.layout.size(), 5u * 4);
    ASSERT_EQ(atlas.info.size(), 4u);
    EXPECT_EQ(atlas.info[0], 5.f);
    EXPECT_GT(atlas.glyphs.extent().width(), 1);
  }
}

TEST(StudioEngine, LowPowerFromTheLaunchOptionsMakesTheEngineCheaper) {
  const test::ChildRun run = test::runTestsInChild("StudioEngine.LowPowerChild", QProcessEnvironment::systemEnvironment(),
                                                   QString::fromLatin1(kLowPowerChild));
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
}

TEST(StudioEngine, LowPowerChild) {
  FrameStore store;
  if (qEnvironmentVariableIsEmpty(kLowPowerChild)) GTEST_SKIP() << "run by LowPowerFromTheLaunchOptionsMakesTheEngineCheaper";
  FakeMediaClock clock;
  EngineSettings settings;
  std::unique_ptr<Compositor> engine = makeStudioEngine(settings.store, engineOptions(store));
  // A moving layer keeps the scene live: a camera that sends nothing would
  // leave its thumbnail as it was at any power.
  Layer camera = Layer::make(QStringLiteral("kamera"), LayerKind::Source{QStringLiteral("av:yok")}, NRect{0, 0, 1, 1});
  camera.motion = LayerMotion{};
  const StudioScene listed = programScene({camera});
  CompositorState state;
  state.program = listed;
  state.thumbnails = {listed};
  engine->setState(state);
  engine->restartTimer();
  std::optional<bool> lowPower;
  engine->subscribe(QStringLiteral("test"), [&](const ProgramFrame& frame) { lowPower = frame.lowPower; });
  // How many scene thumbnails three seconds of frames draw.
  auto thumbnailsIn3s = [&] {
    int drawn = 0;
    PixelBufferRef last;
    for (int i = 0; i < 90; ++i) {
      clock.advance(1.0 / 30);
      engine->tickOnce();
      const auto thumb = store.latest(sourceid::scene(listed.id));
      if (thumb && thumb->buffer != last) {
        ++drawn;
        last = thumb->buffer;
      }
    }
    return drawn;
  };
  const int full = thumbnailsIn3s();
  EXPECT_EQ(lowPower, false);
  setForceLowPower();
  const int low = thumbnailsIn3s();
  EXPECT_EQ(lowPower, true) << "every program frame is treated as low power";
  EXPECT_GE(full, 5);
  EXPECT_LE(low * 2, full) << full << " thumbnails at full power, " << low << " in low power";
  engine->unsubscribe(QStringLiteral("test"));
}

// A frame that the network dropped in a running broadcast shows in the
// engine's timing report, as the go-live engine counted it.
TEST(StudioEngine, ANetworkDropShowsInThePerformanceLine) {
  FrameStore store;
  auto server = pellavo::testing::startIngestServer();
  ASSERT_TRUE(server);
  server->registerSink(QStringLiteral("anahtar"), [](const QByteArray&, std::optional<int64_t>, RTMPServer::Codec) {});
  auto publisher = RTMPPublisher::create(QStringLiteral("custom"),
                                         QStringLiteral("rtmp://127.0.0.1:%1/live").arg(server->port()),
                                         QStringLiteral("anahtar"), nullptr);
  ASSERT_TRUE(publisher);
  publisher->start(3000);
  ASSERT_TRUE(test::waitUntil(
      [&] { return std::holds_alternative<RTMPPublisher::Live>(publisher->stats().state); }));
  publisher->sendVideo(true, 1000, QByteArray(16, '\x17'));
  publisher->sendVideo(false, 990, QByteArray(16, '\x27'));  // older than the stream's start: dropped
  ASSERT_EQ(publisher->stats().dropped, 1);

  LiveCenter live(LiveEnvironment{.defaults = &Defaults::shared()}, {});
  EXPECT_EQ(live.broadcast().networkDropped(), std::nullopt) << "no broadcast has been watched yet";
  live.broadcast().publishers[Platform::custom] = publisher;
  int64_t baseline = 0;
  live.broadcast().healthPass(1, baseline);
  live.broadcast().publishers.clear();
  publisher->stop();
  EXPECT_EQ(live.broadcast().networkDropped(), 1);

  FakeMediaClock clock;
  QStringList log;
  StudioEngineServices services;
  services.live = &live;
  EngineSettings settings;
  std::unique_ptr<Compositor> engine = makeStudioEngine(settings.store, engineOptions(store, nullptr, &log), services);
  CompositorState state;
  state.program = programScene({});
  engine->setState(state);
  engine->restartTimer();
  for (int i = 0; i < 75 && log.filter(QStringLiteral("[perf]")).isEmpty(); ++i) {
    clock.advance(1.0 / 30);
    engine->tickOnce();
  }
  const QStringList lines = log.filter(QStringLiteral("[perf]"));
  ASSERT_FALSE(lines.isEmpty()) << log.join('\n').toStdString();
  EXPECT_TRUE(lines.front().endsWith(QStringLiteral(" · ağda düşen 1"))) << lines.front().toStdString();
}

}  // namespace
}  // namespace pellavo
