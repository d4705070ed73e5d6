/*
 * Checks a small floating stream window at three levels: the view with its chips, chat list and
 * buttons, the model that opens and closes its panel as the live phase changes, and the geometry
 * that picks its place on screen. View and model tests change a WidgetWorld, then read the outcome
 * back through accessors. A settable clock, a list of pending callbacks and a log of strings
 * replace time and outgoing actions, so a timeout runs on demand. The model needs a switcher
 * handed over before it can open, and queued events must run after a phase change. The last test
 * joins the view to moderation objects over stub accounts.
 */
#include "live/desk/LiveWidget.h"
#include "live/desk/LiveWidgetPanel.h"
#include "live/desk/LiveWidgetView.h"
#include "live/desk/WidgetChatList.h"
#include "live/desk/WidgetPieces.h"
#include "live/desk/tests/WidgetFixture.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/SettingsKeys.h"
#include "test/support/SettleMotions.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QScreen>

#include <QTimeZone>
#include <QVariantAnimation>

#include <functional>

namespace pellavo {
namespace {

using Mark = DestinationChip::Mark;

// Holds one view over its own world. The framework builds a new fixture for each test, so the
// clock, the pending callbacks and the call log start from the same state each time.
class FloatingViewTest : public ::testing::Test {
 protected:
  test::WidgetWorld w;
  // A fixed moment in UTC that moves when a test assigns to it, which keeps elapsed times exact
  // and independent of the machine's time zone.
  QDateTime clock = QDateTime(QDate(2026, 4, 1), QTime(20, 0), QTimeZone::utc());
  std::vector<std::function<void()>> scheduled;
  std::vector<QString> calls;
  // Must stay the last data member. make() runs as its initializer and binds the view to w, and
  // the callbacks reach clock, scheduled and calls through this. Members are built in declaration
  // order and destroyed in reverse, so the view comes after what it uses and goes before it.
  std::unique_ptr<LiveWidgetView> view = make();

