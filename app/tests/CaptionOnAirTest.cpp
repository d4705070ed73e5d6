// Captions on air beside the scene's name tag, in both interface languages:
// while spoken words stand on the program, the captions and the name tag are
// both readable and apart, on the program picture and on the stream a local
// nginx receives, whichever of the two was added to the scene first, and on
// the Guest scene a first start makes.

#include "engine/compositor/Compositor.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/sceneedits/NewLayers.h"
#include "engine/scenes/ScenesFile.h"
#include "output/encoder/LiveEncoder.h"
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

QRect pixels(const NRect& f) { return QRect(int(f.x * kW), int(f.y * kH), int(f.w * kW), int(f.h * kH)); }

// The share of the name tag's red plate in a strip, 0 to 1.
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

// The caption plates wear a green no other part of the scene has: where they
// stand on the picture, and how many of their pixels show.
struct Plates {
  QRect bounds;
  int count = 0;
};
Plates captionPlates(const QImage& image) {
  Plates plates;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qGreen(p) > 110 && qRed(p) < 90 && qBlue(p) < 90) {
        plates.bounds = plates.bounds.united(QRect(x, y, 1, 1));
        ++plates.count;
      }
    }
  return plates;
}

// Caption letters inside an area: pixels far brighter than the plates (whose
// green is about 140 bright). Told by brightness and not by colour: a stream
// carries colour at half the resolution, which tints the thin white strokes
// with the plate's green and leaves their brightness.
int lightIn(const QImage& image, const QRect& area) {
  int light = 0;
  for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
      const QRgb p = image.pixel(x, y);
      light += 2126 * qRed(p) + 7152 * qGreen(p) + 722 * qBlue(p) > 200 * 10000;
    }
  return light;
}

