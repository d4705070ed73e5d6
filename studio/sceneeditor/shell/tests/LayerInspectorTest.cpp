// The layer inspector in the running editor: which sections a layer gets,
// deleting from the header, and the rules of the content, placement,
// rotation, backdrop, look, filter and lens sections.

#include "engine/frames/SourceIds.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/color/ColorShelves.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/BackdropEditor.h"
#include "studio/sceneeditor/inspector/layer/ContentEditor.h"
#include "studio/sceneeditor/inspector/layer/FilterPicker.h"
#include "studio/sceneeditor/inspector/layer/LayerInspector.h"
#include "studio/sceneeditor/inspector/layer/LayerRules.h"
#include "studio/sceneeditor/inspector/layer/LensPicker.h"
#include "studio/sceneeditor/inspector/layer/LookEditor.h"
#include "studio/sceneeditor/inspector/layer/PlacementCard.h"
#include "studio/sceneeditor/motion/MotionEditor.h"
#include "studio/sceneeditor/shell/InspectorColumn.h"
#include "studio/sceneeditor/shell/SceneEditorView.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/SegmentedTabs.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

using S = LayerSection;

// Runs the whole scene editor view over a real switcher, so edits pass from the widgets through
// the scene list and back into the inspector. Tests call open() once, act on the editors it leads
// to, then read the result with stored(). Editor pointers belong to the view, and the tests fetch
// them again after a change of selection, layout or mode instead of keeping the old ones.
class InspectorTest : public SwitcherTest {
 protected:
  // The switch is static and outlives the fixture, so the destructor has to turn it back for the
  // tests that follow.
  InspectorTest() { StudioMotion::setInstant(true); }
  ~InspectorTest() override {
    // The view goes first, while motion is still instant and before the base fixture, which owns
    // the switcher the view refers to, is destroyed.
    view.reset();
    StudioMotion::setInstant(false);
  }
  // The scene is written before start() and the layer is selected after the view is shown.
  // Processing events then lets queued work finish before the inspector is handed out. The result
  // can be null, hence the checks at some callers.
  LayerInspector* open(std::vector<Layer> layers, const QUuid& selected, bool tall = false) {
    scene = makeScene("S", std::move(layers));
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    s.setEditVertical(tall);
    view = std::make_unique<SceneEditorView>(s, data, true, nullptr, nullptr, *defaults);
    view->resize(1400, 860);
    view->show();
    s.setSelection({selected});
    QApplication::processEvents();
    return view->inspector()->layerInspector();
  }
  // Reads the live scene list, because `scene` stays as it was when open() wrote it. Both lookups
  // are dereferenced unchecked, so the layer must still exist; the deletion test looks the layer
  // up itself for that reason.
  Layer stored(const QUuid& id) const { return *switcher->sceneList().sceneWithID(scene.id)->layerWithID(id); }
  StudioScene scene;
  std::unique_ptr<SceneEditorView> view;
};

// The source id decides how the layer is treated: the default gives a camera, while "screen:A"
// gives a screen capture with other sections.
Layer camera(const QString& source = QStringLiteral("av:1")) {
  return Layer::make("Kamera", LayerKind::Source{source}, {0, 0, 1, 1});
}

// Looks of a kit package, one of them the replacement of an older id.
struct TwoLooks : EditorLooks {
  // One look in each of two categories, so a picker limited to a category has exactly one kit look
  // and index 0 is unambiguous.
  std::vector<EditorLook> looks() const override {
    return {{"kit:pkg/sicak", "Sıcak", EditorLook::Category::cinema, "Sıcak tonlar"},
            {"kit:pkg/bulanik-film", "Bulanık Film", EditorLook::Category::stock, "Eski film"}};
  }
  // The old id is matched by the end of the new one: "oldfilm" fails on ".../sicak" and returns
  // the entry ending in "/bulanik-film". The caller gets a copy, since the list itself is a
  // temporary.
  std::optional<EditorLook> find(const QString& id) const override {
    for (const EditorLook& l : looks())
      if (l.id == id || (id == QStringLiteral("oldfilm") && l.id.endsWith(QStringLiteral("/bulanik-film")))) return l;
    return std::nullopt;
  }
  // Answers for the retired id only; a current id such as "kit:pkg/sicak" gets none here and has
  // its title from find().
  std::optional<QString> legacyTitle(const QString& id) const override {
    if (id == QStringLiteral("oldfilm")) return QStringLiteral("Bulanık Film");
    return std::nullopt;
  }
};