  std::unique_ptr<LiveWidgetView> make() {
    WidgetDriver d;
    // Reads the member on each call, so a later change to clock is what the view gets the next
    // time it asks.
    d.now = [this] { return clock; };
    // Keeps the callback instead of starting a timer. Entries stand in the order they were
    // requested, and calling one plays the passing of its 3.5 seconds. A different delay fails the
    // test but is still queued.
    d.after = [this](int ms, std::function<void()> fn) {
      EXPECT_EQ(ms, 3500);
      scheduled.push_back(std::move(fn));
    };
    // Outgoing actions become text in one list. Comparing the whole list catches an extra or
    // repeated call as well as a missing one.
    d.goLive = [this] { calls.push_back("goLive"); };
    d.stop = [this] { calls.push_back("stop"); };
    d.addDestination = [this](Platform p) { calls.push_back("add " + toString(p)); };
    d.ban = [this](const ChatMessage& m) { calls.push_back("ban " + m.author); };
    return std::make_unique<LiveWidgetView>(nullptr, w.lc, w.chat, w.audio, d);
  }
};

// The first press arms the button, and a second press while it is armed calls stop and clears the
// flag. An arming that runs out must send nothing, hence the check on the empty log before the
// second round.
TEST_F(FloatingViewTest, EndTakesTwoPressesWithinTheWindow) {
  w.lc.broadcast().setLiveStatus({{Platform::youtube, 5}});
  ASSERT_TRUE(view->endShown());
  EXPECT_FALSE(view->startShown());
  view->pressEnd();
  EXPECT_TRUE(view->confirmEnd());
  // Asserted rather than expected, because the next line indexes the list and would read past its
  // end if nothing had been scheduled.
  ASSERT_EQ(scheduled.size(), 1u);
  scheduled[0]();  // 3.5 s later: disarmed, nothing ended
  EXPECT_FALSE(view->confirmEnd());
  EXPECT_TRUE(calls.empty());
  view->pressEnd();
  view->pressEnd();
  EXPECT_EQ(calls, std::vector<QString>{"stop"});
  EXPECT_FALSE(view->confirmEnd());
  // The second arming's clearing still runs; it finds the flag already clear.
  view->pressEnd();
  scheduled[1]();
  EXPECT_FALSE(view->confirmEnd());
}

// Walks the button through arming, timing out, arming again and ending. Each step is checked
// twice: right after the act, when a sprung change must still stand at its old amount, and after
// the motions have been settled.
TEST_F(FloatingViewTest, TheEndButtonSpringsOpenAndShutButEndingClosesItAtOnce) {
  StudioMotion::setInstant(false);
  // Asking for motion may not be enough: the setting can still report instant, and then there
  // would be no spring to observe, so the test is skipped rather than failed.
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  w.lc.broadcast().setLiveStatus({{Platform::youtube, 5}});
  EndButton* end = view->endButton();
  ASSERT_TRUE(end);
  const int round = end->width();
  EXPECT_EQ(round, 28);
  struct Step {
    const char* name;
    std::function<void()> act;
    double from;  // the arm amount right after the act
    // Whether the act leaves a motion running. Arming and the timed disarming do, while the press
    // that ends the stream must leave none, so its amount is already 0 before anything is settled.
    bool settles;
    double to;
  };
  const Step steps[] = {
      {"arming springs open", [&] { view->pressEnd(); }, 0, true, 1},
      {"the timed disarming springs shut", [&] { scheduled.back()(); }, 1, true, 0},
      {"arming again", [&] { view->pressEnd(); }, 0, true, 1},
      {"the ending press shuts it at once", [&] { view->pressEnd(); }, 0, false, 0},
  };
  int open = 0;
  for (const Step& s : steps) {
    // The amount must be read before settleMotions, which brings the spring to its end. For the
    // arming step that means 0 first, then 1.
    s.act();
    EXPECT_DOUBLE_EQ(end->armAmount(), s.from) << s.name;
    EXPECT_EQ(test::settleMotions(end) > 0, s.settles) << s.name;
    EXPECT_DOUBLE_EQ(end->armAmount(), s.to) << s.name;
    // The armed width has no fixed expected value, so it is taken from the button itself. The
    // check after the loop gives it a lower bound, and the shut steps are compared with the 28
    // pixels measured at the start.
    if (s.to == 1) open = end->width();
    EXPECT_EQ(end->width(), s.to == 1 ? open : round) << s.name;
  }
  EXPECT_GT(open, 60);
  // Halfway, the pill is between its two widths.
  view->pressEnd();
  // The animation is looked up by its object name, so renaming the motion in the button breaks
  // this lookup. The pointer is asserted before use for the same reason.
  auto* spring = end->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_arm"));
  ASSERT_TRUE(spring);
  // Moves the animation to a chosen moment by hand, so no real time has to pass. A sixth of the
  // duration is early enough that the width must lie strictly between round and open.
  spring->setCurrentTime(spring->duration() / 6);
  EXPECT_GT(end->width(), round);
  EXPECT_LT(end->width(), open);
  view->pressEnd();  // ends: at once, and the spring is gone
  EXPECT_EQ(end->width(), round);
  EXPECT_EQ(test::settleMotions(end), 0);
}

// Follows the status text from idle through starting, live and ending. While starting, neither the
// start nor the end button is offered, and the text is the one carried by the phase.
TEST_F(FloatingViewTest, StatusLineFollowsThePhase) {
  EXPECT_EQ(view->statusText(), "Yayında değil");
  EXPECT_TRUE(view->startShown());
  EXPECT_FALSE(view->startEnabled());  // nothing enabled
  w.enable({Platform::custom});
  w.lc.destinations().account(Platform::custom).setServer("rtmp://127.0.0.1/live");
  w.lc.destinations().account(Platform::custom).setKey("anahtar");
  // One enabled destination that lacks its key blocks the start even though the custom one is
  // complete. Disabling it is enough to allow the start again, which shows that readiness is asked
  // of the enabled destinations.
  w.enable({Platform::kick});  // enabled, no key: not ready
  EXPECT_FALSE(view->startEnabled());
  w.lc.destinations().account(Platform::kick).setEnabled(false);
  EXPECT_TRUE(view->startEnabled());
  view->pressStart();
  EXPECT_EQ(calls, std::vector<QString>{"goLive"});
  w.lc.broadcast().setPhase(LivePhase::starting("YouTube hazırlanıyor…"));
  EXPECT_EQ(view->statusText(), "YouTube hazırlanıyor…");
  EXPECT_FALSE(view->startShown());
  EXPECT_FALSE(view->endShown());
  w.lc.broadcast().setPhase(LivePhase::live());
  EXPECT_EQ(view->statusText(), "00:00");  // no start time: 0 seconds
  // 3725 seconds are 3600 + 120 + 5, so the text reads 1:02:05. Under an hour the form is shorter,
  // as the 00:00 just above shows.
  w.lc.broadcast().setStartedAt(clock.addSecs(-3725));
  EXPECT_EQ(view->statusText(), "1:02:05");
  clock = clock.addSecs(2);
  // Moving the test clock sends no signal, so the view has to be told to read it again. The two
  // added seconds turn 1:02:05 into 1:02:07.
  view->refreshClock();
  EXPECT_EQ(view->clockText(), "1:02:07");
  w.lc.broadcast().setPhase(LivePhase::ending());
  EXPECT_EQ(view->statusText(), "Bitiriliyor…");
}

// Checks that the state changes at once while the drawing catches up. Both halves end by undoing
// the change and comparing pictures, so a leftover of the motion in the final drawing would be
// noticed.
TEST_F(FloatingViewTest, AFilterSpringsTheChipsAndAMuteSwapsTheSoundSymbol) {
  w.enable({Platform::youtube, Platform::kick});
  view->resize(360, 400);
  view->show();
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  DestinationChip* youtube = view->chip(Platform::youtube);
  DestinationChip* kick = view->chip(Platform::kick);
  ASSERT_TRUE(youtube && kick);
  // Taken before any filter is set, as the reference for the comparison once the filter has been
  // cleared.
  const QImage plain = youtube->grab().toImage();
  view->pressChip(Platform::kick);
  EXPECT_EQ(view->only(), Platform::kick) << "the filter itself changes at once";
  EXPECT_DOUBLE_EQ(youtube->drawnOpacity(), 1.0) << "the chips turn from where they stood";
  EXPECT_DOUBLE_EQ(kick->selectAmount(), 0.0);
  auto* dim = youtube->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_dim"));
  ASSERT_TRUE(dim);
  dim->setCurrentTime(dim->duration() / 6);
  // Hands over a picture from the middle of the motion. No expectation reads it; the checks are
  // the opacity bounds that follow.
  test::keepForEye(view->grab().toImage(), "floating-filter-springing");
  EXPECT_GT(youtube->drawnOpacity(), 0.45);
  EXPECT_LT(youtube->drawnOpacity(), 1.0);
  // At least two motions have to be running: the dimming of the YouTube chip and the selection of
  // the Kick chip. Settling them lands exactly on 0.45 and 1.
  EXPECT_GE(test::settleMotions(view.get()), 2);
  EXPECT_DOUBLE_EQ(youtube->drawnOpacity(), 0.45);
  EXPECT_DOUBLE_EQ(kick->selectAmount(), 1.0);
  view->pressChip(Platform::kick);
  test::settleMotions(view.get());
  EXPECT_EQ(youtube->grab().toImage(), plain) << "all shown again, it looks as before";

  IconFace* sound = view->soundButton();
  const QImage onAir = sound->grab().toImage();
  w.audio.toggleMasterMute();
  EXPECT_EQ(sound->symbol(), QStringLiteral("mic.slash.fill"));
  // symbol() already names the new symbol while the swap amount is still 0, so the two must not be
  // taken for the same moment.
  EXPECT_DOUBLE_EQ(sound->symbolSwap(), 0);
  // The animation may be absent here without a crash, which just skips the picture. The count of
  // settled motions below still demands that one was running.
  if (auto* swap = sound->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_symbol"))) {
    swap->setCurrentTime(swap->duration() / 10);
    test::keepForEye(view->grab().toImage(), "floating-sound-swapping");
  }
  EXPECT_GE(test::settleMotions(sound), 1);
  EXPECT_DOUBLE_EQ(sound->symbolSwap(), 1);
  w.audio.toggleMasterMute();
  test::settleMotions(sound);
  EXPECT_EQ(sound->grab().toImage(), onAir);
}

// Four platforms in four different states show which mark each chip gets, then the filter is
// switched on, switched off and finally lost together with its platform.
TEST_F(FloatingViewTest, ChipsMarksHelpAndFilter) {
  w.enable({Platform::youtube, Platform::twitch, Platform::kick, Platform::x});
  w.lc.broadcast().setPhase(LivePhase::live());
  // The statuses differ in their two flags and the viewer count. The first flag with a count of
  // 120 gives the viewers mark, the second flag gives failed, neither gives progress, and the
  // first flag without a count gives no mark.
  w.lc.broadcast().setStatus({{Platform::youtube, test::WidgetWorld::status("Yayında", true, false, 120)},
                  {Platform::twitch, test::WidgetWorld::status("Anahtar reddedildi", false, true)},
                  {Platform::kick, test::WidgetWorld::status("Bağlanıyor…", false, false)},
                  {Platform::x, test::WidgetWorld::status("Yayında", true, false)}});
  // The chip keeps its failed mark while the platform is being added again. The failure cards
  // behave differently: FailureCardsInPlatformOrder expects a changing platform to drop out of
  // them.
  w.lc.broadcast().setChanging({Platform::twitch});  // failed wins over being re-added
  EXPECT_EQ(view->platforms(), (std::vector<Platform>{Platform::youtube, Platform::twitch, Platform::kick, Platform::x}));
  struct Case {
    Platform p;
    Mark mark;
    bool wideRight;
  };
  for (const Case& c : {Case{Platform::youtube, Mark::viewers, true}, Case{Platform::twitch, Mark::failed, true},
                        Case{Platform::kick, Mark::progress, true}, Case{Platform::x, Mark::none, false}}) {
    ASSERT_NE(view->chip(c.p), nullptr);
    EXPECT_EQ(view->chip(c.p)->state().mark, c.mark) << toString(c.p).toStdString();
    EXPECT_EQ(view->chip(c.p)->state().wideRight, c.wideRight) << toString(c.p).toStdString();
  }
  // A failed chip adds the status text to the platform name. The live YouTube chip has a status
  // text as well, yet its help is the bare name.
  EXPECT_EQ(view->chipHelp(Platform::twitch), "Twitch: Anahtar reddedildi");
  EXPECT_EQ(view->chipHelp(Platform::youtube), "YouTube");

  w.chat.post(w.message("y1", Platform::youtube, "Ali", "selam"), false);
  w.chat.post(w.message("k1", Platform::kick, "Can", "merhaba"), false);
  // The filter is checked in three places that must agree: the chosen platform, the view's own
  // message list and the chat list's model. Of the two posted messages the one from Kick remains.
  view->pressChip(Platform::kick);
  EXPECT_EQ(view->only(), Platform::kick);
  EXPECT_EQ(view->shownMessages().size(), 1);
  EXPECT_EQ(view->chatList()->chatModel().shown().size(), 1);
  EXPECT_DOUBLE_EQ(view->chip(Platform::youtube)->drawnOpacity(), 0.45);
  EXPECT_DOUBLE_EQ(view->chip(Platform::kick)->drawnOpacity(), 1.0);
  EXPECT_TRUE(view->chip(Platform::kick)->state().selected);
  view->pressChip(Platform::kick);
  EXPECT_FALSE(view->only());
  EXPECT_EQ(view->chatList()->chatModel().shown().size(), 2);
  // The filter goes when its platform leaves the list.
  view->pressChip(Platform::x);
  w.chat.post(w.message("x1", Platform::x, "Deniz", "naber"), false);
  // X is still enabled among the destinations; during the stream, dropping its status entry is
  // what takes it off the list. The filter must go with it, or the chat would stay narrowed by a
  // chip that is no longer there. All 3 posted messages return.
  w.lc.broadcast().removeStatusEntry(Platform::x);
  EXPECT_FALSE(view->only());
  EXPECT_EQ(view->chatList()->chatModel().shown().size(), 3);
}

// Cards come from failed statuses, so the live YouTube destination gets none, and Kick precedes X
// as in the platform list. Retry leaves through the driver's addDestination callback, logged as
// "add kick".
TEST_F(FloatingViewTest, FailureCardsInPlatformOrder) {
  w.enable({Platform::kick, Platform::youtube, Platform::x});
  w.lc.broadcast().setPhase(LivePhase::live());
  w.lc.broadcast().setStatus({{Platform::kick, test::WidgetWorld::status("Sunucu kapattı", false, true)},
                  {Platform::x, test::WidgetWorld::status("Yetki yok", false, true)},
                  {Platform::youtube, test::WidgetWorld::status("Yayında", true, false)}});
  EXPECT_EQ(view->failureTitles(), (QStringList{"Kick yayını başlamadı", "X (Twitter) yayını başlamadı"}));
  EXPECT_TRUE(view->retryOffered(Platform::kick));
  view->retry(Platform::kick);
  EXPECT_EQ(calls, std::vector<QString>{"add kick"});
  // Being re-added: not counted as failed.
  w.lc.broadcast().setChanging({Platform::kick});
  EXPECT_EQ(view->failureTitles(), (QStringList{"X (Twitter) yayını başlamadı"}));
  w.lc.broadcast().setChanging({});
  // After the stream, with the last error kept: cards stay, without a retry.
  w.lc.broadcast().setLastError(QString("Yayın durdu"));
  w.lc.broadcast().setPhase(LivePhase::ending());
  EXPECT_EQ(view->failureTitles().size(), 2);
  EXPECT_FALSE(view->retryOffered(Platform::kick));
}

// Covers parsing of author colours, moving the on-air mark between rows, and the question asked
// before a ban.
TEST_F(FloatingViewTest, RowsAuthorsOnAirAndBan) {
  struct Colour {
    std::optional<QString> text;
    std::optional<QColor> colour;
  };
  // The text must be a # followed by six characters. A missing # or a fifth and last digit yields
  // no colour, while #GGHHII has the right shape but unreadable digits and yields black.
  for (const Colour& c : {Colour{"#4FC1FF", QColor(0x4F, 0xC1, 0xFF)}, Colour{"4FC1FF", std::nullopt},
                          Colour{"#4FC1F", std::nullopt}, Colour{"#GGHHII", QColor(Qt::black)}, Colour{std::nullopt, std::nullopt}})
    EXPECT_EQ(WidgetChatDelegate::authorColor(c.text), c.colour) << c.text.value_or("none").toStdString();

  std::vector<std::optional<QString>> cards;
  // The on-air card follows the hub's highlighted message.
  QObject::connect(&w.chat, &ChatHub::highlightedChanged, view.get(), [&] {
    const auto& m = w.chat.highlighted();
    cards.push_back(m ? std::optional(m->id) : std::nullopt);
  });
  EXPECT_TRUE(view->chatEmpty());
  w.chat.post(w.message("a", Platform::youtube, "Ali", "bir"), false);
  w.chat.post(w.message("b", Platform::twitch, "Bora", ""), false);
  EXPECT_FALSE(view->chatEmpty());
  WidgetChatList* list = view->chatList();
  EXPECT_EQ(list->onAirTitle(0), "Ekrana Getir");
  list->toggleOnAir(0);
  // Row 1 holds a message with empty text, which can be put on air like any other. Row 0 must then
  // offer the showing action again.
  list->toggleOnAir(1);  // moves the mark and replaces the card
  EXPECT_EQ(w.chat.highlighted()->id, "b");
  EXPECT_EQ(list->onAirTitle(0), "Ekrana Getir");
  EXPECT_EQ(list->onAirTitle(1), "Ekrandan Kaldır");
  list->toggleOnAir(1);
  EXPECT_FALSE(w.chat.highlighted());
  EXPECT_EQ(cards, (std::vector<std::optional<QString>>{QString("a"), QString("b"), std::nullopt}));

  // askBan stores the message and sends nothing. A refusal clears it and an acceptance calls the
  // ban callback, so after both rounds the log holds a single entry.
  view->askBan(w.chat.messages()[0]);
  EXPECT_EQ(view->banning()->id, "a");
  view->answerBan(false);
  EXPECT_FALSE(view->banning());
  view->askBan(w.chat.messages()[0]);
  view->answerBan(true);
  EXPECT_EQ(calls, std::vector<QString>{"ban Ali"});
}

// Checks that the list model stays in step with the hub both when old messages are trimmed away
// and on the plain append that comes after.
TEST_F(FloatingViewTest, ListFollowsAppendsAndTrims) {
  // Ids run from 0 to 600. The last post takes the hub past 600, so it keeps 101 to 600, and the
  // list has to lose its oldest rows as well as gain a new one.
  for (int i = 0; i < 601; ++i) w.chat.post(w.message(QString::number(i), Platform::kick, "a", "m"), false);
  // Over 600 the hub keeps the newest 500; the list follows whole.
  EXPECT_EQ(view->chatList()->chatModel().shown().size(), w.chat.messages().size());
  EXPECT_EQ(view->chatList()->chatModel().shown().last().id, "600");
  w.chat.post(w.message("601", Platform::kick, "a", "m"), false);
  EXPECT_EQ(view->chatList()->chatModel().shown().last().id, "601");
}

// Builds the model on top of the switcher fixture, with panels around an empty widget so that no
// view is needed.
class FloatingModelTest : public test::SwitcherTest {
 protected:
  test::WidgetWorld w;
  // Counts runs of the panel factory, which tells a panel that was kept from one that was built
  // again.
  int panels = 0;
  // Declared after w and panels, since make() hands the model references into w and a factory that
  // increments the counter.
  std::unique_ptr<LiveWidget> widget = make();

