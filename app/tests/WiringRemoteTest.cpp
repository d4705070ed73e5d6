// The phone remote and the local control API as the studio wires them: a
// paired phone and a control client press the studio's own services.

#include "app/settings/SettingsServices.h"
#include "app/shell/Neighbours.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ShellHeld.h"
#include "app/tests/TestInteraction.h"
#include "app/wiring/ControlWiring.h"
#include "app/wiring/RemoteWiring.h"
#include "live/desk/LiveWidget.h"
#include "engine/frames/FrameStore.h"
#include "app/content/StudioContent.h"
#include "app/wiring/ShellWiring.h"
#include "app/wiring/ScreensWiring.h"
#include "audio/engine/AudioCenter.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "guests/model/GuestCenter.h"
#include "guests/model/GuestDoor.h"
#include "guests/model/Guest.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/looks/LookLibrary.h"
#include "live/golive/LiveBroadcast.h"
#include "live/golive/PlatformAccount.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "control/api/ControlServer.h"
#include "control/remote/tests/RemoteServerFixture.h"
#include "sources/screen/guard/SecretGuard.h"
#include "speech/captions/Captions.h"
#include "chat/hub/ChatHub.h"
#include "control/remote/RemoteMessage.h"
#include "net/api/tests/LocalHttpServer.h"
#include "support/Defaults.h"
#include "test/support/ChildRun.h"
#include "live/golive/LiveCenter.h"
#include "platforms/chatmessage/ChatMessage.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>

namespace pellavo::test {
namespace {

RemoteServer& phoneServer() { return *wiredModels().remote; }
ControlServer& controlServer() { return *wiredModels().control; }

bool guardOn() {
  SecretGuard& g = wiredModels().guard();
  std::lock_guard hold(g.lock);
  return g.on;
}

bool blurAll() {
  SecretGuard& g = wiredModels().guard();
  std::lock_guard hold(g.lock);
  return g.all;
}

bool held(const QString& id) {
  const auto ids = wiredModels().momentEngine.heldIDs();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A script on this machine: one request, and the reply that names its id.
QJsonObject ask(QWebSocket& socket, const QByteArray& json, int id) {
  QJsonObject reply;
  const auto connection = QObject::connect(&socket, &QWebSocket::textMessageReceived, [&reply, id](const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.value(QLatin1String("id")).toInt() == id) reply = message;
  });
  socket.sendTextMessage(QString::fromUtf8(json));
  EXPECT_TRUE(waitUntil([&] { return !reply.isEmpty(); }));
  QObject::disconnect(connection);
  return reply;
}

class StudioRemoteTest : public SwitcherTest {
 protected:
  static void SetUpTestSuite() { wireStudioOnce(); }

  StudioRemoteTest() {
    writeScenes({makeScene(QStringLiteral("Bir"), {textLayer(QStringLiteral("Başlık"))})});
    Switcher& sw = start();
    RemoteServer& remote = phoneServer();
    remote.sw = &sw;
    remote.listenAddress = QHostAddress(QHostAddress::LocalHost);
    remote.setAdvertiser(std::make_unique<FakeAdvertiser>(announced));
    if (remote.code().isEmpty()) remote.renewCode();
    remote.startListening();
    controlServer().sw = &sw;
    controlServer().start();
    // A moment that plays while it is held.
    KitLibraryEntry entry;
    entry.id = QStringLiteral("lab.tut");
    Moment moment;
    moment.title = QStringLiteral("Tut");
    moment.hold = Moment::Hold{};
    wiredModels().momentLibrary.installLoaded(entry, moment, false);
  }
  ~StudioRemoteTest() override {
    controlServer().stop();
    controlServer().sw = nullptr;
    phoneServer().stopListening();
    // The phone server outlives the fixture; its advertiser writes into this fixture's announcements.
    phoneServer().setAdvertiser(nullptr);
    phoneServer().sw = nullptr;
  }

  std::unique_ptr<PhoneClient> pairedPhone() {
    auto p = std::make_unique<PhoneClient>(phoneServer().port(), phoneServer().code());
    EXPECT_TRUE(p->waitEncrypted());
    p->sendLine(R"({"t":"hello","name":"Telefon","version":1})");
    EXPECT_TRUE(p->waitFor(QStringLiteral("chat.reset")));
    return p;
  }

