// The preview widget's three ways of showing the player's picture, with the
// caption over them; and, on request, pictures of each layout to look at.

#include "shorts/preview/player/ShortPreviewPlayer.h"

#include "engine/frames/FrameStore.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using Crop = ShortPreviewModel::Crop;

// Pure geometry: pictureRect() is static, so neither a model nor a widget is needed. The result is
// where the whole source lies in view coordinates, and it may reach past the view's edges.
TEST(ShortPreviewPlayer, WhereThePictureGoes) {
  struct Case {
    const char* name;
    QSizeF view;
    // First the window's centre as a fraction of the source's width, then the source's aspect
    // ratio. Without a crop the picture is fitted whole.
    std::optional<Crop> crop;
    QRectF expected;
  };
  const double wide = 16.0 / 9.0;
  // With a crop the picture takes the view's full height: 160 high at 16:9 is 284.4 wide, and a
  // centre of 0.5 puts x at 45 - 142.2 = -97.2. A centre of 0 would give x = 45 and is held at 0;
  // a centre of 1 would give -239.4 and is held at 90 - 284.4 = -194.4, so no gap opens beside the
  // picture.
  const std::vector<Case> cases = {
      {"landscape fits with bands", {160, 160}, std::nullopt, {0, 35, 160, 90}},
      {"window in the middle", {90, 160}, Crop{0.5, wide}, {45 - 0.5 * wide * 160, 0, wide * 160, 160}},
      {"left edge at the view's edge", {90, 160}, Crop{0, wide}, {0, 0, wide * 160, 160}},
      {"right edge at the view's edge", {90, 160}, Crop{1, wide}, {90 - wide * 160, 0, wide * 160, 160}},
      {"a narrow source stays at the left", {90, 160}, Crop{0.5, 0.5}, {0, 0, 80, 160}},
      {"no height: landscape", {90, 0}, Crop{0.5, wide}, {0, 0, 90, 0}},
  };
  for (const Case& c : cases) {
    // The source size is the same for every case; the narrow case gets its shape from the crop
    // alone, 0.5 * 160 = 80 wide in a view of 90.
    const QRectF r = ShortPreviewPlayer::pictureRect(c.view, {1280, 720}, c.crop);
    EXPECT_NEAR(r.x(), c.expected.x(), 1e-6) << c.name;
    EXPECT_NEAR(r.y(), c.expected.y(), 1e-6) << c.name;
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-6) << c.name;
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-6) << c.name;
  }
}

