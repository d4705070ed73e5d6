// The editor toolbar in a window of its own over a stand-in canvas, with
// the switcher's settings in a temporary folder: the camera menu with and
// without cameras, remembered choices, opening, switching and dismissing
// menus, and the zoom menu's rows.

#include "studio/sceneeditor/toolbar/EditorToolbar.h"
#include "studio/sceneeditor/toolbar/ToolSlots.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

const CameraDevice kFront{QStringLiteral("av:front"), QStringLiteral("front"), QStringLiteral("Ön Kamera"),
                          CameraDevice::Kind::external};
const CameraDevice kSide{QStringLiteral("av:side"), QStringLiteral("side"), QStringLiteral("Yan Kamera"),
                         CameraDevice::Kind::external};

// Counts the presses and keys that reach it.
class StandInCanvas : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Sees every Escape that gets past the filters installed after it.
class EscapeWatch : public QObject {
 public:
  int escapes = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
      ++escapes;
    return false;
  }
};

class ChromeToolbar : public SwitcherTest {
 protected:
  ChromeToolbar() { StudioMotion::setInstant(true); }
  ~ChromeToolbar() override {
    window.reset();
    StudioMotion::setInstant(false);
  }
  Switcher& open() {
    const StudioScene scene = makeScene("S", {});
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    Navigation::of(s).setIsEditing(true);
    return s;
  }
  EditorToolbar& show() {
    window = std::make_unique<QWidget>();
    window->resize(900, 600);
    canvas = new StandInCanvas(window.get());
    canvas->setGeometry(0, 0, 900, 600);
    bar = new EditorToolbar(*switcher, data, views, *defaults, window.get());
    bar->setGeometry(100, 500, bar->sizeHint().width(), bar->sizeHint().height());
    window->show();
    QApplication::processEvents();
    return *bar;
  }
  std::vector<Layer> layers() const { return switcher->editingScene()->layers; }
  QList<ToolMenuRow*> menuRows() const {
    return bar->menuPanel() ? bar->menuPanel()->findChildren<ToolMenuRow*>() : QList<ToolMenuRow*>{};
  }
  ToolMenuRow* row(const QString& title) const {
    for (ToolMenuRow* r : menuRows())
      if (r->title() == title) return r;
    return nullptr;
  }

  EditorViews views;  // no screen or 3D picker
  std::unique_ptr<QWidget> window;
  StandInCanvas* canvas = nullptr;
  EditorToolbar* bar = nullptr;
};

}  // namespace

TEST_F(ChromeToolbar, WithoutCamerasTheMenuOffersTheTestPatternAndGuestsAndTheButtonDoesNothing) {
  open();
  EditorToolbar& t = show();
  t.slotAt(1)->clickMain();
  EXPECT_TRUE(layers().empty());
  t.slotAt(1)->clickChevron();
  ASSERT_NE(t.menuPanel(), nullptr);
  const auto notes = t.menuPanel()->findChildren<ToolMenuNote*>();
  ASSERT_EQ(notes.size(), 1);
  EXPECT_EQ(notes[0]->text(), "Bağlı kamera yok");
  EXPECT_EQ(t.menuPanel()->findChildren<ToolMenuDivider*>().size(), 1);
  const auto rows = menuRows();
  ASSERT_EQ(rows.size(), 5);
  // A moving picture without any camera comes first.
  EXPECT_EQ(rows[0]->title(), "Test Deseni");
  const QList<ToolMenuRow*> guests = rows.mid(1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(guests[i]->title(), QStringLiteral("Konuk %1").arg(i + 1));
    EXPECT_EQ(guests[i]->symbol(), "person.crop.square");
    EXPECT_FALSE(guests[i]->checked());
    EXPECT_EQ(guests[i]->trailing(), std::nullopt);
  }
  // The menu sits above the bar, 4 points left of the slot.
  const QRect menu = t.menuRect();
  EXPECT_EQ(menu.bottom() + 1, t.barRect().top() - 8);
  EXPECT_EQ(menu.left(), t.slotAt(1)->mapTo(window.get(), QPoint(0, 0)).x() - 4);
  guests[2]->trigger();
  EXPECT_EQ(t.openGroup(), std::nullopt);
  ASSERT_EQ(layers().size(), 1u);
}