struct OneLens : EditorLenses {
  std::vector<EditorLens> lenses() const override {
    return {{"kit:lens/hologram", "Hologram", "sparkles", 0x39C6FF, "Parlayan çizgiler", "Parlaklık", false}};
  }
  // The full reference and the short older one lead to the same lens; every other reference is
  // unresolved, which is how the test gets a lens whose package is gone.
  std::optional<EditorLens> resolve(const QString& reference) const override {
    if (reference == QStringLiteral("kit:lens/hologram") || reference == QStringLiteral("hologram"))
      return lenses().front();
    return std::nullopt;
  }
  std::optional<QString> legacyTitle(const QString& reference) const override {
    if (reference == QStringLiteral("hologram")) return QStringLiteral("Hologram");
    return std::nullopt;
  }
};

// A matte service the test steers from outside: it changes the fields through its shared pointer
// while the editor is open, and the next query returns the new values.
struct StatusMatte : EditorMatte {
  bool model = true;
  std::optional<Status> now;
  Plate plateNow;
  // Records each request with its source id in order, so a test can tell "trust" from "learn" and
  // also see that nothing else was asked for.
  std::vector<QString> calls;
  bool modelAvailable() const override { return model; }
  Plate plate(const QString&) override { return plateNow; }
  void learn(const QString& s) override { calls.push_back("learn " + s); }
  void trustAgain(const QString& s) override { calls.push_back("trust " + s); }
  std::optional<Status> status(const QString&) override { return now; }
};

}  // namespace

// Tall layouts lead with verticalPlacement and have no placement section. Backdrop and lens appear
// for the camera but not for the screen, and the text layer has no filter. The source prefix is
// compared with case, so "SCREEN:A" counts as a camera.
TEST_F(InspectorTest, SectionsFollowTheKindTheSourceAndTheLayout) {
  struct Case {
    const char* what;
    Layer layer;
    bool tall;
    std::vector<S> sections;
  } cases[] = {
      {"camera, wide", camera(), false, {S::content, S::backdrop, S::lens, S::filter, S::placement, S::motion, S::look}},
      {"screen, wide", camera("screen:A"), false, {S::content, S::selfShare, S::filter, S::placement, S::motion, S::look}},
      {"capital SCREEN: is a camera", camera("SCREEN:A"), false,
       {S::content, S::backdrop, S::lens, S::filter, S::placement, S::motion, S::look}},
      {"image, tall", Layer::make("R", LayerKind::Image{"/x.png"}, {0, 0, 0.5, 0.5}), true,
       {S::verticalPlacement, S::content, S::filter, S::motion, S::look}},
      {"text, tall", textLayer("Merhaba"), true, {S::verticalPlacement, S::content, S::motion, S::look}},
  };
  // The rule is a plain function of layer and layout, so the table needs no editor; the part below
  // checks that the running inspector follows the same rule.
  for (const Case& c : cases) EXPECT_EQ(layerSections(c.layer, c.tall), c.sections) << c.what;

  // In the running editor, with the layout switched under it.
  const Layer cam = camera();
  LayerInspector* inspector = open({cam}, cam.id);
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(inspector->sections(), cases[0].sections);
  ASSERT_NE(inspector->backdrop(), nullptr);
  QStringList modes = inspector->backdrop()->modeTabs()->items();
  EXPECT_EQ(modes, (QStringList{"Olduğu gibi", "Bulanık", "Kaldır"}));
  // Kept only to compare addresses after the layout switch. It must not be dereferenced then, as
  // the editor it points to may be gone.
  MotionEditor* motion = inspector->motion();
  switcher->setEditVertical(true);
  inspector = view->inspector()->layerInspector();
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(inspector->sections().front(), S::verticalPlacement);
  // The wide placement card is absent in the tall layout, where its accessor returns null; callers
  // have to check before using it.
  EXPECT_EQ(inspector->placement(), nullptr);
  // A different address shows that the section was built anew for the other layout rather than
  // carried over.
  EXPECT_NE(inspector->motion(), motion);
}

// The lock does not stop the header's delete, and the selection is emptied along with the layer.
TEST_F(InspectorTest, TheHeaderDeletesALockedLayerAndABindingForAGoneLayerWritesNothing) {
  Layer cam = camera();
  cam.locked = true;
  const Layer other = textLayer("B");
  LayerInspector* inspector = open({cam, other}, cam.id);
  ASSERT_NE(inspector, nullptr);
  // Taken while the layer exists and used after it is gone, as a widget with a late edit would do.
  const ValueBinding<Layer> binding = inspector->layerBinding();
  inspector->removeInspectedItem();
  EXPECT_FALSE(switcher->sceneList().sceneWithID(scene.id)->layerWithID(cam.id));
  EXPECT_TRUE(switcher->selection().isEmpty());
  // The binding of the gone layer reads a nameless placeholder and writes nothing.
  Layer ghost = binding.get();
  // The placeholder has an id of its own, so writing it back cannot hit the deleted layer by
  // accident.
  EXPECT_NE(ghost.id, cam.id);
  EXPECT_EQ(ghost.name, QString());
  // The whole scene is copied, not just its layer count, so both an added layer and a changed
  // neighbour would show up in the comparison.
  const StudioScene before = *switcher->sceneList().sceneWithID(scene.id);
  ghost.name = QStringLiteral("x");
  binding.set(ghost);
  EXPECT_EQ(*switcher->sceneList().sceneWithID(scene.id), before);
}