  std::unique_ptr<LiveWidget> make() {
    return std::make_unique<LiveWidget>(*w.defaults, w.lc, w.audio, [this](Switcher&) {
      ++panels;
      return new LiveWidgetPanel(*w.defaults, new QWidget);
    });
  }
  void phase(const LivePhase& p) {
    w.lc.broadcast().setPhase(p);
    // The model reacts to a phase through a queued call. Without this turn of the event loop the
    // checks would read the state from before the change.
    QCoreApplication::processEvents();  // the watch's queued sync
  }
};

// Turning on what is already on by default still writes the value but signals no change. Stored
// and effective settings are thus separate things: after that write, an explicit true can be told
// from a mere default.
TEST_F(FloatingModelTest, AutoDefaultsOnAndIsWrittenEveryTime) {
  EXPECT_TRUE(widget->autoOpen());
  EXPECT_FALSE(w.defaults->contains(keys::liveWidgetAuto.key()));
  QSignalSpy changed(widget.get(), &LiveWidget::autoOpenChanged);
  widget->setAutoOpen(true);
  EXPECT_EQ(w.defaults->boolean(keys::liveWidgetAuto.key()), true);
  EXPECT_EQ(changed.count(), 0);
  widget->setAutoOpen(false);
  EXPECT_EQ(changed.count(), 1);
  // A second model over the same defaults reads the stored value afresh, which shows that the
  // setting survives the first object.
  EXPECT_FALSE(make()->autoOpen());
  ASSERT_TRUE(w.defaults->set(keys::liveWidgetAuto.key(), "evet").ok());
  EXPECT_TRUE(make()->autoOpen());  // not a Boolean: the default
}

// Without a switcher, open() has no effect and phases are not watched, so no panel is built. After
// the handover the panel is made on the first opening and reused after a close.
TEST_F(FloatingModelTest, OpeningNeedsASwitcher) {
  widget->open();
  phase(LivePhase::live());
  EXPECT_FALSE(widget->isOpen());
  EXPECT_FALSE(widget->watching());
  EXPECT_EQ(panels, 0);
  widget->handOver(start());
  EXPECT_TRUE(widget->watching());
  widget->open();
  EXPECT_TRUE(widget->isOpen());
  widget->close();
  widget->open();
  EXPECT_EQ(panels, 1);  // one panel, kept
}

// Opened by the model, the window lands clear of the main window the studio hands it.
TEST_F(FloatingModelTest, OpensBesideTheMainWindow) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget main;
  // Room for the window on its right and no more.
  main.setGeometry(screen.left(), screen.top(), screen.width() - LiveWidgetPanel::kWidth - 2 * LiveWidgetPanel::kEdge,
                   screen.height() * 3 / 4);
  main.show();
  const QRect rail(main.geometry().topLeft(), QSize(72, main.height()));
  // A callback rather than a stored rectangle, so the frame can be supplied when the model asks
  // for it instead of being fixed at setup.
  widget->studioFrame = [&main, rail] { return std::optional(LiveWidgetPanel::Studio{main.frameGeometry(), rail}); };
  widget->handOver(start());
  widget->open();
  ASSERT_TRUE(widget->isOpen());
  const QRect placed = widget->panel()->geometry();
  EXPECT_FALSE(placed.intersects(main.frameGeometry())) << placed.x() << "," << placed.y();
  EXPECT_GE(placed.left(), main.frameGeometry().right()) << "beside it, away from its rail";
}

// A main window filling the screen, with buttons, tabs and a field in its
// corners and along its edges: the window opens over none of them.
TEST_F(FloatingModelTest, OpensOverNoneOfAFullMainWindowsControls) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget main;
  main.setGeometry(screen);
  // Children are attached before the main window is shown, because a child given its parent while
  // that is hidden appears along with it. Coordinates are relative to the main window.
  const auto place = [&main](QWidget* w, QRect r) {
    w->setParent(&main);
    w->setGeometry(r);
  };
  const int W = screen.width(), H = screen.height();
  place(new QPushButton(QStringLiteral("Kaydet")), {W - 220, 8, 100, 30});
  place(new QPushButton(QStringLiteral("Kamera")), {W - 110, 8, 100, 30});
  auto* tabs = new QTabBar;
  tabs->addTab(QStringLiteral("Ayrıntılar"));
  tabs->addTab(QStringLiteral("Sohbet"));
  place(tabs, {W - 260, 50, 250, 30});
  place(new QLineEdit, {W - 260, H - 44, 250, 34});
  place(new QPushButton(QStringLiteral("Ayarlar")), {8, H - 44, 56, 34});
  place(new QPushButton(QStringLiteral("Sahne")), {80, H - 44, 100, 34});
  // Drawn by the studio itself: one the keyboard reaches, one showing the pointing hand.
  auto* chips = new QWidget;
  chips->setFocusPolicy(Qt::TabFocus);
  place(chips, {W - 420, 8, 190, 30});
  auto* tab = new QWidget;
  tab->setCursor(Qt::PointingHandCursor);
  place(tab, {W - 260, 90, 120, 30});
  place(new QLabel(QStringLiteral("Program")), {80, 90, W - 360, H - 150});  // the picture: not a control
  main.show();
  // Finds six standard widgets (four buttons, the tab bar and the field) plus the two plain ones
  // that accept keyboard focus or show the pointing hand. The rectangles must be in screen
  // coordinates, as they are compared with the panel's geometry below.
  const std::vector<QRect> controls = LiveWidgetPanel::controlsOf(main);
  ASSERT_EQ(controls.size(), 8u) << "the label is no control";
  widget->studioFrame = [&main] {
    return std::optional(LiveWidgetPanel::Studio{main.frameGeometry(), QRect(), LiveWidgetPanel::controlsOf(main)});
  };
  widget->handOver(start());
  widget->open();
  ASSERT_TRUE(widget->isOpen());
  const QRect placed = widget->panel()->geometry();
  for (const QRect& control : controls)
    EXPECT_FALSE(placed.intersects(control)) << placed.x() << "," << placed.y() << " over " << control.x() << "," << control.y();
}

