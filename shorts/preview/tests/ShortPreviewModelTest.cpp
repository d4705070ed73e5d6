// The preview of a candidate short: where its caption words land on the
// short's timeline, its transcript, playing and its end, overlapping loads,
// and the three vertical layouts.

#include "shorts/preview/ShortPreviewModel.h"
#include "engine/frames/FrameStore.h"

#include "editor/playback/CompositionPlayer.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "vision/faces/BlazeFaceDetector.h"
#include "test/support/WaitUntil.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using Segment = ShortPreviewModel::Segment;
using Span = SilenceCut::Span;

// Start and end are seconds of the source file's own time; `fromUtf8` is needed because the texts
// carry Turkish letters.
Span word(double start, double end, const char* text) { return Span{start, end, QString::fromUtf8(text), {}, {}}; }

// Shares two generated clips among all the tests. The models get no audio device, so playing runs
// silently on the media clock in real time.
class ShortPreview : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer so that the suite's teardown decides when the directory, and the clips in
    // it, are removed.
    dir = new QTemporaryDir;
    video = dir->filePath("program.mp4");
    other = dir->filePath("other.mp4");
    // Both clips have the same 4 s of 640x360 at 25 fps and differ only in path, so a test that
    // tells them apart does so by url alone.
    for (const QString& path : {video, other})
      ASSERT_TRUE(mediatest::runTool(
          "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4", "-f",
                     "lavfi", "-i", "sine=frequency=440:duration=4", "-c:v", "libx264", "-preset", "ultrafast",
                     "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path}));
  }
  static void TearDownTestSuite() { delete dir; }

  // Loads and waits for the build of this load.
  void loadAndWait(ShortPreviewModel& model, ShortPreviewModel::LoadArgs args) {
    QSignalSpy built(&model, &ShortPreviewModel::buildFinished);
    model.load(std::move(args));
    // Meant for a model not loaded before: `ready` starts false there, so this wait can end only
    // with the build of this load.
    ASSERT_TRUE(test::waitUntil([&] { return model.ready(); }));
  }

  static inline QTemporaryDir* dir = nullptr;
  static inline QString video, other;
};

TEST_F(ShortPreview, CaptionWordsLandOnTheShortsTimeline) {
  // Declared before the models and so destroyed after them, since each model keeps a reference to
  // the store it presents into.
  FrameStore frames;
  const std::vector<Span> words = {word(0.96, 1.2, "önce"),   // 0.04 s before the first piece: kept, clamped
                                   word(1.5, 2.4, "uzun"),    // runs past the first piece's end: cut there
                                   word(2.0, 2.2, "sınır"),   // starts exactly at b: dropped
                                   word(3.0, 3.2, "hızlı")};  // inside the later pieces
  struct Case {
    const char* name;
    std::vector<Segment> pieces;
    std::vector<Span> expected;
  };
  // A source time t lands at `at` + (t - a) / rate. In the piece from 2.9 at rate 1.5, placed at
  // 1.0, the word from 3.0 to 3.2 runs from 1.0 + 0.1 / 1.5 = 1.067 to 1.0 + 0.3 / 1.5 = 1.2. The
  // word at 0.96 would start at -0.04 in the first piece, hence the clamp to 0.
  const std::vector<Case> cases = {
      {"one piece at normal speed",
       {{video, 1.0, 2.0, 0, 1}},
       {word(0, 0.2, "önce"), word(0.5, 1.0, "uzun")}},
      {"a second piece at 1.5 still has captions",
       {{video, 1.0, 2.0, 0, 1}, {video, 2.9, 3.5, 1.0, 1.5}},
       {word(0, 0.2, "önce"), word(0.5, 1.0, "uzun"), word(1.0 + 0.1 / 1.5, 1.0 + 0.3 / 1.5, "hızlı")}},
      {"a second piece at 2 has none",
       {{video, 1.0, 2.0, 0, 1}, {video, 2.9, 3.5, 1.0, 2}},
       {word(0, 0.2, "önce"), word(0.5, 1.0, "uzun")}},
      {"a piece of another file has none", {{other, 1.0, 2.0, 0, 1}}, {}},
  };
  for (const Case& c : cases) {
    ShortPreviewModel model{frames};
    model.load({c.pieces, std::nullopt, words, video, "tr", 0, {}, ShortPreviewModel::Preset::classic, {}, {}});
    // Checked straight after `load`, which places the words before it returns; only the picture
    // waits for the build. The size is asserted first because the loop indexes both lists.
    ASSERT_EQ(model.captionWords().size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(model.captionWords()[i].text, c.expected[i].text) << c.name;
      EXPECT_NEAR(model.captionWords()[i].start, c.expected[i].start, 1e-9) << c.name << " " << i;
      EXPECT_NEAR(model.captionWords()[i].end, c.expected[i].end, 1e-9) << c.name << " " << i;
    }
    EXPECT_EQ(model.segments(), c.pieces) << c.name;
    // Without a vertical layout the captions get a 1280x720 canvas in place of the upright one the
    // model starts with.
    EXPECT_EQ(model.captionSize(), QSize(1280, 720)) << "landscape";
  }
  ShortPreviewModel unsourced{frames};
  unsourced.load({{{video, 1.0, 2.0, 0, 1}}, std::nullopt, words, std::nullopt, "tr", 0, {}, {}, {}, {}});
  EXPECT_TRUE(unsourced.captionWords().empty()) << "words of no file match no piece";
}

