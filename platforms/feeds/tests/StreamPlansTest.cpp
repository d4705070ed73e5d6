/*
 * Checks how stream plans are stored, reloaded, announced and removed, from the single record up
 * to desktop notifications. Stores opened in one test share a temporary folder and a fake clock,
 * so opening another one acts as an application restart. Reminders are followed along two routes:
 * the in-app tick, which calls the showPanel hook, and the notifier, which talks to a notification
 * service on a private bus. Time moves only through clock.advance, while replies over the bus are
 * awaited with waitUntil.
 */
#include "platforms/feeds/StreamPlans.h"
#include "platforms/feeds/testing/NotificationStandIn.h"
#include "platforms/feeds/tests/FeedsTestSupport.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::waitUntil;

// The id is new on each call, so two plans with equal contents are still different records.
// Reminders are minutes before the start, and 0 is the start itself.
StreamPlan makePlan(const QDateTime& start, QString title = QStringLiteral("Perşembe sohbeti"),
                    QList<int> reminders = {60, 10, 0}) {
  StreamPlan p;
  p.id = QUuid::createUuid();
  p.setup.title = std::move(title);
  p.setup.platforms = {QStringLiteral("youtube"), QStringLiteral("custom")};
  p.start = start;
  p.reminders = std::move(reminders);
  return p;
}

TEST(StreamPlan, RecordRulesAndJson) {
  StreamPlan p = makePlan(QDateTime(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC));
  // Spaces and tabs alone count as no title and give the default text. A title with other
  // characters is returned untouched, padding included, and a lone newline counts as such a title.
  for (auto [title, shown] : {std::pair{" \t ", "Canlı yayın"}, {"  iki  ", "  iki  "}, {"\n", "\n"}}) {
    p.setup.title = QString::fromUtf8(title);
    EXPECT_EQ(p.titleOrDefault(), QString::fromUtf8(shown));
  }
  p.setup.platforms = {QStringLiteral("youtube"), QStringLiteral("myspace"), QStringLiteral("youtube")};
  // An unknown platform name is skipped rather than failing the plan, and a repeated one is not
  // merged.
  EXPECT_EQ(p.targets(), (QList<Platform>{Platform::youtube, Platform::youtube}));
  EXPECT_FALSE(p.watchLink(QUrl(QStringLiteral("https://youtu.be"))));
  p.youtubeID = QStringLiteral("abc123");
  EXPECT_EQ(p.watchLink(QUrl(QStringLiteral("https://youtu.be")))->toString(), QStringLiteral("https://youtu.be/abc123"));

  // Cleared so that the optional fields are unset again: they must be left out of the JSON, not
  // written as null.
  p.youtubeID.reset();
  const QJsonObject o = p.toJson();
  for (const char* absent : {"guestRoom", "snoozed", "youtubeID", "youtubeError"}) EXPECT_FALSE(o.contains(QLatin1String(absent)));
  EXPECT_EQ(o.value(QStringLiteral("id")).toString(), planIDText(p.id));
  // Plan ids are written in upper case. The same text goes into cover file names and reminder
  // names, so its form matters beyond this record.
  EXPECT_EQ(o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("id")).toString().toUpper());
  auto back = StreamPlan::fromJson(o);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
  // The reminder list is required: a record without it is refused, not read as a plan with no
  // reminders.
  QJsonObject noReminders = o;
  noReminders.remove(QStringLiteral("reminders"));
  EXPECT_FALSE(StreamPlan::fromJson(noReminders));
}

// Folder and clock belong to the fixture, so they outlive the stores a test opens and carry the
// state from one store to the next.
class PlansTest : public ::testing::Test {
 protected:
  std::unique_ptr<StreamPlans> open(PlanNotifier* notifier = nullptr) {
    return std::make_unique<StreamPlans>(dir.path(), notifier, clock);
  }
  // A file that can't be opened reads as empty, which still fails the comparisons here because the
  // expected bytes are never empty.
  QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  QTemporaryDir dir;
  FakeAccountClock clock;
};

