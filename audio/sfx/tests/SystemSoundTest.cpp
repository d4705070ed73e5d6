// System sounds against a private PulseAudio daemon: the host hears them on
// the default output, the program mix never gets them, and a sound without a
// usable file plays nothing.

#include "audio/devices/AudioInput.h"
#include "audio/devices/PulseServer.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "audio/sfx/SFX.h"
#include "audio/sfx/SystemSound.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// The loudest sample among the next `frames` frames the monitor delivers.
float peakOf(AudioInput& monitor, int64_t frames) {
  std::vector<float> block(2 * 480);
  float peak = 0;
  int64_t seen = 0;
  const bool ok = test::waitUntil(
      [&] {
        while (seen < frames && monitor.ring.available() >= 480) {
          monitor.ring.read(block.data(), 480, 0);
          for (float x : block) peak = std::max(peak, std::fabs(x));
          seen += 480;
        }
        return seen >= frames;
      },
      10);
  EXPECT_TRUE(ok) << "the monitor delivered too little";
  return peak;
}

// Waits until the monitor carries sound; false after 10 s of silence.
bool soundArrives(AudioInput& monitor) {
  std::vector<float> block(2 * 480);
  return test::waitUntil(
      [&] {
        while (monitor.ring.available() >= 480) {
          monitor.ring.read(block.data(), 480, 0);
          for (float x : block)
            if (std::fabs(x) > 0.02f) return true;
        }
        return false;
      },
      10);
}

TEST(SystemSound, HeardLocallyNeverInTheProgramAndSilentWithoutItsFile) {
  for (const char* name : {"Glass", "Pop"})
    ASSERT_TRUE(QFile::exists(QDir(SystemSound::themeFolder()).filePath(SystemSound::fileOf(QLatin1String(name)))))
        << name << ": install sound-theme-freedesktop (scripts/packages.txt)";

  QString why;
  auto daemon = PulseDaemon::start(&why);
  ASSERT_TRUE(daemon) << why.toStdString();
  ASSERT_TRUE(daemon->warmUp());
  PulseServer::shared().start();
  ASSERT_TRUE(test::waitUntil([] { return findAudioDevice(QStringLiteral("desktop.monitor")).has_value(); }));
  AudioInput monitor;
  monitor.processor.lowCut = false;
  ASSERT_TRUE(monitor.start(*findAudioDevice(QStringLiteral("desktop.monitor"))));

  SFX sfx;
  sfx.volume = 1.0f;

  // Nothing to play: each of these answers false and the output stays silent.
  QTemporaryDir empty;
  QTemporaryDir broken;
  QFile junk(QDir(broken.path()).filePath(SystemSound::fileOf(QStringLiteral("Glass"))));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  SystemSound missing(sfx, empty.path());
  SystemSound unreadable(sfx, broken.path());
  SystemSound theme(sfx);
  EXPECT_FALSE(missing.play(QStringLiteral("Glass")));
  EXPECT_FALSE(unreadable.play(QStringLiteral("Glass")));
  EXPECT_FALSE(theme.play(QStringLiteral("Ping")));
  EXPECT_FALSE(theme.play(QString()));
  sfx.syncLocal();
  monitor.ring.clear();
  EXPECT_LT(peakOf(monitor, 24000), 0.001f);

  for (const QString& name : {QStringLiteral("Glass"), QStringLiteral("Pop"), QStringLiteral("Glass")}) {
    SCOPED_TRACE(name.toStdString());
    monitor.ring.clear();
    ASSERT_TRUE(theme.play(name));
    EXPECT_TRUE(soundArrives(monitor));
    // The program's share of the effects stays empty.
    EXPECT_EQ(sfx.playingCount(), 0);
    std::vector<float> program(2 * 4800, 0.0f);
    sfx.mixInto(program.data(), 4800);
    EXPECT_TRUE(std::all_of(program.begin(), program.end(), [](float x) { return x == 0.0f; }));
  }

  // A file that appears later is found then.
  QFile::copy(QDir(SystemSound::themeFolder()).filePath(SystemSound::fileOf(QStringLiteral("Pop"))),
              QDir(empty.path()).filePath(SystemSound::fileOf(QStringLiteral("Pop"))));
  EXPECT_TRUE(missing.play(QStringLiteral("Pop")));
  sfx.syncLocal();
  monitor.stop();
}

}  // namespace
}  // namespace pellavo
