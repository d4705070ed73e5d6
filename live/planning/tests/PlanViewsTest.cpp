/*
 * Drives the strip, the sheet and the reminder panels over a real plans store and engine, with
 * time read from the fixture's fake clock. Tests change the store, the connections or the
 * broadcast phase and then look at the same view again, so they also check that the views follow
 * such changes by themselves. Menus and buttons are triggered as a user would, and results are
 * read back from the store. The closing flow test joins the parts: a plan saved in the sheet opens
 * a panel, is snoozed and comes back.
 */
#include "live/golive/LiveCenter.h"
#include "live/planning/PlanLook.h"
#include "live/planning/PlanPanel.h"
#include "live/planning/PlanSheet.h"
#include "live/planning/PlanStrip.h"
#include "live/planning/PlanningParts.h"
#include "live/planning/tests/PlanTestSupport.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/SolidButton.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QClipboard>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::PlanFixture;

// The links refer to the fixture, which therefore has to outlive the strip. Without `edited` a
// request to edit is swallowed; with it the plan's id is noted.
PlanStrip::Services stripLinks(PlanFixture& f, std::vector<QUuid>* edited = nullptr) {
  PlanStrip::Services links;
  links.now = [&f] { return f.now(); };
  links.edit = [edited](const StreamPlan& p) {
    if (edited) edited->push_back(p.id);
  };
  return links;
}

// Separators turn into a dash, so one comparison covers the entries, their order and their
// grouping.
QStringList actionTexts(QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions()) out.append(a->isSeparator() ? QStringLiteral("—") : a->text());
  return out;
}

TEST(PlanStrip, ShowsNothingWithoutPlansTwoRowsAndTheToggleFromThree) {
  PlanFixture f;
  // Made while the store is empty, so the rows expected below can appear only if the strip follows
  // the store.
  PlanStrip strip(*f.plans, *f.lc, stripLinks(f));
  EXPECT_EQ(strip.rowCount(), 0);
  EXPECT_EQ(strip.heightForWidth(600), 0);
  EXPECT_TRUE(strip.findChildren<QLabel*>().isEmpty()) << "not even the header";
  f.add(QStringLiteral("Bir"), 3 * 3600);
  f.add(QStringLiteral("İki"), 5 * 3600);
  EXPECT_EQ(strip.rowCount(), 2);
  EXPECT_EQ(strip.toggleText(), QString());
  EXPECT_GT(strip.heightForWidth(600), 2 * 58);
  f.add(QStringLiteral("Üç"), 7 * 3600);
  EXPECT_EQ(strip.rowCount(), 2);
  // The number counts the plans in total, not the ones still hidden.
  EXPECT_EQ(strip.toggleText(), QStringLiteral("Tümünü göster (3)"));
  strip.setShowsAll(true);
  EXPECT_EQ(strip.rowCount(), 3);
  EXPECT_EQ(strip.toggleText(), QStringLiteral("Daha az göster"));
}

TEST(PlanStrip, OffersTheStartButtonWithinTheHourAndOnlyWhileIdle) {
  PlanFixture f;
  f.ready(Platform::twitch, true, false);
  // One minute to either side of the hour: 59 minutes ahead gets a start button, 61 does not. The
  // list of buttons has an entry per row, null where the row has none, so an index stands for a
  // row.
  f.add(QStringLiteral("Yakında"), 59 * 60);
  f.add(QStringLiteral("Sonra"), 61 * 60);
  PlanStrip strip(*f.plans, *f.lc, stripLinks(f));
  ASSERT_EQ(strip.startButtons().size(), 2);
  ASSERT_NE(strip.startButtons()[0], nullptr);
  EXPECT_EQ(strip.startButtons()[1], nullptr);
  // The plan's own destination is ready though none is open for the main Go Live: the row says why it may start.
  EXPECT_TRUE(strip.startButtons()[0]->isEnabled());
  EXPECT_EQ(strip.startButtons()[0]->toolTip(), QStringLiteral("Yayını bu planın hedeflerinde başlatır: Twitch"));
  f.lc->broadcast().setPhase(LivePhase::starting(QStringLiteral("Hazırlanıyor")));
  // Asked for again after the change of phase, as the rows may have been made anew. The button
  // stays in its row and is merely switched off.
  ASSERT_NE(strip.startButtons()[0], nullptr);
  EXPECT_FALSE(strip.startButtons()[0]->isEnabled());
  QMenu menu;
  // The later plan has no button in its row, yet its menu does offer the start, and that entry is
  // off for the same reason as the button: a broadcast is already starting.
  strip.fillMenu(menu, f.plans->plans()[1]);
  EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Şimdi Başlat"));
  EXPECT_FALSE(menu.actions().first()->isEnabled());
}