// Runs one model through several streams. Two facts are tracked: whether the window is open, and
// whether the stream opened it, because the end of a stream closes just what the stream opened.
TEST_F(FloatingModelTest, PhaseSync) {
  widget->handOver(start());
  struct Step {
    LivePhase phase;
    bool open;
    bool byLive;
  };
  // A stream opens the window and its end closes it.
  for (const Step& s : {Step{LivePhase::starting("a"), false, false}, Step{LivePhase::starting("b"), false, false},
                        Step{LivePhase::live(), true, true}, Step{LivePhase::ending(), true, true},
                        Step{LivePhase::idle(), false, false}}) {
    phase(s.phase);
    EXPECT_EQ(widget->isOpen(), s.open);
    EXPECT_EQ(widget->openedByLive(), s.byLive);
  }
  // Opened by the user: stays after the stream.
  widget->open();
  phase(LivePhase::live());
  phase(LivePhase::idle());
  EXPECT_TRUE(widget->isOpen());
  widget->close();
  // Closed by the user while live: not reopened until the next stream.
  phase(LivePhase::live());
  ASSERT_TRUE(widget->isOpen());
  // Closes the panel itself, as the user would, instead of going through the model. The model must
  // notice, and a repeated live phase must not bring the window back; passing through idle makes
  // the next stream count as new.
  widget->panel()->close();
  EXPECT_FALSE(widget->isOpen());
  phase(LivePhase::live());
  EXPECT_FALSE(widget->isOpen());
  phase(LivePhase::idle());
  phase(LivePhase::live());
  EXPECT_TRUE(widget->isOpen());
  // Auto off: no stream opens it.
  widget->close();
  phase(LivePhase::idle());
  widget->setAutoOpen(false);
  phase(LivePhase::live());
  EXPECT_FALSE(widget->isOpen());
}

