// The seams the wiring fills for the go-live centre, the kit libraries and
// their previews, the settings and the review, each driven as the part behind
// it drives it and seen by what it makes happen in the studio: a chat
// reader's status goes, a value reaches the data sources, a kit is listed.

#include "app/engine/StudioModels.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ModelsWiring.h"
#include "app/wiring/ReviewWiring.h"
#include "app/wiring/LiveSettingsLinks.h"
#include "app/crash/CrashReports.h"
#include "app/settings/ItemSettingsCard.h"
#include "app/settings/LiveSettings.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "live/desk/LiveWidget.h"
#include "app/shell/Neighbours.h"
#include "onair/interactions/InteractionCenter.h"
#include "app/wiring/KitLibraryWiring.h"
#include "kits/interactions/InteractionLibrary.h"
#include "chat/overlay/LiveOverlay.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/center/MomentCenter.h"
#include "speech/captions/Captions.h"
#include "vision/tracking/FrameHistory.h"
#include "engine/compositor/lab/LabBackgrounds.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackShader.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/overlays/interactions/lab/FocusLab.h"
#include "kits/previews/KitSheets.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "app/settings/SettingsServices.h"
#include "app/wiring/KitWiring.h"
#include "app/content/StudioContent.h"
#include "audio/sfx/ClipSamples.h"
#include "audio/sfx/SFX.h"
#include "editor/panels/EditorKitItems.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/library/KitSetting.h"
#include "kits/looks/LookLibrary.h"
#include "kits/moments/KitTracks.h"
#include "kits/moments/Moment.h"
#include "kits/moments/MomentOverlay.h"
#include "kits/page/PageLibrary.h"
#include "kits/previews/KitPreview.h"
#include "kits/transition/TransitionLibrary.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "vision/looks/Look.h"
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
#include "store/client/StoreCenter.h"
#include "store/review/ReviewCenter.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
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
// with its tint, a transition with its own length.
TEST_F(SweptSeamsTest, TheEditorsLibraryListsTheInstalledKitItems) {
  StudioModels& models = wiredModels();
  const EditorKitItems& items = models.editorKitItems;

  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:liste/an");
  Moment moment;
  moment.title = QStringLiteral("Liste anı");
  moment.symbol = QStringLiteral("star.fill");
  models.momentLibrary.installLoaded(entry, moment, false);
  entry.id = QStringLiteral("kit:liste/gorunum");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Liste görünümü");
  ASSERT_TRUE(models.looks.installItem(entry, look, false));
  entry.id = QStringLiteral("kit:liste/mercek");
  KitLensItem lens;
  lens.lens.id = entry.id;
  lens.lens.title = QStringLiteral("Liste merceği");
  lens.lens.symbol = QStringLiteral("camera.aperture");
  lens.lens.tint = 0x336699;
  ASSERT_TRUE(models.lenses.installItem(entry, lens, false));
  entry.id = QStringLiteral("kit:liste/gecis");
  KitTransitionItem transition;
  transition.id = entry.id;
  transition.title = QStringLiteral("Liste geçişi");
  transition.seconds = 1.5;
  ASSERT_TRUE(models.transitions.installItem(entry, transition, false));
  entry.id = QStringLiteral("kit:liste/sayfa");
  PageItem page;
  page.id = entry.id;
  page.title = QStringLiteral("Liste sayfası");
  page.symbol = QStringLiteral("doc.text");
  page.tint = 0xCC8800;
  ASSERT_TRUE(models.pageKits.installItem(entry, page, false));

  const struct {
    const char* name;
    const EditorKitItems::List& list;
    EditorKitItem expected;
  } cases[] = {
      {"a moment", items.moments, {QStringLiteral("kit:liste/an"), moment.title, moment.symbol, 0x9AA0A6, {}}},
      {"a look", items.looks, {look.id, look.title, {}, 0x9AA0A6, {}}},
      {"a lens", items.lenses, {lens.lens.id, lens.lens.title, lens.lens.symbol, 0x336699, {}}},
      {"a transition", items.transitions, {transition.id, transition.title, {}, 0x9AA0A6, 1.5}},
      {"a page", items.pages, {page.id, page.title, page.symbol, 0xCC8800, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<EditorKitItem> listed = EditorKitItems::read(c.list);
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const EditorKitItem& item) { return item.id == c.expected.id; });
    ASSERT_NE(found, listed.end()) << "not listed";
    EXPECT_EQ(*found, c.expected);
  }
  (void)models.momentLibrary.remove(QStringLiteral("kit:liste/an"));
  for (const QString& id : {look.id}) (void)models.looks.remove(id);
  (void)models.lenses.remove(lens.lens.id);
  (void)models.transitions.remove(transition.id);
  (void)models.pageKits.remove(page.id);
}

