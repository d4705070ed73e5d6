// The seams the studio's wiring fills for the scene editor and the video
// editor, each driven as the editor drives it and seen by what its user
// meets: the kits it names, lists and runs, its layer editors and guest rows.

#include "agent/chat/AgentChat.h"
#include "app/content/StudioContent.h"
#include "app/engine/StudioModels.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/Neighbours.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ChatWiring.h"
#include "app/wiring/InteractionWiring.h"
#include "app/settings/InteractionSettings.h"
#include "app/settings/ItemSettingsCard.h"
#include "live/golive/LiveBroadcast.h"
#include "app/wiring/QuitWiring.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/UnderLock.h"
#include "chat/editor/ChatLayerEditor.h"
#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "control/api/ControlServer.h"
#include "editor/document/EditorLibraries.h"
#include "editor/render/EditorRendererServices.h"
#include "engine/compositor/KitTransition.h"
#include "engine/frames/FrameStore.h"
#include "engine/recording/RecordCenter.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/switcher/Switcher.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "guests/model/Guest.h"
#include "guests/model/GuestCenter.h"
#include "guests/model/GuestDoor.h"
#include "guests/views/GuestDoorPanel.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/background/editor/BackgroundEditor.h"
#include "kits/background/editor/MotionBackgroundEditor.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitSetting.h"
#include "kits/looks/LookLibrary.h"
#include "kits/moments/Moment.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "kits/transition/TransitionLibrary.h"
#include "kits/validation/KitReport.h"
#include "live/desk/LiveMeter.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveDestinations.h"
#include "live/golive/PlatformAccount.h"
#include "live/pageview/PageViewScene.h"
#include "live/window/LiveWindowLinks.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/views/MomentRow.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreeLayerEditor.h"
#include "onair/three/views/ThreePicker.h"
#include "output/takes/Take.h"
#include "output/takes/TakeFormat.h"
#include "platform/picture/PixelBuffer.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/screen/guard/SecretGuard.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/views/CaptionLayerEditor.h"
#include "studio/sceneeditor/EditorViews.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "support/QuitSequence.h"
#include "test/support/ChildRun.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"
#include "vision/looks/Look.h"
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace pellavo {
namespace {

using test::wiredModels;

class EditorSeamEffectsTest : public test::SwitcherTest {
 protected:
  static void SetUpTestSuite() { test::wireStudioOnce(); }
};

// A scene saved with an official look's former id names that look by its
// title in the editor; an id never official names none.
TEST_F(EditorSeamEffectsTest, TheEditorNamesAnOfficialLookByItsFormerId) {
  const auto& looks = wiredModels().sceneEdits.looks;
  ASSERT_TRUE(looks);
  const auto& titles = Look::officialTitles();
  ASSERT_FALSE(titles.empty());
  for (const auto& [old, title] : titles) EXPECT_EQ(looks->legacyTitle(old), title) << old.toStdString();
  EXPECT_EQ(looks->legacyTitle(QStringLiteral("hic-olmamis")), std::nullopt);
}

// The editor shows an installed moment as the studio plays it: its title,
// symbol and length, how it is held, and whether it changes the voice or
// plays a sound; a moment not installed shows as missing.
TEST_F(EditorSeamEffectsTest, TheEditorShowsAnInstalledMomentsFacts) {
  StudioModels& models = wiredModels();
  const EditorLibraries::Lookup& facts = models.editorLibraries.moment;
  ASSERT_TRUE(facts);
  const struct {
    const char* name;
    bool held, voice, sound;
  } cases[] = {{"a plain moment", false, false, false}, {"held, with a voice and a sound", true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KitLibraryEntry entry;
    entry.id = c.held ? QStringLiteral("lab.bilgi-tutulan") : QStringLiteral("lab.bilgi-duz");
    Moment moment;
    moment.title = QStringLiteral("Bilgi anı");
    moment.symbol = QStringLiteral("sparkles");
    moment.duration = 3.5;
    if (c.held) moment.hold = Moment::Hold{0.25, 1.5, std::nullopt};
    if (c.voice) moment.voice = VoiceFX::Settings{};
    if (c.sound) {
      moment.clip = Clip{};
      moment.clip->id = QStringLiteral("ses");
    }
    models.momentLibrary.installLoaded(entry, moment, false);
    const std::optional<EditorLibraries::Facts> seen = facts(entry.id);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, moment.title);
    EXPECT_EQ(seen->symbol, moment.symbol);
    EXPECT_EQ(seen->duration, 3.5);
    EXPECT_EQ(seen->hold.has_value(), c.held);
    if (c.held && seen->hold) {
      EXPECT_EQ(seen->hold->attack, 0.25);
      EXPECT_EQ(seen->hold->release, 1.5);
    }
    EXPECT_EQ(seen->voice, c.voice ? std::optional<QString>(entry.id) : std::nullopt);
    EXPECT_EQ(seen->sound, c.sound ? std::optional<QString>(entry.id) : std::nullopt);
  }
  EXPECT_EQ(facts(QStringLiteral("lab.hic-kurulmamis")), std::nullopt);
}

// The editor names an installed look, lens or transition as the studio
// shows it (a lens with its symbol, a transition with its length), and one
// not installed as missing.
TEST_F(EditorSeamEffectsTest, TheEditorNamesInstalledLooksLensesAndTransitions) {
  StudioModels& models = wiredModels();
  const EditorLibraries& libraries = models.editorLibraries;
  ASSERT_TRUE(libraries.look);
  ASSERT_TRUE(libraries.lens);
  ASSERT_TRUE(libraries.transition);

  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/soluk");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Soluk");
  look.grade = [](LookRGB c) { return LookRGB{c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f}; };
  ASSERT_TRUE(models.looks.installItem(entry, look, false));
  std::optional<EditorLibraries::Facts> seen = libraries.look(entry.id);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->title, look.title);

  entry.id = QStringLiteral("kit:kutu/mercek");
  KitLensItem lens;
  lens.lens.id = entry.id;
  lens.lens.title = QStringLiteral("Mercek");
  lens.lens.symbol = QStringLiteral("camera.aperture");
  ASSERT_TRUE(models.lenses.installItem(entry, lens, false));
  seen = libraries.lens(entry.id);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->title, lens.lens.title);
  EXPECT_EQ(seen->symbol, lens.lens.symbol);

  entry.id = QStringLiteral("kit:kutu/gecis");
  KitTransitionItem transition;
  transition.id = entry.id;
  transition.title = QStringLiteral("Geçiş");
  transition.seconds = 1.25;
  ASSERT_TRUE(models.transitions.installItem(entry, transition, false));
  seen = libraries.transition(entry.id);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->title, transition.title);
  EXPECT_EQ(seen->duration, 1.25);

  for (const EditorLibraries::Lookup* lookup : {&libraries.look, &libraries.lens, &libraries.transition})
    EXPECT_EQ((*lookup)(QStringLiteral("kit:yok/hic")), std::nullopt);
}

