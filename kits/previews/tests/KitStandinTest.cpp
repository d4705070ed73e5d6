/*
 * Checks KitStandin, which turns identifiers such as kit-cam-1 or screen:kit-2 into pictures:
 * drawn ones here by default, and video frames or an override picture when a test supplies them.
 * The pixel tests ask bindSources for a buffer, turn it into a QImage with imageOf, and then look
 * at single points or at a whole golden picture. The override list, the video list and the caches
 * are static state of KitStandin, so the fixture resets them around each of its tests. The
 * StandinVideo tests work on clips they open themselves and go without the fixture.
 */
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitStandin.h"
#include "kits/previews/tests/PreviewTestSupport.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellavo {
namespace {

using previewtest::goldenDifference;
using previewtest::makeClip;

// The drawing rectangle is the buffer's own size, so one buffer pixel becomes one image pixel and
// the tests can use buffer coordinates directly.
QImage imageOf(const PixelBufferRef& buffer) {
  return KitPreview::bitmap(Picture::fromBuffer(buffer), RectF{0, 0, double(buffer->width()), double(buffer->height())});
}

// The colour at a point given bottom-up, as the drawing code places it.
QColor probe(const QImage& image, double x, double yUp) {
  // QImage counts rows from the top, so the height is mirrored. In a picture 720 high, yUp = 0.58
  // * 720 = 417.6 is cut to 417 and read from row 302. yUp must stay below the height.
  return image.pixelColor(int(x), image.height() - 1 - int(yUp));
}

// Channels are compared on the 0 to 1 scale, where 0.03 is a little under 8 of 255 levels. Alpha
// is not looked at, so a transparent pixel needs its own check.
bool near(const QColor& c, double r, double g, double b, double tolerance = 0.03) {
  return std::abs(c.redF() - r) < tolerance && std::abs(c.greenF() - g) < tolerance && std::abs(c.blueF() - b) < tolerance;
}

class Standin : public ::testing::Test {
 protected:
  // Empty lists mean no override and no videos, which leaves the drawn pictures. That differs from
  // the nullopt passed in TearDown, which drops the test's lists altogether. The cache sizes
  // expected below count on a fresh start here.
  void SetUp() override { KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{}); }
  void TearDown() override { KitStandin::resetForTesting(std::nullopt, std::nullopt); }
  KitPreviews previews;
};

