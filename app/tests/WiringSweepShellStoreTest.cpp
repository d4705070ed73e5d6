// What the phone, the shell's parts and the store reach through the studio's
// wiring, each seen where a user would meet it: the mix, the page on the air,
// the chat card, the moderation's notice, the moments, the kit lists.

#include "app/content/RailSources.h"
#include "app/content/SideRail.h"
#include "app/content/StudioContent.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/AppIdentity.h"
#include "app/shell/Neighbours.h"
#include "app/tests/AccountMenuFixture.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/QuitWiring.h"
#include "app/wiring/ShellHeld.h"
#include "app/engine/StudioEngine.h"
#include "app/wiring/ShellWiring.h"
#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatHub.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "chat/overlay/LiveOverlay.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/views/DeckRailCell.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorOperations.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/inspector/EditorInspector.h"
#include "editor/inspector/InspectorFolds.h"
#include "editor/player/EditorPlayer.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "engine/switcher/CameraList.h"
#include "engine/switcher/Switcher.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "kits/lens/KitLensItem.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/transition/KitTransitionVideoFile.h"
#include "kits/page/PageLibrary.h"
#include "live/desk/LiveWidget.h"
#include "live/desk/LiveWidgetPanel.h"
#include "live/golive/LiveBroadcast.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveDestinations.h"
#include "live/golive/PlatformAccount.h"
#include "live/pageview/PageCenter.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "speech/captions/Captions.h"
#include "sources/wifi/WiFiNetworks.h"
#include "studio/stage/StageServices.h"
#include "studio/widgets/Palette.h"
#include "vision/tracking/FrameHistory.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "output/encoder/LiveEncoder.h"
#include "output/takes/Take.h"
#include "output/takes/TakeFormat.h"
#include "engine/recording/RecordCenter.h"
#include "platform/MediaClock.h"
#include "platform/StudioTasks.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/account/AccountRecords.h"
#include "platforms/account/views/AccountButton.h"
#include "platform/keychain/tests/KeychainStandIn.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "net/api/tests/LocalHttpServer.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/QuitSequence.h"
#include "support/SettingKey.h"
#include "test/support/ChildRun.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace pellavo {
namespace {

using test::wiredModels;
using test::wiredParts;

RemoteServices& phone() { return *wiredModels().remote->services(); }

class SweepShellStoreTest : public test::SwitcherTest {
 protected:
  static void SetUpTestSuite() { test::wireStudioOnce(); }
};

ChatMessage viewerLine(const QString& id, Platform platform) {
  ChatMessage m;
  m.id = id;
  m.platform = platform;
  m.author = QStringLiteral("Ece");
  m.text = QStringLiteral("Merhaba");
  m.time = QDateTime::currentDateTimeUtc();
  m.sender = QStringLiteral("u-") + id;
  return m;
}

// Twitch signed in with every moderation scope, Twitch being a stand-in on
// this machine that answers the routes a test gives it; the account and the
// endpoints are put back when it goes.
struct TwitchSignedIn {
  TwitchSignedIn() {
    const QList<QPair<QByteArray, QByteArray>> json{{"Content-Type", "application/json"}};
    twitch.route("/oauth2/validate",
                 {200,
                  R"({"client_id":"istemci","login":"kanal","user_id":"42","expires_in":3600,"scopes":[
                      "moderator:manage:chat_messages","moderator:manage:banned_users","channel:manage:moderators",
                      "user:write:chat"]})",
                  json, true});
    for (const auto& [key, value] : settings()) EXPECT_TRUE(Defaults::shared().set(QLatin1String(key), value).ok());
    usedAccount = account.useAccount();
    savedID = account.savedID();
    account.setUseAccount(true);
    account.setToken(OAuthToken{QStringLiteral("erişim"), std::nullopt, QDateTime::currentDateTimeUtc().addSecs(3600)});
    account.setSavedID(QStringLiteral("42"));
    (void)moderation.loadScopes();
    EXPECT_TRUE(test::waitUntil([&] { return moderation.running() == 0; }));
  }
  ~TwitchSignedIn() {
    EXPECT_TRUE(test::waitUntil([&] { return moderation.running() == 0; }));
    moderation.closeNotice();
    account.setToken(std::nullopt);
    account.setSavedID(savedID);
    account.setUseAccount(usedAccount);
    (void)moderation.loadScopes();
    EXPECT_TRUE(test::waitUntil([&] { return moderation.running() == 0; }));
    for (const auto& [key, value] : settings()) Defaults::shared().remove(QLatin1String(key));
  }
  std::vector<std::pair<const char*, QString>> settings() const {
    return {{"live.endpoint.twitchOAuth", twitch.url(QString()).toString()},
            {"live.endpoint.twitchHelix", twitch.url(QStringLiteral("/helix")).toString()},
            {"live.twitch.clientID", QStringLiteral("istemci")}};
  }
  // Whether Twitch was sent `method` on `path` (its query included).
  bool received(const QByteArray& method, const QByteArray& path) const {
    return std::any_of(twitch.requests().begin(), twitch.requests().end(),
                       [&](const testing::RecordedRequest& r) { return r.method == method && r.path == path; });
  }

  testing::LocalHttpServer twitch;
  PlatformAccount& account = wiredModels().live->destinations().account(Platform::twitch);
  ChatModeration& moderation = *wiredModels().live->services().moderation;
  bool usedAccount = false;
  std::optional<QString> savedID;
};

