// The seams the wiring fills for the go-live centre, its settings page, the
// settings and the review, each driven as the part behind it drives it and
// seen by what it makes happen in the studio: a chat reader's status goes, a
// value reaches the data sources, a review link brings its window up.

#include "app/engine/StudioModels.h"
#include "app/tests/StudioWiringOnce.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "app/wiring/LiveWiring.h"
#include "live/planning/PlanningParts.h"
#include "platforms/feeds/StreamPlans.h"
#include "support/Localized.h"
#include "app/wiring/LiveSettingsLinks.h"
#include "app/wiring/ReviewWiring.h"
#include "live/golive/LiveDestinations.h"
#include "guests/model/GuestDoor.h"
#include "chat/overlay/LiveOverlay.h"
#include "app/crash/CrashReports.h"
#include "app/settings/ItemSettingsCard.h"
#include "app/settings/LiveSettings.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "live/desk/LiveWidget.h"
#include "app/shell/Neighbours.h"
#include "onair/interactions/InteractionCenter.h"
#include "kits/interactions/InteractionLibrary.h"
#include "app/settings/SettingsServices.h"
#include "app/content/StudioContent.h"
#include "kits/library/ItemSettings.h"
#include "kits/library/KitLibrary.h"
#include "kits/moments/Moment.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "vision/looks/Look.h"
#include "app/wiring/ShellHeld.h"
#include "chat/hub/ChatHub.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "engine/livedata/DataSources.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "guests/model/GuestCenter.h"
#include "guests/model/GuestRooms.h"
#include "guests/model/Guest.h"
#include "live/window/LiveCenterView.h"
#include "live/desk/LiveReportSheet.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/planning/PlanSheet.h"
#include "net/api/tests/LocalHttpServer.h"
#include "support/Defaults.h"
#include "store/client/StoreCenter.h"
#include "store/review/ReviewCenter.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonObject>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace pellavo {
namespace {

using test::wiredModels;

class SweptSeamsTest : public test::SwitcherTest {
 protected:
  static void SetUpTestSuite() { test::wireStudioOnce(); }
};

// The go-live centre's stops of the chat readers end each platform's reader:
// its connection status leaves the chat panel.
TEST_F(SweptSeamsTest, TheGoLiveCentreStopsEachPlatformsChatReader) {
  LiveCenter& live = *wiredModels().live;
  ChatHub& hub = wiredModels().chat;
  const struct {
    const char* name;
    Platform platform;
    std::function<void()> stop;
  } roads[] = {{"YouTube", Platform::youtube, live.services().stopYouTube},
               {"Twitch", Platform::twitch, live.services().stopTwitch},
               {"X", Platform::x, live.services().stopX}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_TRUE(road.stop);
    hub.setStatus(road.platform, QStringLiteral("Bağlı"));
    road.stop();
    EXPECT_FALSE(hub.status().contains(road.platform)) << "the reader was left running";
  }
}

// The stream's values reach the data sources under "yayin.", and the running
// interactions' under "etkilesim.", where a text layer bound to them reads them.
TEST_F(SweptSeamsTest, TheStreamsAndTheInteractionsValuesReachTheDataSources) {
  const auto& publish = wiredModels().live->services().setStreamValues;
  ASSERT_TRUE(publish);
  publish({{QStringLiteral("deneme.izleyici"), LiveValue(12.0)}, {QStringLiteral("deneme.baslik"), LiveValue(QStringLiteral("Akşam"))}});
  const DataValues& values = wiredModels().data.values();
  EXPECT_EQ(values.value(QStringLiteral("yayin.deneme.izleyici")), DataValue(12.0));
  EXPECT_EQ(values.value(QStringLiteral("yayin.deneme.baslik")), DataValue(QStringLiteral("Akşam")));

  const auto& interactionValues = wiredModels().interactions.services().values;
  ASSERT_TRUE(interactionValues);
  interactionValues({{QStringLiteral("etkilesim.deneme.oy"), DataValue(7.0)}});
  EXPECT_EQ(wiredModels().data.values().value(QStringLiteral("etkilesim.deneme.oy")), DataValue(7.0));
}

// Asked again by the go-live window, the moderation reads the scopes the
// signed-in Twitch account was granted (here from a stand-in of Twitch on
// this machine), and the chat then offers moderation on Twitch lines.
TEST_F(SweptSeamsTest, ThePermissionCheckReadsTheTwitchAccountsScopes) {
  const QList<QPair<QByteArray, QByteArray>> json{{"Content-Type", "application/json"}};
  testing::LocalHttpServer twitch;
  twitch.route("/oauth2/validate",
               {200,
                R"({"client_id":"istemci","login":"kanal","user_id":"42","expires_in":3600,"scopes":[
                    "moderator:manage:chat_messages","moderator:manage:banned_users","channel:manage:moderators",
                    "user:write:chat"]})",
                json, true});
  Defaults& defaults = Defaults::shared();
  const struct {
    const char* key;
    QString value;
  } settings[] = {{"live.endpoint.twitchOAuth", twitch.url(QString()).toString()},
                  {"live.endpoint.twitchHelix", twitch.url(QStringLiteral("/helix")).toString()},
                  {"live.twitch.clientID", QStringLiteral("istemci")}};
  for (const auto& setting : settings) ASSERT_TRUE(defaults.set(QLatin1String(setting.key), setting.value).ok());
  LiveCenter& live = *wiredModels().live;
  ASSERT_TRUE(live.services().checkPermissions);
  PlatformAccount& account = live.destinations().account(Platform::twitch);
  const bool usedAccount = account.useAccount();
  const std::optional<QString> savedID = account.savedID();
  account.setUseAccount(true);
  account.setToken(OAuthToken{QStringLiteral("erişim"), std::nullopt, QDateTime::currentDateTimeUtc().addSecs(3600)});
  account.setSavedID(QStringLiteral("42"));
  ChatModeration& moderation = *live.services().moderation;
  ASSERT_TRUE(test::waitUntil([&] { return moderation.running() == 0; }));
  ASSERT_NE(moderation.ability(Platform::twitch), ChatModeration::Ability::ready) << "read before the check";
  live.services().checkPermissions();
  EXPECT_TRUE(test::waitUntil([&] { return moderation.running() == 0; }));
  EXPECT_EQ(moderation.ability(Platform::twitch), ChatModeration::Ability::ready);

  account.setToken(std::nullopt);
  account.setSavedID(savedID);
  account.setUseAccount(usedAccount);
  (void)moderation.loadScopes();
  EXPECT_TRUE(test::waitUntil([&] { return moderation.running() == 0; }));
  for (const auto& setting : settings) defaults.remove(QLatin1String(setting.key));
}

