// The store media of page kits: the promotional shot and the looping store
// clip played on a page scene of their own over placeholder camera 1.

#include "kits/previews/KitStandin.h"
#include "live/pageview/PageViewScene.h"
#include "live/pageview/PromoPages.h"
#include "live/pageview/tests/PageViewFixture.h"
#include "platform/MediaClock.h"
#include "support/Localized.h"
#include "test/support/PictureDistance.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// Draws each frame of a shot. A frame that yields nothing becomes a null image instead of being
// dropped, so positions still match frame numbers and the size check in the test catches it.
std::vector<QImage> drawAll(const std::vector<ClipFrame>& shot) {
  std::vector<QImage> out;
  for (const ClipFrame& frame : shot) {
    auto picture = frame(0);
    out.push_back(picture ? *picture : QImage());
  }
  return out;
}

// The reference picture: the placeholder camera at the given time with no page over it, drawn at
// 1920 by 1080 and then fitted to the asked size.
QImage bareCamera(double time, int width, int height) {
  const KitPreviews previews;
  const Picture camera = Picture::fromImage(KitStandin::cameraFrames(previews, time).first);
  return *KitPreview::fitFrame(KitPreview::bitmap(camera, RectF{0, 0, 1920, 1080}), width, height);
}

class PromoPages : public ::testing::Test {
 protected:
  void SetUp() override {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{});
  }
  void TearDown() override { KitStandin::resetForTesting(std::nullopt, std::nullopt); }
  FakeMediaClock clock{5000};
  KitPreviews previews;
};

TEST_F(PromoPages, ShotOpensClicksThroughAndCloses) {
  const auto page = test::fixturePage(QStringLiteral("youtube"));
  ASSERT_TRUE(page);
  const auto alone = PagePromo::pageShot(previews, *page, false, 960, 540, 24);
  const auto shared = drawAll(PagePromo::pageShot(previews, *page, true, 960, 540, 24));
  // At 24 frames a second the extra 24 frames mean the shot alone runs over a second longer. Only
  // its length is needed, so its frames are not drawn.
  EXPECT_GT(alone.size(), shared.size() + 24) << "alone it also likes and comments";
  // More than two seconds of frames, which also keeps the index 30 used below in range.
  ASSERT_GT(shared.size(), 48u);
  for (const QImage& frame : shared) ASSERT_EQ(frame.size(), QSize(960, 540));
  // The camera picture depends on time, so each frame is compared with the camera at its own
  // moment: frame 30 at 1.25 s, the last at (size - 1) / 24.
  const QImage camera = bareCamera((shared.size() - 1) / 24.0, 960, 540);
  EXPECT_GT(test::colourDistance(shared[30], bareCamera(30 / 24.0, 960, 540)), 5) << "the page is open";
  EXPECT_LT(test::colourDistance(shared.back(), camera), 1) << "and closed by the end";
}

TEST_F(PromoPages, ClipLoopsWithinFourAndAHalfSeconds) {
  for (const char* name : {"youtube", "x", "kick"}) {
    SCOPED_TRACE(name);
    const auto page = test::fixturePage(QString::fromLatin1(name));
    ASSERT_TRUE(page);
    const auto clip = PagePromo::pageClip(previews, *page, 320, 180);
    ASSERT_GE(clip.size(), 30u);
    // At 30 frames a second, 135 frames are the four and a half seconds a clip may last.
    ASSERT_LE(clip.size(), 135u);
    EXPECT_EQ(clip[0].size(), QSize(320, 180));
    // Cut short it fades back to its first frame; else it ends closed on the camera.
    const QImage end = clip.size() == 135 ? clip.front() : bareCamera(0, 320, 180);
    EXPECT_LT(test::colourDistance(clip.back(), end), 2);
    EXPECT_GT(test::colourDistance(clip[clip.size() / 2], clip.front()), 3) << "the page shows mid-clip";
  }
}

TEST_F(PromoPages, KindGivesClipsOfReadablePagesOnly) {
  // Kind lookup goes through this map, so the page kind is registered before previews.kind("page")
  // and itemVideo are used; the other tests call PagePromo directly.
  previews.kinds["page"] = pagePreviews(previews);
  QTemporaryDir dir;
  const QString folder = dir.path();
  QDir().mkpath(folder + "/assets");
  QDir().mkpath(folder + "/pages");
  ASSERT_TRUE(QFile::copy(test::pageKitDraft() + "/assets/youtube.js", folder + "/assets/youtube.js"));
  ASSERT_TRUE(QFile::copy(test::pageKitDraft() + "/pages/youtube.json", folder + "/pages/youtube.json"));
  QFile bad(folder + "/pages/bad.json");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The object is never closed, so the file exists but does not parse as JSON.
  bad.write("{\"kit\": 1");
  bad.close();
  auto item = [](const char* path) {
    KitManifest::Item i;
    i.type = QStringLiteral("page");
    i.path = QString::fromLatin1(path);
    return i;
  };
  // Three ways to have no readable page: broken JSON, a file that is not there, and a path leading
  // out of the kit folder. Each must give an empty shot and no video.
  for (const char* path : {"pages/bad.json", "pages/missing.json", "../youtube.json"}) {
    EXPECT_TRUE(previews.kind("page")->promo(item(path), folder, "local.promo", false, 960, 540, 24).empty()) << path;
    EXPECT_FALSE(KitPreview::itemVideo(previews, item(path), folder, "local.promo")) << path;
  }
  const auto clip = KitPreview::itemVideo(previews, item("pages/youtube.json"), folder, "local.promo");
  ASSERT_TRUE(clip);
  EXPECT_LE(clip->size(), KitPreview::kItemVideoLimit);
  const QString path = dir.filePath("clip.mp4");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(*clip);
  // Closing flushes the clip to disk before ffprobe, a separate process, reads it by path.
  out.close();
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,width,height,r_frame_rate,color_primaries", "-of", "json", path});
  // Also fails when ffprobe cannot be started, so the tool has to be installed where the test
  // runs.
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QJsonObject stream = QJsonDocument::fromJson(probe.readAllStandardOutput())["streams"][0].toObject();
  EXPECT_EQ(stream["codec_name"].toString(), "h264");
  EXPECT_EQ(std::tuple(stream["width"].toInt(), stream["height"].toInt()), std::tuple(320, 180));
  EXPECT_EQ(stream["r_frame_rate"].toString(), "30/1");
  EXPECT_EQ(stream["color_primaries"].toString(), "bt709");
}

}  // namespace
}  // namespace pellavo
