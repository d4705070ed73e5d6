/*
 * Feeds FrameHistory grey pictures that encode their own number and asks for the picture of some
 * seconds ago, so a test can tell which frame came back. numbered() turns the number into a grey
 * level, numberOf() reads it off a rendered pixel, and History joins them to an armed history.
 * Frame times are passed in, so the results depend on the chosen steps and not on how fast the
 * test runs.
 */
#include "vision/tracking/FrameHistory.h"

#include "platform/picture/PictureRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

std::shared_ptr<PictureRenderer> historyRenderer() { return std::make_shared<PictureRenderer>(WorkingSpace::srgb, 1); }

// Frame n is a flat grey of level 2n (of 255), so a read-back names it.
Picture numbered(int n) {
  // numberOf() undoes this sum: frame 41 gets level 2 × 41 + 20 = 102, and (102 - 20) / 2 = 41.
  // Levels repeat from frame 100 on, so a test that tells frames apart must stay below that.
  const double v = (2 * (n % 100) + 20) / 255.0;
  return Picture::color({v, v, v, 1}).cropped(RectF(0, 0, 1280, 720));
}

int numberOf(const std::optional<Picture>& picture, const PictureRenderer& r) {
  // No recorded frame is numbered -1, so a missing picture cannot pass for frame 0.
  if (!picture) return -1;
  const std::vector<float> px = r.renderFloats(*picture, RectF(10, 10, 1, 1));
  return int(std::lround((px[1] * 255 - 20) / 2));
}

struct History {
  // Must stay above h: members are built in declaration order, and h is given r.
  std::shared_ptr<PictureRenderer> r = historyRenderer();
  FrameHistory h{true, r};
  History() { h.armed = true; }
  // Records frames 0..count-1 every `step` seconds from `start`.
  void run(int count, double step, double start = 100) {
    for (int i = 0; i < count; ++i) h.record(numbered(i), RectF(0, 0, 1280, 720), start + i * step);
  }
};

TEST(FrameHistory, KeepsNothingWhileDisarmedAndLetsGoWhenDisarmed) {
  History t;
  t.h.armed = false;
  t.run(3, 0.1);
  EXPECT_EQ(t.h.count(), 0);
  EXPECT_FALSE(t.h.frame(0, 101, RectF(0, 0, 960, 540)).has_value());
  t.h.armedForTransition = true;
  t.run(3, 0.1, 200);
  EXPECT_EQ(t.h.count(), 3);
  EXPECT_TRUE(t.h.holdsPool());
  t.h.armedForTransition = false;
  // Count and pool are checked after one more record() call, whose own picture must not be kept
  // either.
  t.h.record(numbered(0), RectF(0, 0, 1280, 720), 300);
  EXPECT_EQ(t.h.count(), 0);
  EXPECT_FALSE(t.h.holdsPool());
}

TEST(FrameHistory, RecordsAtMostFifteenFramesASecond) {
  struct Case {
    double step;
    int calls, kept;
  };
  // Fifteen a second is one per 0.0667 s, yet a gap of 0.063 s must still be accepted while 0.05 s
  // is not. At 60 calls a second every fourth is kept: 60 / 4 = 15.
  for (const Case& c : {Case{0.05, 2, 1}, Case{0.063, 2, 2}, Case{1.0 / 60, 60, 15}, Case{1.0 / 30, 30, 15}}) {
    History t;
    t.run(c.calls, c.step);
    EXPECT_EQ(t.h.count(), c.kept) << c.step;
  }
}

TEST(FrameHistory, KeepsTheNewestSixtyTwo) {
  History t;
  // Steps of 0.07 s are long enough for all 100 calls to be recorded, so only the capacity drops
  // frames.
  t.run(100, 0.07);
  EXPECT_EQ(t.h.count(), FrameHistory::kCapacity);
  // The oldest kept is frame 38, 61 × 0.07 ≈ 4.27 s before the newest; the
  // longest delay (4 s) reaches frame 41.
  const double newest = 100 + 99 * 0.07;
  EXPECT_EQ(numberOf(t.h.frame(10, newest, RectF(0, 0, 960, 540)), *t.r), 41);
  // Later than every kept frame's target, the oldest kept answers.
  EXPECT_EQ(numberOf(t.h.frame(4, 100 + 38 * 0.07 + 3.99, RectF(0, 0, 960, 540)), *t.r), 38);
}

