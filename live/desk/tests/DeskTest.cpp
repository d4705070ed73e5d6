/*
 * Changes an audio centre, a switcher or a live centre and reads back what the desk's widgets then
 * show. Mostly no events are processed in between, so a widget has to follow its model by the time
 * the setter returns. No test waits for real time: the callout gets a fixed clock and explicit
 * ticks, and motions are run to their end with `settleMotions` or moved to a chosen point by hand.
 * The last two blocks cover the hooks from engine and chat to the meter, and which cameras the
 * menu lists.
 */
#include "audio/engine/AudioCenter.h"
#include "audio/devices/AudioInput.h"
#include "live/desk/ControlFaces.h"
#include "live/desk/LiveControls.h"
#include "live/desk/LiveDesk.h"
#include "live/desk/LiveDestinationsButton.h"
#include "live/desk/LiveHeaderStats.h"
#include "live/desk/LiveMeter.h"
#include "live/desk/LiveMeterEngine.h"
#include "live/desk/MutedTalkCallout.h"
#include "live/desk/tests/DeskSnapshots.h"
#include "live/desk/tests/WidgetFixture.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/CameraInfo.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "test/support/SettleMotions.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QVariantAnimation>
#include <QTimeZone>

namespace pellavo {
namespace {

// Builds a microphone control with a constant level of -3 dB. Without `level` the function stays
// empty, which is how a control says that it has nothing to measure.
ControlSpec spec(bool alarm, bool compact, bool level) {
  ControlSpec s;
  s.symbol = "mic.fill";
  s.title = "Mikrofon";
  s.alarm = alarm;
  s.compact = compact;
  if (level) s.level = [] { return -3.0f; };
  s.help = "Yayın sesini kapat (Ctrl+Shift+M)";
  return s;
}

TEST(ControlFacesTest, MeterAlarmAndCompactForms) {
  struct Case {
    bool alarm, compact, level;
    std::optional<QSize> meter;
  };
  // A meter needs a level and no alarm: the first two rows have a level but are in alarm, so they
  // expect none. Otherwise compact picks the size, 16 × 2 against 46 × 3.
  const Case cases[] = {{true, false, true, std::nullopt},  {true, true, true, std::nullopt},
                        {false, true, false, std::nullopt}, {false, true, true, QSize(16, 2)},
                        {false, false, true, QSize(46, 3)}, {false, false, false, std::nullopt}};
  for (const Case& c : cases) {
    LiveControl control(LiveControl::Kind::split, spec(c.alarm, c.compact, c.level));
    MeterBar* meter = control.face()->meter();
    EXPECT_EQ(meter != nullptr, c.meter.has_value()) << c.alarm << c.compact << c.level;
    if (meter && c.meter) {
      EXPECT_EQ(meter->size(), *c.meter);
    }
    // Alarm swaps the whole look at once: the border goes, the live fill comes in and the divider
    // turns to translucent white, so these three checks follow the one flag.
    EXPECT_EQ(control.borderShown(), !c.alarm);
    EXPECT_EQ(control.fillColor() == Palette::liveFill(), c.alarm);
    EXPECT_EQ(control.dividerColor() == withOpacity(Qt::white, 0.3), c.alarm);
    EXPECT_EQ(control.chevron()->accessibleName(), "Mikrofon ayrıntıları");
    EXPECT_EQ(control.face()->accessibleName(), "Mikrofon");
  }
  // Compact draws no title: the face is narrower.
  EXPECT_LT(LiveControl(LiveControl::Kind::split, spec(false, true, true)).face()->width(),
            LiveControl(LiveControl::Kind::split, spec(false, false, true)).face()->width());
  const MeterBarLook look = controlMeterLook();
  // The values fit a linear scale from a floor of -60 up to 0: (-3 + 60) / 60 = 0.95. Anything
  // under the floor, such as -75, is held at 0 instead of going negative.
  EXPECT_DOUBLE_EQ(MeterBar::fraction(-60, look.floor), 0);
  EXPECT_DOUBLE_EQ(MeterBar::fraction(-75, look.floor), 0);
  EXPECT_DOUBLE_EQ(MeterBar::fraction(-3, look.floor), 0.95);
  // -3 is hot and -6 is not yet, so the hot range begins between the two.
  EXPECT_TRUE(MeterBar::isHot(-3, look));
  EXPECT_FALSE(MeterBar::isHot(-6, look));
  LiveControl menu(LiveControl::Kind::splitMenu, spec(false, false, true), {}, [](QMenu& m) { m.addAction("a"); });
  EXPECT_EQ(menu.face()->meter(), nullptr);  // the menu kind has no level
  EXPECT_EQ(menu.chevron()->toolTip(), "Kameralar tek tek");
  // The plain kind ignores the alarm flag for its border, unlike the split kind in the table
  // above, and has no chevron to open.
  ControlSpec plain = spec(true, false, false);
  LiveControl plainControl(LiveControl::Kind::plain, plain);
  EXPECT_TRUE(plainControl.borderShown());  // never in alarm
  EXPECT_EQ(plainControl.chevron(), nullptr);
}

// Gives the control tests a suite of their own on the switcher's setup; the camera menu test at
// the end of the file belongs to it too.
class LiveControlsTest : public test::SwitcherTest {};

TEST_F(LiveControlsTest, MicrophoneCamerasAndNavigation) {
  Switcher& sw = start();
  AudioCenter ac{Defaults::shared()};
  // The row is built once, with the sound on, and has to follow the later changes by itself;
  // nothing rebuilds it below.
  LiveControls row(sw, ac, false);
  EXPECT_EQ(row.microphone()->face()->spec().symbol, "mic.fill");
  ac.setMasterMuted(true);
  EXPECT_EQ(row.microphone()->face()->spec().symbol, "mic.slash.fill");
  EXPECT_EQ(row.microphone()->face()->spec().title, "Sessizde");
  EXPECT_TRUE(row.microphone()->face()->spec().alarm);
  // While muted the level reads -90, far under the meter's floor, whatever the channels carry.
  EXPECT_FLOAT_EQ(LiveControls::micLevel(ac), -90.0f);
  // A press on the face goes back to the audio centre, so the model is checked here and not the
  // button. The cameras' face below works the same way.
  row.microphone()->face()->click();
  EXPECT_FALSE(ac.masterMuted());
  sw.cameraList().setCamerasOff(true);
  EXPECT_EQ(row.cameras()->face()->spec().title, "Kamera kapalı");
  EXPECT_EQ(row.cameras()->face()->spec().symbol, "video.slash.fill");
  row.cameras()->face()->click();
  EXPECT_FALSE(sw.cameraList().camerasOff());

  CameraInfo live;
  live.name = "Logitech";
  live.status = CameraInfo::Status::live();
  live.detail = "1080p";
  // The detail joins the name only for a live camera that has one: an empty detail drops the dash
  // as well, and a connecting camera shows its bare name although its detail is filled.
  EXPECT_EQ(LiveControls::cameraLabel(live), "Logitech — 1080p");
  live.detail.clear();
  EXPECT_EQ(LiveControls::cameraLabel(live), "Logitech");
  CameraInfo connecting = live;
  connecting.status = CameraInfo::Status::connecting();
  connecting.detail = "bekleniyor";
  EXPECT_EQ(LiveControls::cameraLabel(connecting), "Logitech");

  // Editing is switched on first to show that going to a section also leaves the editor.
  Navigation::of(sw).setIsEditing(true);
  LiveControls::showSection(sw, AppSection::cameras);
  EXPECT_FALSE(Navigation::of(sw).isEditing());
  EXPECT_EQ(Navigation::of(sw).section(), AppSection::cameras);
}

class CalloutTest : public ::testing::Test {
 protected:
  AudioCenter ac{Defaults::shared()};
  // The callout's clock returns this fixed moment on each call, so time moves only through the
  // values given to `tick`.
  QDateTime t0 = QDateTime(QDate(2026, 5, 1), QTime(21, 0), QTimeZone::utc());
  // Adds the channel on first use and finds the same one later, so a level set through one call is
  // there for the next and for the callout. The audio centre owns it; the pointer is only
  // borrowed.
  AudioChannel* mic() {
    if (!ac.channel("av:mic")) ac.addSourceAudio("av:mic", "Mikrofon", std::make_shared<AudioInput>());
    return ac.channel("av:mic");
  }
};

TEST_F(CalloutTest, ShowsWhileTalkingAndThreeSecondsAfter) {
  mic()->peakDb = -20;
  MutedTalkCallout callout(ac, false, [this] { return t0; });
  EXPECT_FALSE(callout.cardShown());  // sound on: nothing, whatever the levels
  EXPECT_FALSE(callout.timerRunning());
  mic()->peakDb = -32.0f;  // exactly the threshold is not talking
  ac.setMasterMuted(true);
  // Muting starts the timer; with the sound on there is nothing to watch for and it stays stopped.
  EXPECT_TRUE(callout.timerRunning());
  EXPECT_FALSE(callout.cardShown());
  mic()->peakDb = -31.9f;
  callout.tick(t0.addMSecs(250));
  EXPECT_TRUE(callout.cardShown());
  EXPECT_EQ(callout.lastLoud(), t0.addMSecs(250));
  mic()->peakDb = -50;
  // The card stays for less than 3000 ms after the last loud tick. That was at 250, so at 3249 it
  // has been 2999 ms and the card holds, and at 3250 it is exactly 3000 and the card goes.
  callout.tick(t0.addMSecs(3249));
  EXPECT_TRUE(callout.cardShown());
  callout.tick(t0.addMSecs(3250));
  EXPECT_FALSE(callout.cardShown());
  // Loud channels that do not count: the system sound, and a microphone switched off.
  mic()->peakDb = -10;
  mic()->isSystem = true;
  // Ten seconds is far past the three-second hold, so a card shown here could only come from the
  // loud system channel itself.
  callout.tick(t0.addSecs(10));
  EXPECT_FALSE(callout.cardShown());
  mic()->isSystem = false;
  // The settings are changed on a local copy and take effect only when handed back through
  // `setSettings`.
  ChannelSettings off = mic()->settings();
  off.enabled = false;
  mic()->setSettings(off);
  callout.tick(t0.addSecs(11));
  EXPECT_FALSE(callout.cardShown());
  off.enabled = true;
  mic()->setSettings(off);
  // The level is still -10 as in the two refused ticks, so it was the system mark and the
  // switched-off channel that kept the card away, not the loudness.
  callout.tick(t0.addSecs(12));
  EXPECT_TRUE(callout.cardShown());
  // The card's button changes the audio centre, and the callout hides because the mute is gone,
  // without another tick.
  callout.unmuteButton()->click();
  EXPECT_FALSE(ac.masterMuted());
  EXPECT_FALSE(callout.cardShown());
}

TEST_F(CalloutTest, TheCardRisesAndFadesInThenSinksAwayBeforeItHides) {
  StudioMotion::setInstant(false);
  // Asking for motion is not enough: a desktop set to reduced motion still makes changes instant,
  // and then there would be no way between the two ends to check.
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  QWidget stage;
  stage.resize(600, 200);
  mic()->peakDb = -10;
  // The stage owns the callout. As a local it is destroyed before the fixture's audio centre, so
  // the callout does not outlive what it listens to.
  auto* callout = new MutedTalkCallout(ac, false, [this] { return t0; }, &stage);
  // The stage has no layout, so the callout has to be given its place and its natural size by
  // hand.
  callout->setGeometry(QRect(QPoint(20, 100), callout->sizeHint()));
  stage.show();
  const auto margins = [&] { return callout->layout()->contentsMargins(); };

  struct Step {
    bool muted;
    double from, to;
    bool hiddenAtEnd;
    int topMargin;
  };
  // Muting takes the card from 0 to 1, unmuting from 1 to 0. The top margin carries the movement:
  // 8 in place and 14 when sunk, which is six points lower.
  for (const Step& step : {Step{true, 0, 1, false, 8}, Step{false, 1, 0, true, 14}}) {
    ac.setMasterMuted(step.muted);
    EXPECT_EQ(callout->cardShown(), step.muted);
    // Checked before the motion runs, in both directions: on the way out the widget must stay
    // visible although `cardShown` is already false, or the fade could not be seen.
    EXPECT_FALSE(callout->isHidden()) << "shown while it moves";
    EXPECT_DOUBLE_EQ(callout->appearance(), step.from);
    // At least one motion must have been there to settle; otherwise the card would have jumped to
    // its end.
    EXPECT_GE(test::settleMotions(callout), 1);
    EXPECT_DOUBLE_EQ(callout->appearance(), step.to);
    EXPECT_EQ(callout->isHidden(), step.hiddenAtEnd);
    EXPECT_EQ(margins().top(), step.topMargin);
  }
  // In place, nothing of the motion is left on the card.
  ac.setMasterMuted(true);
  test::settleMotions(callout);
  // The opacity effect is needed only during the fade, so it must be gone once the card stands in
  // place.
  EXPECT_EQ(callout->graphicsEffect(), nullptr);
  EXPECT_EQ(margins(), QMargins(12, 8, 12, 8));
  ac.setMasterMuted(false);
}

TEST_F(CalloutTest, ForcedBySnapshotOption) {
  MutedTalkCallout callout(ac, true, [this] { return t0; });
  // The sound is on and no channel is loud, so the forcing argument alone brings the card up,
  // already in the constructor.
  EXPECT_TRUE(callout.cardShown());
}

TEST(LiveDeskTest, GuestTileWidths) {
  // No guest and one guest give the same widest tile, 184, and more guests make it narrower. Ten
  // tiles of 112 come to 1120, more than the 1000 passed in, so the width is not a plain share of
  // it.
  EXPECT_EQ(LiveDesk::guestTileWidth(1, 1000, 160), 184);
  EXPECT_EQ(LiveDesk::guestTileWidth(0, 1000, 160), 184);
  EXPECT_EQ(LiveDesk::guestTileWidth(6, 1000, 160), 151);
  EXPECT_EQ(LiveDesk::guestTileWidth(10, 1000, 160), 112);
}

// Puts a live centre beside the switcher; the banners come from the live centre, while the desk
// needs both to be built.
class LiveDeskTest2 : public test::SwitcherTest {
 protected:
  test::WidgetWorld w;
};

TEST_F(LiveDeskTest2, BannersInPlatformOrderWithRetry) {
  std::vector<Platform> retried;
  LiveDesk desk(start(), w.lc, 160, [&](Platform p) { retried.push_back(p); });
  EXPECT_TRUE(desk.failedPlatforms().empty());
  w.enable({Platform::kick, Platform::youtube, Platform::twitch});
  w.lc.broadcast().setPhase(LivePhase::live());
  w.lc.broadcast().setStatus({{Platform::kick, test::WidgetWorld::status("Sunucu kapattı", false, true)},
                  {Platform::youtube, test::WidgetWorld::status("", false, true)},
                  {Platform::twitch, test::WidgetWorld::status("Yayında", true, false)}});
  // Kick was named first above, yet YouTube leads: the order is that of the platforms, not of the
  // statuses. Twitch is on air and so is absent.
  EXPECT_EQ(desk.failedPlatforms(), (std::vector<Platform>{Platform::youtube, Platform::kick}));
  const auto texts = desk.bannerTexts();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[0].first, "YouTube yayını durdu");
  EXPECT_EQ(texts[0].second, "");  // an empty status text shows an empty line
  EXPECT_EQ(texts[1].second, "Sunucu kapattı");
  // Retry only reports the platform through the callback given to the desk; it changes no status
  // itself.
  desk.pressRetry(Platform::kick);
  EXPECT_EQ(retried, std::vector<Platform>{Platform::kick});
  w.lc.broadcast().setChanging({Platform::kick});  // being re-added: no banner until it fails again
  EXPECT_EQ(desk.failedPlatforms(), std::vector<Platform>{Platform::youtube});
  // YouTube's failed status is still set, but switching the account off takes its banner away.
  // Kick is still marked as changing, so nothing remains.
  w.lc.destinations().account(Platform::youtube).setEnabled(false);
  EXPECT_TRUE(desk.failedPlatforms().empty());
}

TEST_F(LiveDeskTest2, ABannerOpensItsRoomAndFadesInThenClosesAndGoes) {
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  LiveDesk desk(start(), w.lc, 160, [](Platform) {});
  desk.resize(900, 400);
  desk.show();
  w.enable({Platform::kick, Platform::youtube});
  w.lc.broadcast().setPhase(LivePhase::live());
  // Flips Kick between failed and on air while YouTube stays on air, so the desk has one banner at
  // most to open or close.
  const auto fail = [&](bool kick) {
    std::map<Platform, LiveCenter::Status> status{{Platform::youtube, test::WidgetWorld::status("Yayında", true, false)}};
    status[Platform::kick] = kick ? test::WidgetWorld::status("Sunucu kapattı", false, true)
                                  : test::WidgetWorld::status("Yayında", true, false);
    w.lc.broadcast().setStatus(status);
  };
  fail(true);
  // The guarded pointer turns null when the banner is deleted, which the check after the deferred
  // delete relies on.
  QPointer<QWidget> banner = desk.banner(Platform::kick);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->maximumHeight(), 0) << "it starts with no room";
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(banner->graphicsEffect());
  ASSERT_TRUE(fade);
  EXPECT_DOUBLE_EQ(fade->opacity(), 0);
  // Partway the room is part open and the banner in it whole, clipped, not squeezed.
  QCoreApplication::processEvents();  // the layout shows its new widget
  auto* opening = banner->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_banner"));
  ASSERT_TRUE(opening);
  // Moves the animation to a fifth of its length by hand, so the half-open state does not depend
  // on how fast the test runs.
  opening->setCurrentTime(opening->duration() / 5);
  QCoreApplication::processEvents();
  auto* content = banner->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(content);
  EXPECT_GT(banner->height(), 0);
  EXPECT_LT(banner->height(), content->sizeHint().height());
  EXPECT_EQ(content->height(), content->sizeHint().height());
  // The content's bottom edge is pinned to the banner's. With a content 40 high in a banner open
  // to 10, its top lies at -30 and its bottom at 9, which is 10 - 1 because Qt's `bottom()` is
  // inclusive.
  EXPECT_EQ(content->geometry().bottom(), banner->height() - 1) << "it slides down from under the top edge";
  EXPECT_GE(test::settleMotions(&desk), 1);
  // QWIDGETSIZE_MAX is Qt's value for no limit. A height left fixed at the end of the motion would
  // cut off a text that later needs more lines.
  EXPECT_EQ(banner->maximumHeight(), QWIDGETSIZE_MAX);
  EXPECT_EQ(banner->graphicsEffect(), nullptr);

