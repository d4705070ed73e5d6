// The window frame over a real engine and a fake clock: the countdown, the
// end confirmation, the reactions to plans, reports and the guests route,
// the sheets' identities and the snapshot directives.

#include "live/window/LiveBottomBar.h"
#include "live/window/DestinationStrip.h"
#include "live/window/LiveStage.h"
#include "live/window/tests/WindowFixture.h"
#include "studio/sidepanel/LiveRoute.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace pellavo;
using test::WindowFixture;

// Time here moves only through f.pass(), so the expected count follows from its total: 3 at 0 s, 2
// at 1 s, 1 at 2 s, and no value at all at 3 s, when the go-live is requested.
TEST(LiveWindow, CountdownGoesLiveAfterThreeSecondsAndIgnoresASecondPress) {
  WindowFixture f;
  f.ready(Platform::youtube);
  f.phaseAfterGoLive = LivePhase::live();
  auto view = f.window();
  view->startCountdown();
  EXPECT_EQ(view->countdown(), 3);
  EXPECT_FALSE(view->bar()->goLiveEnabled());  // no second start from the bar
  EXPECT_FALSE(view->bar()->planEnabled());
  f.pass(0.5);
  view->startCountdown();  // ignored: the pace stays
  // One second after the first press but half a second after the second, so a press that restarted
  // the pace would still show 3 here.
  f.pass(0.5);
  EXPECT_EQ(view->countdown(), 2);
  EXPECT_EQ(view->stage()->countdown(), 2);
  f.pass(1);
  EXPECT_EQ(view->countdown(), 1);
  // With 1 on the display the last second still has to run, so nothing may have been requested
  // yet.
  EXPECT_EQ(f.goLives, 0);
  f.pass(1);
  EXPECT_FALSE(view->countdown());
  // The request completes through the event loop and not the fake clock, so the test waits for it
  // instead of passing more time.
  ASSERT_TRUE(test::waitUntil([&] { return f.goLives == 1; }));
  EXPECT_TRUE(f.lc->broadcast().phase().isLive());
  EXPECT_EQ(view->tab(), InspectorTab::chat);  // going live shows the chat
  // Ten more seconds show that no tick survives the start and asks a second time.
  f.pass(10);
  EXPECT_EQ(f.goLives, 1);
  // A start that succeeds leaves the plan marks alone; the next two tests cover the cancel and the
  // failure, which clear them.
  EXPECT_EQ(f.planClears, 0);
}

TEST(LiveWindow, CancellingAtOneNeverGoesLiveAndClearsThePlanMarks) {
  WindowFixture f;
  f.ready(Platform::youtube);
  // A planned broadcast is set first so that the cancel has a mark to clear.
  f.lc->plans().setPlannedYouTube(QStringLiteral("broadcast-1"));
  auto view = f.window();
  view->startCountdown();
  f.pass(2);
  EXPECT_EQ(view->countdown(), 1);
  view->cancelCountdown();
  EXPECT_FALSE(view->countdown());
  // The stage reports a countdown of its own, so the cancel has to reach it as well as the window.
  EXPECT_FALSE(view->stage()->countdown());
  EXPECT_EQ(f.planClears, 1);
  EXPECT_FALSE(f.lc->plans().plannedYouTube());
  // The cancel came one second before the start, so a tick left running would raise goLives within
  // these five seconds.
  f.pass(5);
  EXPECT_EQ(f.goLives, 0);
  // A new countdown after the cancel runs on its own pace.
  view->startCountdown();
  EXPECT_EQ(view->countdown(), 3);
}

// Unlike the first test, phaseAfterGoLive is not set here, and the attempt ends back in idle with
// the marks cleared.
TEST(LiveWindow, AFailedGoLiveClearsThePlanMarks) {
  WindowFixture f;
  f.ready(Platform::youtube);
  f.lc->plans().setPlannedYouTube(QStringLiteral("broadcast-1"));
  auto view = f.window();
  view->startCountdown();
  f.pass(3);
  // The marks are cleared after the attempt, so waiting for goLives alone could check them too
  // early.
  ASSERT_TRUE(test::waitUntil([&] { return f.goLives == 1 && f.planClears == 1; }));
  EXPECT_FALSE(f.lc->plans().plannedYouTube());
  EXPECT_TRUE(f.lc->broadcast().phase().isIdle());
}

