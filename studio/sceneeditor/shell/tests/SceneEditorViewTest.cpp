// The editor's frame: column widths, the scene it opens, the empty state
// with its sheet, what a scene switch resets, the on-air control, the tall
// binding and the inspector choice.

#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "studio/sceneeditor/canvas/EditorCanvas.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/ContentEditor.h"
#include "studio/sceneeditor/inspector/layer/LayerInspector.h"
#include "studio/sceneeditor/shell/InspectorColumn.h"
#include "studio/sceneeditor/shell/SceneEditorView.h"
#include "studio/sceneeditor/shell/StandaloneEditorTopBar.h"
#include "studio/layers/LayersPanel.h"
#include "studio/widgets/PanelResizeHandle.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Fixture for tests that run the whole editor view over a real switcher. Tests fill the services
// and the defaults first, then call startWith, then show, because the view reads them when it is
// built. The view is given references to the switcher, the data and the services, so the
// destructor drops it before the base class takes those apart.
class ShellTest : public SwitcherTest {
 protected:
  // The scenes are written before the start, so that the switcher comes up with them already in
  // its list.
  Switcher& startWith(std::vector<StudioScene> scenes) {
    writeScenes(scenes);
    return start();
  }
  // Replaces any earlier view. The one round of events after show lets the layout settle, so a
  // test can read widths and visibility as soon as this returns.
  SceneEditorView& show(bool embedded, QSize size = {1400, 860}) {
    view = std::make_unique<SceneEditorView>(*switcher, data, embedded, nullptr, nullptr, *defaults,
                                             &services);
    view->resize(size);
    view->show();
    QApplication::processEvents();
    return *view;
  }
  ~ShellTest() override { view.reset(); }
  SceneEditorServices services;  // the other areas' views, none unless a test gives one
  std::unique_ptr<SceneEditorView> view;
};

// A plain shape needs no picture source, so the tests that use it depend on nothing but the frame
// and the name.
Layer viewShape(const QString& name, NRect frame) {
  return Layer::make(name, LayerKind::Shape{ShapeStyle{{1, 1, 1, 1}, std::nullopt}}, frame);
}

}  // namespace

TEST_F(ShellTest, ColumnWidthsFollowTheWindowAndTheStoredWidth) {
  const StudioScene scene = makeScene("S", {viewShape("A", {0.1, 0.1, 0.2, 0.2})});
  Switcher& s = startWith({scene});
  s.setEditingSceneID(scene.id);
  // In each row the three columns add up to the window width less 2. With 460 stored and a window
  // of 1000, the layers take 190 and the canvas holds 500, which leaves 998 - 190 - 500 = 308 for
  // the inspector. With 600 stored at 1400 the inspector stops at 460. At 700 with nothing stored
  // the canvas goes below 500, to 238, and the inspector still gets 270.
  struct Case {
    std::optional<double> stored;
    int width;
    int layers, canvas, inspector;
  } cases[] = {
      {std::nullopt, 1400, 248, 862, 288}, {std::nullopt, 1120, 248, 582, 288}, {std::nullopt, 700, 190, 238, 270},
      {460, 1400, 248, 690, 460},          {460, 1000, 190, 500, 308},          {600, 1400, 248, 690, 460},
  };
  // One view serves all the cases, so each row also checks that nothing is left over from the row
  // before it.
  show(true, {1400, 700});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The stored width is changed before the resize, so the layout that follows sees the new
    // value. A case without one removes the key, since the previous row may have left a number
    // there.
    if (c.stored) (void)defaults->set(QStringLiteral("editor.inspectorWidth"), *c.stored);
    else defaults->remove(QStringLiteral("editor.inspectorWidth"));
    view->resize(c.width, 700);
    QApplication::processEvents();
    EXPECT_EQ(view->layersPanel()->width(), c.layers);
    EXPECT_EQ(view->canvas()->width(), c.canvas);
    EXPECT_EQ(view->inspector()->width(), c.inspector);
    // QRect::right() is left + width - 1, so one is added to get the outer edge, which must meet
    // the window's edge.
    EXPECT_EQ(view->inspector()->geometry().right() + 1, c.width);
  }
  // The stored value is what the user left; only the laid-out width is limited.
  EXPECT_EQ(view->inspectorWidth(), 600);
  // A double click on the handle brings back 288.
  StudioMotion::setInstant(true);
  // The event is sent straight to the handle, so the test doesn't depend on where the window is on
  // the screen. Motion is instant from here on, which lets the new width arrive within a single
  // round of events, and it is switched back at the end because the setting is shared by the whole
  // process.
  auto* handle = view->resizeHandle();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(4, 100), handle->mapToGlobal(QPointF(4, 100)), Qt::LeftButton,
                  Qt::LeftButton, {});
  QApplication::sendEvent(handle, &dbl);
  QApplication::processEvents();
  // The default is written out as a number; the key isn't just removed.
  EXPECT_EQ(defaults->number(QStringLiteral("editor.inspectorWidth")), 288);
  StudioMotion::setInstant(false);
}