// What a running interaction says goes out through the chat's sender: with
// no platform to write to, the sender's refusal is the chat's notice.
TEST_F(SweptSeamsTest, WhatAnInteractionSaysGoesThroughTheChatsSender) {
  LiveCenter& live = *wiredModels().live;
  const auto& say = wiredModels().interactions.services().say;
  ASSERT_TRUE(say);
  ChatSender& sender = *live.services().sender;
  ChatModeration& moderation = *live.services().moderation;
  ASSERT_TRUE(sender.targets().isEmpty()) << "a platform was signed in before the test";
  const std::optional<QString> problem = sender.sendProblem();
  ASSERT_TRUE(problem);
  QSignalSpy told(&moderation, &ChatModeration::noticeChanged);
  say(QStringLiteral("Herkese merhaba"));
  ASSERT_GE(told.count(), 1) << "the sender never heard the line";
  ASSERT_TRUE(moderation.notice());
  EXPECT_EQ(moderation.notice()->text, *problem);
}

// A plan's sheet and its invitation link know the guest rooms the guest
// service holds, and only those.
TEST_F(SweptSeamsTest, APlansSheetAndLinkKnowTheGuestRoomsHeld) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.guestsOn());
  GuestCenter& guests = *models.guests;
  GuestRoom room;
  room.id = QStringLiteral("plan-odasi-1");
  room.code = QStringLiteral("ABC123");
  room.url = QStringLiteral("https://misafir.example/oda/ABC123");
  room.title = QStringLiteral("Akşam yayını");
  guests.rooms().store(room);
  const PlanningServices planning = studioPlanningServices(&guests, &models.account());
  ASSERT_TRUE(planning.guestLink);
  ASSERT_TRUE(planning.sheet);
  const PlanSheet::Services sheet = planning.sheet();
  ASSERT_TRUE(sheet.hasRoom);
  EXPECT_EQ(planning.guestLink(room.id), std::optional(QUrl(room.url)));
  EXPECT_TRUE(sheet.hasRoom(room.id));
  GuestRoom unlinked = room;
  unlinked.id = QStringLiteral("plan-odasi-baglantisiz");
  unlinked.url.clear();
  guests.rooms().store(unlinked);
  EXPECT_TRUE(sheet.hasRoom(unlinked.id));
  EXPECT_EQ(planning.guestLink(unlinked.id), std::nullopt) << "a room without a link gave one";
  EXPECT_EQ(planning.guestLink(QStringLiteral("olmayan-oda")), std::nullopt);
  EXPECT_FALSE(sheet.hasRoom(QStringLiteral("olmayan-oda")));

  // A removed plan's invitation room goes with it.
  const auto& deleteRoom = models.streamPlans.hooks.deleteGuestRoom;
  ASSERT_TRUE(deleteRoom);
  for (const QString& id : {room.id, unlinked.id}) deleteRoom(id);
  EXPECT_FALSE(sheet.hasRoom(room.id)) << "the plan's room outlived it";
  EXPECT_FALSE(sheet.hasRoom(unlinked.id));

  // A studio without the guest service has no rooms and no guest box.
  const PlanningServices without = studioPlanningServices(nullptr, nullptr);
  ASSERT_TRUE(without.guestLink);
  EXPECT_EQ(without.guestLink(room.id), std::nullopt);
  EXPECT_FALSE(without.sheet().guests);
}