// The chat cards a take has logged so far, by their text, as a player reads them.
QStringList loggedCards(Take& take) {
  take.flushLog();
  QStringList cards;
  QFile log(take.folder() + QStringLiteral("/log.jsonl"));
  if (!log.open(QIODevice::ReadOnly)) return cards;
  for (const QByteArray& bytes : log.readAll().split('\n')) {
    if (bytes.trimmed().isEmpty()) continue;
    const auto line = TakeFormat::Line::fromJson(QJsonDocument::fromJson(bytes).object());
    if (line && line->k == QLatin1String("show") && line->show && line->show->op == QLatin1String("chat"))
      cards << line->show->text.value_or(QString());
  }
  return cards;
}

const AudioChannel* channel(const QString& id) {
  for (const AudioChannel* c : wiredModels().audio.channels())
    if (c->id == id) return c;
  return nullptr;
}

// The phone's mix controls move the studio's own mix: the master's level and
// mute, and one channel's level and mute.
TEST_F(SweepShellStoreTest, ThePhoneMovesTheStudiosMix) {
  AudioCenter& audio = wiredModels().audio;
  RemoteServices& remote = phone();
  const float gain = audio.masterGainDb();
  const bool muted = audio.masterMuted();
  remote.setMasterGainDb(-7.5f);
  EXPECT_FLOAT_EQ(audio.masterGainDb(), -7.5f);
  remote.setMasterMuted(!muted);
  EXPECT_EQ(audio.masterMuted(), !muted);
  remote.setMasterGainDb(gain);
  remote.setMasterMuted(muted);

  const QString id = QStringLiteral("av:telefon-karisim");
  audio.addSourceAudio(id, QStringLiteral("Kamera sesi"), std::make_shared<AudioInput>());
  ASSERT_NE(channel(id), nullptr);
  remote.setChannelGainDb(id, -12);
  EXPECT_FLOAT_EQ(channel(id)->settings().gainDb, -12);
  EXPECT_FALSE(channel(id)->settings().muted);
  remote.setChannelMuted(id, true);
  EXPECT_TRUE(channel(id)->settings().muted);
  EXPECT_FLOAT_EQ(channel(id)->settings().gainDb, -12);
  audio.removeSourceAudio(id);
}

// The phone's page button puts an installed page kit on the air and takes it
// off again.
TEST_F(SweepShellStoreTest, ThePhoneTogglesAnInstalledPage) {
  StudioModels& models = wiredModels();
  PageCenter& center = *models.pages;
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:sayfa/telefon");
  PageItem page;
  page.id = entry.id;
  page.title = QStringLiteral("Telefon");
  ASSERT_TRUE(models.pageKits.installItem(entry, page, false));
  ASSERT_FALSE(center.isOpen());
  phone().togglePage(entry.id);
  ASSERT_TRUE(center.isOpen());
  EXPECT_EQ(center.currentPage()->id, entry.id);
  phone().togglePage(entry.id);
  EXPECT_FALSE(center.isOpen());
  EXPECT_TRUE(models.kits.services.ports[QStringLiteral("page")].remove(entry.id));
}