TEST_F(ShellTest, OpensTheFirstSceneWithoutAnEditedOne) {
  const StudioScene a = makeScene("A");
  const StudioScene b = makeScene("B");
  Switcher& s = startWith({a, b, makeScene("C")});
  // Cleared after the start and before the view exists, so the choice of A that is checked below
  // comes about while the view is shown.
  s.setEditingSceneID(std::nullopt);
  show(true);
  QApplication::processEvents();
  EXPECT_EQ(s.editingSceneID(), a.id);
  EXPECT_TRUE(view->layersPanel()->isVisible());
  EXPECT_FALSE(view->emptyState()->isVisible());
}

TEST_F(ShellTest, WithoutScenesTheEmptyStateOpensTheGalleryAndTheNewScene) {
  Switcher& s = startWith({makeScene("A")});
  // The list is emptied before the view is built, so the empty state is the first thing it shows
  // and not the result of a later change.
  s.sceneList().setScenes({});
  show(false);
  ASSERT_TRUE(view->emptyState()->isVisible());
  EXPECT_FALSE(view->layersPanel()->isVisible());
  // The button is found by its object name, which has to stay the same for this test to reach it.
  auto* button = view->emptyState()->findChild<QAbstractButton*>(QStringLiteral("createScene"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Yeni Sahne Oluştur");
  button->click();
  ASSERT_NE(view->gallery(), nullptr);
  // A blank scene is expected to do three things at once: join the list, become the edited scene
  // and close the gallery. Events are processed first, because the sheet may go only on a later
  // turn of the loop.
  view->gallery()->createBlank();
  QApplication::processEvents();
  ASSERT_EQ(s.sceneList().scenes().size(), 1u);
  EXPECT_EQ(s.editingSceneID(), s.sceneList().scenes().front().id);
  EXPECT_EQ(view->gallery(), nullptr);
  EXPECT_TRUE(view->layersPanel()->isVisible());
}

TEST_F(ShellTest, SwitchingScenesClearsSelectionTextAndZoom) {
  StudioScene a = makeScene("A", {textLayer(QStringLiteral("Metin"))});
  const StudioScene b = makeScene("B");
  Switcher& s = startWith({a, b});
  s.setEditingSceneID(a.id);
  show(true);
  // All four pieces of state are moved off their resting values first; otherwise the checks after
  // the switch would pass without any reset.
  s.setSelection({a.layers[0].id});
  Navigation::of(s).setInlineTextLayerID(a.layers[0].id);
  Navigation::of(s).setCanvasZoom(2);
  Navigation::of(s).setCanvasPan({30, 0});
  // No events are processed between this call and the checks, so the reset has to happen within
  // the call itself.
  s.setEditingSceneID(b.id);
  EXPECT_TRUE(s.selection().isEmpty());
  EXPECT_FALSE(Navigation::of(s).inlineTextLayerID());
  EXPECT_EQ(Navigation::of(s).canvasZoom(), 1);
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(0, 0));
  // Leaving the screen ends in-place text.
  Navigation::of(s).setInlineTextLayerID(a.layers[0].id);
  // The text layer ID was set again just above, because the scene switch had already cleared it.
  view->hide();
  EXPECT_FALSE(Navigation::of(s).inlineTextLayerID());
}

TEST_F(ShellTest, TheTopBarPutsTheSceneOnAirAndThenShowsTheBadge) {
  const StudioScene a = makeScene("A");
  const StudioScene b = makeScene("B");
  Switcher& s = startWith({a, b});
  // The program and the edited scene must differ here, since the button shows only while the
  // edited scene is not on air.
  s.program().setProgramSceneID(a.id);
  s.setEditingSceneID(b.id);
  show(false);
  ASSERT_NE(view->topBar(), nullptr);
  EXPECT_EQ(view->topBar()->height(), 48);
  EXPECT_FALSE(view->topBar()->showsOnAirBadge());
  ASSERT_TRUE(view->topBar()->goButton()->isVisible());
  EXPECT_EQ(view->topBar()->goButton()->text(), "Ekrana Getir");
  view->topBar()->goButton()->click();
  advance(2);
  EXPECT_EQ(s.program().programSceneID(), b.id);
  EXPECT_TRUE(view->topBar()->showsOnAirBadge());
  EXPECT_FALSE(view->topBar()->goButton()->isVisible());
  // Embedded: no top bar and a smaller least size.
  view = std::make_unique<SceneEditorView>(s, data, true, nullptr, nullptr, *defaults);
  // The new view is built before the assignment destroys the old one, so for a moment two views
  // follow the same switcher.
  EXPECT_EQ(view->topBar(), nullptr);
  EXPECT_EQ(view->minimumSize(), QSize(700, 500));
}

TEST_F(ShellTest, TallLayoutWritesOnlyMovedFrames) {
  const StudioScene a = makeScene("A", {viewShape("A", {0.1, 0.1, 0.3, 0.3}), viewShape("B", {0.5, 0.5, 0.3, 0.3})});
  Switcher& s = startWith({a});
  s.setEditingSceneID(a.id);
  show(true);
  s.setEditVertical(true);
  // Taken after the switch to the tall layout, so that the comparison below covers only what
  // writeCanvasScene does.
  const StudioScene before = *s.sceneList().sceneWithID(a.id);
  QSignalSpy changes(&s.sceneList(), &SceneList::scenesChanged);
  // Writing back the canvas scene untouched must be no change at all: no signal and an equal
  // scene. Without this, merely showing the tall layout could give each layer a placement of its
  // own.
  view->writeCanvasScene(*view->canvasScene());
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(*s.sceneList().sceneWithID(a.id), before);
  // A moved layer keeps its tall frame as its own placement.
  StudioScene tall = *view->canvasScene();
  // Only the first layer moves, by 0.1 to the right. It must gain a vertical frame while its wide
  // frame stays as it was, and the second layer must still have no vertical placement.
  tall.layers[0].frame.x += 0.1;
  view->writeCanvasScene(tall);
  const StudioScene after = *s.sceneList().sceneWithID(a.id);
  ASSERT_TRUE(after.layers[0].vertical && after.layers[0].vertical->frame);
  EXPECT_FALSE(after.layers[1].vertical);
  EXPECT_EQ(after.layers[0].frame, before.layers[0].frame);
}

TEST_F(ShellTest, TheInspectorFollowsTheSelection) {
  // A selection can hold group IDs as well as layer IDs, so the group gets a known ID that is
  // shared by layers a and b.
  const QUuid g = QUuid::createUuid();
  Layer a = viewShape("A", {0.1, 0.1, 0.2, 0.2});
  Layer b = viewShape("B", {0.4, 0.1, 0.2, 0.2});
  Layer c = viewShape("C", {0.7, 0.1, 0.2, 0.2});
  a.group = g;
  b.group = g;
  StudioScene scene = makeScene("S", {a, b, c});
  scene.groups = {{g, QStringLiteral("G"), true, false}};
  using C = InspectorColumn::Choice;
  // An ID that matches nothing in the scene is ignored, so c with a random ID still counts as a
  // single layer. A single layer gets the layer inspector in both layouts, while a group or an
  // empty selection leads to a different one in the tall layout.
  struct Case {
    Selection selection;
    bool tall;
    C choice;
  } cases[] = {
      {{c.id}, false, C::layer},         {{c.id, QUuid::createUuid()}, false, C::layer}, {{c.id}, true, C::layer},
      {{g}, true, C::tallPlacement},     {{}, true, C::tallScene},                       {{g}, false, C::group},
      {{a.id, c.id}, false, C::multiple}, {{}, false, C::scene},
  };
  // The choice depends only on the scene, the selection and the layout, so it is checked here
  // before any view exists.
  for (const Case& k : cases) EXPECT_EQ(InspectorColumn::choose(scene, k.selection, k.tall), k.choice);

  Switcher& s = startWith({scene});
  s.setEditingSceneID(scene.id);
  show(true);
  s.setSelection({c.id});
  InspectorColumn* column = view->inspector();
  ASSERT_NE(column->frame(), nullptr);
  ASSERT_NE(column->layerTitle(), nullptr);
  EXPECT_EQ(column->frame()->header()->symbol(), c.symbolName());
  EXPECT_EQ(column->layerTitle()->text(), "C");
  // Every keystroke is a write; an empty name stays empty and shows the placeholder.
  column->layerTitle()->setFocus();
  // The name is the single letter C, so one Backspace empties it.
  QTest::keyClick(column->layerTitle(), Qt::Key_Backspace);
  EXPECT_EQ(s.sceneList().sceneWithID(scene.id)->layerWithID(c.id)->name, "");
  EXPECT_EQ(column->layerTitle()->placeholderText(), "Ad");
  QTest::keyClicks(column->layerTitle(), QStringLiteral("Yeni ad"));
  EXPECT_EQ(s.sceneList().sceneWithID(scene.id)->layerWithID(c.id)->name, "Yeni ad");
  // The tall placement header counts the group's layers.
  s.setEditVertical(true);
  // Layers a and b belong to the group and c does not, hence a count of two.
  s.setSelection({g});
  ASSERT_NE(column->frame(), nullptr);
  EXPECT_EQ(column->frame()->header()->shownTitle(), "2 öğe");
  // The header's delete removes the layer, locked or not, and clears the selection.
  s.setEditVertical(false);
  Layer* stored = nullptr;
  // sceneWithID hands out a copy, so the lock reaches the list only through updateScene; the
  // pointer taken below points into this local copy.
  StudioScene locked = *s.sceneList().sceneWithID(scene.id);
  stored = locked.layerWithID(c.id);
  stored->locked = true;
  s.sceneList().updateScene(locked);
  // The group was selected until now. The header is looked up after this call because the column
  // shows another inspector for the layer.
  s.setSelection({c.id});
  auto* trash = column->frame()->header()->findChild<DeleteButton*>();
  ASSERT_NE(trash, nullptr);
  QTest::mouseClick(trash, Qt::LeftButton);
  EXPECT_FALSE(s.sceneList().sceneWithID(scene.id)->layerWithID(c.id));
  EXPECT_TRUE(s.selection().isEmpty());
  ASSERT_NE(column->frame(), nullptr);  // the scene inspector
  EXPECT_EQ(column->frame()->header()->shownTitle(), "Sahne");
}

namespace {

// The application's screen capture as the editor sees it: a picker that
// answers at once and cards that are a plain labelled widget.
struct AddedScreens : ScreenSources {
  // Kept in the order of the calls, so a test can check that a pick adds exactly one source.
  std::vector<ScreenSource> added;
  void add(const ScreenSource& source) override { added.push_back(source); }
};

struct PickingScreens : ScreenViews {
  std::vector<QString> cardsFor;
  // Calls back before it returns, so the test can check the result right after opening the picker,
  // without waiting for events.
  void pick(QWidget*, std::function<void(const ScreenSource&)> onPick) override {
    onPick(ScreenSource{QStringLiteral("screen:NEW"), QStringLiteral("bash"), QSizeF(800, 600), QSizeF(1920, 1080)});
  }
  // Notes each source it is asked for and names the widget, so a test can tell both whose cards
  // were built and that the inspector shows this very widget. The parent owns it.
  QWidget* cards(const QString& sourceID, QWidget* parent) override {
    cardsFor.push_back(sourceID);
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("screenCards"));
    return w;
  }
};

}  // namespace