  pellavo::testing::KeychainStandIn keychain;
  Announcements announced;
};

TEST_F(StudioRemoteTest, APairedPhoneHoldsAMomentAndSwitchesCaptionsGuardAndBlur) {
  auto phone = pairedPhone();
  phone->sendLine(R"({"t":"hold","action":{"kind":"moment","target":"lab.tut"},"on":true})");
  EXPECT_TRUE(waitUntil([] { return held(QStringLiteral("lab.tut")); }));
  EXPECT_TRUE(phoneServer().snapshotState().active.contains(QStringLiteral("moment:lab.tut")));
  phone->sendLine(R"({"t":"hold","action":{"kind":"moment","target":"lab.tut"},"on":false})");
  EXPECT_TRUE(waitUntil([] { return !held(QStringLiteral("lab.tut")); }));

  struct Switch {
    const char* kind;
    std::function<bool()> on;
  };
  const Switch switches[] = {{"captions", [] { return wiredModels().captions.enabled(); }},
                             {"guard", guardOn},
                             {"blur", blurAll}};
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.kind);
    const bool before = s.on();
    phone->sendLine(QStringLiteral(R"({"t":"run","action":{"kind":"%1"}})").arg(QLatin1String(s.kind)).toUtf8());
    EXPECT_TRUE(waitUntil([&] { return s.on() != before; }));
    EXPECT_EQ(phoneServer().snapshotState().active.contains(QLatin1String(s.kind)), !before);
  }
}

TEST_F(StudioRemoteTest, TheCatalogueOffersTheInstalledMoments) {
  const RemoteCatalog catalog = phoneServer().buildCatalog();
  const auto group = std::find_if(catalog.actions.begin(), catalog.actions.end(),
                                  [](const RemoteCatalog::Group& g) { return g.id == QLatin1String("moment"); });
  ASSERT_NE(group, catalog.actions.end());
  const auto entry = std::find_if(group->items.begin(), group->items.end(), [](const RemoteCatalog::Entry& e) {
    return e.action.target == QStringLiteral("lab.tut");
  });
  ASSERT_NE(entry, group->items.end());
  EXPECT_EQ(entry->sustain, std::optional(true));
}

TEST_F(StudioRemoteTest, ControlRunCaptionsTurnsCaptionsOn) {
  wiredModels().captions.setEnabled(false);
  QWebSocket tool;
  tool.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(controlServer().port())));
  ASSERT_TRUE(waitUntil([&] { return tool.state() == QAbstractSocket::ConnectedState; }));
  const QJsonObject welcome = ask(
      tool, QStringLiteral(R"({"op":"hello","token":"%1","name":"test","id":1})").arg(controlServer().token()).toUtf8(),
      1);
  ASSERT_EQ(welcome.value(QLatin1String("op")).toString(), QStringLiteral("welcome"));
  const QJsonObject reply = ask(tool, R"({"op":"run","kind":"captions","on":true,"id":2})", 2);
  EXPECT_TRUE(reply.value(QLatin1String("ok")).toBool());
  EXPECT_TRUE(reply.value(QLatin1String("on")).toBool());
  EXPECT_TRUE(wiredModels().captions.enabled());
}

// What the phone shows of the go-live engine is the engine's own, field by
// field, as the phone changed it.
TEST_F(StudioRemoteTest, ThePhoneReadsTheBroadcastsSettingsItChanged) {
  RemoteServices& remote = *phoneServer().services();
  const RemoteServices::Live before = remote.live();
  remote.setTitle(QStringLiteral("Akşam yayını"));
  remote.setDetails(QStringLiteral("Konuklarla sohbet"));
  remote.setPrivacy(QStringLiteral("unlisted"));
  remote.setFormat(QStringLiteral("both"));
  remote.setRecord(!before.record);
  remote.setAnnounceX(!before.announceX);
  const RemoteServices::Live after = remote.live();
  EXPECT_EQ(after.phase, QStringLiteral("idle"));
  EXPECT_EQ(after.title, QStringLiteral("Akşam yayını"));
  EXPECT_EQ(after.details, QStringLiteral("Konuklarla sohbet"));
  EXPECT_EQ(after.privacy, QStringLiteral("unlisted"));
  EXPECT_EQ(after.format, QStringLiteral("both"));
  EXPECT_EQ(after.record, !before.record);
  EXPECT_EQ(after.announceX, !before.announceX);
  EXPECT_EQ(after.viewers, wiredModels().live->broadcast().totalViewers());
  EXPECT_EQ(after.error, wiredModels().live->broadcast().lastError());
  remote.setTitle(before.title);
  remote.setDetails(before.details);
  remote.setPrivacy(before.privacy);
  remote.setFormat(before.format);
  remote.setRecord(before.record);
  remote.setAnnounceX(before.announceX);
}

// A chat line reaches the phone with each of its fields: a moderator's
// message and the owner's gift, as the merged chat posted them.
TEST_F(StudioRemoteTest, ThePhoneReadsEachFieldOfTheChatLines) {
  ChatMessage said;
  said.id = QStringLiteral("twitch:m1");
  said.platform = Platform::twitch;
  said.author = QStringLiteral("Ayşe");
  said.text = QStringLiteral("Merhaba");
  said.color = QStringLiteral("#FF8800");
  said.time = QDateTime::fromMSecsSinceEpoch(1700000000250, QTimeZone::utc());
  said.sender = QStringLiteral("u1");
  said.mod = true;
  ChatMessage gift = said;
  gift.id = QStringLiteral("twitch:m2");
  gift.kind = ChatMessage::Gift{QStringLiteral("5 abonelik")};
  gift.owner = true;
  gift.mod = false;
  gift.color.reset();
  wiredModels().chat.post(said, true);
  wiredModels().chat.post(gift, true);
  RemoteChat saidLine{said.id, QStringLiteral("twitch"), said.author, said.text, said.color, std::nullopt,
                      1700000000.25, true, true, std::nullopt};
  RemoteChat giftLine{gift.id, QStringLiteral("twitch"), gift.author, gift.text, std::nullopt, gift.kindLabel(),
                      1700000000.25, false, std::nullopt, std::nullopt};
  EXPECT_EQ(phoneServer().services()->recentChat(2), (std::vector<RemoteChat>{saidLine, giftLine}));
}