// The settings' transition list shows an installed kit transition with its
// package, its sound and its settings; removing it there takes it out of
// the studio's transitions; its sound plays when the switcher runs it.
TEST_F(SweptSeamsTest, TheSettingsListAndRemoveAnInstalledKitTransition) {
  StudioModels& models = wiredModels();
  const std::shared_ptr<TransitionKitServices> pane = models.held().contents.settings.transitionKits;
  ASSERT_TRUE(pane);
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:ayarlar/gecis");
  entry.origin.package = QStringLiteral("com.ornek.gecisler");
  KitTransitionItem transition;
  transition.id = entry.id;
  transition.title = QStringLiteral("Ayarlardaki geçiş");
  const std::vector<float> tone(4800, 0.25f);
  transition.clip = Clip{};
  transition.clip->id = QStringLiteral("gecis-sesi");
  transition.clip->samples = std::make_shared<const ClipSamples>(tone.data(), int64_t(tone.size()), tone.data(),
                                                                 int64_t(tone.size()));
  KitSetting speed;
  speed.id = QStringLiteral("hiz");
  KitSetting colour;
  colour.id = QStringLiteral("renk");
  colour.kind = KitSetting::Color{};
  colour.slot = 1;
  transition.settings = {speed, colour};
  ASSERT_TRUE(models.transitions.installItem(entry, transition, false));

  const std::vector<InstalledTransition> listed = pane->installed();
  const auto found = std::find_if(listed.begin(), listed.end(),
                                  [&](const InstalledTransition& row) { return row.id == entry.id; });
  ASSERT_NE(found, listed.end()) << "the installed transition is not listed";
  EXPECT_EQ(found->title, transition.title);
  EXPECT_EQ(found->origin, std::optional(entry.origin.package));
  EXPECT_TRUE(found->hasClip);
  EXPECT_EQ(found->settingsCount, 2);

  // Run by the switcher, the kit's sound plays among the program's effects.
  KitTransitionServices switcher(models.camera, models.transitions, models.itemSettings);
  SFX& sfx = SFX::shared();
  sfx.stop();
  const int playing = sfx.playingCount();
  TransitionKitRun run;
  run.id = entry.id;
  switcher.playTransitionClip(run, 0.5f);
  EXPECT_EQ(sfx.playingCount(), playing + 1) << "the transition's sound did not play";
  sfx.stop();

  pane->remove(entry.id);
  EXPECT_EQ(models.transitions.item(entry.id), nullptr) << "the removed transition is still installed";
}

