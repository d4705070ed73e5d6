// The timeline's lane tables and shared geometry, as pure functions.

#include "editor/document/EditorTimeline.h"
#include "editor/timeline/TimelineColors.h"
#include "editor/timeline/TimelineLanes.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace timeline;
using K = TimelineLane::Kind;

std::vector<double> heights(const std::vector<TimelineLane>& lanes) {
  std::vector<double> h;
  for (const auto& l : lanes) h.push_back(l.height);
  return h;
}

LaneInputs recording(int tracks) {
  LaneInputs in;
  in.recording = true;
  // Ids count up from "0", so recording(2) holds two audio entries that differ in nothing but
  // their id.
  for (int i = 0; i < tracks; ++i) in.audio.push_back({QString::number(i), "İz", "mic"});
  return in;
}

// Each case fixes the order of the lanes and their heights for a given available height. A lane of
// several rows is as high as its rows plus 3 points between them, so three overlay rows take 3 ×
// 34 + 2 × 3 = 108. When space runs short the lanes shrink towards floors, 36 for the scenes and
// 24 for an audio track.
TEST(TimelineLanes, Tables) {
  struct Case {
    const char* name;
    LaneInputs in;
    double available;
    std::vector<K> kinds;
    std::vector<double> heights;
  };
  LaneInputs overlays = recording(1);
  overlays.overlayRows = 3;
  LaneInputs manyMusic = recording(2);
  manyMusic.musicRows = 6;  // 6 × 34 + 5 × 3 = 219, never shrinks
  LaneInputs everything = recording(1);
  // Two moment rows give 2 × 26 + 3 = 55; the lanes with a single row keep that row's height.
  everything.moments = true;
  everything.momentRows = 2;
  everything.titleRows = 1;
  everything.captions = true;
  everything.overlayRows = 1;
  everything.musicRows = 1;
  LaneInputs media;
  media.audio.push_back({"klip", "Video sesi", "waveform"});
  const std::vector<Case> cases = {
      {"a recording without extras", recording(2), 1000, {K::scenes, K::audio, K::audio}, {54, 34, 34}},
      {"imported media", media, 1000, {K::scenes, K::audio}, {54, 34}},
      {"three overlay rows", overlays, 1000, {K::overlays, K::scenes, K::audio}, {108, 54, 34}},
      {"three overlay rows shrunk to their floor", overlays, 100, {K::overlays, K::scenes, K::audio}, {72, 36, 24}},
      {"40 points or less never shrinks", overlays, 40, {K::overlays, K::scenes, K::audio}, {108, 54, 34}},
      {"music pushes the others onto their floors", manyMusic, 200, {K::scenes, K::audio, K::audio, K::music},
       {36, 24, 24, 219}},
      {"every lane in its order", everything, 1000,
       {K::moments, K::titles, K::captions, K::overlays, K::scenes, K::audio, K::music}, {55, 22, 24, 34, 54, 34, 34}},
  };
  for (const Case& c : cases) {
    // The expectations below are shared by the cases, so the trace tells which one failed.
    SCOPED_TRACE(c.name);
    const auto lanes = buildLanes(c.in, c.available);
    std::vector<K> kinds;
    for (const auto& l : lanes) kinds.push_back(l.kind);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(heights(lanes), c.heights);
  }
}

TEST(TimelineLanes, PartialShrinkRoundsAndTitles) {
  // total 54 + 34 + 34 + 3 × 6 = 140 against 120: f = 20 / (18 + 10 + 10).
  const auto lanes = buildLanes(recording(2), 120);
  // With f = 20 / 38 the lanes come out at 45, 29 and 29. Each is rounded by itself, so with the
  // gaps they add up to 121, one point more than was available.
  EXPECT_EQ(heights(lanes), (std::vector<double>{std::round(54 - 18 * 20.0 / 38), std::round(34 - 10 * 20.0 / 38),
                                                 std::round(34 - 10 * 20.0 / 38)}));
  LaneInputs titled = recording(0);
  titled.titleRows = 2;
  EXPECT_EQ(buildLanes(titled, 1000)[0].title, localized("Yazı"));
  titled.layeredTitles = true;
  EXPECT_EQ(buildLanes(titled, 1000)[0].title, localized("Yazı ve katmanlar"));
  EXPECT_EQ(buildLanes(titled, 1000)[0].icon, "square.3.layers.3d");
  // Two title rows of 22 points and one gap of 3.
  EXPECT_EQ(buildLanes(titled, 1000)[0].height, 47);
  // Empty inputs still yield the scenes lane, which is why index 0 can be read here.
  EXPECT_EQ(buildLanes(LaneInputs{}, 1000)[0].title, localized("Video"));
  // The ideal height counts the lanes unshrunk.
  EXPECT_EQ(idealHeight(recording(2)), 60 + 40 + 40 + 67 + 30);
}

