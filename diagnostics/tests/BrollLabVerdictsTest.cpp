// The b-roll lab's own judgements: a verdict that is wrong here would pass a
// broken editor or fail a sound one, whatever the editor does.

#include "diagnostics/editor/BrollLabVerdicts.h"

#include "kits/library/KitSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pellavo::BrollLab {
namespace {

// Samples are taken half a step off the grid. At 440 and 600 Hz, the two pitches used here, no
// sample then falls exactly on a zero of the wave, so its sign is clear everywhere.
std::vector<float> sine(double hz, double seconds) {
  std::vector<float> out(size_t(seconds * 48000));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = float(std::sin((double(i) + 0.5) * 2 * std::numbers::pi * hz / 48000));
  return out;
}

TEST(BrollLabVerdicts, PitchOfAWindow) {
  const std::vector<float> tone = sine(440, 12);
  // A window past the end counts only the samples there are but still divides by the length asked
  // for: from 10 to 14 s the 12 s tone gives 2 s of waves over 4 s, so 220 Hz. Up to 1000 samples
  // read as 0. The extra half sample in the window lengths keeps rounding from losing one. At 1001
  // samples, about 21 ms, only some nine waves fit, and half a wave more or less moves the result
  // by about 24 Hz, hence the tolerance of 40.
  struct Case {
    const char* name;
    double from, to, expected, tolerance;
  } const cases[] = {
      {"inside the samples", 3, 5, 440, 1},
      {"window past the end is clamped to it", 10, 14, 440 * 2.0 / 4.0, 1},
      {"window of exactly 1000 samples", 1, 1 + 1000.5 / 48000, 0, 0},
      {"window of 1001 samples counts", 1, 1 + 1001.5 / 48000, 440, 40},
      {"window wholly past the end", 20, 22, 0, 0},
      {"reversed window", 5, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(pitchHz(tone, c.from, c.to), c.expected, c.tolerance);
  }
  // A second pitch, so that a result tied to 440 can't pass.
  EXPECT_NEAR(pitchHz(sine(600, 3), 0.5, 2.5), 600, 1);
}

TEST(BrollLabVerdicts, FittedSizesAreEven) {
  EXPECT_EQ(fittedSize(360, 640), QSize(360, 640));
  // The height is 640 × 1080 / 2560 = 270, already even, so it stays.
  EXPECT_EQ(fittedSize(640, 640.0 * 1080 / 2560), QSize(640, 270));
  EXPECT_EQ(fittedSize(480, 479), QSize(480, 480));  // 239.5 rounds away from zero
  // Each side is halved, rounded and doubled: 641 gives 320.5, then 321, then 642.
  EXPECT_EQ(fittedSize(641, 361), QSize(642, 362));
}

KitSetting setting(KitSetting::Kind kind, double number, QString color = QStringLiteral("#FFFFFF")) {
  KitSetting s;
  s.kind = std::move(kind);
  s.number = number;
  s.color = std::move(color);
  return s;
}

TEST(BrollLabVerdicts, OffDefaultValues) {
  // The value must differ from the present one so that a change shows. A slider goes to its
  // farther end, 2 of 0–10 to 10, and the middle goes to the maximum. A choice is an index that
  // moves on by one and wraps, 2 of three to 0; without options it stays 0. The green is
  // recognised in lower case too. A toggle's result is the number 1 or 0, which as a JSON value
  // does not equal true or false.
  struct Case {
    const char* name;
    KitSetting setting;
    QJsonValue expected;
  } const cases[] = {
      {"slider near its minimum takes the maximum", setting(KitSetting::Slider{0, 10}, 2), 10.0},
      {"slider near its maximum takes the minimum", setting(KitSetting::Slider{0, 10}, 8), 0.0},
      {"slider in the middle takes the maximum", setting(KitSetting::Slider{0, 10}, 5), 10.0},
      {"choice moves to the next", setting(KitSetting::Choice{{"a", "b", "c"}}, 1), 2.0},
      {"last choice wraps to the first", setting(KitSetting::Choice{{"a", "b", "c"}}, 2), 0.0},
      {"choice without options stays a number", setting(KitSetting::Choice{}, 0), 0.0},
      {"text", setting(KitSetting::Text{}, 0), QStringLiteral("LAB")},
      {"green colour turns pink", setting(KitSetting::Color{}, 0, QStringLiteral("#00ff40")), QStringLiteral("#FF00FF")},
      {"other colour turns green", setting(KitSetting::Color{}, 0, QStringLiteral("#FF00FF")), QStringLiteral("#00FF40")},
      {"toggle off turns on", setting(KitSetting::Toggle{}, 0), 1.0},
      {"toggle at one half turns on", setting(KitSetting::Toggle{}, 0.5), 1.0},
      {"toggle on turns off", setting(KitSetting::Toggle{}, 1), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(offDefaultValue(c.setting), c.expected);
  }
}

TEST(BrollLabVerdicts, DragBudgets) {
  // Each row fails at most one verdict. The limits belong to different sides: a gap of 50 ms
  // already fails, 20 frames still pass, 1500 ms is already late. The last verdict needs both a
  // quick player and no still left showing, so 20 ms with a still fails. A tile count of −1 means
  // there was no canvas and must not pass as "no tiles".
  struct Case {
    const char* name;
    DragFigures figures;
    DragVerdicts expected;
  } const cases[] = {
      {"within every budget", {12, 0, 45, 300, false}, {true, true, true, true}},
      {"no canvas reads as tiles drawn", {12, -1, 45, 300, false}, {false, true, true, true}},
      {"a 50 ms gap is a stall", {50, 0, 45, 300, false}, {true, false, true, true}},
      {"twenty frames are enough", {12, 0, 20, 300, false}, {true, true, true, true}},
      {"nineteen frames are not", {12, 0, 19, 300, false}, {true, true, false, true}},
      {"the player gave up waiting", {12, 0, 45, 3000, true}, {true, true, true, false}},
      {"quick but still showing a still", {12, 0, 45, 20, true}, {true, true, true, false}},
      {"exactly 1500 ms is late", {12, 0, 45, 1500, false}, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DragVerdicts v = judgeDrag(c.figures);
    EXPECT_EQ(v.noTiles, c.expected.noTiles);
    EXPECT_EQ(v.noStall, c.expected.noStall);
    EXPECT_EQ(v.enoughFrames, c.expected.enoughFrames);
    EXPECT_EQ(v.settled, c.expected.settled);
  }
}

TEST(BrollLabVerdicts, SameVideoDragBudgets) {
  // The first row sits on every limit at once: 8 new frames and 12 edits behind for following, no
  // frame decoded again and 40 viewer frames for reuse. Each row after it goes past a single limit
  // and turns only the verdict that limit belongs to.
  struct Case {
    const char* name;
    FollowFigures figures;
    bool follows, reuses;
  } const cases[] = {
      {"follows and reuses", {8, 12, 0, 40}, true, true},
      {"too few new frames", {7, 0, 0, 40}, false, true},
      {"thirteen edits behind", {30, 13, 0, 40}, false, true},
      {"one frame decoded again", {30, 0, 1, 60}, true, false},
      {"too few viewer frames", {30, 0, 0, 39}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(followsBox(c.figures), c.follows);
    EXPECT_EQ(reusesFrames(c.figures), c.reuses);
  }
}

TEST(BrollLabVerdicts, OneUndoTookBackTheDrag) {
  const NRect start{0.6, 0.6, 0.3, 0.3}, moved{0.24, 0.42, 0.3, 0.3};
  // An undo counts only if the box had left its start before and is back there afterwards;
  // otherwise a drag that never moved would pass. An unreadable box before the undo is forgiven, a
  // missing one after it is not.
  struct Case {
    const char* name;
    std::optional<NRect> beforeUndo, afterUndo;
    bool expected;
  } const cases[] = {
      {"moved, then back", moved, start, true},
      {"never moved", start, start, false},
      {"back only part of the way", moved, NRect{0.5, 0.6, 0.3, 0.3}, false},
      {"box gone after the undo", moved, std::nullopt, false},
      {"box unreadable before the undo: only the result counts", std::nullopt, start, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(undoTookBack(start, c.beforeUndo, c.afterUndo), c.expected);
  }
}

TEST(BrollLabVerdicts, MusicAtTwelveDecibels) {
  // −1 means that no volume was near −12 dB, which is a factor of 10^(−12/20) ≈ 0.2512. The edge
  // lies between the 0.258 accepted and the 0.2625 refused in this test.
  EXPECT_EQ(twelveDecibelVolume({}), -1);
  EXPECT_EQ(twelveDecibelVolume({1.0f, 0.5f}), -1);
  EXPECT_FLOAT_EQ(float(twelveDecibelVolume({0.2512f, 1.0f})), 0.2512f);
  // The last one near −12 dB wins.
  EXPECT_FLOAT_EQ(float(twelveDecibelVolume({0.245f, 1.0f, 0.258f})), 0.258f);
  EXPECT_EQ(twelveDecibelVolume({0.2625f}), -1);
}

}  // namespace
}  // namespace pellavo::BrollLab
