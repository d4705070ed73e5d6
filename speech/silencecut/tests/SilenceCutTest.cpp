#include "speech/silencecut/SilenceCut.h"

#include <gtest/gtest.h>

using namespace pellavo;
using Span = SilenceCut::Span;

namespace {

constexpr double T = -40;

struct Frames {
  std::vector<double> levels;
  std::vector<float> change;
  Frames(int n, double level, float ch) : levels(n, level), change(n, ch) {}
  Frames& set(int i, double level, float ch) {
    levels[i] = level;
    change[i] = ch;
    return *this;
  }
  Span widen(double start, double end) const {
    return SilenceCut::widenVowelSpan(Span{start, end, {}, {}, {}}, 160, static_cast<int64_t>(levels.size()), levels,
                                      16000, T, change);
  }
};

// The frames of the worked example: a steady vowel at frames 10-19 with a loud
// onset, a soft tail into silence before it, and a louder glide after it.
Frames workedExample() {
  Frames f(30, -60, 99);
  for (int i = 10; i <= 19; ++i) f.set(i, -20, 1);
  f.set(9, -20.5, 2).set(8, -21, 5).set(7, -30, 99).set(6, -38, 99).set(5, -39, 99).set(4, -45, 99);
  f.set(20, -19.5, 3).set(21, -18.5, 4).set(22, -25, 99).set(23, -50, 99);
  return f;
}

}  // namespace

TEST(WidenVowelSpan, WorkedExample) {
  const Span out = workedExample().widen(0.10, 0.20);
  EXPECT_DOUBLE_EQ(out.start, 0.05);
  EXPECT_DOUBLE_EQ(out.end, 0.21);
}