TEST(PlanStrip, AStartWhoseDestinationIsNotConnectedIsOffAndSaysWhich) {
  PlanFixture f;
  // The plan aims at Twitch by default and nothing has been connected in this fixture.
  f.add(QStringLiteral("Yakında"), 30 * 60);
  PlanStrip strip(*f.plans, *f.lc, stripLinks(f));
  ASSERT_NE(strip.startButtons()[0], nullptr);
  EXPECT_FALSE(strip.startButtons()[0]->isEnabled());
  EXPECT_EQ(strip.startButtons()[0]->toolTip(), QStringLiteral("Bu planı başlatmak için Twitch bağlantısını tamamla"));
  QMenu menu;
  strip.fillMenu(menu, f.plans->plans()[0]);
  EXPECT_FALSE(menu.actions().first()->isEnabled()) << "the menu's Start Now agrees with the button";
  // A stream key without a signed-in account is enough to start on Twitch, and the existing strip
  // has to notice it.
  f.ready(Platform::twitch, false, false);
  EXPECT_TRUE(strip.startButtons()[0]->isEnabled()) << "a key entered later turns it on";
}

TEST(PlanStrip, RowsTurnOverdueAfterFifteenMinutesAndTheFocusedBorderWins) {
  struct Case {
    qint64 seconds;
    bool focused;
    bool overdue, dueSoon;
    PlanRowLook::Border border;
    QString metaStart;
  };
  // Ten minutes late (-600) is still a plain row, 16 minutes late (-960) is overdue. A late plan
  // keeps counting as due soon, so it does not lose its start button. Focus changes the border
  // alone: the row is overdue either way.
  const Case cases[] = {
      {-600, false, false, true, PlanRowLook::Border::plain, QStringLiteral("Bugün ")},
      {-960, false, true, true, PlanRowLook::Border::overdue, QStringLiteral("Saati geçti · 16 dakika önce")},
      {-960, true, true, true, PlanRowLook::Border::focused, QStringLiteral("Saati geçti · ")},
      {7200, false, false, false, PlanRowLook::Border::plain, QString()},
  };
  // Local noon, so that ten minutes ago is still today whenever the test runs.
  const QDateTime noon(QDate::currentDate(), QTime(12, 0));
  for (const Case& c : cases) {
    StreamPlan p;
    p.start = noon.addSecs(c.seconds);
    const PlanRowLook look = PlanRowLook::of(p, noon, c.focused);
    EXPECT_EQ(look.overdue, c.overdue) << c.seconds;
    EXPECT_EQ(look.dueSoon, c.dueSoon) << c.seconds;
    EXPECT_EQ(look.border, c.border) << c.seconds;
    EXPECT_TRUE(look.meta.startsWith(c.metaStart)) << look.meta.toStdString();
    // The day is taken in local time, since near midnight the UTC date may be another one.
    EXPECT_EQ(look.day, QString::number(p.start.toLocalTime().date().day()));
  }
}

