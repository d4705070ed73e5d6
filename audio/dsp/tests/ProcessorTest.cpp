#include "audio/dsp/ChannelProcessor.h"
#include "audio/dsp/MasterProcessor.h"
#include "audio/testing/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace pellavo {
namespace {

using namespace testsignals;

// Runs one second of a sine through a fresh processor in 480-frame blocks and
// reports the output level of each side over the last half, relative to the
// input level (dB).
struct LevelCase {
  const char* name;
  std::function<void(ChannelProcessor&)> configure;
  double hz;
  bool inLeft, inRight;
  double expectLeftDb, expectRightDb;  // below -100 means silence
  double tolerance;
};

TEST(ChannelProcessor, LevelsTable) {
  const LevelCase cases[] = {
      {"defaults pass 1 kHz unchanged", [](ChannelProcessor&) {}, 1000, true, true, 0, 0, 0.1},
      // Second-order high-pass at 90 Hz, Q 0.707: about -14 dB at 40 Hz.
      {"low cut attenuates 40 Hz", [](ChannelProcessor&) {}, 40, true, true, -14.2, -14.2, 0.6},
      {"low cut off passes 40 Hz", [](ChannelProcessor& p) { p.lowCut = false; }, 40, true, true, 0, 0, 0.1},
      {"gain +6 dB", [](ChannelProcessor& p) { p.gainDb = 6; }, 1000, true, true, 6, 6, 0.1},
      {"muted", [](ChannelProcessor& p) { p.muted = true; }, 1000, true, true, -200, -200, 0},
      {"pan right silences the left", [](ChannelProcessor& p) { p.pan = 1; }, 1000, true, true, -200, 0, 0.1},
      {"pan -0.5 halves the right", [](ChannelProcessor& p) { p.pan = -0.5f; }, 1000, true, true, 0, -6.02, 0.1},
      {"mono from left with sound only on the right",
       [](ChannelProcessor& p) { p.monoSource = 0; }, 1000, false, true, -200, -200, 0},
      {"mono from right copies it to both sides",
       [](ChannelProcessor& p) { p.monoSource = 1; }, 1000, false, true, 0, 0, 0.1},
  };
  constexpr int64_t kBlock = 480;
  constexpr double kAmp = 0.5;  // -6 dBFS
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelProcessor p;
    c.configure(p);
    std::vector<float> all;
    for (int64_t start = 0; start < 48000; start += kBlock) {
      std::vector<float> block(2 * kBlock);
      sine(block.data(), kBlock, c.hz, kAmp, start, c.inLeft, c.inRight);
      p.process(block.data(), kBlock);
      all.insert(all.end(), block.begin(), block.end());
    }
    const double in = kAmp / std::sqrt(2.0);
    const double left = db(rms(all.data(), 24000, 48000, 0) / in);
    const double right = db(rms(all.data(), 24000, 48000, 1) / in);
    if (c.expectLeftDb < -100) EXPECT_LT(left, -100);
    else EXPECT_NEAR(left, c.expectLeftDb, c.tolerance);
    if (c.expectRightDb < -100) EXPECT_LT(right, -100);
    else EXPECT_NEAR(right, c.expectRightDb, c.tolerance);
  }
}

// Feeds one frame at a time so that every per-sample coefficient shows.
void feed(ChannelProcessor& p, float value, int frames, const std::function<void(int)>& after = {}) {
  for (int i = 0; i < frames; ++i) {
    float f[2] = {value, value};
    p.process(f, 1);
    if (after) after(i);
  }
}

TEST(ChannelProcessor, GateClosesSlowlyAndOpensFast) {
  ChannelProcessor p;
  p.lowCut = false;
  p.gate = true;
  p.gateDb = -50;
  feed(p, 0.1f, 4800);  // -20 dBFS: open
  EXPECT_NEAR(p.gateGain, 1.0f, 1e-6);
  EXPECT_TRUE(p.gateOpen.load());

  // Silence: the detector releases until it is below the threshold, then the
  // gate closes by 0.0004 of the distance per sample.
  float previous = p.gateGain;
  int closingSteps = 0;
  bool sawClosed = false;
  feed(p, 0.0f, 6000, [&](int) {
    if (p.gateGain < previous) {
      ASSERT_NEAR(p.gateGain / previous, 1.0f - 0.0004f, 1e-6);
      ++closingSteps;
    }
    ASSERT_EQ(p.gateOpen.load(), p.gateGain > 0.5f);
    sawClosed = sawClosed || !p.gateOpen.load();
    previous = p.gateGain;
  });
  EXPECT_GT(closingSteps, 1700);
  EXPECT_TRUE(sawClosed);

  // Sound above the threshold again: the detector's attack crosses it within
  // a few samples, then the gate opens by 0.01 of the distance per sample.
  const float closed = p.gateGain;
  feed(p, 0.1f, 3);
  float g = p.gateGain;
  EXPECT_GT(g, closed);
  feed(p, 0.1f, 1);
  EXPECT_NEAR(1.0f - p.gateGain, (1.0f - g) * (1.0f - 0.01f), 1e-6);
}

