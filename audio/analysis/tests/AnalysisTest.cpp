// The scope taps and the analyser, on a fake clock.

#include "audio/analysis/AudioAnalyzer.h"
#include "audio/analysis/AudioScope.h"
#include "audio/analysis/RealFFT.h"
#include "platform/MediaClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace pellavo {
namespace {

std::vector<float> stereo(const std::vector<float>& left, const std::vector<float>& right) {
  std::vector<float> out(2 * left.size());
  for (size_t i = 0; i < left.size(); ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return out;
}

std::vector<float> tone(double hz, float amplitude, int frames) {
  std::vector<float> s(frames);
  for (int i = 0; i < frames; ++i) s[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / 48000));
  return s;
}

std::vector<float> noise(float amplitude, int frames, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> u(-amplitude, amplitude);
  std::vector<float> s(frames);
  for (auto& x : s) x = u(random);
  return s;
}

// Equal channels survive the fold unchanged, as (x + x) / 2 = x, so a test knows exactly what the
// ring holds.
void writeMono(ScopeTap& tap, const std::vector<float>& mono) {
  const auto block = stereo(mono, mono);
  tap.write(block.data(), static_cast<int64_t>(mono.size()));
}

TEST(ScopeTaps, GatherSumsRecentTapsAndDropsStaleAndGoneOnes) {
  FakeMediaClock time;
  AudioScope scope;
  auto a = scope.makeTap();
  auto b = scope.makeTap();
  const auto block = stereo({1.0f, 0.5f, 0.25f}, {0.0f, 0.5f, 0.75f});
  a->write(block.data(), 3);
  EXPECT_EQ(a->written(), 3);
  EXPECT_DOUBLE_EQ(a->lastWrite(), 1000.0);
  b->write(block.data(), 3);
  scope.registerTap(b);  // listed again, as a channel that rejoins the mix: still one tap

  // Starts at 9 so that a gather that failed to clear the buffer would show up.
  std::vector<float> dst(3, 9.0f);
  EXPECT_EQ(scope.gather(3, dst.data()), 2);
  EXPECT_EQ(dst, (std::vector<float>{1.0f, 1.0f, 1.0f}));  // two taps of the mono fold 0.5, 0.5, 0.5

  time.advance(0.2);
  a->write(block.data(), 3);
  time.advance(0.15);  // b last wrote 0.35 s ago, a 0.15 s ago
  EXPECT_EQ(scope.gather(3, dst.data()), 1);
  EXPECT_EQ(dst, (std::vector<float>{0.5f, 0.5f, 0.5f}));

  // This was the last strong reference, so the weak entry no longer locks, though it stays listed
  // until another registration.
  a.reset();  // the channel goes away
  EXPECT_EQ(scope.gather(3, dst.data()), 0);
  EXPECT_EQ(dst, (std::vector<float>(3, 0.0f)));
}

// Writing 5000 samples to a ring of 4096 overwrites the first 904, so the oldest one left has the
// value 904.
TEST(ScopeTaps, TheRingKeepsTheLatestSamples) {
  FakeMediaClock time;
  AudioScope scope;
  auto tap = scope.makeTap();
  std::vector<float> ramp(5000);
  for (int i = 0; i < 5000; ++i) ramp[i] = static_cast<float>(i);
  writeMono(*tap, ramp);
  std::vector<float> dst(4096);
  ASSERT_EQ(scope.gather(4096, dst.data()), 1);
  EXPECT_EQ(dst.front(), 904.0f);
  EXPECT_EQ(dst.back(), 4999.0f);
}

TEST(RealFFTPower, AToneLandsInItsBin) {
  RealFFT fft(2048);
  std::vector<float> power(1024);
  for (int bin : {1, 37, 100, 511, 900}) {
    SCOPED_TRACE(bin);
    // A bin-centred frequency completes whole cycles in 2048 samples, so the energy stays in one
    // bin without a window.
    const auto s = tone(bin * 48000.0 / 2048, 1.0f, 2048);
    fft.power(s.data(), power.data());
    const auto peak = std::max_element(power.begin() + 1, power.end()) - power.begin();
    EXPECT_EQ(peak, bin);
    EXPECT_NEAR(power[bin], 1024.0f * 1024.0f, 1e3f);  // (n/2)² for a unit sine
    // Looks five bins away, upwards for bin 1 because 1 - 5 would fall before the array.
    EXPECT_LT(power[bin > 10 ? bin - 5 : bin + 5], 1.0f);
  }
}

TEST(Analyzer, BandEdgesRunFrom40HzTo16kHz) {
  AudioAnalyzer analyzer{nullptr};
  const auto& e = analyzer.edges();
  // Bands down here are narrower than the 23.4 Hz bins, so edges repeat; the top edge is 16000 /
  // 23.4375 = 682.7, cut to 682.
  EXPECT_EQ(std::vector<int>(e.begin(), e.begin() + 8), (std::vector<int>{1, 1, 2, 2, 2, 3, 3, 4}));
  EXPECT_EQ(std::vector<int>(e.end() - 4, e.end()), (std::vector<int>{469, 531, 602, 682}));
}

// One analyser per test and one tap it hears; the clock is fake so the tap
// stays active between calls.
class AnalyzerOnATap : public ::testing::Test {
 protected:
  // Members are built in this order, so the scope exists before the tap and the analyser that need
  // it.
  FakeMediaClock time;
  std::shared_ptr<AudioScope> scope = std::make_shared<AudioScope>();
  std::shared_ptr<ScopeTap> tap = scope->makeTap();
  AudioAnalyzer analyzer{scope};
  // A block of 2048 samples fills the whole window, so nothing of the previous step remains in it.
  AudioAnalyzer::Bands step(const std::vector<float>& mono) {
    writeMono(*tap, mono);
    time.advance(1.0 / 60);
    return analyzer.analyze();
  }
};

TEST_F(AnalyzerOnATap, SilenceDecaysEverythingAtItsRates) {
  AudioAnalyzer::Bands last;
  for (int i = 0; i < 10; ++i) last = step(noise(0.5f, 2048));
  ASSERT_GT(last.level, 0.5f);
  // The last write is now 0.3 s plus one 1/60 s step old, past the limit, so the target is zero:
  // per call the level keeps 1 - 0.12 = 0.88 and a band 1 - 0.22 = 0.78.
  time.advance(AudioScope::kActiveWindow);  // the channel has stopped
  struct Expect {
    float level, band;
  } rates{0.88f, 0.78f};
  for (int i = 0; i < 5; ++i) {
    const auto next = analyzer.analyze();
    EXPECT_EQ(analyzer.activeTaps(), 0);
    EXPECT_NEAR(next.level, last.level * rates.level, 1e-5f);
    for (int band : {0, 20, 47}) EXPECT_NEAR(next.spectrum[band], last.spectrum[band] * rates.band, 1e-5f);
    last = next;
  }
}

TEST_F(AnalyzerOnATap, AVeryQuietWindowGivesNothingButMovesTheCeilings) {
  const auto quiet = tone(1000, 0.0001f, 2048);  // -83 dBFS RMS
  AudioAnalyzer::Bands b = step(quiet);
  EXPECT_EQ(analyzer.activeTaps(), 1);
  EXPECT_LT(analyzer.rawDb(), -70.0f);
  EXPECT_EQ(b.level, 0.0f);
  for (float v : b.spectrum) EXPECT_EQ(v, 0.0f);
  // The 1 kHz band's own ceiling followed the tone: a louder tone then reads
  // against it, not against the initial -60 dB.
  const auto loud = tone(1000, 0.5f, 2048);
  b = step(loud);
  // An RMS of about -9 dB gives a level target of 1, and one call covers 0.6 of the way from 0.
  EXPECT_GT(b.level, 0.5f);
  EXPECT_GT(*std::max_element(b.spectrum.begin(), b.spectrum.end()), 0.5f);
}

TEST_F(AnalyzerOnATap, ABurstAfterSilenceIsAnOnsetThatDecays) {
  for (int i = 0; i < 20; ++i) step(std::vector<float>(2048, 0.0f));
  const auto burst = noise(0.5f, 2048);
  auto b = step(burst);
  EXPECT_GT(b.onset, 0.9f);
  float onset = b.onset;
  for (int i = 0; i < 4; ++i) {
    b = step(burst);  // the same window again: no new flux
    EXPECT_NEAR(b.onset, onset * 0.68f, 1e-5f);
    onset = b.onset;
  }
}

TEST_F(AnalyzerOnATap, ASteadyToneSettlesToNoOnset) {
  const auto steady = tone(440, 0.3f, 2048);
  AudioAnalyzer::Bands b;
  // The first call is an onset; 39 further decays by 0.68 leave almost nothing. The window is the
  // same block each time, so no seam between blocks adds flux.
  for (int i = 0; i < 40; ++i) b = step(steady);
  EXPECT_LT(b.onset, 0.01f);
  EXPECT_GT(b.b[0] + b.b[1], b.b[3]) << "a 440 Hz tone sits in the lower bands";
}

TEST(AnalyzerDemo, TheLevelPeaksOnEveryBeatAndTheFirstBandFollowsTheKick) {
  // At these times the swell stays above 0; a quarter second after the beat the kick has dropped
  // from 1 to e^-3.5, about 0.03.
  for (double beat : {10.0, 10.5, 11.0, 11.5}) {
    SCOPED_TRACE(beat);
    const auto on = AudioAnalyzer::demoBands(beat);
    const auto off = AudioAnalyzer::demoBands(beat + 0.25);
    EXPECT_GT(on.level, off.level);
    EXPECT_GT(on.values[0], off.values[0] + 0.3f);
    for (float v : on.values) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
  // Measured sound plays no part in demo mode.
  FakeMediaClock time(10.0);
  AudioAnalyzer::demo = true;
  AudioAnalyzer analyzer{nullptr};
  const auto b = analyzer.analyze();
  // The switch is process-wide and must go back before other tests measure sound.
  AudioAnalyzer::demo = false;
  // The demo level at 10 s is 0.95, and the first call rises 0.6 of the way from zero, to 0.57.
  EXPECT_NEAR(b.level, AudioAnalyzer::demoBands(10.0).level * 0.6f, 1e-5f);
  EXPECT_EQ(analyzer.activeTaps(), 0);
}

}  // namespace
}  // namespace pellavo
