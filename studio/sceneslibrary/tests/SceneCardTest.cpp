// Scene cards on a real Switcher: lines, the program marks, take, the pin,
// the menu and reordering by drag.

#include "studio/navigation/Navigation.h"
#include "studio/sceneslibrary/SceneLibraryCard.h"
#include "studio/sceneslibrary/SceneReorder.h"
#include "studio/sceneslibrary/SceneSearch.h"
#include "studio/sceneslibrary/ScenesView.h"
#include "studio/sceneslibrary/tests/LibraryFixture.h"

#include "studio/widgets/Palette.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGraphicsEffect>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

QStringList menuTexts(SceneLibraryCard* card) {
  std::unique_ptr<QMenu> menu(card->buildMenu(nullptr));
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QString("—") : a->text());
  return out;
}

bool dimmed(SceneLibraryCard* card) { return card->graphicsEffect() != nullptr; }

}  // namespace

TEST_F(LibraryTest, CardLinesProgramMarksAndTake) {
  std::vector<StudioScene> scenes{scene("Boş"), scene("Bir", {"Logo"}), scene("İki", {"a", "b"})};
  Switcher& sw = start(scenes);
  sw.program().setProgramSceneID(scenes[0].id);
  ScenesView view(sw);
  SceneLibraryCard* empty = view.card(scenes[0].id);
  SceneLibraryCard* one = view.card(scenes[1].id);
  EXPECT_EQ(empty->subtitle(), "Boş");
  EXPECT_EQ(one->subtitle(), "1 öğe");
  EXPECT_EQ(view.card(scenes[2].id)->subtitle(), "2 öğe");

  // On program: the pill, the red two-point border and no "Ekrana Getir".
  EXPECT_TRUE(empty->pillShown());
  EXPECT_EQ(empty->borderColor(), Palette::live());
  EXPECT_EQ(empty->borderWidth(), 2);
  empty->setHovered(true);
  EXPECT_EQ(empty->actionTitles(), QStringList{"Düzenle"});
  EXPECT_FALSE(menuTexts(empty).contains("Ekrana Getir"));
  EXPECT_FALSE(one->pillShown());
  EXPECT_EQ(one->borderWidth(), 1);
  EXPECT_EQ(one->actionTitles(), QStringList{});
  one->setHovered(true);
  EXPECT_EQ(one->actionTitles(), (QStringList{"Düzenle", "Ekrana Getir"}));

  // In studio mode, take puts the scene on preview and leaves program alone.
  sw.program().setStudioMode(true);
  one->take();
  EXPECT_EQ(sw.program().previewSceneID(), scenes[1].id);
  EXPECT_EQ(sw.program().programSceneID(), scenes[0].id);

  // Edit opens the editor on the scene.
  one->edit();
  EXPECT_TRUE(Navigation::of(sw).isEditing());
  EXPECT_EQ(sw.editingSceneID(), scenes[1].id);
}

TEST_F(LibraryTest, PinTogglesTheStripAndTheMenuFollowsIt) {
  std::vector<StudioScene> scenes{scene("A"), scene("B")};
  Switcher& sw = start(scenes);
  sw.program().setProgramSceneID(scenes[0].id);
  ScenesView view(sw);
  SceneLibraryCard* b = view.card(scenes[1].id);
  EXPECT_EQ(b->pinSymbol(), "pin.fill");
  EXPECT_EQ(menuTexts(b), (QStringList{"Düzenle", "Ekrana Getir", "—", "Önizleme'den Kaldır", "Adını Değiştir…",
                                       "Kopyasını Oluştur", "—", "Sil…"}));
  b->toggleStage();
  EXPECT_TRUE(isStageHidden(sw.stageHidden(), scenes[1].id));
  b = view.card(scenes[1].id);
  EXPECT_EQ(b->pinSymbol(), "pin");
  EXPECT_EQ(b->pinToolTip(), "Önizleme'de görünmüyor. Göstermek için tıkla.");
  EXPECT_TRUE(menuTexts(b).contains("Önizleme'de Göster"));
  b->toggleStage();
  EXPECT_FALSE(isStageHidden(sw.stageHidden(), scenes[1].id));
  EXPECT_EQ(view.card(scenes[1].id)->pinSymbol(), "pin.fill");

  // The copy item appends a copy with a unique name.
  std::unique_ptr<QMenu> menu(view.card(scenes[1].id)->buildMenu(nullptr));
  menu->actions()[5]->trigger();
  EXPECT_EQ(names(), (QStringList{"A", "B", "B kopya"}));
}

