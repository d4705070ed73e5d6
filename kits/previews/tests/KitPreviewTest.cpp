#include "kits/previews/KitPreview.h"
#include "kits/previews/KitStandin.h"
#include "kits/previews/tests/PreviewTestSupport.h"
#include "kits/shader/KitShader.h"
#include "kits/validation/KitReport.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace pellavo {
namespace {

// Without a JPEG the result is a null image of size 0 x 0, so a size check fails instead of an
// empty optional being read.
QImage decode(const std::optional<QByteArray>& jpeg) {
  return jpeg ? QImage::fromData(*jpeg, "JPEG") : QImage();
}

// A plain colour picture has no edges; the crop gives it a finite size.
Picture solid(double w, double h, PictureColor color) {
  return Picture::color(color).cropped(RectF{0, 0, w, h});
}

class Previews : public ::testing::Test {
 protected:
  void SetUp() override { KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{}); }
  void TearDown() override { KitStandin::resetForTesting(std::nullopt, std::nullopt); }
  FakeMediaClock clock{5000};
  KitPreviews previews;
};

// A row is 390 high: a 360 picture and a 30 caption band. Four pictures need two rows, 780, and
// nine need three, 1170.
TEST_F(Previews, ContactSheetsHaveRowsOfThree) {
  for (const auto& [count, height] : {std::pair{1, 390}, {4, 780}, {9, 1170}}) {
    std::vector<CaptionedPicture> pictures(static_cast<size_t>(count),
                                           {QStringLiteral("kare"), solid(1920, 1080, {0.9, 0.1, 0.1, 1})});
    const QImage sheet = decode(KitPreview::contactSheet(pictures));
    ASSERT_EQ(sheet.size(), QSize(1920, height)) << count;
  }
  // An empty list gives no sheet at all, not an empty one.
  EXPECT_FALSE(KitPreview::contactSheet({}));
}

TEST_F(Previews, ContactSheetCellsCentreAndSkipUndrawablePictures) {
  std::vector<CaptionedPicture> pictures = {
      {QStringLiteral("portrait"), solid(1080, 1920, {0.1, 0.8, 0.1, 1})},
      {QStringLiteral("endless"), Picture::color({0.1, 0.1, 0.9, 1})},
      {QStringLiteral("small"), solid(320, 180, {0.9, 0.9, 0.1, 1})},
      {QStringLiteral("after"), solid(1920, 1080, {0.9, 0.1, 0.1, 1})},
  };
  const auto jpeg = KitPreview::contactSheet(pictures);
  const QImage sheet = decode(jpeg);
  ASSERT_EQ(sheet.size(), QSize(1920, 780));
  sheet.save(QDir(previewtest::outputFolder()).filePath(QStringLiteral("contact-sheet.png")));
  // The sheet's background is near level 18; the tolerance absorbs what JPEG compression changes.
  auto isGrey = [](const QColor& c) { return std::abs(c.red() - 18) < 6 && std::abs(c.green() - 18) < 6; };
  // The portrait is 202.5 wide in the middle of its 640 cell: from 218.75 to 421.25.
  EXPECT_TRUE(isGrey(sheet.pixelColor(210, 180)));
  EXPECT_GT(sheet.pixelColor(230, 180).green(), 150);
  EXPECT_GT(sheet.pixelColor(410, 180).green(), 150);
  EXPECT_TRUE(isGrey(sheet.pixelColor(430, 180)));
  // The endless picture leaves its cell grey, caption band included.
  for (int x = 640; x < 1280; x += 40) {
    // The cell spans x 640 to 1280. Row 180 is the middle of its picture area, row 375 the middle
    // of its caption band.
    EXPECT_TRUE(isGrey(sheet.pixelColor(x, 180))) << x;
    EXPECT_TRUE(isGrey(sheet.pixelColor(x, 375))) << x;
  }
  // The small picture is enlarged to fill its whole cell.
  EXPECT_GT(sheet.pixelColor(1285, 5).red(), 200);
  // 320 x 180 doubled is exactly 640 x 360, so points five pixels in from opposite corners must
  // both be yellow.
  EXPECT_GT(sheet.pixelColor(1915, 355).red(), 200);
  // Captions in the bands of cells one and three; the picture after is number 4.
  auto bandHasText = [&](int x0, int y0) {
    // Searches the left part of a 30-pixel band for any pixel clearly brighter than the grey. It
    // shows that a caption is there, not what it says.
    for (int y = y0 + 360; y < y0 + 390; ++y)
      for (int x = x0 + 10; x < x0 + 60; ++x)
        if (sheet.pixelColor(x, y).red() > 120) return true;
    return false;
  };
  EXPECT_TRUE(bandHasText(0, 0));
  EXPECT_TRUE(bandHasText(1280, 0));
  // The fourth picture opens the second row, so the undrawable one kept its place and those after
  // it did not move up.
  EXPECT_TRUE(bandHasText(0, 390));
  EXPECT_LT(previewtest::goldenDifference(sheet, QStringLiteral("contact-sheet")), 0.02);
}