TEST(LiveWindow, NoCountdownWhenNotReady) {
  WindowFixture f;
  auto view = f.window();
  view->startCountdown();  // nothing switched on
  EXPECT_FALSE(view->countdown());
  f.a(Platform::twitch).setUseAccount(true);
  f.a(Platform::twitch).setEnabled(true);  // on, not connected
  view->startCountdown();
  EXPECT_FALSE(view->countdown());
}

TEST(LiveWindow, EndConfirmationNamesTheDestinationsAndStops) {
  WindowFixture f;
  f.ready(Platform::youtube);
  f.ready(Platform::twitch);
  // The phase and the two running destinations are set directly, so the confirmation is tested
  // without a countdown.
  f.lc->broadcast().setPhase(LivePhase::live());
  f.onAir(Platform::youtube);
  f.onAir(Platform::twitch);
  auto view = f.window();
  view->show();
  view->askEnd();
  ASSERT_TRUE(view->endConfirmation());
  // All label texts are joined into one string, so the checks hold whichever label carries the
  // title or the platform names.
  const QString text = [&] {
    QStringList all;
    for (auto* label : view->endConfirmation()->findChildren<QLabel*>()) all.append(label->text());
    return all.join(QLatin1Char('|'));
  }();
  EXPECT_TRUE(text.contains(QStringLiteral("Yayın bitirilsin mi?")));
  EXPECT_TRUE(text.contains(QStringLiteral("YouTube, Twitch yayını kapanır.")));
  // The button is found by its caption and stays null if the caption changes, which the assertion
  // below catches before the click.
  QPushButton* end = nullptr;
  for (auto* b : view->endConfirmation()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Yayını Bitir")) end = b;
  ASSERT_TRUE(end);
  end->click();
  ASSERT_TRUE(test::waitUntil([&] { return f.stops == 1; }));
}

TEST(LiveWindow, APendingReportOpensOnlyWhenNotLive) {
  WindowFixture f;
  f.ready(Platform::youtube);
  f.lc->broadcast().setPhase(LivePhase::live());
  f.pendingReport = QStringLiteral("R1");
  auto view = f.window();
  view->checkPendingReport();
  // While live the report is neither shown nor used up: reportClears stays 0, so it is still there
  // when the phase changes.
  EXPECT_FALSE(view->sheet());
  EXPECT_EQ(f.reportClears, 0);
  // Ending: the report is set in the same turn as the phase leaves live.
  f.lc->broadcast().setPhase(LivePhase::ending());
  // There is no wait here, as the sheet has to open within the setPhase() call itself.
  ASSERT_TRUE(view->sheet());
  EXPECT_EQ(view->sheet()->identity(), QStringLiteral("sum-R1"));
  EXPECT_TRUE(view->sheet()->fresh);
  // Opening the sheet clears the pending report once, so the same summary is not offered again.
  EXPECT_EQ(f.reportClears, 1);
}

TEST(LiveWindow, APlanStartRequestCountsDownOnlyWhenReady) {
  WindowFixture f;
  auto view = f.window();
  f.planRequest = true;
  // An open plan sheet stands in the way, to show that a start request closes it even when no
  // countdown can follow.
  view->openSheet(LiveSheet::planSheet(std::nullopt));
  view->checkStartRequest();
  // The request is used up although nothing is ready; left set, it could start a countdown at some
  // later check.
  EXPECT_FALSE(f.planRequest);
  EXPECT_FALSE(view->countdown());
  EXPECT_EQ(f.planClears, 1);
  EXPECT_FALSE(view->sheet());
  // The same request with one destination ready now starts the full count from 3.
  f.ready(Platform::kick);
  f.planRequest = true;
  view->checkStartRequest();
  EXPECT_EQ(view->countdown(), 3);
}

TEST(LiveWindow, TheGuestsRouteSelectsTheGuestsTab) {
  WindowFixture f;
  f.route.setGuests(true);  // asked while the window is closed
  auto view = f.window();
  // Building the window does not follow the route yet; that happens when it is shown.
  EXPECT_EQ(view->tab(), InspectorTab::details);
  view->show();
  EXPECT_EQ(view->tab(), InspectorTab::guests);
  // The flag is reset once followed, so setting it again below counts as a new request.
  EXPECT_FALSE(f.route.guests());
  view->setTab(InspectorTab::details);
  f.route.setGuests(true);  // asked while it is open
  EXPECT_EQ(view->tab(), InspectorTab::guests);
  EXPECT_FALSE(f.route.guests());
}

// An identity is a prefix for the kind of sheet and then its subject, with "new" where there is
// none. The fresh flag of a summary leaves no trace in it: the report test gets "sum-R1" with
// fresh set, and "sum-X" here comes without it.
TEST(LiveWindow, SheetIdentities) {
  EXPECT_EQ(LiveSheet::destination(Platform::twitch).identity(), QStringLiteral("dest-twitch"));
  EXPECT_EQ(LiveSheet::destination(std::nullopt).identity(), QStringLiteral("dest-new"));
  EXPECT_EQ(LiveSheet::planSheet(std::nullopt).identity(), QStringLiteral("plan-new"));
  // The id is parsed from lower case with braces, while the identity carries it in upper case
  // without them.
  const QUuid id = QUuid::fromString(QStringLiteral("{6f1c2f7e-0c3a-4f51-9a3e-2b8f4d5e6a7b}"));
  EXPECT_EQ(LiveSheet::planSheet(id).identity(), QStringLiteral("plan-6F1C2F7E-0C3A-4F51-9A3E-2B8F4D5E6A7B"));
  EXPECT_EQ(LiveSheet::summary(QStringLiteral("X"), false).identity(), QStringLiteral("sum-X"));
}

TEST(LiveWindow, DirectivesStageSheetsTabsAndTheSettingsPopover) {
  // The directives go in when the window is built; sheet and tab are what it must show after it
  // appears, with nullopt for no sheet.
  struct Case {
    QHash<QString, QString> directives;
    std::optional<QString> sheet;
    InspectorTab tab;
  };
  // An unknown platform name such as "myspace" opens no sheet at all, which differs from
  // "liveadd", where the sheet for a new destination opens.
  const Case cases[] = {
      {{{QStringLiteral("liveopen"), QStringLiteral("twitch")}}, QStringLiteral("dest-twitch"), InspectorTab::details},
      {{{QStringLiteral("liveopen"), QStringLiteral("myspace")}}, std::nullopt, InspectorTab::details},
      {{{QStringLiteral("liveplan"), QString()}}, QStringLiteral("plan-new"), InspectorTab::details},
      {{{QStringLiteral("livereport"), QString()}}, QStringLiteral("sum-demo-42"), InspectorTab::details},
      // A later directive that opens a sheet replaces an earlier one.
      {{{QStringLiteral("liveopen"), QStringLiteral("kick")}, {QStringLiteral("liveadd"), QString()}},
       QStringLiteral("dest-new"), InspectorTab::details},
      {{{QStringLiteral("livechat"), QString()}}, std::nullopt, InspectorTab::chat},
  };
  // Each case gets its own fixture, so neither a sheet nor a tab carries over from the case
  // before.
  for (const Case& c : cases) {
    WindowFixture f;
    auto view = f.window(c.directives);
    view->show();
    EXPECT_EQ(view->sheet() ? std::optional<QString>(view->sheet()->identity()) : std::nullopt, c.sheet)
        << c.directives.keys().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(view->tab(), c.tab);
    EXPECT_GE(f.chatConnects, 1);  // every appearance connects the accounts' chats
  }
  // "twitchcode" stages Twitch's device sign-in for its card, only on the Twitch sheet of an account without a token.
  struct CodeCase {
    const char* platform;
    bool signedIn;
    bool staged;
  };
  for (const CodeCase& c : {CodeCase{"twitch", false, true}, CodeCase{"twitch", true, false}, CodeCase{"kick", false, false}}) {
    WindowFixture codeFixture;
    // The Twitch account is the one checked in every row, also when the Kick sheet opens, to show
    // that the code does not reach it from there.
    PlatformAccount& twitch = codeFixture.lc->destinations().account(Platform::twitch);
    // A token that is good for ten more minutes makes the account signed in, so no device code may
    // be staged.
    if (c.signedIn) twitch.setToken(OAuthToken{QStringLiteral("t"), QStringLiteral("r"), QDateTime::currentDateTimeUtc().addSecs(600)});
    auto view = codeFixture.window({{QStringLiteral("liveopen"), QString::fromLatin1(c.platform)},
                                    {QStringLiteral("twitchcode"), QStringLiteral("WXYZ-1234")}});
    view->show();
    SCOPED_TRACE(std::string(c.platform) + (c.signedIn ? " signed in" : ""));
    EXPECT_EQ(twitch.busy(), c.staged);
    EXPECT_EQ(twitch.deviceCode(), c.staged ? std::optional<QString>(QStringLiteral("WXYZ-1234")) : std::nullopt);
    EXPECT_EQ(twitch.deviceURL(), c.staged ? std::optional<QUrl>(QUrl(QStringLiteral("https://www.twitch.tv/activate")))
                                           : std::nullopt);
  }

  WindowFixture f;
  LiveCenterView::Parts parts = f.parts();
  // An empty widget is enough of a settings panel here, as only the opening of the popover is
  // checked.
  parts.settingsPanel = [](QWidget* parent) { return new QWidget(parent); };
  auto view = f.window({{QStringLiteral("liveoptions"), QString()}}, parts, false);
  view->show();
  // The popover opens with a delay after the window appears: still closed at 0.5 s, open by 0.6 s.
  f.pass(0.5);
  EXPECT_FALSE(view->settingsOpen());
  f.pass(0.1);
  EXPECT_TRUE(view->settingsOpen());
}

TEST(LiveWindow, StageLayoutFollowsThePhase) {
  WindowFixture f;
  auto view = f.window();
  view->show();
  EXPECT_TRUE(view->showsStrips());
  f.lc->broadcast().setPhase(LivePhase::live());
  // Without a studio switcher the strips stay while live.
  EXPECT_TRUE(view->showsStrips());
  EXPECT_FALSE(view->bar()->goLiveShown());
  EXPECT_TRUE(view->bar()->endShown());
  // The inspector goes from three segments to two while live and back to three when idle.
  EXPECT_EQ(view->inspector()->segments().size(), 2);  // no details segment while live
  f.lc->broadcast().setPhase(LivePhase::idle());
  EXPECT_EQ(view->inspector()->segments().size(), 3);
  // Going live moved the selection to the chat, and the return of the details segment does not
  // move it back.
  EXPECT_EQ(view->tab(), InspectorTab::chat);  // the chat tab stays
}

TEST(LiveWindow, OnAShortWindowTheDestinationsScrollIntoViewWhole) {
  WindowFixture f;
  // Eight destinations make the strip taller than a 640 pixel window can show.
  for (Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x, Platform::facebook,
                     Platform::tiktok, Platform::instagram, Platform::linkedin})
    f.ready(p, p == Platform::youtube || p == Platform::twitch);
  auto view = f.window();
  view->resize(1376, 640);
  view->show();
  // Pending layout work has to run before any size is read, or the heights below could be stale.
  QApplication::processEvents();
  QScrollArea* scroll = view->stageScroll();
  // Without this precondition the test could pass on a stage that never needed to scroll.
  ASSERT_GT(scroll->widget()->height(), scroll->viewport()->height()) << "the case needs more than fits";
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  // At the end of the scroll range the last row of cards has to be in view, not cut off.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  QApplication::processEvents();
  // The strip's position is mapped to the viewport, so its edges compare directly with the
  // viewport's size at the current scroll position.
  const QRect strip(view->strip()->mapTo(scroll->viewport(), QPoint(0, 0)), view->strip()->size());
  EXPECT_LE(strip.bottom(), scroll->viewport()->height());
  EXPECT_LE(strip.right(), scroll->viewport()->width());  // the bar takes its room from the area, not the cards
}

TEST(LiveWindow, InspectorWidthIsKeptInRange) {
  WindowFixture f;
  auto view = f.window();
  EXPECT_DOUBLE_EQ(view->inspectorWidth(), 320);
  (void)f.defaults.set(QStringLiteral("live.inspector.width"), 900);
  // The stored 900 lies above the range and reads back as 460, on a window that was built before
  // the value changed.
  EXPECT_DOUBLE_EQ(view->inspectorWidth(), 460);
}