TEST_F(ShortPreview, TheTranscriptFollowsThePhrasesAndTheCaptionIsDrawnOncePerWord) {
  FrameStore frames;
  ShortPreviewModel model{frames};
  // The five spans make two phrases: the first three texts are joined, the span from 1.72 to 1.75
  // has no text and must add neither a word nor a space, and the word at 2.3 opens a new line.
  model.load({{{video, 0, 4, 0, 1}}, ShortPreviewModel::Vertical{16.0 / 9.0, std::nullopt},
              {word(1.0, 1.3, "bir"), word(1.35, 1.7, "iki"), Span{1.72, 1.75, std::nullopt, {}, {}},
               word(1.8, 2.15, "üç"), word(2.3, 2.6, "dört")},
              video, "tr", 4, {}, ShortPreviewModel::Preset::clean, {}, {}});
  ASSERT_EQ(model.transcript().size(), 2u);
  EXPECT_EQ(model.transcript()[0], (ShortPreviewModel::Line{1.0, "bir iki üç"}));
  EXPECT_EQ(model.transcript()[1], (ShortPreviewModel::Line{2.3, "dört"}));
  EXPECT_FALSE(model.captionStyle().upper) << "clean keeps the case";
  // A vertical preview draws its captions at 720x1280, and each caption picture below has that
  // full size, because the widget stretches it over the whole view.
  EXPECT_EQ(model.captionSize(), QSize(720, 1280));
  ASSERT_TRUE(model.crop());
  EXPECT_EQ(*model.crop(), (ShortPreviewModel::Crop{0.5, 16.0 / 9.0})) << "no thumbnail: centred";
  struct Case {
    double t;
    std::optional<int> line;
    bool caption;
  };
  const Case cases[] = {{0.5, std::nullopt, false}, {0.98, 0, true}, {1.5, 0, true}, {2.28, 1, true}, {3.5, 1, false}};
  for (const Case& c : cases) {
    model.seek(c.t);
    // Compared exactly: `seek` takes the time as given, without rounding it to a frame, and works
    // whether or not the build has ended.
    EXPECT_EQ(model.time(), c.t);
    EXPECT_EQ(model.currentLine(), c.line) << c.t;
    EXPECT_EQ(model.captionImage().has_value(), c.caption) << c.t;
    if (model.captionImage()) {
      EXPECT_EQ(model.captionImage()->size(), QSize(720, 1280));
    }
  }
  // Within one spoken word the caption bitmap stays the same object.
  model.seek(1.2);
  // A QImage keeps its cache key while it is copied but not changed, so equal keys prove that
  // nothing was redrawn. Both 1.2 and 1.25 fall inside the first word, 1.0 to 1.3.
  const qint64 first = model.captionImage()->cacheKey();
  model.seek(1.25);
  EXPECT_EQ(model.captionImage()->cacheKey(), first);
  model.seek(1.5);
  // 1.5 is still in the same phrase, so only the lit word can account for a new picture.
  EXPECT_NE(model.captionImage()->cacheKey(), first) << "the next word is lit";
}

