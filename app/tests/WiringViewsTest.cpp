// Views that the studio's wiring hands its services: the new-scene gallery
// over the kit library and the studio's own layouts, the plan sheet over the guest rooms, the go-live
// window's guests tab over the guest centre, and the routes and link between
// the stage, the settings and the go-live window.

#include "agent/views/AgentChatPanel.h"
#include "editor/document/EditorLibraries.h"
#include "app/content/SectionPages.h"
#include "app/engine/StudioModels.h"
#include "app/settings/SettingsRoute.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/LiveWiring.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorSnapshot.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/window/VideoEditorWindows.h"
#include "shorts/engine/ShortsCenter.h"
#include "speech/captions/Captions.h"
#include "kits/library/ItemSettings.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "editor/panels/EditorEffects.h"
#include "editor/panels/EffectTile.h"
#include "editor/panels/HoverVideo.h"
#include "net/api/tests/LocalHttpServer.h"
#include "studio/widgets/Palette.h"
#include "test/support/WaitUntil.h"
#include "guests/model/GuestCenter.h"
#include "guests/views/GuestDoorPanel.h"
#include "guests/views/GuestSection.h"
#include "guests/views/KnockRow.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitManifest.h"
#include "live/desk/LiveWidget.h"
#include "platforms/feeds/StreamPlans.h"
#include "live/golive/LiveCenter.h"
#include "live/planning/PlanPanel.h"
#include "live/planning/PlanSheet.h"
#include "live/window/StudioLiveWindow.h"
#include "store/marketplace/views/MarketplaceView.h"
#include "store/marketplace/views/MyCreationsView.h"
#include "store/views/StoreFront.h"
#include "store/views/StoreNavigation.h"
#include "studio/sidepanel/LiveRoute.h"
#include "studio/stage/StageServices.h"
#include "studio/stage/LiveLink.h"
#include "support/Localized.h"
#include "support/Version.h"
#include "studio/sceneslibrary/SceneTemplates.h"
#include "studio/sceneslibrary/ScenesView.h"
#include "studio/sceneslibrary/TemplateGallery.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "app/wiring/KitKindRegistry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace pellavo::test {
namespace {

class StudioViewsTest : public SwitcherTest {
 protected:
  static void SetUpTestSuite() { wireStudioOnce(); }
};

TEST_F(StudioViewsTest, TheNewSceneGalleryListsTheKitDraftsScenes) {
  auto made = KitLibrary::createDraft({QStringLiteral("Galeri"), QString(), QStringLiteral("Ada"), {},
                                       QStringLiteral("tr"), std::nullopt, std::nullopt}, registeredKitKinds());
  ASSERT_TRUE(made.ok());
  const QString path = made->second + QStringLiteral("/scenes/sahne.json");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"name":"Sahne"})");
  file.close();
  KitManifest manifest = made->first;
  KitManifest::Item item;
  item.type = QStringLiteral("scene");
  item.path = QStringLiteral("scenes/sahne.json");
  item.title = QStringLiteral("Kapak Sahnesi");
  item.cameras = 1;
  manifest.contents = {item};
  ASSERT_TRUE(KitManifest::writeIntegrity(manifest, made->second, registeredKitKinds()).ok());

  SceneTemplateSource& source = *test::wiredModels().sceneTemplates.source;
  source.reload();
  const std::vector<TemplateChoice> choices = templateChoices(source);
  const auto found = std::find_if(choices.begin(), choices.end(), [](const TemplateChoice& c) {
    return c.item.title == QLatin1String("Kapak Sahnesi");
  });
  ASSERT_NE(found, choices.end());
  EXPECT_EQ(found->package.title, QStringLiteral("Galeri"));
  EXPECT_EQ(found->item.cameras, std::optional(1));
}

