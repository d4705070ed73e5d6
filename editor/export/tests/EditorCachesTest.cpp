// The timeline's thumbnails and waveform peaks, over files made with ffmpeg.

#include "editor/caches/EditorPeaks.h"
#include "editor/caches/EditorThumbs.h"
#include "editor/document/testing/TakeFixture.h"
#include "output/takes/TakeReader.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <cmath>

namespace pellavo {
namespace {

using mediatest::runTool;

TEST(EditorThumbsTest, BucketsKeysAndPictureTimes) {
  EditorThumbs thumbs(QString(), 3, 0);
  struct Case {
    double t;
    int64_t key;
    double at;
  };
  for (const Case& c : {Case{0, 30'000'000, 1}, Case{1.999, 30'000'000, 1}, Case{2.0, 30'000'001, 3},
                        Case{7.5, 30'000'003, 7}}) {
    EXPECT_EQ(thumbs.keyFor(c.t), c.key) << c.t;
    EXPECT_EQ(thumbs.pictureTime(c.key), c.at) << c.t;
  }
  // No video: nothing is ever made, and nothing is said about it.
  EXPECT_FALSE(thumbs.image(1, [](int64_t) {}));
  EXPECT_EQ(thumbs.generated(), 0);
}

TEST(EditorThumbsTest, OneGenerationABucketAndAFilledCrop) {
  QTemporaryDir dir;
  const QString file = dir.filePath("genis.mp4");
  // Left half red, right half blue: the crop keeps the middle.
  ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=640x360:rate=25:duration=5",
                                 "-f", "lavfi", "-i", "color=blue:size=640x360:rate=25:duration=5", "-filter_complex",
                                 "[0][1]hstack,scale=1280:720", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                 "yuv420p", "-g", "25", file}));
  EditorThumbs thumbs(file, 1, 16.0 / 9);
  thumbs.configure(QStringLiteral("sRGB"), QSize(100, 100));
  EXPECT_EQ(thumbs.decodeSize(), QSize(178, 100));
  std::atomic<int> ready{0};
  std::atomic<int64_t> readyKey{-1};
  EXPECT_FALSE(thumbs.image(0.5, [&](int64_t key) {
    readyKey = key;
    ++ready;
  }));
  EXPECT_FALSE(thumbs.image(1.5, [&](int64_t) { ++ready; }));
  ASSERT_TRUE(test::waitUntil([&] { return ready.load() == 1; }));
  EXPECT_EQ(readyKey.load(), 10'000'000);
  const auto picture = thumbs.image(1.0, [](int64_t) {});
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size(), QSize(100, 100));
  EXPECT_EQ(thumbs.generated(), 1);
  EXPECT_EQ(ready.load(), 1);
  // The middle: red on the left edge, blue on the right.
  EXPECT_GT(qRed(picture->pixel(5, 50)), 200);
  EXPECT_GT(qBlue(picture->pixel(94, 50)), 200);
  // The same space and size keep the cache; another size empties it.
  thumbs.configure(QStringLiteral("sRGB"), QSize(100, 100));
  EXPECT_TRUE(thumbs.image(1.0, [](int64_t) {}));
  thumbs.configure(QStringLiteral("sRGB"), QSize(120, 68));
  EXPECT_FALSE(thumbs.image(1.0, [](int64_t) {}));
}

TEST(EditorThumbsTest, TheRecordingsProgramFileOnTheTakesClock) {
  QTemporaryDir dir;
  ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=4",
                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
                                 dir.filePath("program.mp4")}));
  struct Case {
    const char* name;
    QString program;
    double encoderStart;
    bool made;
    double firstPicture;  // of key 0
  };
  for (const Case& c : {Case{"its own file", "program.mp4", 99, true, 1.5},
                        Case{"an encoder that started later", "program.mp4", 101, true, 0},
                        Case{"a missing file", "yok.mp4", 99, false, 0},
                        Case{"a name out of the folder", "../program.mp4", 99, false, 0}}) {
    SCOPED_TRACE(c.name);
    const QString take = dir.filePath(QStringLiteral("kayit-%1").arg(qHash(QString::fromUtf8(c.name))));
    QDir().mkpath(take);
    // "../program.mp4" names the file beside the take, which exists.
    if (c.made) QFile::copy(dir.filePath("program.mp4"), QDir(take).filePath("program.mp4"));
    editortest::writeTake(take, {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {101, 0}, {103, 0}},
                          [&](TakeFormat::Manifest& m) {
                            m.program = TakeFormat::Manifest::Program{c.program, c.encoderStart, 0.5};
                          });
    auto reader = TakeReader::open(take, false);
    ASSERT_TRUE(reader);
    EditorThumbs thumbs(**reader);
    EXPECT_EQ(thumbs.hasVideo(), c.made);
    if (!c.made) continue;
    EXPECT_DOUBLE_EQ(thumbs.offset(), 100 - c.encoderStart - 0.5);
    EXPECT_DOUBLE_EQ(thumbs.pictureTime(thumbs.keyFor(0)), c.firstPicture);
    std::atomic<bool> ready{false};
    EXPECT_FALSE(thumbs.image(0, [&](int64_t) { ready = true; }));
    ASSERT_TRUE(test::waitUntil([&] { return ready.load(); }));
    const auto picture = thumbs.image(0, [](int64_t) {});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(224, 126));
  }
}