TEST_F(LibraryTest, DraggingReordersWithinAGroupAndTheEndClearsTheDimming) {
  std::vector<StudioScene> s{scene("A"), scene("B"), scene("C"), scene("D"), scene("H")};
  Switcher& sw = start(s);
  hide(s[4]);
  ScenesView view(sw);

  // A over C gives B, C, A, D; the drop ends the drag.
  view.card(s[0].id)->startDrag();
  ASSERT_EQ(view.dragging(), s[0].id);
  EXPECT_TRUE(dimmed(view.card(s[0].id)));
  std::unique_ptr<QMimeData> drag = view.dragData();
  dragOver(view.card(s[2].id), *drag, true);
  EXPECT_EQ(names(), (QStringList{"B", "C", "A", "D", "H"}));
  EXPECT_FALSE(view.dragging());
  view.card(s[0].id)->endDrag();

  // D over B gives D, B, C, A, moving while the pointer is still dragging.
  view.card(s[3].id)->startDrag();
  drag = view.dragData();
  dragOver(view.card(s[1].id), *drag, false);
  EXPECT_EQ(names(), (QStringList{"D", "B", "C", "A", "H"}));
  // Over a hidden scene: refused.
  dragOver(view.card(s[4].id), *drag, false);
  EXPECT_EQ(names(), (QStringList{"D", "B", "C", "A", "H"}));
  // A drag that ends outside every card (or is cancelled) still clears the dimming.
  view.card(s[3].id)->endDrag();
  EXPECT_FALSE(view.dragging());
  for (const StudioScene& scene : s) EXPECT_FALSE(dimmed(view.card(scene.id))) << scene.name.toStdString();

  // The hidden scene cannot be moved among the shown ones either.
  view.card(s[4].id)->startDrag();
  drag = view.dragData();
  dragOver(view.card(s[0].id), *drag, true);
  view.card(s[4].id)->endDrag();
  EXPECT_EQ(names(), (QStringList{"D", "B", "C", "A", "H"}));

  // Text dragged in from another program, while no card drag runs or while one does, moves nothing.
  QMimeData foreign;
  foreign.setText(stageKey(s[0].id));
  dragOver(view.card(s[3].id), foreign, true);
  view.card(s[1].id)->startDrag();
  dragOver(view.card(s[3].id), foreign, true);
  std::unique_ptr<QMimeData> stranger(sceneDragData({s[1].id, "not-ours"}));
  dragOver(view.card(s[3].id), *stranger, false);
  view.card(s[1].id)->endDrag();
  EXPECT_EQ(names(), (QStringList{"D", "B", "C", "A", "H"}));

  // While a search is active no card can be dragged.
  view.setQuery("a");
  view.card(s[0].id)->startDrag();
  EXPECT_FALSE(view.dragging());
}

TEST_F(LibraryTest, AMouseDragEndsWhenTheSystemDragReturnsAndAClickEdits) {
  std::vector<StudioScene> s{scene("A"), scene("B")};
  Switcher& sw = start(s);
  ScenesView view(sw);
  view.resize(900, 600);
  view.show();
  SceneLibraryCard* a = view.card(s[0].id);
  const QPoint from(a->width() / 2, 20);
  // Offscreen the system drag returns at once, as a drag dropped outside every card does.
  QTest::mousePress(a, Qt::LeftButton, Qt::NoModifier, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 0)), a->mapToGlobal(QPointF(from + QPoint(40, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(a, &move);
  EXPECT_FALSE(view.dragging());
  EXPECT_FALSE(dimmed(view.card(s[0].id)));
  EXPECT_EQ(names(), (QStringList{"A", "B"}));
  EXPECT_FALSE(Navigation::of(sw).isEditing());

  QTest::mouseClick(view.card(s[1].id), Qt::LeftButton, Qt::NoModifier, from);
  EXPECT_TRUE(Navigation::of(sw).isEditing());
  EXPECT_EQ(sw.editingSceneID(), s[1].id);
}
