// The seams the wiring fills for the go-live centre, the kit libraries and
// their previews, the settings and the review, each driven as the part behind
// it drives it and seen by what it makes happen in the studio: a chat
// reader's status goes, a value reaches the data sources, a kit is listed.

#include "app/engine/StudioModels.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ShellHeld.h"
#include "chat/hub/ChatHub.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "engine/livedata/DataSources.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "guests/model/GuestCenter.h"
#include "guests/model/GuestRooms.h"
#include "guests/model/GuestDoor.h"
#include "guests/model/Guest.h"
#include "live/window/LiveCenterView.h"
#include "live/desk/LiveReportSheet.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveDestinations.h"
#include "live/golive/PlatformAccount.h"
#include "live/planning/PlanSheet.h"
#include "platforms/feeds/StreamPlans.h"
#include "live/planning/PlanningParts.h"
#include "app/wiring/LiveWiring.h"
#include "net/api/tests/LocalHttpServer.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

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

// The stream's values reach the data sources under "yayin.", where a text
// layer bound to them reads them.
TEST_F(SweptSeamsTest, TheStreamsValuesReachTheDataSources) {
  const auto& publish = wiredModels().live->services().setStreamValues;
  ASSERT_TRUE(publish);
  publish({{QStringLiteral("deneme.izleyici"), LiveValue(12.0)}, {QStringLiteral("deneme.baslik"), LiveValue(QStringLiteral("Akşam"))}});
  const DataValues& values = wiredModels().data.values();
  EXPECT_EQ(values.value(QStringLiteral("yayin.deneme.izleyici")), DataValue(12.0));
  EXPECT_EQ(values.value(QStringLiteral("yayin.deneme.baslik")), DataValue(QStringLiteral("Akşam")));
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

}  // namespace
}  // namespace pellavo
