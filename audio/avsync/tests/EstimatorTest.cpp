/*
 * Checks the offset estimator, its signal helpers and the motion measurement against inputs whose
 * answers can be worked out by hand. ramp samples a function at even steps, and syntheticClap uses
 * it to build a sound step with a picture motion that stops a chosen time later. The estimator
 * tests then cover refusals, a normal lag, lags outside the range and two competing peaks. The
 * last test runs the lab's synthetic report with a fixed seed.
 */
#include "audio/avsync/AVSync.h"
#include "audio/avsync/lab/AVSyncLab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace pellavo {
namespace {

using AVSync::Kind;
using AVSync::Sample;

std::vector<Sample> ramp(double t0, double t1, double step, const std::function<float(double)>& f) {
  std::vector<Sample> out;
  // The end time is excluded; the small margin keeps rounding in the repeated addition from
  // letting it in.
  for (double t = t0; t < t1 - 1e-12; t += step) out.push_back({t, f(t)});
  return out;
}

// Sound steps from −60 to −10 dB at `clap`; the motion peaks and falls sharply `lagMs` later.
struct ClapPair {
  std::vector<Sample> sound, picture;
};
ClapPair syntheticClap(double clap, double lagMs) {
  ClapPair p;
  p.sound = ramp(0, 5, 0.005, [&](double t) { return t < clap ? -60.0f : -10.0f; });
  // With a clap at 2.0 s and a lag of 80 ms the motion climbs from 1.78 s, reaches almost 1.02 and
  // drops back to 0.02 at 2.08 s.
  const double stop = clap + lagMs / 1000;
  p.picture = ramp(0, 5, 1.0 / 60, [&](double t) {
    if (t < stop - 0.3 || t >= stop) return 0.02f;
    return float(0.02 + (t - (stop - 0.3)) / 0.3);
  });
  return p;
}

// Every case spoils one condition and keeps the rest usable, so a refusal points to that
// condition. In the overlap case the sound runs from 0 to 2.4 s, and 2.4 − 0.6 − 0.3 is 1.5; the
// added half step makes sure the sample at 2.4 is there. The picture reaches from −1 to 4 s and
// does not limit the overlap.
TEST(AVSyncEstimate, RefusesWhatCannotBeMeasured) {
  const ClapPair ok = syntheticClap(2.0, 80);
  struct Case {
    const char* name;
    std::vector<Sample> sound, picture;
  } cases[] = {
      {"20 sound samples", std::vector<Sample>(ok.sound.begin(), ok.sound.begin() + 20), ok.picture},
      {"10 picture samples", ok.sound, std::vector<Sample>(ok.picture.begin(), ok.picture.begin() + 10)},
      {"flat picture", ok.sound, ramp(0, 5, 1.0 / 60, [](double) { return 0.1f; })},
      {"flat sound", ramp(0, 5, 0.005, [](double) { return -40.0f; }), ok.picture},
      // The overlap is sound.last − 0.6 − (sound.first + 0.3): exactly 1.5 s here.
      {"overlap of exactly 1.5 s", ramp(0, 2.4 + 0.0025, 0.005, [](double t) { return t < 1 ? -60.0f : -10.0f; }),
       ramp(-1, 4, 1.0 / 60, [](double t) { return float(t); })},
  };
  for (const Case& c : cases) EXPECT_FALSE(AVSync::estimate(c.sound, c.picture, Kind::clap, -300, 600)) << c.name;
}

TEST(AVSyncEstimate, FindsTheSyntheticClapAtEightyMs) {
  const ClapPair p = syntheticClap(2.0, 80);
  const auto e = AVSync::estimate(p.sound, p.picture, Kind::clap, -300, 600);
  ASSERT_TRUE(e);
  // The pictures around the stop at 2.08 s are at about 2.067 and 2.083 s, so the exact moment is
  // not in the data.
  EXPECT_NEAR(e->ms, 80, 15);  // the picture's fall lies between two 60 Hz pictures
  EXPECT_GT(e->correlation, 0.25);
  EXPECT_GT(e->dominance, 0.08);
}

TEST(AVSyncEstimate, PeaksAtTheEndsOfTheRangeAreNotRefined) {
  // Just beyond either end, the best lag is the end itself.
  for (double lag : {-320.0, 620.0}) {
    // The motion stops at 1.68 or 2.62 s, 20 ms outside the searched range. The exact comparison
    // below would fail if the peak were interpolated between neighbouring lags.
    const ClapPair p = syntheticClap(2.0, lag);
    const auto e = AVSync::estimate(p.sound, p.picture, Kind::clap, -300, 600);
    ASSERT_TRUE(e) << lag;
    EXPECT_EQ(e->ms, lag < 0 ? -300 : 600) << lag;
  }
}

TEST(AVSyncEstimate, TwoEqualPeaksFarApartLeaveNoDominance) {
  // One sound onset; the picture stops twice, equally, 200 ms apart around it.
  std::vector<Sample> sound = ramp(0, 5, 0.005, [](double t) { return t < 2.0 ? -60.0f : -10.0f; });
  const auto stopAt = [](double t, double stop) { return t >= stop - 0.3 && t < stop ? float((t - (stop - 0.3)) / 0.3) : 0.0f; };
  std::vector<Sample> picture =
      ramp(0, 5, 0.005, [&](double t) { return std::max(stopAt(t, 2.0), stopAt(t, 2.4)) + 0.02f; });
  const auto e = AVSync::estimate(sound, picture, Kind::clap, -300, 600);
  ASSERT_TRUE(e);
  EXPECT_LT(e->dominance, 0.05);
  // A single stop: the dominance is most of the correlation.
  picture = ramp(0, 5, 0.005, [&](double t) { return stopAt(t, 2.0) + 0.02f; });
  const auto single = AVSync::estimate(sound, picture, Kind::clap, -300, 600);
  ASSERT_TRUE(single);
  EXPECT_GT(single->dominance, 0.6 * single->correlation);
}

TEST(AVSyncEstimate, Helpers) {
  EXPECT_EQ(AVSync::percentile({}, 0.5), 0);
  EXPECT_EQ(AVSync::percentile({5, 1, 4, 2, 3}, 0.2), 1);  // index trunc(0.8) = 0
  EXPECT_EQ(AVSync::percentile({5, 1, 4, 2, 3}, 0.5), 3);
  EXPECT_EQ(AVSync::percentile({5, 1, 4, 2, 3}, 1.0), 5);

  const std::vector<double> v{1, 2, 3};
  // A width of 1, or one that reaches the length of the list, returns the values unchanged.
  EXPECT_EQ(AVSync::smooth(v, 3), v);
  EXPECT_EQ(AVSync::smooth(v, 5), v);
  EXPECT_EQ(AVSync::smooth(v, 1), v);
  // Trailing means 0, 0.5, 2, 4, 6 (w = 2); one dropped at the front, the last repeated.
  EXPECT_EQ(AVSync::smooth({0, 1, 3, 5, 7}, 2), (std::vector<double>{0.5, 2, 4, 6, 6}));

  EXPECT_FALSE(AVSync::normalize({2, 2, 2}));
  const auto n = AVSync::normalize({1, 3});
  ASSERT_TRUE(n);
  // The mean is 2 and the population deviation 1. A sample deviation would be √2 and give about
  // ∓0.71.
  EXPECT_EQ(*n, (std::vector<double>{-1, 1}));

  EXPECT_TRUE(AVSync::resample({{0, 1}}, 0, 0).empty());
  EXPECT_EQ(AVSync::resample({}, 3, 0), (std::vector<double>{0, 0, 0}));
  // Before the first sample the first value, after the last the last, linear between.
  const auto r = AVSync::resample({{0.01, 1}, {0.02, 3}}, 6, 0);
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[2], 1);
  EXPECT_NEAR(r[3], 2, 1e-9);
  EXPECT_EQ(r[5], 3);
  // Two samples at the same time: the 1e-9 floor keeps it finite.
  const auto same = AVSync::resample({{0, 1}, {0.01, 2}, {0.01, 4}, {0.02, 4}}, 5, 0);
  for (double x : same) EXPECT_TRUE(std::isfinite(x));
}