// The names chat services hand out (Twitch's fifteen defaults, the sample
// chat's Kick and Twitch names) and the extremes, on plain, hovered and
// highlighted rows of the translucent panel over a black, a grey and a white
// desktop: every one reads at 4.5:1 and keeps its hue.
TEST(FloatingRows, AuthorColoursStayReadableOnPlainHoveredAndHighlightedRows) {
  const char* palette[] = {"#FF0000", "#0000FF", "#008000", "#B22222", "#FF7F50", "#9ACD32", "#FF4500",
                           "#2E8B57", "#DAA520", "#D2691E", "#5F9EA0", "#1E90FF", "#FF69B4", "#8A2BE2",
                           "#00FF7F", "#53FC18", "#B48CFF", "#FF7AB6", "#FFFF00", "#F5F5F5", "#101010"};
  for (const char* colour : palette)
    for (Appearance a : {Appearance::dark, Appearance::light})
      for (const QColor desktop : {QColor(Qt::black), QColor(128, 128, 128), QColor(Qt::white)})
        for (double tint : {0.0, 0.06, 0.12}) {
          // The row's real background is built in the order it is painted: the translucent panel
          // over the desktop, then the row tint over that. Measuring against the panel colour
          // alone would miss what shows through.
          const QColor fill = paintedOver(Palette::window.in(a, LiveWidgetPanel::kFillOpacity), desktop);
          const QColor row = paintedOver(Palette::primary(a, tint), fill);
          const QColor own(QString::fromLatin1(colour));
          // The desktop is not among the arguments, so one chosen colour has to reach the contrast
          // over black, grey and white alike.
          const QColor shown = WidgetChatDelegate::shownAuthorColor(QString::fromLatin1(colour), tint, a);
          const std::string where = std::string(colour) + (a == Appearance::dark ? " dark " : " light ") +
                                    desktop.name().toStdString() + " " + std::to_string(tint);
          EXPECT_GE(contrastRatio(shown, row), 4.5) << where;
          // Near-grey colours are left out, since their hue is unstable or undefined. #F5F5F5, for
          // instance, has a saturation of 0.
          if (own.hsvSaturation() > 60 && shown.hsvSaturation() > 20) {
            // Hue is a circle, so the shorter way round counts. Hues of 358 and 2 differ by 356
            // directly but by 4 across zero, which is within the allowed 6 degrees.
            const int turn = std::abs(shown.hsvHue() - own.hsvHue());
            EXPECT_LE(std::min(turn, 360 - turn), 6) << where;
          }
        }
}

