// Face and activity tracks: the smoothing of raw face boxes, the motion grid
// and its one-second windows, a media file read at four pictures a second,
// and the cameras of a take read through their segment files.

#include "shorts/making/ShortFaceTracks.h"

#include "editor/document/testing/TakeFixture.h"
#include "output/takes/TakeReader.h"
#include "platform/picture/PixelBuffer.h"
#include "vision/faces/BlazeFaceDetector.h"
#include "shorts/making/tests/MakingFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo::shorts {
namespace {

using Key = ShortInfo::FaceKey;
using test::FixedFinder;

std::vector<FaceSample> samplesOf(const std::vector<std::optional<double>>& xs) {
  std::vector<FaceSample> out;
  for (size_t i = 0; i < xs.size(); ++i) {
    FaceSample s{0.25 * double(i), std::nullopt};
    if (xs[i]) s.box = Key{0, *xs[i], 0.4, 0.1, 0.2};
    out.push_back(s);
  }
  return out;
}

std::vector<double> xsOf(const std::vector<Key>& track) {
  std::vector<double> out;
  for (const Key& k : track) out.push_back(k.x);
  return out;
}

TEST(ShortFaceTracks, SmoothingHoldsMediansAndIgnoresJitter) {
  EXPECT_FALSE(smoothFaceTrack({}));
  EXPECT_FALSE(smoothFaceTrack(samplesOf({std::nullopt, std::nullopt})));

  // Leading gaps take the first box, a later gap the box before it: a steady
  // face with holes stays exactly where it was.
  const auto held = smoothFaceTrack(samplesOf({std::nullopt, 0.3, 0.3, std::nullopt, 0.3}));
  ASSERT_TRUE(held);
  ASSERT_EQ(held->size(), 5u);
  for (size_t i = 0; i < held->size(); ++i) {
    EXPECT_DOUBLE_EQ((*held)[i].t, 0.25 * double(i));
    EXPECT_DOUBLE_EQ((*held)[i].x, 0.3);
    EXPECT_DOUBLE_EQ((*held)[i].h, 0.2);
  }

  // Jitter under 0.05 around the first value: the first value throughout.
  const auto steady = smoothFaceTrack(samplesOf({0.5, 0.53, 0.47, 0.52, 0.48, 0.51}));
  ASSERT_TRUE(steady);
  for (double x : xsOf(*steady)) EXPECT_DOUBLE_EQ(x, 0.5);

  // One wild box is taken out by the median.
  const auto outlier = smoothFaceTrack(samplesOf({0.5, 0.5, 0.9, 0.5, 0.5}));
  ASSERT_TRUE(outlier);
  for (double x : xsOf(*outlier)) EXPECT_DOUBLE_EQ(x, 0.5);

  // A real move is followed, eased strongly in both directions (a quarter of each step).
  const auto moved = smoothFaceTrack(samplesOf({0.2, 0.2, 0.2, 0.2, 0.6, 0.6, 0.6, 0.6}));
  ASSERT_TRUE(moved);
  const std::vector<double> xs = xsOf(*moved);
  EXPECT_LT(xs.front(), 0.3);
  EXPECT_GT(xs.back(), 0.45);
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1] - 1e-12);
  EXPECT_GT(xs[3], 0.2);  // the backward pass starts the move early
}

TEST(ShortFaceTracks, MotionGridSamplesCellCentres) {
  const PixelBufferRef picture = PixelBuffer::make(64, 36, PixelFormat::bgra);
  ASSERT_TRUE(picture);
  picture->clear();
  // Cell (row 2, column 5) is read at pixel ((5·64 + 32) / 32, (2·36 + 18) / 18) = (11, 5).
  uint8_t* px = picture->row(5) + 4 * 11;
  px[0] = 255;  // blue only
  const std::vector<double> grid = motionGrid(*picture);
  ASSERT_EQ(grid.size(), 576u);
  EXPECT_NEAR(grid[2 * 32 + 5], 0.114 * 255, 1e-9);
  double others = 0;
  for (size_t k = 0; k < grid.size(); ++k)
    if (k != 2 * 32 + 5) others += grid[k];
  EXPECT_EQ(others, 0);
}

std::vector<double> gridWithBlock(int column, double value) {
  std::vector<double> grid(576, 0);
  for (int i = 8; i < 12; ++i) grid[size_t(i * 32 + column)] = value;
  return grid;
}