// One layer of each tested kind shares the scene. The selection moves from one to the next, and
// the content editor is fetched again after each move because it belongs to the layer selected at
// the time.
TEST_F(InspectorTest, ContentSectionsWriteTheirPayloads) {
  const Layer guest = camera("guest:1");
  Layer text = textLayer("Merhaba");
  // Starts with a fixed width so that the later call has something to clear; index 1 of the width
  // picker stands for this state.
  text.kind.as<LayerKind::Text>()->style.fixedWidth = true;
  // Red with a blue second colour, so the shape starts as a gradient and the first click on the
  // switch turns it off.
  Layer shape = Layer::make("Kutu", LayerKind::Shape{ShapeStyle{{1, 0, 0, 1}, RGBA{0, 0, 1, 1}}}, {0, 0, 0.2, 0.2});
  const Layer ticker = Layer::make("Bant", LayerKind::Ticker{}, {0, 0.9, 1, 0.1});
  const Layer clock = Layer::make("Saat", LayerKind::Clock{"H:mm a", TextStyle{}}, {0, 0, 0.2, 0.1});
  LayerInspector* inspector = open({guest, text, shape, ticker, clock}, guest.id);
  ContentEditor* content = inspector->content();
  // No listed source matches this id, so the title falls back to the prompt to choose one instead
  // of showing the raw id.
  EXPECT_EQ(content->sourceTitle(QStringLiteral("guest:1")), QStringLiteral("Kaynak seç"));
  EXPECT_EQ(content->sourceMenu()->text(), QStringLiteral("Kaynak seç"));
  // The pattern a newcomer adds is named, not offered as a source to choose.
  EXPECT_EQ(content->sourceTitle(sourceid::layerPattern), QStringLiteral("Test Deseni"));
  // Picking a camera names the layer after it.
  CameraInfo info;
  info.id = QStringLiteral("av:9");
  info.name = QStringLiteral("Masaüstü Kamera");
  // One pick changes two things, the source id and the layer's name, and the old name "Kamera" is
  // overwritten.
  content->pickCamera(info);
  EXPECT_EQ(stored(guest.id).sourceID(), QStringLiteral("av:9"));
  EXPECT_EQ(stored(guest.id).name, QStringLiteral("Masaüstü Kamera"));

  switcher->setSelection({text.id});
  content = view->inspector()->layerInspector()->content();
  EXPECT_EQ(content->widthPicker()->selection(), 1);
  content->setFixedWidth(false);
  // Switching off removes the value instead of storing false, so the optional is empty, as in a
  // text that never had a fixed width.
  EXPECT_FALSE(stored(text.id).kind.as<LayerKind::Text>()->style.fixedWidth.has_value());
  EXPECT_EQ(content->widthPicker()->selection(), 0);

  switcher->setSelection({shape.id});
  content = view->inspector()->layerInspector()->content();
  // The first click drops the second colour, the next one sets the standard gradient colour. The
  // blue the shape began with is not remembered.
  content->gradientSwitch()->click();
  EXPECT_FALSE(stored(shape.id).kind.as<LayerKind::Shape>()->style.fill2);
  content->gradientSwitch()->click();
  EXPECT_EQ(stored(shape.id).kind.as<LayerKind::Shape>()->style.fill2, content::gradientColor());
  EXPECT_EQ(content::gradientColor(), (RGBA{122.0 / 255, 23.0 / 255, 18.0 / 255, 1}));
  // The signal is emitted directly, as if the user had dragged the slider. The radius lands on the
  // layer itself, and the last check of this block shows that the fill inside the shape style is
  // left alone.
  emit content->cornerSlider()->valueEdited(40);
  EXPECT_EQ(stored(shape.id).cornerRadius, 40);
  EXPECT_EQ(stored(shape.id).kind.as<LayerKind::Shape>()->style.fill, (RGBA{1, 0, 0, 1}));

  switcher->setSelection({ticker.id});
  content = view->inspector()->layerInspector()->content();
  // Text is split at line breaks and empty lines are dropped, so "a", "", "b", "" becomes two
  // items. A line holding only a space is kept, because nothing is trimmed.
  content->setTickerText(QStringLiteral("a\n\nb\n"));
  EXPECT_EQ(stored(ticker.id).kind.as<LayerKind::Ticker>()->content.items, (std::vector<QString>{"a", "b"}));
  EXPECT_EQ(content::tickerItems(QStringLiteral(" \nc")), (std::vector<QString>{" ", "c"}));

  // A pattern set elsewhere shows no choice and survives style edits.
  switcher->setSelection({clock.id});
  content = view->inspector()->layerInspector()->content();
  // "H:mm a" is none of the picker's choices. Index -1 says so, where falling back to the first
  // entry would misreport the pattern.
  EXPECT_EQ(content->clockPicker()->currentIndex(), -1);
  StudioScene now = *switcher->sceneList().sceneWithID(scene.id);
  // Edits a copy and hands it in through updateScene(), the route of a change made elsewhere. The
  // editor then refreshes while its picker has no choice, and that must not write a pattern back.
  now.layerWithID(clock.id)->kind.as<LayerKind::Clock>()->style.size = 90;
  switcher->sceneList().updateScene(now);
  EXPECT_EQ(stored(clock.id).kind.as<LayerKind::Clock>()->pattern, QStringLiteral("H:mm a"));
}