// The default is 360 by 560, placed 24 pixels from the left and bottom edges of the available
// area. At a height of 500 it would need 608 with both margins, so it shrinks to 452 instead.
TEST(FloatingPanelTest, TheDefaultPlaceLeavesTheHeaderAndTheChatColumnFree) {
  struct Case {
    QRect available, frame;
    bool roomy;
  } cases[] = {
      {{0, 0, 1920, 1050}, {24, 1050 - 24 - 560, 360, 560}, true},
      {{0, 25, 1440, 875}, {24, 900 - 24 - 560, 360, 560}, true},  // under a top panel
      {{1920, 0, 1280, 500}, {1944, 24, 360, 452}, false},         // a short second screen: it still fits
  };
  for (const Case& c : cases) {
    const QRect frame = LiveWidgetPanel::defaultFrame(c.available);
    EXPECT_EQ(frame, c.frame) << c.available.width() << "x" << c.available.height();
    EXPECT_TRUE(c.available.contains(frame));
    // The header's strip along the top and the chat column's third on the right stay clear.
    if (c.roomy) {
      EXPECT_GT(frame.top(), c.available.top() + 60);
    }
    // Applies to all three screens. On the second one the limit is 1920 + 853 = 2773, and the
    // frame's right edge is at 2303.
    EXPECT_LT(frame.right(), c.available.left() + c.available.width() * 2 / 3);
  }
}

// A frame is shifted just as far as needed and keeps its size if it fits: 1700 becomes 1440 - 360
// = 1080 while the top stays 300. When it is larger than the screen, the size is cut down to the
// screen as well.
TEST(FloatingPanelTest, AStoredFrameIsBroughtInsideTheScreen) {
  const QRect screen(0, 0, 1440, 900);
  struct Case {
    QRect stored, placed;
  } cases[] = {
      {{100, 120, 400, 500}, {100, 120, 400, 500}},     // inside: kept
      {{1700, 300, 360, 560}, {1080, 300, 360, 560}},   // past the right edge
      {{-500, -40, 360, 560}, {0, 0, 360, 560}},        // above and left
      {{200, 100, 2000, 1200}, {0, 0, 1440, 900}},      // larger than the screen
  };
  for (const Case& c : cases) EXPECT_EQ(LiveWidgetPanel::inside(c.stored, screen), c.placed) << c.stored.x();
}

