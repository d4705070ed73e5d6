// The store videos of a package, from frames of item kinds that the test
// registers, checked with the ffmpeg tools.

#include "kits/previews/KitPreview.h"
#include "kits/previews/KitRenderJobs.h"
#include "support/CommandLine.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The video's first stream as ffprobe sees it, with its frame count.
QJsonObject probe(const QByteArray& mp4) {
  // The folder lives until the return, so ffprobe must have finished with the file by then. Each
  // failure returns an empty object, whose fields read as 0 or as empty text, and so fails the
  // caller's checks.
  QTemporaryDir dir;
  const QString path = dir.filePath("v.mp4");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(mp4);
  f.close();
  QProcess p;
  // With -count_frames ffprobe decodes the stream and counts, so nb_read_frames does not rest on
  // what the file's header claims. It is printed as text, hence toString().toInt() in the tests.
  p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=width,height,r_frame_rate,nb_read_frames,color_primaries,color_transfer,color_space,bit_rate",
                      "-of", "json", path});
  // False both when ffprobe cannot be started and when it takes over a minute.
  if (!p.waitForFinished(60000)) return {};
  return QJsonDocument::fromJson(p.readAllStandardOutput())["streams"][0].toObject();
}

// An unreadable file gives empty bytes, from which probe() gets no stream, so a width check on it
// fails.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same seed gives the same picture. Random pixels hardly compress, which is what pushes an
// item video over its size limit.
QImage noise(int width, int height, quint32 seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
  }
  return image;
}

// Registers callbacks for scenes, moments and backgrounds that hand out noise and record what they
// were asked for. Other types, such as "page", have no entry and so give no frames. The callbacks
// hold a pointer to the fixture and write into its members, so a test that makes several calls
// must clear or reread those records between them.
class KitPackageVideosTest : public ::testing::Test {
 protected:
  KitPackageVideosTest() {
    // Scenes and moments give 12 promotional frames each, backgrounds 6;
    // an item's own video has as many frames as `itemFrames` says.
    for (const char* type : {"scene", "moment", "background"}) {
      KitPreviewKind kind;
      const int count = QLatin1String(type) == QLatin1String("background") ? 6 : 12;
      // The count is captured by value, since the loop's variable is gone by the time the callback
      // runs.
      kind.promo = [this, count](const KitManifest::Item& item, const QString&, const QString& packageID, bool shared,
                                 int width, int height, int fps) {
        asked.push_back(item.path);
        // These two checks run at each promo call, whichever test caused it.
        EXPECT_EQ(packageID, "local.demo");
        EXPECT_EQ(std::tuple(width, height, fps), std::tuple(960, 540, 24));
        lastShared = shared;
        std::vector<ClipFrame> frames;
        for (int i = 0; i < count; ++i)
          frames.push_back([](double) -> std::optional<QImage> { return noise(96, 54, 7); });
        return frames;
      };
      kind.frames = [this](const KitManifest::Item&, const QString&, const QString&, int width, int height) {
        itemSize = QSize(width, height);
        std::vector<QImage> frames;
        // itemFrames is read when the callback runs, so a test can change it between calls. A seed
        // for each frame makes every picture differ from the one before, which leaves the encoder
        // little to reuse.
        for (int i = 0; i < itemFrames; ++i) frames.push_back(noise(width, height, quint32(i)));
        return frames;
      };
      previews.kinds[QLatin1String(type)] = kind;
    }
  }

  // A package "local.demo" with these items (type, path) in its manifest.
  QString package(const std::vector<std::pair<QString, QString>>& items) {
    // The counter gives each call a new folder, so a test can build several packages without one
    // overwriting another.
    const QString folder = dir.filePath(QString("pkg%1").arg(++packages_));
    QDir().mkpath(folder);
    KitManifest m;
    m.id = "local.demo";
    m.version = "1.0.0";
    m.title = "Demo";
    m.summary = "Demo";
    m.author.name = "Test";
    m.license = "MIT";
    m.language = "tr";
    for (const auto& [type, path] : items) {
      KitManifest::Item item;
      item.type = type;
      item.path = path;
      item.title = path;
      m.contents.push_back(item);
    }
    // Reading the manifest back here shows that it is valid, so a later result without a video
    // cannot be blamed on it. The item files themselves are not created; the callbacks use only
    // their paths.
    EXPECT_TRUE(writeJsonFile(folder + "/manifest.json", m.toJson()).ok());
    EXPECT_TRUE(KitManifest::read(folder));
    return folder;
  }

  QTemporaryDir dir;
  KitPreviews previews;  // only the kinds this test gives frames
  std::vector<QString> asked;
  bool lastShared = false;
  int itemFrames = 30;
  QSize itemSize;

 private:
  int packages_ = 0;
};