TEST_F(Previews, EncodeJPEGKeepsThePicturesSize) {
  const QImage picture = decode(KitPreview::encodeJPEG(solid(300, 200, {0.2, 0.4, 0.6, 1})));
  EXPECT_EQ(picture.size(), QSize(300, 200));
  // An endless picture has no size to encode, so there is no JPEG.
  EXPECT_FALSE(KitPreview::encodeJPEG(Picture::color({1, 1, 1, 1})));
}

// Makes a layer that slides by 0.1 in x from time 0 to lastKey, either as its entrance or as its
// lasting motion. Without a loop length it moves once.
Layer motionLayer(std::optional<double> loop, double lastKey, bool asEnter) {
  Layer layer = Layer::make(QStringLiteral("x"), LayerKind::Shape{}, NRect{0, 0, 0.2, 0.2});
  LayerMotion motion;
  motion.loop = loop;
  motion.x = std::vector<LayerMotion::Key>{{0, 0, {}}, {lastKey, 0.1, {}}};
  (asEnter ? layer.enter : layer.motion) = motion;
  return layer;
}

TEST_F(Previews, SceneTimesFollowMotionsAndMovingMedia) {
  StudioScene still = KitPreview::testScene();
  // Nothing moves in the test scene, so there are no times to pick.
  EXPECT_FALSE(KitPreview::sceneTimes(still));

  StudioScene mov = still;
  mov.background.kind = Background::Kind::image;
  // The upper-case extension must still count as moving media. The file does not exist, so the
  // name alone decides.
  mov.background.imagePath = QStringLiteral("/k/assets/back.MOV");
  const auto movTimes = KitPreview::sceneTimes(mov);
  ASSERT_TRUE(movTimes);
  // These are 0.03, 0.35, 0.67 and 0.97 of a 2 second span, and the hero time is 0.3 of it. The
  // ten second loop at the end follows the same shares: 0.3 and 9.7.
  const std::array<double, 4> movExpected{0.06, 0.7, 1.34, 1.94};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(movTimes->times[size_t(i)], movExpected[size_t(i)], 1e-9);
  EXPECT_NEAR(movTimes->hero, 0.6, 1e-9);

  StudioScene both = still;
  both.layers.push_back(motionLayer(std::nullopt, 1.5, true));
  both.layers.push_back(motionLayer(4.0, 1.0, false));
  const auto bothTimes = KitPreview::sceneTimes(both);
  ASSERT_TRUE(bothTimes);
  // The first two times are the start and the middle of the 1.5 second entrance; the hero time,
  // 2.5, is one second after its end.
  const std::array<double, 4> bothExpected{0, 0.75, 2.5, 3.9};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(bothTimes->times[size_t(i)], bothExpected[size_t(i)], 1e-9);
  EXPECT_NEAR(bothTimes->hero, 2.5, 1e-9);

  StudioScene longOne = still;
  longOne.layers.push_back(motionLayer(std::nullopt, 30, false));
  const auto longTimes = KitPreview::sceneTimes(longOne);
  ASSERT_TRUE(longTimes);
  // The last key at 30 seconds counts as 20, so the hero time is one second later, at 21.
  EXPECT_NEAR(longTimes->times[3], 20, 1e-9);
  EXPECT_NEAR(longTimes->hero, 21, 1e-9);

  StudioScene looping = still;
  looping.layers.push_back(motionLayer(10.0, 2, false));
  const auto loopTimes = KitPreview::sceneTimes(looping);
  ASSERT_TRUE(loopTimes);
  EXPECT_NEAR(loopTimes->times[0], 0.3, 1e-9);
  EXPECT_NEAR(loopTimes->times[3], 9.7, 1e-9);
}

