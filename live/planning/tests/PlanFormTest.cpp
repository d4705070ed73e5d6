/*
 * Checks the form behind the plan sheet from its proposed values to the plan it yields. Times are
 * passed in with a fixed zone, so the results do not hang on the machine's clock or place. load()
 * is tried against an engine fixture with chosen connections, for a new plan and for an edited
 * one; plan() is tried on forms filled by hand, where the current stream details and the edited
 * plan hold different values to show which of them was used.
 */
#include "live/planning/PlanForm.h"
#include "live/window/tests/EngineFixture.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

const QTimeZone kZone("Europe/Istanbul");

// A time in December 2026, so the cases below differ by day and hour alone.
QDateTime local(int day, int h, int m, int s = 0) { return QDateTime(QDate(2026, 12, day), QTime(h, m, s), kZone); }

// Its tag, cover and single reminder differ from what the tests use as current details and from
// the default reminders, so a value kept from the plan can be told from one taken elsewhere.
StreamPlan planAt(const QDateTime& start) {
  StreamPlan p;
  p.id = QUuid::createUuid();
  p.start = start;
  p.setup.title = QStringLiteral("Eski başlık");
  p.setup.platforms = {QStringLiteral("twitch")};
  p.setup.tags = {QStringLiteral("plan-etiketi")};
  p.setup.thumbnail = QStringLiteral("/tmp/plan-kapak.jpg");
  p.reminders = {30};
  return p;
}