TEST(StandinVideo, FrameIndexPlaysForwardsAndBack) {
  const QString path = makeClip(30, 30);
  ASSERT_FALSE(path.isEmpty());
  auto clip = KitStandin::open(path);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->frameCount, 30);
  EXPECT_DOUBLE_EQ(clip->fps, 30);
  // The 30 frames play to the end and back without repeating either end, which makes a cycle of 2
  // * 29 = 58 steps. At 1.0 s step 30 is past the end and gives 58 - 30 = 28; at 58 / 30 s the
  // cycle starts again. Negative times wrap too: -0.5 s is step 43, hence frame 15. Times that are
  // not finite give frame 0.
  const struct {
    double t;
    int frame;
  } cases[] = {{0, 0},         {0.5, 15},     {29.0 / 30, 29}, {1.0, 28},
               {58.0 / 30, 0}, {-0.5, 15},    {-1.0 / 30, 1},  {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(clip->frameIndex(c.t), c.frame) << c.t;
}

TEST(StandinVideo, KeepsItsDecoderWithinFifteenFramesAndRestartsOtherwise) {
  const QString path = makeClip(60, 30);
  ASSERT_FALSE(path.isEmpty());
  auto clip = KitStandin::open(path);
  ASSERT_TRUE(clip);
  // The order of the requests matters, because each is judged by its distance from the frame
  // decoded before it: 5, then 20 (+15), 36 (+16) and 30 (-6).
  ASSERT_TRUE(clip->frame(5));
  EXPECT_EQ(clip->readerStarts(), 1);
  ASSERT_TRUE(clip->frame(5));  // the frame just decoded: no decoding at all
  EXPECT_EQ(clip->readerStarts(), 1);
  ASSERT_TRUE(clip->frame(20));  // 15 ahead: the kept decoder reads on
  EXPECT_EQ(clip->readerStarts(), 1);
  ASSERT_TRUE(clip->frame(36));  // 16 ahead: a new decoder
  EXPECT_EQ(clip->readerStarts(), 2);
  ASSERT_TRUE(clip->frame(30));  // behind: a new decoder
  EXPECT_EQ(clip->readerStarts(), 3);
  // Requests past the end give the last frame.
  EXPECT_TRUE(clip->frame(500));
}

TEST(StandinVideo, AFileThatIsNoVideoOpensNothing) {
  EXPECT_FALSE(KitStandin::open(QStringLiteral("/nonexistent/standin.mp4")));
  // This file can be read but holds a still picture, so existing is not enough for open to
  // succeed.
  EXPECT_FALSE(KitStandin::open(QStringLiteral(PELLAVO_PREVIEW_GOLDEN "/drawn-person.png")));
}

TEST_F(Standin, IdentifiersGivePicturesOnlyWithASlotNumber) {
  // The slot must be digits up to the end of the identifier: a missing number, a word, or digits
  // followed by a letter give no picture.
  const struct {
    const char* id;
    bool picture;
    int width;
  } cases[] = {{"kit-cam-1", true, 1280},   {"kit-cam-12", true, 1280},   {"kit-cut-2", true, 1280},
               {"screen:kit-3", true, 1920}, {"kit-cam-", false, 0},      {"kit-cam-x", false, 0},
               {"kit-cam-1a", false, 0},    {"screen:kit-", false, 0},    {"screen:kit-two", false, 0},
               {"camera:1", false, 0},      {"", false, 0}};
  for (const auto& c : cases) {
    // Taken anew for each case because the cache grows along the table. The accepted identifiers
    // are all different, so each adds exactly one still, and a refused one must leave no entry
    // behind.
    const int before = KitStandin::stillCacheSize();
    PixelBufferRef picture = KitStandin::bindSources(previews, QString::fromLatin1(c.id), 0);
    EXPECT_EQ(bool(picture), c.picture) << c.id;
    if (picture) {
      EXPECT_EQ(picture->width(), c.width) << c.id;
    }
    EXPECT_EQ(KitStandin::stillCacheSize(), before + (c.picture ? 1 : 0)) << c.id;
  }
  // The same identifier is the same picture.
  EXPECT_EQ(KitStandin::bindSources(previews, QStringLiteral("kit-cam-1"), 5),
            KitStandin::bindSources(previews, QStringLiteral("kit-cam-1"), 0));
}

TEST_F(Standin, GuestsShowTheNextCamerasPerson) {
  // A check set on the previews beforehand, so that finding one in the binding shows where it came
  // from.
  previews.scenes.shaderCompiles = [](const QString&) { return true; };
  const KitBinding binding = placeholderBinding(previews);
  // Only guests are shifted by one; cameras, cut-outs and screens keep the number they are asked
  // for.
  EXPECT_EQ(binding.guest(1), QStringLiteral("kit-cam-2"));
  EXPECT_EQ(binding.camera(3), QStringLiteral("kit-cam-3"));
  EXPECT_EQ(binding.cutout(2), QStringLiteral("kit-cut-2"));
  EXPECT_EQ(binding.screen(1), QStringLiteral("screen:kit-1"));
  // Without a folder there is no asset lookup at all; the last line passes a folder and gets one.
  EXPECT_FALSE(binding.asset);
  EXPECT_TRUE(binding.checks.shaderCompiles);  // the previews' scene checks
  EXPECT_TRUE(placeholderBinding(previews, QStringLiteral("/tmp")).asset);
}

TEST_F(Standin, OverrideOfOnlyCommasIsUnset) {
  EXPECT_TRUE(KitStandin::overridePathsFrom(QStringLiteral(",")).isEmpty());
  EXPECT_TRUE(KitStandin::overridePathsFrom(QString()).isEmpty());
  // Empty parts are dropped but spaces are kept, so the second path still begins with its blank.
  EXPECT_EQ(KitStandin::overridePathsFrom(QStringLiteral("a.jpg,, b.jpg")),
            (QStringList{QStringLiteral("a.jpg"), QStringLiteral(" b.jpg")}));
}

TEST_F(Standin, AnOverridePictureStandsForEveryPersonAndSwitchesVideosOff) {
  QImage portrait(540, 960, QImage::Format_RGB32);
  portrait.fill(QColor(200, 40, 40));
  // A green band at the top and bottom: a portrait fills by its width and loses both.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 540; ++x) {
      portrait.setPixelColor(x, y, QColor(40, 200, 40));
      portrait.setPixelColor(x, 959 - y, QColor(40, 200, 40));
    }
  const QString path = QDir(previewtest::outputFolder()).filePath(QStringLiteral("override.png"));
  ASSERT_TRUE(portrait.save(path));
  const QString clip = makeClip(30, 30);
  // An override and a clip are set together, so that the empty video(1) shows the override
  // winning.
  KitStandin::resetForTesting(QStringList{path}, std::vector<std::shared_ptr<KitStandin>>{KitStandin::open(clip)});
  EXPECT_FALSE(KitStandin::video(1));
  PixelBufferRef picture = KitStandin::bindSources(previews, QStringLiteral("kit-cam-2"), 0);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 1920);
  EXPECT_EQ(picture->height(), 1080);
  const QImage image = imageOf(picture);
  // Filling 1920 across scales the portrait by 1920 / 540, and 1080 rows then show only about 304
  // of its 960. Cut from the middle, these are rows 328 to 632, clear of the 100-row bands. Fitted
  // whole by height, rows 2 and 1077 would be green.
  EXPECT_TRUE(near(image.pixelColor(960, 2), 200 / 255.0, 40 / 255.0, 40 / 255.0));
  EXPECT_TRUE(near(image.pixelColor(960, 1077), 200 / 255.0, 40 / 255.0, 40 / 255.0));
}

