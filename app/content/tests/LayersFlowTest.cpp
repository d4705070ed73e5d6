// Editing a scene as the user meets it: "Düzenle" on the stage opens the
// program scene beside the layers panel, and the panel's eye, drag, rename
// and menu change what goes on air. The real content view, stage page,
// stand-in editor, switcher and frame engine with its scene renderer.

#include "app/content/tests/ContentAudio.h"
#include "app/content/ContentView.h"
#include "app/content/SectionPages.h"
#include "engine/compositor/Compositor.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/SourceIds.h"
#include "studio/sceneeditor/shell/SceneEditorView.h"
#include "studio/layers/LayerList.h"
#include "studio/layers/LayersPanel.h"
#include "studio/layers/RenameField.h"
#include "studio/navigation/Navigation.h"
#include "engine/recording/RecordCenter.h"
#include "engine/renderer/SceneRenderer.h"
#include "studio/stage/StageCapsule.h"
#include "studio/stage/StageMonitor.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/StageView.h"
#include "engine/vertical/VerticalOutput.h"
#include "engine/switcher/tests/SteppedEngine.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

class LayersFlowTest : public SwitcherTest {
 protected:
  LayersFlowTest() {
    installRendererContent(scenes_);
    SceneRenderer::setLazyEnabledForTesting(false);
    test::contentAudio();
    engine = std::make_unique<Compositor>(steppedEngineOptions(frames, kWidth, kHeight, &scenes_));
    link = std::make_unique<SteppedEngine>(*engine);
    compositorLink = link.get();
    pages.add(AppSection::stage, [this](Switcher& sw, QWidget* parent) {
      return new StageView(sw, nullptr, recording, test::contentAudio(), chat, vertical, parent, *defaults);
    });
    pages.setInlineEditor([this](Switcher& sw, int, QWidget* parent) {
      return new SceneEditorView(sw, data, true, parent, nullptr, *defaults);
    });
  }
  ~LayersFlowTest() override {
    view.reset();
    switcher.reset();
    SceneRenderer::setLazyEnabledForTesting(std::nullopt);
  }

  // The default scenes with "Konuk" on program, the window on the stage.
  void open() {
    Switcher& s = start();
    for (const StudioScene& scene : s.sceneList().scenes())
      if (scene.name == QLatin1String("Konuk")) guest = scene.id;
    ASSERT_FALSE(guest.isNull());
    s.program().setProgramSceneID(guest);
    Navigation::of(s).setSection(AppSection::stage);
    view = std::make_unique<ContentView>(s, sources, test::contentSync(), Defaults::shared(), nullptr, nullptr,
                                         ContentParts{&pages, {}});
    view->resize(1280, 800);
    view->show();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QCoreApplication::processEvents();
  }
  SceneEditorView* editor() const { return view->findChild<SceneEditorView*>(); }
  LayerList* list() const { return editor() ? editor()->layersPanel()->list() : nullptr; }
  StudioScene program() const { return *switcher->sceneList().sceneWithID(switcher->program().programSceneID()); }
  QStringList rowNames() const {
    QStringList out;
    const StudioScene s = program();
    for (const LayerRow& r : list()->rows()) out << (r.isGroup ? s.groupWithID(r.id)->name : s.layerWithID(r.id)->name);
    return out;
  }
  QUuid layerNamed(const QString& name) const {
    for (const Layer& l : program().layers)
      if (l.name == name) return l.id;
    return {};
  }
  int rowOf(const QString& name) const { return int(rowNames().indexOf(name)); }
  void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(type, at, list()->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(list(), &event);
  }
  void click(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
  }
  QPointF namePoint(const QString& name) const { return list()->nameRect(rowOf(name)).center(); }

  // The next program picture.
  PixelBufferRef picture() {
    advance(1.0 / 30);
    engine->tickOnce();
    const auto stored = frames.latest(sourceid::program);
    EXPECT_TRUE(stored && stored->buffer);
    return stored ? stored->buffer : nullptr;
  }
  // Pixels of the program picture inside a box of the canvas that satisfy `test` (B, G, R).
  static int count(const PixelBufferRef& p, NRect box, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = int(box.y * kHeight); y < int((box.y + box.h) * kHeight); ++y)
      for (int x = int(box.x * kWidth); x < int((box.x + box.w) * kWidth); ++x) n += test(p->row(y) + 4 * x) ? 1 : 0;
    return n;
  }
  static bool red(const uint8_t* px) { return px[2] > 150 && px[1] < 90 && px[0] < 90; }
  static bool white(const uint8_t* px) { return px[0] > 200 && px[1] > 200 && px[2] > 200; }

  RendererServices scenes_ = RendererServices::defaults();  // what the engine's scenes draw with, text and all
  std::unique_ptr<Compositor> engine;
  std::unique_ptr<SteppedEngine> link;
  RailSources sources;
  // The stage header's recording, the test's own.
  RecordCenter recording{RecordServices{}, Defaults::shared()};
  StageChat chat;  // the side panel's chat section
  VerticalOutput vertical{Defaults::shared()};  // the tall monitor's picture
  SectionPages pages;  // ended after the view that shows them
  std::unique_ptr<ContentView> view;
  QUuid guest;
};

}  // namespace

