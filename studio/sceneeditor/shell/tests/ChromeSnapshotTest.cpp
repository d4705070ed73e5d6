// The editor's chrome written to PNGs for checking by eye, in both
// appearances, in the whole editor window over the frame engine's editor
// picture: the toolbar with each menu open, the tabs with a rename field and
// the live dot, the group and selection inspectors, and the tall layout with
// its placement card, scene card and safe bands.

#include "platform/gfx/WindowPng.h"
#include "engine/content/DrawnContent.h"
#include "studio/sceneeditor/canvas/EditorCanvas.h"
#include "studio/sceneeditor/shell/SceneEditorView.h"
#include "studio/sceneeditor/shell/StandaloneEditorTopBar.h"
#include "studio/sceneeditor/tabs/EditorTabs.h"
#include "studio/sceneeditor/toolbar/EditorToolbar.h"
#include "studio/sceneeditor/toolbar/ToolSlots.h"
#include "engine/frames/FrameStore.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/navigation/Navigation.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/switcher/tests/SteppedEngine.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/SettleMotions.h"

#include <QApplication>
#include <QDir>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Runs a real engine, switcher and editor window together and steps them by hand, so a picture is
// taken at a known moment. The constructor readies the engine before the test calls start(),
// tick() carries one engine frame through to the widgets, and write() lets the motions end, ticks
// and saves the window. Three settings it changes are shared by the whole process, so the
// destructor puts them back for the tests that follow.
class ChromeSnapshot : public SwitcherTest {
 protected:
  ChromeSnapshot() {
    // The content goes in before the options are built, because the engine is handed a pointer to
    // scenes_ and not a copy.
    installRendererContent(scenes_);
    SceneRenderer::setLazyEnabledForTesting(false);
    Compositor::Options options = steppedEngineOptions(frames, 960, 540, &scenes_);
    options.neighbours.verticalLayout = leastVerticalLayout(frames);
    engine = std::make_unique<Compositor>(std::move(options));
    // The fixture keeps ownership of the stepped link; compositorLink is a bare pointer to it, set
    // here so that it is in place before start().
    link = std::make_unique<SteppedEngine>(*engine);
    compositorLink = link.get();
    StudioMotion::setInstant(true);
  }
  // The view was built on the switcher, so it goes first. The switcher belongs to the base class
  // and would otherwise outlive link and engine, which are destroyed as members of this class
  // before the base is.
  ~ChromeSnapshot() override {
    view.reset();
    switcher.reset();
    SceneRenderer::setLazyEnabledForTesting(std::nullopt);
    StudioAppearance::shared().setAppearance(Appearance::dark);
    StudioMotion::setInstant(false);
  }
  // The first round of events delivers what the engine's tick posted, the refresh then takes up
  // the new frame, and the second round lets the widgets react to it. The view may still be null,
  // in which case the engine alone advances.
  void tick() {
    engine->tickOnce();
    QApplication::processEvents();
    if (view) view->canvas()->frameView()->refresh();
    QApplication::processEvents();
  }
  // Needs a view. A name such as editor-coklu-koyu becomes editor-coklu-koyu.png in the folder
  // named by PELLAVO_SNAPSHOTS, or in the working directory when that is not set. A failed ASSERT
  // leaves this helper but not the test, so the later pictures are still tried.
  void write(const QString& name) {
    settleMotions(view.get());
    tick();
    const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                       : QDir::currentPath();
    const auto written = gfx::writeWindowPng(view.get(), dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
  }

  // Declared before engine so that it is destroyed after it; the engine's options point at it.
  RendererServices scenes_ = RendererServices::defaults();  // what the engine's scenes draw with, text and all
  std::unique_ptr<Compositor> engine;
  std::unique_ptr<SteppedEngine> link;
  std::unique_ptr<SceneEditorView> view;
};

Layer shape(const QString& name, NRect frame, RGBA colour) {
  return Layer::make(name, LayerKind::Shape{ShapeStyle{colour, std::nullopt}}, frame);
}

}  // namespace

