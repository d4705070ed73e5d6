/*
 * Checks the clip writer and the picture helpers around it. Frame callbacks are encoded to MP4
 * bytes, which go into a file and come back through the demuxer to be counted and timed. The tests
 * of looping, fading, fitting and clip size work on plain pictures, so single pixels or sizes
 * prove the result. Tests that look for leftover files first point TMPDIR at a folder of their
 * own, then compare its listing before and after the call.
 */
#include "kits/previews/KitPreview.h"
#include "kits/previews/tests/PreviewTestSupport.h"
#include "platform/media/Demuxer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// QDir::tempPath() reads TMPDIR at each call, so the listing follows an OwnTempFolder that is
// alive. An empty list before and after proves something only while this pattern matches the
// writer's temporary names.
QStringList clipFiles() {
  return QDir(QDir::tempPath()).entryList({QStringLiteral("tanitim-*.mp4")}, QDir::Files);
}

// The temporary folder of this test alone while it lives: a clip that another
// process writes into the shared one meanwhile would look like a file left behind.
class OwnTempFolder {
 public:
  OwnTempFolder() { qputenv("TMPDIR", folder_.path().toLocal8Bit()); }
  ~OwnTempFolder() {
    if (had_)
      qputenv("TMPDIR", saved_);
    else
      qunsetenv("TMPDIR");
  }

 private:
  // Members are built in this order before the constructor's body, so the old value is read before
  // TMPDIR changes. They are destroyed after the destructor's body, so TMPDIR is back before the
  // folder is deleted.
  QByteArray saved_ = qgetenv("TMPDIR");
  // An unset variable and an empty one both read as empty bytes; this flag lets the destructor
  // unset the first and put back the second.
  bool had_ = qEnvironmentVariableIsSet("TMPDIR");
  QTemporaryDir folder_;
};

QImage shade(int level, int width = 320, int height = 180) {
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  image.fill(QColor(level, level, level));
  return image;
}

TEST(ClipWriter, SeventyTwoFramesAtTwentyFourMakeThreeSeconds) {
  const OwnTempFolder temp;
  const QStringList before = clipFiles();
  std::vector<ClipFrame> frames;
  // For any t below 3 the level stays under 240, inside the 0 to 255 that QColor accepts.
  for (int i = 0; i < 72; ++i) frames.push_back([](double t) -> std::optional<QImage> { return shade(int(t * 80)); });
  KitClipSettings settings;
  settings.width = 320;
  settings.height = 180;
  settings.fps = 24;
  settings.bitRate = 440'000;
  settings.keyInterval = 60;
  settings.colorTags = true;
  const auto clip = KitPreview::writeClip(frames, settings);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clipFiles(), before);  // the temporary file is gone
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.mp4"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(*clip);
  // Closing flushes the bytes to disk before the demuxer opens the same path.
  file.close();
  auto demuxer = Demuxer::open(path);
  ASSERT_TRUE(demuxer);
  const int video = (*demuxer)->bestStream(MediaKind::video);
  ASSERT_GE(video, 0);
  EXPECT_EQ((*demuxer)->streams()[size_t(video)].width, 320);
  EXPECT_NEAR((*demuxer)->duration(), 3.0, 0.05);
  double last = -1;
  int packets = 0;
  for (;;) {
    auto next = (*demuxer)->read();
    ASSERT_TRUE(next);
    // A failed read stops the test above; a successful read without a packet is the end of the
    // stream.
    if (!next->has_value()) break;
    ++packets;
    // Times count from the stream's own start, and the largest is kept, so the order of the
    // packets does not matter.
    last = std::max(last, (*next)->packet.seconds() - (*demuxer)->streams()[size_t(video)].start);
  }
  EXPECT_EQ(packets, 72);
  // The first frame is at 0, so the 72nd starts at 71/24, about 2.958 s.
  EXPECT_NEAR(last, 71.0 / 24, 1e-3);
  // The movie header comes first.
  EXPECT_LT(clip->indexOf("moov"), clip->indexOf("mdat"));
}

TEST(ClipWriter, AMissingFrameGivesNoClipAndLeavesNoFile) {
  const OwnTempFolder temp;
  const QStringList before = clipFiles();
  std::vector<ClipFrame> frames;
  // Ten good frames come before the missing one, so the failure arrives partway through the clip.
  for (int i = 0; i < 20; ++i)
    frames.push_back([i](double) -> std::optional<QImage> {
      if (i == 10) return std::nullopt;
      return shade(100);
    });
  KitClipSettings settings;
  settings.width = 320;
  settings.height = 180;
  EXPECT_FALSE(KitPreview::writeClip(frames, settings));
  EXPECT_EQ(clipFiles(), before);
}

