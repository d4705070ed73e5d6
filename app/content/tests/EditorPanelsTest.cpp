// The chat layer's settings panel in the scene editor's inspector column:
// its look's colour chip opens the colour panel in the studio popover and
// every change reaches the layer at once.

#include "app/content/EditorPanels.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "studio/color/ColorField.h"
#include "studio/color/ColorPanelParts.h"
#include "studio/editor/inspector/TextBox.h"
#include "studio/editor/inspector/layer/ContentEditor.h"
#include "studio/editor/inspector/layer/LayerInspector.h"
#include "studio/livedata/views/MetricEditor.h"
#include "studio/livedata/views/PickControls.h"
#include "studio/editor/shell/InspectorColumn.h"
#include "studio/editor/shell/SceneEditorView.h"
#include "platform/gfx/WindowPng.h"
#include "studio/look/Appearance.h"
#include "studio/look/Popover.h"
#include "studio/switcher/tests/SwitcherFixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class EditorPanelsTest : public SwitcherTest {
 protected:
  ~EditorPanelsTest() override {
    view.reset();
    InspectorColumn::registerLayerPanel({});
    ChatLibrary::shared().setInstalled({});
  }
  std::unique_ptr<SceneEditorView> view;
};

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
  ChatLibrary::shared().setInstalled({look});
  ChatBox box;
  box.pack = look.id;
  const Layer chat = Layer::make(QStringLiteral("Sohbet"), LayerKind::Chat{box}, {0.6, 0.1, 0.35, 0.8});
  const Layer text = textLayer(QStringLiteral("Başlık"));
  const StudioScene scene = makeScene("S", {text, chat});
  writeScenes({scene});
  Switcher& s = start();
  s.setEditingSceneID(scene.id);
  installEditorPanels();
  view = std::make_unique<SceneEditorView>(s, true, nullptr, &frames, nullptr, defaults.get());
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
                                                                     : QDir::currentPath();
  for (const auto& [appearance, name] : {std::pair{Appearance::dark, "duzenleyici-sohbet-koyu.png"},
                                         std::pair{Appearance::light, "duzenleyici-sohbet-acik.png"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    const auto written = gfx::writeWindowPng(view.get(), dir + QLatin1Char('/') + QString::fromLatin1(name));
    EXPECT_TRUE(written.ok());
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
  field->panel()->hexField()->setText(QStringLiteral("ff7b2c"));
  QTest::keyClick(field->panel()->hexField(), Qt::Key_Return);
  const StudioScene after = *s.sceneWithID(scene.id);
  const auto* stored = after.layerWithID(chat.id)->kind.as<LayerKind::Chat>();
  ASSERT_NE(stored, nullptr);
  ASSERT_TRUE(stored->box.values);
  EXPECT_EQ(stored->box.values->value(QStringLiteral("accent")), KitValue::text(QStringLiteral("#FF7B2C")));
  // The change is one undo step of the scene, made while the panel is still open.
  EXPECT_TRUE(field->isOpen());
  EXPECT_TRUE(s.undoOrRedo(true));
  const StudioScene undone = *s.sceneWithID(scene.id);
  EXPECT_FALSE(undone.layerWithID(chat.id)->kind.as<LayerKind::Chat>()->box.values);
  field->setOpen(false);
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
  installEditorPanels();
  view = std::make_unique<SceneEditorView>(s, true, nullptr, &frames, nullptr, defaults.get());
  view->resize(1400, 860);
  view->show();

  s.setSelection({metric.id});
  auto* editor = qobject_cast<MetricEditor*>(view->inspector()->layerInspector()->content()->kindEditor());
  ASSERT_NE(editor, nullptr);
  editor->displays()[2]->click();
  const auto* stored = s.sceneWithID(scene.id)->layerWithID(metric.id)->kind.as<LayerKind::Metric>();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->metric.display, Metric::Display::ring);
  EXPECT_EQ(stored->metric.path, QStringLiteral("yayin.izleyici"));
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::currentPath();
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
  const auto* written = s.sceneWithID(scene.id)->layerWithID(text.id)->kind.as<LayerKind::Text>();
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->text, QStringLiteral("Başlık {{yayin.izleyici|tam}}"));
  EXPECT_TRUE(s.undoOrRedo(true));
  EXPECT_EQ(box->editor()->toPlainText(), s.sceneWithID(scene.id)->layerWithID(text.id)->kind.as<LayerKind::Text>()->text);
}