// The clip is made once and shared by the suite's tests, because encoding it for each test would
// be slow. Tests load it into a model, grab the widget without showing it and judge the result by
// colour names.
class ShortPreviewPlayerPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    // Thirds of red, green and blue: which part of the picture shows where is plain to see.
    thirds = dir->filePath("thirds.mp4");
    // Only the outer thirds are drawn as boxes, each 256 of 768 pixels wide; the green base is the
    // middle one. The clip's two seconds match the 0 to 2 piece that the tests load.
    ASSERT_TRUE(mediatest::runTool(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=green:size=768x432:rate=25:duration=2", "-vf",
                   "drawbox=x=0:y=0:w=256:h=432:color=red:t=fill,drawbox=x=512:y=0:w=256:h=432:color=blue:t=fill",
                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", thirds}));
  }
  // Deleting the QTemporaryDir also removes the folder with the clips in it.
  static void TearDownTestSuite() { delete dir; }

  // Loads, waits for the first picture and paints the widget.
  static QImage shown(ShortPreviewModel& model, ShortPreviewPlayer& view) {
    // The caller must have called load() already. EXPECT is used because ASSERT can't stand in a
    // function that returns a value; after a timeout the widget is still painted and the colour
    // checks fail as well.
    EXPECT_TRUE(test::waitUntil([&] { return model.ready() && bool(model.frame()); }));
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Takes fractions of the image, not pixels, so a grab at a higher device pixel ratio is probed
  // at the same spot. The min() keeps a fraction of 1.0 on the last pixel.
  static QString colourAt(const QImage& image, double fx, double fy) {
    const QColor c = image.pixelColor(std::min(image.width() - 1, int(fx * image.width())),
                                      std::min(image.height() - 1, int(fy * image.height())));
    if (c.red() < 40 && c.green() < 40 && c.blue() < 40) return "black";
    if (c.red() > 150 && c.green() < 90 && c.blue() < 90) return "red";
    // The limits are wide because the encoding is lossy. Green has a lower floor than red and blue
    // since ffmpeg's "green" is the half-bright 0,128,0.
    if (c.green() > 90 && c.red() < 90 && c.blue() < 90) return "green";
    if (c.blue() > 150 && c.red() < 90 && c.green() < 90) return "blue";
    return "other";
  }

  static inline QTemporaryDir* dir = nullptr;
  static inline QString thirds;
};

TEST_F(ShortPreviewPlayerPictures, EachLayoutShowsItsPartOfThePicture) {
  // Declared in this order so that the view is destroyed first, then the model, then the store
  // they were built on.
  FrameStore frames;
  ShortPreviewModel model{frames};
  ShortPreviewPlayer view(&model);
  view.resize(90, 160);
  const double aspect = 16.0 / 9.0;

  // Landscape: the whole picture fitted, black above and below.
  model.load({{{thirds, 0, 2, 0, 1}}, std::nullopt, {}, std::nullopt, "tr", 0, {}, {}, {}, {}});
  QImage image = shown(model, view);
  // In a 90x160 view the picture is 90x50.6 and starts at y = 54.7, so row 16 lies in the upper
  // band and row 80 in the picture.
  EXPECT_EQ(colourAt(image, 0.5, 0.1), "black");
  EXPECT_EQ(colourAt(image, 0.05, 0.5), "red");
  EXPECT_EQ(colourAt(image, 0.5, 0.5), "green");
  EXPECT_EQ(colourAt(image, 0.95, 0.5), "blue");

  // A vertical window in the middle: the green third fills the view.
  model.load({{{thirds, 0, 2, 0, 1}}, ShortPreviewModel::Vertical{aspect, std::nullopt}, {}, std::nullopt, "tr", 0,
              {}, {}, {}, {}});
  image = shown(model, view);
  // At full height each third is 94.8 pixels wide, and the middle one spans x = -2.4 to 92.4, just
  // more than the view's 90.
  for (double y : {0.05, 0.5, 0.95}) EXPECT_EQ(colourAt(image, 0.5, y), "green") << y;

  // Two speakers: the one who talks most (on the right, blue) on top.
  const ShortGroup::Seat left{0.15, 0.5, 0.1, 0.12, {0, 0, 0.3, 1}, {{0.5, 0.1}}};
  const ShortGroup::Seat right{0.85, 0.5, 0.1, 0.12, {0.7, 0, 1, 1}, {{0.5, 0.9}}};
  // The left seat is passed first, yet the right one must come out on top: the order follows the
  // talking values, 0.1 against 0.9, not the list.
  model.showGroup({left, right}, 0, 2, aspect);
  ASSERT_TRUE(model.split());
  image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(colourAt(image, 0.5, 0.25), "blue");
  // Rows 76 and 83 of 160 lie close on both sides of the middle, so a shifted seam or a gap
  // between the halves would show.
  EXPECT_EQ(colourAt(image, 0.5, 0.48), "blue");
  EXPECT_EQ(colourAt(image, 0.5, 0.52), "red");
  EXPECT_EQ(colourAt(image, 0.5, 0.75), "red");
}

TEST_F(ShortPreviewPlayerPictures, TheCaptionLiesOverThePicture) {
  FrameStore frames;
  ShortPreviewModel model{frames};
  ShortPreviewPlayer view(&model);
  view.resize(180, 320);
  model.load({{{thirds, 0, 2, 0, 1}},
              ShortPreviewModel::Vertical{16.0 / 9.0, std::nullopt},
              {{0.5, 0.9, "merhaba", {}, {}}},
              thirds,
              "tr",
              2,
              {},
              {},
              {},
              {}});
  const QImage before = shown(model, view);
  // 0.7 lies inside the word's span of 0.5 to 0.9, so a caption must exist now. All frames of the
  // clip look alike, so the grab needn't wait for the sought one.
  model.seek(0.7);
  ASSERT_TRUE(model.captionImage());
  const QImage after = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  int lit = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) {
      const QColor c = after.pixelColor(x, y);
      // Each match adds one. The green picture has hardly any red in it, so it can't be counted,
      // and 30 of 57600 pixels is a low bar that leaves room for different fonts.
      lit += c.red() > 200 && c.green() > 170 && c.blue() < 120;  // the accent's yellow
    }
  EXPECT_GT(lit, 30);
  EXPECT_EQ(colourAt(after, 0.5, 0.1), "green") << "the picture still shows around it";
  EXPECT_EQ(colourAt(before, 0.5, 0.65), "green");
}