// The kit modes draw a moment over a frame as the live engine draws it: each
// part of the drawing (its pose, the face it covers, its caption and that
// caption's colour from the moment's settings, its time and its level, which
// an overlay fades with) reaches the engine.
TEST_F(SweptSeamsTest, TheKitPreviewsDrawAMomentAsTheLiveEngineDoes) {
  StudioModels& models = wiredModels();
  const auto& drawMoment = models.kitPreviews.services.drawMoment;
  ASSERT_TRUE(drawMoment);
  constexpr int W = 320, H = 180;
  // Stripes, so that where the censor falls and how far the shake moves both show.
  Picture frame = Picture::color(PictureColor{0.1, 0.2, 0.8, 1}).cropped(RectF(0, 0, W, H));
  for (int x = 0; x < W; x += 40)
    frame = Picture::color(PictureColor{0.9, 0.3, 0.1, 1}).cropped(RectF(x, 0, 20, H)).compositedOver(frame);

  Moment moment;
  moment.id = QStringLiteral("kit:cizim/an");
  moment.stampStyle = StampStyle{};
  KitSetting colour;
  colour.id = QStringLiteral("yazi-rengi");
  colour.kind = KitSetting::Color{};
  colour.slot = 0;
  colour.drives = {KitDrive{QStringLiteral("text.color"), std::nullopt}};
  moment.settings = {colour};
  MomentOverlay::Sprite sprite;
  sprite.image = Picture::color(PictureColor{1, 1, 1, 1}).cropped(RectF(0, 0, 32, 32));
  sprite.size = 0.25;
  sprite.x = constantTrack(0.8);
  sprite.y = constantTrack(0.7);
  sprite.scale = constantTrack(1);
  sprite.rotate = constantTrack(0);
  sprite.opacity = constantTrack(1);
  moment.overlay = MomentOverlay{};
  moment.overlay->sprites = {sprite};

  KitPreviewServices::MomentDraw draw;
  draw.moment = &moment;
  draw.pose.gray = 0.4;
  draw.pose.censor = true;
  draw.pose.shake = 6;
  draw.pose.stampAlpha = 1;
  draw.time = 0.7;
  draw.level = 0.5;
  draw.focus = QPointF(0.2, 0.6);
  draw.size = QSizeF(0.2, 0.3);
  draw.text = QStringLiteral("Gol");
  draw.values = std::vector<float>(16, 0.f);
  draw.values[1] = 1;  // a green caption

  const auto asEngine = [&](const KitPreviewServices::MomentDraw& d) {
    MomentEngine::Engine::PoseInput input;
    input.pose = d.pose;
    input.face = MomentEngine::Face{d.focus, d.size};
    input.stamp = d.text;
    input.moment = d.moment;
    input.t = d.time;
    input.strength = d.level;
    input.values = d.values;
    return PictureRenderer().renderImage(models.momentEngine.renderPose(input, frame, W, H), RectF(0, 0, W, H));
  };
  const QImage expected = asEngine(draw);
  EXPECT_EQ(PictureRenderer().renderImage(drawMoment(draw, frame, W, H), RectF(0, 0, W, H)), expected);

  // Each part changes the picture, so that one left out would show above.
  const KitPreviewServices::MomentDraw plain;
  const struct {
    const char* name;
    std::function<void(KitPreviewServices::MomentDraw&)> without;
  } parts[] = {
      {"the pose", [&](auto& d) { d.pose = plain.pose; }},
      {"the face", [&](auto& d) { d.focus = QPointF(0.5, 0.55), d.size = QSizeF(0.2, 0.36); }},
      {"the caption", [&](auto& d) { d.text.reset(); }},
      {"the moment", [&](auto& d) { d.moment = nullptr; }},
      {"the time", [&](auto& d) { d.time = plain.time; }},
      {"the level", [&](auto& d) { d.level = plain.level; }},
      {"the settings' values", [&](auto& d) { d.values.clear(); }},
  };
  for (const auto& part : parts) {
    SCOPED_TRACE(part.name);
    KitPreviewServices::MomentDraw without = draw;
    part.without(without);
    EXPECT_NE(asEngine(without), expected);
  }
}

// Kit scenes read the background kits they name; a path that does not read
// is no background, not a crash.
TEST_F(SweptSeamsTest, AKitScenesBackgroundThatDoesNotReadIsNone) {
  const auto& load = wiredModels().kitPreviews.scenes.loadBackground;
  ASSERT_TRUE(load);
  QTemporaryDir folder;
  EXPECT_EQ(load(folder.filePath(QStringLiteral("paket/ogeler/yok.json"))), std::nullopt);
}