// A layouts kit got from the store is offered once however often the
// gallery opens, under its manifest's id and its titles in every language it
// names, and one of its layouts, picked, makes a scene in the studio.
TEST_F(StudioViewsTest, TheNewSceneGalleryOffersAStoreKitsLayoutsOnceAndAddsThem) {
  const std::vector<KitLibrary::Listed> shipped = KitLibrary::scanBuiltIn();
  ASSERT_FALSE(shipped.empty());
  const QString folder = KitLibrary::rootURL() + QStringLiteral("/store/magaza-duzenler");
  std::filesystem::remove_all(folder.toStdString());
  ASSERT_TRUE(QDir().mkpath(folder));
  std::filesystem::copy(shipped.front().second.toStdString(), folder.toStdString(),
                        std::filesystem::copy_options::recursive);
  KitManifest manifest = shipped.front().first;
  manifest.id = QStringLiteral("store.magaza-duzenler");
  manifest.origin = {QStringLiteral("store"), QStringLiteral("magaza-duzenler"), std::nullopt};
  ASSERT_TRUE(manifest.locales && !manifest.locales->empty());
  ASSERT_TRUE(KitManifest::writeIntegrity(manifest, folder, registeredKitKinds()).ok());

  SceneTemplateSource& source = *test::wiredModels().sceneTemplates.source;
  source.reload();
  source.reload();
  std::vector<TemplatePackage> offered;
  for (TemplatePackage& p : source.storeInstalled())
    if (p.id == manifest.id) offered.push_back(std::move(p));
  ASSERT_EQ(offered.size(), 1u);
  const TemplatePackage& package = offered.front();
  for (const auto& [language, texts] : *manifest.locales) {
    SCOPED_TRACE(language.toStdString());
    EXPECT_EQ(package.localeTitles.value(language), texts.title.value_or(QString()));
  }

  Switcher& sw = start();
  ASSERT_FALSE(package.items.empty());
  const TemplateAdded added = source.add(package.items.front(), package, sw);
  EXPECT_EQ(added.error, std::nullopt);
  ASSERT_TRUE(added.added);
  const auto& scenes = sw.sceneList().scenes();
  EXPECT_TRUE(std::any_of(scenes.begin(), scenes.end(), [&](const auto& scene) { return scene.id == *added.added; }));

  std::filesystem::remove_all(folder.toStdString());
  source.reload();
}

