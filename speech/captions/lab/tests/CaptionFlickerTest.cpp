/*
 * Feeds scripted passes of drawn-caption coverage to CaptionFlickerRules and checks the lines each
 * pass returns and the totals at the end, then measures captionCoverage on small pictures. The
 * rules compare a pass with earlier ones, so a case is a sequence in time order.
 */
#include "platform/picture/PictureRenderer.h"
#include "speech/captions/lab/CaptionFlicker.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pellavo;
using namespace Qt::StringLiterals;

namespace {

struct Pass {
  double elapsed;
  double coverage;
  // A pass without it is left out of the frame count and the drop test, yet it can still open an
  // empty stretch.
  bool recent;
  QStringList lines;
};

struct Case {
  const char* name;
  std::vector<Pass> passes;
  int64_t frames;
  int64_t drops;
};

}  // namespace

TEST(CaptionFlickerRules, DropsAndEmptyStretches) {
  // In the last case the fall at 1.3 gives a drop line, the return at 1.6 closes the stretch of
  // 0.3 s, and three fresh passes make 3 frames.
  const std::vector<Case> cases = {
      {"a fall to half while speech is fresh is a drop",
       {{0.5, 0.1, true, {}}, {0.53, 0.05, true, {u"ANİ DÜŞÜŞ 0.53 sn: 0.1000 → 0.0500"_s}}},
       2,
       1},
      {"the same fall without fresh speech is neither counted nor a drop",
       {{0.5, 0.1, false, {}}, {0.53, 0.05, false, {}}},
       0,
       0},
      {"a fall to exactly 60 % is no drop", {{1, 0.5, true, {}}, {1.03, 0.3, true, {}}}, 2, 0},
      {"below 0.004 a fall is too faint to count",
       {{1, 0.004, true, {}}, {1.03, 0, true, {}}},
       2,
       0},
      {"the first pass makes no drop test", {{0, 0.2, true, {}}}, 1, 0},
      {"a caption that fades out and comes back is one empty stretch",
       {{1, 0.08, false, {}},
        {2, 0.0005, false, {}},
        {3, 0, false, {}},
        {6.5, 0.07, true, {u"BOŞ EKRAN 2.0 → 6.5 sn (4.5 sn)"_s}}},
       1,
       0},
      {"a stretch still open at the end is not reported", {{1, 0.08, false, {}}, {2, 0, false, {}}, {9, 0, false, {}}}, 0, 0},
      {"nothing before the first caption is an empty stretch", {{0, 0, false, {}}, {3, 0.05, true, {}}}, 1, 0},
      {"a drop to nothing is a drop and opens a stretch",
       {{1, 0.1, true, {}},
        {1.3, 0, true, {u"ANİ DÜŞÜŞ 1.30 sn: 0.1000 → 0.0000"_s}},
        {1.6, 0.1, true, {u"BOŞ EKRAN 1.3 → 1.6 sn (0.3 sn)"_s}}},
       3,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, or the last coverage and an open stretch would carry over.
    CaptionFlickerRules rules;
    for (const Pass& p : c.passes) EXPECT_EQ(rules.pass(p.elapsed, p.coverage, p.recent), p.lines) << p.elapsed;
    EXPECT_EQ(rules.frames(), c.frames);
    EXPECT_EQ(rules.drops(), c.drops);
    EXPECT_EQ(rules.summary(), u"yanıp sönme denetimi: %1 kare, ani düşüş %2"_s.arg(c.frames).arg(c.drops));
  }
}

TEST(CaptionFlickerRules, CoverageIsTheAlphaShareOfTheRectangle) {
  const PictureRenderer context(WorkingSpace::srgb, 1);
  const RectF rect(307.2, 57.6, 200, 100);
  // An opaque plate over the rectangle's left half, seen from a picture in y-up coordinates.
  const Picture half = Picture::color(PictureColor::white()).cropped(RectF(307.2, 57.6, 100, 100));
  // 100 of 200 units wide gives 0.5; the tolerance allows for edges that fall between pixels.
  EXPECT_NEAR(captionCoverage(context, half, rect), 0.5, 0.02);
  // Half alpha over the whole rectangle also gives 0.5, so coverage weighs alpha instead of
  // counting touched pixels.
  const Picture faint = Picture::color({0, 0, 0, 0.5}).cropped(rect);
  EXPECT_NEAR(captionCoverage(context, faint, rect), 0.5, 0.02);
  EXPECT_EQ(captionCoverage(context, std::nullopt, rect), 0);
  EXPECT_EQ(captionCoverage(context, Picture::empty(), rect), 0);
}