// What the phone reads of the broadcast is the engine's own in every phase:
// the phase with the starting note, since when, the figures, the error, and a
// line for each destination the phone always lists.
TEST_F(StudioRemoteTest, ThePhoneReadsTheBroadcastsPhaseFiguresAndDestinations) {
  LiveBroadcast& broadcast = wiredModels().live->broadcast();
  RemoteServices& remote = *phoneServer().services();
  LiveStatus twitch;
  twitch.text = QStringLiteral("Yayında");
  twitch.ok = true;
  twitch.viewers = 12;
  broadcast.setStatus({{Platform::twitch, twitch}});
  broadcast.setStartedAt(QDateTime::fromMSecsSinceEpoch(1700000000500, QTimeZone::utc()));
  broadcast.setLastError(QStringLiteral("Bağlantı koptu"));
  const struct {
    LivePhase phase;
    const char* text;
    std::optional<QString> note;
  } phases[] = {
      {LivePhase::idle(), "idle", std::nullopt},
      {LivePhase::starting(QStringLiteral("Platformlar hazırlanıyor…")), "starting",
       QStringLiteral("Platformlar hazırlanıyor…")},
      {LivePhase::live(), "live", std::nullopt},
      {LivePhase::ending(), "ending", std::nullopt},
  };
  for (const auto& c : phases) {
    SCOPED_TRACE(c.text);
    broadcast.setPhase(c.phase);
    const RemoteServices::Live live = remote.live();
    EXPECT_EQ(live.phase, QLatin1String(c.text));
    EXPECT_EQ(live.phaseNote, c.note);
    EXPECT_EQ(live.since, std::optional(1700000000.5));
    EXPECT_EQ(live.viewers, std::optional<int64_t>(12));
    EXPECT_EQ(live.error, std::optional(QStringLiteral("Bağlantı koptu")));
  }
  const RemoteServices::Live live = remote.live();
  QStringList listed;
  for (const RemoteState::Platform& line : live.platforms) listed << line.id;
  for (const char* id : {"youtube", "twitch", "kick", "x", "custom"})
    EXPECT_TRUE(listed.contains(QLatin1String(id))) << id;
  const auto line = std::find_if(live.platforms.begin(), live.platforms.end(),
                                 [](const RemoteState::Platform& l) { return l.id == QLatin1String("twitch"); });
  if (line != live.platforms.end()) {
    EXPECT_EQ(line->text, QStringLiteral("Yayında"));
    EXPECT_EQ(line->viewers, std::optional<int64_t>(12));
  }
  broadcast.setPhase(LivePhase::idle());
  broadcast.setStatus({});
  broadcast.setStartedAt(std::nullopt);
  broadcast.setLastError(std::nullopt);
}

// A destination counts as busy while it is being added or removed and while
// its stream is sent, once when it is both.
TEST_F(StudioRemoteTest, ThePhoneCountsTheDestinationsBeingChangedOrSent) {
  LiveBroadcast& broadcast = wiredModels().live->broadcast();
  RemoteServices& remote = *phoneServer().services();
  broadcast.setChanging({Platform::youtube, Platform::kick});
  broadcast.publishers[Platform::kick] = nullptr;
  broadcast.publishers[Platform::twitch] = nullptr;
  EXPECT_EQ(remote.busyDestinations(), 3);
  broadcast.publishers.clear();
  broadcast.setChanging({});
  EXPECT_EQ(remote.busyDestinations(), 0);
}