TEST_F(ShellTest, AScreenLayerShowsItsCardsAndAdoptsAPickedSource) {
  auto added = std::make_shared<AddedScreens>();
  auto screens = std::make_shared<PickingScreens>();
  // Both halves are set before the view is built: the fixture's editor services receive the picked
  // source, and the view services supply the picker and the cards.
  editorServices.screens = added;
  services.views.screens = screens;
  Layer screen = Layer::make("Ekran 1", LayerKind::Source{"screen:OLD"}, {0.1, 0.1, 0.4, 0.4});
  Layer camera = Layer::make("Kamera", LayerKind::Source{"camera:1"}, {0.5, 0.1, 0.4, 0.4});
  const StudioScene scene = makeScene("S", {screen, camera});
  Switcher& s = startWith({scene});
  s.setEditingSceneID(scene.id);
  show(true);
  InspectorColumn* column = view->inspector();

  // The camera comes first to show that it gets no cards. The list checked further down would hold
  // a second entry if cards had been asked for it too.
  s.setSelection({camera.id});
  ASSERT_NE(column->layerInspector(), nullptr);
  EXPECT_EQ(column->layerInspector()->section(LayerSection::selfShare), nullptr);
  s.setSelection({screen.id});
  ASSERT_NE(column->layerInspector(), nullptr);
  ASSERT_NE(column->layerInspector()->section(LayerSection::selfShare), nullptr);
  EXPECT_EQ(column->layerInspector()->section(LayerSection::selfShare)->objectName(), "screenCards");
  EXPECT_EQ(screens->cardsFor, std::vector<QString>{"screen:OLD"});

  // The picked source is added, then the layer shows it under its name; nothing else moves.
  ContentEditor* content = column->layerInspector()->content();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(s.sceneList().sceneWithID(scene.id)->layerWithID(screen.id)->name.toStdString(), "Ekran 1");
  content->openScreenPicker();
  ASSERT_EQ(added->added.size(), 1u);
  EXPECT_EQ(added->added[0].id.toStdString(), "screen:NEW");
  // The optional holds a copy of the scene and must outlive the layer pointer taken from it on the
  // next line.
  const std::optional<StudioScene> after = s.sceneList().sceneWithID(scene.id);
  const Layer* adopted = after->layerWithID(screen.id);
  EXPECT_EQ(adopted->sourceID(), QStringLiteral("screen:NEW"));
  EXPECT_EQ(adopted->name.toStdString(), "bash");
  // The picked screen has a size of its own, yet the layer keeps its place and size.
  EXPECT_EQ(adopted->frame, screen.frame);
}