TEST(ShortFaceTracks, ActivityWindowsOfOneSecondAwayFromTheFace) {
  struct Case {
    const char* name;
    double length;             // seconds sampled every 0.25 s from 10
    std::optional<Key> face;   // the last face
    size_t points;
  };
  const Case cases[] = {
      {"0.9 s gives no point", 0.9, std::nullopt, 0},
      {"1.5 s gives one", 1.5, std::nullopt, 1},
      {"2.6 s gives two", 2.6, std::nullopt, 2},
      {"motion inside the face area", 1.5, Key{0, 0.5, 0.5, 0.2, 0.2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActivityWindows windows(10);
    int step = 0;
    for (double p = 10; p < 10 + c.length; p += 0.25, ++step)
      windows.add(p, gridWithBlock(14 + step % 4, 200), c.face);  // a block jumping near the middle
    ASSERT_EQ(windows.points().size(), c.points);
    if (c.points > 0) {
      const ShortInfo::ActivityKey& first = windows.points().front();
      EXPECT_DOUBLE_EQ(first.t, 10.5);
      EXPECT_GT(first.x, 14.0 / 32);
      EXPECT_LT(first.x, 18.0 / 32);
      EXPECT_NEAR(first.y, 10.0 / 18, 1e-9);
      EXPECT_GT(first.e, 0);
    }
  }
  // Changes of 4 or less are noise.
  ActivityWindows quiet(0);
  for (int i = 0; i <= 4; ++i) quiet.add(0.25 * i, gridWithBlock(3, i % 2 ? 4 : 0), std::nullopt);
  EXPECT_TRUE(quiet.points().empty());
}

class MediaFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    square_ = dir_->filePath("kare.mp4");
    face_ = dir_->filePath("yuz.mp4");
    made_ = test::makeMovingSquare(square_, 3) && test::makeFaceVideo(face_, 2);
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override {
    if (!made_) GTEST_SKIP() << "ffmpeg could not make the test videos";
  }
  static inline QTemporaryDir* dir_ = nullptr;
  static inline QString square_, face_;
  static inline bool made_ = false;
};

TEST_F(MediaFiles, SamplesFourPicturesASecondFromEachRange) {
  FixedFinder finder(VerticalLayout::Face{0.1, 0.1, 0.05, 0.05});
  const MediaAnalysis a = analyseMedia(square_, {{0, 1.1}}, &finder);
  ASSERT_TRUE(a.faces);
  // At 30 pictures a second: each the first at least 0.25 s after the one before.
  const double expected[] = {0, 8.0 / 30, 16.0 / 30, 24.0 / 30, 32.0 / 30};
  ASSERT_EQ(a.faces->size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_NEAR((*a.faces)[i].t, expected[i], 0.002);
  EXPECT_EQ(finder.calls, 5);
}

TEST_F(MediaFiles, ActivityFollowsTheMovingSquarePerRange) {
  FixedFinder none(std::nullopt);
  EXPECT_TRUE(analyseMedia(square_, {{0, 0.9}}, &none).activity.empty());
  const MediaAnalysis one = analyseMedia(square_, {{0, 1.5}}, &none);
  EXPECT_FALSE(one.faces);
  ASSERT_EQ(one.activity.size(), 1u);
  EXPECT_NEAR(one.activity[0].t, 0.5, 1e-9);
  EXPECT_NEAR(one.activity[0].y, 116.0 / 180, 0.06);  // the square's rows
  EXPECT_GT(one.activity[0].x, 20.0 / 320);
  EXPECT_LT(one.activity[0].x, 160.0 / 320);

  // Two ranges given out of order: each starts its windows afresh, faces gather over both.
  FixedFinder face(VerticalLayout::Face{0.9, 0.2, 0.05, 0.05});
  const MediaAnalysis two = analyseMedia(square_, {{1.0, 2.5}, {0, 0.9}}, &face);
  ASSERT_EQ(two.activity.size(), 1u);
  EXPECT_NEAR(two.activity[0].t, 1.5, 1e-9);
  ASSERT_TRUE(two.faces);
  EXPECT_NEAR(two.faces->front().t, 0, 0.002);
  EXPECT_GT(two.faces->back().t, 2.0);

  // A face that covers the square's path: its movement is the speaker's own.
  FixedFinder covering(VerticalLayout::Face{0.5, 0.6, 0.6, 0.6});
  EXPECT_TRUE(analyseMedia(square_, {{0, 1.5}}, &covering).activity.empty());
}

TEST_F(MediaFiles, TheFaceDetectorFindsThePortrait) {
  if (!BlazeFaceDetector().available()) GTEST_SKIP() << "no face model in this tree";
  const MediaAnalysis a = analyseMedia(face_, {{0, 1.5}});
  ASSERT_TRUE(a.faces);
  EXPECT_EQ(a.faces->size(), 6u);
  for (const Key& k : *a.faces) {
    EXPECT_GT(k.x, 0.55);
    EXPECT_LT(k.y, 0.6);
    EXPECT_GT(k.w, 0.1);
  }
  EXPECT_FALSE(a.seats);  // one person has no seats
}

TEST_F(MediaFiles, UnreadableInputGivesNothing) {
  FixedFinder finder(VerticalLayout::Face{0.5, 0.5, 0.1, 0.1});
  QFile junk(dir_->filePath("bozuk.mp4"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a movie");
  junk.close();
  for (const QString& path : {dir_->filePath("yok.mp4"), junk.fileName()}) {
    const MediaAnalysis a = analyseMedia(path, {{0, 1}}, &finder);
    EXPECT_FALSE(a.faces);
    EXPECT_TRUE(a.activity.empty());
    EXPECT_FALSE(a.seats);
  }
  // An empty or backwards range reads nothing.
  EXPECT_FALSE(analyseMedia(square_, {{1, 1}, {2, 1}}, &finder).faces);
  EXPECT_EQ(finder.calls, 0);
}

TEST_F(MediaFiles, TakeCamerasAreReadThroughTheirSegments) {
  QTemporaryDir take;
  ASSERT_TRUE(QDir(take.path()).mkpath("sources"));
  ASSERT_TRUE(QFile::copy(face_, take.filePath("sources/kamera-0.mp4")));
  const double clock = 100;
  editortest::writeTake(take.path(), {editortest::stateLine(0, std::nullopt)}, {}, [&](TakeFormat::Manifest& m) {
    m.clockStart = clock;
    TakeFormat::Manifest::Source camera;
    camera.id = "kamera";
    camera.name = "Kamera";
    camera.kind = "camera";
    TakeFormat::Manifest::Segment segment;
    segment.file = "sources/kamera-0.mp4";
    segment.width = 640;
    segment.height = 360;
    camera.segments.push_back(segment);
    TakeFormat::Manifest::Source screen = camera;
    screen.id = "ekran";
    screen.kind = "screen";
    m.sources = {camera, screen};
  });
  QFile log(take.filePath("log.jsonl"));
  ASSERT_TRUE(log.open(QIODevice::Append));
  // Frames every 1/30 s of the take; one line names a segment the camera does not have.
  for (int i = 0; i < 60; ++i) {
    if (i == 11) {
      // Three numbers for the camera: not a picture of it, and the sampling does not move on.
      log.write(R"({"k":"frame","s":0,"t":)" + QByteArray::number(clock + i / 30.0, 'g', 17) +
                R"(,"src":{"kamera":[0,33000,1]}})" "\n");
      continue;
    }
    TakeFormat::Line l;
    l.k = "frame";
    l.s = 0;
    l.t = clock + i / 30.0;
    const int64_t segment = i == 20 ? 4 : 0;
    l.src = std::map<QString, std::array<int64_t, 2>>{{"kamera", {segment, int64_t(i) * 3000}}, {"ekran", {0, 0}}};
    log.write(*TakeFormat::encodeLine(l) + "\n");
  }
  log.close();
  auto reader = TakeReader::open(take.path(), false);
  ASSERT_TRUE(reader) << reader.failure().detail.toStdString();
  FixedFinder finder(VerticalLayout::Face{0.7, 0.3, 0.2, 0.3});
  const auto tracks = takeFaceTracks(**reader, clock, 0.1, 1.0, &finder);
  ASSERT_EQ(tracks.keys(), QStringList{"kamera"});
  // 0.1, then 0.4 (the line at 0.3667 does not count); the line at 0.6667
  // (segment 4) moves the next time on but adds nothing: 0.9333.
  const std::vector<Key>& track = tracks.value("kamera");
  const double expected[] = {clock + 3 / 30.0, clock + 12 / 30.0, clock + 28 / 30.0};
  ASSERT_EQ(track.size(), std::size(expected));
  for (size_t i = 0; i < track.size(); ++i) EXPECT_NEAR(track[i].t, expected[i], 1e-9);
  EXPECT_DOUBLE_EQ(track[0].x, 0.7);
  EXPECT_EQ(finder.calls, 3);  // a picture for every sample

  // No camera among the sources: nothing.
  EXPECT_TRUE(takeFaceTracks(**reader, clock, 5, 6, &finder).isEmpty());
}

}  // namespace
}  // namespace pellavo::shorts