TEST(FrameHistory, AnswersTheFrameCurrentAGivenDelayAgo) {
  History t;
  t.run(60, 0.1);  // frames at 100.0, 100.1, ... 105.9
  const double now = 105.9;
  struct Case {
    double delay;
    int frame;
  };
  const Case cases[] = {
      {2.5, 34},   // 103.4: the newest at or before it
      {2.55, 33},  // 103.35
      {10, 19},    // clamped to 4 s: 101.9
      {-1, 59},    // clamped to 0: the newest
      {0, 59},
  };
  for (const Case& c : cases) EXPECT_EQ(numberOf(t.h.frame(c.delay, now, RectF(0, 0, 960, 540)), *t.r), c.frame) << c.delay;
  // A history younger than the delay answers its oldest frame.
  History young;
  young.run(5, 0.1);
  // The target, 97.4, lies before the first frame at 100.
  EXPECT_EQ(numberOf(young.h.frame(3, 100.4, RectF(0, 0, 960, 540)), *young.r), 0);
}

TEST(FrameHistory, FramesAreScaledToTheAskedRectangle) {
  History t;
  t.run(1, 0.1);
  const auto f = t.h.frame(0, 100, RectF(0, 0, 1920, 1080));
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->extent(), RectF(0, 0, 1920, 1080));
}

TEST(FrameHistory, YuvFramesCarryBt709AndBgraFramesNoMatrix) {
  for (bool yuv : {true, false}) {
    FrameHistory h(yuv, historyRenderer());
    h.armed = true;
    h.record(numbered(7), RectF(0, 0, 1280, 720), 1);
    EXPECT_EQ(h.format(), yuv ? PixelFormat::nv12Full : PixelFormat::bgra);
    const auto f = h.frame(0, 1, RectF(0, 0, 960, 540));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(numberOf(f, *historyRenderer()), 7);
  }
  FrameHistory yuv(true, historyRenderer());
  yuv.armed = true;
  // The render callback receives the buffer: its tags show the format.
  ColorTags seen;
  // Starts as the other format, so the nv12Full check below also proves that the callback ran.
  PixelFormat format = PixelFormat::bgra;
  yuv.record(numbered(1), RectF(0, 0, 1280, 720), 1, [&](const Picture& scaled, PixelBuffer& target) {
    seen = target.tags();
    format = target.format();
    EXPECT_EQ(scaled.extent(), RectF(0, 0, 960, 540));
    return historyRenderer()->render(scaled, target);
  });
  EXPECT_EQ(format, PixelFormat::nv12Full);
  EXPECT_EQ(seen.matrix, ColorMatrix::bt709);
  EXPECT_EQ(seen.primaries, ColorPrimaries::bt709);
  FrameHistory bgra(false, historyRenderer());
  bgra.armed = true;
  // Both variables still hold the values of the nv12 run, so the checks below fail unless this
  // callback replaces them.
  bgra.record(numbered(1), RectF(0, 0, 1280, 720), 1, [&](const Picture& scaled, PixelBuffer& target) {
    seen = target.tags();
    format = target.format();
    return historyRenderer()->render(scaled, target);
  });
  EXPECT_EQ(format, PixelFormat::bgra);
  EXPECT_EQ(seen.matrix, ColorMatrix::unspecified);
}

TEST(FrameHistory, TheLazyFormMakesThePictureOnlyWhenAFrameIsDue) {
  History t;
  int made = 0;
  for (int i = 0; i < 12; ++i)
    t.h.recordLazily([&] { return ++made, numbered(i); }, RectF(0, 0, 1280, 720), 100 + i / 60.0);
  EXPECT_EQ(made, 3);  // at 0, 4/60 and 8/60 s
  EXPECT_EQ(t.h.count(), 3);
}

}  // namespace
}  // namespace pellavo