TEST(PlanStrip, MenuOffersRescheduleWhenLateAndTheYouTubeLinksWhenThereIsABroadcast) {
  PlanFixture f;
  // The copied link is built from this address and the broadcast's id, so the test fixes it to
  // know the expected text.
  f.plans->youtube.endpoints.youtubeShortLink = QUrl(QStringLiteral("https://youtu.be"));
  std::vector<QUuid> edited;
  StreamPlan late = f.add(QStringLiteral("Geç"), -20 * 60);
  StreamPlan mirrored = f.add(QStringLiteral("YouTube'da"), 3 * 3600, {QStringLiteral("youtube")});
  mirrored.youtubeID = QStringLiteral("abc123");
  f.plans->put(mirrored);
  PlanStrip strip(*f.plans, *f.lc, stripLinks(f, &edited));
  QMenu lateMenu;
  strip.fillMenu(lateMenu, late);
  // 20 minutes late, so the second entry reads as rescheduling; it still goes through the same
  // edit link as the plain edit entry of a plan ahead.
  EXPECT_EQ(actionTexts(lateMenu), (QStringList{"Şimdi Başlat", "Yeniden Planla…", "—", "Sil…"}));
  lateMenu.actions()[1]->trigger();
  EXPECT_EQ(edited, std::vector<QUuid>{late.id});
  QMenu menu;
  strip.fillMenu(menu, mirrored);
  EXPECT_EQ(actionTexts(menu), (QStringList{"Şimdi Başlat", "Düzenle…", "—", "YouTube Bağlantısını Kopyala",
                                            "YouTube'da Aç", "—", "Sil…"}));
  // Separators count as actions: start is 0, edit 1, the separator 2 and the copy entry 3.
  menu.actions()[3]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://youtu.be/abc123"));
}

TEST(PlanStrip, DeletingAsksFirstAndNoReminderFiresAfterwards) {
  // Control: the same plan left alone brings up its panel when its reminder falls due.
  {
    PlanFixture f;
    f.plans->start();
    f.add(QStringLiteral("Kalan"), 30 * 60, {QStringLiteral("twitch")}, {10});
    // The start is 30 minutes away and the reminder 10 minutes before it, so it falls due at
    // minute 20. The count is read straight after the jump, so the reminder has to fire within
    // advance().
    f.clock.advance(21 * 60);
    EXPECT_EQ(f.panelsShown, 1);
  }
  PlanFixture f;
  // The store must be running here as in the control, or the silence at the end would prove
  // nothing.
  f.plans->start();
  StreamPlan plan = f.add(QStringLiteral("Silinen"), 30 * 60, {QStringLiteral("twitch")}, {10});
  QWidget window;
  window.resize(800, 500);
  auto* strip = new PlanStrip(*f.plans, *f.lc, stripLinks(f), &window);
  strip->setGeometry(0, 0, 800, 200);
  window.show();

  strip->askDelete(plan);
  ASSERT_NE(strip->deleteConfirmation(), nullptr);
  QWidget* sheet = strip->deleteConfirmation();
  EXPECT_NE(std::find_if(sheet->findChildren<QLabel*>().begin(), sheet->findChildren<QLabel*>().end(),
                         [](QLabel* l) { return l->text() == "Hatırlatmalar kaldırılır."; }),
            sheet->findChildren<QLabel*>().end());
  test::buttonNamed(sheet, QStringLiteral("Vazgeç"))->click();
  EXPECT_TRUE(f.plans->plan(plan.id)) << "cancel leaves the plan";

  // With a broadcast on YouTube the deletion reaches further than the reminders, and the
  // confirmation has to say so. The changed plan is stored first, so the store and the copy passed
  // to askDelete() agree.
  plan.youtubeID = QStringLiteral("yt-1");
  f.plans->put(plan);
  strip->askDelete(plan);
  sheet = strip->deleteConfirmation();
  ASSERT_NE(sheet, nullptr);
  EXPECT_NE(std::find_if(sheet->findChildren<QLabel*>().begin(), sheet->findChildren<QLabel*>().end(),
                         [](QLabel* l) { return l->text() == "YouTube'daki yaklaşan yayın da silinir."; }),
            sheet->findChildren<QLabel*>().end());
  test::buttonNamed(sheet, QStringLiteral("Sil"))->click();
  EXPECT_FALSE(f.plans->plan(plan.id));
  EXPECT_EQ(strip->rowCount(), 0);
  // 40 minutes pass both the reminder at minute 20 and the start at minute 30.
  f.clock.advance(40 * 60);
  EXPECT_EQ(f.panelsShown, 0) << "a deleted plan's reminder must not fire";
}