TEST_F(Standin, TheFrameCacheIsEmptiedAtTheSeventhVideoFrame) {
  auto clip = KitStandin::open(makeClip(30, 30));
  ASSERT_TRUE(clip);
  KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{clip});
  // Steps of 1 / 30 s in a 30 fps clip ask for six different frames, so none of them is answered
  // from the cache.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(KitStandin::bindSources(previews, QStringLiteral("kit-cam-1"), i / 30.0));
  EXPECT_EQ(KitStandin::frameCacheSize(), 6);
  // The seventh frame does not push out a single old one: the whole cache goes and only the new
  // frame is left, hence 1 and not 6 or 7.
  ASSERT_TRUE(KitStandin::bindSources(previews, QStringLiteral("kit-cam-1"), 6 / 30.0));
  EXPECT_EQ(KitStandin::frameCacheSize(), 1);
  EXPECT_EQ(KitStandin::stillCacheSize(), 0);
  // Cameras 3 and 1 share the only clip.
  EXPECT_EQ(KitStandin::video(3), clip);
}

TEST_F(Standin, ScreensDifferByNumberAndRepeatThemselves) {
  const QImage two = imageOf(KitStandin::bindSources(previews, QStringLiteral("screen:kit-2"), 0));
  const QImage three = imageOf(KitStandin::bindSources(previews, QStringLiteral("screen:kit-3"), 0));
  // More than 0.5 % of the 2,304,000 pixels, about 11,500, must differ by over 8 levels.
  EXPECT_GT(previewtest::differingShare(two, three, 8), 0.005);
  QImage again(1920, 1200, QImage::Format_ARGB32_Premultiplied);
  again.fill(Qt::transparent);
  {
    // The inner block destroys the painter, which ends the drawing, before the picture is
    // compared. Drawing screen 2 directly must match what bindSources gave, but for rounding.
    QPainter painter(&again);
    painter.setRenderHint(QPainter::Antialiasing);
    KitStandin::drawScreen(painter, 2, 1920, 1200);
  }
  EXPECT_LT(previewtest::differingShare(two, again, 2), 0.001);
}

