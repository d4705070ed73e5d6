// Local listening against a private PulseAudio daemon: effects and beds played
// locally reach the default output.

#include "audio/devices/AudioInput.h"
#include "audio/devices/PulseServer.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "audio/sfx/SFX.h"
#include "audio/testing/TestSignals.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

using namespace testsignals;

Clip toneClip(const QString& id, double hz, double seconds) {
  const auto frames = int64_t(48000 * seconds);
  const auto block = sineBlock(frames, hz, 0.5);
  std::vector<float> mono(frames);
  for (int64_t i = 0; i < frames; ++i) mono[i] = block[2 * i];
  return Clip{id, std::make_shared<const ClipSamples>(mono.data(), frames, mono.data(), frames), 1.0f, true, {}};
}

// Waits for sound on the monitor and answers 0.5 s of it from 50 ms after its start.
std::vector<float> heard(AudioInput& monitor) {
  std::vector<float> got;
  int64_t onset = -1;
  std::vector<float> block(2 * 4800);
  const bool ok = test::waitUntil(
      [&] {
        while (monitor.ring.available() >= 4800) {
          monitor.ring.read(block.data(), 4800, 0);
          got.insert(got.end(), block.begin(), block.end());
        }
        for (int64_t i = 0; onset < 0 && i < int64_t(got.size() / 2); ++i)
          if (std::fabs(got[2 * i]) > 0.05f) onset = i;
        return onset >= 0 && int64_t(got.size() / 2) > onset + 2400 + 24000;
      },
      10);
  if (!ok) return std::vector<float>(2 * 24000, 0.0f);
  return std::vector<float>(got.begin() + 2 * (onset + 2400), got.begin() + 2 * (onset + 2400 + 24000));
}

// Waits for 100 ms of quiet on the monitor: what played before has drained
// out of the server's buffers, however late a loaded machine plays them.
bool drained(AudioInput& monitor) {
  std::vector<float> block(2 * 4800);
  return test::waitUntil(
      [&] {
        while (monitor.ring.available() >= 4800) {
          monitor.ring.read(block.data(), 4800, 0);
          if (std::all_of(block.begin(), block.end(), [](float x) { return std::fabs(x) < 0.01f; })) return true;
        }
        return false;
      },
      10);
}

TEST(LocalListening, EffectsAndBedsPlayOnTheDefaultOutput) {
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
  sfx.play(toneClip("program only", 500, 1.0));  // not played locally
  sfx.syncLocal();
  sfx.playLocally = true;
  sfx.play(toneClip("ding", 1500, 2.0));
  const auto effect = heard(monitor);
  EXPECT_NEAR(steadyTone(effect.data(), 24000, 1500), 0.5, 0.05);
  EXPECT_LT(steadyTone(effect.data(), 24000, 500), 0.01) << "an effect played before is not played locally";

  // The bed is measured from its own start, not from the stopped effect's
  // last buffered sound.
  sfx.stop();
  sfx.syncLocal();
  ASSERT_TRUE(drained(monitor)) << "the stopped effect still plays";
  sfx.bed("music", {toneClip("loop", 800, 0.5)}, true, 0.01, 0.01, true);
  sfx.syncLocal();
  const auto bed = heard(monitor);
  EXPECT_NEAR(steadyTone(bed.data(), 24000, 800), 0.5, 0.05);
  sfx.bed("music", {}, false, 0.01, 0.01);
  sfx.syncLocal();
  monitor.stop();
}

}  // namespace
}  // namespace pellavo