TEST_F(LayersFlowTest, EditingTheProgramSceneFromTheStage) {
  open();
  auto* stage = qobject_cast<StageView*>(view->shown());
  ASSERT_NE(stage, nullptr);
  QTest::mouseClick(stage->monitor()->editButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Navigation::of(*switcher).isEditing());
  EXPECT_EQ(switcher->editingSceneID(), guest);
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(rowNames(), (QStringList{"Unvan", "İsim", "Alt bant", "Kamera"}));
  EXPECT_EQ(editor()->layersPanel()->statusText(), "Ekranda · 4 öğe");

  // The eye of the lower third takes it off the program.
  const NRect band{0.05, 0.76, 0.38, 0.085};
  EXPECT_GT(count(picture(), band, red), 100);
  click(list()->eyeRect(rowOf("Alt bant")).center());
  EXPECT_FALSE(program().layerWithID(layerNamed("Alt bant"))->visible);
  EXPECT_EQ(count(picture(), band, red), 0);

  // "İsim" dragged below "Kamera" goes under the camera layer: hidden once a camera feeds it.
  PixelBufferRef camera = PixelBuffer::make(64, 36, PixelFormat::bgra);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* px = camera->row(y) + 4 * x;
      px[0] = 40, px[1] = 160, px[2] = 40, px[3] = 255;
    }
  // The engine's scenes show the pictures of the store it delivers to.
  frames.put(camera, QStringLiteral("kamera"));
  const NRect name{0.065, 0.76, 0.36, 0.085};
  EXPECT_GT(count(picture(), name, white), 20);  // the name is drawn over the camera
  const QPointF from = namePoint("İsim");
  mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(QEvent::MouseMove, from + QPointF(0, 10), Qt::LeftButton);
  const QPointF below = LayerList::fromRows({60, 4 * kLayerRowHeight + 6});
  mouse(QEvent::MouseMove, below, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, below, Qt::NoButton);
  EXPECT_EQ(program().layers.front().name, "İsim");
  EXPECT_EQ(rowNames(), (QStringList{"Unvan", "Alt bant", "Kamera", "İsim"}));
  frames.put(camera, QStringLiteral("kamera"));
  EXPECT_EQ(count(picture(), name, white), 0);

  // A double click renames a layer.
  const QPointF unvan = namePoint("Unvan");
  click(unvan);
  mouse(QEvent::MouseButtonDblClick, unvan, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, unvan, Qt::NoButton);
  QCoreApplication::processEvents();
  RenameField* field = list()->renameField();
  ASSERT_NE(field, nullptr);
  field->setText(QStringLiteral("Başlık"));  // typed; key clicks carry only ASCII
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(rowNames(), (QStringList{"Başlık", "Alt bant", "Kamera", "İsim"}));

  // Right-click, then "Grupla", groups the two selected layers.
  click(namePoint("Başlık"));
  click(namePoint("Alt bant"), Qt::ControlModifier);
  const QPoint at = namePoint("Başlık").toPoint();
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list()->mapToGlobal(at));
  QApplication::sendEvent(list(), &menuEvent);
  QMenu* menu = list()->itemMenu();
  ASSERT_NE(menu, nullptr);
  QAction* group = nullptr;
  for (QAction* a : menu->actions())
    if (a->text().startsWith(QStringLiteral("Grupla"))) group = a;
  ASSERT_NE(group, nullptr);
  group->trigger();
  menu->close();
  const StudioScene after = program();
  ASSERT_EQ(after.groups.size(), 1u);
  EXPECT_EQ(after.layersInGroup(after.groups[0].id).size(), 2u);
  EXPECT_EQ(rowNames(), (QStringList{after.groups[0].name, "Başlık", "Alt bant", "Kamera", "İsim"}));

  // Done leaves the editor.
  Navigation::of(*switcher).setIsEditing(false);
  QCoreApplication::processEvents();
  EXPECT_NE(qobject_cast<StageView*>(view->shown()), nullptr);
}
