// The mixer's controls on their own: what a click or a drag reports, what
// they draw for their state, and the meters on the shared clock.

#include "studio/widgets/Appearance.h"
#include "studio/widgets/MeterClock.h"
#include "studio/widgets/MeterLabel.h"
#include "studio/widgets/MeterLEDs.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/mixer/AmountPopover.h"
#include "studio/mixer/Fader.h"
#include "studio/mixer/Knob.h"
#include "studio/mixer/LampRow.h"
#include "studio/mixer/LEDMeter.h"
#include "studio/mixer/PadButton.h"
#include "studio/mixer/PowerButton.h"
#include "test/support/SettleMotions.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QVariantAnimation>

namespace pellavo {
namespace {

// Drives the controls with synthetic mouse events or direct drag calls and checks the values
// handed to their callbacks, the state they expose and single pixels of a grabbed picture. The
// callbacks only record or count, so nothing is fed back to a control unless the test calls a
// setter. The fixture makes motions instant for the whole process and undoes that afterwards; the
// test about a turning pad switches motion back on itself. The last test ticks the one shared
// MeterClock by hand and compares its counts, so it relies on meters of earlier tests being gone.
class MixerControls : public ::testing::Test {
 protected:
  void SetUp() override { StudioMotion::setInstant(true); }
  void TearDown() override { StudioMotion::setInstant(false); }
};

// One pixel format for each grab, so comparing two whole images depends on their pixels and not on
// the format they came in. Positions in the image are device pixels and match widget points only
// at a pixel ratio of 1.
QImage grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Compares channel by channel and ignores alpha: by default a red of 200 matches 188 to 212. In an
// EXPECT_FALSE a larger tolerance is the stricter check, since the colours must then lie further
// apart.
bool near(QColor a, QColor b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A click reports the opposite of the current state but does not flip it: the callback gets false,
// yet the picture taken next still has the on colour. The owner has to answer with setState.
TEST_F(MixerControls, PowerButtonAsksForTheOppositeUnlessDisabled) {
  std::vector<bool> asked;
  PowerButton button(true, true, [&](bool on) { asked.push_back(on); });
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_EQ(asked, std::vector<bool>{false});
  const QColor lit = grab(button).pixelColor(6, 14);
  EXPECT_TRUE(near(lit, Palette::success.in(Appearance::dark))) << lit.name().toStdString();

  button.setState(true, false);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(asked.size(), 1u);  // disabled: nothing asked
  EXPECT_TRUE(near(grab(button).pixelColor(6, 14), Palette::success.in(Appearance::dark)));  // still shows on
  // Shows that the probed pixel really follows the on state, so the check above cannot pass on a
  // colour that is there anyway.
  button.setState(false, false);
  EXPECT_FALSE(near(grab(button).pixelColor(6, 14), Palette::success.in(Appearance::dark)));
}

TEST_F(MixerControls, FaderDragAndDoubleClick) {
  std::vector<float> written;
  Fader fader(-90, -60, 12, [&](float db) { written.push_back(db); });
  fader.resize(40, 228);
  EXPECT_DOUBLE_EQ(fader.thumbTop(), 200);  // out of range: drawn at the bottom, kept
  EXPECT_FLOAT_EQ(fader.db(), -90);
  // The press lands above the middle of the topmost thumb position, so the value is held to 12. No
  // move is needed for a write.
  QTest::mousePress(&fader, Qt::LeftButton, {}, QPoint(20, 0));
  QTest::mouseRelease(&fader, Qt::LeftButton, {}, QPoint(20, 0));
  ASSERT_FALSE(written.empty());
  EXPECT_FLOAT_EQ(written.back(), 12);
  // At y 100 a plain press would give about -19 dB, so the 0 comes from the double click and not
  // from the position. mouseDClick also sends ordinary presses, hence only the last write is
  // checked.
  QTest::mouseDClick(&fader, Qt::LeftButton, {}, QPoint(20, 100));
  EXPECT_FLOAT_EQ(written.back(), 0);
  EXPECT_FLOAT_EQ(fader.db(), 0);
  // 12 of the 72 dB lie above 0 and the travel is 200, so the thumb rests at 33.3.
  EXPECT_NEAR(fader.thumbTop(), 200 * 12.0 / 72.0, 1e-6);
}

TEST_F(MixerControls, KnobDragMeasuresFromItsStartAndResets) {
  std::vector<double> written;
  Knob knob(0.3, 0.5, 0.5, 40, [&](double v) { written.push_back(v); });
  EXPECT_EQ(knob.arc(), std::make_pair(0.3, 0.5));  // from the value out to the centre
  // Right and up both add, with 150 points for the full range: 0.3 + (30 + 30) / 150 = 0.7.
  knob.dragTo(30, -30);
  EXPECT_NEAR(written.back(), 0.7, 1e-9);
  knob.setValue(0.0);  // a write from elsewhere mid-drag is overwritten by the next step
  // dragTo takes the offset from the start of the drag, not from the last step, and the start
  // value stays 0.3 until dragEnd. That gives 0.693; counting from the 0.0 just set would give
  // 0.393.
  knob.dragTo(30, -29);
  EXPECT_NEAR(written.back(), 0.3 + 59.0 / 150, 1e-9);
  knob.dragEnd();
  EXPECT_FALSE(knob.dragStart());
  knob.resetValue();
  EXPECT_DOUBLE_EQ(written.back(), 0.5);

  // Without a centre the arc starts at 0, and a value of 1.7 fills it no further than 1.
  Knob plain(0.3, std::nullopt, 0, 40, {});
  EXPECT_EQ(plain.arc(), std::make_pair(0.0, 0.3));
  Knob over(1.7, std::nullopt, 0, 40, {});
  EXPECT_EQ(over.arc(), std::make_pair(0.0, 1.0));
}

TEST_F(MixerControls, PadContentAndLampRowStates) {
  PadButton listen(QStringLiteral("DİNLE"), QStringLiteral("headphones"), Palette::warning.in(Appearance::dark), true);
  EXPECT_EQ(listen.contentColour(Appearance::dark), Palette::primary(Appearance::dark, 0.65));
  listen.setOn(true);
  EXPECT_EQ(listen.contentColour(Appearance::dark), QColor(Qt::black));
  PadButton mute(QStringLiteral("SESSİZ"), QStringLiteral("speaker.slash.fill"), Palette::live(), false);
  mute.setOn(true);
  EXPECT_EQ(mute.contentColour(Appearance::light), QColor(Qt::white));
  mute.resize(70, 26);
  EXPECT_TRUE(near(grab(mute).pixelColor(3, 13), Palette::live()));

  int toggles = 0;
  int built = 0;
  QWidget window;
  window.resize(400, 300);
  // The first callback only counts, so a click leaves the row off until setState is called.
  // Counting the runs of the second shows whether the amount popover was built.
  auto* row = new LampRow(QStringLiteral("Uğultuyu kes"), QStringLiteral("yardım"), [&] { ++toggles; },
                          [&]() -> QWidget* {
                            ++built;
                            return new QWidget;
                          },
                          &window);
  row->setGeometry(200, 100, 140, 26);
  window.show();
  EXPECT_DOUBLE_EQ(row->backgroundOpacity(), 0.03);
  EXPECT_TRUE(row->amountRect().isEmpty());
  row->openAmount();
  EXPECT_EQ(built, 0);  // no amount button while off
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(130, 13));
  EXPECT_EQ(toggles, 1);  // off: the whole row toggles
  row->setState(true, std::nullopt, std::nullopt);
  EXPECT_DOUBLE_EQ(row->backgroundOpacity(), 0.07);
  // The same point as before, but with the row on it falls on the amount button: the popover is
  // built and the toggle count stays at 1.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(130, 13));
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(built, 1);
  ASSERT_TRUE(row->isOpen());
  // A press outside the popover closes it; switching off takes the button away.
  QTest::mouseClick(row->popover(), Qt::LeftButton, {}, QPoint(2, 2));
  // Polls while the event loop runs, so a close that is not immediate still passes within the
  // limit.
  QTRY_VERIFY_WITH_TIMEOUT(!row->isOpen(), pellavo::test::kTestLimitMs);
  // An off row keeps the live flag it is given but offers no amount button, even when it gets a
  // text for it.
  row->setState(false, true, QStringLiteral("−6"));
  EXPECT_EQ(row->live(), true);
  EXPECT_TRUE(row->amountRect().isEmpty());
}

TEST_F(MixerControls, AShownPadTurnsAlongItsMotionAndRestsAsABuiltOneLooks) {
  // The fixture's instant mode has to go, or there would be no turn to look at. instant() can
  // still be true after this, and then the test is skipped.
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  QWidget window;
  window.resize(200, 60);
  auto* pad = new PadButton(QStringLiteral("SESSİZ"), QStringLiteral("speaker.slash.fill"), Palette::live(), false,
                            &window);
  pad->setGeometry(10, 10, 70, 26);
  window.show();
  const QImage off = grab(*pad);
  pad->setOn(true);
  EXPECT_DOUBLE_EQ(pad->onAmount(), 0) << "it turns from where it stood";
  // The animation is looked up by its object name, so renaming it makes the ASSERT below fail.
  auto* turn = pad->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_on"));
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->duration(), 140) << "quick, unless the owner says otherwise";
  // Puts the animation at 40 of its 140 ms by hand, so the picture in between does not depend on
  // how fast the test runs.
  turn->setCurrentTime(40);
  const QColor between = grab(*pad).pixelColor(3, 13);
  EXPECT_FALSE(near(between, Palette::live()));
  EXPECT_GE(test::settleMotions(pad), 1);
  EXPECT_DOUBLE_EQ(pad->onAmount(), 1);
  EXPECT_TRUE(near(grab(*pad).pixelColor(3, 13), Palette::live()));
  EXPECT_EQ(pad->contentColour(Appearance::dark), QColor(Qt::white));
  // At rest, on and off, it looks as a pad built in that state.
  PadButton built(QStringLiteral("SESSİZ"), QStringLiteral("speaker.slash.fill"), Palette::live(), false);
  // This pad is never shown, so it must reach the on look without a turn for the two pictures to
  // match.
  built.setOn(true);
  built.resize(70, 26);
  EXPECT_EQ(grab(*pad), grab(built));
  pad->setOn(false);
  test::settleMotions(pad);
  EXPECT_EQ(grab(*pad), off);
}

TEST_F(MixerControls, AmountSliderShowsClampedAndWritesWithinRange) {
  std::vector<double> written;
  AmountPopover popover(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("Az"), QStringLiteral("Çok"), 1.4,
                        [&](double v) { written.push_back(v); });
  EXPECT_EQ(popover.width(), 250);
  AmountSlider* slider = popover.slider();
  EXPECT_DOUBLE_EQ(slider->shown(), 1.0);
  slider->resize(114, 18);
  // Both presses lie outside the 114 points and are held to the ends rather than dropped, with one
  // write each. Showing 1.4 as 1.0 writes nothing, or there would be more than two entries.
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(200, 9));
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(-50, 9));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_DOUBLE_EQ(written[0], 1.0);
  EXPECT_DOUBLE_EQ(written[1], 0.0);
}

