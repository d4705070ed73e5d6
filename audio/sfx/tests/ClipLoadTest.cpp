// Loading sound files made by the ffmpeg tool, and the texts kit authors see.

#include "audio/sfx/ClipSamples.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace pellavo {
namespace {

// Each test gets its own temporary folder, which goes away with the fixture.
class ClipLoad : public ::testing::Test {
 protected:
  // Order matters to ffmpeg: the source must follow `-i`, and the duration and extra options must
  // stand before the output path to apply to it. A failed run is reported, but the path is still
  // returned.
  QString make(const QString& name, const QStringList& source, double seconds, QStringList extra = {}) {
    const QString path = dir.filePath(name);
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i"};
    args << source << "-t" << QString::number(seconds) << extra << path;
    EXPECT_TRUE(mediatest::runTool("ffmpeg", args).has_value()) << name.toStdString();
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(ClipLoad, AMono44kFileLoadsAsTwoEqualChannelsAt48k) {
  // Mono at 44.1 kHz makes the decoder both resample and widen to two channels.
  const QString path = make("tone.wav", {"sine=frequency=440:sample_rate=44100"}, 1.0, {"-ac", "1"});
  auto clip = loadClip(path, "tone", 0.7f, 30);
  ASSERT_TRUE(clip.ok()) << clip.failure().message.toStdString();
  EXPECT_EQ(clip.value().id, QStringLiteral("tone"));
  EXPECT_FLOAT_EQ(clip.value().gain, 0.7f);
  EXPECT_TRUE(clip.value().fromStart);
  EXPECT_FALSE(clip.value().attack.has_value());
  const auto& s = *clip.value().samples;
  // One second is 48000 frames at the output rate; the tolerance of 200 is about 4 ms.
  EXPECT_NEAR(s.frames(), 48000, 200);
  EXPECT_EQ(s.channel(0), s.channel(1));
  float peak = 0;
  for (float x : s.channel(0)) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.05f);  // the tone is there (the upmix lowers it by 3 dB)
}

// The short file lasts 0.04 s, under the 0.05 s minimum. The long one is 31.5 s, so a little
// encoder padding still reads as 31. The picture file does open but has no audio stream, and it
// must give the same text as a file that cannot be opened.
TEST_F(ClipLoad, RefusalsCarryTheirTexts) {
  QFile text(dir.filePath("notes.wav"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("these are not sound samples");
  text.close();
  struct Case {
    QString path;
    double max;
    QString message;
  } cases[] = {
      {make("short.wav", {"sine=frequency=440:sample_rate=48000"}, 0.04), 30, "the sound is empty"},
      {make("long.mp3", {"sine=frequency=440:sample_rate=48000"}, 31.5), 30, "the sound is 31 s long; at most 30 s"},
      {text.fileName(), 30, "not a readable sound file"},
      {dir.filePath("missing.wav"), 30, "not a readable sound file"},
      {make("picture.mp4", {"testsrc=size=64x64:rate=10"}, 1.0, {"-pix_fmt", "yuv420p"}), 30, "not a readable sound file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    auto clip = loadClip(c.path, "x", 1.0f, c.max);
    ASSERT_FALSE(clip.ok());
    EXPECT_EQ(clip.failure().message, c.message);
  }
}

}  // namespace
}  // namespace pellavo