// Viewers of a shared window or screen see the studio's own windows as black
// boxes, so the window opens where it covers no captured area.
TEST(FloatingPanelTest, OpensClearOfWhatTheCapturesShare) {
  const QRect main(0, 0, 1440, 900), second(1440, 0, 1280, 800);
  const QRect home = LiveWidgetPanel::defaultFrame(main);  // bottom-left: 24, 316
  struct Case {
    const char* name;
    std::optional<QRect> preferred;
    std::vector<QRect> screens, captured;
    QRect placed;
  } cases[] = {
      {"nothing shared: the default place", std::nullopt, {main}, {}, home},
      {"nothing shared: its last place", QRect(500, 100, 360, 560), {main}, {}, QRect(500, 100, 360, 560)},
      {"a window shared at the bottom left: the bottom-right corner", std::nullopt, {main}, {{0, 300, 800, 600}},
       QRect(1440 - 24 - 360, 316, 360, 560)},
      {"its last place over the shared window: moved away", QRect(100, 100, 360, 560), {main}, {{0, 0, 800, 900}},
       QRect(1440 - 24 - 360, 316, 360, 560)},
      {"two shared windows over all four corners: between them", std::nullopt, {main},
       {{0, 0, 900, 900}, {1300, 0, 140, 900}}, QRect(900 + 24, 316, 360, 560)},
      {"the whole main screen shared: on the second one", std::nullopt, {main, second}, {main},
       LiveWidgetPanel::defaultFrame(second)},
      {"a single screen shared whole: nothing is clear, the default place", std::nullopt, {main}, {main}, home},
  };
  for (const Case& c : cases) {
    const QRect placed = LiveWidgetPanel::placeAway(c.preferred, c.screens, c.captured);
    EXPECT_EQ(placed, c.placed) << c.name;
    // Skips the one case where captures exist and the default place is still expected, since there
    // the overlap cannot be avoided.
    if (c.placed != home || c.captured.empty())
      for (const QRect& area : c.captured) EXPECT_FALSE(area.intersects(placed)) << c.name;
  }
}

// The host reaches for the main window's rail and controls during a stream,
// so the window opens beside the main window, else in the corner farthest from the rail.
TEST(FloatingPanelTest, OpensClearOfTheMainWindowAndItsRail) {
  const QRect screen(0, 0, 1920, 1050), second(1920, 0, 1280, 800);
  const int w = LiveWidgetPanel::kWidth, e = LiveWidgetPanel::kEdge;
  const int bottom = LiveWidgetPanel::defaultFrame(screen).top();
  // Gives the window a rail 72 pixels wide down its left edge. The case with the rail on the right
  // writes its Studio out by hand.
  const auto studio = [](QRect window) { return LiveWidgetPanel::Studio{window, QRect(window.topLeft(), QSize(72, window.height()))}; };
  struct Case {
    const char* name;
    std::vector<QRect> screens;
    LiveWidgetPanel::Studio main;
    std::vector<QRect> captured;
    QRect placed;
  } cases[] = {
      {"room on the right: beside it", {screen}, studio({100, 50, 1200, 900}), {}, {1300 + e, bottom, w, 560}},
      {"room on the left only: beside it there", {screen}, studio({700, 50, 1200, 900}), {}, {700 - e - w, bottom, w, 560}},
      {"maximized: the bottom-right corner, away from the rail", {screen}, studio(screen), {}, {1920 - e - w, bottom, w, 560}},
      {"the rail on the right: the left corner", {screen}, {screen, {1848, 0, 72, 1050}}, {}, {e, bottom, w, 560}},
      {"maximized on the second screen: that screen's far corner", {screen, second}, studio(second),
       {}, {1920 + 1280 - e - w, LiveWidgetPanel::defaultFrame(second).top(), w, LiveWidgetPanel::defaultFrame(second).height()}},
      {"the place beside it shared: the far corner", {screen}, studio({100, 50, 1200, 900}), {{1300, 0, 620, 1050}},
       {1300 - e - w, bottom, w, 560}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect placed = LiveWidgetPanel::placeAway(std::nullopt, c.screens, c.captured, c.main);
    EXPECT_EQ(placed, c.placed);
    EXPECT_FALSE(placed.intersects(c.main.rail));
    for (const QRect& area : c.captured) EXPECT_FALSE(area.intersects(placed));
    // The whole panel must lie within a single screen; being spread across two would not count.
    EXPECT_TRUE(std::any_of(c.screens.begin(), c.screens.end(), [&](const QRect& s) { return s.contains(placed); }));
  }
  // Where the user put it last is kept, over the main window too.
  const QRect last(300, 200, 360, 560);
  EXPECT_EQ(LiveWidgetPanel::placeAway(last, {screen}, {}, studio(screen)), last);
}

// A main window that fills its screen leaves no room beside it: the window
// opens over none of its controls where its picture leaves a stretch free,
// else over the fewest; with room beside it, there, whatever the controls.
TEST(FloatingPanelTest, OpensOverAsFewOfTheMainWindowsControlsAsItCan) {
  const QRect screen(0, 0, 1440, 900);
  const QRect rail(0, 0, 72, 900);
  // The studio's header buttons at the top right, the side column's tabs,
  // its chat composer at the bottom right, the scene strip along the bottom
  // and the format picker over the picture's top left.
  const std::vector<QRect> controls{{1100, 30, 140, 34}, {1250, 30, 170, 34}, {1130, 80, 290, 32},
                                    {1130, 840, 290, 40}, {320, 760, 450, 100}, {86, 80, 230, 28}};
  // A header along the top, and columns of controls closer than the window is wide.
  std::vector<QRect> crowded{{72, 0, 1368, 60}};
  // Puts 20 pixel columns at 100, 400, 700, 1000 and 1300. The gaps between them are 280 wide, so
  // a 360 pixel panel has to cross at least one, and between 420 and 1000 it crosses only the one
  // at 700. The header is avoidable, which makes 1 the minimum.
  for (int x = 100; x < 1440; x += 300) crowded.push_back({x, 60, 20, 840});
  struct Case {
    const char* name;
    LiveWidgetPanel::Studio main;
    int covered;
  } cases[] = {
      {"a free stretch over the picture", {screen, rail, controls}, 0},
      {"no free stretch: one control", {screen, rail, crowded}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect placed = LiveWidgetPanel::placeAway(std::nullopt, {screen}, {}, c.main);
    EXPECT_TRUE(screen.contains(placed));
    EXPECT_FALSE(placed.intersects(rail));
    EXPECT_EQ(std::count_if(c.main.controls.begin(), c.main.controls.end(), [&](const QRect& r) { return r.intersects(placed); }),
              c.covered)
        << placed.x() << "," << placed.y();
  }
  // Beside a smaller main window, as before.
  const QRect window(100, 50, 900, 800);
  // The window ends at 1000, leaving 440 pixels on the right. That is enough for the panel, so its
  // controls play no part.
  const LiveWidgetPanel::Studio smaller{window, QRect(100, 50, 72, 800), {{186, 80, 230, 28}, {420, 760, 450, 80}}};
  EXPECT_EQ(LiveWidgetPanel::placeAway(std::nullopt, {screen}, {}, smaller).left(), 1000 + LiveWidgetPanel::kEdge);
}

// The frame is saved as a result of the geometry change itself and can be read back on the next
// line. A stored size of 10 by 10 is treated like no frame at all.
TEST(FloatingPanelTest, FrameIsKept) {
  test::WidgetWorld w;
  EXPECT_FALSE(LiveWidgetPanel::storedFrame(*w.defaults));
  LiveWidgetPanel panel(*w.defaults, new QWidget);
  panel.present();
  panel.setGeometry(100, 120, 400, 500);
  EXPECT_EQ(LiveWidgetPanel::storedFrame(*w.defaults), QRect(100, 120, 400, 500));
  ASSERT_TRUE(w.defaults->set(keys::liveWidget.key(), QJsonObject{{"x", 1}, {"y", 1}, {"width", 10}, {"height", 10}}).ok());
  EXPECT_FALSE(LiveWidgetPanel::storedFrame(*w.defaults));  // smaller than the window may be
}

}  // namespace
}  // namespace pellavo

