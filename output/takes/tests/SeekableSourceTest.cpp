// Reading video files whose sample tables were damaged, as an export reads
// them frame by frame: the reader stops with the reason instead of seeking
// back to a keyframe for every picture, and an undamaged file is read as
// before, played through or jumped around in.

#include "output/takes/SeekableSource.h"

#include "platform/media/Demuxer.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace pellavo;

namespace {

// Four seconds at 30 fps with a keyframe each second and B-frames, so the
// file has keyframe and composition-offset tables to damage.
QString makeClip(const QDir& dir) {
  const QString path = dir.filePath(QStringLiteral("klip.mp4"));
  const bool made = mediatest::runTool(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=4",
                                        "-c:v", "libx264", "-preset", "veryfast", "-bf", "2", "-g", "30", "-pix_fmt",
                                        "yuv420p", path})
                        .has_value();
  return made ? path : QString();
}

int64_t ticks(double seconds) { return std::llround(seconds * 90000.0); }

TEST(SeekableSource, ADamagedIndexStopsTheReadingInsteadOfSeekingAtEveryPicture) {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  const QString clip = makeClip(folder);
  ASSERT_FALSE(clip.isEmpty());
  const QString early = folder.filePath(QStringLiteral("erken.mp4"));
  const QString keyless = folder.filePath(QStringLiteral("anahtarsiz.mp4"));
  // Pictures shown thousands of seconds before the file's start.
  ASSERT_TRUE(mediatest::shiftVideoTimes(clip, early, -3000));
  // Every picture called a keyframe: a seek lands where the decoder cannot start.
  ASSERT_TRUE(mediatest::forgetKeyframes(clip, keyless));

  const struct {
    QString path;
    bool broken;
    int mostSeeks;
  } cases[] = {
      {clip, false, 1},
      {early, true, 1},
      {keyless, true, SeekableSource::kMostMissedSeeks},
  };
  for (const auto& c : cases) {
    auto source = SeekableSource::open(c.path, {}, 0);
    ASSERT_TRUE(source.ok()) << c.path.toStdString();
    // From inside a second, as a clip trimmed there is exported.
    int pictures = 0;
    for (int n = 0; n < 45; ++n) pictures += (*source)->frame(ticks(2.5 + n / 30.0)) ? 1 : 0;
    EXPECT_EQ(bool((*source)->broken()), c.broken) << c.path.toStdString();
    EXPECT_LE((*source)->seeks(), c.mostSeeks) << c.path.toStdString();
    if (c.broken) {
      EXPECT_EQ((*source)->broken()->message, Demuxer::damagedTimes().message);
      EXPECT_FALSE((*source)->frame(ticks(0.5)));
    } else {
      EXPECT_EQ(pictures, 45);
    }
  }

  // A picture that starts half a second after the sound: before it, the first
  // picture stands, without a seek for every frame.
  const QString late = folder.filePath(QStringLiteral("gec.mkv"));
  ASSERT_TRUE(mediatest::runTool(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-itsoffset",
                                  "0.5", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2", "-c:v",
                                  "libx264", "-preset", "veryfast", "-bf", "2", "-g", "30", "-pix_fmt", "yuv420p", "-c:a",
                                  "aac", late}));
  auto lateSource = SeekableSource::open(late, {}, 0);
  ASSERT_TRUE(lateSource.ok());
  for (int n = 0; n < 30; ++n) ASSERT_TRUE((*lateSource)->frame(ticks(0.3 + n / 30.0))) << n;
  EXPECT_FALSE((*lateSource)->broken());
  EXPECT_LE((*lateSource)->seeks(), 1);

  // Jumps around an undamaged file land where they aim, however many there are.
  auto source = SeekableSource::open(clip, {}, 0);
  ASSERT_TRUE(source.ok());
  std::mt19937 random(7);
  for (int n = 0; n < 40; ++n) {
    const double at = std::uniform_real_distribution<double>(0, 3.9)(random);
    ASSERT_TRUE((*source)->frame(ticks(at))) << at;
    EXPECT_NEAR(double(*(*source)->currentPTS()) / 90000.0, at, 1.0 / 30 + 1e-6) << at;
  }
  // Past the last picture that one stays, without a seek for every frame.
  const int seeks = (*source)->seeks();
  for (int n = 0; n < 30; ++n) ASSERT_TRUE((*source)->frame(ticks(4.0 + 3.5 + n / 30.0)));
  EXPECT_LE((*source)->seeks(), seeks + 1);
  EXPECT_FALSE((*source)->broken());
}

}  // namespace