TEST(PlanSheet, HandsTheFormToScheduleAndCloses) {
  PlanFixture f;
  // Connected but not switched on: the details preselect no target.
  f.ready(Platform::twitch, true, false);
  f.ready(Platform::kick, false, false);
  f.lc->setTitle(QStringLiteral("Şimdiki başlık"));
  int closed = 0;
  PlanSheet::Services links;
  links.now = [&f] { return f.now(); };
  PlanSheet sheet(std::nullopt, *f.plans, *f.lc, [&closed] { ++closed; }, links);
  EXPECT_EQ(sheet.titleField()->text(), QStringLiteral("Şimdiki başlık"));
  EXPECT_EQ(sheet.primary()->text(), QStringLiteral("Planla"));

  // No target chosen yet (none enabled): saving waits.
  sheet.setStart(f.now().addSecs(5 * 60));
  EXPECT_FALSE(sheet.primary()->isEnabled());
  // Chosen as Kick and then Twitch, but saved below as Twitch and then Kick: the plan follows the
  // platform list, not the order of the clicks.
  sheet.toggleTarget(Platform::kick);
  sheet.toggleTarget(Platform::twitch);
  EXPECT_TRUE(sheet.primary()->isEnabled());
  EXPECT_TRUE(sheet.startText().startsWith(QStringLiteral("Bugün ")) ||
              sheet.startText().startsWith(QStringLiteral("Yarın ")))
      << sheet.startText().toStdString();
  EXPECT_TRUE(sheet.startText().endsWith(QStringLiteral(" · 5 dakika sonra"))) << sheet.startText().toStdString();
  // Still in the future, yet under the minute that saving asks for, even though targets are chosen
  // by now.
  sheet.setStart(f.now().addSecs(30));
  EXPECT_FALSE(sheet.primary()->isEnabled()) << "less than a minute ahead";
  sheet.setStart(f.now().addSecs(-30));
  EXPECT_EQ(sheet.startText(), QStringLiteral("Geçmiş bir saat"));

  const QDateTime start = f.now().addSecs(5 * 60);
  sheet.setStart(start);
  sheet.titleField()->setText(QStringLiteral("Akşam yayını"));
  // A new sheet starts with reminders at 60, 10 and 0 minutes; switching off the first and the
  // last leaves the 10 that is checked below.
  sheet.toggleReminder(60);
  sheet.toggleReminder(0);
  sheet.save();
  // Saving may finish at once or go on after save() returns, so both states are allowed before the
  // wait.
  EXPECT_TRUE(sheet.saving() || closed == 1);
  ASSERT_TRUE(test::waitUntil([&] { return closed == 1; }));
  ASSERT_EQ(f.plans->plans().size(), 1);
  const StreamPlan& saved = f.plans->plans()[0];
  EXPECT_EQ(saved.setup.title, QStringLiteral("Akşam yayını"));
  EXPECT_EQ(saved.setup.platforms, (QStringList{"twitch", "kick"}));
  EXPECT_EQ(saved.reminders, QList<int>{10});
  // Saving cuts the start to its full minute, so it may lie up to 59 seconds before the chosen
  // one: 12:05:42 is stored as 12:05:00. The two bounds below leave exactly that room.
  EXPECT_EQ(saved.start.toSecsSinceEpoch() % 60, 0);
  EXPECT_LE(saved.start, start);
  EXPECT_GT(saved.start, start.addSecs(-60));
}