// The go-live window's guests tab counts the guests and the knocks, and
// hears each change of either.
TEST_F(SweptSeamsTest, TheGoLiveWindowsGuestsTabCountsAndFollowsGuestsAndKnocks) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.guestsOn());
  GuestCenter& center = *models.guests;
  LiveCenterView::Parts parts;
  const StudioLiveWindowServices window = studioLiveWindow(models);
  ASSERT_TRUE(window.parts);
  window.parts(parts, nullptr, [] { return nullptr; });
  ASSERT_TRUE(parts.guestCount);
  ASSERT_TRUE(parts.watchGuests);
  const int before = parts.guestCount();
  int told = 0;
  QObject tab;
  parts.watchGuests(&tab, [&told] { ++told; });

  center.door().knock(QStringLiteral("oda"), QStringLiteral("sayilan-kapi"),
                      QJsonObject{{"name", QStringLiteral("Ada")}, {"handle", QStringLiteral("ada")}});
  EXPECT_GE(told, 1) << "the tab did not hear the knock";
  EXPECT_EQ(parts.guestCount(), before + 1);
  center.door().removeKnock(QStringLiteral("sayilan-kapi"));
  EXPECT_EQ(parts.guestCount(), before);

  told = 0;
  ASSERT_TRUE(center.door().admit(QStringLiteral("sayilan-konuk"), QStringLiteral("oda"), QStringLiteral("Can"),
                                  QStringLiteral("can"), {}, {}));
  EXPECT_GE(told, 1) << "the tab did not hear the guest come in";
  EXPECT_EQ(parts.guestCount(), before + 1);
  center.removeGuest(center.guest(QStringLiteral("sayilan-konuk")), false);
  EXPECT_EQ(parts.guestCount(), before);
}

