// The seams the wiring fills for the go-live centre, the kit libraries and
// their previews, the settings and the review, each driven as the part behind
// it drives it and seen by what it makes happen in the studio: a chat
// reader's status goes, a value reaches the data sources, a kit is listed.

#include "app/engine/StudioModels.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ModelsWiring.h"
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
#include "test/support/WaitUntil.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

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
  const int revision = models.moments.revision();
  models.itemSettings.change(entry.id, speed.id, QJsonValue(0.9));
  EXPECT_TRUE(test::waitUntil([&] { return models.momentEngine.settingValues(moment) == wanted(0.9); }))
      << "the engine draws the moment with its former setting";
  EXPECT_TRUE(test::waitUntil([&] { return models.moments.revision() > revision; }))
      << "the shell did not hear of the change";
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

}  // namespace
}  // namespace pellavo
