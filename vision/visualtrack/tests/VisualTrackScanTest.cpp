#include "vision/visualtrack/VisualTrack.h"

#include "platform/vision/VisionNet.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace pellavo {
namespace {

bool haveModels() {
  for (const char* f : {"blazeface_128.onnx", "hand_landmark_lite.onnx", "palm_detection_lite.onnx",
                        "selfie_segmentation_landscape.onnx"})
    if (!QFile::exists(VisionNet::modelPath(QString::fromLatin1(f)))) return false;
  return true;
}

// Runs ffmpeg over the still stand-in (looped at 25 fps for `seconds`) with
// the further arguments, writing H.264 to `out`; false when it failed.
bool encodeFromStill(int seconds, const QStringList& more, const QString& out) {
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"),
           QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-loop"),
                       QStringLiteral("1"), QStringLiteral("-framerate"), QStringLiteral("25"), QStringLiteral("-t"),
                       QString::number(seconds), QStringLiteral("-i"),
                       QStringLiteral(PELLAVO_VISUALTRACK_FIXTURES "/resources/labs/standin-1.jpg")} +
               more +
               QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("veryfast"), out});
  return ff.waitForFinished(120000) && ff.exitCode() == 0;
}

// 20 s at 720p: 10 s of a face still, a hard cut, 10 s of a page of text.
QString makeFixture(const QTemporaryDir& dir) {
  const QString text = dir.filePath(QStringLiteral("page.txt"));
  QFile f(text);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write("Güneş Işığı Şirketi\nÇalışma Özeti\nYıllık Toplantı Gündemi\n");
  f.close();
  const QString out = dir.filePath(QStringLiteral("fixture.mp4"));
  const QString filter = QStringLiteral(
      "[0:v]scale=1280:720,setsar=1,format=yuv420p[a];"
      "[1:v]drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:textfile=%1:fontsize=64:"
      "fontcolor=black:x=80:y=120:line_spacing=40,format=yuv420p[b];[a][b]concat=n=2:v=1[v]")
                             .arg(text);
  if (!encodeFromStill(10,
                       {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=white:s=1280x720:r=25:d=10"), QStringLiteral("-filter_complex"), filter,
                        QStringLiteral("-map"), QStringLiteral("[v]")},
                       out))
    return {};
  return out;
}

// The scans only read the fixture, so the suite encodes it once.
class VisualTrackScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new QTemporaryDir;
    fixture = new QString(makeFixture(*folder));
  }
  static void TearDownTestSuite() {
    delete fixture;
    delete folder;
    fixture = nullptr;
    folder = nullptr;
  }
  static QTemporaryDir* folder;
  static QString* fixture;
};
QTemporaryDir* VisualTrackScan::folder = nullptr;
QString* VisualTrackScan::fixture = nullptr;

TEST_F(VisualTrackScan, FaceStillCutAndPageOfText) {
  if (!haveModels()) GTEST_SKIP() << "no converted models in " << VisionNet::modelFolder().toStdString();
  const QString file = *fixture;
  ASSERT_FALSE(file.isEmpty());
  std::mutex lock;
  std::vector<double> reported;
  const auto track = VisualTrack::scan(file, std::nullopt, [&](double p) {
    std::lock_guard guard(lock);
    reported.push_back(p);
  });
  ASSERT_TRUE(track);
  EXPECT_EQ(track->v, 2);
  ASSERT_EQ(track->frames.size(), 20u);
  EXPECT_FALSE(track->frames.front().change);
  for (size_t i = 0; i < 10; ++i) EXPECT_FALSE(track->frames[i].faces.empty()) << "t " << track->frames[i].t;
  ASSERT_EQ(track->cuts.size(), 1u);
  EXPECT_NEAR(track->cuts.front(), 10, 1.01);
  for (size_t i = 11; i < 20; ++i) {
    const auto& f = track->frames[i];
    EXPECT_GT(f.screen, f.people) << "t " << f.t;
    EXPECT_EQ(layoutName(f.layout()), QStringLiteral("screen")) << "t " << f.t;
  }
  ASSERT_FALSE(track->texts.empty());
  const QString all = track->texts.front().lines.join(QLatin1Char('\n'));
  EXPECT_TRUE(all.contains(QStringLiteral("Özeti"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("Şirketi"))) << all.toStdString();
  // The page does not change, so it is read once, not every six seconds again.
  EXPECT_EQ(track->texts.size(), 1u);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 1.0);
  for (size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]);

  const auto back = VisualTrack::fromJson(track->toJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *track);
}