// The engine lab's background check draws the installed background kits of
// one pixel shader, with their colours, and no 3D one.
TEST_F(SweptSeamsTest, TheEngineLabChecksTheInstalledPixelBackgrounds) {
  StudioModels& models = wiredModels();
  const auto compiled = KitBackShader::compile(QStringLiteral(
      "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n"
      "  return float4(uv.x, uv.y, 0.5, 1.0);\n}\n"));
  const auto* shader = std::get_if<std::shared_ptr<const KitBackShader>>(&compiled);
  ASSERT_NE(shader, nullptr) << std::get<QString>(compiled).toStdString();
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:lab/piksel");
  KitBackgroundItem pixels;
  pixels.id = entry.id;
  pixels.shader = *shader;
  pixels.base = RGBA{0.1, 0.2, 0.3, 1};
  pixels.accent = RGBA{0.9, 0.5, 0.1, 1};
  ASSERT_TRUE(models.backgrounds.installItem(entry, pixels, false));
  KitLibraryEntry threeEntry;
  threeEntry.id = QStringLiteral("kit:lab/uc-boyut");
  KitBackgroundItem three = pixels;
  three.id = threeEntry.id;
  three.three = KitBackgroundThree{};
  ASSERT_TRUE(models.backgrounds.installItem(threeEntry, three, false));

  const LabBackgroundServices lab = labBackgroundServices(models.backgrounds);
  ASSERT_TRUE(lab.plainShaderKits);
  const std::vector<LabBackgroundServices::Kit> kits = lab.plainShaderKits();
  const auto listed = [&](const QString& id) {
    return std::find_if(kits.begin(), kits.end(), [&](const auto& kit) { return kit.id == id; });
  };
  const auto found = listed(entry.id);
  ASSERT_NE(found, kits.end()) << "the pixel background is not checked";
  EXPECT_EQ(found->base, pixels.base);
  EXPECT_EQ(found->accent, pixels.accent);
  EXPECT_EQ(listed(threeEntry.id), kits.end()) << "a 3D background is drawn by no pixel shader";
  (void)models.backgrounds.remove(entry.id);
  (void)models.backgrounds.remove(threeEntry.id);
}

// The interactions' focus lab shows an interaction's preview sheet, each
// frame with its caption.
TEST_F(SweptSeamsTest, TheFocusLabShowsAnInteractionsPreviewSheet) {
  const KitPreviews& previews = wiredModels().kitPreviews;
  const interaction::FocusLabSheets sheets = focusLabSheets(previews);
  ASSERT_TRUE(sheets.sheet);
  const interaction::InteractionItem item = interaction::testing::testItem(QStringLiteral("kit:odak/sayac"));
  const QString source = interaction::testing::countingScript();
  const std::vector<CaptionedPicture> drawn = KitSheets::interactionSheet(previews, item, source).pictures;
  ASSERT_FALSE(drawn.empty()) << "the sheet draws nothing for the lab to show";
  const std::vector<std::pair<QString, Picture>> shown = sheets.sheet(item, source);
  ASSERT_EQ(shown.size(), drawn.size());
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].first, drawn[i].caption);
}