// The scene inspector offers the installed backgrounds with their
// documents; the editor's renderer plays no transition that is not installed.
TEST_F(EditorSeamEffectsTest, TheEditorListsInstalledBackgroundsAndPlaysOnlyInstalledTransitions) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.editorLibraries.backgrounds);
  QTemporaryDir package;
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/zemin");
  entry.folder = package.path();
  entry.origin.item = QStringLiteral("backgrounds/zemin.json");
  KitBackgroundItem item;
  item.id = entry.id;
  item.title = QStringLiteral("Zemin");
  ASSERT_TRUE(models.backgrounds.installItem(entry, item, false));
  const auto listed = models.editorLibraries.backgrounds();
  const auto found = std::find_if(listed.begin(), listed.end(),
                                  [&](const EditorLibraries::BackgroundKit& k) { return k.id == entry.id; });
  ASSERT_NE(found, listed.end()) << "the installed background is not offered";
  EXPECT_EQ(found->title, item.title);
  EXPECT_EQ(found->documentPath, models.backgrounds.documentPath(entry.id));
  EXPECT_TRUE(found->documentPath);

  ASSERT_TRUE(models.editorRenderer.transition);
  EXPECT_FALSE(models.editorRenderer.transition(QStringLiteral("kit:yok/gecis")));
}