  fail(false);
  // The desk gives up the platform's banner at once and counts it as leaving, which frees the
  // place for a new one.
  EXPECT_EQ(desk.banner(Platform::kick), nullptr);
  EXPECT_EQ(desk.leavingBanners(), 1) << "it stays while it closes";
  ASSERT_TRUE(banner);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_GE(test::settleMotions(&desk), 1);
  EXPECT_EQ(desk.leavingBanners(), 0);
  // A deferred delete is a posted event that normally waits for the event loop. No loop runs here,
  // so it has to be delivered explicitly before the pointer can be checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(banner) << "and is gone at the end";

  // Failing again while one closes brings a new banner in beside it.
  fail(true);
  test::settleMotions(&desk);
  fail(false);
  // No motion is settled between the two calls, so the old banner is still closing when the new
  // one is made.
  fail(true);
  EXPECT_EQ(desk.leavingBanners(), 1);
  ASSERT_TRUE(desk.banner(Platform::kick));
  test::settleMotions(&desk);
  EXPECT_EQ(desk.leavingBanners(), 0);
  EXPECT_EQ(desk.banner(Platform::kick)->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST(HeaderStatsTest, ValuesGroupingAndVariants) {
  // An unknown viewer count shows a dash and not 0, and the last value keeps its plus sign even at
  // zero. The digits are grouped by the locale passed in, not by that of the machine.
  EXPECT_EQ(LiveHeaderStats::valuesFor(std::nullopt, 0, 0, QLocale("tr_TR")), (QStringList{"—", "0", "+0"}));
  EXPECT_EQ(LiveHeaderStats::valuesFor(12, 1234567, 5, QLocale("tr_TR")), (QStringList{"12", "1.234.567", "+5"}));
  EXPECT_EQ(LiveHeaderStats::valuesFor(12, 1234567, 5, QLocale("en_US")), (QStringList{"12", "1,234,567", "+5"}));
  test::WidgetWorld w;
  QTemporaryDir dir;
  LiveMeter meter(dir.filePath("Reports"));
  w.lc.broadcast().setStatus({{Platform::youtube, test::WidgetWorld::status("Yayında", true, false, 120)},
                  {Platform::kick, test::WidgetWorld::status("Yayında", true, false, 30)},
                  {Platform::x, test::WidgetWorld::status("Yayında", true, false)}});
  LiveHeaderStats stats(w.lc, meter);
  // The viewers are added over the platforms: 120 + 30 = 150. X has a status without a count and
  // adds nothing.
  EXPECT_EQ(stats.values().at(0), "150");
  QWidget host;
  auto* row = new QHBoxLayout(&host);
  // Without margins the host's width is exactly what the stats are given, so the boundary at
  // `widest` can be tested to the point.
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(&stats);
  row->addStretch(1);
  std::vector<int> shown;
  const int widest = stats.sizeHint().width();
  // The widest form needs its full width; one point less already gives the second. The narrowest
  // is used at 45 percent and stays at 5 points, where not even it may fit.
  for (int width : {widest, widest - 1, widest * 45 / 100, 5}) {
    host.resize(width, 30);
    host.show();
    QCoreApplication::processEvents();
    shown.push_back(stats.shownVariant());
  }
  // Adding the stats to the layout made them a child of `host`, which is destroyed first and would
  // delete an object that lives on the stack. They must be taken out before the test ends.
  row->removeWidget(&stats);
  stats.setParent(nullptr);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 2}));
}