// The phone's highlight is the chat's own; the moderation it reads is the
// chat moderation's notice and readiness and the sender's word on typing.
TEST_F(StudioRemoteTest, ThePhoneHighlightsAChatLineAndReadsTheModeration) {
  RemoteServices& remote = *phoneServer().services();
  ChatHub& chat = wiredModels().chat;
  ChatMessage said;
  said.id = QStringLiteral("kick:vurgu");
  said.platform = Platform::kick;
  said.author = QStringLiteral("Deniz");
  said.text = QStringLiteral("Selam");
  said.time = QDateTime::currentDateTimeUtc();
  chat.post(said, true);
  remote.setHighlighted(said.id);
  ASSERT_TRUE(chat.highlighted());
  EXPECT_EQ(chat.highlighted()->id, said.id);
  EXPECT_EQ(remote.highlighted(), std::optional(said.id));
  remote.setHighlighted(std::nullopt);
  EXPECT_FALSE(chat.highlighted());

  ChatModeration& moderation = *wiredModels().live->services().moderation;
  ChatSender& sender = *wiredModels().live->services().sender;
  const QUuid undo = QUuid::createUuid();
  moderation.showNotice({QStringLiteral("Mesaj silindi"), true, undo}, 600);
  const RemoteServices::Moderation read = remote.moderation();
  EXPECT_EQ(read.notice, std::optional(QStringLiteral("Mesaj silindi")));
  EXPECT_EQ(read.failed, std::optional(true));
  EXPECT_EQ(read.undo, std::optional(undo.toString(QUuid::WithoutBraces).toUpper()));
  for (const Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x}) {
    SCOPED_TRACE(toString(p).toStdString());
    const auto it = read.readiness.find(toString(p));
    ASSERT_NE(it, read.readiness.end());
    EXPECT_EQ(it->second, moderation.readiness(p).value_or(QString()));
  }
  // No account is connected here: typing is blocked, and says why.
  ASSERT_TRUE(sender.sendProblem());
  EXPECT_EQ(read.sayBlocked, sender.sendProblem());
  EXPECT_EQ(read.sayMax, sender.limit());
  moderation.closeNotice();
}

// The phone and the control API list the studio's interactions with their
// actions; a press starts one, a second press ends it, a press on an id
// nothing installs starts nothing.
TEST_F(StudioRemoteTest, ThePhoneAndTheControlListStartAndEndTheInstalledInteractions) {
  TestInteraction installed;
  ASSERT_TRUE(installed.added);
  RemoteServices& remote = *phoneServer().services();
  ControlServices& control = *controlServer().services();
  const auto listed = [&] {
    const auto all = remote.interactions();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const RemoteServices::Interaction& i) { return i.id == installed.id; });
    return it == all.end() ? std::optional<RemoteServices::Interaction>() : std::optional(*it);
  };
  const auto controlled = [&] {
    const auto all = control.interactions();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const ControlServices::Interaction& i) { return i.id == installed.id; });
    return it == all.end() ? std::optional<ControlServices::Interaction>() : std::optional(*it);
  };
  const auto item = listed();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->title, QStringLiteral("Oyun"));
  EXPECT_EQ(item->symbol, QStringLiteral("gamecontroller.fill"));
  ASSERT_EQ(item->actions.size(), 1u);
  EXPECT_EQ(item->actions[0].id, QStringLiteral("sifirla"));
  EXPECT_EQ(item->actions[0].title, QStringLiteral("Sıfırla"));
  ASSERT_TRUE(controlled());
  EXPECT_EQ(controlled()->title, QStringLiteral("Oyun"));
  EXPECT_EQ(controlled()->actions, QStringList{QStringLiteral("sifirla")});
  EXPECT_FALSE(controlled()->running);

  const int before = int(wiredModels().interactions.runs().size());
  remote.pressInteraction(QStringLiteral("kit:yok/yok.json"), std::nullopt);
  EXPECT_EQ(int(wiredModels().interactions.runs().size()), before);

  remote.pressInteraction(installed.id, std::nullopt);
  EXPECT_TRUE(waitUntil([&] { return remote.runningInteractions().contains(installed.id); }));
  EXPECT_TRUE(controlled() && controlled()->running);
  remote.pressInteraction(installed.id, QStringLiteral("sifirla"));
  EXPECT_EQ(remote.runningInteractions().count(installed.id), 1);
  remote.pressInteraction(installed.id, std::nullopt);
  EXPECT_TRUE(waitUntil([&] { return !remote.runningInteractions().contains(installed.id); }));
  EXPECT_EQ(int(wiredModels().interactions.runs().size()), before);
}

// The mix's channels and the kit looks reach the phone as the studio holds them.
TEST_F(StudioRemoteTest, ThePhoneListsTheMixsChannelsAndTheKitLooks) {
  RemoteServices& remote = *phoneServer().services();
  AudioCenter& audio = wiredModels().audio;
  audio.addSourceAudio(QStringLiteral("av:telefon"), QStringLiteral("Kamera sesi"), std::make_shared<AudioInput>());
  remote.setChannelMuted(QStringLiteral("av:telefon"), true);
  const auto channels = remote.channels();
  const auto channel = std::find_if(channels.begin(), channels.end(), [](const RemoteServices::Channel& c) {
    return c.id == QLatin1String("av:telefon");
  });
  ASSERT_NE(channel, channels.end());
  EXPECT_EQ(channel->name, QStringLiteral("Kamera sesi"));
  EXPECT_TRUE(channel->muted);
  audio.removeSourceAudio(QStringLiteral("av:telefon"));

  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/gece");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Gece");
  look.note = QStringLiteral("Mavi gölgeler.");
  ASSERT_TRUE(wiredModels().looks.installItem(entry, look, false));
  const auto looks = remote.looks();
  const auto found = std::find_if(looks.begin(), looks.end(),
                                  [&](const RemoteServices::Look& l) { return l.id == entry.id; });
  ASSERT_NE(found, looks.end());
  EXPECT_EQ(found->title, QStringLiteral("Gece"));
  EXPECT_EQ(found->note, QStringLiteral("Mavi gölgeler."));
  (void)wiredModels().looks.removePackage(entry.id);
}

