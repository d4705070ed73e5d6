// A video file on the program, as a take logs it: the frame engine draws the
// clip as it plays live, and every frame line of the take's log names the
// clip's picture that this very program frame showed, so that the editor can
// show it again. The clip's pictures carry their number as a colour.

#include "engine/animated/AnimatedMedia.h"
#include "engine/animated/AnimatedVideo.h"
#include "engine/compositor/Compositor.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/FrameStore.h"
#include "engine/recording/TakeCapture.h"
#include "engine/renderer/SceneRenderer.h"
#include "output/takes/Take.h"
#include "platform/MediaClock.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/JsonFile.h"
#include "test/support/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace pellavo {
namespace {

class QuietActivity final : public ProcessActivity {
 public:
  void begin(Level, const QString&) override {}
  void end() override {}
};

constexpr int kW = 320, kH = 180, kFrames = 120;

// The number the middle of a program picture tells.
int numberOf(const PixelBuffer& b) {
  double r = 0, g = 0, blue = 0;
  for (int y = kH / 2 - 4; y < kH / 2 + 4; ++y)
    for (int x = kW / 2 - 4; x < kW / 2 + 4; ++x) {
      blue += b.row(y)[4 * x];
      g += b.row(y)[4 * x + 1];
      r += b.row(y)[4 * x + 2];
    }
  return mediatest::countedPicture(r / 64, g / 64, blue / 64);
}

TEST(TakeClipTimes, EachFrameLineNamesTheClipPictureItsProgramFrameShowed) {
  RendererServices services = RendererServices::defaults();
  installRendererContent(services);
  QTemporaryDir dir;
  const QString clip = dir.filePath("sayaç.mp4");
  ASSERT_TRUE(mediatest::makeCountingVideo(clip, kFrames, kW, kH, 30));

  FakeMediaClock clock{1000};
  FrameStore store;
  Compositor::Options o;
  o.renderer = std::make_unique<SceneRendererSource>(std::make_unique<SceneRenderer>(services));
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
  engine.restartTimer();
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("Klip");
  scene.layers = {Layer::make(QStringLiteral("Sayaç"), LayerKind::Image{clip}, NRect{0, 0, 1, 1})};
  CompositorState state;
  state.program = scene;
  state.renderPreview = false;
  engine.setState(state);

  const QString folder = dir.filePath("Kayıt");
  std::shared_ptr<Take> take = Take::init(folder, QStringLiteral("Kayıt"), false, {kW, kH}, false);
  ASSERT_TRUE(take);
  take->start({});
  TakeFrameCapture capture;
  std::map<double, int> shown;  // the number on each program frame, by its time
  engine.subscribe("clip-times", [&](const ProgramFrame& frame) {
    if (frame.buffer) shown[frame.time] = numberOf(*frame.buffer);
    take->handleProgramFrame(capture.capture(frame));
  });
  // Past the clip's end: the live player loops on. Between ticks the player's
  // decoding ahead is let finish, so each frame has a picture to show.
  for (int i = 0; i < 150; ++i) {
    clock.advance(1.0 / 30);
    engine.tickOnce();
    if (auto live = AnimatedMedia::shared().liveVideo(clip)) live->queue().sync([] {});
  }
  engine.unsubscribe("clip-times");
  std::atomic<bool> stopped{false};
  take->stop(clock.now(), [&](const Result<QString>&) { stopped = true; });
  ASSERT_TRUE(test::waitUntil([&] { return stopped.load(); }));

  QFile log(folder + "/log.jsonl");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  int compared = 0, looped = 0;
  for (const QByteArray& raw : log.readAll().split('\n')) {
    const auto value = decodeJson(raw);
    const auto line = value ? TakeFormat::Line::fromJson(*value) : std::nullopt;
    if (!line || line->k != QLatin1String("frame") || !line->t || !line->clip) continue;
    const auto on = shown.find(*line->t);
    ASSERT_NE(on, shown.end());
    ASSERT_EQ(line->clip->count(clip), 1u);
    const double logged = line->clip->at(clip);
    SCOPED_TRACE(logged);
    EXPECT_EQ(int(std::lround(logged * 30)) % kFrames, on->second);
    ++compared;
    if (logged * 30 >= kFrames) ++looped;
  }
  // Every frame once the first picture was decoded, a round of the loop among them.
  EXPECT_GE(compared, 140);
  EXPECT_GT(looped, 0);
}

}  // namespace
}  // namespace pellavo
