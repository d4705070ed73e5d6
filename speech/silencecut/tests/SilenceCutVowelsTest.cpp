#include "speech/silencecut/SilenceCut.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <string>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;

// Frame features from a picture: 'v' a voiced frame (steady 150 Hz, regular,
// unchanging), 'u' a loud frame of the same pitch that is not regular, '.' silence.
SilenceCut::Features featuresOf(const std::string& frames) {
  SilenceCut::Features f;
  for (char c : frames) {
    f.level.push_back(c == '.' ? -70 : -20);
    f.regularity.push_back(c == 'v' ? 0.9f : 0.1f);
    f.pitch.push_back(c == '.' ? 0 : 150);
    f.change.push_back(c == '.' ? 99 : 0.5f);
  }
  return f;
}

std::string runs(std::initializer_list<std::pair<int, char>> list) {
  std::string out;
  for (auto [n, c] : list) out.append(static_cast<size_t>(n), c);
  return out;
}

TEST(VoicedIslands, LengthsAndGaps) {
  // The first frame after silence has no pitch before it, so it never counts:
  // a run of 18 'v' after silence holds 17 voiced frames.
  struct Case {
    const char* name;
    std::string frames;
    size_t islands;
  };
  const std::vector<Case> cases{
      {"17 voiced frames: none", runs({{10, '.'}, {18, 'v'}, {10, '.'}}), 0},
      {"18 voiced frames: one", runs({{10, '.'}, {19, 'v'}, {10, '.'}}), 1},
      {"two unvoiced frames between: one island", runs({{10, '.'}, {20, 'v'}, {2, 'u'}, {20, 'v'}, {10, '.'}}), 1},
      {"three unvoiced frames between: two", runs({{10, '.'}, {20, 'v'}, {3, 'u'}, {20, 'v'}, {10, '.'}}), 2},
      {"a run open at the end", runs({{10, '.'}, {25, 'v'}}), 1},
      {"four frames: nothing", runs({{4, 'v'}}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SilenceCut::voicedIslands(featuresOf(c.frames), -50).size(), c.islands) << c.name;
  // An octave jump between two frames is still steady.
  auto octave = featuresOf(runs({{10, '.'}, {30, 'v'}, {10, '.'}}));
  for (size_t i = 25; i < 40; ++i) octave.pitch[i] = 300;
  EXPECT_EQ(SilenceCut::voicedIslands(octave, -50).size(), 1u);
}

TEST(VowelsAndQuiet, QuietNeedsSevenFrames) {
  struct Case {
    int quietFrames;
    size_t stretches;
  };
  for (const Case c : {Case{6, 0}, Case{7, 1}}) {
    const auto vq = SilenceCut::vowelsAndQuiet(featuresOf(runs({{10, 'u'}, {c.quietFrames, '.'}, {10, 'u'}})), -50);
    ASSERT_EQ(vq.quiet.size(), c.stretches) << c.quietFrames;
    if (c.stretches) {
      EXPECT_EQ(vq.quiet[0], (Span{0.1, 0.17, {}, {}, {}}));
    }
  }
}

TEST(FrameFeatures, ShortInputs) {
  EXPECT_TRUE(SilenceCut::frameFeatures(std::vector<float>(159, 0.5f), -50).level.empty());
  const auto f = SilenceCut::frameFeatures(std::vector<float>(799, 0.5f), -50);
  EXPECT_EQ(f.level.size(), 4u);
  EXPECT_EQ(f.level[0], -120);
  EXPECT_TRUE(SilenceCut::vowelsAndQuiet(f, -50).quiet.empty());
}

TEST(VowelLayer, AHumWithFadesGivesOneIslandInsideIt) {
  QTemporaryDir dir;
  const QString file = dir.filePath("hum.wav");
  // 0.5 s silence, 1 s of 150 Hz hum with 100 ms fades, 0.5 s silence.
  QProcess p;
  p.start(QStringLiteral("ffmpeg"),
          {"-v", "error", "-y", "-f", "lavfi", "-i",
           "aevalsrc=if(between(t\\,0.5\\,1.5)\\,0.4*sin(2*PI*150*t)\\,0):s=16000", "-t", "2", "-af",
           "afade=t=in:st=0.5:d=0.1,afade=t=out:st=1.4:d=0.1", "-c:a", "pcm_s16le", file});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0);
  auto features = SilenceCut::frameFeatures(file, -50);
  ASSERT_TRUE(features.ok());
  EXPECT_EQ(features->level.size(), 200u);
  EXPECT_NEAR(features->pitch[100], 8000.0 / 53, 3);  // the lag nearest 8000 / 150
  EXPECT_GT(features->regularity[100], 0.9f);
  EXPECT_LT(features->change[100], 0.5f);
  auto vq = SilenceCut::vowelsAndQuiet(file, -50);
  ASSERT_TRUE(vq.ok());
  ASSERT_EQ(vq->vowels.size(), 1u);
  // A frame is 25 ms long: the first frame that hears the hum starts before it.
  EXPECT_GE(vq->vowels[0].start, 0.5 - 0.025);
  EXPECT_LE(vq->vowels[0].end, 1.5 + 0.025);
  EXPECT_GT(vq->vowels[0].end - vq->vowels[0].start, 0.7);
  ASSERT_EQ(vq->quiet.size(), 2u);
  EXPECT_EQ(vq->quiet[0].start, 0);
  EXPECT_NEAR(vq->quiet[1].end, 2.0, 1e-9);
  // The island's edges are those of the one widening rule on the same frames.
  const auto& f = *features;
  const Span widened = SilenceCut::widenIsland(Span{0.7, 1.2, {}, {}, {}}, f.level, f.change, 200, -50);
  EXPECT_EQ(widened, SilenceCut::widenVowelSpan(Span{0.7, 1.2, {}, {}, {}}, 160, 200, f.level, 16000, -50, f.change));
  EXPECT_LT(widened.start, 0.7);
  EXPECT_GT(widened.end, 1.2);

  EXPECT_FALSE(SilenceCut::vowelsAndQuiet(dir.filePath("missing.wav"), -50).ok());

  // A version-4 analysis of this file gets its vowels and quiet stretches again.
  SilenceCut::Analysis old;
  old.threshold = -50;
  old.version = 4;
  const auto upgraded = SilenceCut::upgrade(old, file);
  ASSERT_TRUE(upgraded.has_value());
  EXPECT_EQ(upgraded->version, 6);
  EXPECT_EQ(upgraded->vowels, vq->vowels);
  EXPECT_EQ(upgraded->quiet, vq->quiet);
}

}  // namespace
}  // namespace pellavo