// Both readable and apart on one picture: the tag's plate whole along its top
// and bottom margins (over the full width, past its rounded corners), and the
// caption plates showing, with their letters, nowhere within the tag's box.
// Returns the letters counted on the plates.
int expectApart(const QImage& image, const QRect& tag, int padPixels, const char* where) {
  SCOPED_TRACE(where);
  const int inset = 7;
  if (padPixels > 0) {
  EXPECT_GT(tagShown(image, QRect(tag.left() + inset, tag.top() + 2, tag.width() - 2 * inset, padPixels - 3)), 0.9)
      << "the tag's top margin";
  EXPECT_GT(tagShown(image, QRect(tag.left() + inset, tag.bottom() - padPixels + 2, tag.width() - 2 * inset,
                                  padPixels - 3)),
            0.9)
      << "the tag's bottom margin";
  }
  const Plates plates = captionPlates(image);
  EXPECT_GT(plates.count, 400) << "the caption plates";
  const int letters = lightIn(image, plates.bounds);
  // A line of words lights about a sixth of its plate.
  EXPECT_GT(letters, plates.count / 20) << "the words on the plates";
  EXPECT_FALSE(plates.bounds.intersects(tag.adjusted(-2, -2, 2, 2)))
      << "plates at " << plates.bounds.x() << "," << plates.bounds.y() << " " << plates.bounds.width() << "x"
      << plates.bounds.height() << ", tag at " << tag.x() << "," << tag.y() << " " << tag.width() << "x"
      << tag.height();
  return letters;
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

TEST_F(CaptionOnAir, CaptionsAndTheNameTagStayApartOnTheProgramAndTheStream) {
  struct Case {
    const char* language;
    bool captionsFirst;  // the name tag added to a scene that already has captions
    const char* spoken;
    bool guestScene = false;  // the first-start Guest scene, captions placed under its name
  };
  const char* english = "Hello friends, today we are live again with a new show";
  const char* turkish = "Merhaba arkadaşlar, bugün yeni bir yayınla yeniden buradayız";
  const Case cases[] = {{"en", false, english},      {"en", true, english},      {"tr", false, turkish},
                        {"tr", true, turkish},       {"en", true, english, true}, {"tr", true, turkish, true}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.guestScene        ? ", the Guest scene"
                                            : c.captionsFirst ? ", captions first"
                                                              : ", name tag first"));
    ++index;
    forTesting::setRunningLanguage(QString::fromLatin1(c.language));
    RendererServices services;
    installRendererContent(services);
    CaptionFeed feed;
    auto scenes = std::make_unique<SceneRenderer>(services);
    scenes->caption = std::make_unique<CaptionLayerDrawing>(feed);

    // The templates the scene editor adds, with their own texts, or the
    // Guest scene a first start makes, in the language the studio runs in.
    const newlayers::NameTag tag = newlayers::nameTag(localized("Adın Soyadın"), localized("Unvan veya Konu"));
    StudioScene scene;
    if (c.guestScene) {
      scene = defaultScenes().at(2);
    } else {
      scene.id = QUuid::createUuid();
      scene.name = QStringLiteral("Söyleşi");
      scene.groups = {tag.group};
    }
    scene.background.kind = Background::Kind::color;
    scene.background.color = RGBA{0.1, 0.2, 0.3, 1};
    Layer caption = newlayers::caption(c.captionsFirst ? std::vector<Layer>{} : tag.layers);
    // The words stand until new ones come, however long the stream takes here.
    CaptionBox& box = caption.kind.as<LayerKind::Caption>()->box;
    box.hold = 0;
    box.style = PartStyle{};
    box.style->fill = RGBA{0, 1, 0, 1};
    QRect tagBox;
    int padPixels = 0;
    if (c.guestScene) {
      // Over the camera, under the band and the name and title on it.
      scene.layers.insert(scene.layers.begin() + 1, caption);
      for (const Layer& l : scene.layers)
        if (!l.kind.is<LayerKind::Source>() && !l.kind.is<LayerKind::Caption>()) tagBox = tagBox.united(pixels(l.frame));
    } else {
      if (c.captionsFirst) scene.layers.push_back(caption);
      scene.layers.insert(scene.layers.end(), tag.layers.begin(), tag.layers.end());
      if (!c.captionsFirst) scene.layers.push_back(caption);
      tagBox = pixels(tag.layers.front().frame);
      padPixels = int(0.024 * kH);
    }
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
    const auto imageOf = [](const FrameStore::Frame& frame) {
      return PictureRenderer(WorkingSpace::srgb)
          .renderImage(Picture::fromBuffer(frame.buffer), RectF{0, 0, double(kW), double(kH)})
          .convertToFormat(QImage::Format_RGB32);
    };
    const auto programNow = [&] {
      const auto latest = store.latest(sourceid::program);
      return latest ? imageOf(*latest) : QImage();
    };
    double wordsAt = 0;  // on the media clock: the first program frame that showed them
    ASSERT_TRUE(test::waitUntil([&] {
      const auto latest = store.latest(sourceid::program);
      if (!latest || captionPlates(imageOf(*latest)).count <= 400) return false;
      wordsAt = latest->time;
      return true;
    }));
    // The stream is judged on its first frame from well past the words'
    // fading in, once the server has kept it. The recording counts from its
    // own first frame, which went out after the encoder's start: its frame of
    // a time comes from that time or later.
    const double judgedAt = wordsAt - live->clockStart() + 0.5;
    const QString record = nginx_->recordPath(key);
    ASSERT_TRUE(test::waitUntil([&] {
      const auto last = lastVideoFrameTime(record);
      return last && *last >= judgedAt * 1000;
    }));
    const QImage program = programNow();
    engine.stop();
    live->close();
    publisher->stop();

    const int programLetters = expectApart(program, tagBox, padPixels, "the program");
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("alinan.png"));
    const auto grab = runTool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(judgedAt, 'f', 3), "-i", record,
                                         "-frames:v", "1", png});
    ASSERT_EQ(grab.exitCode, 0) << grab.err.constData();
    const QImage received = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(received.size(), QSize(kW, kH));
    const int streamLetters = expectApart(received, tagBox, padPixels, "the stream");
    // The program's words, whole: the stream's coding softens only their edges.
    EXPECT_GT(streamLetters, programLetters * 4 / 5) << "the program's words on the stream";
    if (const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS"); !keep.isEmpty()) {
      program.save(QDir(keep).filePath(QStringLiteral("caption-tag-program-%1.png").arg(index)));
      received.save(QDir(keep).filePath(QStringLiteral("caption-tag-stream-%1.png").arg(index)));
    }
  }
}

}  // namespace
}  // namespace pellavo