TEST_F(Previews, StillsComeInLandscapeAndPortraitSizes) {
  StudioScene scene = KitPreview::testScene();
  const QImage landscape = decode(KitPreview::sceneStill(previews, scene, false, 1280));
  EXPECT_EQ(landscape.size(), QSize(1280, 720));
  // A still sets the motion clock to a million seconds, far past an entrance of a second or two,
  // so it shows the layers settled.
  EXPECT_EQ(previews.renderer().motionClock, 1'000'000.0);
  const QImage portrait = decode(KitPreview::sceneStill(previews, scene, true, 540));
  EXPECT_EQ(portrait.size(), QSize(540, 960));
  landscape.save(QDir(previewtest::outputFolder()).filePath(QStringLiteral("still-landscape.png")));
  portrait.save(QDir(previewtest::outputFolder()).filePath(QStringLiteral("still-portrait.png")));
  // The placeholder person is drawn, not the renderer's empty-source card: skin at the centre.
  const QColor face = landscape.pixelColor(640, 720 - int(0.58 * 720));
  EXPECT_NEAR(face.redF(), 0.78, 0.06);
}

TEST_F(Previews, MotionStripShowsFourTimes) {
  StudioScene scene = KitPreview::testScene();
  // A scene without motion gives no strip.
  EXPECT_FALSE(KitPreview::motionStrip(previews, scene));
  scene.layers.push_back(motionLayer(4.0, 1.0, false));
  const QImage strip = decode(KitPreview::motionStrip(previews, scene));
  ASSERT_EQ(strip.size(), QSize(1920, 300));
  strip.save(QDir(previewtest::outputFolder()).filePath(QStringLiteral("motion-strip.png")));
  // The clock keeps the time of the last picture drawn, the fourth: 0.97 of the 4 second loop,
  // 3.88.
  EXPECT_NEAR(*previews.renderer().motionClock, 0.97 * 4, 1e-9);
}

TEST_F(Previews, ShaderPreviewAndCost) {
  const auto compiled = KitShader::compile(QStringLiteral(
      "float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound) {\n"
      "  float4 c = PIC(uv);\n"
      "  return float4(c.g, c.r, c.b, c.a);\n}\n"));
  // The compiler returns either a shader or an error text. The text is read only when the
  // assertion fails, which is just when the variant holds it.
  const auto* shader = std::get_if<std::shared_ptr<const KitShader>>(&compiled);
  ASSERT_TRUE(shader) << std::get<QString>(compiled).toStdString();
  const KitShaderPreview preview = KitPreview::renderScene(previews, **shader);
  // The cost depends on the machine, so no upper bound is checked.
  EXPECT_GE(preview.cost, 0);
  const QImage picture = decode(preview.jpeg);
  EXPECT_EQ(picture.size(), QSize(960, 540));
  picture.save(QDir(previewtest::outputFolder()).filePath(QStringLiteral("shader-preview.png")));
}

TEST_F(Previews, TrackingIsCachedPerFrameAndTheCacheEmptiesPastSixHundred) {
  // Starts the cache past its limit, so the next result stored empties it first and the size reads
  // 1 instead of 602.
  KitPreview::resetTrackingForTesting(601);
  ASSERT_TRUE(KitPreview::standinTracking(previews, 1, 0));
  EXPECT_EQ(KitPreview::trackingCacheSize(), 1);
  ASSERT_TRUE(KitPreview::standinTracking(previews, 1, 3));  // no video: the same frame
  EXPECT_EQ(KitPreview::trackingCacheSize(), 1);
  int runs = 0;
  previews.services.lensTrack = [&](const PixelBufferRef&, const LensTrack::Wants&,
                                    const std::vector<KitMore::Point>&) {
    ++runs;
    return LensTrack::Result{};
  };
  // The two calls ask for the same things at different times. Without a video both times show the
  // same frame, so the tracker runs once, and the equal cache key shows that the picture itself is
  // shared too.
  const KitLensInput first = KitPreview::lensInput(previews, {true, false, false}, 0);
  const KitLensInput second = KitPreview::lensInput(previews, {true, false, false}, 2);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(first.camera.size(), QSize(1920, 1080));
  EXPECT_EQ(second.camera.cacheKey(), first.camera.cacheKey());
  // Hands drawn elsewhere are another key.
  previews.hands = {{0.3f, 0.6f}};
  ASSERT_TRUE(KitPreview::standinTracking(previews, 1, 0));
  EXPECT_EQ(KitPreview::trackingCacheSize(), 2);
  // The cache is static and would carry this test's entries into the next one.
  KitPreview::resetTrackingForTesting();
}