#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "chat/moderation/views/ChatComposer.h"
#include "chat/moderation/views/ChatModNotice.h"

#include <QMenu>

namespace pellavo {
namespace {

// A signed-in account whose token cannot be had: every action ends in a notice.
class NoAccounts : public ModerationAccounts {
 public:
  Account account(Platform) const override { return {true, true, true, QStringLiteral("u1"), QStringLiteral("c1")}; }
  // Fails inside a coroutine, so the caller receives an error result to report, not an exception.
  QCoro::Task<Result<QString>> validToken(Platform) override { co_return makeFailure("hesap yok"); }
  void saveID(Platform, const QString&) override {}
  std::optional<QString> xBroadcast() const override { return std::nullopt; }
  bool live() const override { return true; }
  bool failed(Platform) const override { return false; }
};
// Offers one YouTube chat to act in and ignores the removals and moderator changes that moderation
// would pass on.
class NoFeed : public ModerationFeed {
 public:
  QStringList youtubeChats() const override { return {QStringLiteral("sohbet-1")}; }
  void remove(const QString&) override {}
  void removeSender(Platform, const QString&) override {}
  void setModerator(Platform, const QString&, bool) override {}
};

// Follows a ban from the row's menu through the view's question to the moderation notice. The
// locals are declared so that each outlives the ones that refer to it.
TEST(FloatingModerationTest, MenuNoticeComposerAndBanConfirmation) {
  test::WidgetWorld w;
  NoAccounts accounts;
  NoFeed feed;
  ChatModeration mod(accounts, feed, *w.defaults);
  ChatSender sender(mod, *w.defaults);
  // The driver is left empty and the moderation pair is passed instead, so an accepted ban has no
  // driver callback to go to.
  LiveWidgetView view(nullptr, w.lc, w.chat, w.audio, {}, {&mod, &sender});
  EXPECT_NE(view.findChild<ChatComposer*>(), nullptr);
  EXPECT_NE(view.findChild<ChatModNotice*>(), nullptr);
  ChatMessage m = w.message("k1", Platform::youtube, "Can", "selam");
  m.sender = "can";
  w.chat.post(m, false);
  QMenu menu;
  // Mirrors a row menu that already holds the on-air item. A count above 1 then proves that
  // moderationItems added entries of its own.
  menu.addAction(view.chatList()->onAirTitle(0));
  view.chatList()->moderationItems(menu, m);
  EXPECT_GT(menu.actions().size(), 1);
  QAction* ban = nullptr;
  // Matches the start of the label, so whatever follows those words in the text does not matter.
  for (QAction* a : menu.actions())
    if (a->text().startsWith("Kalıcı Olarak Yasakla")) ban = a;
  ASSERT_NE(ban, nullptr);
  EXPECT_TRUE(ban->isEnabled());
  ban->trigger();  // asks the window, does not ban at once
  ASSERT_TRUE(view.banning());
  EXPECT_EQ(view.banning()->id, "k1");
  // The absent notice shows that moderation has not been called yet; triggering the item has just
  // stored the message as the pending question.
  EXPECT_FALSE(mod.notice());
  // Clears the pending question at once, while the ban continues as a coroutine. Its result is
  // therefore waited for, and the failed token is what ends up as a notice.
  view.answerBan(true);
  EXPECT_FALSE(view.banning());
  // The ban went to moderation, which tells its outcome in the notice.
  EXPECT_TRUE(test::waitUntil([&] { return mod.notice().has_value(); }));
}

}  // namespace
}  // namespace pellavo