// Set SHORT_PREVIEW_KEEP to a folder to get the layouts with each caption preset.
TEST_F(ShortPreviewPlayerPictures, PicturesForLooking) {
  FrameStore frames;
  const QString keep = qEnvironmentVariable("SHORT_PREVIEW_KEEP");
  if (keep.isEmpty()) GTEST_SKIP() << "SHORT_PREVIEW_KEEP not set";
  // A wide picture with a speaker on the right and a "screen" of test bars beside.
  const QString portrait = QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg");
  const QString scene = dir->filePath("scene.mp4");
  ASSERT_TRUE(mediatest::runTool(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=3", "-loop", "1",
                 "-i", portrait, "-filter_complex", "[1]scale=600:600[p];[0][p]overlay=660:100", "-t", "3", "-c:v",
                 "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", scene}));
  QImage thumbnail(1280, 720, QImage::Format_RGB32);
  thumbnail.fill(QColor(60, 60, 60));
  // Draws the portrait where the overlay puts it in the clip, so the thumbnail and the video agree
  // on the face's place. The temporary painter ends with this statement, before the image is used.
  QPainter(&thumbnail).drawImage(QRect(660, 100, 600, 600), QImage(portrait));
  // A held-up object on the left, far from the face: screen above, face below.
  const std::vector<ShortInfo::FaceKey> subjects = {
      {0, 0.2, 0.5, 0.15, 0.2}, {1, 0.21, 0.5, 0.15, 0.2}, {2, 0.2, 0.52, 0.15, 0.2}};
  using Preset = ShortPreviewModel::Preset;
  const std::vector<SilenceCut::Span> words = {{0.2, 0.6, "bugün", {}, {}}, {0.65, 1.0, "çok", {}, {}},
                                                {1.05, 1.5, "güzel", {}, {}}};
  // Eight shots show each of the four presets in two layouts, and each layout twice.
  const struct {
    const char* name;
    Preset preset;
    bool vertical;
    int layout;  // 0 plain, 1 screen over face, 2 two speakers
  } shots[] = {{"landscape-classic", Preset::classic, false, 0}, {"vertical-bold", Preset::bold, true, 0},
               {"split-clean", Preset::clean, true, 1},          {"group-box", Preset::box, true, 2},
               {"vertical-clean", Preset::clean, true, 0},        {"split-classic", Preset::classic, true, 1},
               {"group-bold", Preset::bold, true, 2},            {"landscape-box", Preset::box, false, 0}};
  for (const auto& shot : shots) {
    // A new model and view for each shot, so that no split or group carries over from the one
    // before.
    ShortPreviewModel model{frames};
    ShortPreviewPlayer view(&model);
    view.resize(shot.vertical ? QSize(270, 480) : QSize(480, 270));
    model.load({{{scene, 0, 3, 0, 1}},
                shot.vertical ? std::optional(ShortPreviewModel::Vertical{16.0 / 9.0, thumbnail}) : std::nullopt,
                words, scene, "tr", 3, {}, shot.preset, {"güzel"},
                shot.layout == 1 ? subjects : std::vector<ShortInfo::FaceKey>{}});
    if (shot.layout == 1) {
      EXPECT_TRUE(model.split()) << shot.name;
    }
    ASSERT_TRUE(test::waitUntil([&] { return model.ready() && bool(model.frame()); }));
    if (shot.layout == 2) {
      const ShortGroup::Seat a{0.22, 0.33, 0.12, 0.2, {0, 0, 0.5, 1}, {{1, 0.4}}};
      const ShortGroup::Seat b{0.78, 0.45, 0.12, 0.3, {0.5, 0, 1, 1}, {{1, 0.9}}};
      model.showGroup({a, b}, 0, 3, 16.0 / 9.0);
    }
    // 0.8 falls within the second word, 0.65 to 1.0.
    model.seek(0.8);
    // Saving doesn't create the folder; if it is missing, the test ends here.
    ASSERT_TRUE(view.grab().toImage().save(QDir(keep).filePath(QString::fromUtf8(shot.name) + ".png")));
  }
}

}  // namespace
}  // namespace pellavo