// A slow pan across the still (64 px a second on 1280) is one scene, not cuts.
TEST_F(VisualTrackScan, APanIsNoCut) {
  if (!haveModels()) GTEST_SKIP() << "no converted models in " << VisionNet::modelFolder().toStdString();
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("pan.mp4"));
  ASSERT_TRUE(encodeFromStill(
      8, {QStringLiteral("-vf"), QStringLiteral("scale=1920:1080,crop=1280:720:x='t*64':y=180,format=yuv420p")}, out));
  const auto track = VisualTrack::scan(out);
  ASSERT_TRUE(track);
  ASSERT_EQ(track->frames.size(), 8u);
  EXPECT_TRUE(track->cuts.empty()) << track->toJson().toStdString();
  for (size_t i = 1; i < track->frames.size(); ++i) ASSERT_TRUE(track->frames[i].change);
}

// The moments of a stretch are analysed on several threads; the change
// between moments, the cuts and the readings must still come out as one
// thread makes them, whatever order the moments finish in.
TEST_F(VisualTrackScan, TheTrackIsTheSameForAnyNumberOfAnalysingThreads) {
  if (!haveModels()) GTEST_SKIP() << "no converted models in " << VisionNet::modelFolder().toStdString();
  const QString file = *fixture;
  ASSERT_FALSE(file.isEmpty());
  const auto one = VisualTrack::scan(file, 1.0, {}, nullptr, 1);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->frames.size(), 20u);
  ASSERT_EQ(one->cuts.size(), 1u);
  ASSERT_FALSE(one->texts.empty());
  for (const int threads : {3, 8}) {
    std::mutex lock;
    std::vector<double> reported;
    const auto many = VisualTrack::scan(file, 1.0, [&](double p) {
      std::lock_guard guard(lock);
      reported.push_back(p);
    }, nullptr, threads);
    ASSERT_TRUE(many) << threads << " threads";
    EXPECT_EQ(many->toJson(), one->toJson()) << threads << " threads";
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 1.0) << threads << " threads";
    for (size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]) << threads << " threads";
  }
}

// A scan cancelled while its threads are busy answers none instead of
// waiting for moments nobody analyses any more.
TEST_F(VisualTrackScan, CancelledWhileAnalysingAnswersNone) {
  const QString file = *fixture;
  ASSERT_FALSE(file.isEmpty());
  for (const int threads : {1, 4}) {
    std::atomic<bool> cancelled{false};
    const auto track = VisualTrack::scan(file, 0.5, [&](double) { cancelled.store(true); }, &cancelled, threads);
    EXPECT_FALSE(track) << threads << " threads";
  }
}

TEST_F(VisualTrackScan, NoTrackForAFileWithoutVideoOrACancelledScan) {
  QTemporaryDir dir;
  const QString junk = dir.filePath(QStringLiteral("junk.mp4"));
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a video");
  f.close();
  EXPECT_FALSE(VisualTrack::scan(junk));
  EXPECT_FALSE(VisualTrack::scan(dir.filePath(QStringLiteral("missing.mp4"))));
  const QString file = *fixture;
  ASSERT_FALSE(file.isEmpty());
  std::atomic<bool> cancelled{true};
  EXPECT_FALSE(VisualTrack::scan(file, 1.0, {}, &cancelled));
}

}  // namespace
}  // namespace pellavo