// A line the phone highlights goes on the air as the chat card, once (not
// put on, taken off and put on again), and comes off with the highlight; a
// line the phone removes leaves the merged chat.
TEST_F(SweepShellStoreTest, ThePhonesHighlightIsTheChatCardOnTheAir) {
  ChatHub& chat = wiredModels().chat;
  LiveOverlay& overlay = wiredModels().overlay;
  const ChatMessage said = viewerLine(QStringLiteral("kick:kart"), Platform::kick);
  chat.post(said, true);
  ASSERT_FALSE(overlay.advance(MediaClock::now()).shown);
  phone().setHighlighted(said.id);
  const LiveOverlay::State on = overlay.advance(MediaClock::now());
  ASSERT_TRUE(on.shown);
  EXPECT_EQ(on.shown->msg.id, said.id);
  EXPECT_FALSE(on.leaving && on.leaving->msg.id == said.id) << "the card was taken off and put on again";
  phone().setHighlighted(std::nullopt);
  EXPECT_FALSE(overlay.advance(MediaClock::now()).shown);

  ASSERT_TRUE(phone().hasMessage(said.id));
  phone().removeMessage(said.id);
  EXPECT_FALSE(phone().hasMessage(said.id));
  EXPECT_TRUE(std::none_of(chat.messages().begin(), chat.messages().end(),
                           [&](const ChatMessage& m) { return m.id == said.id; }));
}

// The phone's moderation buttons reach the chat's moderation: on a line of a
// platform nobody signed in to, each says why in the moderation's notice,
// as the studio's own buttons do; and a line the phone writes with no chat
// to write into says why too.
TEST_F(SweepShellStoreTest, ThePhonesModerationButtonsAnswerInTheNotice) {
  ChatModeration& moderation = *wiredModels().live->services().moderation;
  ChatSender& sender = *wiredModels().live->services().sender;
  const ChatMessage line = viewerLine(QStringLiteral("kick:moderasyon"), Platform::kick);
  wiredModels().chat.post(line, true);
  ASSERT_NE(moderation.ability(Platform::kick), ChatModeration::Ability::ready);
  const struct {
    const char* button;
    std::function<void()> press;
  } buttons[] = {
      {"delete", [&] { phone().deleteMessage(line.id); }},
      {"time out", [&] { phone().sanction(line.id, 10, false); }},
      {"ban", [&] { phone().sanction(line.id, 0, true); }},
      {"moderator", [&] { phone().setModerator(line.id, true); }},
      {"write", [&] { phone().send(QStringLiteral("Selam")); }},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button);
    moderation.closeNotice();
    ASSERT_FALSE(moderation.notice());
    b.press();
    ASSERT_TRUE(moderation.notice());
    EXPECT_TRUE(moderation.notice()->failed);
    EXPECT_FALSE(moderation.notice()->text.isEmpty());
  }
  ASSERT_TRUE(sender.sendProblem());
  EXPECT_EQ(moderation.notice()->text, *sender.sendProblem());
  moderation.closeNotice();
  // A line the chat no longer holds is no one to act on.
  phone().removeMessage(line.id);
  phone().deleteMessage(line.id);
  EXPECT_FALSE(moderation.notice());
}

// With Twitch signed in, the phone's moderation buttons reach Twitch and the
// studio's chat follows once Twitch has agreed: a deleted line leaves the
// chat, a moderator is marked, a banned viewer's lines leave and the ban is
// undone from the notice's undo.
TEST_F(SweepShellStoreTest, ThePhoneModeratesATwitchViewerAndUndoesTheBan) {
  TwitchSignedIn signedIn;
  ASSERT_EQ(signedIn.moderation.ability(Platform::twitch), ChatModeration::Ability::ready);
  const QList<QPair<QByteArray, QByteArray>> json{{"Content-Type", "application/json"}};
  // The routes Twitch answers: a deletion, a moderator, a ban and the ban's undoing.
  const char* const agreed[] = {"/helix/moderation/chat?broadcaster_id=42&moderator_id=42&message_id=sil",
                                "/helix/moderation/moderators?broadcaster_id=42&user_id=u-tw-mod",
                                "/helix/moderation/bans?broadcaster_id=42&moderator_id=42",
                                "/helix/moderation/bans?broadcaster_id=42&moderator_id=42&user_id=u-tw-yasak"};
  for (const char* path : agreed) signedIn.twitch.route(path, {200, R"({"data":[]})", json, true});
  ChatHub& chat = wiredModels().chat;
  const auto holds = [&](const QString& id) { return phone().hasMessage(id); };
  const auto settled = [&] { return test::waitUntil([&] { return signedIn.moderation.running() == 0; }); };

  chat.post(viewerLine(QStringLiteral("tw-sil"), Platform::twitch), true);
  phone().deleteMessage(QStringLiteral("tw-sil"));
  ASSERT_TRUE(settled());
  EXPECT_TRUE(signedIn.received("DELETE", agreed[0]));
  EXPECT_FALSE(holds(QStringLiteral("tw-sil")));

  chat.post(viewerLine(QStringLiteral("tw-mod"), Platform::twitch), true);
  phone().setModerator(QStringLiteral("tw-mod"), true);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(signedIn.received("POST", agreed[1]));

  chat.post(viewerLine(QStringLiteral("tw-yasak"), Platform::twitch), true);
  phone().sanction(QStringLiteral("tw-yasak"), 10, true);
  ASSERT_TRUE(settled());
  const auto ban = std::find_if(signedIn.twitch.requests().begin(), signedIn.twitch.requests().end(),
                                [&](const testing::RecordedRequest& r) { return r.path == agreed[2]; });
  ASSERT_NE(ban, signedIn.twitch.requests().end());
  EXPECT_EQ(ban->method, "POST");
  // A ban, not a time-out: no duration.
  const QJsonObject data = QJsonDocument::fromJson(ban->body).object().value(QLatin1String("data")).toObject();
  EXPECT_EQ(data.value(QLatin1String("user_id")).toString(), QStringLiteral("u-tw-yasak"));
  EXPECT_FALSE(data.contains(QLatin1String("duration")));
  EXPECT_FALSE(holds(QStringLiteral("tw-yasak")));
  ASSERT_EQ(signedIn.moderation.recent().size(), 1);
  ASSERT_TRUE(phone().moderation().undo);
  phone().undoSanction(QUuid::fromString(*phone().moderation().undo));
  ASSERT_TRUE(settled());
  EXPECT_TRUE(signedIn.received("DELETE", agreed[3]));
  EXPECT_TRUE(signedIn.moderation.recent().isEmpty());
}

