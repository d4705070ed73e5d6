// The scene a newcomer builds first (a camera, a test pattern, a playing
// video, a name tag and live captions) in every picture the frame engine makes
// of it: the program, the preview, the scene editor's canvas, the stream a
// local nginx receives and the take's program file. The name tag shows in
// silence and while words stand, and the caption plates never cover it.
//
// The camera fills the canvas through the plan of quads, which puts its
// drawing off; the words are drawn at once, so the put-off camera used to be
// drawn over the name tag gathered above it.

#include "engine/compositor/Compositor.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/sceneedits/testing/NewcomerScene.h"
#include "output/encoder/LiveEncoder.h"
#include "output/recorder/LiveRecorder.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/rtmp/testing/FlvFile.h"
#include "output/rtmp/testing/Peers.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace pellavo {
namespace newcomer_on_air {
namespace {

constexpr int kW = 640, kH = 360, kFps = 30;

class QuietActivity final : public ProcessActivity {
 public:
  void begin(Level, const QString&) override {}
  void end() override {}
};

QImage frameOf(const FrameStore& store, const QString& id) {
  const auto latest = store.latest(id);
  if (!latest || !latest->buffer) return QImage();
  const double w = latest->buffer->width(), h = latest->buffer->height();
  return PictureRenderer(WorkingSpace::srgb)
      .renderImage(Picture::fromBuffer(latest->buffer), RectF{0, 0, w, h})
      .convertToFormat(QImage::Format_RGB32);
}

QImage grab(const QString& file, const QStringList& seek, const QString& png) {
  QStringList args{"-v", "error", "-y"};
  args << seek << QStringList{"-i", file, "-frames:v", "1", png};
  const auto run = testing::runTool("ffmpeg", args);
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The tag whole along its margins; with words, the plates showing and apart from it.
void expectTag(const QImage& picture, const testing::NewcomerScene& scene, bool words, const char* where) {
  SCOPED_TRACE(where);
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(testing::tagShownIn(picture, scene), 0.9) << "the name tag's plate";
  const testing::CaptionPlates plates = testing::platesIn(picture);
  const double share = double(plates.count) / (picture.width() * picture.height());
  if (!words) {
    EXPECT_LT(share, 0.001) << "caption plates in silence";
    return;
  }
  EXPECT_GT(share, 0.01) << "the caption plates";
  const QRect tag = testing::inPixels(scene.tagFrame, picture.size());
  EXPECT_FALSE(plates.bounds.intersects(tag)) << "plates at " << plates.bounds.x() << "," << plates.bounds.y() << " "
                                              << plates.bounds.width() << "x" << plates.bounds.height()
                                              << ", tag at " << tag.x() << "," << tag.y();
}

class NewcomerSceneOnAir : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QString why;
    if (testing::NginxRtmp::available()) nginx_ = testing::NginxRtmp::start({}, &why).release();
  }
  static void TearDownTestSuite() {
    delete nginx_;
    nginx_ = nullptr;
  }
  void SetUp() override {
    if (!nginx_ || !testing::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg or nginx-rtmp missing";
  }
  static testing::NginxRtmp* nginx_;
};

testing::NginxRtmp* NewcomerSceneOnAir::nginx_ = nullptr;

TEST_F(NewcomerSceneOnAir, TheNameTagStaysInEveryPictureWithCaptionsAndInSilence) {
  struct Case {
    const char* language;
    bool captionsFirst;
    const char* spoken;
  };
  const char* english = "Hello friends, today we are live again with a new show and a lot to talk about";
  const char* turkish = "Merhaba arkadaşlar, bugün yeni bir yayınla yeniden buradayız ve konuşacak çok şey var";
  const Case cases[] = {{"en", false, english}, {"en", true, english}, {"tr", false, turkish}, {"tr", true, turkish}};
  QTemporaryDir dir;
  const QString video = dir.filePath(QStringLiteral("ilk-video.mp4"));
  ASSERT_TRUE(testing::makeNewcomerVideo(video));
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.captionsFirst ? ", captions added first" : ", name tag added first"));
    ++index;
    forTesting::setRunningLanguage(QString::fromLatin1(c.language));
    testing::NewcomerScene made = testing::newcomerScene(video, c.captionsFirst);
    testing::markCaptions(made);

    FrameStore store;
    const testing::NewcomerSources sources(store);
    RendererServices services;
    installRendererContent(services);
    CaptionFeed feed;
    auto scenes = std::make_unique<SceneRenderer>(services);
    scenes->caption = std::make_unique<CaptionLayerDrawing>(feed);
    scenes->sourceFrames = [&store](const QString& id) { return store.fresh(id, 1.5); };

    const QString key = QStringLiteral("ilk%1").arg(index);
    const QString programFile = dir.filePath(QStringLiteral("program%1.mp4").arg(index));
    auto recorder = std::make_shared<LiveRecorder>(programFile);
    auto live = LiveEncoder::create({{kW, kH, kFps, 1500, 128}});
    auto publisher = RTMPPublisher::create("test", QStringLiteral("rtmp://127.0.0.1:%1/live").arg(nginx_->rtmpPort),
                                           key, [](const RTMPPublisher::State&) {});
    ASSERT_TRUE(publisher);
    ASSERT_TRUE(live->start({{publisher}}, recorder));
    publisher->start(1000);