TEST(WidenVowelSpan, EdgeCases) {
  struct Case {
    const char* what;
    Frames frames;
    double start, end;
    double wantStart, wantEnd;
  };
  const Case cases[] = {
      // Level -30 everywhere with steady spectrum: every walk runs to the ends of the recording.
      {"a span at frame 0 keeps start 0, a walk reaching frame n ends there", Frames(30, -30, 1), 0.0, 0.05, 0.0, 0.30},
      // A frame just too loud for the loud walk (above R + 1) can only join through the steady step,
      // which a change of exactly 3.2f (single precision) refuses and 3.19f allows.
      {"change of exactly 3.2 stops the steady step",
       Frames(30, -60, 99).set(10, -20, 1).set(11, -20, 1).set(9, -18, 3.2f).set(12, -18, 3.2f), 0.10, 0.12, 0.10,
       0.12},
      {"change just below 3.2 passes the steady step",
       Frames(30, -60, 99).set(10, -20, 1).set(11, -20, 1).set(9, -18, 3.19f).set(12, -18, 3.19f), 0.10, 0.12, 0.09,
       0.13},
      // Steady frames 4..9 before the span, too loud for the loud walk: only three are taken.
      {"the steady step never adds more than three frames",
       Frames(30, -60, 99).set(4, -18, 1).set(5, -18, 1).set(6, -18, 1).set(7, -18, 1).set(8, -18, 1).set(9, -18, 1)
           .set(10, -20.5, 1).set(11, -20.5, 1),
       0.10, 0.12, 0.07, 0.12},
      {"a span past the last frame ends at n", Frames(20, -60, 99).set(15, -20, 1).set(16, -20, 1), 0.15, 0.50, 0.15,
       0.20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Span out = c.frames.widen(c.start, c.end);
    EXPECT_NEAR(out.start, c.wantStart, 1e-12);
    EXPECT_NEAR(out.end, c.wantEnd, 1e-12);
  }
}

TEST(WidenVowelSpan, LongWalksThatNeverReachTheEdgeAreDropped) {
  // 41 frames of slowly falling loud sound before a vowel at 50..59: the loud walk takes 40 and the
  // next is still loud, so the start stays where the steady step left it.
  Frames loud(100, -60, 99);
  for (int i = 50; i < 60; ++i) loud.set(i, -20, 1);
  for (int i = 9; i < 50; ++i) loud.set(i, -20.5, 99);
  EXPECT_NEAR(loud.widen(0.50, 0.60).start, 0.50, 1e-12);

  // A soft tail of 21 frames before a loud onset: the soft walk takes 20 and the next frame is still
  // above T, so the soft walk is dropped and the edge stays where the loud walk ended (frame 45).
  Frames soft(100, -60, 99);
  for (int i = 50; i < 60; ++i) soft.set(i, -20, 1);
  for (int i = 45; i < 50; ++i) soft.set(i, -25, 99);
  for (int i = 24; i < 45; ++i) soft.set(i, -38, 99);
  EXPECT_NEAR(soft.widen(0.50, 0.60).start, 0.45, 1e-12);
}

TEST(WidenVowelSpan, FramesAreTruncatedAndTheResultCarriesNoText) {
  // 2.01 * 16000 is just below 32160, so the start falls on frame 200, not 201.
  Frames f(400, -60, 99);
  f.set(200, -20, 1).set(201, -20, 1).set(202, -20, 1);
  const Span in{2.01, 2.03, QStringLiteral("ee"), true, false};
  const Span out = SilenceCut::widenVowelSpan(in, 160, 400, f.levels, 16000, T, f.change);
  EXPECT_NEAR(out.start, 2.00, 1e-12);
  EXPECT_FALSE(out.text);
  EXPECT_FALSE(out.brk);
  EXPECT_FALSE(out.glue);
}

TEST(WidenVowelSpan, SpansOutsideItsExpectationsDoNotReadPastTheFrames) {
  const Frames f = workedExample();
  struct Case { double start, end; int64_t hop; int64_t n; };
  const Case cases[] = {
      {0.50, 0.60, 160, 30},   // starts past the last frame
      {-1.0, 0.2, 160, 30},    // negative start
      {0.1, 1e300, 160, 30},   // end far away
      {0.1, 0.2, 0, 30},       // no hop
      {0.1, 0.2, 160, 500},    // more frames claimed than measured
      {0.15, 0.05, 160, 30},   // ends well before it starts
  };
  for (const Case& c : cases) {
    const Span out = SilenceCut::widenVowelSpan(Span{c.start, c.end, {}, {}, {}}, c.hop, c.n, f.levels, 16000, T, f.change);
    EXPECT_TRUE(std::isfinite(out.start));
  }
}

TEST(IslandIndex, LookupTable) {
  const std::vector<Span> one{{1.0, 2.0, {}, {}, {}}};
  const std::vector<Span> gapFar{{0, 1, {}, {}, {}}, {1.3, 5, {}, {}, {}}};
  const std::vector<Span> tie{{0, 1, {}, {}, {}}, {1.25, 2.25, {}, {}, {}}};
  const std::vector<Span> three{{0, 1, {}, {}, {}}, {2, 3, {}, {}, {}}, {4, 5, {}, {}, {}}};
  struct Case { const char* what; const std::vector<Span>* islands; double time; std::optional<int64_t> want; };
  const std::vector<Span> none;
  const Case cases[] = {
      {"empty list", &none, 1.0, std::nullopt},
      {"at the start", &one, 1.0, 0},
      {"at the end", &one, 2.0, 0},
      {"within tolerance before", &one, 0.9, 0},
      {"outside tolerance before", &one, 0.8, std::nullopt},
      {"within tolerance after", &one, 2.1, 0},
      {"nearer midpoint fails tolerance, the other is not tried", &gapFar, 1.2, std::nullopt},
      {"equal distances go to the earlier island", &tie, 1.125, 0},
      {"inside the last of three", &three, 4.5, 2},
      {"just after the middle of three", &three, 3.1, 1},
      {"just before the last of three", &three, 3.9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SilenceCut::islandIndex(*c.islands, c.time), c.want);
  }
}