// With no store to reach, New Scene offers the studio's own layouts in the
// running language, and each makes a scene whose layers draw: every picture
// layer shows what its source sends, every text its words.
TEST_F(StudioViewsTest, TheStudiosOwnLayoutsAreOfferedOfflineAndMakeScenesThatDraw) {
  cameras.connected = {CameraDevice{QStringLiteral("av:kamera"), QStringLiteral("kamera"), QStringLiteral("Kamera"),
                                    CameraDevice::Kind::external}};
  Switcher& sw = start();
  // Shipped as the store ships packages: every file as its digest says, for this studio's version.
  const std::vector<KitLibrary::Listed> shipped = KitLibrary::scanBuiltIn();
  ASSERT_FALSE(shipped.empty());
  for (const auto& [manifest, folder] : shipped) {
    EXPECT_TRUE(KitManifest::isIntact(manifest, folder, registeredKitKinds())) << folder.toStdString();
    EXPECT_FALSE(isVersionLower(kitAppVersion(), manifest.requirements.app)) << folder.toStdString();
  }
  const QStringList english{"Talk", "Side by Side with a Guest", "Screen with a Corner Camera"};
  const QStringList turkish{"Sohbet", "Konukla Yan Yana", "Ekran ve Köşede Kamera"};
  for (const auto& [language, titles] : {std::pair{QStringLiteral("en"), english}, std::pair{QStringLiteral("tr"), turkish}}) {
    forTesting::setRunningLanguage(language);
    ScenesView view(sw, test::wiredModels().sceneTemplates.source.get());
    view.openGallery();
    ASSERT_TRUE(view.gallery());
    const QStringList shown = view.gallery()->cardTitles();
    EXPECT_EQ(shown.mid(1, 3), titles) << language.toStdString();
    for (const QString& title : titles) EXPECT_EQ(shown.count(title), 1) << title.toStdString();
  }

  SceneRenderer renderer{test::wiredModels().renderer};
  PictureRenderer pictures(WorkingSpace::srgb, 1);
  constexpr int kW = 1280, kH = 720;
  const QList<QColor> colours{QColor(40, 200, 60), QColor(60, 80, 230), QColor(230, 160, 30)};
  for (int i = 0; i < turkish.size(); ++i) {
    SCOPED_TRACE(turkish[i].toStdString());
    ScenesView view(sw, test::wiredModels().sceneTemplates.source.get());
    view.openGallery();
    TemplateGallery* gallery = view.gallery();
    ASSERT_TRUE(gallery);
    gallery->choose(size_t(i));
    ASSERT_FALSE(view.gallery()) << gallery->footerText().toStdString();
    const auto made = std::find_if(sw.sceneList().scenes().begin(), sw.sceneList().scenes().end(),
                                   [&](const StudioScene& s) { return s.id == sw.editingSceneID(); });
    ASSERT_NE(made, sw.sceneList().scenes().end());
    const StudioScene scene = *made;
    EXPECT_EQ(scene.name, turkish[i]);

    // Each source gets a picture of its own colour.
    QHash<QString, QColor> fed;
    for (const Layer& layer : scene.layers) {
      const std::optional<QString> source = layer.sourceID();
      if (!source || fed.contains(*source)) continue;
      ASSERT_FALSE(source->isEmpty()) << layer.name.toStdString();
      const QColor colour = colours[fed.size() % colours.size()];
      PixelBufferRef picture = PixelBuffer::make(64, 36, PixelFormat::bgra);
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) {
          uint8_t* px = picture->row(y) + 4 * x;
          px[0] = uint8_t(colour.blue()), px[1] = uint8_t(colour.green()), px[2] = uint8_t(colour.red()), px[3] = 255;
        }
      test::wiredModels().frames.put(picture, *source);
      fed.insert(*source, colour);
    }
    EXPECT_FALSE(fed.isEmpty());
    const double now = clock.now();
    (void)pictures.renderImage(renderer.render(scene, false, kW, kH, now), RectF{0, 0, kW, kH});
    const QImage frame =
        pictures.renderImage(renderer.render(scene, false, kW, kH, now + 1), RectF{0, 0, kW, kH}).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(frame.isNull());
    const auto share = [&](const NRect& r, const std::function<bool(QColor)>& matches) {
      int hits = 0, all = 0;
      for (int y = int(r.y * kH); y < int((r.y + r.h) * kH); ++y)
        for (int x = int(r.x * kW); x < int((r.x + r.w) * kW); ++x, ++all)
          if (x >= 0 && y >= 0 && x < kW && y < kH && matches(frame.pixelColor(x, y))) ++hits;
      return all ? double(hits) / all : 0.0;
    };
    for (const Layer& layer : scene.layers) {
      SCOPED_TRACE(layer.name.toStdString());
      if (const auto source = layer.sourceID()) {
        const QColor want = fed.value(*source);
        const auto near = [&](QColor c) {
          return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 40;
        };
        // Texts and a corner camera may lie over part of a picture, never over most of it.
        EXPECT_GT(share(layer.frame, near), 0.5);
      } else if (layer.kind.as<LayerKind::Text>()) {
        // Light grey words on a dark plate, whatever picture lies under it.
        EXPECT_GT(share(layer.frame, [](QColor c) { return c.lightness() > 170 && c.hslSaturation() < 60; }), 0.02);
      }
    }
    for (const QString& source : fed.keys()) test::wiredModels().frames.remove(source);
  }
}

TEST_F(StudioViewsTest, ThePlanSheetOffersTheGuestInvitation) {
  GuestCenter* guests = wiredModels().guestsOn() ? wiredModels().guests.get() : nullptr;
  PlanSheet sheet(std::nullopt, wiredModels().streamPlans, *wiredModels().live, [] {},
                  studioPlanningServices(guests, guests ? &wiredModels().account() : nullptr).sheet());
  EXPECT_TRUE(sheet.guestBoxShown());
}

