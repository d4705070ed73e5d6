// The chat layer's settings panel in the scene editor's inspector column:
// its look's colour chip opens the colour panel in the studio popover and
// every change reaches the layer at once.

#include "app/content/EditorPanels.h"
#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "chat/editor/EditorChip.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreeLayerEditor.h"
#include "onair/three/views/ThreePicker.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "store/marketplace/views/MarketplaceView.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/color/ColorPanelParts.h"
#include "studio/sceneeditor/inspector/TextBox.h"
#include "studio/sceneeditor/inspector/layer/ContentEditor.h"
#include "studio/sceneeditor/inspector/layer/LayerInspector.h"
#include "studio/dataviews/MetricEditor.h"
#include "studio/dataviews/PickControls.h"
#include "studio/sceneeditor/shell/InspectorColumn.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "studio/sceneeditor/shell/SceneEditorView.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/navigation/Navigation.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class EditorPanelsTest : public SwitcherTest {
 protected:
  ~EditorPanelsTest() override { view.reset(); }
  // The test's chat looks, which the chat layer's panel offers.
  ChatLibrary looks;
  MarketRoute market;  // where the panels' store links leave the page to open
  // The installed interactions the 3D layer's inspector offers, and what it shows of the layer's run.
  QTemporaryDir kitsRoot;
  interaction::InteractionLibrary library{kitsRoot.path()};
  three::ThreeHost host{library};
  // The editor's services, whose layer panels the tests fill.
  SceneEditorServices services;
  std::unique_ptr<SceneEditorView> view;
};

// The chat layer's panel runs the sample chat while it shows; the samples are
// made once for the process, over a hub and a feed the test keeps for the process too.
ChatDemo& sampleChat() {
  static ChatFeed* feed = new ChatFeed;
  static ChatHub* hub = new ChatHub(Defaults::shared(), *feed);
  static ChatDemo* demo = new ChatDemo(*hub, *feed);
  return *demo;
}

// The inspector's chat and 3D panels as the studio's wiring fills them in,
// over the test's sample chat and chat looks.
void registerPanels(SceneEditorServices& services, const ChatLibrary& looks, three::ThreeHost& host,
                    MarketRoute& market) {
  services.views.layerPanel = [&looks, &host, &market](Switcher& sw, const QUuid& id, QWidget* parent) -> QWidget* {
    if (QWidget* chat = makeChatLayerPanel(sw, id, sampleChat(), looks, market, parent)) return chat;
    return makeThreeLayerPanel(sw, id, host, market, parent);
  };
}

}  // namespace

