// The pairing sheet's derived values: its device rows, which blocks it shows
// in every phase and step, and the last-seen phrases.

#include "control/remote/views/DeckConnect.h"
#include "control/remote/views/DeckModel.h"
#include "studio/widgets/BrandMark.h"
#include "support/Localized.h"

#include <cmath>

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

namespace pellavo {
namespace {

using Kind = DeckPhase::Kind;

// Checks the sheet's values as plain functions of their input: views are built by hand and the
// current time is passed in, so no server, shown widget or event loop is needed. The first tests
// cover rows, text and action keys, the list's visibility and the last-seen phrases. The rest
// check the light of the keys, the growth of the mark and the angle at which the card shows its
// back, against numbers worked out here or a shape built separately.
TEST(DeckModel, RowsListConnectedDevicesFirstOnceEachAndAtMostThree) {
  const QDateTime seen = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
  const std::vector<DeckKnown> known = {{QStringLiteral("iPad"), seen},
                                        {QStringLiteral("iPhone"), seen.addDays(-1)},
                                        {QStringLiteral("Eski"), seen.addDays(-9)}};
  // iPhone is both connected and known: it moves ahead of iPad, appears once, and carries no date
  // because it is here now. The others keep their order in known.
  const auto rows = deckRows({QStringLiteral("iPhone")}, known);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (DeckRow{QStringLiteral("iPhone"), true, std::nullopt}));
  EXPECT_EQ(rows[1], (DeckRow{QStringLiteral("iPad"), false, seen}));
  EXPECT_EQ(rows[2], (DeckRow{QStringLiteral("Eski"), false, seen.addDays(-9)}));
  // Four connected and three known names make seven candidates, cut to three.
  EXPECT_EQ(deckRows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, known).size(), 3u);
  EXPECT_TRUE(deckRows({}, {}).empty());
}

TEST(DeckModel, TextAndActionBlocksForEveryPhaseAndStep) {
  struct Case {
    DeckFlowStep step;
    Kind phase;
    bool enabled;
    const char* text;
    const char* action;
  };
  // A phase other than idle decides the text whatever the step. The action is none while
  // connecting or done, and also for a failure on get; on pair, a failure falls back to pair or
  // off depending on whether the server is on.
  const Case cases[] = {
      {DeckFlowStep::get, Kind::idle, false, "get", "get"},
      {DeckFlowStep::get, Kind::idle, true, "get", "get"},
      {DeckFlowStep::get, Kind::connecting, true, "connecting", "none"},
      {DeckFlowStep::get, Kind::failed, true, "failed", "none"},
      {DeckFlowStep::get, Kind::done, true, "done", "none"},
      {DeckFlowStep::pair, Kind::idle, true, "pair", "pair"},
      {DeckFlowStep::pair, Kind::idle, false, "off", "off"},
      {DeckFlowStep::pair, Kind::failed, true, "failed", "pair"},
      {DeckFlowStep::pair, Kind::failed, false, "failed", "off"},
      {DeckFlowStep::pair, Kind::connecting, true, "connecting", "none"},
      {DeckFlowStep::pair, Kind::done, true, "done", "none"},
  };
  for (const Case& c : cases) {
    // Filled by position: the three flags are adding, enabled and hasRows, so reordering
    // DeckView's fields would silently change what these cases test.
    const DeckView view{DeckPlace::popover, c.step, {c.phase, {}}, false, c.enabled, false};
    EXPECT_EQ(deckTextKey(view), QLatin1String(c.text)) << c.text << ' ' << c.action;
    EXPECT_EQ(deckActionKey(view), QLatin1String(c.action)) << c.text << ' ' << c.action;
  }
}

TEST(DeckModel, TheListShowsOnlyInTheIdleSettingsPaneWithRowsAndNotWhileAdding) {
  // This view meets every condition for the list; each change below breaks exactly one, starting
  // from a fresh copy, so a failure points at a single condition.
  DeckView view{DeckPlace::settings, DeckFlowStep::pair, {}, false, true, true};
  EXPECT_TRUE(deckShowsList(view));
  for (auto change : std::vector<std::function<void(DeckView&)>>{
           [](DeckView& v) { v.place = DeckPlace::popover; }, [](DeckView& v) { v.adding = true; },
           [](DeckView& v) { v.hasRows = false; }, [](DeckView& v) { v.phase = {Kind::connecting, {}}; },
           [](DeckView& v) { v.phase = {Kind::done, QStringLiteral("iPhone")}; }}) {
    DeckView changed = view;
    change(changed);
    EXPECT_FALSE(deckShowsList(changed));
  }
}