TEST(PlanSheet, EditingShowsItsValuesAndKeepsTheId) {
  PlanFixture f;
  f.ready(Platform::twitch);
  StreamPlan plan = f.add(QStringLiteral("Düzenlenen"), 3 * 3600, {QStringLiteral("twitch")}, {30});
  int closed = 0;
  PlanSheet::Services links;
  links.now = [&f] { return f.now(); };
  PlanSheet sheet(plan, *f.plans, *f.lc, [&closed] { ++closed; }, links);
  EXPECT_EQ(sheet.primary()->text(), QStringLiteral("Kaydet"));
  EXPECT_EQ(sheet.form().reminders, QSet<int>{30});
  EXPECT_EQ(sheet.form().platforms, QList<Platform>{Platform::twitch});
  EXPECT_FALSE(sheet.youtubeBoxShown());
  sheet.titleField()->setText(QStringLiteral("Yeni ad"));
  sheet.save();
  ASSERT_TRUE(test::waitUntil([&] { return closed == 1; }));
  ASSERT_EQ(f.plans->plans().size(), 1);
  // One plan under the old id shows that saving replaced the edited plan and did not add a second.
  EXPECT_EQ(f.plans->plans()[0].id, plan.id);
  EXPECT_EQ(f.plans->plans()[0].setup.title, QStringLiteral("Yeni ad"));
}

TEST(PlanSheet, TheStartPickerShowsTheWholeYearInEitherLanguage) {
  PlanFixture f;
  f.ready(Platform::twitch);
  const StreamPlan plan = f.add(QStringLiteral("Yıl"), 3 * 3600, {QStringLiteral("twitch")}, {30});
  // Taken in local time like the picker's text, as around New Year the UTC year may differ.
  const QString year = QString::number(plan.start.toLocalTime().date().year());
  for (const char* language : {"en", "tr"}) {
    SCOPED_TRACE(language);
    // Switched before the sheet is made, so the picker takes its date format from this language.
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    PlanSheet sheet(plan, *f.plans, *f.lc, [] {}, PlanSheet::Services{});
    const auto* picker = sheet.findChild<QDateTimeEdit*>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->text().contains(year)) << picker->text().toStdString();
  }
  // The language is shared by the whole process, and other tests compare Turkish texts.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
}

TEST(PlanSheet, TheYouTubeBoxFollowsTheSignedInYouTubeTargetAndHidesVisibilityWhenOff) {
  PlanFixture f;
  // Signed in but not switched on, so the new sheet does not preselect YouTube and the box stays
  // away until the target is chosen.
  f.ready(Platform::youtube, true, false);
  PlanSheet::Services links;
  links.now = [&f] { return f.now(); };
  PlanSheet sheet(std::nullopt, *f.plans, *f.lc, [] {}, links);
  EXPECT_FALSE(sheet.youtubeBoxShown());
  sheet.toggleTarget(Platform::youtube);
  EXPECT_TRUE(sheet.youtubeBoxShown());
  EXPECT_TRUE(sheet.privacyShown());
  sheet.setPrivacy(QStringLiteral("unlisted"));
  sheet.setOnYouTube(false);
  EXPECT_FALSE(sheet.privacyShown());
  // Turning the switch off hides the visibility choice but must not reset it, so turning it on
  // again would show the same value.
  EXPECT_EQ(sheet.form().privacy, QStringLiteral("unlisted"));
  sheet.toggleTarget(Platform::youtube);
  EXPECT_FALSE(sheet.youtubeBoxShown());
}