TEST_F(ShortPreview, PlaysToItsEndAndRestartsFromThereOnly) {
  FrameStore frames;
  ShortPreviewModel model{frames};
  // `togglePlay` must leave a model without an installed item stopped, or the playing flag would
  // claim something that cannot run.
  model.togglePlay();
  EXPECT_FALSE(model.playing()) << "nothing to play before a build";
  // The first piece gives 0.6 s at normal speed and the second 1.0 s at rate 2, so 0.5 s; it
  // starts at 0.6, exactly where the first ends.
  loadAndWait(model, {{{video, 1.0, 1.6, 0, 1}, {video, 2.0, 3.0, 0.6, 2}}, std::nullopt, {}, std::nullopt, "tr", 0,
                      {}, {}, {}, {}});
  EXPECT_NEAR(model.duration(), 0.6 + 0.5, 1e-6) << "the second piece plays in half its length";
  ASSERT_TRUE(model.player().currentItem());
  // The player's own item is measured more loosely than the model's sum: 0.02 s is half a frame at
  // 25 fps.
  EXPECT_NEAR(model.player().currentItem()->duration(), 1.1, 0.02);

  // This pair of starts brackets the restart rule: from 1.04 of 1.1 s playing continues, from 1.06
  // it goes back to 0, so the limit lies between 0.06 and 0.04 s before the end.
  model.scrub(model.duration() - 0.06);
  model.togglePlay();
  EXPECT_TRUE(model.playing());
  EXPECT_GT(model.time(), 1.0) << "0.06 s before the end it plays on";
  ASSERT_TRUE(test::waitUntil([&] { return !model.playing(); })) << "the end stops it";
  EXPECT_NEAR(model.time(), model.duration(), 0.1) << "and leaves it at the end";

  model.scrub(model.duration() - 0.04);
  model.togglePlay();
  EXPECT_TRUE(model.playing());
  // Exactly 0 right after the call, so the jump back is made inside `togglePlay` and not on a
  // later tick of the player.
  EXPECT_EQ(model.time(), 0) << "0.04 s before the end it starts over";
  model.togglePlay();
  EXPECT_FALSE(model.playing());
}

TEST_F(ShortPreview, OnlyTheLatestLoadIsInstalled) {
  FrameStore frames;
  ShortPreviewModel model{frames};
  // Attached before the first load so that both builds are counted. A stale build reports too,
  // with false, which is why the wait below is for two signals and not one.
  QSignalSpy built(&model, &ShortPreviewModel::buildFinished);
  model.load({{{video, 0, 3, 0, 1}, {other, 0, 1, 3, 1}}, std::nullopt, {}, std::nullopt, "tr", 0, {}, {}, {}, {}});
  // Replaces the first load while its build is still pending. The lengths differ, 4 s against 1.5
  // s, so the duration tells which of the two was installed.
  model.load({{{other, 1, 2.5, 0, 1}}, std::nullopt, {}, std::nullopt, "tr", 0, {}, {}, {}, {}});
  EXPECT_FALSE(model.ready());
  ASSERT_TRUE(test::waitUntil([&] { return built.count() == 2; }));
  int installed = 0;
  // Each signal adds 1 when its build was installed and 0 when it was dropped, whichever of them
  // ends first.
  for (const auto& call : built) installed += call.at(0).toBool();
  EXPECT_EQ(installed, 1);
  EXPECT_TRUE(model.ready());
  EXPECT_NEAR(model.duration(), 1.5, 1e-6);
  EXPECT_NEAR(model.player().currentItem()->duration(), 1.5, 0.02);
  // Its pictures come through the preview's own output.
  ASSERT_TRUE(test::waitUntil([&] { return bool(model.frame()); }));
  // Pictures keep the source's width of 640; the 1280x720 of a landscape preview is the size of
  // its captions only.
  EXPECT_EQ(model.frame()->width(), 640);

  ShortPreviewModel empty{frames};
  loadAndWait(empty, {});
  EXPECT_EQ(empty.duration(), 0) << "no pieces: ready and empty";
}

TEST_F(ShortPreview, SplitCropsComeFromTheSplitLayout) {
  // A small face on the left of a 16:9 picture: the screen window runs 0.2963 to 0.8237.
  const auto split = ShortPreviewModel::splitFor({0, 0.2, 0.5, 0.06, 0.1}, std::nullopt, 16.0 / 9.0);
  // The window is 0.5274 of the width, and 0.5274 * 16 / 9 = 0.9375 is the shape of the top box:
  // 9/16 wide over 0.6 of the height. It starts right of the face, which ends at 0.2 + 0.06 / 2 =
  // 0.23.
  EXPECT_NEAR(split.screen.x, 0.2963, 1e-3);
  EXPECT_NEAR(split.screen.x + split.screen.w, 0.8237, 1e-3);
  EXPECT_NEAR(split.screen.h, 1.0, 1e-9);
  EXPECT_GT(split.face.w, 0);
  // The face box has to stay inside the picture; the small allowance is for rounding when it
  // touches the right edge.
  EXPECT_LE(split.face.x + split.face.w, 1.0 + 1e-9);
}