TEST_F(MixerControls, LEDMeterWidthsColoursAndInactive) {
  LEDMeter one([] { return 0.0f; }, true, 1);
  LEDMeter two([] { return 0.0f; }, false, 2);
  EXPECT_EQ(one.width(), 20);
  EXPECT_EQ(two.width(), 35);
  // The 8 points left over are 4 above and 4 below the segments, which is why the probes add 4 to
  // y.
  one.resize(20, 68);  // 60 points of segments: 13 a column
  one.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&one));
  EXPECT_EQ(one.leds()->lit(), 13);
  const QImage lit = grab(one);
  // Bottom segment (57…60) green, top segment (3…6) red, in the middle of the column.
  EXPECT_TRUE(near(lit.pixelColor(10, 4 + 60 - 2), Palette::on()));
  EXPECT_TRUE(near(lit.pixelColor(10, 4 + 4), Palette::live()));
  one.setActive(false);
  EXPECT_EQ(one.leds()->lit(), 0);
  // The wide tolerance asks for a clearly different colour, not just a slightly darker green.
  EXPECT_FALSE(near(grab(one).pixelColor(10, 4 + 60 - 2), Palette::on(), 60));
}

TEST_F(MixerControls, MetersAreTickedOnlyWhileShownAndRepaintOnlyOnChange) {
  int reads = 0;
  float db = -90;
  // On the heap, because the test deletes it before its end to see both children leave the clock.
  auto* window = new QWidget;
  window->resize(100, 100);
  auto* meter = new MeterLEDs(
      [&] {
        ++reads;
        return db;
      },
      true, 1, window);
  meter->setGeometry(0, 0, 12, 60);
  auto* label = new MeterLabel([&] { return QString::number(int(db)); }, 10, gfx::UiWeight::regular, window);
  label->setGeometry(20, 0, 40, 14);

  MeterClock::shared().tick();
  EXPECT_EQ(reads, 0);  // not shown: the clock does not reach it
  EXPECT_EQ(MeterClock::shared().lastReached(), 0);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Showing the window may already have caused reads and repaints, so the checks below count from
  // this baseline.
  const int asked = meter->repaintsAsked();
  reads = 0;
  MeterClock::shared().tick();
  EXPECT_EQ(MeterClock::shared().lastReached(), 2);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(meter->repaintsAsked(), asked);  // same level: no repaint
  db = -89;
  MeterClock::shared().tick();
  EXPECT_EQ(meter->repaintsAsked(), asked);  // still no segment lit
  EXPECT_EQ(label->shown(), QStringLiteral("-89"));
  // (-12 + 60) / 60 * 13 = 10.4 lights 10 segments. At -12.5 it is 10.3, still 10, so no second
  // repaint is asked for.
  db = -12;
  MeterClock::shared().tick();
  EXPECT_EQ(meter->lit(), 10);
  EXPECT_EQ(meter->repaintsAsked(), asked + 1);
  db = -12.5f;  // a level change inside the same lit count
  MeterClock::shared().tick();
  EXPECT_EQ(meter->repaintsAsked(), asked + 1);

  meter->hide();
  reads = 0;
  MeterClock::shared().tick();
  EXPECT_EQ(reads, 0);
  // Counted while the meter is hidden. It is still a member, since deleting the window takes away
  // two: hiding stops the reads, not the membership.
  const int members = MeterClock::shared().members();
  delete window;
  EXPECT_EQ(MeterClock::shared().members(), members - 2);
  MeterClock::shared().tick();  // a destroyed meter is gone from the clock
}

}  // namespace
}  // namespace pellavo
