/*
 * Checks how background plates are learned from a camera, marked as moved, stored on disk and read
 * back. A scripted camera and a fake clock replace real time: a test asks for a learning, steps
 * the clock and calls drain() after the steps, so that queued work has run before the result is
 * read. The camera is started after the three countdown seconds, which puts the first captured
 * picture at a known moment.
 */
#include "vision/matte/MattePlate.h"

#include "platform/MediaClock.h"
#include "support/JsonFile.h"
#include "test/support/LogCapture.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo::matte {
namespace {

// Makes an opaque 8 × 6 checkerboard of v and v + 1 with equal colour bytes, so 100 gives greys of
// 100 and 101.
PixelBufferRef frame(uint8_t v) {
  auto b = PixelBuffer::make(8, 6, PixelFormat::bgra);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = b->row(y) + 4 * x;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(v + ((x + y) % 2));
      p[3] = 255;
    }
  return b;
}

// A camera whose picture changes `distinct` times, `period` seconds apart,
// from the moment `start` is set.
struct Camera {
  FakeMediaClock& clock;
  int distinct;
  double period;
  std::optional<double> start;
  std::optional<FrameStore::Frame> operator()(const QString&) const {
    if (!start) return std::nullopt;
    // Counts whole periods since start and holds at the last picture. With 8 pictures 0.75 s
    // apart, 2.0 s gives floor(2.67) = 2, and from 5.25 s on the number stays 7, like a feed that
    // has stopped.
    const int k = std::min(distinct - 1, static_cast<int>(std::floor((clock.now() - *start) / period)));
    if (k < 0 || distinct == 0) return std::nullopt;
    // The pixels are the same for every k. A new picture differs by its time alone, and that time
    // repeats until the next period begins.
    return FrameStore::Frame{frame(100), *start + k * period};
  }
};

// Runs a learning on the fake clock: the countdown, then the capture in 25 ms ticks.
void runLearning(MattePlate& plates, FakeMediaClock& clock, Camera& camera, const QString& source) {
  plates.learn(source);
  plates.drain();
  for (int i = 0; i < 3; ++i) {
    clock.advance(1);
    plates.drain();
  }
  camera.start = clock.now();
  // 260 ticks of 25 ms make 6.5 s, which outlasts the six-second capture, so the learning ends
  // even when too few pictures came.
  for (int i = 0; i < 260; ++i) {
    clock.advance(0.025);
    plates.drain();
  }
}

// The camera refers to the clock and the plates' callback holds this object's address. The clock
// must therefore stay declared before the camera and the plates last, so that they are destroyed
// first, and a Fixture must not be copied or moved.
struct Fixture {
  QTemporaryDir dir;
  FakeMediaClock clock;
  Camera camera{clock, 8, 0.75, std::nullopt};
  std::shared_ptr<MattePlate> plates;
  Fixture() {
    plates = std::make_shared<MattePlate>(dir.path(), [this](const QString& id) { return camera(id); });
  }
};

TEST(MattePlateTest, EightFramesInSixSecondsGiveAPlateSevenDoNot) {
  // The eighth picture comes at 7 × 0.75 = 5.25 s, within the six seconds; with seven the last one
  // comes at 4.5 s. Each round has its own directory, so a plate from the round before can't be
  // found.
  for (int distinct : {8, 7, 1}) {
    Fixture f;
    test::LogCapture log;
    f.camera.distinct = distinct;
    f.camera.period = distinct == 1 ? 100 : 0.75;  // 1: a frozen feed
    const QString cam = QStringLiteral("av:cam");
    runLearning(*f.plates, f.clock, f.camera, cam);
    const auto plate = f.plates->plate(cam);
    EXPECT_EQ(plate.has_value(), distinct >= 8) << distinct;
    EXPECT_EQ(log.contains(QStringLiteral("arka plan öğrenilemedi: kameradan görüntü gelmiyor")), distinct < 8);
    EXPECT_EQ(f.plates->status(cam).kind, distinct >= 8 ? PlateStatus::Kind::ready : PlateStatus::Kind::none);
    if (plate) {
      EXPECT_EQ(plate->width, 8);
      EXPECT_EQ(plate->height, 6);
      EXPECT_EQ(f.plates->generation(), 1);
    }
  }
}