TEST(PlanForm, ProposesEightInTheEveningTodayOrTomorrow) {
  struct Case {
    QDateTime now;
    QDateTime expected;
  };
  // The turn lies at 19:45:00: one second earlier still proposes eight the same evening, while
  // from then on the next day is proposed.
  const Case cases[] = {
      {local(18, 19, 44, 59), local(18, 20, 0)},
      {local(18, 19, 45, 0), local(19, 20, 0)},
      {local(18, 23, 59), local(19, 20, 0)},
      {local(18, 8, 0), local(18, 20, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlanForm::defaultStart(c.now, kZone), c.expected) << c.now.toString(Qt::ISODate).toStdString();
}

TEST(PlanForm, SavesOnlyAMinuteAheadWithATarget) {
  const QDateTime now = local(18, 12, 0);
  PlanForm form;
  form.platforms = {Platform::twitch};
  // The bound is strict: exactly 60 seconds ahead is refused and 61 is accepted.
  const std::pair<qint64, bool> cases[] = {{-10, false}, {0, false}, {60, false}, {61, true}, {3600, true}};
  for (const auto& [ahead, allowed] : cases) {
    form.start = now.addSecs(ahead);
    EXPECT_EQ(form.canSave(now), allowed) << ahead;
  }
  form.platforms.clear();
  EXPECT_FALSE(form.canSave(now)) << "no target";
}

TEST(PlanForm, LoadsANewPlanFromTheCurrentDetailsKeepingOnlyConnectedTargets) {
  test::EngineFixture f;
  f.ready(Platform::twitch);
  f.ready(Platform::kick, false);
  f.ready(Platform::youtube, false);  // a stream key only: offered, but no YouTube box
  StreamSetup current;
  current.title = QStringLiteral("Cuma sohbeti");
  current.details = QStringLiteral("Açıklama");
  current.privacy = QStringLiteral("unlisted");
  // The order is deliberately unlike that of targets(), which shows that load() keeps the order of
  // the details; "nope" names no platform and drops out.
  current.platforms = {QStringLiteral("x"), QStringLiteral("kick"), QStringLiteral("twitch"), QStringLiteral("nope")};
  PlanForm form;
  form.load(*f.lc, current, local(18, 12, 0), kZone);
  EXPECT_EQ(PlanForm::targets(*f.lc), (QList<Platform>{Platform::youtube, Platform::twitch, Platform::kick}));
  EXPECT_EQ(form.platforms, (QList<Platform>{Platform::kick, Platform::twitch})) << "x is not connected";
  EXPECT_EQ(form.title, current.title);
  EXPECT_EQ(form.privacy, QStringLiteral("unlisted"));
  EXPECT_EQ(form.start, local(18, 20, 0));
  EXPECT_EQ(form.reminders, (QSet<int>{60, 10, 0}));
  // YouTube is now chosen, but the box also needs the full connection made two lines below; taking
  // the choice back hides it again.
  form.toggleTarget(Platform::youtube);
  EXPECT_FALSE(form.youtubeReady(*f.lc)) << "a key-only YouTube never brings up the box";
  f.ready(Platform::youtube, true);
  EXPECT_TRUE(form.youtubeReady(*f.lc));
  form.toggleTarget(Platform::youtube);
  EXPECT_FALSE(form.youtubeReady(*f.lc)) << "deselected";
}

TEST(PlanForm, EditingAPassedPlanProposesTheDefaultStartAndKeepsItsOwnValues) {
  test::EngineFixture f;
  f.ready(Platform::twitch);
  // Eight in the evening of the day before now, so load() cannot keep this start.
  StreamPlan old = planAt(local(17, 20, 0));
  old.youtubeError = QStringLiteral("kota doldu");
  old.guestRoom = QStringLiteral("oda-1");
  PlanForm form;
  form.editing = old;
  form.load(*f.lc, StreamSetup{}, local(18, 12, 0), kZone);
  EXPECT_EQ(form.start, local(18, 20, 0));
  EXPECT_EQ(form.reminders, QSet<int>{30});
  EXPECT_TRUE(form.onYouTube) << "a failed YouTube attempt still counts as wanted";
  EXPECT_TRUE(form.inviteGuests);
  EXPECT_EQ(form.title, QStringLiteral("Eski başlık"));
}

TEST(PlanForm, ThePlanDropsSecondsSortsRemindersAndOrdersTargetsByThePlatformList) {
  PlanForm form;
  form.title = QStringLiteral("  ");
  // The 42 seconds and 250 milliseconds must both go, since the plan is compared with the full
  // minute.
  form.start = local(19, 20, 0, 42).addMSecs(250);
  form.platforms = {Platform::kick, Platform::youtube, Platform::twitch};
  // Given as an unordered set; the plan lists them from the earliest reminder, a day ahead, to the
  // one at the start.
  form.reminders = {0, 1440, 30};
  form.privacy = QStringLiteral("private");
  form.onYouTube = false;
  StreamSetup current;
  current.tags = {QStringLiteral("şimdiki")};
  const StreamPlan plan = form.plan(current);
  EXPECT_FALSE(plan.id.isNull());
  EXPECT_EQ(plan.start, local(19, 20, 0));
  EXPECT_EQ(plan.reminders, (QList<int>{1440, 30, 0}));
  EXPECT_EQ(plan.setup.platforms, (QStringList{"youtube", "twitch", "kick"}));
  EXPECT_EQ(plan.setup.privacy, QStringLiteral("private")) << "kept with the YouTube switch off";
  EXPECT_EQ(plan.titleOrDefault(), QStringLiteral("Canlı yayın"));
  EXPECT_EQ(plan.setup.tags, QStringList{"şimdiki"});
  form.reminders.clear();
  EXPECT_TRUE(form.plan(current).reminders.isEmpty());
}

TEST(PlanForm, EditingKeepsThePlansOtherDetailsUnlessAskedToTakeTheCurrentOnes) {
  const StreamPlan old = planAt(local(20, 20, 0));
  StreamSetup current;
  current.tags = {QStringLiteral("şimdiki")};
  // An absent cover shows that refreshing replaces the old one with nothing and does not merge the
  // two.
  current.thumbnail = std::nullopt;
  PlanForm form;
  form.editing = old;
  form.title = QStringLiteral("Yeni başlık");
  form.start = old.start;
  form.platforms = {Platform::twitch};
  StreamPlan kept = form.plan(current);
  EXPECT_EQ(kept.id, old.id);
  EXPECT_EQ(kept.setup.tags, old.setup.tags);
  EXPECT_EQ(kept.setup.thumbnail, old.setup.thumbnail);
  EXPECT_EQ(kept.setup.title, QStringLiteral("Yeni başlık"));
  // Only the details the form does not show change sides here; the title comes from the form in
  // both plans.
  form.refreshDetails = true;
  StreamPlan replaced = form.plan(current);
  EXPECT_EQ(replaced.setup.tags, current.tags);
  EXPECT_EQ(replaced.setup.thumbnail, std::nullopt);
  EXPECT_EQ(replaced.setup.title, QStringLiteral("Yeni başlık"));
}

TEST(PlanForm, ReminderChipsReadInTurkish) {
  QStringList labels;
  // The labels are gathered in the order of kReminderChoices, so a reordering there fails this
  // test too.
  for (int m : PlanForm::kReminderChoices) labels.append(PlanForm::reminderLabel(m));
  EXPECT_EQ(labels, (QStringList{"1 gün önce", "1 saat önce", "30 dakika önce", "10 dakika önce", "Saatinde"}));
}

}  // namespace
}  // namespace pellavo