// Writes eight pictures for each appearance, sixteen in all: four open menus, the rename with the
// group inspector, a mixed selection and two of the tall layout. The assertions check that menus
// open and files get written; how the chrome looks is left to the eye.
TEST_F(ChromeSnapshot, WritesTheChromeInBothAppearances) {
  Layer a = shape("Kart A", {0.08, 0.12, 0.3, 0.3}, {0.95, 0.29, 0.16, 1});
  Layer b = shape("Kart B", {0.45, 0.2, 0.2, 0.25}, {0.2, 0.6, 0.95, 1});
  Layer c = shape("Kart C", {0.6, 0.55, 0.3, 0.3}, {0.3, 0.8, 0.4, 1});
  TextStyle style;
  style.size = 64;
  Layer title = Layer::make(QStringLiteral("Başlık"), LayerKind::Text{QStringLiteral("Merhaba"), style}, {0.1, 0.7, 0.4, 0.12});
  LayerGroup group{QUuid::createUuid(), QStringLiteral("Kartlar"), true, false};
  b.group = group.id;
  c.group = group.id;
  // The order counts: the tall layout below reaches Kart A as layers[0] and the title as
  // layers[3].
  StudioScene scene = makeScene("Sohbet", {a, b, c, title});
  scene.groups = {group};
  scene.background.color = {0.08, 0.1, 0.16, 1};
  StudioScene second = makeScene("Röportaj", {});
  writeScenes({scene, second});
  Switcher& s = start();
  Navigation::of(s).setIsEditing(true);
  // Editing both scenes in turn gives each a tab, and the last call leaves the filled one edited.
  s.setEditingSceneID(second.id);
  s.setEditingSceneID(scene.id);
  s.program().setProgramSceneID(scene.id);
  (void)defaults->set(QStringLiteral("tool.shape"), QStringLiteral("rounded"));
  cameras.connected = {CameraDevice{QStringLiteral("av:c920"), QStringLiteral("c920"), QStringLiteral("HD Pro Webcam C920"),
                                    CameraDevice::Kind::external}};
  // The camera was connected after start(), so the list has to be refreshed before the camera menu
  // can show it.
  s.cameraList().refreshCameras();
  for (const auto& [appearance, tag] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    // Set before the view is built, so that the whole window is made in this appearance.
    StudioAppearance::shared().setAppearance(appearance);
    const QString suffix = QString::fromLatin1(tag);
    view = std::make_unique<SceneEditorView>(s, data, false, nullptr, nullptr, *defaults);
    view->resize(1400, 860);
    view->show();
    tick();
    EditorToolbar* bar = view->toolbar();
    const std::pair<EditorToolbar::ToolGroup, const char*> menus[] = {{EditorToolbar::ToolGroup::camera, "kamera"},
                                                                      {EditorToolbar::ToolGroup::shape, "sekil"},
                                                                      {EditorToolbar::ToolGroup::text, "yazi"},
                                                                      {EditorToolbar::ToolGroup::zoom, "yakinlik"}};
    for (const auto& [group, name] : menus) {
      bar->setOpen(group);
      ASSERT_NE(bar->menuPanel(), nullptr);
      write(QStringLiteral("editor-arac-%1-%2").arg(QString::fromLatin1(name), suffix));
    }
    // Closes the zoom menu left by the loop, or it would cover part of the pictures that follow.
    bar->setOpen(std::nullopt);
    // The tabs: the second one renaming, the first on program with its dot.
    EditorTabs* tabs = view->topBar()->tabs();
    tabs->startRename(*s.sceneList().sceneWithID(second.id));
    s.setSelection({group.id});
    write(QStringLiteral("editor-sekme-grup-") + suffix);
    // Ends the rename without giving a name, so the field is gone from the next picture.
    tabs->commitRename(second, std::nullopt);
    s.setSelection({a.id, group.id});
    write(QStringLiteral("editor-coklu-") + suffix);
    // The tall layout: a hand-placed and a hidden layer, the placement card, the scene card and the bands.
    StudioScene tall = *s.sceneList().sceneWithID(scene.id);
    // Works on a copy, so the local scene keeps no tall placements and can restore the stored one
    // at the end of the pass.
    tall.layers[0].vertical = VerticalPlacement{NRect{0.1, 0.3, 0.8, 0.3}, std::nullopt};
    tall.layers[3].vertical = VerticalPlacement{std::nullopt, true};
    s.sceneList().updateScene(tall);
    s.setEditVertical(true);
    s.setSelection({a.id});
    tick();
    write(QStringLiteral("editor-dikey-yerlesim-") + suffix);
    s.setSelection({});
    write(QStringLiteral("editor-dikey-sahne-") + suffix);
    // Puts back the scene without placements and leaves the tall layout, so the light pass starts
    // from the same state as the dark one.
    s.sceneList().updateScene(scene);
    s.setEditVertical(false);
    view.reset();
  }
}