// The phone fires a moment, holds one under its own name and lets go of
// everything it holds at once, and sets the moments' volume.
TEST_F(SweepShellStoreTest, ThePhoneFiresHoldsAndReleasesMoments) {
  StudioModels& models = wiredModels();
  KitLibraryEntry fired;
  fired.id = QStringLiteral("lab.telefon-ates");
  Moment once;
  once.title = QStringLiteral("Ateş");
  models.momentLibrary.installLoaded(fired, once, false);
  KitLibraryEntry held;
  held.id = QStringLiteral("lab.telefon-tut");
  Moment hold;
  hold.title = QStringLiteral("Tut");
  hold.hold = Moment::Hold{};
  models.momentLibrary.installLoaded(held, hold, false);
  wiredParts().neighbours.moments->start();

  RemoteServices& remote = phone();
  remote.fireMoment(fired.id);
  EXPECT_TRUE(test::waitUntil([&] { return models.moments.lastFired() == fired.id; }));
  models.momentEngine.stop(fired.id);

  const QString holder = QStringLiteral("telefon:1");
  remote.holdMoment(held.id, true, holder);
  ASSERT_TRUE(test::waitUntil([&] { return remote.heldMoments().contains(held.id); }));
  remote.releaseHolder(QStringLiteral("telefon:"), MediaClock::now());
  EXPECT_TRUE(test::waitUntil([&] { return !remote.heldMoments().contains(held.id); }));

  const double volume = models.moments.volume();
  remote.setMomentsVolume(0.35);
  EXPECT_DOUBLE_EQ(models.moments.volume(), 0.35);
  EXPECT_DOUBLE_EQ(remote.momentsVolume(), 0.35);
  models.moments.setVolume(volume);
}

// The phone lists the installed lenses as the studio's pickers show them.
TEST_F(SweepShellStoreTest, ThePhoneListsTheInstalledLenses) {
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/telefon-mercek");
  KitLensItem lens;
  lens.lens.id = entry.id;
  lens.lens.title = QStringLiteral("Balık gözü");
  lens.lens.symbol = QStringLiteral("camera.aperture");
  lens.lens.tint = 0x3366FF;
  ASSERT_TRUE(wiredModels().lenses.installItem(entry, lens, false));
  const auto lenses = phone().lenses();
  const auto found = std::find_if(lenses.begin(), lenses.end(),
                                  [&](const RemoteServices::Lens& l) { return l.id == entry.id; });
  ASSERT_NE(found, lenses.end());
  EXPECT_EQ(found->title, lens.lens.title);
  EXPECT_EQ(found->symbol, lens.lens.symbol);
  EXPECT_EQ(found->tint, lens.lens.tint);
  (void)wiredModels().lenses.remove(entry.id);
}