// The settings' remote pane hears the phone switched on and off, and the
// start task's remote server listens when it is started.
TEST_F(StudioRemoteTest, TheSettingsHearThePhoneSwitchedAndTheStartListens) {
  RemoteServerServices& pane = *test::wiredModels().held().contents.settings.remote;
  QSignalSpy switched(&pane, &RemoteServerServices::enabledChanged);
  const bool was = phoneServer().enabled();
  phoneServer().setEnabled(!was);
  EXPECT_EQ(pane.enabled(), !was);
  phoneServer().setEnabled(was);
  EXPECT_EQ(switched.count(), 2);

  phoneServer().stopListening();
  ASSERT_FALSE(phoneServer().listening());
  wiredParts().neighbours.remote->start();
  EXPECT_TRUE(phoneServer().listening());
}

// The phone offers to go live only while every enabled destination is ready
// and there is one: a typed address needs both its server and its key.
TEST_F(StudioRemoteTest, ThePhoneMayGoLiveOnceEveryEnabledDestinationIsReady) {
  RemoteServices& remote = *phoneServer().services();
  PlatformAccount& custom = wiredModels().live->destinations().account(Platform::custom);
  const struct {
    const char* name;
    bool enabled;
    const char* key;
    bool canStart;
  } cases[] = {
      {"nothing enabled", false, "anahtar", false},
      {"enabled without its key", true, "", false},
      {"enabled and ready", true, "anahtar", true},
  };
  custom.setServer(QStringLiteral("rtmp://127.0.0.1:1935/live"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    custom.setKey(QString::fromLatin1(c.key));
    custom.setEnabled(c.enabled);
    EXPECT_EQ(remote.live().canStart, c.canStart);
  }
  custom.setEnabled(false);
  custom.setKey(QString());
  custom.setServer(QString());
}

// The phone's start reaches the go-live engine: a typed destination whose
// address is no address fails where the engine fails it, and the studio is
// idle again. The phone's stop ends a broadcast on the air.
TEST_F(StudioRemoteTest, ThePhoneStartsAndStopsTheBroadcast) {
  LiveBroadcast& broadcast = wiredModels().live->broadcast();
  RemoteServices& remote = *phoneServer().services();
  PlatformAccount& custom = wiredModels().live->destinations().account(Platform::custom);
  custom.setServer(QStringLiteral("adres değil"));
  custom.setKey(QStringLiteral("anahtar"));
  custom.setEnabled(true);
  std::vector<LivePhase::Kind> phases;
  const auto watch = QObject::connect(&broadcast, &LiveBroadcast::phaseChanged,
                                      [&] { phases.push_back(broadcast.phase().kind); });

  remote.goLive();
  EXPECT_TRUE(waitUntil([&] { return !phases.empty() && broadcast.phase().isIdle(); }));
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.front(), LivePhase::Kind::starting);
  const auto line = broadcast.status().find(Platform::custom);
  ASSERT_NE(line, broadcast.status().end());
  EXPECT_TRUE(line->second.failed);
  EXPECT_TRUE(broadcast.lastError());

  broadcast.setPhase(LivePhase::live());
  phases.clear();
  remote.stopLive();
  EXPECT_TRUE(waitUntil([&] { return broadcast.phase().isIdle(); }));
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.front(), LivePhase::Kind::ending);

  QObject::disconnect(watch);
  custom.setEnabled(false);
  custom.setKey(QString());
  custom.setServer(QString());
  broadcast.setStatus({});
  broadcast.setLastError(std::nullopt);
}

// The studio's chat readers connect where the settings point. The phone's
// "connect the account chats" reaches them (here Kick's, which needs its
// channel's name only), and its stop ends the reader.
TEST_F(StudioRemoteTest, ThePhoneConnectsAndStopsTheAccountChats) {
  ChatHub& hub = wiredModels().chat;
  const ChatHub::ReaderSetup studio = hub.readerSetup();
  const ChatHub::ReaderSetup settings = ChatHub::ReaderSetup::fromSettings(wiredModels().defaults);
  EXPECT_EQ(studio.kickWebAPI, settings.kickWebAPI);
  EXPECT_EQ(studio.kickOrigin, settings.kickOrigin);
  EXPECT_EQ(studio.feeds.twitchHelix, settings.feeds.twitchHelix);
  EXPECT_FALSE(studio.kickWebAPI.isEmpty());

  // Nothing answers here: the reader only has to be made.
  ChatHub::ReaderSetup quiet = studio;
  quiet.kickWebAPI = QUrl(QStringLiteral("http://127.0.0.1:9/api"));
  quiet.kickOrigin = QUrl(QStringLiteral("http://127.0.0.1:9"));
  hub.setReaderSetup(quiet);
  PlatformAccount& kick = wiredModels().live->destinations().account(Platform::kick);
  const QString slug = kick.channelSlug();
  kick.setChannelSlug(QStringLiteral("kanal"));
  kick.setEnabled(true);
  RemoteServices& remote = *phoneServer().services();
  remote.connectAccountChats();
  EXPECT_TRUE(hub.hasKickReader());
  EXPECT_EQ(hub.kickSlug(), std::optional(QStringLiteral("kanal")));
  remote.stopPlatformChat(QStringLiteral("kick"));
  EXPECT_FALSE(hub.hasKickReader());

  kick.setEnabled(false);
  kick.setChannelSlug(slug);
  hub.setReaderSetup(studio);
}