// Every colour chip of a layer's sections opens a panel whose shelf holds the
// colours of the scene being edited, however deep its editor sits.
TEST_F(InspectorTest, EveryColourFieldOffersTheEditedScenesColours) {
  Layer cam = camera();
  // Gives the camera a distinct border colour, so that the scene's colours come from more than one
  // kind of layer.
  cam.borderColor = {0.1, 0.8, 0.3, 1};
  const Layer shape = Layer::make("Kutu", LayerKind::Shape{ShapeStyle{{0.9, 0.2, 0.5, 1}, RGBA{0, 0, 1, 1}}},
                                  {0, 0, 0.2, 0.2});
  const Layer ticker = Layer::make("Bant", LayerKind::Ticker{}, {0, 0.9, 1, 0.1});
  const Layer clock = Layer::make("Saat", LayerKind::Clock{"H:mm", TextStyle{}}, {0, 0, 0.2, 0.1});
  const Layer list = Layer::make("Liste", LayerKind::List{}, {0, 0, 0.3, 0.5});
  const Layer metric = Layer::make("Sayaç", LayerKind::Metric{}, {0, 0, 0.3, 0.2});
  const std::vector<Layer> layers{cam, textLayer("Merhaba"), shape, ticker, clock, list, metric};
  open(layers, cam.id);
  // Gathered from the stored scene with the panel's own limit, so the two lists can be compared
  // exactly, order and length included.
  const std::vector<RGBA> expected =
      gatherSceneColors(*switcher->sceneList().sceneWithID(scene.id), ColorPanel::kSceneColorLimit);
  // Without this, two empty lists would agree and the test would prove nothing.
  ASSERT_FALSE(expected.empty());
  for (const Layer& layer : layers) {
    SCOPED_TRACE(layer.name.toStdString());
    switcher->setSelection({layer.id});
    QApplication::processEvents();
    LayerInspector* inspector = view->inspector()->layerInspector();
    // Counts the chips because findChildren() returns an empty list for a section without any, and
    // the loop would then pass unnoticed.
    int opened = 0;
    // Folded or hidden chips too: each is made with the switcher it will open with.
    for (ColorField* field : inspector->findChildren<ColorField*>()) {
      // The panel is looked at only while its field is open, and the field is closed again before
      // the next one is tried.
      field->setOpen(true);
      ASSERT_NE(field->panel(), nullptr);
      EXPECT_EQ(field->panel()->sceneColors(), expected);
      field->setOpen(false);
      ++opened;
    }
    EXPECT_GT(opened, 0);
  }
}