TEST_F(KitPackageVideosTest, ThePromotionalVideoShowsUpToSixItemsBackgroundsOnlyWithoutAScene) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> items;
    // The paths in the order in which the promo callback must be asked for them.
    std::vector<QString> asked;
    int frames;
  };
  std::vector<std::pair<QString, QString>> nine;
  std::vector<QString> firstSix;
  for (int i = 1; i <= 9; ++i) {
    nine.push_back({"moment", QString("moments/m%1.json").arg(i)});
    // Only the first six of the nine moments are expected, 12 frames each: 72.
    if (i <= 6) firstSix.push_back(QString("moments/m%1.json").arg(i));
  }
  const Case cases[] = {
      {"a scene and two backgrounds",
       {{"background", "backgrounds/a.json"}, {"scene", "scenes/s.json"}, {"background", "backgrounds/b.json"},
        {"moment", "moments/m.json"}},
       {"scenes/s.json", "moments/m.json"},
       24},
      {"backgrounds alone", {{"background", "backgrounds/a.json"}, {"background", "backgrounds/b.json"}},
       {"backgrounds/a.json", "backgrounds/b.json"}, 12},
      {"nine moments", nine, firstSix, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The records outlive a single case, so the paths of the case before must go first.
    asked.clear();
    const auto video = KitPreview::storeRenders(previews, package(c.items));
    EXPECT_EQ(asked, c.asked);
    // Each case puts more than one item into the video, so the callback is told that it is shared;
    // the lone scene at the end is told that it is not.
    EXPECT_TRUE(lastShared);
    ASSERT_TRUE(video);
    const QJsonObject stream = probe(*video);
    EXPECT_EQ(stream["width"].toInt(), 960);
    EXPECT_EQ(stream["height"].toInt(), 540);
    EXPECT_EQ(stream["r_frame_rate"].toString(), "24/1");
    // A scene and a moment give 2 x 12 = 24 frames, two backgrounds 2 x 6 = 12.
    EXPECT_EQ(stream["nb_read_frames"].toString().toInt(), c.frames);
  }

  // Items that give no frames, and folders without a manifest, give nothing.
  EXPECT_FALSE(KitPreview::storeRenders(previews, package({{"page", "pages/p.json"}})));
  EXPECT_FALSE(KitPreview::storeRenders(previews, dir.filePath("nowhere")));
  asked.clear();
  ASSERT_TRUE(KitPreview::storeRenders(previews, package({{"scene", "scenes/s.json"}})));
  EXPECT_FALSE(lastShared);
}

TEST_F(KitPackageVideosTest, ItemVideosStaySmallAndNeedThirtyFrames) {
  const QString folder = package({{"scene", "scenes/s.json"}});
  KitManifest::Item item;
  item.type = "scene";
  item.path = "scenes/s.json";

  // One frame short of the least number; the standing video further down passes with exactly 30.
  itemFrames = 29;
  EXPECT_FALSE(KitPreview::itemVideo(previews, item, folder, "local.demo"));

  // Six seconds of noise do not fit at the first rate (about 380 KB): the
  // video that comes back was made at 0.7 times that, and fits.
  itemFrames = 180;
  const auto video = KitPreview::itemVideo(previews, item, folder, "local.demo");
  ASSERT_TRUE(video);
  // The limit holds for the finished file, whatever rate was asked of the encoder.
  EXPECT_LE(video->size(), KitPreview::kItemVideoLimit);
  // The encoder names the rate it was given (kbit/s) in the stream.
  EXPECT_TRUE(video->contains("bitrate=308 ")) << video->mid(video->indexOf("bitrate="), 14).constData();
  const QJsonObject stream = probe(*video);
  // The size the frames callback was asked for, before any encoding.
  EXPECT_EQ(itemSize, QSize(320, 180));
  EXPECT_EQ(stream["width"].toInt(), 320);
  EXPECT_EQ(stream["r_frame_rate"].toString(), "30/1");
  // 180 frames at 30 a second are the six seconds: the second attempt lowers the rate and drops no
  // frames.
  EXPECT_EQ(stream["nb_read_frames"].toString().toInt(), 180);
  EXPECT_EQ(stream["color_primaries"].toString(), "bt709");
  EXPECT_EQ(stream["color_space"].toString(), "bt709");

  // A standing preview picture makes a standing video.
  QImage(1080, 1920, QImage::Format_RGB32).save(folder + "/tall.png");
  // The item now names a picture of 1080 x 1920, so the frames are asked for at 180 x 320 instead
  // of 320 x 180.
  item.preview = "tall.png";
  itemFrames = 30;
  const auto tall = KitPreview::itemVideo(previews, item, folder, "local.demo");
  ASSERT_TRUE(tall);
  EXPECT_EQ(itemSize, QSize(180, 320));
  EXPECT_EQ(probe(*tall)["height"].toInt(), 320);
}

TEST_F(KitPackageVideosTest, TheModesWriteTheVideosToFiles) {
  const QString folder = package({{"scene", "scenes/s.json"}, {"page", "pages/p.json"}});
  const QString promo = dir.filePath("promo.mp4");
  // The result is an exit code when the arguments select one of these modes: 0 for success, 1 for
  // failure. No value means that they select none.
  EXPECT_EQ(kitModeFlags(CommandLine(QStringList{"pellavo", "--kitpromo", folder, promo}), previews), std::optional(0));
  EXPECT_EQ(probe(fileBytes(promo))["width"].toInt(), 960);
  EXPECT_EQ(kitModeFlags(CommandLine(QStringList{"pellavo", "--kitpromo", dir.filePath("none"), promo}), previews),
            std::optional(1));

  const QString out = dir.filePath("previews");
  // The page kind of this test gives no frames: its item fails the run, after the scene's clip is written.
  EXPECT_EQ(kitModeFlags(CommandLine(QStringList{"pellavo", "--kitpreviews", folder, out}), previews), std::optional(1));
  // The clip is named after the item's path: "scenes/s.json" becomes "scenes-s.mp4", with the
  // slash turned into a dash.
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"scenes-s.mp4"});
  // Without the output folder the flag does not count as this mode, so there is no exit code
  // either.
  EXPECT_EQ(kitModeFlags(CommandLine(QStringList{"pellavo", "--kitpreviews", folder}), previews), std::nullopt);
  EXPECT_EQ(kitModeFlags(CommandLine(QStringList{"pellavo", "--other"}), previews), std::nullopt);
}

}  // namespace
}  // namespace pellavo