TEST_F(Standin, TheDrawnPersonFollowsItsGeometry) {
  const QImage room = imageOf(KitStandin::bindSources(previews, QStringLiteral("kit-cam-1"), 0));
  const QImage cut = imageOf(KitStandin::bindSources(previews, QStringLiteral("kit-cut-1"), 0));
  ASSERT_EQ(room.size(), QSize(1280, 720));
  // Heights below are fractions of H measured from the bottom, and e is the horizontal middle of
  // the 1280 pixels.
  const double H = 720, e = 640;
  // Face centre, hair above the face, the neck, the body, the floor, the wall.
  EXPECT_TRUE(near(probe(room, e, 0.58 * H), 0.78, 0.64, 0.55));
  EXPECT_TRUE(near(probe(room, e, 0.77 * H), 0.17, 0.13, 0.11));
  EXPECT_TRUE(near(probe(room, e, 0.40 * H), 0.7, 0.56, 0.48));
  EXPECT_TRUE(near(probe(room, e, 0.2 * H), 0.16, 0.18, 0.23));
  EXPECT_TRUE(near(probe(room, 40, 0.03 * H), 0.13, 0.125, 0.135));
  EXPECT_TRUE(near(probe(room, 1270, 0.99 * H), 0.4 + 0.035, 0.39 + 0.01, 0.4 - 0.02, 0.05));
  // The cut-out keeps only the silhouette.
  EXPECT_EQ(probe(cut, 40, 0.5 * H).alpha(), 0);
  // The same face point as in the room picture must be fully opaque here.
  EXPECT_EQ(probe(cut, e, 0.58 * H).alpha(), 255);
  // A missing golden counts as a difference of 1, so it fails this check too.
  EXPECT_LT(goldenDifference(room, QStringLiteral("drawn-person")), 0.01);
}

TEST_F(Standin, TheDrawnScreenFollowsItsGeometry) {
  const QImage screen = imageOf(KitStandin::bindSources(previews, QStringLiteral("screen:kit-1"), 0));
  ASSERT_EQ(screen.size(), QSize(1920, 1200));
  const double H = 1200;
  // Counted from the bottom, H - 20 lands on row 19 from the top.
  EXPECT_TRUE(near(probe(screen, 1800, H - 20), 0.14, 0.145, 0.165));  // title bar
  EXPECT_TRUE(near(probe(screen, 29.5, H - 26.5), 0.86, 0.38, 0.35));  // the first window button
  EXPECT_TRUE(near(probe(screen, 81.5, H - 26.5), 0.36, 0.74, 0.4));   // the third
  EXPECT_TRUE(near(probe(screen, 10, 200), 0.125, 0.13, 0.15));        // sidebar
  EXPECT_TRUE(near(probe(screen, 1900, 20), 0.105, 0.11, 0.13));       // editor ground
  EXPECT_LT(goldenDifference(screen, QStringLiteral("drawn-screen")), 0.01);
}

TEST_F(Standin, CameraFramesAreRenderedOnceWithoutVideos) {
  const auto first = KitStandin::cameraFrames(previews, 0);
  ASSERT_EQ(first.first.size(), QSize(1920, 1080));
  ASSERT_EQ(first.second.size(), QSize(1920, 1080));
  const auto later = KitStandin::cameraFrames(previews, 12.5);
  EXPECT_EQ(later.first.cacheKey(), first.first.cacheKey());
  // Camera 1 fills the frame with its person: the face sits at the centre.
  EXPECT_TRUE(near(first.first.pixelColor(960, 1080 - 1 - int(0.58 * 1080)), 0.78, 0.64, 0.55, 0.05));
}

}  // namespace
}  // namespace pellavo
