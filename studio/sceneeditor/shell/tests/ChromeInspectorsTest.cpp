// The group and selection inspectors over a real switcher: aligning units
// (locked layers stay), the size slider about the box's centre with text
// sizes kept in 8…600, counts, grouping into the group inspector, a missing
// group; and the tall layout's placement and scene cards, the safe bands and
// the wide/tall switch; the inspectors' sliders and texts as drawn.

#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/SceneInspectors.h"
#include "studio/sceneeditor/inspector/TextStyleEditor.h"
#include "studio/sceneeditor/shell/InspectorColumn.h"
#include "studio/sceneeditor/inspector/layer/PlacementCard.h"
#include "studio/sceneeditor/vertical/VerticalCards.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

Layer box(const QString& name, NRect frame, bool locked = false) {
  Layer l = Layer::make(name, LayerKind::Shape{ShapeStyle{{1, 1, 1, 1}, std::nullopt}}, frame);
  l.locked = locked;
  return l;
}

Layer text(const QString& name, NRect frame, double size) {
  TextStyle style;
  style.size = size;
  return Layer::make(name, LayerKind::Text{name, style}, frame);
}

// Opens one scene and keeps its ids by layer name, so a test can name a layer and read its present
// state from the switcher instead of a copy made before the edit.
class ChromeInspectors : public SwitcherTest {
 protected:
  // Opens a scene whose layers `grouped` (by name) form groups, in order.
  Switcher& open(std::vector<Layer> layers, std::vector<QStringList> grouped = {},
                 std::vector<bool> lockedGroups = {}) {
    StudioScene scene = makeScene("S", std::move(layers));
    for (size_t i = 0; i < grouped.size(); ++i) {
      // The names are matched after makeScene(), and a group past the end of lockedGroups is
      // unlocked.
      LayerGroup g{QUuid::createUuid(), QStringLiteral("G%1").arg(i + 1), true, i < lockedGroups.size() && lockedGroups[i]};
      scene.groups.push_back(g);
      groups.push_back(g.id);
      for (Layer& l : scene.layers)
        if (grouped[i].contains(l.name)) l.group = g.id;
    }
    // ids and groups grow with each call and are not cleared here, so a test that opens twice
    // empties them first.
    for (const Layer& l : scene.layers) ids.insert(l.name, l.id);
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    return s;
  }
  // Call it after open(): it captures the switcher of that moment, so an inspector built on it
  // must be gone before the switcher is replaced.
  SceneBinding binding() {
    Switcher* s = switcher.get();
    return {[s] { return s->editingScene(); }, [s](const StudioScene& scene) { s->sceneList().updateScene(scene); }};
  }
  NRect frame(const QString& name) const { return switcher->editingScene()->layerWithID(ids.value(name))->frame; }
  double size(const QString& name) const {
    return switcher->editingScene()->layerWithID(ids.value(name))->kind.as<LayerKind::Text>()->style.size;
  }
  // The enum value serves as the index, so the bar's buttons must keep the order of
  // StudioScene::Align.
  static void click(AlignBarView* bar, StudioScene::Align edge) {
    QTest::mouseClick(bar->buttons()[size_t(edge)], Qt::LeftButton);
  }

  QHash<QString, QUuid> ids;
  std::vector<QUuid> groups;
  EditorViews views;  // the other areas' views the column shows, none unless a test gives one
};

void expectFrame(const NRect& f, double x, double y) {
  EXPECT_NEAR(f.x, x, 1e-9);
  EXPECT_NEAR(f.y, y, 1e-9);
}

}  // namespace

TEST_F(ChromeInspectors, GroupAlignsAsOnePieceAndLockedMembersStay) {
  Switcher& s = open({box("A", {0.3, 0.2, 0.2, 0.2}), box("B", {0.5, 0.4, 0.2, 0.2}), box("C", {0.4, 0.6, 0.1, 0.1}, true)},
                     {{"A", "B", "C"}});
  GroupInspector inspector(s, binding(), groups[0]);
  EXPECT_EQ(inspector.memberCount(), 3);
  EXPECT_TRUE(inspector.countLine().startsWith("3 öğe"));
  ASSERT_NE(inspector.placement()->alignBar(), nullptr);
  // The members' box runs from 0.3 to 0.7 across, so the unlocked ones move by -0.3 as one piece:
  // A to 0 and B from 0.5 to 0.2.
  click(inspector.placement()->alignBar(), StudioScene::Align::left);
  expectFrame(frame("A"), 0, 0.2);
  expectFrame(frame("B"), 0.2, 0.4);
  expectFrame(frame("C"), 0.4, 0.6);  // locked: stays, though its frame counted for the box
  // A locked group does not align, but the size slider still scales it.
  inspector.lockedSwitch()->click();
  EXPECT_TRUE(s.editingScene()->groupWithID(groups[0])->locked);
  click(inspector.placement()->alignBar(), StudioScene::Align::right);
  expectFrame(frame("A"), 0, 0.2);
  // With C still at 0.4 to 0.5 the box spans 0 to 0.5, so 0.35 means a ratio of 0.7 and B's 0.2
  // becomes 0.14. Without the locked member the box would end at 0.4 and B would come out 0.175
  // wide.
  emit inspector.placement()->slider()->valueEdited(0.35);
  EXPECT_NEAR(frame("B").w, 0.14, 1e-9);  // the 0.5-wide box to 0.35
}