// The start task's control server listens when it is started.
TEST_F(StudioRemoteTest, TheStartsControlServerListens) {
  controlServer().stop();
  ASSERT_FALSE(controlServer().listening());
  wiredParts().neighbours.control->start();
  EXPECT_TRUE(controlServer().listening());
}

// An interaction removed while it runs ends: at once when it leaves through
// the kit library's removal, which ends its runs before the library lets it
// go, and soon after when it leaves the library by any other way.
TEST_F(StudioRemoteTest, ARunningInteractionEndsWhenItIsRemoved) {
  RemoteServices& remote = *phoneServer().services();
  const struct {
    const char* way;
    bool atOnce;
  } ways[] = {{"the kit library's removal", true}, {"the library alone", false}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    TestInteraction installed;
    ASSERT_TRUE(installed.added);
    remote.pressInteraction(installed.id, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return remote.runningInteractions().contains(installed.id); }));
    if (w.atOnce) {
      EXPECT_TRUE(test::wiredModels().kits.services.ports[QStringLiteral("interaction")].remove(installed.id));
      EXPECT_FALSE(remote.runningInteractions().contains(installed.id));
    } else {
      ASSERT_TRUE(wiredModels().interactionLibrary.remove(installed.id));
      EXPECT_TRUE(waitUntil([&] { return !remote.runningInteractions().contains(installed.id); }));
    }
  }
}

// Once the studio's start has started the moments, a moment the shell fires
// plays; the phone names it while it plays and no longer once it stopped,
// though the studio still knows it fired last.
TEST_F(StudioRemoteTest, AFiredMomentIsPlayingUntilItStops) {
  RemoteServices& remote = *phoneServer().services();
  KitLibraryEntry entry;
  entry.id = QStringLiteral("lab.kisa");
  Moment moment;
  moment.title = QStringLiteral("Kısa");
  wiredModels().momentLibrary.installLoaded(entry, moment, false);
  MomentModel& shell = *wiredParts().neighbours.moments;
  shell.start();
  shell.fire(entry.id);
  ASSERT_TRUE(waitUntil([&] { return wiredModels().moments.lastFired() == entry.id; }));
  if (wiredModels().momentEngine.playingID()) EXPECT_EQ(remote.playingMoment(), std::optional(entry.id));
  wiredModels().momentEngine.stop(entry.id);
  EXPECT_EQ(remote.playingMoment(), std::nullopt);
}

// The phone offers moderation on a viewer's line where the chat's moderation
// is ready (here X, signed in and on the air), never on the owner's own
// lines, nor on a platform whose moderation is not ready; and it offers to
// write where the chat's sender can.
TEST_F(StudioRemoteTest, ThePhoneMayModerateAViewersLineWhereModerationIsReady) {
  LiveCenter& live = *wiredModels().live;
  PlatformAccount& x = live.destinations().account(Platform::x);
  const bool usedAccount = x.useAccount();
  x.setUseAccount(true);
  x.setToken(OAuthToken{QStringLiteral("erişim"), std::nullopt, QDateTime::currentDateTimeUtc().addSecs(3600)});
  live.broadcast().setXBroadcast(QStringLiteral("1yNGaQLWpejGj"));
  ASSERT_EQ(live.services().moderation->ability(Platform::x), ChatModeration::Ability::ready);
  const struct {
    const char* id;
    Platform platform;
    bool sender;
    bool owner;
    std::optional<QString> can;
  } lines[] = {
      {"x:izleyici", Platform::x, true, false, QStringLiteral("m")},
      {"x:sahibi", Platform::x, true, true, std::nullopt},
      {"x:kimsesiz", Platform::x, false, false, std::nullopt},
      {"kick:izleyici", Platform::kick, true, false, std::nullopt},
  };
  for (const auto& l : lines) {
    ChatMessage m;
    m.id = QString::fromLatin1(l.id);
    m.platform = l.platform;
    m.author = QStringLiteral("Ece");
    m.text = QStringLiteral("Merhaba");
    m.time = QDateTime::currentDateTimeUtc();
    if (l.sender) m.sender = QStringLiteral("u-") + m.id;
    m.owner = l.owner;
    wiredModels().chat.post(m, true);
  }
  const std::vector<RemoteChat> read = phoneServer().services()->recentChat(int(std::size(lines)));
  ASSERT_EQ(read.size(), std::size(lines));
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(lines[i].id);
    EXPECT_EQ(read[i].id, QLatin1String(lines[i].id));
    EXPECT_EQ(read[i].can, lines[i].can);
  }
  // The phone may write into X's chat too, within X's length, once X is a destination.
  ChatSender& sender = *live.services().sender;
  const bool wasEnabled = x.enabled();
  x.setEnabled(true);
  ASSERT_EQ(sender.canWrite(Platform::x), ChatModeration::Ability::ready);
  const RemoteServices::Moderation moderation = phoneServer().services()->moderation();
  EXPECT_EQ(moderation.say, QStringList{displayName(Platform::x)});
  EXPECT_EQ(moderation.sayMax, sender.limit());
  EXPECT_NE(moderation.sayMax, RemoteServices::Moderation{}.sayMax);
  x.setEnabled(wasEnabled);
  live.broadcast().setXBroadcast(std::nullopt);
  x.setToken(std::nullopt);
  x.setUseAccount(usedAccount);
}