    Compositor::Options o;
    o.renderer = std::make_unique<SceneRendererSource>(std::move(scenes));
    o.store = &store;
    o.activity = std::make_unique<QuietActivity>();
    o.encoders = [live] {
      ProgramEncoders e;
      e.live = [live](const PixelBufferRef& picture, double time) { live->pushVideo(picture, time); };
      return e;
    };
    o.fps = [] { return kFps; };
    o.log = [](const QString&) {};
    o.threads = 2;
    o.perf = false;
    o.programWidth = kW;
    o.programHeight = kH;
    Compositor engine(std::move(o));
    CompositorState state;
    state.program = made.scene;
    state.preview = made.scene;
    state.editing = made.scene;
    engine.setState(state);
    engine.start();

    // Silence: the camera's picture has come, in every picture the engine makes.
    const auto drawn = [&](const QString& id) {
      const QImage now = frameOf(store, id);
      return !now.isNull() && testing::tagShownIn(now, made) > 0.9 &&
             now.pixel(now.width() / 20, now.height() / 2) != qRgb(0, 0, 0);
    };
    ASSERT_TRUE(test::waitUntil([&] { return drawn(sourceid::program) && drawn(sourceid::edit); }));
    const int64_t silentFrames = live->encodedFrames();
    ASSERT_TRUE(test::waitUntil([&] { return live->encodedFrames() >= silentFrames + kFps; }));
    expectTag(frameOf(store, sourceid::program), made, false, "the program in silence");
    expectTag(frameOf(store, sourceid::edit), made, false, "the scene editor's canvas in silence");
    // The preview shows sample words while nobody speaks, so that the layer can be placed.
    expectTag(frameOf(store, sourceid::preview), made, true, "the preview in silence");

    // Words spoken and standing: every picture holds them, then two more seconds go out.
    feed.update(QString::fromUtf8(c.spoken), true, false);
    const auto worded = [&](const QString& id) {
      const QImage now = frameOf(store, id);
      return !now.isNull() && testing::platesIn(now).count > now.width() * now.height() / 100;
    };
    ASSERT_TRUE(test::waitUntil(
        [&] { return worded(sourceid::program) && worded(sourceid::preview) && worded(sourceid::edit); }));
    const double wordsAt = store.latest(sourceid::program)->time;  // or a little later
    const int64_t before = live->encodedFrames();
    ASSERT_TRUE(test::waitUntil([&] { return live->encodedFrames() >= before + 2 * kFps; }));
    // The stream is judged on its first frame from well past the words'
    // fading in, once the server has kept it. The recording counts from its
    // own first frame, which went out after the encoder's start: its frame of
    // a time comes from that time or later.
    const double judgedAt = wordsAt - live->clockStart() + 0.5;
    const QString record = nginx_->recordPath(key);
    ASSERT_TRUE(test::waitUntil([&] {
      const auto last = testing::lastVideoFrameTime(record);
      return last && *last >= judgedAt * 1000;
    }));
    const QImage program = frameOf(store, sourceid::program);
    const QImage preview = frameOf(store, sourceid::preview);
    const QImage canvas = frameOf(store, sourceid::edit);
    engine.stop();
    // The file finished by the test itself, to know when it is complete.
    live->stop();
    live->setRecorder(nullptr, false);
    std::atomic<bool> written = false;
    recorder->finish([&written](const Result<void>& status) {
      EXPECT_TRUE(status) << "the program file";
      written = true;
    });
    live->teardown();
    publisher->stop();

    expectTag(program, made, true, "the program with words");
    expectTag(preview, made, true, "the preview with words");
    expectTag(canvas, made, true, "the scene editor's canvas with words");
    const QImage received = grab(record, {"-ss", QString::number(judgedAt, 'f', 3)},
                                 dir.filePath(QStringLiteral("alinan%1.png").arg(index)));
    expectTag(received, made, true, "the stream with words");
    ASSERT_TRUE(test::waitUntil([&] { return written.load(); }));
    const QImage recordedSilence =
        grab(programFile, {"-ss", "0.3"}, dir.filePath(QStringLiteral("kayit-sessiz%1.png").arg(index)));
    expectTag(recordedSilence, made, false, "the program file in silence");
    const QImage recordedWords =
        grab(programFile, {"-sseof", "-0.5"}, dir.filePath(QStringLiteral("kayit%1.png").arg(index)));
    expectTag(recordedWords, made, true, "the program file with words");
    if (const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS"); !keep.isEmpty()) {
      program.save(QDir(keep).filePath(QStringLiteral("newcomer-program-%1.png").arg(index)));
      canvas.save(QDir(keep).filePath(QStringLiteral("newcomer-canvas-%1.png").arg(index)));
      recordedWords.save(QDir(keep).filePath(QStringLiteral("newcomer-recorded-%1.png").arg(index)));
    }
  }
}

}  // namespace
}  // namespace newcomer_on_air
}  // namespace pellavo