TEST(ChannelProcessor, CompressorSettlesOnItsCurve) {
  ChannelProcessor p;
  p.lowCut = false;
  p.comp = true;
  p.compDb = -20;
  p.compRatio = 3;
  std::vector<float> block(2 * 480, 1.0f);  // steady full scale
  for (int i = 0; i < 100; ++i) {
    std::fill(block.begin(), block.end(), 1.0f);
    p.process(block.data(), 480);
  }
  const float wanted = std::pow(10.0f, (1.0f / 3.0f - 1.0f));  // (1/0.1)^(1/3-1)
  const float makeUp = std::pow(10.0f, (2.0f / 3.0f) * -20.0f * 0.5f / -20.0f);
  EXPECT_NEAR(wanted, 0.215f, 0.001f);
  EXPECT_NEAR(makeUp, 2.154f, 0.001f);
  EXPECT_NEAR(p.compGain, wanted, 1e-4);
  EXPECT_NEAR(block[0], wanted * makeUp, 1e-3);
  EXPECT_NEAR(p.reductionDb.load(), -13.33f, 0.02f);

  // Switched off, the stage freezes its state and the meter reads 0.
  p.comp = false;
  p.process(block.data(), 480);
  EXPECT_NEAR(p.compGain, wanted, 1e-4);
  EXPECT_EQ(p.reductionDb.load(), 0.0f);
}

TEST(ChannelProcessor, ZeroRatioCannotAmplifyWithoutBound) {
  ChannelProcessor p;
  p.lowCut = false;
  p.comp = true;
  p.compRatio = 0;
  std::vector<float> block(2 * 480, 1.0f);
  for (int i = 0; i < 20; ++i) p.process(block.data(), 480);
  for (float v : block) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
}

TEST(ChannelProcessor, PeakHoldDecaysPerBlock) {
  ChannelProcessor p;
  p.lowCut = false;
  std::vector<float> block(2 * 480, 0.5f);
  p.process(block.data(), 480);
  float last = p.peakDb.load();
  EXPECT_NEAR(last, db(0.5), 1e-3);
  for (int i = 0; i < 200; ++i) {
    std::fill(block.begin(), block.end(), 0.0f);
    p.process(block.data(), 480);
    const float now = p.peakDb.load();
    if (last > -120 + 1.5f) {
      ASSERT_NEAR(now - last, 20 * std::log10(0.85f), 1e-3);
    }
    last = now;
  }
  EXPECT_NEAR(last, -120.0f, 1e-3);
  // An empty block still decays the hold and leaves the reduction at 0.
  p.comp = true;
  p.process(block.data(), 0);
  EXPECT_EQ(p.reductionDb.load(), 0.0f);
}

TEST(MasterProcessor, LimiterCeilingAndRelease) {
  MasterProcessor m;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> loud(-4.0f, 4.0f);
  std::vector<float> block(2 * 4800);
  for (auto& v : block) v = loud(rng);
  m.process(block.data(), 4800);
  for (float v : block) ASSERT_LE(std::fabs(v), MasterProcessor::kCeiling);

  // A single full-scale sample drops the gain at once; then it recovers by
  // 0.0005 of the distance to 1 per sample.
  MasterProcessor fresh;
  std::vector<float> one(2 * 3, 0.0f);
  one[0] = 1.0f;
  fresh.process(one.data(), 1);
  EXPECT_FLOAT_EQ(fresh.gain, MasterProcessor::kCeiling);
  EXPECT_FLOAT_EQ(one[0], MasterProcessor::kCeiling);
  float g = fresh.gain;
  fresh.process(one.data() + 2, 1);
  EXPECT_FLOAT_EQ(fresh.gain, g + (1 - g) * 0.0005f);
  EXPECT_NEAR(fresh.reductionDb.load(), 20 * std::log10(fresh.gain), 1e-4);  // the minimum of this block
}

TEST(MasterProcessor, GainMuteAndLimiterOff) {
  MasterProcessor m;
  m.limiter = false;
  m.gainDb = 6;
  std::vector<float> block(2 * 10, 0.5f);
  m.process(block.data(), 10);
  EXPECT_NEAR(block[0], 0.5f * std::pow(10.0f, 6.0f / 20.0f), 1e-5);  // above the ceiling: no limiter
  EXPECT_EQ(m.reductionDb.load(), 0.0f);
  m.muted = true;
  m.process(block.data(), 10);
  EXPECT_EQ(block[5], 0.0f);
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// Runs `blocks` blocks of a 300 Hz sine through the processor; returns the last block.
std::vector<float> runSine(ChannelProcessor& p, int blocks, int& phase) {
  std::vector<float> block(2 * 480);
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < 480; ++i, ++phase) block[2 * i] = block[2 * i + 1] = 0.3f * std::sin(6.2831853f * 300 * phase / 48000);
    p.process(block.data(), 480);
  }
  return block;
}

TEST(ChannelProcessor, VoiceEffectRunsOnlyOnChannelsThatTakeItAndFadesOut) {
  ChannelProcessor plain;
  ChannelProcessor voiced;
  plain.lowCut = false;
  voiced.lowCut = false;
  const auto voice = std::make_shared<VoiceFX>();
  voiced.setVoice(voice);
  voice->set(VoiceFX::Settings{0, 1, 0});  // full robot, held
  int a = 0;
  int b = 0;
  const auto dry = runSine(plain, 50, a);
  const auto wet = runSine(voiced, 50, b);
  double difference = 0;
  for (size_t i = 0; i < dry.size(); ++i) difference = std::max(difference, double(std::fabs(dry[i] - wet[i])));
  EXPECT_GT(difference, 0.1);
  EXPECT_EQ(plain.voiceUnit.wet, 0.0f);
  voice->set(std::nullopt);
  // After the effect ends the channel fades back to its dry sound.
  const auto back = runSine(voiced, 50, b);
  const auto same = runSine(plain, 50, a);
  for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back[i], same[i], 1e-3) << i;
  EXPECT_LE(voiced.voiceUnit.wet, VoiceUnit::kSilentWet);
}

}  // namespace
}  // namespace pellavo