// With Twitch signed in and its moderation scopes granted, as Twitch (here a
// stand-in on this machine) reads them, the phone offers moderation and
// pinning on a viewer's Twitch line, and reads the line it pinned.
TEST_F(StudioRemoteTest, ThePhoneModeratesAndPinsATwitchLineOnceItsScopesAreRead) {
  const QList<QPair<QByteArray, QByteArray>> json{{"Content-Type", "application/json"}};
  testing::LocalHttpServer twitch;
  twitch.route("/oauth2/validate",
               {200,
                R"({"client_id":"istemci","login":"kanal","user_id":"42","expires_in":3600,"scopes":[
                    "moderator:manage:chat_messages","moderator:manage:banned_users","channel:manage:moderators",
                    "user:write:chat"]})",
                json, true});
  twitch.route("/helix/chat/pins?broadcaster_id=42&moderator_id=42&message_id=m1", {200, R"({"data":[]})", json, true});
  Defaults& defaults = Defaults::shared();
  const struct {
    const char* key;
    QString value;
  } settings[] = {{"live.endpoint.twitchOAuth", twitch.url(QString()).toString()},
                  {"live.endpoint.twitchHelix", twitch.url(QStringLiteral("/helix")).toString()},
                  {"live.twitch.clientID", QStringLiteral("istemci")}};
  for (const auto& setting : settings) ASSERT_TRUE(defaults.set(QLatin1String(setting.key), setting.value).ok());

  LiveCenter& live = *wiredModels().live;
  PlatformAccount& account = live.destinations().account(Platform::twitch);
  const bool usedAccount = account.useAccount();
  const std::optional<QString> savedID = account.savedID();
  account.setUseAccount(true);
  account.setToken(OAuthToken{QStringLiteral("erişim"), std::nullopt, QDateTime::currentDateTimeUtc().addSecs(3600)});
  account.setSavedID(QStringLiteral("42"));
  ChatModeration& moderation = *live.services().moderation;
  (void)moderation.loadScopes();
  EXPECT_TRUE(waitUntil([&] { return moderation.running() == 0; }));
  ASSERT_EQ(moderation.ability(Platform::twitch), ChatModeration::Ability::ready);

  ChatMessage viewer;
  viewer.id = QStringLiteral("tw-m1");
  viewer.platform = Platform::twitch;
  viewer.author = QStringLiteral("Ece");
  viewer.text = QStringLiteral("Merhaba");
  viewer.time = QDateTime::currentDateTimeUtc();
  viewer.sender = QStringLiteral("u-ece");
  wiredModels().chat.post(viewer, true);
  RemoteServices& remote = *phoneServer().services();
  const std::vector<RemoteChat> read = remote.recentChat(1);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read.front().can, std::optional(QStringLiteral("mp")));
  remote.setPinned(viewer.id, true);
  EXPECT_TRUE(waitUntil([&] { return remote.moderation().pinned == std::optional(viewer.id); }));
  remote.setPinned(viewer.id, false);
  EXPECT_TRUE(waitUntil([&] { return !remote.moderation().pinned; }));

  account.setToken(std::nullopt);
  account.setSavedID(savedID);
  account.setUseAccount(usedAccount);
  (void)moderation.loadScopes();
  EXPECT_TRUE(waitUntil([&] { return moderation.running() == 0; }));
  for (const auto& setting : settings) defaults.remove(QLatin1String(setting.key));
}