// Frames are fractions of a 16:9 canvas. A full-screen circle is 9/16 = 0.5625 wide and starts at
// (1 - 0.5625) / 2 = 0.21875. A 16:10 picture fills 1.6 / (16/9) = 0.9 of the width. Turned by 90
// degrees, a 16:9 layer must shrink to 0.5625 both ways, since its width then has to fit the
// canvas height.
TEST_F(InspectorTest, PlacementPresetsSizeAndQuarterTurns) {
  struct Case {
    const char* what;
    NRect before;
    bool circle;
    std::optional<double> rotation;
    std::optional<QSize> picture;  // for a screen capture
    placement::Preset preset;
    NRect after;
  } cases[] = {
      {"full", {0.2, 0.2, 0.3, 0.3}, false, std::nullopt, std::nullopt, placement::Preset::fullScreen, {0, 0, 1, 1}},
      {"full circle", {0.2, 0.2, 0.3, 0.3}, true, std::nullopt, std::nullopt, placement::Preset::fullScreen,
       {0.21875, 0, 0.5625, 1}},
      {"full 16:10 screen", {0.2, 0.2, 0.3, 0.3}, false, std::nullopt, QSize(1680, 1050), placement::Preset::fullScreen,
       {0.05, 0, 0.9, 1}},
      {"full rotated 90", {0.2, 0.2, 0.3, 0.3}, false, 90.0, std::nullopt, placement::Preset::fullScreen,
       {0.21875, 0.21875, 0.5625, 0.5625}},
      {"centre", {0, 0, 0.28, 0.28}, false, std::nullopt, std::nullopt, placement::Preset::centre, {0.36, 0.36, 0.28, 0.28}},
      {"bottom left of full", {0, 0, 1, 1}, false, std::nullopt, std::nullopt, placement::Preset::bottomLeft,
       {0.04, 0.66, 0.28, 0.28}},
      {"bottom left of full circle", {0, 0, 1, 1}, true, std::nullopt, std::nullopt, placement::Preset::bottomLeft,
       {0.04, 1 - 0.28 * 16 / 9 - 0.06, 0.28, 0.28 * 16 / 9}},
      {"bottom right 0.4 wide", {0.1, 0.1, 0.4, 0.3}, false, std::nullopt, std::nullopt, placement::Preset::bottomRight,
       {0.56, 0.64, 0.4, 0.3}},
      {"0.6 wide keeps its size", {0, 0, 0.6, 0.3}, false, std::nullopt, std::nullopt, placement::Preset::bottomLeft,
       {0.04, 0.64, 0.6, 0.3}},
      {"0.61 wide shrinks", {0, 0, 0.61, 0.3}, false, std::nullopt, std::nullopt, placement::Preset::bottomLeft,
       {0.04, 0.66, 0.28, 0.28}},
  };
  // The corner cases use margins of 0.04 across and 0.06 down. Bottom right with a 0.4 x 0.3 frame
  // gives x = 1 - 0.4 - 0.04 = 0.56 and y = 1 - 0.3 - 0.06 = 0.64. A width up to 0.6 is kept; at
  // 0.61 the layer goes to 0.28, and a circle's height then becomes 0.28 * 16 / 9.
  for (const Case& c : cases) {
    // The picture size is given only for the screen case, so that is the one case that needs a
    // screen source.
    Layer l = c.picture ? camera("screen:A") : camera();
    l.frame = c.before;
    if (c.circle) l.circle = true;
    l.rotation = c.rotation;
    placement::apply(l, c.preset, 0.04, 0.06, c.picture);
    EXPECT_NEAR(l.frame.x, c.after.x, 1e-9) << c.what;
    EXPECT_NEAR(l.frame.y, c.after.y, 1e-9) << c.what;
    EXPECT_NEAR(l.frame.w, c.after.w, 1e-9) << c.what;
    EXPECT_NEAR(l.frame.h, c.after.h, 1e-9) << c.what;
  }
  Layer sized = camera();
  sized.frame = {0.1, 0.1, 0.5, 0.2};
  // The centre and the proportions stay: the centre is 0.1 + 0.25 = 0.35, so x becomes 0.35 -
  // 0.125 = 0.225, and the height halves with the width.
  placement::setWidth(sized, 0.25);
  EXPECT_NEAR(sized.frame.x, 0.225, 1e-12);
  EXPECT_NEAR(sized.frame.h, 0.1, 1e-12);
  // A frame without width has no proportion to scale by, so the call leaves it at 0 instead of
  // dividing by it.
  sized.frame.w = 0;
  placement::setWidth(sized, 0.5);
  EXPECT_EQ(sized.frame.w, 0);

  // Quarter turns of the bound angle, with nothing selected.
  std::optional<double> a;
  // No angle counts as 0. The third turn reaches 270 and is stored as -90; the fourth comes back
  // to 0, which is stored as none.
  for (double want : {90.0, 180.0, -90.0}) {
    a = turnedAngle(a, 90);
    EXPECT_EQ(a, want);
  }
  EXPECT_EQ(turnedAngle(a, 90), std::nullopt);
  // Angles stay above -180 and reach up to 180, so -90 turned back by 90 gives 180 and not -180.
  EXPECT_EQ(turnedAngle(-90.0, -90), 180);
  // 179.96 + 90 = 269.96, which wraps to -90.04; the small remainder is dropped, so repeated turns
  // settle on exact quarters.
  EXPECT_EQ(turnedAngle(179.96, 90), -90);
  const Layer cam = camera();
  LayerInspector* inspector = open({cam}, cam.id);
  // With the selection empty, a control that wrote to the selected layer would change nothing, so
  // the checks below pass only if it writes through its binding.
  switcher->setSelection({});
  Layer l = cam;
  std::optional<double> bound;
  // Bound to a local optional by reference; declared after it, the control is destroyed first.
  RotationControl control({[&] { return bound; }, [&](const std::optional<double>& v) { bound = v; }}, &*switcher);
  control.rotateBy(90);
  EXPECT_EQ(bound, 90);
  // A double click on the angle slider stores none.
  QTest::mouseDClick(control.slider(), Qt::LeftButton, {}, control.slider()->trackRect().center().toPoint());
  EXPECT_EQ(bound, std::nullopt);
  (void)inspector;
  (void)l;
}