TEST_F(ChromeInspectors, SelectionUnitsAlignToTheirJointBox) {
  struct Case {
    const char* what;
    bool lockFirstGroup;
    StudioScene::Align edge;
    QHash<QString, std::pair<double, double>> expected;  // name → x, y
  };
  // Each selected layer or group moves as one unit. To the bottom: the joint box ends at G1b's
  // 0.5, so L, 0.2 high, goes to y 0.3, G1 is already there, and G2a is not selected. To the left:
  // the locked G1 stays but still sets the joint left edge, so G2a comes from 0.7 to 0.4.
  const Case cases[] = {
      {"a layer and a group to the bottom", false, StudioScene::Align::bottom,
       {{"L", {0.1, 0.3}}, {"G1a", {0.4, 0.2}}, {"G1b", {0.6, 0.3}}, {"G2a", {0.7, 0.1}}}},
      {"two groups to the left, one locked", true, StudioScene::Align::left,
       {{"L", {0.1, 0.1}}, {"G1a", {0.4, 0.2}}, {"G1b", {0.6, 0.3}}, {"G2a", {0.4, 0.1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second round opens anew on the same fixture: without the clearing, groups[0] would still
    // be the first round's id. The inspector of the round before has already gone with its scope
    // when its switcher is dropped.
    ids.clear();
    groups.clear();
    switcher.reset();
    Switcher& s = open({box("L", {0.1, 0.1, 0.2, 0.2}), box("G1a", {0.4, 0.2, 0.1, 0.1}),
                        box("G1b", {0.6, 0.3, 0.1, 0.2}), box("G2a", {0.7, 0.1, 0.1, 0.1})},
                       {{"G1a", "G1b"}, {"G2a"}}, {c.lockFirstGroup});
    const Selection selection = c.lockFirstGroup ? Selection{groups[0], groups[1]} : Selection{ids["L"], groups[0]};
    s.setSelection(selection);
    MultiInspector inspector(s, binding(), selection);
    EXPECT_EQ(inspector.title(), "2 seçili");
    click(inspector.alignBar(), c.edge);
    for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
      SCOPED_TRACE(it.key().toStdString());
      expectFrame(frame(it.key()), it.value().first, it.value().second);
    }
  }
}

TEST_F(ChromeInspectors, SizeScalesAboutTheCentreAndKeepsTextSizesInBounds) {
  Switcher& s = open({box("Left", {0.25, 0.4, 0.25, 0.2}), box("Right", {0.5, 0.4, 0.25, 0.2}),
                      text("Big", {0.1, 0.1, 0.3, 0.1}, 40), text("Small", {0.1, 0.3, 0.3, 0.1}, 12),
                      text("Huge", {0.1, 0.5, 0.3, 0.1}, 500)});
  const Selection boxes{ids["Left"], ids["Right"]};
  s.setSelection(boxes);
  MultiInspector inspector(s, binding(), boxes);
  StudioSlider* slider = inspector.placement()->slider();
  // The slider shows the width of the joint box: 0.25 to 0.75 is 0.5.
  EXPECT_DOUBLE_EQ(slider->value(), 0.5);
  emit slider->valueEdited(0.25);
  // The 0.5 × 0.2 box centred on (0.5, 0.5) becomes 0.25 × 0.1 about the same centre.
  expectFrame(frame("Left"), 0.375, 0.45);
  EXPECT_NEAR(frame("Left").w, 0.125, 1e-9);
  EXPECT_NEAR(frame("Left").h, 0.1, 1e-9);
  expectFrame(frame("Right"), 0.5, 0.45);
  // The test sent the signal without setting the slider, so the new value has to reach it through
  // the inspector.
  EXPECT_DOUBLE_EQ(slider->value(), 0.25);
  // Text sizes follow the width ratio, rounded and kept in 8…600 (the frames fit their texts).
  const struct {
    QStringList names;
    double ratio;
    // 40 × 0.5 is 20; 12 × 0.5 is 6 and is held at 8; 500 × 1.5 is 750 and is held at 600.
    std::vector<double> sizes;
  } cases[] = {{{"Big", "Small"}, 0.5, {20, 8}}, {{"Huge"}, 1.5, {600}}};
  for (const auto& c : cases) {
    Selection chosen;
    for (const QString& name : c.names) chosen.insert(ids[name]);
    // The switcher's selection still holds the two boxes here; the inspector works on the ids it
    // is given.
    MultiInspector texts(s, binding(), chosen);
    // The ratio is applied to the slider's present value, because the slider takes a box width and
    // not a factor.
    emit texts.placement()->slider()->valueEdited(texts.placement()->slider()->value() * c.ratio);
    for (size_t i = 0; i < c.sizes.size(); ++i) EXPECT_EQ(size(c.names[int(i)]), c.sizes[i]) << c.names[int(i)].toStdString();
  }
}

TEST_F(ChromeInspectors, GroupingTurnsTheSelectionIntoTheGroupInspector) {
  Switcher& s = open({box("L", {0.1, 0.1, 0.2, 0.2}), box("A", {0.4, 0.2, 0.1, 0.1}), box("B", {0.6, 0.3, 0.1, 0.2})},
                     {{"A", "B"}});
  InspectorColumn column(
      s, data, views, *defaults, [&s] { return s.editingScene(); },
      [&s](const StudioScene& scene) { s.sceneList().updateScene(scene); });
  column.resize(300, 800);
  s.setSelection({ids["L"], groups[0]});
  ASSERT_EQ(column.choice(), InspectorColumn::Choice::multiple);
  EXPECT_EQ(column.frame()->header()->shownTitle(), "2 seçili");
  auto* multi = column.findChild<MultiInspector*>();
  ASSERT_NE(multi, nullptr);
  QTest::mouseClick(multi->groupButton(), Qt::LeftButton);
  ASSERT_EQ(column.choice(), InspectorColumn::Choice::group);
  const QUuid made = *s.selection().begin();
  // A layer names a single group, so grouping L with G1 gives one flat group of three, not a group
  // inside a group.
  EXPECT_EQ(s.editingScene()->layersInGroup(made).size(), 3u);
  QApplication::processEvents();
  auto* group = column.findChild<GroupInspector*>();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->countLine().startsWith("3 öğe"));
  // "Grubu Çöz" selects the former members.
  QTest::mouseClick(group->ungroupButton(), Qt::LeftButton);
  EXPECT_EQ(column.choice(), InspectorColumn::Choice::multiple);
  EXPECT_EQ(s.selection().size(), 3);
}

TEST_F(ChromeInspectors, AMissingGroupShowsAnEmptyGroupAndWritesNothing) {
  Switcher& s = open({box("A", {0.4, 0.2, 0.1, 0.1})});
  const StudioScene before = *s.editingScene();
  // Comparing scenes alone would not show a state sent on without a change, so the compositor's
  // count is kept too.
  const size_t states = compositor.states.size();
  GroupInspector inspector(s, binding(), QUuid::createUuid());
  EXPECT_EQ(inspector.memberCount(), 0);
  EXPECT_EQ(inspector.group().name, "");
  EXPECT_TRUE(inspector.group().visible);
  EXPECT_FALSE(inspector.group().locked);
  EXPECT_EQ(inspector.placement()->slider()->value(), 1.0);
  inspector.visibleSwitch()->click();
  inspector.lockedSwitch()->click();
  inspector.title()->setText("Yeni");
  // The text is set and the edit signal sent by hand, as typing would do both.
  emit inspector.title()->textEdited("Yeni");
  emit inspector.placement()->slider()->valueEdited(0.5);
  EXPECT_EQ(*s.editingScene(), before);
  EXPECT_EQ(compositor.states.size(), states);
}

// ---- The tall layout.

TEST_F(ChromeInspectors, SafeBandsFollowTheCanvasHeight) {
  // Both heights are fixed shares of the canvas height: 540 × 110 / 1920 = 30.9375 and 540 × 250 /
  // 1920 = 70.3125. The same second share of 199.68 is the 26 below.
  auto bands = VerticalSafeBands::bands({303.75, 540});
  EXPECT_DOUBLE_EQ(bands[0].rect.height(), 30.9375);
  EXPECT_FALSE(bands[0].labelled);
  EXPECT_DOUBLE_EQ(bands[1].rect.height(), 70.3125);
  EXPECT_DOUBLE_EQ(bands[1].rect.bottom(), 540);
  EXPECT_TRUE(bands[1].labelled);
  EXPECT_FALSE(VerticalSafeBands::bands({112.32, 199.68})[1].labelled);  // 26 points high
  // The band is 70.3125 high again, so it is the width alone that takes the label away.
  EXPECT_FALSE(VerticalSafeBands::bands({200, 540})[1].labelled);        // not wider than 200
}

TEST_F(ChromeInspectors, PlacementCardsResetHideAndShow) {
  // Four states occur: no placement (automatic), a hand frame, hidden, and both at once. The frame
  // and the hidden flag are separate optionals, so hiding can keep the frame.
  const NRect hand{0.2, 0.3, 0.4, 0.2};
  Layer byHand = box("Hand", {0.1, 0.1, 0.2, 0.2});
  byHand.vertical = VerticalPlacement{hand, std::nullopt};
  Layer hiddenOnly = box("Hidden", {0.5, 0.1, 0.2, 0.2});
  hiddenOnly.vertical = VerticalPlacement{std::nullopt, true};
  Layer hiddenByHand = box("Both", {0.5, 0.5, 0.2, 0.2});
  hiddenByHand.vertical = VerticalPlacement{hand, true};
  Switcher& s = open({byHand, hiddenOnly, hiddenByHand, box("Auto", {0.1, 0.6, 0.2, 0.2})});
  s.setEditVertical(true);
  auto placement = [&](const QString& name) { return s.editingScene()->layerWithID(ids[name])->vertical; };

  // One layer placed by hand among the card's layers is enough for the by-hand title and the reset
  // button.
  VerticalPlacementCard card(binding(), {ids["Hand"], ids["Auto"]}, &s);
  EXPECT_EQ(card.statusTitle(), "Elle yerleştirildi");
  EXPECT_FALSE(card.resetButton()->isHidden());
  EXPECT_FALSE(card.hideSwitch()->isChecked());
  // Hiding keeps the hand frame; showing again brings it back to the same place.
  card.hideSwitch()->click();
  EXPECT_EQ(placement("Hand"), (VerticalPlacement{hand, true}));
  EXPECT_EQ(placement("Auto"), (VerticalPlacement{std::nullopt, true}));
  EXPECT_TRUE(card.hideSwitch()->isChecked());
  card.hideSwitch()->click();
  EXPECT_EQ(placement("Hand"), (VerticalPlacement{hand, std::nullopt}));
  EXPECT_EQ(placement("Auto"), std::nullopt);  // never a stored "hidden: false"
  // Resetting a hidden layer keeps it hidden.
  VerticalPlacementCard both(binding(), {ids["Both"]}, &s);
  QTest::mouseClick(both.resetButton(), Qt::LeftButton);
  EXPECT_EQ(placement("Both"), (VerticalPlacement{std::nullopt, true}));
  EXPECT_EQ(both.statusTitle(), "Otomatik yerleşiyor");
  EXPECT_TRUE(both.resetButton()->isHidden());

  VerticalSceneCard scene(binding());
  // The counts are by hand, then hidden: Hand is the one left with a frame, as Both lost its own
  // in the reset above, and Hidden and Both are hidden.
  EXPECT_EQ(scene.shownCounts(), (std::array<int, 2>{1, 2}));
  ASSERT_EQ(scene.showButtons().size(), 2u);
  // "Göster" on {hidden} removes the placement.
  scene.showButtons()[0]->click();
  EXPECT_EQ(placement("Hidden"), std::nullopt);
  QApplication::processEvents();
  EXPECT_EQ(scene.showButtons().size(), 1u);
  EXPECT_FALSE(scene.resetAllButton()->isHidden());
  // Everything back to automatic: hidden layers show again and the button goes.
  QTest::mouseClick(scene.resetAllButton(), Qt::LeftButton);
  const StudioScene reset = *s.editingScene();
  for (const Layer& l : reset.layers) EXPECT_EQ(l.vertical, std::nullopt) << l.name.toStdString();
  EXPECT_TRUE(scene.resetAllButton()->isHidden());
  EXPECT_EQ(scene.shownCounts(), (std::array<int, 2>{0, 0}));

  // A card over ids of no layer: automatic, off, and a flip writes the scene unchanged.
  VerticalPlacementCard none(binding(), {QUuid::createUuid()}, &s);
  EXPECT_EQ(none.statusTitle(), "Otomatik yerleşiyor");
  EXPECT_FALSE(none.hideSwitch()->isChecked());
  const StudioScene before = *s.editingScene();
  none.hideSwitch()->click();
  EXPECT_EQ(*s.editingScene(), before);
}

// One layer's card turns that layer, in both layouts at once; a card over
// several layers, or over none, has no rotation row.
TEST_F(ChromeInspectors, ThePlacementCardOfOneLayerTurnsIt) {
  Switcher& s = open({box("A", {0.1, 0.1, 0.2, 0.2}), box("B", {0.5, 0.5, 0.2, 0.2})});
  s.setEditVertical(true);
  VerticalPlacementCard one(binding(), {ids["A"]}, &s);
  ASSERT_NE(one.rotation(), nullptr);
  EXPECT_FALSE(one.rotation()->isHidden());
  emit one.rotation()->slider()->valueEdited(91);
  // 91 is stored as 90, while -45 below is stored as given.
  EXPECT_EQ(s.editingScene()->layerWithID(ids["A"])->rotation, std::optional<double>(90));
  EXPECT_EQ(s.editingScene()->layerWithID(ids["B"])->rotation, std::nullopt);
  emit one.rotation()->slider()->valueEdited(-45);
  EXPECT_EQ(s.editingScene()->layerWithID(ids["A"])->rotation, std::optional<double>(-45));
  EXPECT_EQ(s.editingScene()->layerWithID(ids["A"])->vertical, std::nullopt) << "the placement stays automatic";
  VerticalPlacementCard two(binding(), {ids["A"], ids["B"]}, &s);
  EXPECT_EQ(two.rotation(), nullptr);
  // A single id gets the row even if no layer has it, so here the row exists but is hidden; with
  // two ids it is not made, hence the null above.
  VerticalPlacementCard none(binding(), {QUuid::createUuid()}, &s);
  ASSERT_NE(none.rotation(), nullptr);
  EXPECT_TRUE(none.rotation()->isHidden());
  // A quarter turn turns the selection of the card's switcher, every layer of it.
  s.setSelection({ids["A"], ids["B"]});
  one.rotation()->right()->click();
  // -45 + 90 = 45 for A; B has no rotation, which counts as 0, and gets 90. The card was made for
  // A alone, yet B turns as well.
  EXPECT_EQ(s.editingScene()->layerWithID(ids["A"])->rotation, std::optional<double>(45));
  EXPECT_EQ(s.editingScene()->layerWithID(ids["B"])->rotation, std::optional<double>(90));
}

TEST_F(ChromeInspectors, TheChosenSegmentStillResetsTheView) {
  Switcher& s = open({box("A", {0.1, 0.1, 0.2, 0.2})});
  EditorFormatSwitch format(s);
  // The widget is never shown, so it is sized by hand before its segment rectangles are read.
  format.resize(format.sizeHint());
  Navigation::of(s).setCanvasZoom(2);
  Navigation::of(s).setCanvasPan({30, 10});
  const auto segments = format.segmentRects();
  // Segment 0 is the wide layout, which is in force already: the click changes no layout but puts
  // zoom back to 1 and pan to 0.
  QTest::mouseClick(&format, Qt::LeftButton, {}, segments[0].center().toPoint());
  EXPECT_FALSE(s.editVertical());
  EXPECT_EQ(Navigation::of(s).canvasZoom(), 1);
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(0, 0));
  QTest::mouseClick(&format, Qt::LeftButton, {}, format.segmentRects()[1].center().toPoint());
  EXPECT_TRUE(s.editVertical());
}

TEST_F(ChromeInspectors, TheSceneInspectorCarriesTheRegisteredBackgroundEditorAndWritesTheWholeScene) {
  Switcher& s = open({box("A", {0.4, 0.2, 0.1, 0.1})});
  std::function<Background()> get;
  std::function<void(const Background&)> set;
  int refreshed = 0;
  // Keeps the getter and setter the column hands out, so the test can later read and write the
  // background as a real editor would, and returns a view with a callback that counts refreshes.
  views.backgroundEditor = [&](Switcher&, std::function<Background()> g, std::function<void(const Background&)> w) {
    get = std::move(g);
    set = std::move(w);
    auto* view = new QWidget;
    view->setObjectName("backgroundStandIn");
    return InspectorColumn::BackgroundSection{view, [&refreshed] { ++refreshed; }};
  };
  InspectorColumn column(
      s, data, views, *defaults, [&s] { return s.editingScene(); },
      [&s](const StudioScene& scene) { s.sceneList().updateScene(scene); });
  column.resize(300, 800);
  ASSERT_EQ(column.choice(), InspectorColumn::Choice::scene);
  EXPECT_NE(column.findChild<QWidget*>("backgroundStandIn"), nullptr);
  ASSERT_TRUE(get && set);
  Background night = get();
  night.kind = Background::Kind::gradient;
  night.color = {10 / 255.0, 16 / 255.0, 32 / 255.0, 1};
  // Refreshes while the column was being built do not count, so the number is taken just before
  // the write.
  const int before = refreshed;
  set(night);
  EXPECT_EQ(s.editingScene()->background, night);
  EXPECT_EQ(s.editingScene()->layers.size(), 1u);  // the rest of the scene is written back as it was
  EXPECT_GT(refreshed, before);                    // the scene change reads the background again
  // Writing the same background again is no write at all.
  const StudioScene written = *s.editingScene();
  set(night);
  EXPECT_EQ(*s.editingScene(), written);
}

// An inspector made while the studio is dark and then shown in the light
// appearance draws its sliders' fill in the light one's ink, not in white.
TEST_F(ChromeInspectors, SlidersMadeInTheDarkTakeTheLightInk) {
  open({text("Title", {0.1, 0.1, 0.3, 0.1}, 40)});
  // The order matters: the sliders are made in the dark, the appearance changes while they are
  // hidden, and they are first shown and drawn in the light.
  StudioAppearance::shared().setAppearance(Appearance::dark);
  TextStyle style;
  style.size = 120;
  TextStyleEditor textStyle({[&] { return style; }, [&](const TextStyle& v) { style = v; }}, false, nullptr);
  GroupPlacement group(binding(), [this] { return std::vector<QUuid>{ids["Title"]}; }, std::nullopt);
  struct Case {
    const char* name;
    QWidget* owner;
    StudioSlider* slider;
  } cases[] = {{"text size", &textStyle, textStyle.findChild<StudioSlider*>()}, {"group size", &group, group.slider()}};
  StudioAppearance::shared().setAppearance(Appearance::light);
  for (const Case& c : cases) {
    ASSERT_NE(c.slider, nullptr) << c.name;
    c.owner->resize(300, c.owner->sizeHint().height());
    c.owner->show();
    QApplication::processEvents();
    const QRectF fill = c.slider->fillRect();
    // The sample below lies 2 points inside the fill's left end, so the fill has to be wider than
    // that to be hit.
    ASSERT_GT(fill.width(), 4) << c.name;
    const QImage drawn = c.slider->grab().toImage();
    const qreal ratio = drawn.devicePixelRatio();
    // The grab is in device pixels while fillRect() is in logical ones, so the point is multiplied
    // by the ratio: at 2, x = 12 becomes 24.
    const QColor ink = drawn.pixelColor(QPoint(int((fill.left() + 2) * ratio), int(fill.center().y() * ratio)));
    // Lightness runs from 0 to 255 and white is 255, so below 100 means a dark ink.
    EXPECT_LT(ink.lightness(), 100) << c.name;
  }
  // The appearance is shared by the whole process, so it goes back to dark for the tests that
  // follow.
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

// Layer names are the user's: the tall layout's list of hidden layers shows
// one as typed, markup and all.
TEST_F(ChromeInspectors, AHiddenLayersNameShowsAsTyped) {
  Layer named = box("<b>Konuk</b>", {0.1, 0.1, 0.2, 0.2});
  named.vertical = VerticalPlacement{std::nullopt, true};
  Switcher& s = open({named});
  s.setEditVertical(true);
  VerticalSceneCard card(binding());
  card.resize(300, card.sizeHint().height());
  card.show();
  QApplication::processEvents();
  const QLabel* shown = nullptr;
  for (const QLabel* label : card.findChildren<QLabel*>())
    if (label->text() == named.name) shown = label;
  ASSERT_NE(shown, nullptr);
  // text() gives the string as set whether or not the label treats it as markup, so the width
  // decides: read as markup, the tags would take no room and the hint would fall short of the
  // plain string's.
  EXPECT_GE(shown->sizeHint().width(), QFontMetrics(shown->font()).horizontalAdvance(named.name));
}
