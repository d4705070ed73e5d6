// The launch sound: its clip decoded to 48 kHz stereo, and its render against
// a fake media clock.

#include "app/launchfilm/LaunchSound.h"
#include "audio/sfx/ClipSamples.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Paths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

std::shared_ptr<const ClipSamples> constantClip(int64_t frames, float value) {
  std::vector<float> left(frames, value), right(frames, -value);
  return std::make_shared<const ClipSamples>(left.data(), frames, right.data(), frames);
}

TEST(LaunchSound, TheShippedClipDecodesToStereoAt48kHz) {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath("defaults.json"), {});
  LaunchSound sound(defaults, Paths::resourcesDir());
  sound.prepare();
  ASSERT_TRUE(sound.prepared()) << "launch.m4a in " << Paths::resourcesDir().toStdString();
  // The film's 5.2 s at 48 000 frames a second (the codec's padding aside).
  EXPECT_NEAR(sound.voice()->length() / LaunchVoice::kRate, 5.2, 0.05);

  ASSERT_TRUE(defaults.set(QStringLiteral("launch.sound"), false).ok());
  LaunchSound off(defaults, Paths::resourcesDir());
  off.prepare();
  EXPECT_FALSE(off.prepared()) << "with the sound off nothing is loaded";
}

TEST(LaunchSound, RenderWaitsForTheStartPlaysFadesAndStopsAtTheEnd) {
  FakeMediaClock clock(100);
  LaunchVoice voice(constantClip(4800, 0.5f));
  voice.begin(100.01);  // 480 frames from now
  std::vector<float> out(2 * 1000);
  voice.render(out.data(), 1000, MediaClock::now());
  for (int i = 0; i < 480; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
  EXPECT_NEAR(out[2 * 480], 0.5f, 1e-3);
  EXPECT_NEAR(out[2 * 480 + 1], -0.5f, 1e-3);
  EXPECT_EQ(voice.position(), 520);

  // A skip: the gain falls to nothing over 0.2 s (9600 frames).
  clock.set(100.0 + 1000 / 48000.0);
  voice.fadeOut(MediaClock::now());
  std::vector<float> fade(2 * 2400);
  voice.render(fade.data(), 2400, MediaClock::now());
  EXPECT_NEAR(fade[0], 0.5f, 1e-3);
  EXPECT_NEAR(fade[2 * 2399], 0.5f * (1 - 2399 / 9600.0), 2e-3);
  EXPECT_LT(fade[2 * 2399], fade[2 * 1200]);

  // The clip is 4800 frames: the rest is silence, never a read past its end.
  std::vector<float> tail(2 * 4000, 1.0f);
  voice.render(tail.data(), 4000, MediaClock::now() + 2400 / 48000.0);
  EXPECT_EQ(voice.position(), 4800);
  for (int i = 4800 - 2920; i < 4000; ++i) ASSERT_EQ(tail[2 * i], 0.0f) << i;
}

TEST(LaunchSound, ARenderClosureWithoutAStartIsSilent) {
  FakeMediaClock clock(5);
  LaunchVoice voice(constantClip(480, 1.0f));
  std::vector<float> out(2 * 256, 1.0f);
  voice.render(out.data(), 256, MediaClock::now());
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace pellavo