TEST(AVSyncEstimate, DelayForOffset) {
  const struct {
    double ms, delay;
  } cases[] = {{37, 40}, {15, 20}, {530, 500}, {-20, 0}, {-25, 0}, {125, 130}, {734, 500}, {0, 0}, {4.9, 0}};
  for (const auto& c : cases) EXPECT_EQ(AVSync::delayForOffset(c.ms), c.delay) << c.ms;
}

TEST(AVSyncMotion, GridAndPairs) {
  const auto make = [](int w, int h, PixelFormat f, uint8_t value) {
    PixelBufferRef b = PixelBuffer::make(w, h, f);
    // Filled row by row, because bytesPerRow may be larger than the bytes a row uses.
    for (int p = 0; p < b->planeCount(); ++p)
      for (int y = 0; y < b->planeHeight(p); ++y) std::memset(b->plane(p) + ptrdiff_t(y) * b->bytesPerRow(p), value, size_t(b->planeRowBytes(p)));
    return b;
  };
  EXPECT_FALSE(AVSync::brightnessGrid(*make(63, 36, PixelFormat::bgra, 0)));
  EXPECT_FALSE(AVSync::brightnessGrid(*make(64, 34, PixelFormat::bgra, 0)));
  ASSERT_TRUE(AVSync::brightnessGrid(*make(64, 36, PixelFormat::nv12Full, 255)));
  EXPECT_EQ(AVSync::brightnessGrid(*make(64, 36, PixelFormat::nv12Full, 255))->front(), 1.0f);

  AVSync::Motion m;
  // Too small for a grid, so the state stays empty and the black picture that follows is still the
  // first one.
  EXPECT_FALSE(m.update(*make(63, 36, PixelFormat::bgra, 0), 1.0));
  EXPECT_FALSE(m.last);
  EXPECT_FALSE(m.update(*make(128, 72, PixelFormat::bgra, 0), 1.0));
  // Black to white changes every cell by 1, and the stamp is the midpoint of 1.0 and 1.04 s.
  const auto white = m.update(*make(128, 72, PixelFormat::bgra, 255), 1.04);
  ASSERT_TRUE(white);
  EXPECT_NEAR(white->t, 1.02, 1e-12);
  EXPECT_FLOAT_EQ(white->v, 1.0f);
  const auto same = m.update(*make(128, 72, PixelFormat::bgra, 255), 1.08);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->v, 0.0f);
  EXPECT_FALSE(m.update(*make(128, 72, PixelFormat::bgra, 255), 1.33));  // 250 ms later: only restarts
}

TEST(AVSyncLab, SyntheticTakesAreMeasuredClosely) {
  std::mt19937_64 engine(7);
  const AVSyncLab::Random random = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); };
  double worst = 0;
  const auto lines = AVSyncLab::syntheticReport(random, &worst);
  EXPECT_EQ(lines.size(), 23u);
  // This bound also catches a clap take without any estimate, since the report counts that as an
  // error of thousands of milliseconds.
  EXPECT_LT(worst, 35);
  EXPECT_EQ(AVSyncLab::handGap(2.1, {2.1}), 0);
  EXPECT_EQ(AVSyncLab::handGap(2.1 - 0.125, {2.1}), 0.75);  // x = 0.5
  EXPECT_EQ(AVSyncLab::handGap(9, {}), 1);
}

}  // namespace
}  // namespace pellavo