// The settings' remote pane switches the phone server; the start task hands
// the server the studio's switcher; the side rail's deck cell is drawn over
// the server.
TEST_F(SweepShellStoreTest, TheSettingsTheStartAndTheRailReachThePhoneServer) {
  RemoteServer& server = *wiredModels().remote;
  RemoteServerServices& pane = *wiredModels().held().contents.settings.remote;
  const bool was = server.enabled();
  pane.setEnabled(!was);
  EXPECT_EQ(server.enabled(), !was);
  pane.setEnabled(was);
  EXPECT_EQ(server.enabled(), was);

  writeScenes({test::makeScene(QStringLiteral("Bir"))});
  start();
  SwitcherAdapter adapter(std::move(switcher));
  const QPointer<Switcher> before = server.sw;
  wiredParts().neighbours.remote->setSwitcher(&adapter);
  EXPECT_EQ(server.sw.data(), &adapter.switcher());
  server.sw = before;

  QWidget rail;
  ASSERT_TRUE(wiredModels().held().contents.deckCell);
  QWidget* cell = wiredModels().held().contents.deckCell(&rail);
  EXPECT_NE(qobject_cast<DeckRailCell*>(cell), nullptr);
}

// The phone's destination switches change the studio's account and what it
// stores: a destination enabled, and YouTube's layout, both and tall.
TEST_F(SweepShellStoreTest, ThePhoneEnablesADestinationAndSetsItsLayout) {
  PlatformAccount& youtube = wiredModels().live->destinations().account(Platform::youtube);
  const bool enabled = youtube.enabled();
  const bool dual = youtube.dual();
  const bool vertical = youtube.vertical();
  const auto stored = [] { return readSetting(Defaults::shared(), PlatformAccount::recordKey(Platform::youtube)); };
  const struct {
    bool enabled, dual, vertical;
  } cases[] = {{true, true, false}, {false, false, true}, {true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.enabled).arg(c.dual).arg(c.vertical).toStdString());
    phone().setPlatformEnabled(QStringLiteral("youtube"), c.enabled);
    phone().setPlatformLayout(QStringLiteral("youtube"), c.dual, c.vertical);
    EXPECT_EQ(youtube.enabled(), c.enabled);
    EXPECT_EQ(youtube.dual(), c.dual);
    EXPECT_EQ(youtube.vertical(), c.vertical);
    const QJsonObject record = stored();
    EXPECT_EQ(record.value(QLatin1String("enabled")).toBool(), c.enabled);
    EXPECT_EQ(record.value(QLatin1String("dual")).toBool(), c.dual);
    EXPECT_EQ(record.value(QLatin1String("vertical")).toBool(), c.vertical);
  }
  youtube.setEnabled(enabled);
  youtube.setDual(dual);
  youtube.setVertical(vertical);
}

// On a broadcast on the air, the phone adds a destination and takes one
// off: a typed destination whose address is no address is tried and fails
// where the engine fails it, and one that was never sent to leaves the
// broadcast's list.
TEST_F(SweepShellStoreTest, ThePhoneAddsAndTakesOffDestinationsOnTheAir) {
  LiveBroadcast& broadcast = wiredModels().live->broadcast();
  PlatformAccount& custom = wiredModels().live->destinations().account(Platform::custom);
  custom.setServer(QStringLiteral("adres değil"));
  custom.setKey(QStringLiteral("anahtar"));
  custom.setEnabled(true);
  broadcast.encoder = LiveEncoder::create({});
  LiveStatus twitch;
  twitch.text = QStringLiteral("Hazırlanıyor");
  broadcast.setStatus({{Platform::twitch, twitch}});
  broadcast.setPhase(LivePhase::live());

  phone().addDestination(QStringLiteral("custom"));
  EXPECT_TRUE(test::waitUntil([&] {
    const auto line = broadcast.status().find(Platform::custom);
    return line != broadcast.status().end() && line->second.failed && broadcast.changing().empty();
  }));
  EXPECT_FALSE(broadcast.publishers.count(Platform::custom));
  phone().removeDestination(QStringLiteral("twitch"));
  EXPECT_TRUE(test::waitUntil([&] { return !broadcast.status().count(Platform::twitch); }));

  broadcast.setPhase(LivePhase::idle());
  broadcast.encoder.reset();
  broadcast.setStatus({});
  custom.setEnabled(false);
  custom.setKey(QString());
  custom.setServer(QString());
}