TEST_F(ShortPreview, ReframingFollowsTheThumbnailsFace) {
  FrameStore frames;
  // The layout here follows a detected face, so without the detector's model there is nothing to
  // test and the case is skipped instead of failing.
  if (!BlazeFaceDetector().available()) GTEST_SKIP() << "no face model in this tree";
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  ASSERT_FALSE(portrait.isNull());
  // A face filling a third of the height of a 16:9 picture, on the right.
  QImage thumb(640, 360, QImage::Format_RGB32);
  thumb.fill(QColor(200, 200, 205));
  // The unnamed painter is gone at the end of the statement, so the image is free to be handed on.
  // The portrait spans 380 to 620 of 640, its middle at 0.78 of the width.
  QPainter(&thumb).drawImage(QRect(380, 60, 240, 240), portrait);
  ShortPreviewModel model{frames};
  model.load({{{video, 0, 4, 0, 1}}, ShortPreviewModel::Vertical{16.0 / 9.0, thumb}, {word(1, 1.3, "bir")}, video,
              "tr", 4, {}, {}, {}, {}});
  // The thumbnail is examined within `load`, so the crop is there without waiting for the build.
  ASSERT_TRUE(model.crop());
  const double cx = model.crop()->cx;
  EXPECT_GT(cx, 0.6) << "the window is on the face";
  EXPECT_FALSE(model.split()) << "a large face needs no split";
  // The caption height depends on the layout: 0.65 in a single window, 0.6 on the seam of a split
  // and 0.5 between two stacked speakers.
  EXPECT_DOUBLE_EQ(model.captionStyle().y, 0.65);

  // The same face again: the window stays where it is.
  model.reframe(thumb);
  EXPECT_DOUBLE_EQ(model.crop()->cx, cx);
  // A face elsewhere moves it.
  QImage left(640, 360, QImage::Format_RGB32);
  // Same background and portrait size as before, so only the position differs; the portrait's
  // middle is now at 140 / 640 = 0.22.
  left.fill(QColor(200, 200, 205));
  QPainter(&left).drawImage(QRect(20, 60, 240, 240), portrait);
  model.reframe(left);
  EXPECT_LT(model.crop()->cx, 0.4);
  EXPECT_FALSE(model.split());
  // No face: nothing changes.
  QImage blank(640, 360, QImage::Format_RGB32);
  // The background of the other two thumbnails without the portrait, leaving the missing face as
  // the only difference.
  blank.fill(QColor(200, 200, 205));
  const double moved = model.crop()->cx;
  model.reframe(blank);
  EXPECT_DOUBLE_EQ(model.crop()->cx, moved);

  // A landscape preview is never reframed.
  ShortPreviewModel landscape{frames};
  landscape.load({{{video, 0, 4, 0, 1}}, std::nullopt, {}, std::nullopt, "tr", 0, {}, {}, {}, {}});
  landscape.reframe(thumb);
  EXPECT_FALSE(landscape.crop());
}