// Follows one camera through the backdrop modes, then checks the wording of the status texts, the
// editor without a model, and finally the look presets and sliders.
TEST_F(InspectorTest, BackdropAndLook) {
  auto matte = std::make_shared<StatusMatte>();
  // Set before open(), so the backdrop editor has this service from the moment it is built.
  editorServices.matte = matte;
  const Layer cam = camera();
  LayerInspector* inspector = open({cam}, cam.id);
  BackdropEditor* backdrop = inspector->backdrop();
  // A layer with no backdrop choice has no settings group; it appears once blur or remove is
  // chosen.
  EXPECT_EQ(backdrop->settings(), nullptr);
  // Modes are chosen by their visible title. The editor is fetched again afterwards because the
  // set of options depends on the mode.
  backdrop->chooseMode(QStringLiteral("Bulanık"));
  backdrop = view->inspector()->layerInspector()->backdrop();
  ASSERT_NE(backdrop->settings(), nullptr);
  EXPECT_FALSE(backdrop->option("matchLight"));  // remove only
  // The first change stores complete settings with the defaults.
  backdrop->option("mainOnly")->click();
  // Default settings with a single field changed: the click must store a complete value, and the
  // whole struct is compared.
  MatteSettings want;
  want.mainOnly = true;
  EXPECT_EQ(stored(cam.id).matte, want);
  backdrop->chooseMode(QStringLiteral("Olduğu gibi"));
  // Choosing "as it is" stores an explicit keep, which differs from the empty value that an
  // unknown title leaves further down.
  EXPECT_EQ(stored(cam.id).backdrop, Layer::Backdrop::keep);
  EXPECT_EQ(view->inspector()->layerInspector()->backdrop()->settings(), nullptr);
  backdrop = view->inspector()->layerInspector()->backdrop();
  backdrop->chooseMode(QStringLiteral("Kaldır"));
  backdrop = view->inspector()->layerInspector()->backdrop();
  // The choice made under blur is still there after passing through keep, so hiding the settings
  // group does not discard its settings.
  EXPECT_TRUE(backdrop->option("mainOnly")->isChecked());
  ASSERT_NE(backdrop->option("matchGrain"), nullptr);
  // A title that matches no mode clears the backdrop instead of leaving the previous one in place.
  backdrop->chooseMode(QStringLiteral("yok böyle"));
  EXPECT_FALSE(stored(cam.id).backdrop);

  // 0.0049 is under half a percent and reads as off, not as "Alttan %0".
  EXPECT_EQ(deskText(0.0049), QStringLiteral("Kapalı"));
  EXPECT_EQ(deskText(0.12), QStringLiteral("Alttan %12"));
  EXPECT_EQ(deskText(0.45), QStringLiteral("Alttan %45"));
  using Q = MatteSettings::Quality;
  // Balanced quality running at the fast level gets the plain status and is not called degraded.
  // Best at balanced gets the long warning, and automatic at fast is worded as if balanced had
  // been asked for.
  EXPECT_EQ(matteStatusText(Q::balanced, MatteLevel::fast, 41), QStringLiteral("Hızlı · kare başına 41 ms"));
  EXPECT_FALSE(matteDegraded(Q::balanced, MatteLevel::fast));
  EXPECT_EQ(matteStatusText(Q::best, MatteLevel::balanced, 52),
            QStringLiteral("Bu sahnede en iyi kalite yayına yetişmiyor (52 ms); akıcılık için dengeli kullanılıyor."));
  EXPECT_EQ(matteStatusText(Q::automatic, MatteLevel::fast, 30),
            QStringLiteral("Bu sahnede dengeli kalite yayına yetişmiyor (30 ms); akıcılık için hızlı kullanılıyor."));

  // Without the segmentation model the group only warns; the plate row moves on "Yine de kullan".
  matte->model = false;
  StudioScene now = *switcher->sceneList().sceneWithID(scene.id);
  now.layerWithID(cam.id)->backdrop = Layer::Backdrop::blur;
  switcher->sceneList().updateScene(now);
  backdrop = view->inspector()->layerInspector()->backdrop();
  EXPECT_EQ(backdrop->qualityTabs(), nullptr);
  EXPECT_EQ(backdrop->qualityNote(), QStringLiteral("Kişi ayırma modeli bulunamadı; hızlı mod kullanılır."));
  // The service announces nothing, so the row finds out by polling. The test polls by hand instead
  // of waiting for the timer.
  matte->plateNow.kind = EditorMatte::Plate::Kind::moved;
  backdrop->plateRow()->poll();
  QList<ChipButton*> chips;
  // isVisibleTo() asks whether the chip would show if the row did, so the count ignores chips that
  // are hidden on purpose and does not depend on the window.
  for (ChipButton* chip : backdrop->plateRow()->findChildren<ChipButton*>())
    if (chip->isVisibleTo(backdrop->plateRow())) chips << chip;
  ASSERT_EQ(chips.size(), 2);
  chips[1]->click();
  // Comparing the full list also proves that no learn request was made.
  EXPECT_EQ(matte->calls, std::vector<QString>{"trust av:1"});
  EXPECT_EQ(backdrop->plateRow()->timer()->interval(), 250);

  // Look presets and the corner slider.
  Layer l = camera();
  // On a 16:9 canvas a circle of height 0.5 is 0.5 * 9 / 16 = 0.28125 wide. The lost 0.21875 is
  // split between both sides, so x grows by 0.109375.
  l.frame = {0.25, 0.25, 0.5, 0.5};
  applyLookPreset(l, LookPreset::circle);
  EXPECT_NEAR(l.frame.w, 0.28125, 1e-12);
  EXPECT_NEAR(l.frame.x, 0.25 + 0.109375, 1e-12);
  EXPECT_TRUE(lookPresetMatches(l, LookPreset::circle));
  applyLookPreset(l, LookPreset::framed);
  // The border width is part of what makes a preset match: 4 fits none of them, and 5 fits framed
  // again, even with another border colour.
  l.borderWidth = 4;
  for (LookPreset p : allLookPresets()) EXPECT_FALSE(lookPresetMatches(l, p));
  l.borderWidth = 5;
  l.borderColor = {1, 0, 0, 1};
  EXPECT_TRUE(lookPresetMatches(l, LookPreset::framed));
  LookEditor* look = view->inspector()->layerInspector()->look();
  look->presets()[2]->click();
  EXPECT_TRUE(stored(cam.id).isCircle());
  look = view->inspector()->layerInspector()->look();
  // A circle is shown at 400 on the corner slider. Moving the slider to 30 drops the circle and
  // stores an ordinary radius.
  EXPECT_EQ(look->corner()->value(), 400);
  emit look->corner()->valueEdited(30);
  EXPECT_FALSE(stored(cam.id).circle);
  EXPECT_EQ(stored(cam.id).cornerRadius, 30);
  // The left end of the track gives the slider's lowest value, 0.1, so this control cannot make a
  // layer vanish completely.
  QTest::mouseClick(look->opacity(), Qt::LeftButton, {}, look->opacity()->trackRect().topLeft().toPoint());
  EXPECT_NEAR(stored(cam.id).opacity, 0.1, 1e-9);
}