// The invitation room follows the plan: made with its title and start, kept
// and updated on later saves, dropped when the invitation is turned off.
TEST(PlanSheet, TheGuestInvitationMakesKeepsAndDropsThePlansRoom) {
  PlanFixture f;
  f.ready(Platform::twitch, true, true);
  // `rooms` plays the guest service's memory, which hasRoom reads, and `calls` records what the
  // sheet asked for and in which order.
  QStringList rooms, calls;
  PlanSheet::Services links;
  links.now = [&f] { return f.now(); };
  links.guests = true;
  links.signedIn = true;
  // This answer decides between the calls: a room still held is updated on a later save instead of
  // being made again.
  links.hasRoom = [&rooms](const QString& room) { return rooms.contains(room); };
  links.createRoom = [&](QString title, QDateTime) -> QCoro::Task<std::optional<QString>> {
    calls << QStringLiteral("create ") + title;
    rooms << QStringLiteral("oda-1");
    co_return QStringLiteral("oda-1");
  };
  links.updateRoom = [&](QString room, QString title, QDateTime) -> QCoro::Task<> {
    calls << QStringLiteral("update %1 %2").arg(room, title);
    co_return;
  };
  links.deleteRoom = [&](QString room) -> QCoro::Task<> {
    calls << QStringLiteral("delete ") + room;
    rooms.removeAll(room);
    co_return;
  };
  // Each save goes through a sheet of its own, so the room's id can reach the next one only
  // through the stored plan. The plan is taken by value, so the store may change it while the
  // sheet works.
  const auto save = [&](std::optional<StreamPlan> editing, bool invite, const QString& title) {
    int closed = 0;
    PlanSheet sheet(editing, *f.plans, *f.lc, [&closed] { ++closed; }, links);
    EXPECT_TRUE(sheet.guestBoxShown());
    // Set each time, because a start has to be more than a minute ahead for the sheet to save.
    sheet.setStart(f.now().addSecs(3600));
    sheet.titleField()->setText(title);
    sheet.setInviteGuests(invite);
    sheet.save();
    EXPECT_TRUE(test::waitUntil([&] { return closed == 1; }));
  };
  save(std::nullopt, true, QStringLiteral("Konuklu"));
  ASSERT_EQ(f.plans->plans().size(), 1);
  EXPECT_EQ(f.plans->plans()[0].guestRoom, QStringLiteral("oda-1"));
  save(f.plans->plans()[0], true, QStringLiteral("Yeni ad"));
  EXPECT_EQ(f.plans->plans()[0].guestRoom, QStringLiteral("oda-1"));
  save(f.plans->plans()[0], false, QStringLiteral("Yeni ad"));
  EXPECT_EQ(f.plans->plans()[0].guestRoom, std::nullopt);
  // One call per save, in this order: the second save makes no other room, and the third drops the
  // room that the plan then forgets.
  EXPECT_EQ(calls, (QStringList{"create Konuklu", "update oda-1 Yeni ad", "delete oda-1"}));
}