// The go-live window plans streams and shows a broadcast's report: its
// parts make the plan sheet and the report sheet of a finished broadcast.
TEST_F(SweptSeamsTest, TheGoLiveWindowMakesThePlanAndReportSheets) {
  StudioModels& models = wiredModels();
  LiveCenterView::Parts parts;
  studioLiveWindow(models).parts(parts, nullptr, [] { return nullptr; });
  EXPECT_TRUE(parts.planning);
  ASSERT_TRUE(parts.sheet);
  QWidget parent;
  EXPECT_NE(qobject_cast<PlanSheet*>(parts.sheet(LiveSheet::planSheet(std::nullopt), [] {}, &parent)), nullptr)
      << "no plan sheet";
  ASSERT_TRUE(parts.demoReport);
  const QString report = parts.demoReport(5);
  EXPECT_NE(qobject_cast<LiveReportSheet*>(parts.sheet(LiveSheet::summary(report, true), [] {}, &parent)), nullptr)
      << "no report sheet";
}

// The scene editor's library lists the installed items of each kit library
// as the studio shows them: a moment, lens or page with its symbol, a page
// The settings' transition list shows an installed kit transition with its
// package, its sound and its settings; removing it there takes it out of
// The kit modes draw a moment over a frame as the live engine draws it: each
// part of the drawing (its pose, the face it covers, its caption and that
// caption's colour from the moment's settings, its time and its level, which
// Kit scenes read the background kits they name; a path that does not read
// The engine lab's background check draws the installed background kits of
// The interactions' focus lab shows an interaction's preview sheet, each
// What the moment centre sets reaches the parts that act on it: the
// captions keep recognising for phrases, the effects play at the volume and
// The overlay tells the moment centre of each alert it shows on air (the
// A kit item's setting changed in the settings reaches the moment engine,
// which draws the moment with it, and the moment centre's revision, which the
// Once the moment centre has gone, the looks and the interactions, which end
// The draft tools check a cube and a background's shader as the studio will
// run them: a pixel shader as one, a strands shader as the other, and what
// An item removed through its kit library leaves it, is logged, and, for the
// A kit moment added from a package takes the stream events nothing else
// plays, and the data sources a package names join the studio's; a package
// A review link is opened only once the user says so: the question names the
// submission, and only its open button downloads it.
TEST_F(SweptSeamsTest, AReviewLinkAsksBeforeItsSubmissionIsOpened) {
  const auto& confirm = wiredModels().review.services().confirmLink;
  ASSERT_TRUE(confirm);
  const struct {
    const char* name;
    QString button;
    bool opens;
  } answers[] = {{"open", localized("İndir ve Aç"), true}, {"cancel", localized("Vazgeç"), false}};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.name);
    QString asked;
    bool clicked = false;
    QTimer::singleShot(0, qApp, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        asked = box->informativeText();
        for (QAbstractButton* button : box->buttons())
          if (button->text() == answer.button) {
            clicked = true;
            button->click();
          }
        if (!clicked) box->reject();
      }
    });
    EXPECT_EQ(confirm(QStringLiteral("ab12cd")), answer.opens);
    EXPECT_TRUE(clicked) << "no such button";
    EXPECT_TRUE(asked.contains(QStringLiteral("ab12cd"))) << "the question does not name the submission";
  }
}