TEST_F(ChromeToolbar, AnUnpluggedRememberedCameraFallsBackToTheFirst) {
  cameras.connected = {kFront, kSide};
  (void)defaults->set(QStringLiteral("tool.camera"), QStringLiteral("av:gone"));
  Switcher& s = open();
  ASSERT_GE(s.cameraList().cameras().size(), 2u);
  EditorToolbar& t = show();
  t.slotAt(1)->clickMain();
  ASSERT_EQ(layers().size(), 1u);
  EXPECT_EQ(layers()[0].kind.as<LayerKind::Source>()->id, s.cameraList().cameras().front().id);
  t.slotAt(1)->clickChevron();
  for (ToolMenuRow* r : menuRows()) EXPECT_FALSE(r->checked()) << r->title().toStdString();
  // Choosing a row remembers it, closes the menu and adds it.
  row("Yan Kamera")->trigger();
  EXPECT_EQ(t.lastCamera(), "av:side");
  EXPECT_EQ(t.openGroup(), std::nullopt);
  t.slotAt(1)->clickMain();
  EXPECT_EQ(layers().back().kind.as<LayerKind::Source>()->id, "av:side");
}

TEST_F(ChromeToolbar, RememberedShapeAndTextPickTheirIconsAndKinds) {
  (void)defaults->set(QStringLiteral("tool.shape"), QStringLiteral("rounded"));
  (void)defaults->set(QStringLiteral("tool.text"), QStringLiteral("headline"));
  open();
  EditorToolbar& t = show();
  EXPECT_EQ(t.slotAt(3)->symbol(), "app");
  EXPECT_EQ(t.slotAt(4)->symbol(), "T");
  t.slotAt(3)->clickMain();
  t.slotAt(4)->clickMain();
  ASSERT_EQ(layers().size(), 2u);
  // Kind 1 is the rounded box; kind 0 of the texts is plain text.
  const Layer rounded = layers()[0];
  ASSERT_NE(rounded.kind.as<LayerKind::Shape>(), nullptr);
  EXPECT_GT(rounded.cornerRadius, 0);
  ASSERT_NE(layers()[1].kind.as<LayerKind::Text>(), nullptr);
  EXPECT_EQ(EditorToolbar::shapeKind("rounded"), 1);
  EXPECT_EQ(EditorToolbar::textKind("headline"), 0);
  // Choosing "Saat" from the text menu remembers it and adds a clock.
  t.slotAt(4)->clickChevron();
  row("Saat")->trigger();
  EXPECT_EQ(t.lastText(), "clock");
  EXPECT_EQ(t.slotAt(4)->symbol(), "clock");
  EXPECT_NE(layers().back().kind.as<LayerKind::Clock>(), nullptr);
}

TEST_F(ChromeToolbar, MenusOpenSwitchAndCloseAsTheUserExpects) {
  open();
  EditorToolbar& t = show();
  EscapeWatch watch;
  qApp->installEventFilter(&watch);  // like the editor's keys: before the toolbar's filter
  // The chevron twice closes; another chevron switches at once.
  t.slotAt(1)->clickChevron();
  EXPECT_EQ(t.openGroup(), EditorToolbar::ToolGroup::camera);
  EXPECT_TRUE(t.slotAt(1)->pressed());
  t.slotAt(1)->clickChevron();
  EXPECT_EQ(t.openGroup(), std::nullopt);
  EXPECT_FALSE(t.dismissalInstalled());
  t.slotAt(1)->clickChevron();
  t.slotAt(3)->clickChevron();
  EXPECT_EQ(t.openGroup(), EditorToolbar::ToolGroup::shape);
  EXPECT_FALSE(t.slotAt(1)->pressed());
  // A main button works and leaves the menu open.
  QTest::mouseClick(t.slotAt(6), Qt::LeftButton, {}, t.slotAt(6)->mainRect().center());
  EXPECT_EQ(layers().size(), 1u);
  EXPECT_EQ(t.openGroup(), EditorToolbar::ToolGroup::shape);
  // Escape closes and goes no further.
  QTest::keyClick(canvas, Qt::Key_Escape);
  EXPECT_EQ(t.openGroup(), std::nullopt);
  EXPECT_EQ(watch.escapes, 0);
  // With no menu open Escape passes on.
  QTest::keyClick(canvas, Qt::Key_Escape);
  EXPECT_GT(watch.escapes, 0);
  // A click on the canvas closes the menu and does not reach the canvas.
  t.slotAt(4)->clickChevron();
  ASSERT_NE(t.menuPanel(), nullptr);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(700, 100));
  EXPECT_EQ(t.openGroup(), std::nullopt);
  EXPECT_EQ(canvas->presses, 0);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(700, 100));
  EXPECT_EQ(canvas->presses, 1);
  // A click inside the menu reaches its row.
  t.slotAt(3)->clickChevron();
  ToolMenuRow* circle = row("Daire");
  ASSERT_NE(circle, nullptr);
  QTest::mouseClick(circle, Qt::LeftButton, {}, QPoint(40, 15));
  EXPECT_EQ(t.lastShape(), "circle");
  EXPECT_EQ(layers().size(), 2u);
  qApp->removeEventFilter(&watch);
}

