// Effects, beds and the clip packing, driven block by block as the mix would.

#include "audio/sfx/SFX.h"
#include "platform/MediaClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pellavo {
namespace {

// Both channels are built from the same samples, so left and right must come out equal. With a
// constant value, every output sample shows directly what gain was applied to it.
Clip constantClip(const QString& id, float value, int64_t frames, bool fromStart = true) {
  std::vector<float> c(static_cast<size_t>(frames), value);
  return Clip{id, std::make_shared<const ClipSamples>(c.data(), frames, c.data(), frames), 1.0f, fromStart, std::nullopt};
}

// The buffer starts silent, so what comes back is the sound of the effects alone. It is
// interleaved stereo: frame i has its left sample at 2 * i.
std::vector<float> mixBlock(SFX& sfx, int64_t frames) {
  std::vector<float> out(static_cast<size_t>(2 * frames), 0.0f);
  sfx.mixInto(out.data(), frames);
  return out;
}

TEST(ClipSamplesPacking, ScalesToThePeakAndKeepsTheShorterChannel) {
  const std::vector<float> left{0.5f, -2.0f, 0.25f};
  const std::vector<float> right{1.0f, 0.0f};
  ClipSamples clip(left.data(), 3, right.data(), 2);
  EXPECT_EQ(clip.frames(), 2);
  EXPECT_FLOAT_EQ(clip.scale(), 2.0f / 32767.0f);
  // The left channel comes first, then the right, two frames each; the left's third sample is
  // dropped. The peak of 2.0 maps to 32767, so 0.5 becomes 8191.75, stored as 8192, and 1.0
  // becomes 16383.5, stored as 16384.
  EXPECT_EQ(clip.data(), (std::vector<int16_t>{8192, 16384, -32767, 0}));
  EXPECT_NEAR(clip.channel(0)[1], -2.0f, 1e-6f);  // above full scale survives
  EXPECT_NEAR(clip.channel(1)[0], 1.0f, 1e-4f);

  const std::vector<float> quiet{0.5f};
  ClipSamples small(quiet.data(), 1, quiet.data(), 1);
  EXPECT_FLOAT_EQ(small.scale(), 1.0f / 32767.0f);  // peaks below 1 are not blown up

  // One channel without frames leaves nothing in common, and the scale falls back to 1 instead of
  // following a peak.
  ClipSamples empty(left.data(), 0, right.data(), 2);
  EXPECT_TRUE(empty.data().empty());
  EXPECT_FLOAT_EQ(empty.scale(), 1.0f);
}

TEST(SoundEffects, ANewEffectFadesTheOldOneOverTenMilliseconds) {
  FakeMediaClock time;
  SFX sfx;
  sfx.volume = 1.0f;
  sfx.play(constantClip("a", 1.0f, 48000));
  mixBlock(sfx, 480);
  time.advance(0.1);
  // "a" still has most of its second left, so only the fade can silence it. "b" lasts 960 frames
  // and ends inside the next block.
  sfx.play(constantClip("b", 0.5f, 960));
  // A voice that is fading out no longer counts as playing, though it can still be heard.
  EXPECT_EQ(sfx.playingCount(), 1);
  const auto out = mixBlock(sfx, 1000);
  // The old effect loses 1/480 per frame: 0.5 of it is left at frame 240, 1/480 at 479 and nothing
  // at 480. The new one adds its constant 0.5 through frame 959.
  struct Case {
    int frame;
    float expected;
  } cases[] = {{0, 1.0f + 0.5f}, {240, 0.5f + 0.5f}, {479, 1.0f / 480 + 0.5f}, {480, 0.5f}, {959, 0.5f}, {960, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_NEAR(out[2 * c.frame], c.expected, 1e-3f);
    EXPECT_FLOAT_EQ(out[2 * c.frame], out[2 * c.frame + 1]);
  }
  EXPECT_EQ(sfx.playingCount(), 0);
}

TEST(SoundEffects, StopFadesAndVolumeScales) {
  SFX sfx;
  sfx.volume = 0.5f;
  sfx.play(constantClip("a", 1.0f, 48000));
  EXPECT_NEAR(mixBlock(sfx, 10)[0], 0.5f, 1e-4f);
  sfx.stop();
  // The count drops at once, before the fade has been mixed.
  EXPECT_EQ(sfx.playingCount(), 0);
  const auto out = mixBlock(sfx, 600);
  EXPECT_NEAR(out[0], 0.5f, 1e-3f);
  // Half of the 480-frame fade has passed here, so the 0.5 set by the volume is down to 0.25.
  EXPECT_NEAR(out[2 * 240], 0.25f, 1e-3f);
  EXPECT_EQ(out[2 * 480], 0.0f);
}

// Asking for gain 0.5 replaces the buffer made for gain 1, so the last step, back at gain 1,
// misses again. A cache with room for both would answer true there.
TEST(SoundEffects, TheCacheHoldsOneBufferByKey) {
  SFX sfx;
  const Clip clip = constantClip("ding", 1.0f, 100);
  struct Step {
    float gain;
    bool cached;
  } steps[] = {{1.0f, false}, {1.0f, true}, {0.5f, false}, {0.5f, true}, {1.0f, false}};
  for (const auto& s : steps) {
    sfx.play(clip, s.gain);
    EXPECT_EQ(sfx.lastPlayWasCached(), s.cached) << s.gain;
  }
  // The gain is part of the key unless it is 1, when the id stands alone.
  EXPECT_EQ(SFX::cacheKey(clip, 0.5f), QStringLiteral("ding@0.5"));
  EXPECT_EQ(SFX::cacheKey(clip, 1.0f), QStringLiteral("ding"));
}

TEST(SoundEffects, ManyPlaysWithoutAMixStayBounded) {
  FakeMediaClock time;
  SFX sfx;
  sfx.volume = 1.0f;
  // No block is mixed between these plays, so voices cannot run out by being rendered. The bound
  // has to hold in play() itself.
  for (int i = 0; i < 3 * SFX::kMaxVoices; ++i) sfx.play(constantClip("x", 0.25f, 48000));
  time.advance(SFX::kMaxVoiceAge + 1);
  sfx.play(constantClip("y", 0.5f, 48000));
  // Only the newest plays at full strength; the old ones were purged.
  EXPECT_NEAR(mixBlock(sfx, 1000)[2 * 600], 0.5f, 1e-4f);
}

// Levels of one bed loop after each step, from the per-sample rates.
TEST(MusicBeds, FadeTableAndReentryFromTheCurrentLevel) {
  // The mixer is driven directly, without SFX around it, so levels and positions follow from the
  // frame counts alone.
  BedMixer beds;
  std::vector<float> ramp(1000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
  BedMixer::Loop loop{ramp, ramp, 1.0f, true, std::nullopt};
  ASSERT_TRUE(beds.set("m", {loop}, true, 1.0, 2.0));
  std::vector<float> l(48000), r(48000);
  struct Step {
    int frames;
    std::optional<bool> switchTo;  // asked on/off before the block
    float level;
  } steps[] = {
      {24000, {}, 0.5f},         // fade-in over 1 s
      {24000, {}, 1.0f},         // and it holds
      {24000, {}, 1.0f},
      {24000, false, 0.75f},     // fade-out over 2 s
      {12000, true, 1.0f},       // asked on again: rises from 0.75 at the fade-in rate
  };
  int64_t played = 0;
  for (const auto& s : steps) {
    if (s.switchTo) {
      // An empty loop list keeps the loops already in the bed and changes only the direction of
      // the fade.
      ASSERT_TRUE(beds.set("m", {}, *s.switchTo, 1.0, 2.0));
    }
    beds.mix(l.data(), r.data(), 1, s.frames, 1.0f);
    played += s.frames;
    const auto v = beds.view("m");
    ASSERT_TRUE(v.has_value());
    // Half a second of the 2 s fade-out takes 24000/96000 = 0.25 off the full level. The next
    // 12000 frames at 1/48000 each put the same 0.25 back.
    EXPECT_NEAR(v->level[0], s.level, 1e-3f) << played;
    EXPECT_EQ(v->pos[0], played % 1000) << "the loop never restarts";
  }
}

TEST(MusicBeds, AFadedBedEndsByItselfAndFreesItsSlot) {
  BedMixer beds;
  BedMixer::Loop loop{std::vector<float>(100, 1.0f), std::vector<float>(100, 1.0f), 1.0f, true, std::nullopt};
  EXPECT_FALSE(beds.set("m", {loop}, false, 0.5, 0.5));  // off for a bed that is not playing
  // Every slot is taken with the same loop under its own key, so the next new key must be refused.
  for (int i = 0; i < BedMixer::kMaxBeds; ++i) ASSERT_TRUE(beds.set(QString::number(i), {loop}, true, 0.1, 0.1));
  EXPECT_FALSE(beds.set("one more", {loop}, true, 0.1, 0.1));
  std::vector<float> l(48000), r(48000);
  // One second is well beyond the 0.1 s fade-in, so each bed is at full level before the first is
  // switched off.
  beds.mix(l.data(), r.data(), 1, 48000, 1.0f);
  ASSERT_TRUE(beds.set("0", {}, false, 0.1, 0.1));
  // The fade-out lasts 4800 frames. After 4700 a little sound is left and the bed keeps its slot;
  // the next 200 pass the end and free it.
  beds.mix(l.data(), r.data(), 1, 4700, 1.0f);
  EXPECT_EQ(beds.playingCount(), BedMixer::kMaxBeds) << "not silent yet";
  beds.mix(l.data(), r.data(), 1, 200, 1.0f);
  EXPECT_EQ(beds.playingCount(), BedMixer::kMaxBeds - 1);
  EXPECT_FALSE(beds.view("0").has_value());
  // The key refused above is accepted now, which shows that the slot can be used again.
  EXPECT_TRUE(beds.set("one more", {loop}, true, 0.1, 0.1));
}

TEST(MusicBeds, LoopsWrapWithinABlockAndStartWhereTheClipSays) {
  SFX sfx;
  sfx.volume = 1.0f;
  Clip fromStart = constantClip("a", 1.0f, 100, true);
  Clip anywhere = constantClip("b", 1.0f, 100000, false);
  // The two clips differ in length and in where they start, and the view reports position and fade
  // rate for each by its index in this list.
  sfx.bed("bed", {fromStart, anywhere}, true, 1.0, 1.0);
  const auto v = sfx.beds().view("bed");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->pos[0], 0);
  EXPECT_FLOAT_EQ(v->up[0], 1.0f / (0.12f * 48000.0f));  // short own fade-in from the beginning
  // The clip that may start anywhere takes the fade-in given to the bed: 1 s, or 1/48000 per
  // frame.
  EXPECT_FLOAT_EQ(v->up[1], 1.0f / 48000.0f);
  mixBlock(sfx, 250);
  // 250 frames run through the 100-frame loop twice and stop 50 frames into the third pass.
  EXPECT_EQ(sfx.beds().view("bed")->pos[0], 50);
  // A random start differs between beds made again and again; 20 equal starts
  // at frame 0 would mean no randomness.
  int atZero = 0;
  for (int i = 0; i < 20; ++i) {
    BedMixer b;
    b.set("x", {BedMixer::Loop{std::vector<float>(100000), std::vector<float>(100000), 1, false, {}}}, true, 1, 1);
    // The position is read before anything is mixed, so it is still the start that set() chose.
    atZero += b.view("x")->pos[0] == 0;
  }
  EXPECT_LT(atZero, 20);
}

}  // namespace
}  // namespace pellavo