TEST_F(PlansTest, SavedSortedAndReloaded) {
  auto store = open();
  const QDateTime now = clock.wallNow();
  StreamPlan later = makePlan(now.addDays(2), QStringLiteral("sonra"));
  StreamPlan sooner = makePlan(now.addSecs(3600), QStringLiteral("önce"));
  store->put(later);
  store->put(sooner);
  later.setup.title = QStringLiteral("sonra, yeni adıyla");
  // Saving under a known id replaces the record: three puts leave two plans. The order follows the
  // start time, so the plan saved second comes first.
  store->put(later);
  ASSERT_EQ(store->plans().size(), 2);
  EXPECT_EQ(store->plans()[0].id, sooner.id);

  auto again = open();
  EXPECT_EQ(again->plans(), store->plans());
  EXPECT_FALSE(again->movedAside());
}

TEST_F(PlansTest, UnreadableFileIsMovedAsideBeforeAnythingIsSaved) {
  const QDateTime now = clock.wallNow();
  const StreamPlan good = makePlan(now.addDays(1));
  // One good record and one that has nothing but a malformed id, to show that a bad record does
  // not take its neighbours with it.
  QJsonArray records{good.toJson(), QJsonObject{{QStringLiteral("id"), QStringLiteral("bozuk")}}};
  QFile f(QDir(dir.path()).filePath(QStringLiteral("plans.json")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QByteArray original = QJsonDocument(records).toJson();
  f.write(original);
  f.close();

  auto store = open();
  // The readable plan stays; the file with the bad record is kept whole beside it.
  ASSERT_EQ(store->plans().size(), 1);
  EXPECT_EQ(store->plans()[0], good);
  ASSERT_TRUE(store->movedAside());
  EXPECT_EQ(fileBytes(*store->movedAside()), original);
  store->put(makePlan(now.addDays(2)));
  // Read by a fresh store, so this proves that the good plan and the new one both reached
  // plans.json, while the set-aside file keeps its original bytes.
  EXPECT_EQ(open()->plans().size(), 2);
  EXPECT_EQ(fileBytes(*store->movedAside()), original);

  QFile g(QDir(dir.path()).filePath(QStringLiteral("plans.json")));
  // WriteOnly truncates, so the valid file is replaced by text that is not JSON at all. No plan
  // can be recovered this time, yet the bytes are still kept aside.
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("{ yarım");
  g.close();
  auto broken = open();
  EXPECT_TRUE(broken->plans().isEmpty());
  ASSERT_TRUE(broken->movedAside());
  EXPECT_EQ(fileBytes(*broken->movedAside()), QByteArray("{ yarım"));
}

TEST_F(PlansTest, CoverCopiesAreDeletedOnlyInsideThePlansFolder) {
  auto store = open();
  QTemporaryDir outside;
  const QString picture = QDir(outside.path()).filePath(QStringLiteral("kapak.jpg"));
  QFile p(picture);
  ASSERT_TRUE(p.open(QIODevice::WriteOnly));
  p.write("jpeg");
  p.close();

  StreamPlan plan = makePlan(clock.wallNow().addDays(1));
  const QString kept = store->keepThumbnail(picture, plan.id);
  EXPECT_EQ(kept, QDir(store->thumbnailFolder()).filePath(planIDText(plan.id) + QStringLiteral(".jpg")));
  // Keeping a picture that is already the plan's copy returns the same path, so saving an edited
  // plan again is harmless to its cover.
  EXPECT_EQ(store->keepThumbnail(kept, plan.id), kept);
  plan.setup.thumbnail = kept;
  store->put(plan);
  // Deleting the plan also deletes its cover copy, as that path lies inside the thumbnail folder.
  store->deletePlan(plan);
  EXPECT_FALSE(QFile::exists(kept));
  EXPECT_TRUE(store->plans().isEmpty());

  // A path that only names the folder, and a link inside it that leads out.
  const QString sneaky = store->thumbnailFolder() + QStringLiteral("/../../") + QDir(dir.path()).relativeFilePath(picture);
  const QString link = QDir(store->thumbnailFolder()).filePath(QStringLiteral("bağ.jpg"));
  ASSERT_TRUE(QFile::link(picture, link));
  for (const QString& path : {QDir(outside.path()).filePath(QStringLiteral("Pellavo/Plans/../kapak.jpg")), sneaky, link}) {
    StreamPlan other = makePlan(clock.wallNow().addDays(1));
    other.setup.thumbnail = path;
    store->put(other);
    store->deletePlan(other);
    // Checked after each deletion, with the path in the message, so a failure tells which of the
    // three paths reached the outside picture.
    EXPECT_TRUE(QFile::exists(picture)) << path.toStdString();
  }
}

TEST_F(PlansTest, TickOpensPanelsOnceAndHonoursSnoozeAndPhase) {
  auto store = open();
  QList<QUuid> panels;
  PlanLivePhase phase = PlanLivePhase::idle;
  store->hooks.showPanel = [&](const StreamPlan& p) { panels.append(p.id); };
  store->hooks.phase = [&] { return phase; };
  const QDateTime now = clock.wallNow();
  // The start is 630 s away, so the 60-minute reminder passed 2970 s ago. It must not open a
  // panel; the expected list below holds the plan just once.
  StreamPlan soon = makePlan(now.addSecs(30 + 600));  // its 10-minute reminder is 30 s ahead
  store->put(soon);
  store->start();
  clock.advance(30);
  EXPECT_EQ(panels, QList<QUuid>{soon.id});
  clock.advance(60);
  // Later ticks find the same reminder still recent but already handled, so the count stays at
  // one.
  EXPECT_EQ(panels.size(), 1);

  phase = PlanLivePhase::live;
  // The clock now stands 690 s after the beginning, 60 s past the start. The panel is held back
  // while live, not dropped: it opens at the first tick after the phase returns to idle, 65 s
  // late.
  clock.advance(600);  // the start falls due while live
  EXPECT_EQ(panels.size(), 1);
  phase = PlanLivePhase::idle;
  clock.advance(5);
  EXPECT_EQ(panels.size(), 2);

  // No reminders and a start a day away, so the snooze time is the one thing that could open a
  // panel for these two plans.
  StreamPlan snoozedLate = makePlan(clock.wallNow().addDays(1), QStringLiteral("geç"), {});
  snoozedLate.snoozed = clock.wallNow().addSecs(-180);
  StreamPlan snoozedRecent = makePlan(clock.wallNow().addDays(1), QStringLiteral("yeni"), {});
  snoozedRecent.snoozed = clock.wallNow().addSecs(-90);
  store->put(snoozedLate);
  store->put(snoozedRecent);
  // A snooze 90 s overdue still opens and is then cleared, so it can't open again. One 180 s
  // overdue is too late: it opens nothing and keeps its value.
  store->tick();
  EXPECT_EQ(panels.last(), snoozedRecent.id);
  EXPECT_FALSE(store->plan(snoozedRecent.id)->snoozed);
  EXPECT_TRUE(store->plan(snoozedLate.id)->snoozed);
}

TEST_F(PlansTest, StartPurgesOldPlansAndOpensRecentlyMissedOnes) {
  const QDateTime now = clock.wallNow();
  auto first = open();
  // 259,201 s is three days and one second, just past the age at which start() purges a plan. The
  // two-day-old plan is kept but is too old to open a panel.
  const StreamPlan old = makePlan(now.addSecs(-259'201));
  const StreamPlan twoDays = makePlan(now.addDays(-2));
  const StreamPlan ninetyMinutes = makePlan(now.addSecs(-5400));
  first->put(old);
  first->put(twoDays);
  first->put(ninetyMinutes);
  auto store = open();
  QList<QUuid> panels;
  store->hooks.showPanel = [&](const StreamPlan& p) { panels.append(p.id); };
  store->start();
  EXPECT_FALSE(store->plan(old.id));
  EXPECT_TRUE(store->plan(twoDays.id));
  // The missed plan's panel is awaited on the clock, so the test moves it 4 s before looking.
  clock.advance(4);
  EXPECT_EQ(panels, QList<QUuid>{ninetyMinutes.id});
}

// Adds a notification service on a private bus to the plan fixture. The service is declared before
// the notifier and so destroyed after it, because the notifier uses the service's bus connection.
class RemindersTest : public PlansTest {
 protected:
  void SetUp() override {
    // Checked before the notifier is made, since that needs a working connection; a failed ASSERT
    // in SetUp also keeps the test body from running.
    ASSERT_TRUE(service.ready()) << "no private session bus";
    notifier = std::make_unique<DBusPlanNotifier>(service.clientBus());
  }
  testing::NotificationStandIn service;
  std::unique_ptr<DBusPlanNotifier> notifier;
};

TEST_F(RemindersTest, RemindersFireAsDesktopNotifications) {
  // Without the in-app timer: an open panel would withdraw the notification.
  auto store = open(notifier.get());
  store->refreshPermission();
  EXPECT_FALSE(store->notificationsDenied());
  StreamPlan plan = makePlan(clock.wallNow().addSecs(7200));
  plan.setup.title = QStringLiteral("  ");
  store->put(plan);
  store->scheduleReminders(plan);
  const QString id = planIDText(plan.id);
  // The names are compared in text order. Each holds the plan id and the offset in minutes, which
  // is how one plan's reminders can be told apart.
  EXPECT_EQ(store->pendingReminders(),
            (QStringList{QStringLiteral("plan-%1-0").arg(id), QStringLiteral("plan-%1-10").arg(id),
                         QStringLiteral("plan-%1-60").arg(id)}));

  // The start is 7200 s away, so 3600 s on the 60-minute reminder is due and the other two stay
  // pending. The blank title shows up as the default one in the body.
  clock.advance(3600);
  ASSERT_EQ(service.shown().size(), 1);
  const auto first = service.shown()[0];
  EXPECT_EQ(first.summary, QStringLiteral("Yayına 1 saat kaldı"));
  EXPECT_EQ(first.body, QStringLiteral("Canlı yayın · YouTube, Özel sunucu"));
  EXPECT_TRUE(first.actions.contains(QStringLiteral("snooze")));
  EXPECT_EQ(store->pendingReminders().size(), 2);

  // The user puts it off from the notification: a snooze reminder ten minutes on.
  service.invokeAction(first.id, QStringLiteral("snooze"));
  // The action travels over the bus, so the change is awaited. The fake clock stands still
  // meanwhile, which lets the next line compare the snooze time exactly.
  ASSERT_TRUE(waitUntil([&] { return store->plan(plan.id)->snoozed.has_value(); }));
  EXPECT_EQ(*store->plan(plan.id)->snoozed, clock.wallNow().addSecs(600));
  EXPECT_TRUE(store->pendingReminders().contains(QStringLiteral("plan-%1-snooze").arg(id)));
  EXPECT_TRUE(waitUntil([&] { return service.closed().contains(first.id); }));
  // At 4200 s only the snooze is due; the 10-minute reminder would come at 6600 s.
  clock.advance(600);
  ASSERT_EQ(service.shown().size(), 2);
  EXPECT_EQ(service.shown()[1].summary, QStringLiteral("Yayın zamanı"));

  // A click on the body opens the studio on the plan.
  service.invokeAction(service.shown()[1].id, QStringLiteral("default"));
  ASSERT_TRUE(waitUntil([&] { return store->showLive(); }));
  EXPECT_EQ(store->focused(), plan.id);
}

TEST_F(RemindersTest, CancellingRemovesEveryOffset) {
  auto store = open(notifier.get());
  // Offsets other than the default 60, 10 and 0, so removal has to go by the plan's own reminders
  // and not by a fixed list.
  StreamPlan plan = makePlan(clock.wallNow().addSecs(7200), QStringLiteral("kırk beş"), {45, 7});
  store->put(plan);
  store->scheduleReminders(plan);
  EXPECT_EQ(store->pendingReminders().size(), 2);
  store->remove(plan.id);
  EXPECT_TRUE(store->pendingReminders().isEmpty());
  // Runs past both reminder times and the start, so a reminder still scheduled somewhere would
  // show itself.
  clock.advance(7200);
  EXPECT_TRUE(service.shown().isEmpty());
}

TEST_F(RemindersTest, MissedReminderIsShownOnceAtTheNextStart) {
  const StreamPlan plan = makePlan(clock.wallNow().addSecs(300));  // 60 and 10 minutes have passed
  open()->put(plan);
  const StreamPlan passedLongAgo = makePlan(clock.wallNow().addSecs(-4 * 3600));
  open()->put(passedLongAgo);
  // Of the two missed reminders just the latest is shown, and the plan that began four hours ago
  // gets none. The store ends with this statement, so the next one can know what was shown only
  // from what was saved.
  open(notifier.get())->start();
  ASSERT_EQ(service.shown().size(), 1);
  EXPECT_EQ(service.shown()[0].summary, QStringLiteral("Yayına 10 dakika kaldı"));
  open(notifier.get())->start();
  EXPECT_EQ(service.shown().size(), 1);
}

}  // namespace
}  // namespace pellavo
