// Captions on air beside the scene's name tag, in both interface languages:
// while spoken words stand on the program, the name tag stays on the program
// picture and on the stream a local nginx receives, whichever of the two was
// added to the scene first.

#include "engine/compositor/Compositor.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/sceneedits/NewLayers.h"
#include "output/encoder/LiveEncoder.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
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

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

using namespace pellavo::testing;

constexpr int kW = 640, kH = 360, kFps = 30;

class QuietActivity final : public ProcessActivity {
 public:
  void begin(Level, const QString&) override {}
  void end() override {}
};

struct Areas {
  QRect tag;      // the name tag's plate, left of its texts
  QRect caption;  // the caption layer
};

QRect pixels(const NRect& f) { return QRect(int(f.x * kW), int(f.y * kH), int(f.w * kW), int(f.h * kH)); }

// The share of the name tag's red plate in its strip, 0 to 1.
double tagShown(const QImage& image, const QRect& strip) {
  int red = 0, all = 0;
  for (int y = strip.top(); y <= strip.bottom(); ++y)
    for (int x = strip.left(); x <= strip.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      red += qRed(p) > 140 && qGreen(p) < 100 && qBlue(p) < 100;
      ++all;
    }
  return all ? double(red) / all : 0;
}

// Whether caption letters (near-white pixels) stand in the caption layer.
bool captionShown(const QImage& image, const QRect& area) {
  int light = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      light += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
    }
  return light > 40;
}

class CaptionOnAir : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QString why;
    if (NginxRtmp::available()) nginx_ = NginxRtmp::start({}, &why).release();
  }
  static void TearDownTestSuite() {
    delete nginx_;
    nginx_ = nullptr;
  }
  void SetUp() override {
    if (!nginx_ || !haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg or nginx-rtmp missing";
  }
  static NginxRtmp* nginx_;
};

NginxRtmp* CaptionOnAir::nginx_ = nullptr;

TEST_F(CaptionOnAir, TheNameTagStaysOnTheProgramAndTheStreamWhileWordsStand) {
  struct Case {
    const char* language;
    bool captionsFirst;  // the name tag added to a scene that already has captions
    const char* spoken;
  };
  const char* english = "Hello friends, today we are live again with a new show";
  const char* turkish = "Merhaba arkadaşlar, bugün yeni bir yayınla yeniden buradayız";
  const Case cases[] = {{"en", false, english}, {"en", true, english}, {"tr", false, turkish}, {"tr", true, turkish}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.captionsFirst ? ", captions first" : ", name tag first"));
    ++index;
    forTesting::setRunningLanguage(QString::fromLatin1(c.language));
    RendererServices services;
    installRendererContent(services);
    CaptionFeed feed;
    auto scenes = std::make_unique<SceneRenderer>(services);
    scenes->caption = std::make_unique<CaptionLayerDrawing>(feed);

    // The templates the scene editor adds, with their own texts.
    const newlayers::NameTag tag = newlayers::nameTag(localized("Adınız Soyadınız"), localized("Unvan veya Konu"));
    StudioScene scene;
    scene.id = QUuid::createUuid();
    scene.name = QStringLiteral("Söyleşi");
    scene.background.kind = Background::Kind::color;
    scene.background.color = RGBA{0.1, 0.2, 0.3, 1};
    scene.groups = {tag.group};
    Layer caption = newlayers::caption(c.captionsFirst ? std::vector<Layer>{} : tag.layers);
    // The words stand until new ones come, however long the stream takes here.
    caption.kind.as<LayerKind::Caption>()->box.hold = 0;
    if (c.captionsFirst) scene.layers.push_back(caption);
    scene.layers.insert(scene.layers.end(), tag.layers.begin(), tag.layers.end());
    if (!c.captionsFirst) scene.layers.push_back(caption);
    const NRect plate = tag.layers.front().frame;
    const Areas areas{pixels(NRect{plate.x + 0.004, plate.y + plate.h * 0.2, 0.008, plate.h * 0.6}),
                      pixels(caption.frame)};

    const QString key = QStringLiteral("altyazi%1").arg(index);
    auto live = LiveEncoder::create({{kW, kH, kFps, 1500, 128}});
    auto publisher = RTMPPublisher::create("test", QStringLiteral("rtmp://127.0.0.1:%1/live").arg(nginx_->rtmpPort),
                                           key, [](const RTMPPublisher::State&) {});
    ASSERT_TRUE(publisher);
    ASSERT_TRUE(live->start({{publisher}}, nullptr));
    publisher->start(1000);

    FrameStore store;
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
    state.program = scene;
    state.renderPreview = false;
    engine.setState(state);
    engine.start();

    // Words spoken and standing on air; the frames that went out meanwhile.
    feed.update(QString::fromUtf8(c.spoken), true, false);
    const auto programNow = [&store] {
      const auto latest = store.latest(sourceid::program);
      if (!latest) return QImage();
      return PictureRenderer(WorkingSpace::srgb)
          .renderImage(Picture::fromBuffer(latest->buffer), RectF{0, 0, double(kW), double(kH)})
          .convertToFormat(QImage::Format_RGB32);
    };
    ASSERT_TRUE(test::waitUntil([&] {
      const QImage now = programNow();
      return !now.isNull() && captionShown(now, areas.caption);
    }, 20));
    // Two seconds of stream once the words came, long past their fading in.
    const int64_t before = live->encodedFrames();
    ASSERT_TRUE(test::waitUntil([&] { return live->encodedFrames() >= before + 2 * kFps; }, 30));
    const QImage program = programNow();
    engine.stop();
    live->close();
    publisher->stop();

    EXPECT_TRUE(captionShown(program, areas.caption)) << "the words on the program";
    EXPECT_GT(tagShown(program, areas.tag), 0.9) << "the program";
    // A picture the server kept from the time the words stood.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("alinan.png"));
    const auto grab = runTool("ffmpeg", {"-v", "error", "-y", "-sseof", "-1", "-i", nginx_->recordPath(key), "-frames:v",
                                         "1", png});
    ASSERT_EQ(grab.exitCode, 0) << grab.err.constData();
    const QImage received = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(received.size(), QSize(kW, kH));
    EXPECT_TRUE(captionShown(received, areas.caption)) << "the words on the stream";
    EXPECT_GT(tagShown(received, areas.tag), 0.9) << "the stream";
    if (const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS"); !keep.isEmpty()) {
      program.save(QDir(keep).filePath(QStringLiteral("caption-tag-program-%1.png").arg(index)));
      received.save(QDir(keep).filePath(QStringLiteral("caption-tag-stream-%1.png").arg(index)));
    }
  }
}

}  // namespace
}  // namespace pellavo