TEST(TimelineGeometry, TimeAndLanes) {
  for (double zoom : {0.05, 6.0, 40.0, 240.0})
    for (double t : {0.0, 1.5, 600.0}) EXPECT_NEAR(timeAt(xAt(t, zoom), zoom, 1e9), t, 1e-9);
  // Time 0 lies at x = 12, so x = 3 would give −0.9 s and is held at 0. On the next line (1000 −
  // 12) / 10 = 98.8 s is held at the duration, 5.
  EXPECT_EQ(timeAt(3, 10, 5), 0);
  EXPECT_EQ(timeAt(1000, 10, 5), 5);
  const std::vector<TimelineLane> lanes = {{"", "", 26, K::moments, {}},
                                           {"", "", 34, K::audio, "mic"},
                                           {"", "", 54, K::scenes, {}}};
  // The first lane starts at 30 and each next one 6 points below the one before: 30 + 26 + 6 = 62,
  // then 62 + 34 + 6 = 102.
  EXPECT_EQ(laneTops(lanes), (std::vector<double>{30, 62, 102}));
  EXPECT_EQ(laneIndex(lanes, K::scenes), 2);
  EXPECT_EQ(laneIndex(lanes, K::audio, "mic"), 1);
  // An audio lane is found by kind and source together, so an unknown source finds nothing
  // although an audio lane exists.
  EXPECT_FALSE(laneIndex(lanes, K::audio, "sys"));
  EXPECT_FALSE(laneIndex(lanes, K::music));
}

TEST(TimelineGeometry, ItemBoxes) {
  EditorClip clip;
  clip.a = 10;
  clip.b = 20;
  clip.ds = 2;
  clip.de = 12;
  clip.rate = 1;
  // x = 12 + 2 × 10 = 32; the 10 s are 100 points wide, less 1 that separates neighbours.
  EXPECT_EQ(clipRect(clip, 60, 54, 10), (Box{32, 60, 99, 54}));
  // A running trim shows the clip one second shorter at its start.
  EXPECT_EQ(clipRect(clip, 60, 54, 10, 11, 20), (Box{42, 60, 89, 54}));
  clip.de = clip.ds + 0.001;
  // 0.001 s would be narrower than nothing after that point is taken off, so a width of 3 is the
  // least.
  EXPECT_EQ(clipRect(clip, 60, 54, 10, 10, 10.001).w, 3);
  // One row fills the lane; three in 34 points are 10 high each and rise above it.
  EXPECT_EQ(overlayRect(1, 2, 0, 1, 100, 34, 10), (Box{22, 100, 9, 34}));
  // Row 2 is the topmost of three, and the tiny length brings out the least width of an overlay,
  // 4.
  const Box top = overlayRect(1, 1.0001, 2, 3, 100, 34, 10);
  EXPECT_EQ(top.h, 10);
  EXPECT_EQ(top.w, 4);
  EXPECT_LT(top.y, 100);
  // A move that shifts row 1 by −2 draws it in row 0.
  EXPECT_EQ(overlayRect(1, 2, 1, 2, 100, 34, 10, -2).y, overlayRect(1, 2, 0, 2, 100, 34, 10).y);
}

TEST(TimelineGeometry, OverviewAndSlider) {
  EXPECT_EQ(overviewFrame(0, 800, 1, 100, 400).width, 400);  // the whole edit visible
  // One visible point of about 24000 would be a sliver of 0.02 in a 400 point overview, so the
  // frame keeps at least 6.
  EXPECT_EQ(overviewFrame(500, 1, 240, 100, 400).width, 6);
  EXPECT_EQ(overviewFrame(5, 100, 1, 1000, 400).x, 0);
  // The middle of the overview is the middle of 100 s. The scroll puts that time in the centre of
  // the 800 visible points: 12 + 50 × 10 − 400 = 112.
  const auto mid = overviewSeek(200, 400, 100, 10, 800);
  EXPECT_DOUBLE_EQ(mid.time, 50);
  EXPECT_DOUBLE_EQ(mid.scroll, 12 + 500 - 400);
  EXPECT_EQ(overviewSeek(1, 400, 100, 10, 800).scroll, 0);
  // Compared exactly: the slider's ends must hit the zoom limits, not a value a rounding away from
  // them.
  EXPECT_EQ(sliderToZoom(kSliderMin), 0.05);
  EXPECT_EQ(sliderToZoom(kSliderMax), 240);
  EXPECT_NEAR(sliderToZoom(zoomToSlider(6)), 6, 1e-12);
}

TEST(TimelineColors, SpeedTextAndSymbols) {
  // 0.25 keeps both decimals, while 1.25 is cut to one and reads 1.2.
  for (auto [s, text] : {std::pair{2.0, "2×"}, {0.5, "0.5×"}, {0.25, "0.25×"}, {1.25, "1.2×"}, {3.0, "3×"}})
    EXPECT_EQ(speedText(s), QString::fromUtf8(text));
  const TimelineColors a = TimelineColors::make(true), b = TimelineColors::make(true);
  EXPECT_NE(a.symbols, b.symbols);
  EXPECT_EQ(a.ink, QColor(Qt::white));
  EXPECT_EQ(TimelineColors::make(false).ink, QColor(Qt::black));
  // Three different keys: size and colour count as well as the name. The repeated call afterwards
  // must find its image, and a name that doesn't exist must not leave an entry.
  ASSERT_TRUE(a.symbols->image("music.note", a.textSoft, 9));
  ASSERT_TRUE(a.symbols->image("music.note", a.textSoft, 9.5));
  ASSERT_TRUE(a.symbols->image("music.note", a.ink, 9));
  (void)a.symbols->image("music.note", a.textSoft, 9);
  EXPECT_EQ(a.symbols->size(), 3);
  EXPECT_FALSE(a.symbols->image("no.such.symbol", a.ink, 9));
  EXPECT_EQ(a.symbols->size(), 3);
}

}  // namespace
}  // namespace pellavo
