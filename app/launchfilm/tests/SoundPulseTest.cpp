// The launch sound against a private PulseAudio daemon: the chime reaches the
// default output, and with the sound off no stream ever opens.

#include "app/launchfilm/LaunchSound.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "audio/testing/TestSignals.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Paths.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace pellavo {
namespace {

// The floats recorded so far from the null sink's monitor.
std::vector<float> recorded(QProcess& parec, QByteArray& bytes) {
  bytes += parec.readAllStandardOutput();
  std::vector<float> out(static_cast<size_t>(bytes.size()) / sizeof(float));
  std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
  return out;
}

TEST(LaunchSoundPulse, TheChimeReachesTheDefaultOutputOnlyWhenTheSoundIsOn) {
  QString why;
  auto daemon = PulseDaemon::start(&why);
  ASSERT_TRUE(daemon) << why.toStdString();
  ASSERT_TRUE(daemon->warmUp());
  QTemporaryDir dir;

  // The warm-up's own stream of silence stays; nothing may join it.
  const auto streams = [&] {
    QByteArray list;
    EXPECT_TRUE(daemon->run(QStringLiteral("pactl"),
                            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &list));
    return list.trimmed().split('\n').size();
  };
  const auto before = streams();
  Defaults off(dir.filePath("off.json"), {});
  ASSERT_TRUE(off.set(QStringLiteral("launch.sound"), false).ok());
  LaunchSound silent(off, Paths::resourcesDir());
  silent.prepare();
  EXPECT_FALSE(silent.prepared());
  silent.play(MediaClock::now());
  EXPECT_EQ(streams(), before) << "no stream with the sound off";

  auto parec = daemon->launch(QStringLiteral("parec"),
                              {QStringLiteral("-d"), QStringLiteral("desktop.monitor"),
                               QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                               QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
  ASSERT_TRUE(parec);
  Defaults on(dir.filePath("on.json"), {});
  LaunchSound sound(on, Paths::resourcesDir());
  sound.prepare();
  ASSERT_TRUE(sound.prepared());
  sound.play(MediaClock::now() + 0.06);

  // The swell under the mark and then the first bell (2.4 s into the clip).
  QByteArray bytes;
  double loudest = 0;
  const bool heard = test::waitUntil(
      [&] {
        QCoreApplication::processEvents();
        parec->waitForReadyRead(50);
        const auto s = recorded(*parec, bytes);
        const int64_t frames = static_cast<int64_t>(s.size() / 2);
        for (int64_t from = 0; from + 4800 <= frames; from += 4800)
          loudest = std::max(loudest, testsignals::rms(s.data(), from, from + 4800, 0));
        return loudest > 0.05;
      },
      10);
  EXPECT_TRUE(heard) << "loudest 0.1 s block: " << loudest;
  EXPECT_EQ(streams(), before + 1) << "the sound's own stream, beside the silence";
  parec->kill();
  parec->waitForFinished();
}

}  // namespace
}  // namespace pellavo