// The chip is made before the canvas is laid out; once the canvas has its
// fitted size, the chip says what the fit is, not the 100 % it began with.
TEST_F(ChromeToolbar, TheZoomChipFollowsTheCanvasOnceItIsLaidOut) {
  Switcher& s = open();
  EditorToolbar& t = show();
  Navigation::of(s).resetCanvasView();
  Navigation::of(s).canvasBase = QSizeF(960, 540);  // half the output's width
  emit Navigation::of(s).canvasBaseChanged();
  EXPECT_EQ(t.zoomSlot()->percent(), 50);
}

TEST_F(ChromeToolbar, ZoomRowsFollowTheDisplayedPercentage) {
  Switcher& s = open();
  EditorToolbar& t = show();
  Navigation::of(s).canvasBase = QSizeF(960, 540);  // a laid-out canvas: 100 % is 2 ×
  const double actual = Navigation::of(s).actualSizeZoom();
  ASSERT_GT(actual, 0);
  EXPECT_EQ(EditorToolbar::displayedPercent(0.995 * actual, actual), 100);
  EXPECT_EQ(EditorToolbar::displayedPercent(1.0049 * actual, actual), 100);
  EXPECT_EQ(EditorToolbar::displayedPercent(0.125, 0.25), 50);
  Navigation::of(s).setCanvasZoom(0.995 * actual);
  EXPECT_EQ(t.zoomSlot()->percent(), 100);
  EXPECT_EQ(t.zoomSlot()->text(), "%100");
  QTest::mouseClick(t.zoomSlot(), Qt::LeftButton);
  ASSERT_EQ(t.openGroup(), EditorToolbar::ToolGroup::zoom);
  EXPECT_TRUE(row("%100")->checked());
  EXPECT_EQ(row("%100")->trailing(), "Shift+0");
  EXPECT_FALSE(row("%50")->checked());
  EXPECT_FALSE(row("Ekrana Sığdır")->checked());
  EXPECT_EQ(row("Yakınlaştır")->symbol(), "");
  // Zooming in keeps the menu open for the next click.
  const double before = Navigation::of(s).canvasZoom();
  row("Yakınlaştır")->trigger();
  EXPECT_GT(Navigation::of(s).canvasZoom(), before);
  EXPECT_EQ(t.openGroup(), EditorToolbar::ToolGroup::zoom);
  row("Ekrana Sığdır")->trigger();
  EXPECT_EQ(t.openGroup(), std::nullopt);
  EXPECT_EQ(Navigation::of(s).canvasZoom(), 1);
  QTest::mouseClick(t.zoomSlot(), Qt::LeftButton);
  EXPECT_TRUE(row("Ekrana Sığdır")->checked());
  Navigation::of(s).setCanvasPan({12, 0});
  EXPECT_FALSE(row("Ekrana Sığdır")->checked());
  row("%200")->trigger();
  EXPECT_EQ(t.zoomSlot()->percent(), 200);
}