// Trying a submission's items: its moment plays and leaves again, its
// interaction starts afresh on simulated chat each time it is tried, and one
// the submission does not hold starts nothing.
TEST_F(SweptSeamsTest, AReviewTriesASubmissionsMomentsAndInteractions) {
  StudioModels& models = wiredModels();
  const ReviewCenter::Services& review = models.review.services();
  ASSERT_TRUE(review.momentId && review.fireMoment && review.removeMoment && review.startInteraction);
  KitLibraryEntry entry;
  entry.id = review.momentId(QStringLiteral("com.inceleme.paket"), QStringLiteral("anlar/gol.json"));
  EXPECT_EQ(entry.id, MomentLibrary::itemID(QStringLiteral("com.inceleme.paket"), QStringLiteral("anlar/gol.json")));
  Moment moment;
  moment.title = QStringLiteral("İncelenen an");
  models.momentLibrary.installLoaded(entry, moment, false);
  review.fireMoment(entry.id);
  EXPECT_TRUE(test::waitUntil([&] { return models.momentEngine.playingID() == entry.id; })) << "the tried moment did not play";
  models.momentEngine.stop(entry.id);
  review.removeMoment(entry.id);
  EXPECT_FALSE(models.momentLibrary.moment(entry.id)) << "the tried moment stayed installed";

  interaction::InteractionCenter& center = models.interactions;
  const QString package = QStringLiteral("com.inceleme.paket"), path = QStringLiteral("etkilesimler/sayac.json");
  entry.id = interaction::InteractionLibrary::kitID(package, path);
  ASSERT_TRUE(models.interactionLibrary.installItem(
      entry, interaction::InstalledInteraction{interaction::testing::testItem(entry.id), interaction::testing::countingScript()},
      false));
  const auto runsOf = [&] {
    std::vector<interaction::InteractionRun*> runs;
    for (interaction::InteractionRun* run : center.runs())
      if (run->item.id == entry.id) runs.push_back(run);
    return runs;
  };
  for (int tried = 0; tried < 2; ++tried) {
    SCOPED_TRACE(tried ? "tried again" : "tried");
    EXPECT_TRUE(review.startInteraction(package, path));
    const std::vector<interaction::InteractionRun*> runs = runsOf();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs.front()->simulated) << "a tried interaction reads the real chat";
  }
  center.end(runsOf().front());
  EXPECT_FALSE(review.startInteraction(package, QStringLiteral("etkilesimler/yok.json")));
  (void)models.interactionLibrary.remove(entry.id);
}

// A review link the studio is handed, also one that names no submission
// (which the window then says), and the review queue's menu item bring the
// review window up.
TEST_F(SweptSeamsTest, AReviewLinkAndTheQueuesMenuItemBringTheReviewWindowUp) {
  ReviewModel* review = test::wiredParts().neighbours.review;
  ASSERT_NE(review, nullptr);
  int64_t before = review->windowRequest();
  review->openFromURL(QUrl(QStringLiteral("pellavo://inceleme/")));
  EXPECT_EQ(review->windowRequest(), before + 1);
  before = review->windowRequest();
  reviewQueueOpener(wiredModels().review)();
  EXPECT_EQ(review->windowRequest(), before + 1);
}

