/*
 * Checks the voice effect sample by sample and its timed switch against a fake clock. The unit
 * tests call process() directly and compare the output, or the unit's own wet, phase and last,
 * with numbers worked out by hand; two set wet to 1 to skip the fade-in. The replaced global new
 * and delete serve the whole binary but count only while a test has switched counting on.
 */
#include "audio/voicefx/VoiceFX.h"
#include "platform/MediaClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// Counts the allocations of the test's own thread while `counting` is set:
// the effect runs on the audio thread, where any allocation is a fault.
namespace {
thread_local bool counting = false;
thread_local int allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  // malloc(0) may return null, which would be taken here for a failed allocation, so an empty
  // request asks for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace pellavo {
namespace {

std::vector<float> signal(int n) {
  std::vector<float> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i)) + 0.1f * std::cos(0.31f * i);
  return s;
}

TEST(VoiceUnit, ProcessingAndAskingForTheEffectNeverAllocate) {
  VoiceUnit unit;  // every buffer is made here, before processing
  const std::vector<float> input = signal(48000);
  VoiceFX effect;
  effect.set(VoiceFX::Settings{5, 0.6f, 0.5f});
  counting = true;
  for (int i = 0; i < 48000; ++i) {
    // The first half runs the effect with settings, the second takes the fade-out path, so both
    // are covered by the count.
    const std::optional<VoiceFX::Settings> settings = i < 24000 ? effect.current() : std::nullopt;
    float l = input[static_cast<size_t>(i)];
    float r = l;
    VoiceFX::process(unit, l, r, settings);
  }
  // Switched off before the assertion, whose own allocations must not count.
  counting = false;
  EXPECT_EQ(allocations, 0);
}

TEST(VoiceUnit, IsTransparentWithoutSettingsAndWithZeroSettings) {
  for (const std::optional<VoiceFX::Settings>& settings :
       {std::optional<VoiceFX::Settings>{}, std::optional<VoiceFX::Settings>{VoiceFX::Settings{0, 0, 0}}}) {
    VoiceUnit unit;
    for (float x : signal(30000)) {
      float l = x;
      // The right channel is the left negated, so swapped or mixed channels would show.
      float r = -x;
      VoiceFX::process(unit, l, r, settings);
      ASSERT_EQ(l, x);
      ASSERT_EQ(r, -x);
    }
    // Zero settings still fade the effect in, so the exact equality above also holds while wet
    // rises.
    EXPECT_EQ(unit.wet > 0.5f, settings.has_value());
  }
}

TEST(VoiceUnit, PitchTwelveUpAndDownMovesThePhaseByOneAndHalfASample) {
  struct Case {
    float pitch;
    float phaseAfterOne;
  };
  // Twelve semitones up doubles the speed: (1 - 2) / 2048 is negative and wraps to 1 - 1/2048.
  // Twelve down halves it: (1 - 0.5) / 2048.
  for (const Case c : {Case{12, 1.0f - 1.0f / 2048.0f}, Case{-12, 0.5f / 2048.0f}}) {
    VoiceUnit unit;
    float l = 0.2f;
    float r = 0.2f;
    VoiceFX::process(unit, l, r, VoiceFX::Settings{c.pitch, 0, 0});
    EXPECT_FLOAT_EQ(unit.phase, c.phaseAfterOne) << c.pitch;
    EXPECT_EQ(unit.w, 1);
  }
}

TEST(VoiceUnit, FadesOutBelowTheSilentLevelAfterAbout6330Samples) {
  VoiceUnit unit;
  unit.wet = 1;
  unit.last = VoiceFX::Settings{5, 0.5f, 0.5f};
  int n = 0;
  float l = 0;
  float r = 0;
  while (unit.wet >= VoiceUnit::kSilentWet && n < 100000) {
    // Refilled on each pass because process() overwrites both samples.
    l = r = 0.3f;
    VoiceFX::process(unit, l, r, std::nullopt);
    ++n;
  }
  EXPECT_NEAR(n, 6330, 5);
  // The last effect stays for the fade; the output has nearly converged to the dry input.
  EXPECT_EQ(unit.last.pitch, 5);
  EXPECT_NEAR(l, 0.3f, 0.01f);
}

TEST(VoiceUnit, EchoComesBack10560SamplesLater) {
  VoiceUnit unit;
  unit.wet = 1;  // fully in, so the echo is heard at its own level
  const VoiceFX::Settings echo{0, 0, 1};
  std::vector<float> out;
  for (int i = 0; i < 11000; ++i) {
    float l = i == 0 ? 1.0f : 0.0f;
    float r = l;
    VoiceFX::process(unit, l, r, echo);
    out.push_back(l);
  }
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  // The loop ends before a second repeat could arrive at 21120.
  for (int i = 1; i < 11000; ++i) {
    if (i == 10560) continue;
    ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
  }
  EXPECT_FLOAT_EQ(out[10560], 0.7f);
}

TEST(VoiceUnit, RobotRingsAt70CyclesPer48000Samples) {
  VoiceUnit unit;
  unit.wet = 1;
  float l = 1;
  float r = 1;
  VoiceFX::process(unit, l, r, VoiceFX::Settings{0, 1, 0});
  // Full robot: y = 1.6 × sin(2π × osc) × x.
  EXPECT_NEAR(l, 1.6f * std::sin(6.283185f * 0.0014583333f), 1e-6);
}

TEST(VoiceFXSwitch, HoldsAtItsEndTimeAndClearsStrictlyAfter) {
  FakeMediaClock clock(100);
  VoiceFX fx;
  fx.set(VoiceFX::Settings{3, 0, 0}, 105.0);
  clock.set(105.0);
  EXPECT_TRUE(fx.current().has_value());
  clock.set(105.001);
  EXPECT_FALSE(fx.current().has_value());
  // Also shows that a new set() drops the earlier end time, which the clock has already passed.
  fx.set(VoiceFX::Settings{1, 0, 0});  // held: no end time
  clock.advance(1e6);
  EXPECT_EQ(fx.current(), (VoiceFX::Settings{1, 0, 0}));
  fx.set(std::nullopt);
  EXPECT_FALSE(fx.current().has_value());
}

}  // namespace
}  // namespace pellavo