TEST(PlanPanel, StatusLineCountsDownThenSaysItIsTimeThenLate) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  struct Case {
    qint64 ms;
    QString expected;
  };
  // Part seconds are cut off, so 599.4 seconds read 09:59. Exactly an hour still counts down,
  // while one second more, checked after the loop, gives the planned time instead. From zero to 59
  // seconds late it is simply time; at 60 the line turns to late.
  const Case cases[] = {
      {30'000, QStringLiteral("Planlanan yayına 00:30 kaldı")},
      {599'400, QStringLiteral("Planlanan yayına 09:59 kaldı")},
      {3'600'000, QStringLiteral("Planlanan yayına 1:00:00 kaldı")},
      {0, QStringLiteral("Planlanan yayının zamanı geldi")},
      {-59'000, QStringLiteral("Planlanan yayının zamanı geldi")},
      {-60'000, QStringLiteral("Saati geçti · 1 dakika önce")},
  };
  for (const Case& c : cases) EXPECT_EQ(PlanPanelView::statusLine(now.addMSecs(c.ms), now), c.expected) << c.ms;
  EXPECT_TRUE(PlanPanelView::statusLine(now.addSecs(3601), now).startsWith(QStringLiteral("Planlanan yayın · ")));
}

TEST(PlanPanel, StacksPanelsDownwardsAndClosesThemWhenThePlanIsStartedSnoozedOrRemoved) {
  PlanFixture f;
  PlanPanel panels(*f.plans, *f.lc);
  // The area starts at y 30, so a stack measured from the top of the screen instead of the area
  // would fail.
  const QRect area(0, 30, 1920, 1050);
  panels.area = [area] { return area; };
  panels.now = [&f] { return f.now(); };
  // The store closes panels through this hook alone; the fixture fills just showPanel, so without
  // it the checks below would find the panels still open.
  f.plans->hooks.closePanel = [&panels](const QUuid& id) { panels.close(id); };
  const StreamPlan a = f.add(QStringLiteral("Bir"), 60), b = f.add(QStringLiteral("İki"), 120),
                   c = f.add(QStringLiteral("Üç"), 180);
  test::LogCapture log;
  panels.show(a.id);
  panels.show(b.id);
  panels.show(c.id);
  // Showing an open panel again must neither add a second one nor log another opening, hence three
  // of each.
  panels.show(a.id);
  EXPECT_EQ(panels.count(), 3);
  EXPECT_EQ(log.count(QStringLiteral("[plan] hatırlatma panosu açıldı")), 3) << "once per panel";
  const int h = panels.panel(a.id)->height();
  EXPECT_GE(h, PlanPanel::kMinHeight);
  for (const auto& [id, n] : {std::pair{a.id, 0}, std::pair{b.id, 1}, std::pair{c.id, 2}}) {
    const QRect r = panels.panel(id)->geometry();
    // QRect::right() is left + width - 1, so one is added on both sides to compare true edges.
    EXPECT_EQ(r.right() + 1, area.right() + 1 - PlanPanel::kEdge);
    // The first panel sits kEdge below the area's top, and each further one is lower by a panel's
    // height and the gap.
    EXPECT_EQ(r.top(), area.top() + PlanPanel::kEdge + n * (h + PlanPanel::kGap)) << n;
  }
  auto* view = panels.panel(a.id)->findChild<PlanPanelView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->status(), QStringLiteral("Planlanan yayına 01:00 kaldı"));

  f.plans->startPlan(a);
  EXPECT_EQ(panels.panel(a.id), nullptr) << "started";
  f.plans->snooze(b, StreamPlans::kSnoozeMinutes);
  EXPECT_EQ(panels.panel(b.id), nullptr) << "snoozed";
  // Ten minutes from the moment of snoozing, not from the plan's start.
  EXPECT_EQ(f.plans->plan(b.id)->snoozed, f.now().addSecs(600));
  f.plans->deletePlan(c);
  EXPECT_EQ(panels.count(), 0) << "removed";

  // With one of two closed, the next is placed by the count then open.
  const StreamPlan d = f.add(QStringLiteral("Dört"), 240), e = f.add(QStringLiteral("Beş"), 300);
  panels.show(d.id);
  panels.show(e.id);
  panels.close(d.id);
  panels.show(b.id);
  EXPECT_EQ(panels.panel(b.id)->geometry().top(), panels.panel(e.id)->geometry().top());
}

TEST(PlanPanel, StartIsOnlyOfferedWhileIdleAndAGonePlanLeavesThePanelEmpty) {
  PlanFixture f;
  const StreamPlan plan = f.add(QStringLiteral("Bir"), 600);
  PlanPanelView::Services links;
  links.now = [&f] { return f.now(); };
  PlanPanelView view(plan.id, *f.plans, *f.lc, links);
  // The start needs a connected destination and an idle broadcast. The steps below turn on one
  // after the other and then take the second away, all on the same view.
  EXPECT_FALSE(view.startButton()->isEnabled()) << "Twitch is not connected";
  f.ready(Platform::twitch);
  EXPECT_TRUE(view.startButton()->isEnabled());
  f.lc->broadcast().setPhase(LivePhase::live());
  EXPECT_FALSE(view.startButton()->isEnabled());
  f.lc->broadcast().setPhase(LivePhase::idle());
  f.plans->remove(plan.id);
  // The view outlives its plan: it has to cope with an id the store no longer knows and show
  // nothing.
  EXPECT_TRUE(view.empty());
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

TEST(PlanFlow, APlanSavedForFiveMinutesFromNowRemindsWithAPanelWhoseSnoozeMovesItTenMinutes) {
  PlanFixture f;
  f.ready(Platform::twitch, true, false);
  PlanPanel panels(*f.plans, *f.lc);
  panels.area = [] { return QRect(0, 0, 1440, 900); };
  panels.now = [&f] { return f.now(); };
  // Replaces the fixture's counting hook, so real panels open here and panelsShown stays at zero.
  f.plans->hooks.showPanel = [&panels](const StreamPlan& p) { panels.show(p.id); };
  f.plans->hooks.closePanel = [&panels](const QUuid& id) { panels.close(id); };
  // The store is started once both hooks are in place, so a reminder that falls due finds its
  // panel.
  f.plans->start();

  int closed = 0;
  PlanSheet::Services links;
  links.now = [&f] { return f.now(); };
  PlanSheet sheet(std::nullopt, *f.plans, *f.lc, [&closed] { ++closed; }, links);
  sheet.toggleTarget(Platform::twitch);
  sheet.setStart(f.now().addSecs(5 * 60));
  sheet.toggleReminder(60);
  sheet.toggleReminder(10);  // one reminder left: at the start
  sheet.save();
  ASSERT_TRUE(test::waitUntil([&] { return closed == 1; }));
  ASSERT_EQ(f.plans->plans().size(), 1);
  const StreamPlan plan = f.plans->plans()[0];
  EXPECT_EQ(plan.reminders, QList<int>{0});

  PlanStrip strip(*f.plans, *f.lc, stripLinks(f));
  EXPECT_EQ(strip.rowCount(), 1);
  const QString meta = PlanRowLook::of(plan, f.now(), false).meta;
  EXPECT_TRUE(meta.startsWith(QStringLiteral("Bugün ")) || meta.startsWith(QStringLiteral("Yarın "))) << meta.toStdString();

  // The saved start has lost its seconds and so lies at most five minutes ahead; the ten extra
  // seconds put the clock past the reminder at the start in either case.
  f.clock.advance(5 * 60 + 10);
  ASSERT_NE(panels.panel(plan.id), nullptr) << "the reminder opened its panel";
  EXPECT_EQ(panels.panel(plan.id)->geometry().top(), PlanPanel::kEdge);
  EXPECT_EQ(panels.panel(plan.id)->geometry().right() + 1, 1440 - PlanPanel::kEdge);
  // The button is found by its text within the panel's window, so the click takes the user's own
  // path to the store.
  QAbstractButton* snooze = test::buttonNamed(panels.panel(plan.id), QStringLiteral("10 dk Ertele"));
  ASSERT_NE(snooze, nullptr);
  snooze->click();
  EXPECT_EQ(panels.panel(plan.id), nullptr);
  // The fake clock stands still between the click and this line, so the times can be compared
  // exactly.
  EXPECT_EQ(f.plans->plan(plan.id)->snoozed, f.now().addSecs(600));
  // 540 of the 600 snoozed seconds have passed here and the panel must stay away; the next 70 make
  // 610 and bring it back.
  f.clock.advance(9 * 60);
  EXPECT_EQ(panels.panel(plan.id), nullptr);
  f.clock.advance(70);
  EXPECT_NE(panels.panel(plan.id), nullptr) << "back after the snooze";
}

}  // namespace
}  // namespace pellavo