// What the moment centre sets reaches the parts that act on it: the
// captions keep recognising for phrases, the effects play at the volume and
// where chosen, the frame history keeps past frames.
TEST_F(SweptSeamsTest, TheMomentCentresSettingsReachTheCaptionsEffectsAndFrames) {
  StudioModels& models = wiredModels();
  const MomentCenter::Services& links = models.moments.services();
  Captions& captions = models.captions;
  SFX& sfx = SFX::shared();
  FrameHistory& history = FrameHistory::shared();
  const float volume = sfx.volume.load();
  const struct {
    const char* name;
    std::function<void(bool)> set;
    std::function<bool()> seen;
  } roads[] = {
      {"the captions' phrase listening", links.triggerListening, [&] { return captions.triggerListening(); }},
      {"the effects' local listening", links.playLocally, [&] { return sfx.playLocally.load(); }},
      {"the frame history", links.armFrameHistory, [&] { return history.armed.load(); }},
      {"the effects' volume", links.effectVolume ? std::function<void(bool)>([&](bool on) { links.effectVolume(on ? 0.25f : 0.75f); })
                                                 : std::function<void(bool)>(),
       [&] { return sfx.volume.load() == 0.25f; }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_TRUE(road.set);
    const bool was = road.seen();
    for (const bool on : {!was, was}) {
      road.set(on);
      EXPECT_EQ(road.seen(), on);
    }
  }
  sfx.volume.store(volume);
}

// The overlay tells the moment centre of each alert it shows on air (the
// centre, once the shell starts it, plays the moment bound to its event).
TEST_F(SweptSeamsTest, TheOverlayTellsTheMomentCentreOfEachAlertShown) {
  StudioModels& models = wiredModels();
  const auto& alertShown = models.moments.services().alertShown;
  ASSERT_TRUE(alertShown);
  std::vector<QString> told;
  alertShown([&told](const ChatMessage& message) { told.push_back(message.id); });

  ChatMessage follow;
  follow.id = QStringLiteral("tw-uyari-takip");
  follow.platform = Platform::twitch;
  follow.author = QStringLiteral("Yeni Takipçi");
  follow.kind = ChatMessage::Follow{};
  follow.time = QDateTime::currentDateTime();
  LiveOverlay& overlay = models.overlay;
  overlay.pushAlert(follow);
  // The overlay's own clock, far past every alert queued before: each frame
  // ends the alert playing and shows the next, the follow last.
  const Picture frame = Picture::color(PictureColor{0, 0, 0, 1}).cropped(RectF(0, 0, 64, 36));
  for (double now = 1e7; overlay.queuedAlerts() > 0; now += 600) (void)overlay.composite(frame, 64, 36, now);
  overlay.setOnAlertShown({});
  ASSERT_FALSE(told.empty()) << "the centre heard of no alert";
  EXPECT_EQ(told.back(), follow.id);
}

// A kit item's setting changed in the settings reaches the moment engine,
// which draws the moment with it, and the moment centre's revision, which the
// shell's buttons follow.
TEST_F(SweptSeamsTest, AnItemsSettingChangedReachesTheMomentEngine) {
  StudioModels& models = wiredModels();
  KitLibraryEntry entry;
  entry.id = QStringLiteral("lab.ayarli-an");
  Moment moment;
  moment.title = QStringLiteral("Ayarlı an");
  KitSetting speed;
  speed.id = QStringLiteral("hiz");
  speed.kind = KitSetting::Slider{0, 1};
  speed.number = 0.2;
  moment.settings = {speed};
  moment = models.momentLibrary.installLoaded(entry, moment, false);
  const auto wanted = [&](double value) {
    const KitSet set = KitSetting::shaderValues(moment.settings, QJsonObject{{speed.id, value}});
    return std::vector<float>(set.begin(), set.end());
  };
  ASSERT_NE(models.momentEngine.settingValues(moment), wanted(0.9)) << "the value would change nothing";
  // The install's own revision raise, queued, lands first.
  QCoreApplication::sendPostedEvents(&models.moments, QEvent::MetaCall);
  const int revision = models.moments.revision();
  models.itemSettings.change(entry.id, speed.id, QJsonValue(0.9));
  EXPECT_TRUE(test::waitUntil([&] { return models.momentEngine.settingValues(moment) == wanted(0.9); }))
      << "the engine draws the moment with its former setting";
  // Raised in the same call that handed the engine its values.
  EXPECT_GT(models.moments.revision(), revision) << "the shell did not hear of the change";
  models.itemSettings.clear(entry.id);
}

// A moment an interaction fires plays as a click on it does.
TEST_F(SweptSeamsTest, AMomentAnInteractionFiresPlays) {
  StudioModels& models = wiredModels();
  const auto& fire = models.interactions.services().fireMoment;
  ASSERT_TRUE(fire);
  KitLibraryEntry entry;
  entry.id = QStringLiteral("lab.etkilesim-ani");
  Moment moment;
  moment.title = QStringLiteral("Etkileşim anı");
  models.momentLibrary.installLoaded(entry, moment, false);
  fire(entry.id);
  EXPECT_TRUE(test::waitUntil([&] { return models.momentEngine.playingID() == entry.id; }))
      << "the interaction's moment did not play";
  models.momentEngine.stop(entry.id);
}

// Once the moment centre has gone, the looks and the interactions, which end
// after it, report their changes to it no more.
TEST_F(SweptSeamsTest, TheLooksAndInteractionsStopReportingToAMomentCentreThatWent) {
  QTemporaryDir root;
  LookLibrary looks(root.filePath(QStringLiteral("gorunumler")));
  interaction::InteractionLibrary interactions(root.filePath(QStringLiteral("etkilesimler")));
  int told = 0;
  looks.setOnChange([&told] { ++told; });
  interactions.onChange = [&told] { ++told; };
  const StudioModels::Makers makers = studioModelMakers();
  ASSERT_TRUE(makers.unhookMoments);
  makers.unhookMoments(looks, interactions);

  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:sonra/gorunum");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Sonraki görünüm");
  ASSERT_TRUE(looks.installItem(entry, look, false));
  entry.id = QStringLiteral("kit:sonra/etkilesim");
  ASSERT_TRUE(interactions.installItem(
      entry, interaction::InstalledInteraction{interaction::testing::testItem(entry.id), QString()}, false));
  EXPECT_EQ(told, 0) << "a change reached the centre that went";
}