TEST(MattePlateTest, LearningTwiceStartsOneAndCountsDown) {
  Fixture f;
  const QString cam = QStringLiteral("av:cam");
  f.plates->learn(cam);
  f.plates->learn(cam);
  f.plates->drain();
  EXPECT_EQ(f.plates->status(cam), (PlateStatus{PlateStatus::Kind::countdown, 3, 0, {}}));
  f.clock.advance(1);
  f.plates->drain();
  EXPECT_EQ(f.plates->status(cam).seconds, 2);
  f.clock.advance(1);
  f.plates->drain();
  EXPECT_EQ(f.plates->status(cam).seconds, 1);
  f.clock.advance(1);
  f.plates->drain();
  f.camera.start = f.clock.now();
  for (int i = 0; i < 260; ++i) {
    f.clock.advance(0.025);
    f.plates->drain();
  }
  EXPECT_EQ(f.plates->generation(), 1);  // one learning, one change
}

TEST(MattePlateTest, NoiseFromTheLumaDifference) {
  // The outer inputs pin the limits, 0.002 at the bottom and 0.08 at the top; the middle one lies
  // between them and is scaled from 0.04 to 0.05.
  EXPECT_FLOAT_EQ(MattePlate::noiseFromDifference(0.0008), 0.002f);
  EXPECT_FLOAT_EQ(MattePlate::noiseFromDifference(0.04), 0.05f);
  EXPECT_FLOAT_EQ(MattePlate::noiseFromDifference(0.2), 0.08f);
}

TEST(MattePlateTest, MovedMarkAboveThirtyPercentOnce) {
  Fixture f;
  test::LogCapture log;
  const QString cam = QStringLiteral("av:cam");
  runLearning(*f.plates, f.clock, f.camera, cam);
  ASSERT_TRUE(f.plates->plate(cam));
  // Exactly 0.3 still counts as unmoved; the mark needs a larger share.
  f.plates->reportDifference(cam, 0.3);
  EXPECT_TRUE(f.plates->plate(cam));
  f.plates->reportDifference(cam, 0.31);
  f.plates->reportDifference(cam, 0.5);
  EXPECT_FALSE(f.plates->plate(cam));
  EXPECT_EQ(f.plates->status(cam).kind, PlateStatus::Kind::moved);
  EXPECT_EQ(log.count(QStringLiteral("av:cam: arka planın %31'i referanstan farklı, kamera oynamış")), 1);
  // The learning made generation 1 and the mark generation 2. The report of 0.5 on a plate already
  // marked adds no change.
  EXPECT_EQ(f.plates->generation(), 2);
  f.plates->trustAgain(cam);
  EXPECT_TRUE(f.plates->plate(cam));

  // A restart reads the files back and forgets the moved mark.
  f.plates->reportDifference(cam, 0.9);
  // This camera gives no pictures, so the plate can come from the stored files alone.
  MattePlate again(f.dir.path(), [](const QString&) { return std::nullopt; });
  const auto read = again.plate(cam);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 8);
  EXPECT_FALSE(read->image.isEmpty());

  f.plates->forget(cam);
  EXPECT_FALSE(f.plates->plate(cam));
  EXPECT_FALSE(QFile::exists(f.dir.path() + QStringLiteral("/av_cam.json")));
}

TEST(MattePlateTest, FileNamesAndDefaults) {
  QTemporaryDir dir;
  MattePlate plates(dir.path(), [](const QString&) { return std::nullopt; });
  EXPECT_EQ(plates.plateURL(QStringLiteral("av:ABC-123")), dir.path() + QStringLiteral("/av_ABC_123"));

  // A plate without "noise" and "date": noise 0.01, the date 1970-01-01.
  const QString base = dir.path() + QStringLiteral("/av_a_b");
  QImage image(4, 2, QImage::Format_RGBA8888);
  image.fill(Qt::gray);
  ASSERT_TRUE(image.save(base + QStringLiteral(".png")));
  QFile json(base + QStringLiteral(".json"));
  ASSERT_TRUE(json.open(QIODevice::WriteOnly));
  json.write(R"({"width":4,"height":2,"source":"av:a-b"})");
  // Closing flushes the buffered text to disk before plate() reads it.
  json.close();
  const auto p = plates.plate(QStringLiteral("av:a-b"));
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(p->noise, 0.01f);
  EXPECT_EQ(p->date.toMSecsSinceEpoch(), 0);
  // Another source with the same plain name gets a name of its own.
  const QString other = plates.plateURL(QStringLiteral("av:a_b"));
  // "av:a_b" also turns into av_a_b, but the JSON there names "av:a-b" as its source. The newcomer
  // gets a dash and eight more characters, hence the 9 below, and is not handed the other source's
  // plate.
  EXPECT_TRUE(other.startsWith(base + QLatin1Char('-')));
  EXPECT_EQ(other.size(), base.size() + 9);
  EXPECT_FALSE(plates.plate(QStringLiteral("av:a_b")));
}

}  // namespace
}  // namespace pellavo::matte