TEST(DeckModel, SeenTextIsEmptyWithoutADateAndJustNowUnderAMinute) {
  const QString language = runningLanguage();
  // The phrases below are compared with Turkish literals, so the language is fixed here and
  // restored at the end.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
  EXPECT_EQ(seenText(std::nullopt, now), QString());
  // 59 s is the last whole second under the minute.
  EXPECT_EQ(seenText(now.addSecs(-59), now), QStringLiteral("az önce"));
  // A clock that went back is still "just now", not a date in the future.
  EXPECT_EQ(seenText(now.addSecs(30), now), QStringLiteral("az önce"));
  const QString hours = seenText(now.addSecs(-3 * 3600), now);
  EXPECT_TRUE(hours.contains(QLatin1Char('3'))) << hours.toStdString();
  // Both phrases count 3, so they can differ only if the unit is told apart.
  EXPECT_NE(hours, seenText(now.addDays(-3), now));
  forTesting::setRunningLanguage(language);
}

TEST(DeckKeysLight, TheChaseAtTheStartAndTheStillFrame) {
  using Mode = DeckKeys::Mode;
  // Light falls off as (1 - d/3)^1.6, with d the distance behind the head. At time 0 the head is
  // on key 0, with key 3 at d = 1 (about 0.52) and key 6 at d = 2 (about 0.17).
  const double expectedAtZero[9] = {1, 0, 0, std::pow(2.0 / 3, 1.6), 0, 0, std::pow(1.0 / 3, 1.6), 0, 0};
  // At kStillTime the head is 0.78 past key 5, so keys 5, 2 and 1 get about 0.62, 0.24 and 0.02.
  const double expectedStill[9] = {0, std::pow(1 - 2.78 / 3, 1.6), std::pow(1 - 1.78 / 3, 1.6), 0, 0,
                                   std::pow(1 - 0.78 / 3, 1.6), 0, 0, 0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(DeckKeys::keyLight(Mode::chase, i, 0), expectedAtZero[i], 1e-9) << i;
    EXPECT_NEAR(DeckKeys::keyLight(Mode::chase, i, DeckKeys::kStillTime), expectedStill[i], 1e-9) << i;
    EXPECT_EQ(DeckKeys::keyLight(Mode::lit, i, 0.3), 0.0);
    EXPECT_EQ(DeckKeys::keyLight(Mode::sleep, i, 0.3), 0.0);
  }
  // A plain number beside the formula, so the same slip in both can't go unnoticed: 0.74^1.6 is
  // about 0.618.
  EXPECT_NEAR(DeckKeys::keyLight(Mode::chase, 5, DeckKeys::kStillTime), 0.62, 0.01);
}

TEST(PellavoMark, TheFirstArcInTheFirstHalfAndTheSecondAfter) {
  const QRectF square(0, 0, 100, 100);
  const QRectF first = markArcPoints(false, 40, square.center(), 50, 1).boundingRect();
  const QRectF half = pellavoMark(square, 0.5).boundingRect();
  // At 0.5 the mark should be exactly the finished first arc; only the sizes of the bounds are
  // compared, not their position.
  EXPECT_NEAR(half.width(), first.width(), 1e-6);
  EXPECT_NEAR(half.height(), first.height(), 1e-6);
  const QRectF whole = pellavoMark(square, 1).boundingRect();
  const QRectF threeQuarters = pellavoMark(square, 0.75).boundingRect();
  // The tolerance lets the two be equal, since the end of the second arc need not widen the bounds
  // any further.
  EXPECT_GT(whole.width() * whole.height(), threeQuarters.width() * threeQuarters.height() - 1e-6);
  EXPECT_GT(threeQuarters.width() * threeQuarters.height(), half.width() * half.height());
}

TEST(QRFlipFace, TheBackShowsFromNinetyDegrees) {
  EXPECT_FALSE(QRFlip::showsBack(0));
  EXPECT_FALSE(QRFlip::showsBack(89.9));
  // The edge belongs to the back: exactly 90 already shows it.
  EXPECT_TRUE(QRFlip::showsBack(90));
  EXPECT_TRUE(QRFlip::showsBack(180));
}

}  // namespace
}  // namespace pellavo