TEST_F(InspectorTest, FilterAndLensTiles) {
  editorServices.looks = std::make_shared<TwoLooks>();
  editorServices.lenses = std::make_shared<OneLens>();
  Layer cam = camera();
  LayerInspector* inspector = open({cam}, cam.id);
  FilterPicker* filter = inspector->filter();
  // With no look on the layer the picker starts in the cinema group. Its two tiles are "Yok",
  // selected at first, and the single look of that group.
  EXPECT_EQ(filter->category(), EditorLook::Category::cinema);
  ASSERT_EQ(filter->tiles().size(), 2u);
  EXPECT_TRUE(filter->tiles()[0]->isSelected());
  // The intensity slider exists only while a look is set, so it is null here and must be fetched
  // after the first choice.
  EXPECT_EQ(filter->intensity(), nullptr);
  filter->chooseLook(filter->kitLooks()[0]);
  EXPECT_EQ(stored(cam.id).look, (LookSettings{"kit:pkg/sicak", 1.0}));
  filter = view->inspector()->layerInspector()->filter();
  ASSERT_NE(filter->intensity(), nullptr);
  // The strength belongs to the layer's current look and passes to the next one chosen: 0.4
  // survives the change of category and look. After clearLook() there is nothing to take over, and
  // the next pick starts at 1.0.
  filter->setAmount(0.4);
  filter->pickCategory(EditorLook::Category::stock);
  filter->chooseLook(filter->kitLooks()[0]);
  EXPECT_EQ(stored(cam.id).look, (LookSettings{"kit:pkg/bulanik-film", 0.4}));
  filter->clearLook();
  filter->chooseLook(filter->kitLooks()[0]);
  EXPECT_EQ(stored(cam.id).look->amount, 1.0);
  // An older id selects its replacement's tile, and its category is shown.
  StudioScene now = *switcher->sceneList().sceneWithID(scene.id);
  // Stores the retired id directly, as an older scene would hold it; the picker has to find the
  // current tile through the look service.
  now.layerWithID(cam.id)->look = LookSettings{"oldfilm", 0.7};
  switcher->sceneList().updateScene(now);
  EXPECT_TRUE(filter->isSelected(QStringLiteral("kit:pkg/bulanik-film")));
  EXPECT_FALSE(filter->isSelected(QStringLiteral("kit:pkg/sicak")));
  EXPECT_FALSE(filter->chips().empty()) << "installed filters are grouped";
  // With no looks installed: "Yok" and the store hint, and no groups to pick from.
  editorServices.looks = std::make_shared<EditorLooks>();
  // A picker built directly over the now empty service. Its setter does nothing, since only the
  // tiles and the hint are looked at.
  FilterPicker bare({[this, &cam] { return stored(cam.id); }, [](const Layer&) {}}, editorServices, frames);
  EXPECT_EQ(bare.tiles().size(), 1u);
  EXPECT_TRUE(bare.chips().empty());
  EXPECT_EQ(bare.emptyText(),
            QStringLiteral("Filtreler mağazada: Mağaza › Görünümler'den eklediklerin burada görünür."));
  // The thumbnails: a stale frame gives none; a fresh one a 192 x 108 picture per id.
  putPicture(frames, QStringLiteral("thumb:1"), 640, 360);
  // The latest frame is read here and passed in. The result has a picture for the requested id and
  // also one under the default QString, which was not in the list.
  const auto thumbs = FilterPicker::makeThumbnails(LayerKind(LayerKind::Source{"thumb:1"}), {QStringLiteral("x")}, nullptr,
                                                   frames.latest(QStringLiteral("thumb:1")));
  ASSERT_TRUE(thumbs);
  EXPECT_EQ(thumbs->value(QString()).size(), QSize(192, 108));
  EXPECT_TRUE(thumbs->contains(QStringLiteral("x")));
  // No thumbnails come from a web address, from a text placeholder in braces, or from a source
  // whose frame was not passed in.
  EXPECT_FALSE(FilterPicker::makeThumbnails(LayerKind(LayerKind::Image{"https://x/y.png"}), {}, nullptr));
  EXPECT_FALSE(FilterPicker::makeThumbnails(LayerKind(LayerKind::Image{"{{a.b}}"}), {}, nullptr));
  EXPECT_FALSE(FilterPicker::makeThumbnails(LayerKind(LayerKind::Source{"thumb:1"}), {}, nullptr)) << "no picture read";

  // Lenses: first pick at full strength, a floor of 20 %, a removed package selects nothing.
  LensPicker* lens = view->inspector()->layerInspector()->lens();
  ASSERT_EQ(lens->tiles().size(), 2u);
  EXPECT_TRUE(lens->tiles()[0]->isSelected());
  lens->tiles()[1]->click();
  EXPECT_EQ(stored(cam.id).lens, (LensSettings{"kit:lens/hologram", 1.0}));
  lens = view->inspector()->layerInspector()->lens();
  ASSERT_NE(lens->strength(), nullptr);
  EXPECT_EQ(lens->settingsCard(), nullptr);
  // The left end of the track stores 0.2, so a chosen lens stays visible; removing it is left to
  // the first tile.
  QTest::mouseClick(lens->strength(), Qt::LeftButton, {}, lens->strength()->trackRect().topLeft().toPoint());
  EXPECT_NEAR(stored(cam.id).lens->amount, 0.2, 1e-9);
  now = *switcher->sceneList().sceneWithID(scene.id);
  // The layer still has a lens, only an unresolvable one. That is why the "none" tile is not
  // selected either, and there is no strength slider to adjust it with.
  now.layerWithID(cam.id)->lens = LensSettings{"kit:gone/lens", 0.5};
  switcher->sceneList().updateScene(now);
  lens = view->inspector()->layerInspector()->lens();
  EXPECT_FALSE(lens->tiles()[0]->isSelected());
  EXPECT_FALSE(lens->tiles()[1]->isSelected());
  EXPECT_EQ(lens->strength(), nullptr);
  // The older name marks its replacement.
  EXPECT_TRUE(LensPicker::matches(QStringLiteral("hologram"), OneLens().lenses()[0], QStringLiteral("Hologram")));
}

