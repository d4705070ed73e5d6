// The arithmetic of the mixer's controls and labels, rule by rule.

#include "studio/widgets/MeterLEDs.h"
#include "studio/mixer/MixerMath.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace mixer;

// Checks the functions that turn drags and knob positions into values, and values into positions,
// label texts and meter segments, mostly with tables whose failures print the case. They are
// called directly, without building a widget, and even the falling peak hold gets its previous
// value as an argument. The expected label texts are Turkish, so the fixture sets that running
// language before each test and puts it to English afterwards; without it the text comparisons
// would depend on the language left by other tests.
class MixerMath : public ::testing::Test {
 protected:
  void SetUp() override { forTesting::setRunningLanguage(QStringLiteral("tr")); }
  void TearDown() override { forTesting::setRunningLanguage(QStringLiteral("en")); }
};

// The pointer height at which an unrounded drag gives `raw` on a fader of
// travel 200 (height 228) from −60 to +12.
double yFor(double raw) { return 14 + (1 - (raw + 60) / 72) * 200; }

// The 14 in the pointer heights is half of the 28 points the travel leaves free, so the pointer
// holds the thumb by its middle. The result is clamped to the range, pulled to 0 from up to 0.5 dB
// either side, and otherwise rounded to a tenth: 3.26 gives 3.3.
TEST_F(MixerMath, FaderDrag) {
  struct Case {
    const char* what;
    double y;
    float want;
  } cases[] = {
      {"above the travel", -40, 12.0f},
      {"at the top", 14, 12.0f},
      {"below the travel", 900, -60.0f},
      {"-0.5 snaps", yFor(-0.5), 0.0f},
      {"+0.5 snaps", yFor(0.5), 0.0f},
      {"+0.6 stays", yFor(0.6), 0.6f},
      {"-0.6 stays", yFor(-0.6), -0.6f},
      {"tenths", yFor(-6.04), -6.0f},
      {"tenths up", yFor(3.26), 3.3f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(faderDragValue(c.y, -60, 12, 228), c.want) << c.what;
}

TEST_F(MixerMath, FaderThumbIsClampedAndLinearInDb) {
  EXPECT_DOUBLE_EQ(faderThumbTop(12, -60, 12, 228), 0);
  EXPECT_DOUBLE_EQ(faderThumbTop(20, -60, 12, 228), 0);     // out of range: drawn at the top
  EXPECT_DOUBLE_EQ(faderThumbTop(-90, -60, 12, 228), 200);  // and at the bottom
  // -24 lies 36 of the 72 dB below the top, so the thumb sits at half of the 200 travel.
  EXPECT_DOUBLE_EQ(faderThumbTop(-24, -60, 12, 228), 100);
  EXPECT_DOUBLE_EQ(faderTravel(0), 1);  // a fader without height still has a travel
}

// The value is start + (dx - dy) / 150, clamped to 0 to 1, so 30 right and 30 down cancel out.
// With a centre, a result near it snaps: 5 points move 0.033 and fall back to 0.5, while 5.4 move
// 0.036 and stay.
TEST_F(MixerMath, KnobDrag) {
  struct Case {
    const char* what;
    double start, dx, dy;
    std::optional<double> center;
    double want;
  } cases[] = {
      {"75 right from the centre reaches the end", 0.5, 75, 0, 0.5, 1.0},
      {"and stays there", 0.5, 200, 0, 0.5, 1.0},
      {"30 up and 30 right", 0.2, 30, -30, std::nullopt, 0.6},
      {"30 right and 30 down", 0.2, 30, 30, std::nullopt, 0.2},
      {"within the detent", 0.5, 5, 0, 0.5, 0.5},
      {"just outside the detent", 0.5, 5.4, 0, 0.5, 0.536},
      {"no detent without a centre", 0.5, 3, 0, std::nullopt, 0.52},
      {"clamped below", 0.1, -100, 0, std::nullopt, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(knobDragValue(c.start, c.dx, c.dy, c.center), c.want, 1e-9) << c.what;
  EXPECT_DOUBLE_EQ(knobPointerDegrees(0), -135);
  EXPECT_DOUBLE_EQ(knobPointerDegrees(1), 135);
}

TEST_F(MixerMath, Mappings) {
  EXPECT_FLOAT_EQ(headphoneDb(kHeadphoneReset), 0);
  EXPECT_FLOAT_EQ(headphoneDb(1), 6);
  EXPECT_FLOAT_EQ(headphoneDb(0), -40);
  EXPECT_DOUBLE_EQ(headphoneKnob(-40), 0);

  EXPECT_FLOAT_EQ(lowCutHz(0), 40);
  EXPECT_FLOAT_EQ(lowCutHz(1), 250);
  // Linear over 40 to 250 Hz: (90 - 40) / 210 = 0.238.
  EXPECT_NEAR(lowCutAmount(90), 0.238, 0.001);
  EXPECT_FLOAT_EQ(gateDb(0), -70);
  EXPECT_FLOAT_EQ(gateDb(1), -30);
  // (-48 + 70) / 40 = 0.55.
  EXPECT_NEAR(gateAmount(-48), 0.55, 1e-6);
  EXPECT_FLOAT_EQ(compDb(0), -12);
  // This range runs downwards, a larger amount giving a lower dB value: (-22 + 12) / -20 = 0.5.
  EXPECT_FLOAT_EQ(compDb(1), -32);
  EXPECT_NEAR(compAmount(-22), 0.5, 1e-6);

  // The knob spans 500 ms in steps of 10, so 0.333 is 166.5 ms before rounding.
  EXPECT_DOUBLE_EQ(delayFromKnob(0.333), 170);  // 16.65 steps become 17
  EXPECT_DOUBLE_EQ(delayFromKnob(0.001), 0);
  EXPECT_DOUBLE_EQ(delayFromKnob(0.01), 10);  // a half step rounds away from zero
  EXPECT_DOUBLE_EQ(delayKnob(700), 1.4);      // drawn clamped by the knob; the stored value stays
  EXPECT_FLOAT_EQ(panFromKnob(0.5), 0);
  EXPECT_DOUBLE_EQ(panKnob(-1), 0);
}

TEST_F(MixerMath, Texts) {
  struct Gain {
    float db;
    const char* text;
    bool normal;
  } gains[] = {{0.04f, "Normal", true},        {-0.04f, "Normal", true},      {0.06f, "+0.1 dB", false},
               {-6, "\u22126.0 dB", false},     {1.5f, "+1.5 dB", false},      {-12, "\u221212.0 dB", false}};
  // A gain that would print as 0.0 is called normal; 0.06 already rounds to 0.1 and gets a sign.
  // Negative texts use the minus sign U+2212, so a plain hyphen in an expected text would fail.
  for (const Gain& g : gains) {
    EXPECT_EQ(gainText(g.db), QString::fromUtf8(g.text)) << g.db;
    EXPECT_EQ(gainIsNormal(g.db), g.normal) << g.db;
  }
  struct Pan {
    float pan;
    const char* text;
  } pans[] = {{-0.02f, "Orta"}, {-0.25f, "Sol 25"}, {0.999f, "Sağ 99"}, {-0.5f, "Sol 50"}, {0.256f, "Sağ 25"}};
  // The percentage is cut, not rounded: 0.999 reads 99 and 0.256 reads 25.
  for (const Pan& p : pans) EXPECT_EQ(panLabel(p.pan), QString::fromUtf8(p.text)) << p.pan;
  struct Delay {
    double ms;
    const char* text;
  } delays[] = {{0, "Yok"}, {0.5, "Yok"}, {10, "10 ms"}, {129.9, "129 ms"}, {700, "700 ms"}};
  // Milliseconds are cut to whole ones, so 0.5 reads as no delay. 700 lies past the knob's range
  // and is still shown as it is.
  for (const Delay& d : delays) EXPECT_EQ(delayLabel(d.ms), QString::fromUtf8(d.text)) << d.ms;
  struct Mode {
    int mode;
    const char* text;
  } modes[] = {{0, "Giriş 1+2"}, {1, "Giriş 1"}, {2, "Giriş 2"}, {5, "Giriş 2"}, {-1, "Giriş 1+2"}};
  // Modes outside 0 to 2 take the label of the nearest end: 5 reads as 2, and -1 as 0.
  for (const Mode& m : modes) EXPECT_EQ(inputModeLabel(m.mode), QString::fromUtf8(m.text)) << m.mode;
  struct Reduction {
    float db;
    const char* text;  // null: no detail
  } reductions[] = {{-0.4f, nullptr}, {-0.5f, nullptr}, {-0.6f, "\u22121"}, {-3.4f, "\u22123"}, {-6, "\u22126"}};
  // A detail appears only past 0.5 dB of reduction and is then rounded: exactly -0.5 gives none,
  // -0.6 reads as 1 and -3.4 as 3.
  for (const Reduction& r : reductions) {
    const auto t = reductionText(r.db);
    if (r.text) EXPECT_EQ(t, QString::fromUtf8(r.text)) << r.db;
    else EXPECT_FALSE(t) << r.db;
  }
}

TEST_F(MixerMath, StatusBandsAndTheHold) {
  struct Case {
    float held;
    int band;
  } cases[] = {{-90, 0}, {-50.01f, 0}, {-50, 1}, {-28.01f, 1}, {-28, 2}, {-5.01f, 2}, {-5, 3}, {3, 3}};
  // Each band includes its lower bound, at -50, -28 and -5, hence the pairs a hundredth apart.
  for (const Case& c : cases) EXPECT_EQ(statusBand(c.held), c.band) << c.held;
  EXPECT_FLOAT_EQ(holdStep(-4, -60), -5.5f);  // falls 1.5 dB a tick
  // One quiet tick is enough to leave the top band, since -5.5 is already below -5.
  EXPECT_EQ(statusBand(holdStep(-4, -60)), 2);
  EXPECT_FLOAT_EQ(holdStep(-40, -10), -10);  // a louder peak is taken at once
}

TEST_F(MixerMath, LEDSegmentsLitCountAndColours) {
  EXPECT_EQ(MeterLEDs::segmentsFor(60), 13);
  EXPECT_EQ(MeterLEDs::segmentsFor(3), 1);  // shorter than one step: still one segment
  EXPECT_EQ(MeterLEDs::segmentsFor(0), 1);
  struct Case {
    float db;
    bool active;
    int lit;
  } cases[] = {{-12, true, 10}, {-60, true, 0}, {-90, true, 0}, {0, true, 13}, {6, true, 13}, {-12, false, 0},
               {-30, true, 7}};  // 6.5 rounds away from zero
  // The count is (db + 60) / 60 * 13, rounded and held to 0 to 13. An inactive meter lights
  // nothing, whatever the level.
  for (const Case& c : cases) EXPECT_EQ(MeterLEDs::litCount(c.db, c.active, 13), c.lit) << c.db << c.active;
  // In a column of 13, indexes 10 and 11 form the middle band and 12 alone the top one.
  EXPECT_EQ(MeterLEDs::band(9, 13), 0);
  EXPECT_EQ(MeterLEDs::band(10, 13), 1);
  EXPECT_EQ(MeterLEDs::band(11, 13), 1);
  EXPECT_EQ(MeterLEDs::band(12, 13), 2);
}

}  // namespace
}  // namespace pellavo