// The draft tools check a cube and a background's shader as the studio will
// run them: a pixel shader as one, a strands shader as the other, and what
// does not read as a refusal, not a crash.
TEST_F(SweptSeamsTest, TheDraftToolsCheckCubesAndBackgroundShaders) {
  const KitLibraryServices& s = wiredModels().kits.services;
  ASSERT_TRUE(s.parseCube);
  ASSERT_TRUE(s.compileBackground);
  QString cube = QStringLiteral("LUT_3D_SIZE 2\n");
  for (int i = 0; i < 8; ++i) cube += QStringLiteral("%1 %2 %3\n").arg(i & 1).arg((i >> 1) & 1).arg((i >> 2) & 1);
  const Result<int> read = s.parseCube(cube);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, 2);
  EXPECT_FALSE(s.parseCube(QStringLiteral("bu bir küp değil")).ok());

  const QString pixels = QStringLiteral(
      "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n"
      "  return float4(uv.x, uv.y, 0.5, 1.0);\n}\n");
  const QString strands = QStringLiteral(
      "KitPoint point(int v, int i, KitMesh k) {\n"
      "  float2 corner = float2(float(v % 2), float(v / 2)) * 2.0 - 1.0;\n"
      "  KitPoint q;\n  q.pos = corner * (1.5 / k.size);\n  q.a = float4(1.0);\n  q.b = float4(0.0);\n  return q;\n}\n"
      "float4 light(float4 a, float4 b, KitMesh k) { return a * 400.0; }\n"
      "float3 finish(float3 light, float3 glow1, float3 glow2, float3 glow3, float2 uv, float2 px, KitMesh k) {\n"
      "  return float3(glow1.r, glow2.r, glow3.r);\n}\n");
  const struct {
    const char* name;
    QString source;
    bool strands;
    bool compiles;
  } cases[] = {
      {"a pixel shader", pixels, false, true},
      {"a strands shader", strands, true, true},
      {"a broken pixel shader", QStringLiteral("float4 background( {"), false, false},
      {"a broken strands shader", QStringLiteral("KitPoint point( {"), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<bool> compiled = s.compileBackground(c.source, c.strands);
    EXPECT_EQ(compiled.ok(), c.compiles) << (compiled.ok() ? QString() : compiled.failure().message).toStdString();
  }
}