TEST_F(InspectorTest, FilterThumbnailsArriveWhileShownAndStopWhenHidden) {
  editorServices.looks = std::make_shared<TwoLooks>();
  // The frame exists before the editor opens, so the picker has a picture to work from as soon as
  // it starts.
  putPicture(frames, QStringLiteral("thumb:live"), 320, 180);
  const Layer cam = camera(QStringLiteral("thumb:live"));
  LayerInspector* inspector = open({cam}, cam.id);
  FilterPicker* filter = inspector->filter();
  ASSERT_NE(filter, nullptr);
  // Thumbnails arrive later, not during open(), so the wait keeps processing events until both the
  // plain picture and the first look's picture are there.
  EXPECT_TRUE(waitUntil([&] {
    QApplication::processEvents();
    return filter->thumbs().contains(QString()) && filter->thumbs().contains(QStringLiteral("kit:pkg/sicak"));
  }));
  EXPECT_TRUE(filter->tiles()[1]->hasPicture());
  // The key joins "s:", the source id and the category, so a change of either source or category
  // gives a different key.
  EXPECT_EQ(filter->taskKey(), QStringLiteral("s:thumb:livecinema"));
  // Hiding the whole view must reach the picker deep inside it and end its work.
  view->hide();
  EXPECT_FALSE(filter->running());
}