class PeaksTest : public ::testing::Test {
 protected:
  QString tone(const QString& name, const QString& filter, double seconds) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   QStringLiteral("%1:duration=%2:sample_rate=48000").arg(filter).arg(seconds), "-c:a",
                                   "pcm_f32le", path}));
    return path;
  }
  QString peaksFile(const QString& media) const {
    return QDir(project()).filePath(".editor/" + EditorPeaks::fileName(media));
  }
  void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkdir("proje")); }
  QString project() const { return dir.filePath("proje"); }
  QTemporaryDir dir;
};

TEST_F(PeaksTest, ComputesCachesAndRecomputesWhenTheFileOrRateChanges) {
  const QString media = tone("Klip 1.wav", "sine=frequency=440", 2);
  EXPECT_EQ(EditorPeaks::fileName(media), "tepe-Klip-1-wav.bin");
  const auto peaks = EditorPeaks::load(media, project(), 20);
  ASSERT_EQ(peaks.size(), 40u);
  for (float p : peaks) EXPECT_NEAR(p, 0.125, 0.01);  // ffmpeg's sine is at 1/8
  const QString cache = peaksFile(media);
  ASSERT_TRUE(QFileInfo::exists(cache));
  EXPECT_EQ(QFileInfo(cache).size(), 28 + 4 * 40);

  // A valid file is read, not decoded: a forged peak inside it comes back.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(media).constData(), &st), 0);
  const double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
  auto writeCache = [&](const QByteArray& bytes) {
    QFile f(cache);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  writeCache(EditorPeaks::encode(st.st_size, modified, 20, {0.5f, 0.25f}));
  EXPECT_EQ(EditorPeaks::load(media, project(), 20), (std::vector<float>{0.5f, 0.25f}));
  // A header with no peaks (28 to 31 bytes) gives none, without decoding.
  writeCache(EditorPeaks::encode(st.st_size, modified, 20, {}) + "abc");
  EXPECT_TRUE(EditorPeaks::load(media, project(), 20).empty());
  // Another rate decodes again and overwrites.
  EXPECT_EQ(EditorPeaks::load(media, project(), 10).size(), 20u);
  EXPECT_EQ(QFileInfo(cache).size(), 28 + 4 * 20);
  // A bad magic is replaced.
  writeCache("XPK1" + EditorPeaks::encode(st.st_size, modified, 10, {0.5f}).mid(4));
  EXPECT_EQ(EditorPeaks::load(media, project(), 10).size(), 20u);
  // Touching the media file decodes again.
  writeCache(EditorPeaks::encode(st.st_size, modified, 20, {0.5f}));
  const struct timeval times[2] = {{st.st_atim.tv_sec, 0}, {st.st_mtim.tv_sec + 5, 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(media).constData(), times), 0);
  EXPECT_EQ(EditorPeaks::load(media, project(), 20).size(), 40u);
  // A project folder that is gone (closed and deleted while the peaks were
  // read) still gets its peaks, and is not made again to hold their cache.
  const QString gone = dir.filePath("silinen-proje");
  EXPECT_EQ(EditorPeaks::load(media, gone, 20).size(), 40u);
  EXPECT_FALSE(QFileInfo::exists(gone));
  // A missing file gives nothing, even with a peaks file of its name.
  ASSERT_TRUE(QFile::remove(media));
  EXPECT_TRUE(EditorPeaks::load(media, project(), 20).empty());
}

TEST_F(PeaksTest, IncompleteBucketsLoudSamplesAndSilentFiles) {
  const QString shortTone = tone("kisa.wav", "sine=frequency=440", 0.99);
  EXPECT_EQ(EditorPeaks::load(shortTone, project(), 20).size(), 19u);
  const QString loud = tone("yuksek.wav", "aevalsrc=3*sin(2*PI*440*t)", 1);
  const auto peaks = EditorPeaks::load(loud, project(), 20);
  ASSERT_EQ(peaks.size(), 20u);
  for (float p : peaks) EXPECT_EQ(p, 1.0f);
  const QString silent = dir.filePath("sessiz.mp4");
  ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1",
                                 "-c:v", "libx264", "-preset", "ultrafast", silent}));
  EXPECT_TRUE(EditorPeaks::load(silent, project(), 20).empty());
  EXPECT_FALSE(QFileInfo::exists(peaksFile(silent)));
  // A short or foreign file decodes nothing of itself.
  std::vector<float> out;
  EXPECT_FALSE(EditorPeaks::decode("SPK1", 4, {}, out));
}

}  // namespace
}  // namespace pellavo