TEST_F(StudioViewsTest, TheLiveWindowsGuestsTabShowsTheGuestsAndCountsTheKnocks) {
  Switcher& sw = start();
  std::unique_ptr<LiveCenterView> view(
      makeLiveCenterView(*wiredModels().live, wiredModels().liveRoute, studioLiveWindow(wiredModels()), &sw, {}, true,
                         nullptr));
  LiveInspector& inspector = *view->inspector();
  view->setTab(InspectorTab::guests);
  ASSERT_NE(inspector.pane(), nullptr);
  EXPECT_EQ(inspector.pane()->objectName(), QStringLiteral("guestsPane"));
  EXPECT_EQ(inspector.pane()->findChild<QLabel*>(QStringLiteral("guestsUnavailable")), nullptr);
  auto* section = inspector.pane()->findChild<GuestSection*>();
  ASSERT_NE(section, nullptr);
  // What the section's notices and talk button remember goes to the studio's settings.
  EXPECT_EQ(section->parts().defaults, &wiredModels().defaults);

  // A knock at the door shows in the pane and in the tab's count at once.
  GuestCenter& gc = *wiredModels().guests;
  const int before = int(gc.guests().size() + gc.door().knocks().size());
  gc.door().knock(QStringLiteral("oda"), QStringLiteral("kapidaki"), QJsonObject{{"name", "Selin"}});
  ASSERT_EQ(int(gc.door().knocks().size() + gc.guests().size()), before + 1);
  EXPECT_TRUE(inspector.segments().contains(localized("Konuklar · %lld", before + 1)))
      << inspector.segments().join('|').toStdString();
  section->rebuild();
  ASSERT_NE(section->content(), nullptr);
  EXPECT_EQ(section->content()->findChildren<KnockRow*>().size(), gc.door().knocks().size());
  gc.door().removeKnock(QStringLiteral("kapidaki"));
  EXPECT_TRUE(inspector.segments().contains(before > 0 ? localized("Konuklar · %lld", before) : localized("Konuklar")));
}

// What the stage asks reaches the screens the studio makes over the same models.
TEST_F(StudioViewsTest, TheStagesRequestsReachTheSettingsAndTheLiveWindow) {
  StudioModels& models = test::wiredModels();
  const SidePanelServices& sidePanel = models.stageServices.sidePanel;
  sidePanel.setSettingsPane(QStringLiteral("moments"));
  EXPECT_EQ(models.settingsRoute.pane(), SettingsPane::moments);

  Switcher& sw = start();
  std::unique_ptr<LiveCenterView> view(
      makeLiveCenterView(*models.live, models.liveRoute, studioLiveWindow(models), &sw, {}, true, nullptr));
  view->show();
  view->setTab(InspectorTab::details);
  sidePanel.routeToGuests();
  EXPECT_EQ(view->tab(), InspectorTab::guests);
  EXPECT_FALSE(models.liveRoute.guests()) << "the open window took the request";

  // A format picked on the stage is the go-live engine's, and the other way round.
  const OutputFormat before = models.live->format();
  const OutputFormat other = before == OutputFormat::tall ? OutputFormat::wide : OutputFormat::tall;
  models.stageLink.setFormat(other);
  EXPECT_EQ(models.live->format(), other);
  models.live->setFormat(before);
  EXPECT_EQ(models.stageLink.format(), before);
}

// The windows over the go-live engine and the guests are made with them.
TEST_F(StudioViewsTest, TheWindowsOverTheModelsAreMadeWithThem) {
  StudioModels& models = test::wiredModels();
  EXPECT_NE(models.liveWidget, nullptr);
  EXPECT_NE(models.planPanels, nullptr);
  EXPECT_NE(models.pages, nullptr);
  if (!test::wiredAsDefaultInstall()) EXPECT_NE(models.guestDoor, nullptr);
}