// What the switcher asks of the studio's services lands in the studio: a
// camera's Wi-Fi network is kept with its password for the next time, a kit
// transition that reads past pictures keeps the frame history recording, and
// the captions listen while a scene holds a caption layer.
TEST_F(SweepShellStoreTest, TheSwitchersRequestsLandInTheStudio) {
  pellavo::testing::KeychainStandIn keychain;
  const StudioSwitcherSetup setup = studioSwitcherSetup(wiredModels());
  SwitcherServices& services = *setup.switcher.services;
  Defaults& defaults = wiredModels().defaults;
  const bool hadNetworks = defaults.contains(QStringLiteral("wifi.networks"));
  services.saveWiFiNetwork(QStringLiteral("Stüdyo ağı"), QStringLiteral("gizli-parola"));
  EXPECT_EQ(WiFiNetworks(defaults).password(QStringLiteral("Stüdyo ağı")), std::optional(QStringLiteral("gizli-parola")));
  EXPECT_EQ(WiFiNetworks(defaults).last(), std::optional(QStringLiteral("Stüdyo ağı")));
  if (!hadNetworks) {
    defaults.remove(QStringLiteral("wifi.networks"));
    defaults.remove(QStringLiteral("wifi.last"));
  }

  Captions& captions = wiredModels().captions;
  const bool layers = captions.hasLayers();
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    services.setFrameHistoryArmedForTransition(on);
    EXPECT_EQ(wiredModels().frameHistory.armedForTransition.load(), on);
    services.setCaptionLayers(on);
    EXPECT_EQ(captions.hasLayers(), on);
  }
  captions.setHasLayers(layers);
}

// The record button's "Saved" face opens the take in the studio's video
// editor; an item on the studio's editor clipboard, which every editor window
// shares, pastes into it, and the inspector's shut sections are the studio's.
TEST_F(SweepShellStoreTest, ASavedTakeOpensInTheEditorAndPastesTheSharedClipboard) {
  StudioModels& models = wiredModels();
  QTemporaryDir take;
  editortest::writeTake(take.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {104, 0}});
  ASSERT_TRUE(models.stageServices.openTake);
  EXPECT_TRUE(models.stageServices.openTake(take.path()));
  const std::unique_ptr<EditorWindow> opened(models.editorWindows.window(take.path()));
  ASSERT_NE(opened, nullptr);
  EditorDocument& doc = opened->document();
  ASSERT_FALSE(doc.edit().clips.empty());
  const size_t clips = doc.edit().clips.size();
  EditorEdit::Clip copied = doc.edit().clips.front();
  copied.id = QUuid::createUuid();
  models.editorClipboard = EditorClipboard{};
  models.editorClipboard.clips = {copied};
  doc.operations().pasteAtPlayhead();
  EXPECT_EQ(doc.edit().clips.size(), clips + 1);
  models.editorClipboard = EditorClipboard{};

  // An inspector section shut anywhere is shut in the open window too.
  const QString title = QStringLiteral("Bir bölüm");
  ASSERT_TRUE(models.editorFolds.isOpen(title));
  models.editorFolds.toggle(title);
  EXPECT_FALSE(opened->view().inspector().folds().isOpen(title));
  models.editorFolds.toggle(title);
}

// A transition kit's video, as the switcher hands it to the studio: primed
// while it waits for the next switch, its first frames are decoded ahead;
// dropped when the switcher stops using it, they are let go.
TEST_F(SweepShellStoreTest, TheSwitchersTransitionVideoIsPrimedAndLetGo) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("gecis.mp4"));
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=30,trim=end_frame=12", "-c:v",
                "libx264", "-pix_fmt", "yuv420p", path});
  ASSERT_TRUE(ffmpeg.waitForFinished(-1));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
  const std::shared_ptr<KitTransitionVideoFile> video = KitTransitionVideoFile::open(path);
  ASSERT_NE(video, nullptr);
  const StudioSwitcherSetup setup = studioSwitcherSetup(wiredModels());
  SwitcherServices& services = *setup.switcher.services;
  const int generation = video->liveState().generation;
  ASSERT_EQ(video->liveState().readyCount, 0);

  services.primeTransitionVideo(video);
  video->settle();
  const KitTransitionVideoFile::LiveState primed = video->liveState();
  EXPECT_GT(primed.generation, generation);
  EXPECT_GT(primed.readyCount, 0);

  services.resetTransitionVideo(video);
  video->settle();
  const KitTransitionVideoFile::LiveState dropped = video->liveState();
  EXPECT_GT(dropped.generation, primed.generation);
  EXPECT_EQ(dropped.readyCount, 0);
  EXPECT_EQ(dropped.headCount, 0);
}