// An item removed through its kit library leaves it, is logged, and, for the
// kinds the moment centre lists, raises its revision at once.
TEST_F(SweptSeamsTest, AnItemRemovedThroughItsKitLibraryIsLoggedAndRevised) {
  StudioModels& models = wiredModels();
  KitLibraryServices& s = models.kits.services;
  KitLibraryEntry entry;
  const struct {
    const char* kind;
    QString id;
    std::function<bool(const KitLibraryEntry&)> install;
    std::function<bool(const QString&)> installed;
    QString logged;
    bool revised;
  } cases[] = {
      {"background", QStringLiteral("kit:kaldir/arka"),
       [&](const KitLibraryEntry& e) {
         KitBackgroundItem item;
         item.id = e.id;
         return models.backgrounds.installItem(e, item, false) != nullptr;
       },
       [&](const QString& id) { return models.backgrounds.item(id) != nullptr; }, QStringLiteral("[arka plan] kaldırıldı: "),
       true},
      {"look", QStringLiteral("kit:kaldir/gorunum"),
       [&](const KitLibraryEntry& e) {
         Look look;
         look.id = e.id;
         return models.looks.installItem(e, look, false) != nullptr;
       },
       [&](const QString& id) { return models.looks.item(id).has_value(); }, QStringLiteral("[görünüm] kaldırıldı: "), false},
      {"moment", QStringLiteral("lab.kaldirilan-an"),
       [&](const KitLibraryEntry& e) {
         Moment moment;
         moment.title = QStringLiteral("Kaldırılan an");
         models.momentLibrary.installLoaded(e, moment, false);
         return true;
       },
       [&](const QString& id) { return models.momentLibrary.moment(id).has_value(); }, QString(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    entry.id = c.id;
    ASSERT_TRUE(c.install(entry));
    ASSERT_TRUE(c.installed(c.id));
    const int revision = models.moments.revision();
    test::LogCapture log;
    EXPECT_TRUE(s.ports[QString::fromLatin1(c.kind)].remove(c.id));
    EXPECT_FALSE(c.installed(c.id)) << "still installed";
    if (c.revised) EXPECT_GT(models.moments.revision(), revision) << "the moment centre's lists are stale";
    if (!c.logged.isEmpty()) EXPECT_TRUE(log.contains(c.logged + c.id));
  }

  // A moment entry whose document does not read installs nothing.
  QTemporaryDir folder;
  entry.id = QStringLiteral("kit:okunmayan/an");
  entry.folder = folder.path();
  entry.origin.item = QStringLiteral("ogeler/yok.json");
  EXPECT_EQ(s.ports[QStringLiteral("moment")].install(entry, false), std::nullopt);

  ASSERT_TRUE(s.raiseRevision);
  const int revision = models.moments.revision();
  s.raiseRevision();
  EXPECT_GT(models.moments.revision(), revision);
}

// A kit moment added from a package takes the stream events nothing else
// plays, and the data sources a package names join the studio's; a package
// scene that does not read is refused.
TEST_F(SweptSeamsTest, APackagesMomentEventsDataSourcesAndScenesReachTheStudio) {
  StudioModels& models = wiredModels();
  KitLibraryServices& s = models.kits.services;
  ASSERT_TRUE(s.assignFreeEvents);
  MomentTriggers& triggers = models.momentTriggers;
  const bool transient = std::exchange(triggers.transient, true);
  const std::map<StreamEvent, QString> map = triggers.map();
  triggers.setMap({});
  const QString id = QStringLiteral("kit:paket/takip-ani");
  EXPECT_EQ(s.assignFreeEvents(id, {QStringLiteral("follow"), QStringLiteral("olmayan-olay")}),
            QStringList{QStringLiteral("follow")});
  EXPECT_EQ(triggers.map(), (std::map<StreamEvent, QString>{{StreamEvent::follow, id}}));
  triggers.setMap(map);
  triggers.transient = transient;

  ASSERT_TRUE(s.addDataSource);
  const DataSource source{QUuid::createUuid(), QStringLiteral("paketverisi"), QStringLiteral("http://127.0.0.1:9/veri"), 600};
  s.addDataSource(source);
  const QList<DataSource>& sources = models.data.sources();
  EXPECT_TRUE(std::find(sources.begin(), sources.end(), source) != sources.end()) << "the package's source is not added";
  models.data.remove(source.id);

  ASSERT_TRUE(s.readScene);
  QTemporaryDir folder;
  EXPECT_FALSE(s.readScene(folder.path(), QStringLiteral("sahneler/yok.json"), {}, std::nullopt).ok());
}

// Once the studio's switcher runs, the kit library lists the drafts on disk.
TEST_F(SweptSeamsTest, TheKitLibraryListsTheDraftsOnceTheSwitcherRuns) {
  KitLibrary& kits = wiredModels().kits;
  const auto origins = kits.services.sceneOrigins;
  auto made = KitLibrary::createDraft({QStringLiteral("Açılış Taslağı"), QString(), QStringLiteral("Açılış"), {},
                                       QStringLiteral("tr"), std::nullopt, std::nullopt});
  ASSERT_TRUE(made.ok());
  const auto listed = [&] {
    for (const KitLibrary::Package& p : kits.packages())
      if (p.dir == made->second) return true;
    return false;
  };
  ASSERT_FALSE(listed());
  attachKitLibrary(kits, start());
  EXPECT_TRUE(test::waitUntil(listed)) << "the draft on disk is not listed";
  kits.services.sceneOrigins = origins;
}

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