TEST_F(StudioViewsTest, TheStoreSectionShowsTheStoreWithTheAgentChatBesideTheUsersCreations) {
  Switcher& sw = start();
  QWidget parent;
  auto* market = qobject_cast<MarketplaceView*>(test::wiredModels().held().contents.sections.make(AppSection::market, sw, &parent));
  ASSERT_NE(market, nullptr);
  parent.resize(1400, 900);
  parent.show();
  StoreNavigation& nav = market->navigation();
  nav.select(StoreRoute::discover());
  nav.select(StoreRoute::mine());
  ASSERT_NE(market->mine(), nullptr);
  EXPECT_NE(market->mine()->chatColumn()->findChild<AgentChatPanel*>(), nullptr);
  // A list named while the store is on screen is where the store goes at its next showing, once.
  MarketRoute& route = test::wiredModels().marketRoute;
  route.pending = StoreRoute::category(QStringLiteral("etkilesimler"));
  EXPECT_EQ(nav.current(), StoreRoute::mine());
  market->hide();
  market->show();
  EXPECT_EQ(nav.current(), StoreRoute::category(QStringLiteral("etkilesimler")));
  EXPECT_FALSE(route.pending.has_value());
  nav.select(StoreRoute::mine());
}

// A store moment's tile in the editor's effects library shows its panel of
// the store's preview sheet, fetched by the store's picture loader from the
// store's address (here a picture server on this computer).
TEST_F(StudioViewsTest, AStoreEffectsTileShowsTheStoresPicture) {
  QImage sheet(QSize(400, 300), QImage::Format_RGB32);
  sheet.fill(Qt::blue);
  QImage panel(QSize(100, 135), QImage::Format_RGB32);
  panel.fill(Qt::red);
  {
    QPainter p(&sheet);
    p.drawImage(QPoint(300, 0), panel);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  sheet.save(&buffer, "PNG");
  testing::LocalHttpServer server;
  server.route("/onizleme.png", {200, bytes, {{"Content-Type", "image/png"}}, true});

  QTemporaryDir take;
  editortest::writeTake(take.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {104, 0}});
  auto doc = EditorDocument::open(take.path(), wiredModels().editorLibraries);
  ASSERT_TRUE(doc);
  EditorEffects::Tile tile;
  tile.id = QStringLiteral("kit:dukkan.an/alkis");
  tile.kind = EditorEffects::Kind::moment;
  tile.title = QStringLiteral("Alkış");
  tile.preview = server.url(QStringLiteral("/onizleme.png")).toString();
  tile.sheet = true;
  tile.storeItem = QStringLiteral("alkis-1");
  tile.symbol = QStringLiteral("sparkles");
  EditorEffects& effects = test::wiredModels().editorEffects;
  ASSERT_TRUE(effects.hasStore()) << "the studio gives the library its store";
  HoverVideo hover;
  EffectTile view(tile, *doc, PanelTones{}, effects, hover);
  view.resize(96, view.heightForWidth(96));
  const auto centre = [&view] { return view.grab().toImage().pixelColor(48, 48); };
  // Red: the sheet's panel; blue: the whole sheet; the tile's own fill until the download ends.
  const QColor empty = centre();
  EXPECT_TRUE(waitUntil([&] { return centre() != empty; }));
  const QColor shown = centre();
  EXPECT_GT(shown.red(), 200) << shown.name().toStdString();
  EXPECT_LT(shown.blue(), 60) << "one panel of the sheet, not the whole sheet: " << shown.name().toStdString();
}