// The editor's renderer runs an installed kit transition as the switcher
// would: its kernel, progress curve and past tracks, and its settings' values
// (the authored default here); one without a kernel it does not run.
TEST_F(EditorSeamEffectsTest, TheEditorRunsAnInstalledKitTransitionAsTheSwitcherWould) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.editorRenderer.transition);
  const QJsonArray settings{QJsonObject{{"id", "hiz"}, {"type", "slider"}, {"name", QStringLiteral("Hız")},
                                        {"min", 0}, {"max", 1}, {"default", 0.25}},
                            QJsonObject{{"id", "yazi"}, {"type", "text"}, {"name", QStringLiteral("Yazı")},
                                        {"default", QStringLiteral("Merhaba")}}};
  KitObject object(QJsonObject{{"settings", settings}}, QString(), std::make_shared<KitReport>());
  KitTransitionItem item;
  item.id = QStringLiteral("kit:kutu/cekirdekli");
  item.title = QStringLiteral("Çekirdekli");
  item.settings = KitSetting::validate(object, std::nullopt, KitSetting::Limits::plain());
  ASSERT_EQ(item.settings.size(), 2u);
  item.shader = std::make_shared<KitTransition>();
  item.p = {0.1f, 0.2f, 0.3f, 0.4f};
  item.past = {std::nullopt, std::nullopt};
  KitLibraryEntry entry;
  entry.id = item.id;
  ASSERT_TRUE(models.transitions.installItem(entry, item, false));
  const auto pieces = models.editorRenderer.transition(item.id);
  ASSERT_TRUE(pieces);
  EXPECT_EQ(pieces->shader, item.shader);
  EXPECT_EQ(pieces->p, item.p);
  EXPECT_EQ(pieces->past.size(), 2u);
  ASSERT_FALSE(pieces->settings.empty());
  EXPECT_FLOAT_EQ(pieces->settings[0], 0.25f);
  ASSERT_TRUE(pieces->text);
  EXPECT_EQ(pieces->text->text, QStringLiteral("Merhaba"));
  (void)models.transitions.remove(item.id);

  item.id = QStringLiteral("kit:kutu/cekirdeksiz");
  item.shader = nullptr;
  entry.id = item.id;
  ASSERT_TRUE(models.transitions.installItem(entry, item, false));
  EXPECT_FALSE(models.editorRenderer.transition(item.id));
  (void)models.transitions.remove(item.id);
}

// A caption layer on the canvas has something to show while the sample
// captions run, between their sentences too, and nothing otherwise.
TEST_F(EditorSeamEffectsTest, ACaptionLayerShowsWhileTheSampleCaptionsRun) {
  StudioModels& models = wiredModels();
  const auto& captions = models.sceneEditor.canvas.captions;
  ASSERT_TRUE(captions);
  ASSERT_FALSE(models.captionDemo.running());
  EXPECT_FALSE(captions()) << "nothing said yet";
  models.captionDemo.start();
  EXPECT_TRUE(captions());
  models.captionFeed.clear(true);
  EXPECT_TRUE(captions()) << "a pause between sample sentences hides the layer";
  models.captionDemo.stop();
  models.captionFeed.clear(true);
}

// The scene inspector's background tiles follow the installed backgrounds:
// at once when the kits change, and when the editor is asked to read again.
TEST_F(EditorSeamEffectsTest, TheBackgroundTilesFollowTheInstalledBackgrounds) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.sceneEditor.views.backgroundEditor);
  Background background;
  const EditorViews::BackgroundSection section = models.sceneEditor.views.backgroundEditor(
      start(), [&background] { return background; }, [&background](const Background& b) { background = b; });
  ASSERT_NE(section.view, nullptr);
  const std::unique_ptr<QWidget> view(section.view);
  auto* editor = qobject_cast<BackgroundEditor*>(section.view);
  ASSERT_NE(editor, nullptr);
  editor->selectTab(BackgroundEditor::Tab::motion);
  const auto tiles = [&] { return editor->motionEditor()->tileViews().size(); };
  const size_t before = tiles();

  QTemporaryDir package;
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/karo");
  entry.folder = package.path();
  entry.origin.item = QStringLiteral("backgrounds/karo.json");
  KitBackgroundItem item;
  item.id = entry.id;
  item.title = QStringLiteral("Karo");
  ASSERT_TRUE(models.backgrounds.installItem(entry, item, false));
  emit models.moments.revisionChanged();
  EXPECT_EQ(tiles(), before + 1) << "a kit change left the tiles as they were";

  (void)models.backgrounds.remove(entry.id);
  ASSERT_TRUE(section.refresh);
  section.refresh();
  EXPECT_EQ(tiles(), before) << "reading again left the removed background's tile";
}