TEST_F(Previews, NoOtherThreadPreviewsWhileAPreviewRuns) {
  // A cached result would keep the tracker from being called, and the check inside it would not
  // run.
  KitPreview::resetTrackingForTesting();
  std::optional<bool> otherGotIn;
  previews.services.lensTrack = [&](const PixelBufferRef&, const LensTrack::Wants&,
                                    const std::vector<KitMore::Point>&) {
    // The lock has to be tried from another thread, since the one running this callback is inside
    // the preview. try_lock does not wait, so joining here cannot deadlock.
    std::thread other([&] {
      const bool in = previewLock().try_lock();
      if (in) previewLock().unlock();
      otherGotIn = in;
    });
    other.join();
    return LensTrack::Result{};
  };
  (void)KitPreview::lensInput(previews, {false, true, false}, 0);
  // An empty optional means that the callback did not run, which is different from a lock that was
  // refused.
  ASSERT_TRUE(otherGotIn.has_value());
  EXPECT_FALSE(*otherGotIn);
  // Once the preview has returned, the lock is free again.
  std::thread after([&] {
    const bool in = previewLock().try_lock();
    if (in) previewLock().unlock();
    otherGotIn = in;
  });
  after.join();
  EXPECT_TRUE(*otherGotIn);
  KitPreview::resetTrackingForTesting();
}

TEST_F(Previews, PageMessageSamples) {
  const QStringList authors{QStringLiteral("Ada Deniz"), QStringLiteral("Bora")};
  for (int i = 0; i < 6; ++i) {
    const PageMessage m = PageMessage::sample(i, QStringLiteral("selam"), authors);
    EXPECT_EQ(m.id, QStringLiteral("m%1").arg(i));
    // Authors repeat in turn, so odd numbers belong to the second one.
    EXPECT_EQ(m.author, authors[i % 2]);
    EXPECT_EQ(m.color.has_value(), i == 0 || i == 3) << i;
    EXPECT_EQ(m.owner, i == 3) << i;
    EXPECT_EQ(m.verified, i == 1 || i == 5) << i;
  }
  // The handle is the author's name in lower case without its space.
  EXPECT_EQ(PageMessage::sample(0, {}, authors).handle, QStringLiteral("@adadeniz"));
}

TEST_F(Previews, JsonNumbers) {
  const QJsonObject object = QJsonDocument::fromJson(R"({"a": 2.5, "b": true, "c": "3", "d": null})").object();
  EXPECT_EQ(jsonNumber(object, QStringLiteral("a")), 2.5);
  // true counts as 1, but a number written as text is not converted. Null and a missing key both
  // give no value.
  EXPECT_EQ(jsonNumber(object, QStringLiteral("b")), 1.0);
  EXPECT_FALSE(jsonNumber(object, QStringLiteral("c")));
  EXPECT_FALSE(jsonNumber(object, QStringLiteral("d")));
  EXPECT_FALSE(jsonNumber(object, QStringLiteral("e")));
}

TEST_F(Previews, LoadSceneStaysInsideThePackage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir(dir.path()).mkpath(QStringLiteral("scenes"));
  QFile good(dir.filePath(QStringLiteral("scenes/good.json")));
  ASSERT_TRUE(good.open(QIODevice::WriteOnly));
  good.write(R"({"kit": 1, "name": "Test", "layers": [{"type": "camera", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}}]})");
  good.close();
  QFile bad(dir.filePath(QStringLiteral("bad.json")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("{ not json");
  bad.close();
  // Scene names are relative to the package's "scenes" folder, so this finds scenes/good.json.
  const auto scene = KitPreview::loadScene(previews, dir.path(), QStringLiteral("good.json"));
  ASSERT_TRUE(scene);
  ASSERT_FALSE(scene->layers.empty());
  // A camera layer that names no source still gets an identifier.
  EXPECT_EQ(scene->layers.front().sourceID(), QStringLiteral("kit-cam-1"));
  for (const char* name : {"bad.json", "missing.json", "../good.json", "scenes/good.json", "/etc/passwd"})
    EXPECT_FALSE(KitPreview::loadScene(previews, dir.path(), QString::fromLatin1(name))) << name;
}

TEST_F(Previews, BackdropIsAFullFrameGradient) {
  const QImage& backdrop = KitPreview::backdrop();
  ASSERT_EQ(backdrop.size(), QSize(1920, 1080));
  // The gradient is lighter near the middle than in the corner.
  EXPECT_GT(backdrop.pixelColor(960, 520).red(), backdrop.pixelColor(0, 0).red());
}

}  // namespace
}  // namespace pellavo