// An edit's shorts search in the captions' language; with "Detect" the
// short's captions take the interface's own until Whisper tells the spoken one.
TEST_F(StudioViewsTest, AnEditsShortsSearchAndCaptionInTheCaptionsLanguage) {
  QTemporaryDir take;
  editortest::writeTake(take.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {104, 0}});
  auto doc = EditorDocument::open(take.path(), wiredModels().editorLibraries);
  ASSERT_TRUE(doc);
  VideoEditorWindows& windows = wiredModels().editorWindows;
  const VideoEditorWindows::Services& editor = windows.services();
  ASSERT_TRUE(editor.canFindShorts);
  (void)editor.canFindShorts(*doc);
  shorts::ShortsCenter& center = shorts::shortsCenter(*doc, wiredModels().defaults, wiredModels().agentSetup, wiredModels().shortsChoices);
  ASSERT_TRUE(center.speechSide.language);
  ASSERT_TRUE(center.captionLanguage);
  // It hears with the studio's speech model: Whisper's tools, which can tell a file's language, not the offline ones.
  ASSERT_TRUE(center.speechSide.tools);
  EXPECT_TRUE(center.speechSide.tools().whisperLanguage);
  ASSERT_TRUE(center.speechSide.modelBusy);
  EXPECT_EQ(center.speechSide.modelBusy(), shorts::ShortsCenter::SpeechSide::busy(wiredModels().whisper));
  // A made short opens in the studio's editor windows.
  ASSERT_TRUE(center.openFolder);
  center.openFolder(take.path());
  const std::unique_ptr<EditorWindow> opened(windows.window(take.path()));
  EXPECT_NE(opened, nullptr);
  Captions& captions = wiredModels().captions;
  const QString was = captions.language();
  const QString detect = Captions::detectLanguage();
  const struct {
    QString spoken, search, caption;
  } cases[] = {
      {QStringLiteral("en"), QStringLiteral("en"), QStringLiteral("en")},
      {QStringLiteral("tr"), QStringLiteral("tr"), QStringLiteral("tr")},
      {detect, detect, Captions::defaultLanguage(appLanguage())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spoken.toStdString());
    captions.setLanguage(c.spoken);
    ASSERT_EQ(captions.language(), c.spoken);
    EXPECT_EQ(center.speechSide.language(), c.search);
    EXPECT_EQ(center.captionLanguage(), c.caption);
  }
  EXPECT_NE(Captions::defaultLanguage(appLanguage()), detect);
  captions.setLanguage(was);
}

// A take that recorded no moment configuration plays its moments in the
// editor as the user has set them now: a kit moment's setting, and its sound
// switched off.
TEST_F(StudioViewsTest, AnEditOfATakeWithoutItsMomentSetupPlaysTheUsersMomentSettings) {
  KitSetting strength;
  strength.id = QStringLiteral("guc");
  strength.name = QStringLiteral("Güç");
  strength.number = 0.5;
  Moment moment;
  moment.title = QStringLiteral("Alkış");
  moment.settings = {strength};
  KitLibraryEntry entry;
  entry.id = MomentLibrary::itemID(QStringLiteral("deneme.an"), QStringLiteral("moments/alkis.json"));
  const QString id = wiredModels().momentLibrary.installLoaded(entry, moment, false).id;
  ItemSettings& stored = wiredModels().itemSettings;
  stored.set(id, QStringLiteral("guc"), QJsonValue(0.9));
  stored.set(id, QStringLiteral("#sound"), QJsonValue(false));

  QTemporaryDir take;
  editortest::writeTake(take.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {104, 0}});
  auto doc = EditorDocument::open(take.path(), wiredModels().editorLibraries);
  ASSERT_TRUE(doc);
  const std::optional<MomentEngine::Config> config = doc->snapshot()->momentConfig;
  ASSERT_TRUE(config);
  ASSERT_TRUE(config->sets.count(id));
  ASSERT_FALSE(config->sets.at(id).empty());
  EXPECT_NEAR(config->sets.at(id)[0], 0.9, 1e-6);
  EXPECT_EQ(config->muted, std::vector<QString>{id});

  // The sound on again: no moment is muted.
  stored.set(id, QStringLiteral("#sound"), std::nullopt);
  EXPECT_TRUE(doc->snapshot()->momentConfig->muted.empty());
  stored.set(id, QStringLiteral("guc"), std::nullopt);
  (void)wiredModels().momentLibrary.remove(id);
}

}  // namespace
}  // namespace pellavo::test