// The floating live window knows the main window it is wired to: where it
// stands while it is shown, nothing while it is hidden or minimised; and its
// "show the studio" brings a minimised main window back.
TEST_F(SweepShellStoreTest, TheLiveWindowReadsAndBringsBackTheMainWindow) {
  // The live window's hooks keep the window for the rest of the process, as
  // they keep the studio's main window.
  auto* window = new QWidget;
  window->setGeometry(100, 120, 640, 400);
  wireMainWindow(wiredModels(), *window);
  LiveWidget& live = *wiredModels().liveWidget;
  EXPECT_FALSE(live.studioFrame().has_value());
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const std::optional<LiveWidgetPanel::Studio> shown = live.studioFrame();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->window, window->frameGeometry());
  EXPECT_TRUE(shown->rail.isNull());
  // With its side rail shown, the live window also keeps clear of the rail.
  writeScenes({test::makeScene(QStringLiteral("Bir"))});
  RailSources sources;
  auto* rail = new SideRail(start(), sources, window);
  rail->setGeometry(0, 0, SideRail::kWidth, 400);
  rail->show();
  const std::optional<LiveWidgetPanel::Studio> withRail = live.studioFrame();
  ASSERT_TRUE(withRail);
  EXPECT_EQ(withRail->rail, QRect(rail->mapToGlobal(QPoint(0, 0)), rail->size()));
  EXPECT_FALSE(withRail->rail.isNull());
  delete rail;
  window->showMinimized();
  ASSERT_TRUE(window->isMinimized());
  EXPECT_FALSE(live.studioFrame().has_value());
  live.showStudio();
  EXPECT_FALSE(window->isMinimized());
  window->hide();
}

// The studio's own switcher, once made, is the floating live window's: the
// shell opens the window over it and hears it open and close.
TEST_F(SweepShellStoreTest, TheMadeSwitcherIsTheLiveWindowsAndTheShellHearsIt) {
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  LiveWidgetModel& model = *wiredParts().neighbours.liveWidget;
  QSignalSpy told(&model, &Neighbour::changed);
  model.open();
  EXPECT_TRUE(wiredModels().liveWidget->isOpen());
  EXPECT_GE(told.count(), 1);
  const int opened = told.count();
  model.close();
  EXPECT_FALSE(wiredModels().liveWidget->isOpen());
  EXPECT_GT(told.count(), opened);
}

// An action camera added to the studio's own switcher starts its driver,
// whose reports reach the camera's card: a GoPro never paired and not plugged
// in asks to be plugged in; a DJI camera, whose driver needs the studio's
// stream receiver, finds none switched on.
TEST_F(SweepShellStoreTest, AnAddedActionCamerasDriverReportsOnItsCard) {
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  CameraList& cameras = static_cast<SwitcherAdapter&>(*made).switcher().cameraList();
  const auto card = [&](const char* kind) -> std::optional<CameraInfo> {
    for (const CameraInfo& c : cameras.cameras())
      if (c.id == QLatin1String(kind)) return c;
    return std::nullopt;
  };
  const struct {
    const char* kind;
    QString detail;
  } added[] = {{"gopro", localized("USB-C ile tak (webcam modu)")}, {"pocket", localized("Kamera kapalı")}};
  for (const auto& a : added) {
    SCOPED_TRACE(a.kind);
    cameras.addCamera(QLatin1String(a.kind));
    ASSERT_TRUE(card(a.kind));
    EXPECT_TRUE(test::waitUntil([&] { return card(a.kind) && card(a.kind)->detail == a.detail; }));
    cameras.removeCamera(QLatin1String(a.kind));
    EXPECT_FALSE(card(a.kind));
  }
}

// The chat card put on the air while the studio records goes into the take's
// log; once the take has ended, a card goes into no take.
TEST_F(SweepShellStoreTest, TheChatCardOnTheAirIsLoggedIntoTheRunningTakeOnly) {
  StudioModels& models = wiredModels();
  QTemporaryDir folder;
  const std::shared_ptr<Take> take =
      Take::init(folder.filePath(QStringLiteral("kart")), QStringLiteral("Deneme"), false, {1280, 720}, false);
  ASSERT_TRUE(take);
  const auto attach = models.record.attachTake();
  ASSERT_TRUE(attach);
  const std::function<void()> detach = attach(take);
  ChatMessage during = viewerLine(QStringLiteral("kick:kayitta"), Platform::kick);
  during.text = QStringLiteral("Kayıttayken");
  models.chat.setHighlighted(during);
  models.chat.setHighlighted(std::nullopt);
  EXPECT_EQ(loggedCards(*take), QStringList{during.text});
  ASSERT_TRUE(detach);
  detach();
  ChatMessage after = viewerLine(QStringLiteral("kick:sonra"), Platform::kick);
  after.text = QStringLiteral("Kayıttan sonra");
  models.chat.setHighlighted(after);
  models.chat.setHighlighted(std::nullopt);
  EXPECT_EQ(loggedCards(*take), QStringList{during.text});
  take->stop(0, [](const Result<QString>&) {});
}