// The live settings page drives what it shows: the floating window's and the
// alerts' automatic switches, the alert looks and the chosen one with its
// settings card, a sample alert on air, and it hears the switches change
// for as long as the page lives.
TEST_F(SweptSeamsTest, TheLiveSettingsPageDrivesTheLiveWindowAlertsAndLooks) {
  StudioModels& models = wiredModels();
  LiveWidget& window = *models.liveWidget;
  ChatHub& hub = models.chat;
  AlertLibrary& alerts = models.alertLooks;
  int storeOpened = 0;
  int told = 0;
  auto page = std::make_unique<QWidget>();
  const LiveSettingsServices links = liveSettingsLinks(window, hub, &models.overlay, alerts, models.itemSettings,
                                                       nullptr, [&storeOpened] { ++storeOpened; }, page.get());
  links.watch([&told] { ++told; });

  const struct {
    const char* name;
    std::function<bool()> shown;
    std::function<void(bool)> set;
    std::function<bool()> model;
  } switches[] = {
      {"the floating window", links.liveWindowAuto, links.setLiveWindowAuto, [&] { return window.autoOpen(); }},
      {"the automatic alerts", links.autoAlerts, links.setAutoAlerts, [&] { return hub.autoAlerts(); }},
  };
  for (const auto& sw : switches) {
    SCOPED_TRACE(sw.name);
    const bool was = sw.model();
    EXPECT_EQ(sw.shown(), was);
    told = 0;
    sw.set(!was);
    EXPECT_EQ(sw.model(), !was);
    EXPECT_EQ(sw.shown(), !was);
    EXPECT_EQ(told, 1) << "the page did not hear the switch";
    sw.set(was);
  }

  std::vector<std::pair<QString, QString>> looks;
  for (const AlertItem& item : alerts.items()) looks.emplace_back(item.id, item.title);
  ASSERT_FALSE(looks.empty()) << "the studio ships alert looks";
  EXPECT_EQ(links.alertLooks(), looks);
  const std::optional<AlertItem> chosen = alerts.currentLook();
  ASSERT_TRUE(chosen);
  const std::optional<LiveSettingsServices::LookInfo> info = links.currentLook();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->id, chosen->id);
  EXPECT_EQ(info->title, chosen->title);
  EXPECT_EQ(info->hasSettings, !chosen->settings.empty());
  EXPECT_EQ(info->hasSounds, !chosen->sounds.empty());
  // A look's card offers its sound, and the sound's level, when it has one.
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:ayar/sesli-uyari");
  AlertItem loud = *chosen;
  loud.id = entry.id;
  loud.sounds = {{QStringLiteral("*"), Clip{QStringLiteral("uyari-sesi"), nullptr, 1.0f, true, std::nullopt}}};
  ASSERT_TRUE(alerts.installItem(entry, loud, false));
  AlertItem silent = *chosen;
  silent.sounds.clear();
  for (const AlertItem& look : {loud, silent}) {
    const bool sounds = !look.sounds.empty();
    SCOPED_TRACE(sounds ? "a look with sounds" : "a silent look");
    if (!sounds && !chosen->sounds.empty()) continue;
    auto* card = qobject_cast<ItemSettingsCard*>(
        links.lookSettings({look.id, look.title, !look.settings.empty(), sounds}, page.get()));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->showsSoundRows(), sounds);
    EXPECT_EQ(card->showsLevel(), sounds);
  }
  (void)alerts.remove(entry.id);

  int looksChanged = 0;
  alerts.onChange = [&looksChanged] { ++looksChanged; };
  links.looksChanged();
  alerts.onChange = std::function<void()>();
  EXPECT_EQ(looksChanged, 1) << "the alert library did not hear the choice";

  ChatMessage sample;
  sample.id = QStringLiteral("ayar-ornek-uyari");
  sample.kind = ChatMessage::Follow{};
  const int queued = models.overlay.queuedAlerts();
  links.pushAlert(sample);
  EXPECT_EQ(models.overlay.queuedAlerts(), queued + 1);
  links.openStore();
  EXPECT_EQ(storeOpened, 1);

  page.reset();
  told = 0;
  window.setAutoOpen(!window.autoOpen());
  window.setAutoOpen(!window.autoOpen());
  EXPECT_EQ(told, 0) << "a page that is gone was told";
}

// An approval recorded has the store read its lists again, which now hold
// the new version.
TEST_F(SweptSeamsTest, AnApprovalHasTheStoreReadItsListsAgain) {
  StoreCenter& store = wiredModels().store;
  const auto& approved = wiredModels().review.services().approved;
  ASSERT_TRUE(approved);
  ASSERT_TRUE(test::waitUntil([&] { return !store.refreshing(); }));
  QSignalSpy ended(&store, &StoreCenter::refreshEnded);
  approved();
  EXPECT_TRUE(store.refreshing()) << "the store was not asked to read its lists";
  EXPECT_TRUE(test::waitUntil([&] { return ended.count() > 0; }));
}

// The privacy pane's crash-report choice is the crash reports' own: each
// mode chosen there is the one the next start acts on.
TEST_F(SweptSeamsTest, ThePrivacyPanesCrashReportChoiceIsTheCrashReportsOwn) {
  CrashReports& reports = wiredModels().crashReports;
  const std::shared_ptr<CrashReportsServices> choice = wiredModels().held().contents.settings.crashReports;
  ASSERT_TRUE(choice);
  const CrashReportMode was = reports.mode();
  for (const CrashReportMode mode : kCrashReportModes) {
    SCOPED_TRACE(toString(mode).toStdString());
    choice->setMode(toString(mode));
    EXPECT_EQ(reports.mode(), mode);
    EXPECT_EQ(choice->mode(), toString(mode));
  }
  reports.setMode(was);
}

}  // namespace
}  // namespace pellavo