TEST_F(ShortPreview, AHeldUpObjectFarFromTheFaceSplitsTheShort) {
  FrameStore frames;
  if (!BlazeFaceDetector().available()) GTEST_SKIP() << "no face model in this tree";
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  QImage thumb(1280, 720, QImage::Format_RGB32);
  thumb.fill(QColor(60, 60, 60));
  // The portrait spans 660 to 1260 of 1280, its middle at 0.75 of the width, and is large enough
  // that the face alone would ask for no split.
  QPainter(&thumb).drawImage(QRect(660, 100, 600, 600), portrait);
  const double aspect = 16.0 / 9.0;
  const auto loadWith = [&](ShortPreviewModel& model, double subjectX) {
    // The object stays at one x through three samples at 0, 1 and 2 s, inside the 4 s the framing
    // is worked out for.
    const std::vector<ShortInfo::FaceKey> subjects = {
        {0, subjectX, 0.5, 0.1, 0.2}, {1, subjectX, 0.5, 0.1, 0.2}, {2, subjectX, 0.5, 0.1, 0.2}};
    model.load({{{video, 0, 4, 0, 1}}, ShortPreviewModel::Vertical{aspect, thumb}, {word(1, 1.3, "bir")}, video, "tr",
                4, {}, {}, {}, subjects});
  };
  ShortPreviewModel far{frames};
  // One upright window covers (9 / 16) / (16 / 9) = 0.316 of this picture's width, while object
  // and portrait are 0.6 apart.
  loadWith(far, 0.15);
  ASSERT_TRUE(far.split()) << "the object and the face do not fit one window";
  EXPECT_DOUBLE_EQ(far.splitTop(), 0.6);
  EXPECT_DOUBLE_EQ(far.captionStyle().y, 0.6);
  // The screen window centres on the object.
  EXPECT_NEAR(far.split()->screen.x + far.split()->screen.w / 2, std::max(0.15, far.split()->screen.w / 2), 1e-6);
  // Time 1.2 is inside the only word, so a caption must be showing in the split layout.
  far.seek(1.2);
  ASSERT_TRUE(far.captionImage());
  // A late thumbnail with the same large face: no split is wanted any more; the caption goes back to 0.65.
  far.reframe(thumb);
  EXPECT_FALSE(far.split());
  EXPECT_DOUBLE_EQ(far.captionStyle().y, 0.65);

  // An object beside the face: one window over both.
  ShortPreviewModel near{frames};
  // At 0.62 the object is only 0.13 from the portrait's middle, well within the 0.316 one window
  // covers, so a single crop lies between and around them.
  loadWith(near, 0.62);
  EXPECT_FALSE(near.split());
  ASSERT_TRUE(near.crop());
  EXPECT_GT(near.crop()->cx, 0.55);
  EXPECT_LT(near.crop()->cx, 0.85);
}