TEST(DestinationsButtonTest, TargetsDotsAndCount) {
  test::WidgetWorld w;
  std::vector<std::optional<Platform>> opened;
  LiveDestinationsButton button(w.lc, [&](std::optional<Platform> p) { opened.push_back(p); });
  EXPECT_TRUE(button.targets().empty());
  EXPECT_EQ(button.countText(), "0 platform");
  const Platform seven[] = {Platform::youtube, Platform::twitch, Platform::kick, Platform::x,
                            Platform::tiktok,  Platform::facebook, Platform::custom};
  std::map<Platform, LiveStatus> statuses;
  for (Platform p : seven) {
    w.lc.destinations().account(p).setEnabled(true);
    statuses[p] = test::WidgetWorld::status("Yayında", true, false);
  }
  statuses[Platform::twitch] = test::WidgetWorld::status("Bağlanıyor…", false, false);
  statuses[Platform::kick] = test::WidgetWorld::status("Koptu", false, true);
  w.lc.broadcast().setStatus(statuses);
  EXPECT_EQ(button.targets().size(), 7u);
  EXPECT_EQ(button.countText(), "7 platform");
  // The colours differ between dark and light, so the expected ones are read in the button's own
  // appearance.
  const Appearance a = appearanceOf(&button);
  EXPECT_EQ(button.dotColor(Platform::youtube), Palette::success.in(a));
  EXPECT_EQ(button.dotColor(Platform::twitch), Palette::warning.in(a));
  EXPECT_EQ(button.dotColor(Platform::kick), Palette::live());
  EXPECT_EQ(button.dotColor(Platform::rumble), Palette::success.in(a));  // no status: green
  // A disabled account that still has a status is not listed, even failed.
  w.lc.destinations().account(Platform::kick).setEnabled(false);
  EXPECT_EQ(button.targets().size(), 6u);
  // Being changed counts without a status.
  w.lc.broadcast().setChanging({Platform::rumble});
  const auto targets = button.targets();
  ASSERT_EQ(targets.size(), 7u);
  // Rumble's account was not enabled; being changed is enough. With Kick out, the order is
  // YouTube, Twitch, X, TikTok, Facebook, Rumble and custom, which puts it at index 5.
  EXPECT_EQ(targets[5], Platform::rumble);  // in platform order, before the custom server
  // An empty choice is passed on to the callback as it is, for opening without a particular
  // platform.
  button.pick(std::nullopt);
  EXPECT_EQ(opened, std::vector<std::optional<Platform>>{std::nullopt});
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

TEST(LiveMeterHooksTest, EngineAndChatDriveTheMeter) {
  test::WidgetWorld w;
  QTemporaryDir dir;
  LiveMeter meter(dir.filePath("Reports"));
  // From here the test plays the engine and calls the start, sample and finish hooks by hand, in
  // the order of a real stream.
  attachLiveMeter(w.lc, meter);
  // The chat hub's messages reach the meter as the studio's wiring hands them on.
  w.chat.services().posted = [&meter](const ChatMessage& message, bool) { meter.record(message); };
  const QDateTime start = QDateTime::currentDateTimeUtc();
  w.lc.broadcast().runServices.meterStart("Akşam", start);
  ASSERT_TRUE(meter.current());
  EXPECT_EQ(meter.current()->title, "Akşam");
  w.chat.post(w.message("m1", Platform::kick, "Can", "selam"), true);
  w.chat.post(w.message("m1", Platform::kick, "Can", "selam"), true);  // a repeat is not posted again
  EXPECT_EQ(meter.totalMessages(), 1);
  w.lc.destinations().account(Platform::kick).setUseAccount(true);
  // The account's display name is joined to the platform's name in the report, which gives "Kick ·
  // kanal" below.
  w.lc.destinations().account(Platform::kick).setDisplayName(QString("kanal"));
  w.lc.broadcast().setStatus({{Platform::kick, test::WidgetWorld::status("Yayında", true, false, 40)}});
  w.lc.broadcast().setChanging({Platform::kick});  // streaming: being changed counts
  // The sample reads the viewers from the status set above and files them under the platform's
  // key, so 40 appears as "kick".
  w.lc.broadcast().runServices.meterSample(w.lc);
  ASSERT_EQ(meter.current()->samples.size(), 1u);
  EXPECT_EQ(meter.current()->samples[0].viewers, (LiveReport::Counts{{"kick", 40}}));
  EXPECT_EQ(meter.current()->platforms[0].name, "Kick · kanal");
  // Finishing moves the report from `current` to `pending` and notes the recording's path in it.
  w.lc.broadcast().runServices.meterFinish(w.lc, QString("/tmp/kayit.mp4"));
  ASSERT_TRUE(meter.pending());
  EXPECT_EQ(meter.pending()->recording, QString("/tmp/kayit.mp4"));
  // Called while the temporary folder is still there: `dir` is declared before the meter and so
  // outlives it.
  meter.flushFiles();
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

TEST_F(LiveControlsTest, CameraMenuListsAddedOfflineCamerasOnly) {
  const CameraDevice alfa{"av:a", "a", "Alfa", CameraDevice::Kind::external};
  const CameraDevice beta{"av:b", "b", "Beta", CameraDevice::Kind::external};
  // The scene, the list of added cameras and the connected devices are laid down before `start()`,
  // so the switcher begins with them.
  writeScenes({test::makeScene("A", {test::sourceLayer("av:a")})});
  (void)defaults->set("cameras.added", QJsonArray{"sony"});
  cameras.connected = {alfa, beta};
  // Only Alfa gets a status and a format, so only its label carries a detail; Beta is connected
  // but shows its bare name.
  cameras.statuses[alfa.id] = CameraSourceStatus{true, true, 1920, 1080};
  cameras.formats[alfa.id] = CameraLiveFormat{1920, 1080, 29.97, {{1920, 1080, 30}}};
  Switcher& sw = start();
  // Asks for the menu anew on each call, so the same lambda shows it before and after a camera
  // goes.
  auto labels = [&] {
    QStringList list;
    for (const CameraMenuEntry& e : LiveControls::cameraMenu(sw)) list << e.id + "=" + e.label;
    return list;
  };
  const QStringList before = labels();
  EXPECT_TRUE(before.contains("av:a=Alfa — 1080p30")) << before.join(", ").toStdString();
  EXPECT_TRUE(before.contains("av:b=Beta"));
  EXPECT_TRUE(before.contains("sony=" + sw.cameraList().cameras()[0].name));  // added by hand: listed while offline
  cameras.connected = {beta};
  // Changing the fake device list is not noticed by itself; the camera list has to be refreshed
  // before the menu is read again.
  sw.cameraList().refreshCameras();
  EXPECT_FALSE(labels().join(",").contains("av:a"));  // found by the system and gone: not listed
  sw.cameraList().setCamerasOff(true);
  // The switch for all cameras greys the entries out but leaves their own marks alone, so turning
  // it back does not lose what was chosen for each.
  for (const CameraMenuEntry& e : LiveControls::cameraMenu(sw)) {
    EXPECT_FALSE(e.enabled);
    EXPECT_TRUE(e.on);  // each keeps its own value
  }
  sw.cameraList().setCameraOff("av:b", false);
  sw.cameraList().setCamerasOff(false);
  for (const CameraMenuEntry& e : LiveControls::cameraMenu(sw)) {
    if (e.id == "av:b") {
      EXPECT_FALSE(e.on);
    }
  }
}

}  // namespace
}  // namespace pellavo