TEST_F(EditorPanelsTest, AChatLayersColourChipOpensThePanelAndChangesTheLayerLive) {
  ChatLookSetting accent;
  accent.id = QStringLiteral("accent");
  accent.name = QStringLiteral("Vurgu");
  accent.type = ChatLookSetting::Type::color;
  accent.color = QStringLiteral("#9146FF");
  ChatLookItem look;
  look.id = QStringLiteral("kit:deneme/renkli");
  look.title = QStringLiteral("Renkli");
  look.settings = {accent};
  looks.setInstalled({look});
  ChatBox box;
  box.pack = look.id;
  const Layer chat = Layer::make(QStringLiteral("Sohbet"), LayerKind::Chat{box}, {0.6, 0.1, 0.35, 0.8});
  const Layer text = textLayer(QStringLiteral("Başlık"));
  const StudioScene scene = makeScene("S", {text, chat});
  writeScenes({scene});
  Switcher& s = start();
  s.setEditingSceneID(scene.id);
  registerPanels(services, looks, host, market);
  view = std::make_unique<SceneEditorView>(s, data, true, nullptr, nullptr, *defaults, &services);
  view->resize(1400, 860);
  view->show();
  QApplication::setActiveWindow(view.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

  // A text layer's content is its own section; a chat layer's is the chat's editor.
  s.setSelection({text.id});
  ASSERT_NE(view->inspector()->layerInspector(), nullptr);
  ASSERT_NE(view->inspector()->layerInspector()->content()->textBox(), nullptr);
  s.setSelection({chat.id});
  QWidget* panel = view->inspector()->layerInspector()->content()->kindEditor();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->objectName(), "chatLayerPanel");
  QApplication::processEvents();
  auto* field = panel->findChild<ColorField*>();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->chip()->isVisible());
  QTest::mouseClick(field->chip(), Qt::LeftButton, {}, QPoint(8, 8));
  ASSERT_TRUE(field->isOpen());
  // The panel opens in the studio's popover, inside the editor's window.
  auto* popover = view->window()->findChild<Popover*>();
  ASSERT_NE(popover, nullptr);
  EXPECT_TRUE(popover->isVisible());
  // For checking by eye: the editor with the chat layer's panel and its colour panel, dark and light.
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::tempPath();
  for (const auto& [appearance, name] : {std::pair{Appearance::dark, "duzenleyici-sohbet-koyu.png"},
                                         std::pair{Appearance::light, "duzenleyici-sohbet-acik.png"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    const auto written = gfx::writeWindowPng(view.get(), dir + QLatin1Char('/') + QString::fromLatin1(name));
    EXPECT_TRUE(written.ok());
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
  field->panel()->hexField()->setText(QStringLiteral("ff7b2c"));
  QTest::keyClick(field->panel()->hexField(), Qt::Key_Return);
  const StudioScene after = *s.sceneList().sceneWithID(scene.id);
  const auto* stored = after.layerWithID(chat.id)->kind.as<LayerKind::Chat>();
  ASSERT_NE(stored, nullptr);
  ASSERT_TRUE(stored->box.values);
  EXPECT_EQ(stored->box.values->value(QStringLiteral("accent")), KitValue::text(QStringLiteral("#FF7B2C")));
  // The change is one undo step of the scene, made while the panel is still open.
  EXPECT_TRUE(field->isOpen());
  EXPECT_TRUE(s.undoOrRedo(true));
  const StudioScene undone = *s.sceneList().sceneWithID(scene.id);
  EXPECT_FALSE(undone.layerWithID(chat.id)->kind.as<LayerKind::Chat>()->box.values);
  field->setOpen(false);

  // The store chip leaves the editor for the store's chat looks.
  EditorChip* store = nullptr;
  for (EditorChip* chip : panel->findChildren<EditorChip*>())
    if (chip->text() == localized("Mağazadan görünüm ekle")) store = chip;
  ASSERT_NE(store, nullptr);
  store->click();
  EXPECT_FALSE(Navigation::of(s).isEditing());
  EXPECT_EQ(Navigation::of(s).section(), AppSection::market);
  EXPECT_EQ(market.pending, StoreRoute::category(QStringLiteral("sohbetler")));
}

TEST_F(EditorPanelsTest, TextAndMetricLayersAreEditedFromTheInspector) {
  const Layer text = textLayer(QStringLiteral("Başlık"));
  Metric m;
  m.path = QStringLiteral("yayin.izleyici");
  const Layer metric = Layer::make(QStringLiteral("Sayaç"), LayerKind::Metric{m}, {0.1, 0.1, 0.3, 0.2});
  const StudioScene scene = makeScene("S", {text, metric});
  writeScenes({scene});
  Switcher& s = start();
  s.setEditingSceneID(scene.id);
  registerPanels(services, looks, host, market);
  view = std::make_unique<SceneEditorView>(s, data, true, nullptr, nullptr, *defaults, &services);
  view->resize(1400, 860);
  view->show();

  s.setSelection({metric.id});
  auto* editor = qobject_cast<MetricEditor*>(view->inspector()->layerInspector()->content()->kindEditor());
  ASSERT_NE(editor, nullptr);
  editor->displays()[2]->click();
  const auto* stored = s.sceneList().sceneWithID(scene.id)->layerWithID(metric.id)->kind.as<LayerKind::Metric>();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->metric.display, Metric::Display::ring);
  EXPECT_EQ(stored->metric.path, QStringLiteral("yayin.izleyici"));
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::tempPath();
  for (const auto& [appearance, name] : {std::pair{Appearance::dark, "duzenleyici-metrik-koyu.png"},
                                         std::pair{Appearance::light, "duzenleyici-metrik-acik.png"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    EXPECT_TRUE(gfx::writeWindowPng(view.get(), dir + QLatin1Char('/') + QString::fromLatin1(name)).ok());
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);

  // The text box writes the layer's text; an undo comes back into the field.
  s.setSelection({text.id});
  auto* box = view->inspector()->layerInspector()->content()->textBox();
  ASSERT_NE(box, nullptr);
  box->insertPick(pick::Value{QStringLiteral("yayin.izleyici"), DataFormat::integer});
  const auto* written = s.sceneList().sceneWithID(scene.id)->layerWithID(text.id)->kind.as<LayerKind::Text>();
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->text, QStringLiteral("Başlık {{yayin.izleyici|tam}}"));
  EXPECT_TRUE(s.undoOrRedo(true));
  EXPECT_EQ(box->editor()->toPlainText(),
            s.sceneList().sceneWithID(scene.id)->layerWithID(text.id)->kind.as<LayerKind::Text>()->text);
}

TEST_F(EditorPanelsTest, A3DLayersInspectorWritesTheSceneAndItsStoreButtonOpensTheInteractions) {
  // Two installed 3D items of one package.
  QTemporaryDir packages;
  const QString folder = packages.path() + "/kutu";
  QDir().mkpath(folder);
  auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  put("s.js", "function start(s) {}\nfunction frame(t) {}\n");
  const QByteArray head = R"({"kit": 1, "type": "interaction", "render": "3d", "symbol": "cube", "script": {"asset": "s.js"},
    "place": {"at": "center", "w": 0.5, "h": 0.5}, "permissions": ["chat"], )";
  put("kup.json", head + R"("name": {"tr": "Küp", "en": "Küp"}, "note": {"tr": "Döner.", "en": "Spins."},
    "settings": [{"id": "hiz", "name": {"tr": "Hız", "en": "Speed"}, "type": "slider", "min": 0, "max": 5, "default": 1}],
    "actions": [{"id": "sifirla", "name": {"tr": "Sıfırla", "en": "Reset"}, "symbol": "arrow.counterclockwise"}]})");
  put("zar.json", head + R"("name": {"tr": "Zar", "en": "Zar"}})");
  for (const char* name : {"kup.json", "zar.json"}) {
    KitLibraryEntry entry;
    entry.id = interaction::InteractionLibrary::kitID("kutu", name);
    entry.folder = folder;
    entry.origin.package = "kutu";
    entry.origin.item = name;
    ASSERT_TRUE(library.add(entry, false)) << name;
  }
  const Layer three = Layer::make(QStringLiteral("Küp"), LayerKind::Three{ThreeBox{"kit:kutu/kup", folder + "/kup.json", {}}},
                                  {0.2, 0.2, 0.5, 0.5});
  const StudioScene scene = makeScene("S", {textLayer(QStringLiteral("Başlık")), three});
  writeScenes({scene});
  Switcher& s = start();
  s.setEditingSceneID(scene.id);
  registerPanels(services, looks, host, market);
  view = std::make_unique<SceneEditorView>(s, data, true, nullptr, nullptr, *defaults, &services);
  view->resize(1400, 860);
  view->show();
  s.setSelection({three.id});
  auto* editor = qobject_cast<three::ThreeLayerEditor*>(view->inspector()->layerInspector()->content()->kindEditor());
  ASSERT_NE(editor, nullptr);
  QApplication::processEvents();
  ASSERT_NE(editor->settingsSection(), nullptr);
  ASSERT_NE(editor->actionsSection(), nullptr);
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::tempPath();
  for (const auto& [appearance, name] : {std::pair{Appearance::dark, "duzenleyici-3d-koyu.png"},
                                         std::pair{Appearance::light, "duzenleyici-3d-acik.png"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    EXPECT_TRUE(gfx::writeWindowPng(view.get(), dir + QLatin1Char('/') + QString::fromLatin1(name)).ok());
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);

  // A setting changed: the layer's box holds it, and the scenes file has it.
  auto* slider = editor->findChild<StudioSlider*>();
  ASSERT_NE(slider, nullptr);
  emit slider->valueEdited(4);
  // Saves wait until the scene has been still for the save delay.
  advance(2 * SceneList::kSaveDelay);
  auto storedBox = [&](const std::vector<StudioScene>& scenes) -> std::optional<std::pair<ThreeBox, QString>> {
    for (const StudioScene& sc : scenes)
      if (const Layer* l = sc.layerWithID(three.id); l && l->kind.as<LayerKind::Three>())
        return std::pair{l->kind.as<LayerKind::Three>()->box, l->name};
    return std::nullopt;
  };
  auto saved = storedBox(fileScenes());
  ASSERT_TRUE(saved);
  ASSERT_TRUE(saved->first.values);
  EXPECT_EQ(saved->first.values->value("hiz"), KitValue::number(4));

  // Another item from the menu: the layer still named after its item follows it, its values go, one undo step.
  emit editor->itemMenu()->menu()->aboutToShow();
  QAction* zar = nullptr;
  for (QAction* a : editor->itemMenu()->menu()->actions())
    if (a->data().toString() == "kit:kutu/zar") zar = a;
  ASSERT_NE(zar, nullptr);
  zar->trigger();
  advance(2 * SceneList::kSaveDelay);
  saved = storedBox(fileScenes());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->first, (ThreeBox{"kit:kutu/zar", folder + "/zar.json", std::nullopt}));
  EXPECT_EQ(saved->second, "Zar");
  EXPECT_EQ(editor->settingsSection(), nullptr);
  EXPECT_TRUE(s.undoOrRedo(true));
  const auto undone = storedBox({*s.sceneList().sceneWithID(scene.id)});
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->first.item, "kit:kutu/kup");
  EXPECT_EQ(undone->second, "Küp");
  EXPECT_EQ(editor->itemMenu()->title(), "Küp") << "the open inspector follows the undo";

  // The store button leaves the editor for the store's interactions.
  editor->findChild<three::ThreeStoreButton*>()->click();
  EXPECT_FALSE(Navigation::of(s).isEditing());
  EXPECT_EQ(Navigation::of(s).section(), AppSection::market);
  EXPECT_EQ(market.pending, StoreRoute::category(QStringLiteral("etkilesimler")));
}