// The scene editor's guest rows name the guest let into each seat, and no
// one for a seat nobody holds.
TEST_F(EditorSeamEffectsTest, TheEditorsGuestRowsNameTheGuestInEachSeat) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.guestsOn());
  GuestCenter& center = *models.guests;
  ASSERT_TRUE(center.door().admit(QStringLiteral("konuk-adli"), QStringLiteral("oda"), QStringLiteral("Ayşe"),
                                  QStringLiteral("ayse"), {}, {}));
  Guest& guest = *center.guest(QStringLiteral("konuk-adli"));
  EXPECT_EQ(models.sceneEdits.guestName(guest.slot), QStringLiteral("Ayşe"));
  EXPECT_EQ(models.sceneEdits.guestName(guest.slot + 1), std::nullopt);
  center.removeGuest(&guest, false);
  EXPECT_EQ(models.sceneEdits.guestName(guest.slot), std::nullopt);
}

// Without the maker's service there are no guests, and the guest rows name
// no one. A process of its own, wired as the default install.
TEST(SeamEffectsWithoutGuests, TheEditorsGuestRowsNameNoOne) {
  if (!test::wiredAsDefaultInstall()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLAVO_WIRING_DEFAULT_INSTALL"), QStringLiteral("1"));
    const test::ChildRun run =
        test::runTestsInChild("SeamEffectsWithoutGuests.*", env, QStringLiteral("PELLAVO_SEAM_NO_GUESTS_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  test::wireStudioOnce();
  ASSERT_FALSE(wiredModels().guests);
  for (const int seat : {0, 1, 2}) EXPECT_EQ(wiredModels().sceneEdits.guestName(seat), std::nullopt);
}

// The layer inspector shows a chat layer's, a 3D layer's and a caption
// layer's own editor, and none of them for another layer.
TEST_F(EditorSeamEffectsTest, TheLayerInspectorShowsEachContentLayersEditor) {
  const auto& layerPanel = wiredModels().sceneEditor.views.layerPanel;
  ASSERT_TRUE(layerPanel);
  const NRect frame{0.1, 0.1, 0.4, 0.4};
  const Layer chat = Layer::make(QStringLiteral("Sohbet"), LayerKind::Chat{}, frame);
  const Layer three = Layer::make(QStringLiteral("Üç boyut"), LayerKind::Three{}, frame);
  const Layer caption = Layer::make(QStringLiteral("Altyazı"), LayerKind::Caption{}, frame);
  const Layer text = test::textLayer(QStringLiteral("Yazı"));
  const StudioScene scene = test::makeScene(QStringLiteral("Katmanlar"), {chat, three, caption, text});
  writeScenes({scene});
  Switcher& sw = start();
  sw.setEditingSceneID(scene.id);
  QWidget parent;
  const auto panel = [&](const Layer& layer) { return layerPanel(sw, layer.id, &parent); };
  EXPECT_NE(qobject_cast<ChatLayerEditor*>(panel(chat)), nullptr);
  EXPECT_NE(qobject_cast<three::ThreeLayerEditor*>(panel(three)), nullptr);
  EXPECT_NE(qobject_cast<CaptionLayerEditor*>(panel(caption)), nullptr);
  EXPECT_EQ(panel(text), nullptr);
}

// The scene editor's 3D button lists the installed 3D items, and a pick
// adds the item it names.
TEST_F(EditorSeamEffectsTest, TheEditorsThreePickerAddsTheItemPicked) {
  StudioModels& models = wiredModels();
  interaction::InstalledInteraction installed;
  installed.item.id = QStringLiteral("kit:kutu/kup");
  installed.item.title = QStringLiteral("Küp");
  installed.item.three = true;
  installed.script = interaction::testing::countingScript();
  KitLibraryEntry entry;
  entry.id = installed.item.id;
  ASSERT_TRUE(models.interactionLibrary.installItem(entry, installed, false));
  std::vector<InteractionItem> picked;
  const std::unique_ptr<QWidget> view(
      models.sceneEditor.views.threePicker([&picked](const InteractionItem& item) { picked.push_back(item); }));
  auto* picker = qobject_cast<three::ThreePicker*>(view.get());
  ASSERT_NE(picker, nullptr);
  three::ThreePickerRow* row = nullptr;
  for (three::ThreePickerRow* r : picker->rows())
    if (r->item().id == installed.item.id) row = r;
  ASSERT_NE(row, nullptr) << "the installed 3D item is not listed";
  row->click();
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked.front().id, installed.item.id);
  EXPECT_EQ(picked.front().title, installed.item.title);
  (void)models.interactionLibrary.remove(installed.item.id);
}

}  // namespace
}  // namespace pellavo