TEST(ClipWriter, FoldLoopAndFadeToStart) {
  std::vector<QImage> pictures;
  // Picture i has level 2i, so a blend's level can be worked out from the indexes.
  for (int i = 0; i < 100; ++i) pictures.push_back(shade(i * 2, 16, 9));
  const struct {
    int n;
    // Folding 18 of 100 pictures leaves 82. Zero, or half the pictures and more, folds nothing.
    size_t size;
  } folds[] = {{18, 82}, {0, 100}, {50, 100}, {70, 100}};
  for (const auto& c : folds) EXPECT_EQ(KitPreview::foldLoop(pictures, c.n).size(), c.size) << c.n;
  const auto folded = KitPreview::foldLoop(pictures, 18);
  // The kept pictures end at index 81 and the source goes on with 82, so opening with picture 82
  // hides the seam of the loop.
  EXPECT_EQ(folded[0].pixelColor(0, 0).red(), pictures[82].pixelColor(0, 0).red());
  // Picture 17 is 17/18 of the source's picture 17 and 1/18 of its picture 99.
  EXPECT_NEAR(folded[17].pixelColor(0, 0).red(), (17 * 34 + 198) / 18.0, 2);
  EXPECT_EQ(folded[40], pictures[40]);

  const struct {
    int n;
    // A fade of zero, a negative one, or one over half the pictures leaves the last picture as it
    // was.
    bool changed;
  } fades[] = {{14, true}, {0, false}, {50, false}, {-1, false}};
  for (const auto& c : fades) {
    const auto faded = KitPreview::fadeToStart(pictures, c.n);
    ASSERT_EQ(faded.size(), 100u);
    EXPECT_EQ(faded[99] != pictures[99], c.changed) << c.n;
  }
  const auto faded = KitPreview::fadeToStart(pictures, 14);
  // A fade of 14 covers pictures 86 to 99, so 85 is the last one untouched, and 99 has fully
  // become picture 0.
  EXPECT_EQ(faded[85], pictures[85]);
  EXPECT_EQ(faded[99].pixelColor(0, 0).red(), pictures[0].pixelColor(0, 0).red());
}

TEST(ClipWriter, FitFramePillarboxesPortraitPictures) {
  QImage portrait(1080, 1920, QImage::Format_RGBA8888_Premultiplied);
  portrait.fill(QColor(230, 230, 230));
  const auto fitted = KitPreview::fitFrame(portrait, 320, 180);
  ASSERT_TRUE(fitted);
  ASSERT_EQ(fitted->size(), QSize(320, 180));
  // 101.25 wide in the middle: 109.4 to 210.6.
  EXPECT_LT(fitted->pixelColor(100, 90).red(), 10);
  // The samples lie some pixels to either side of the edges, so smoothing there cannot change the
  // answer.
  EXPECT_GT(fitted->pixelColor(115, 90).red(), 200);
  EXPECT_GT(fitted->pixelColor(205, 90).red(), 200);
  EXPECT_LT(fitted->pixelColor(220, 90).red(), 10);
  EXPECT_FALSE(KitPreview::fitFrame(QImage(), 320, 180));
  // A picture one pixel wide is refused like a null one.
  EXPECT_FALSE(KitPreview::fitFrame(QImage(1, 50, QImage::Format_RGB32), 320, 180));
}

TEST(ClipWriter, ClipSizeFollowsThePreviewPicture) {
  QTemporaryDir dir;
  QImage(1080, 1920, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("tall.png")));
  QImage(1920, 1080, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("wide.png")));
  KitManifest::Item item;
  // Without a preview, or with one that cannot be found, the size falls back to landscape.
  EXPECT_EQ(KitPreview::clipSize(item, dir.path()), QSize(320, 180));
  item.preview = QStringLiteral("tall.png");
  EXPECT_EQ(KitPreview::clipSize(item, dir.path()), QSize(180, 320));
  item.preview = QStringLiteral("wide.png");
  EXPECT_EQ(KitPreview::clipSize(item, dir.path()), QSize(320, 180));
  item.preview = QStringLiteral("missing.png");
  EXPECT_EQ(KitPreview::clipSize(item, dir.path()), QSize(320, 180));
}

}  // namespace
}  // namespace pellavo
