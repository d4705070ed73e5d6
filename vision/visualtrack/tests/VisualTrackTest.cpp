/*
 * Checks how a track of timed video frames is stored, merged and interpreted. One hand-built
 * two-frame track feeds the JSON round trip and the time-window lookups, while the other tests
 * build small inputs that sit close to a decision boundary. Layout and held-object results are
 * computed from a frame's boxes and scores, so those tests fill in just the fields that matter.
 * Where a result is optional or will be indexed, an ASSERT usually comes first to stop the test
 * before a bad access.
 */
#include "vision/visualtrack/VisualTrack.h"
#include "vision/visualtrack/VisualTrackText.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

VisualTrack sample() {
  VisualTrack track;
  VisualTrack::Frame first;
  first.t = 0;
  first.faces = {{0.412, 0.2, 0.18, 0.32}, {0.1, 0.1, 0.04, 0.07}};
  first.objects = {{0.5, 0.5, 0.25, 0.25}};
  first.hands = {{0.61, 0.7}};
  first.screen = 0.12;
  first.people = 0.8;
  // Copied before change is set, so the first frame keeps it absent and the second has it. The
  // round trip relies on this mix.
  VisualTrack::Frame second = first;
  second.t = 1;
  second.change = 0.07;
  track.frames = {first, second};
  track.cuts = {1};
  track.texts = {{1, {QStringLiteral("Şirket Özeti"), QStringLiteral("second line")}}};
  return track;
}

TEST(VisualTrack, JsonRoundTripKeepsEveryFieldAndLeavesAbsentChangeOut) {
  const VisualTrack track = sample();
  const QByteArray json = track.toJson();
  EXPECT_FALSE(json.contains('\n'));
  // Two frames but one key: an absent change is omitted, not written as null or zero.
  EXPECT_EQ(json.count("\"change\""), 1);
  const auto back = VisualTrack::fromJson(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->v, 2);
  EXPECT_EQ(*back, track);
  EXPECT_FALSE(back->frames[0].change);
}

TEST(VisualTrack, TracksMissingARequiredFieldDoNotDecode) {
  // From the third entry on, each is well formed apart from one fault: v, frames, people or lines
  // missing, a box of three numbers, or a cut given as a string.
  const QByteArray bad[] = {
      "",
      "[]",
      R"({"frames":[],"cuts":[],"texts":[]})",
      R"({"v":2,"cuts":[],"texts":[]})",
      R"({"v":2,"frames":[{"t":0,"faces":[],"objects":[],"hands":[],"screen":0}],"cuts":[],"texts":[]})",
      R"({"v":2,"frames":[{"t":0,"faces":[[0,0,1]],"objects":[],"hands":[],"screen":0,"people":0}],"cuts":[],"texts":[]})",
      R"({"v":2,"frames":[],"cuts":["1"],"texts":[]})",
      R"({"v":2,"frames":[],"cuts":[],"texts":[{"t":1}]})",
  };
  for (const QByteArray& json : bad) EXPECT_FALSE(VisualTrack::fromJson(json)) << json.toStdString();
}

TEST(VisualTrack, LayoutOfAFrame) {
  struct Case {
    std::vector<VisualTrack::Box> faces;
    double screen, people;
    VisualTrack::Layout want;
  };
  using L = VisualTrack::Layout;
  // Neighbouring rows bracket a limit. With screen at 0.6, a face of 0.08 x 0.1 (area 0.008) still
  // gives screen, but 0.09 x 0.1 (0.009) gives camera. Likewise a second face counts towards group
  // at width 0.06, not at 0.05.
  const Case cases[] = {
      {{{0, 0, 0.08, 0.1}}, 0.6, 0, L::screen},
      {{{0, 0, 0.09, 0.1}}, 0.6, 0, L::camera},
      {{{0, 0, 0.2, 0.3}, {0.5, 0, 0.05, 0.1}}, 0, 0, L::camera},
      {{{0, 0, 0.2, 0.3}, {0.5, 0, 0.06, 0.1}}, 0, 0, L::group},
      {{}, 0.45, 0.3, L::screen},
      {{}, 0.35, 0.3, L::empty},
      {{}, 0.2, 0.5, L::camera},
      {{}, 0.55, 0.9, L::screen},
  };
  for (const Case& c : cases) {
    VisualTrack::Frame f;
    f.faces = c.faces;
    f.screen = c.screen;
    f.people = c.people;
    EXPECT_EQ(layoutName(f.layout()), layoutName(c.want)) << c.screen << " " << c.faces.size();
  }
}