TEST_F(ShortPreview, TwoSpeakersStackInNineByEightCrops) {
  FrameStore frames;
  const double aspect = 16.0 / 9.0;
  struct Case {
    const char* name;
    ShortGroup::Seat seat;
    NRect crop;
  };
  // The crop is 3.2 face heights tall: 3.2 * 0.12 = 0.384. As fractions of a 16:9 picture, a 9:8
  // shape of that height is 0.384 * 1.125 / 1.778 = 0.243 wide.
  const double hc = 3.2 * 0.12, wc = hc * 1.125 / aspect;
  // A seat gives the face's centre and size, then its cell as left, top, right and bottom. The
  // face sits in the middle across and 0.42 down the crop until a cell edge pushes it. In the
  // narrow cell, 0.2 wide, the wanted width of 0.61 is cut to 0.2 and the height follows to 0.316,
  // which keeps the shape.
  const std::vector<Case> cases = {
      {"inside its cell", {0.3, 0.4, 0.1, 0.12, {0, 0, 0.5, 1}, {}}, {0.3 - 0.5 * wc, 0.4 - 0.42 * hc, wc, hc}},
      {"pushed in from the top left", {0.05, 0.05, 0.1, 0.12, {0, 0, 0.5, 1}, {}}, {0, 0, wc, hc}},
      {"pushed in from the bottom right", {0.49, 0.98, 0.1, 0.12, {0, 0, 0.5, 1}, {}}, {0.5 - wc, 1 - hc, wc, hc}},
      {"narrow cell caps the width",
       {0.3, 0.5, 0.1, 0.3, {0.2, 0, 0.4, 1}, {}},
       {0.2, 0.5 - 0.42 * (0.2 * aspect / 1.125), 0.2, 0.2 * aspect / 1.125}},
  };
  for (const Case& c : cases) {
    const NRect r = ShortPreviewModel::seatCrop(c.seat, aspect);
    EXPECT_NEAR(r.x, c.crop.x, 1e-9) << c.name;
    EXPECT_NEAR(r.y, c.crop.y, 1e-9) << c.name;
    EXPECT_NEAR(r.w, c.crop.w, 1e-9) << c.name;
    EXPECT_NEAR(r.h, c.crop.h, 1e-9) << c.name;
    // Widths and heights are fractions of different lengths, so the width is multiplied by the
    // aspect before the shape is compared. Two such 9:8 boxes stacked fill a 9:16 frame.
    EXPECT_NEAR(r.w * aspect / r.h, 1.125, 1e-9) << c.name << ": 9:8 in pixels";
  }

  ShortPreviewModel model{frames};
  model.load({{{video, 0, 4, 0, 1}}, ShortPreviewModel::Vertical{aspect, std::nullopt}, {word(1, 1.3, "bir")}, video,
              "tr", 4, {}, {}, {}, {}});
  model.seek(1.2);
  const ShortGroup::Seat quiet{0.25, 0.4, 0.1, 0.12, {0, 0, 0.5, 1}, {{1, 0.2}, {2, 0.2}}};
  // Inside the shown 0 to 4 s this seat's values are 0.9 against the other's 0.2; the entry at 9
  // lies beyond that span. It is also passed second below, so coming out on top cannot be due to
  // the order of the arguments.
  const ShortGroup::Seat talker{0.75, 0.4, 0.1, 0.12, {0.5, 0, 1, 1}, {{1, 0.9}, {2, 0.9}, {9, 5}}};
  // One wide face is no group: nothing changes.
  model.showGroup({quiet, ShortGroup::Seat{0.75, 0.4, 0.5, 0.5, {0.5, 0, 1, 1}, {}}}, 0, 4, aspect);
  EXPECT_FALSE(model.group());
  EXPECT_FALSE(model.split());
  // Taken after the refused group and before the accepted one, so a changed key can come only from
  // the move to the seam.
  const qint64 before = model.captionImage()->cacheKey();
  model.showGroup({quiet, talker}, 0, 4, aspect);
  EXPECT_TRUE(model.group());
  // Both speakers get equal boxes, unlike the 0.6 share the screen has in a split.
  EXPECT_DOUBLE_EQ(model.splitTop(), 0.5);
  ASSERT_TRUE(model.split());
  EXPECT_EQ(model.split()->screen, ShortPreviewModel::seatCrop(talker, aspect)) << "the one who talks most on top";
  EXPECT_EQ(model.split()->face, ShortPreviewModel::seatCrop(quiet, aspect));
  EXPECT_DOUBLE_EQ(model.captionStyle().y, 0.5);
  ASSERT_TRUE(model.captionImage());
  EXPECT_NE(model.captionImage()->cacheKey(), before) << "redrawn on the seam";
  // A group is left alone by a late thumbnail, and left by the next load.
  model.reframe(QImage(640, 360, QImage::Format_RGB32));
  EXPECT_TRUE(model.group());
  // The group, its two crops and the seam height must all be reset by `load` itself; the checks
  // follow at once, without waiting for the build.
  model.load({{{video, 0, 4, 0, 1}}, ShortPreviewModel::Vertical{aspect, std::nullopt}, {}, video, "tr", 4, {}, {}, {},
              {}});
  EXPECT_FALSE(model.group());
  EXPECT_FALSE(model.split());
  EXPECT_DOUBLE_EQ(model.splitTop(), 0.6);
}

TEST_F(ShortPreview, ACaptionPresetChangesOnlyWhenItDiffers) {
  FrameStore frames;
  ShortPreviewModel model{frames};
  model.load({{{video, 0, 4, 0, 1}}, std::nullopt, {word(1, 1.3, "bir")}, video, "tr", 0, {}, {}, {}, {}});
  model.seek(1.2);
  // Attached after the load and the seek, whose own signals would otherwise be counted.
  QSignalSpy changed(&model, &ShortPreviewModel::changed);
  model.setCaptionPreset(ShortPreviewModel::Preset::classic);
  EXPECT_EQ(changed.count(), 0) << "the same preset again does nothing";
  const qint64 before = model.captionImage()->cacheKey();
  model.setCaptionPreset(ShortPreviewModel::Preset::clean);
  EXPECT_FALSE(model.captionStyle().upper);
  EXPECT_EQ(model.captionStyle().preset, ShortPreviewModel::Preset::clean);
  ASSERT_TRUE(model.captionImage());
  // The caption at the current time is redrawn inside the setter, so a paused preview shows the
  // new style without another seek.
  EXPECT_NE(model.captionImage()->cacheKey(), before);
  model.setCaptionPreset(ShortPreviewModel::Preset::box);
  // Coming from clean, which keeps the case, this shows that a preset sets the case anew and does
  // not inherit it from the one before.
  EXPECT_TRUE(model.captionStyle().upper);
}

}  // namespace
}  // namespace pellavo