// The kit library reads which kits the scenes came from in the studio's own
// switcher once it is made, and in none once it has gone.
TEST_F(SweepShellStoreTest, TheKitLibraryReadsTheMadeSwitchersScenes) {
  const std::function<std::optional<std::vector<SceneOrigin>>()>& origins =
      wiredModels().kits.services.sceneOrigins;
  {
    const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
    ASSERT_TRUE(made);
    Switcher& sw = static_cast<SwitcherAdapter&>(*made).switcher();
    ASSERT_TRUE(origins);
    std::vector<SceneOrigin> expected;
    for (const StudioScene& scene : sw.sceneList().scenes())
      if (scene.origin) expected.push_back(*scene.origin);
    EXPECT_EQ(origins(), std::optional(expected));
  }
  EXPECT_EQ(origins(), std::nullopt);
}

// The account tells the maker's service which build of the studio it is.
TEST_F(SweepShellStoreTest, TheAccountTellsTheServiceThisBuild) {
  EXPECT_EQ(wiredModels().account().appVersion(), appVersion());
  EXPECT_NE(appVersion(), QStringLiteral("0.0.0"));
}

// The settings' account button offers a reviewer the store's review queue in
// its menu, and a plain user none.
TEST_F(SweepShellStoreTest, TheSettingsAccountMenuOffersReviewersTheReviewQueue) {
  const auto& make = wiredModels().held().contents.settings.makeAccountButton;
  ASSERT_TRUE(make);
  QWidget parent;
  auto* button = qobject_cast<AccountButton*>(make(&parent));
  ASSERT_NE(button, nullptr);
  const struct {
    const char* role;
    bool offered;
  } users[] = {{"reviewer", true}, {"user", false}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.role);
    EXPECT_EQ(test::accountMenuAs(*button, QString::fromLatin1(u.role), &parent).reviewQueue != nullptr, u.offered);
  }
}

// The editor's shorts panel is laid over a recording with the studio's speech
// model and outside agents, its results views over a preview of its own that
// goes with the panel.
TEST_F(SweepShellStoreTest, TheShortsPanelHearsWithTheStudiosModelAndOwnsItsPreview) {
  StudioModels& models = wiredModels();
  QTemporaryDir take;
  editortest::writeTake(take.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {104, 0}});
  auto doc = EditorDocument::open(take.path(), models.editorLibraries);
  ASSERT_TRUE(doc);
  EditorPlayer player(*doc, models.frames);
  const auto& make = models.editorWindows.services().shortsPanel;
  ASSERT_TRUE(make);
  QWidget parent;
  auto* panel = qobject_cast<shorts::ShortsPanel*>(make(*doc, player, PanelTones{}, [] {}, &parent));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->environment().whisper, &models.captions.speechModel());
  EXPECT_EQ(panel->environment().agents, &models.agentSetup);
  EXPECT_TRUE(panel->environment().previewArea);
  const QPointer<ShortPreviewModel> preview = panel->findChild<ShortPreviewModel*>();
  ASSERT_FALSE(preview.isNull());
  delete panel;
  EXPECT_TRUE(preview.isNull());
}

// The user's quit ends the studio's long work (an agent's search, a long
// take's speech analysis): their tokens are cancelled, and work started after
// the quit is born cancelled. A process of its own: the quit is the
// process's one.
TEST(SweepShellStoreAtQuit, TheQuitCancelsTheStudiosLongWork) {
  if (!qEnvironmentVariableIsSet("PELLAVO_SWEEP_QUIT_CHILD")) {
    const test::ChildRun run = test::runTestsInChild("SweepShellStoreAtQuit.*", QProcessEnvironment::systemEnvironment(),
                                                     QStringLiteral("PELLAVO_SWEEP_QUIT_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  test::wireStudioOnce();
  QWidget mainWindow;
  wireQuit(wiredModels(), mainWindow);
  const TaskTokenPtr running = StudioTasks::shared().token();
  bool stopAsked = false;
  running->onCancel([&stopAsked] { stopAsked = true; });
  QuitSequence& quit = QuitSequence::shared();
  QTimer::singleShot(0, &quit, [&quit] { quit.request(QuitSequence::Way::user); });
  QCoreApplication::exec();
  EXPECT_TRUE(quit.finished());
  EXPECT_TRUE(running->cancelled());
  EXPECT_TRUE(stopAsked);
  EXPECT_TRUE(StudioTasks::shared().token()->cancelled());
}

}  // namespace
}  // namespace pellavo