TEST(VisualTrack, HeldObjectNeedsAHandNearAnObjectAwayFromTheFace) {
  VisualTrack::Frame f;
  f.faces = {{0.4, 0.1, 0.2, 0.3}};
  f.objects = {{0.45, 0.15, 0.2, 0.2}, {0.05, 0.05, 0.1, 0.1}, {0.1, 0.6, 0.25, 0.25}};
  EXPECT_FALSE(f.heldObject());  // no hands
  f.hands = {{0.2, 0.7}};
  // The first is on the face, the second too small: the third is held.
  ASSERT_TRUE(f.heldObject());
  EXPECT_EQ(*f.heldObject(), (VisualTrack::Box{0.1, 0.6, 0.25, 0.25}));
  // Same face and objects, but this hand is far from the third box, so nothing is held.
  f.hands = {{0.9, 0.1}};
  EXPECT_FALSE(f.heldObject());
}

TEST(VisualTrack, MergedSortsFramesCutsAndTextsStably) {
  VisualTrack a, b;
  a.v = 3;
  a.frames.resize(2);
  a.frames[0].t = 5;
  a.frames[1].t = 1;
  a.frames[1].screen = 0.1;
  b.frames.resize(1);
  b.frames[0].t = 1;
  b.frames[0].screen = 0.2;
  a.cuts = {7};
  b.cuts = {2};
  a.texts = {{4, {QStringLiteral("aaaa")}}};
  b.texts = {{4, {QStringLiteral("bbbb")}}};
  const VisualTrack m = VisualTrack::merged(a, b);
  EXPECT_EQ(m.v, 3);
  ASSERT_EQ(m.frames.size(), 3u);
  // Both frames have t = 1, so the tie keeps a's frame ahead of b's.
  EXPECT_EQ(m.frames[0].screen, 0.1);
  EXPECT_EQ(m.frames[1].screen, 0.2);
  EXPECT_EQ(m.frames[2].t, 5);
  EXPECT_EQ(m.cuts, (std::vector<double>{2, 7}));
  EXPECT_EQ(m.texts[0].lines.front(), QStringLiteral("aaaa"));
  // Frames lie at 0 and 1. One 0.4 outside the window is still returned, one 0.6 outside is not.
  EXPECT_EQ(sample().framesNear(0.6, 0.7).size(), 1u);
  EXPECT_EQ(sample().framesNear(0.4, 0.6).size(), 2u);
  EXPECT_EQ(sample().framesNear(1.6, 3).size(), 0u);
}

TEST(VisualTrack, RoundingGoesAwayFromZeroOnHalves) {
  // 0.125 is exact in binary, so this is a true half; rounding half to even would give 0.12.
  EXPECT_EQ(roundTo(0.125, 2), 0.13);
  EXPECT_EQ(roundTo(-0.125, 2), -0.13);
  EXPECT_EQ(roundTo(0.1234, 3), 0.123);
}

TEST(VisualTrack, TextLinesKeptOnlyWhenMostlyWords) {
  const std::pair<const char*, bool> cases[] = {
      {"abc", false}, {"Merhaba dünya", true}, {"a1 2", false}, {"ab@#$%^&*", false},
      {"Çalışma ÖZETİ 2024", true},
  };
  for (const auto& [line, keep] : cases) EXPECT_EQ(keepTextLine(QString::fromUtf8(line)), keep) << line;
  // All letters, so length alone rejects it.
  EXPECT_FALSE(keepTextLine(QString(81, QLatin1Char('a'))));
}

}  // namespace
}  // namespace pellavo