// A guest let in, as the phone, the control API and the shell reach them: the
// control lists the guest's seat; the phone's seat button brings the guest
// on stage and back, mutes them, and "all" sends everyone backstage; the
// shell hears the guests change and sends everyone backstage too.
TEST_F(StudioRemoteTest, ThePhoneTheControlAndTheShellReachAGuestLetIn) {
  ASSERT_TRUE(wiredModels().guestsOn());
  GuestCenter& center = *wiredModels().guests;
  GuestModel& shell = *wiredParts().neighbours.guests;
  QSignalSpy told(&shell, &Neighbour::changed);
  ASSERT_TRUE(center.door().admit(QStringLiteral("konuk-a"), QStringLiteral("oda"), QStringLiteral("Ayşe"),
                                  QStringLiteral("ayse"), {}, {}));
  Guest& guest = *center.guest(QStringLiteral("konuk-a"));
  EXPECT_GE(told.count(), 1);
  EXPECT_EQ(controlServer().services()->guestSeats(), QList<int>{guest.slot});

  RemoteServices& remote = *phoneServer().services();
  const QString seat = QString::number(guest.slot);
  const auto onStage = [&] { return guest.stage().kind != GuestStage::Kind::backstage; };
  const struct {
    const char* press;
    QString target;
    std::optional<QString> value;
    bool onStage;
  } presses[] = {
      {"the seat", seat, std::nullopt, true},
      {"the seat again", seat, std::nullopt, false},
      {"the seat's live", seat, QStringLiteral("live"), true},
      {"all backstage", QStringLiteral("all"), std::nullopt, false},
      {"the seat's live again", seat, QStringLiteral("live"), true},
      {"the seat's off", seat, QStringLiteral("off"), false},
      {"a seat that is no number", QStringLiteral("bir"), QStringLiteral("live"), false},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(p.press);
    remote.guestAction(p.target, p.value);
    EXPECT_EQ(onStage(), p.onStage);
  }
  const bool muted = guest.muted();
  remote.guestAction(seat, QStringLiteral("mute"));
  EXPECT_EQ(guest.muted(), !muted);

  remote.guestAction(seat, QStringLiteral("live"));
  ASSERT_TRUE(onStage());
  EXPECT_EQ(shell.liveGuestCount(), 1);
  shell.sendAllBackstage();
  EXPECT_FALSE(onStage());
  EXPECT_EQ(shell.liveGuestCount(), 0);
  center.removeGuest(&guest, false);
  EXPECT_TRUE(controlServer().services()->guestSeats().isEmpty());
}

// Without the maker's service (the default install) there are no guests: the
// control API lists no seats, and the phone's guest buttons press nothing. A
// process of its own, wired as the default install.
TEST(StudioWithoutGuests, TheControlListsNoSeatsAndThePhonesGuestButtonsPressNothing) {
  if (!wiredAsDefaultInstall()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLAVO_WIRING_DEFAULT_INSTALL"), QStringLiteral("1"));
    const ChildRun run = runTestsInChild("StudioWithoutGuests.*", env, QStringLiteral("PELLAVO_NO_GUESTS_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  wireStudioOnce();
  ASSERT_FALSE(wiredModels().guestsOn());
  EXPECT_TRUE(controlServer().services()->guestSeats().isEmpty());
  RemoteServices& remote = *phoneServer().services();
  for (const char* target : {"all", "1"}) {
    SCOPED_TRACE(target);
    remote.guestAction(QLatin1String(target), std::nullopt);
    remote.guestAction(QLatin1String(target), QStringLiteral("mute"));
  }
}

// When the application quits, the studio ends what it runs while the parts
// these feed still exist: a simulated camera's test pattern stops, the
// running interactions end, the screens' captures go, and the live window's
// panel, a widget, goes while the widgets still exist. A process of its own,
// since it quits.
TEST(StudioAtQuit, TheStudioEndsWhatItRunsWhenTheApplicationQuits) {
  if (!qEnvironmentVariableIsSet("PELLAVO_AT_QUIT_CHILD")) {
    const ChildRun run = runTestsInChild("StudioAtQuit.*", QProcessEnvironment::systemEnvironment(),
                                         QStringLiteral("PELLAVO_AT_QUIT_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  wireStudioOnce();
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  const StudioSwitcherSetup setup = studioSwitcherSetup(wiredModels());
  ASSERT_NE(setup.switcher.services, nullptr);
  const QString pattern = QStringLiteral("av:cikis-deseni");
  setup.switcher.services->startTestPattern(pattern, QStringLiteral("Deneme"), QStringLiteral("Kamera"), 0.3);
  ASSERT_TRUE(waitUntil([&] { return wiredModels().frames.latest(pattern).has_value(); }));
  TestInteraction installed;
  ASSERT_TRUE(installed.added);
  RemoteServices& remote = *wiredModels().remote->services();
  remote.pressInteraction(installed.id, std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return remote.runningInteractions().contains(installed.id); }));
  ASSERT_NE(wiredModels().held().screens.streams.get(), nullptr);
  LiveWidget& live = *wiredModels().liveWidget;
  wiredParts().neighbours.liveWidget->open();
  ASSERT_NE(live.panel(), nullptr);

  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QApplication::exec();
  EXPECT_TRUE(wiredModels().interactions.runs().isEmpty());
  EXPECT_EQ(wiredModels().held().screens.streams.get(), nullptr);
  EXPECT_EQ(live.panel(), nullptr);
  EXPECT_TRUE(waitUntil([&] { return !wiredModels().frames.latest(pattern).has_value(); }));
}

}  // namespace
}  // namespace pellavo::test
