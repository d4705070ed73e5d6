// Enter and loop motion presets, their reading back from key tracks, and the
// motion section of the layer inspector over a real switcher.

#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/motion/MotionEditor.h"
#include "studio/sceneeditor/motion/MotionPresets.h"
#include "studio/sceneeditor/inspector/layer/SectionKit.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "engine/switcher/tests/SwitcherFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

using Keys = std::vector<LayerMotion::Key>;
// Leaves the ease empty unless one is given. Key lists are compared whole, so an ease that is
// missing or extra fails a test just like a wrong time.
LayerMotion::Key k(double t, double v, std::optional<QString> ease = std::nullopt) { return {t, v, std::move(ease)}; }
const QString kOut = QStringLiteral("out");

}  // namespace

// The builders take duration or period first and clamp it. Enter presets then take a delay and an
// amount; loops take an amount only. None and custom describe no tracks that could be built, so
// they return nothing.
TEST(MotionPresets, BuildersWriteTheTracksOfEachPreset) {
  EXPECT_FALSE(makeEnterMotion(EnterPreset::none, 0.6, 0, 0.04));
  EXPECT_FALSE(makeEnterMotion(EnterPreset::custom, 0.6, 0, 0.04));
  // Bounds: a too short fade and a negative delay.
  const auto fade = makeEnterMotion(EnterPreset::fade, 0.01, -1, 0.04);
  ASSERT_TRUE(fade);
  // The duration 0.01 is raised to 0.05 and the delay -1 becomes 0, so the fade has just a start
  // and an end.
  EXPECT_EQ(fade->opacity, (Keys{k(0, 0), k(0.05, 1, kOut)}));
  EXPECT_FALSE(fade->x || fade->y || fade->scale || fade->rotate || fade->loop);
  const auto up = makeEnterMotion(EnterPreset::up, 0.6, 0, 0.04);
  EXPECT_EQ(up->y, (Keys{k(0, 0.04), k(0.6, 0, kOut)}));
  ASSERT_EQ(up->opacity->size(), 2u);
  // The opacity finishes at 70 % of the move: 0.6 * 0.7 = 0.42.
  EXPECT_NEAR((*up->opacity)[1].t, 0.42, 1e-12);
  // A hold key only above 0.001 s of delay.
  EXPECT_EQ(makeEnterMotion(EnterPreset::left, 0.6, 0.001, 0.1)->x->size(), 2u);
  EXPECT_EQ(makeEnterMotion(EnterPreset::left, 0.6, 0.002, 0.1)->x->size(), 3u);
  // The amount is how much is missing from full size, so growth starts at 1 - 0.15 = 0.85. It
  // holds until the delay of 0.5 and ends at 0.5 + 0.6 = 1.1, while the opacity is done at 0.5 +
  // 0.42 = 0.92.
  const auto grow = makeEnterMotion(EnterPreset::grow, 0.6, 0.5, 0.15);
  ASSERT_TRUE(grow && grow->scale && grow->opacity);
  EXPECT_EQ(grow->scale->size(), 3u);
  EXPECT_NEAR((*grow->scale)[0].v, 0.85, 1e-12);
  EXPECT_NEAR((*grow->scale)[1].t, 0.5, 1e-12);
  EXPECT_NEAR((*grow->scale)[2].t, 1.1, 1e-12);
  EXPECT_EQ((*grow->scale)[2].ease, QStringLiteral("back"));
  EXPECT_NEAR((*grow->opacity)[2].t, 0.92, 1e-12);

  // The period 0.1 is raised to 0.2, and the sign of the amount sets the direction of the full
  // turn.
  const auto spin = makeLoopMotion(LoopPreset::spin, 0.1, -1);
  EXPECT_EQ(spin->loop, 0.2);
  EXPECT_EQ(spin->rotate, (Keys{k(0, 0), k(0.2, -360)}));
  EXPECT_EQ((*makeLoopMotion(LoopPreset::spin, 10, 0)->rotate)[1].v, 360);
  // The swing peaks at a quarter and at three quarters of the period, 2 s and 6 s of 8, and is
  // back at 0 at the end so that the loop joins without a jump.
  const auto sway = makeLoopMotion(LoopPreset::sway, 8, 4);
  EXPECT_EQ(sway->rotate, (Keys{k(0, 0), k(2, 4, kOut), k(6, -4, QStringLiteral("inOut")), k(8, 0, QStringLiteral("in"))}));
  EXPECT_FALSE(makeLoopMotion(LoopPreset::custom, 6, 1));
}

// Detection is the way back from tracks to preset. A motion that fits no preset reads as custom,
// with its measured length and the default amount.
TEST(MotionPresets, DetectionReadsPresetsBackOrCallsThemCustom) {
  struct EnterCase {
    const char* what;
    std::optional<LayerMotion> motion;
    EnterState want;
  };
  LayerMotion both;
  both.x = Keys{k(0, 0.1), k(0.6, 0)};
  both.y = Keys{k(0, 0.1), k(0.6, 0)};
  LayerMotion threeOpacity;
  threeOpacity.opacity = Keys{k(0, 0), k(0.3, 0.5), k(0.6, 1)};
  // These two differ only in where the opacity starts: 0.05 still counts as a fade from nothing,
  // 0.06 does not.
  LayerMotion dim5;
  dim5.opacity = Keys{k(0, 0.05), k(0.6, 1)};
  LayerMotion dim6;
  dim6.opacity = Keys{k(0, 0.06), k(0.6, 1)};
  LayerMotion turned = *makeEnterMotion(EnterPreset::up, 0.6, 0, 0.04);
  // A track that is present but has no keys still counts as a track, so this otherwise perfect
  // "up" is read as custom.
  turned.rotate = Keys{};
  const EnterCase enters[] = {
      {"none", std::nullopt, {EnterPreset::none, 0.6, 0, 0.04}},
      {"up", makeEnterMotion(EnterPreset::up, 0.8, 0.3, 0.1), {EnterPreset::up, 0.8, 0.3, 0.1}},
      {"negative down reads up", makeEnterMotion(EnterPreset::down, 0.6, 0, -0.1), {EnterPreset::up, 0.6, 0, 0.1}},
      {"grow", makeEnterMotion(EnterPreset::grow, 0.6, 0.5, 0.15), {EnterPreset::grow, 0.6, 0.5, 0.15}},
      {"tiny delay counts into the duration", makeEnterMotion(EnterPreset::right, 0.6, 0.001, 0.04),
       {EnterPreset::right, 0.601, 0, 0.04}},
      {"x and y", both, {EnterPreset::custom, 0.6, 0, 0.04}},
      {"three opacity values", threeOpacity, {EnterPreset::custom, 0.6, 0, 0.04}},
      {"opacity from 0.05", dim5, {EnterPreset::fade, 0.6, 0, 0.04}},
      {"opacity from 0.06", dim6, {EnterPreset::custom, 0.6, 0, 0.04}},
      {"an empty rotate track", turned, {EnterPreset::custom, 0.6, 0, 0.04}},
  };
  // A small delay cannot be read back: with 0.001 s no hold key is written, the last key lies at
  // 0.601, and that becomes the duration. A negative "down" starts from the same offset as "up"
  // and is reported as "up" with a positive amount.
  for (const EnterCase& c : enters) {
    const EnterState got = detectEnter(c.motion);
    EXPECT_EQ(got.preset, c.want.preset) << c.what;
    EXPECT_NEAR(got.duration, c.want.duration, 1e-9) << c.what;
    EXPECT_NEAR(got.delay, c.want.delay, 1e-9) << c.what;
    // Compared with a tolerance, since an amount such as 0.15 is worked back from a stored 0.85.
    EXPECT_NEAR(got.amount, c.want.amount, 1e-9) << c.what;
  }

  struct LoopCase {
    const char* what;
    std::optional<LayerMotion> motion;
    LoopState want;
  };
  // 720 degrees in 10 s are two turns, which reads as one turn every 5 s. With half a degree there
  // is no full turn to find, so that loop is custom and keeps its period of 10.
  LayerMotion twice;
  twice.loop = 10;
  twice.rotate = Keys{k(0, 0), k(10, 720)};
  LayerMotion half = twice;
  half.rotate = Keys{k(0, 0), k(10, 0.5)};
  // A valid float with a scale track added: a loop preset is recognised from one track, so a
  // second one makes it custom.
  LayerMotion two = *makeLoopMotion(LoopPreset::float_, 6, 0.012);
  two.scale = Keys{k(0, 1), k(3, 1.1), k(6, 1)};
  const LoopCase loops[] = {
      {"none", std::nullopt, {LoopPreset::none, 6, 0.012}},
      {"an enter motion", makeEnterMotion(EnterPreset::fade, 0.6, 0, 0.04), {LoopPreset::none, 6, 0.012}},
      {"float", makeLoopMotion(LoopPreset::float_, 6, 0.02), {LoopPreset::float_, 6, 0.02}},
      {"pulse", makeLoopMotion(LoopPreset::pulse, 2.4, 0.04), {LoopPreset::pulse, 2.4, 0.04}},
      {"sway", makeLoopMotion(LoopPreset::sway, 6, 4), {LoopPreset::sway, 6, 4}},
      {"spin anticlockwise", makeLoopMotion(LoopPreset::spin, 10, -1), {LoopPreset::spin, 10, -1}},
      {"two turns per loop", twice, {LoopPreset::spin, 5, 1}},
      {"half a degree", half, {LoopPreset::custom, 10, 0.012}},
      {"two tracks", two, {LoopPreset::custom, 6, 0.012}},
  };
  for (const LoopCase& c : loops) {
    const LoopState got = detectLoop(c.motion);
    EXPECT_EQ(got.preset, c.want.preset) << c.what;
    EXPECT_NEAR(got.period, c.want.period, 1e-9) << c.what;
    EXPECT_NEAR(got.amount, c.want.amount, 1e-9) << c.what;
  }
}

TEST(MotionPresets, NamesTracksRetimingAndWhereMotionsLive) {
  EXPECT_EQ(enterPresetFromRaw(QStringLiteral("up")), EnterPreset::up);
  // Raw names are compared with case, and an empty name gives no preset.
  EXPECT_FALSE(enterPresetFromRaw(QStringLiteral("Up")));
  EXPECT_FALSE(enterPresetFromRaw(QString()));
  EXPECT_EQ(loopPresetRaw(LoopPreset::float_), QStringLiteral("float"));
  EXPECT_EQ(loopPresetFromRaw(QStringLiteral("float")), LoopPreset::float_);

  LayerMotion m;
  // Present but empty, and still named in the list: a track is reported for being there, not for
  // having keys.
  m.x = Keys{};
  m.rotate = Keys{k(0, 0), k(2, 30)};
  m.loop = 2;
  EXPECT_EQ(motionTrackNames(m), (QStringList{QStringLiteral("konum"), QStringLiteral("dönüş")}));
  // The factor stretches the loop length and the key times, 2 * 1.25 = 2.5, but not the values,
  // and it adds no track that was absent.
  const LayerMotion r = retimedMotion(m, 1.25);
  EXPECT_EQ(r.loop, 2.5);
  EXPECT_EQ((*r.rotate)[1].t, 2.5);
  EXPECT_EQ((*r.rotate)[1].v, 30);
  EXPECT_FALSE(r.y);

  // An enter motion kept in the older place moves into `enter` when a loop is added ...
  Layer layer = Layer::make("L", LayerKind::Shape{}, {0, 0, 0.2, 0.2});
  layer.motion = makeEnterMotion(EnterPreset::fade, 0.6, 0, 0.04);
  setLoopMotion(layer, makeLoopMotion(LoopPreset::float_, 6, 0.012));
  EXPECT_EQ(layer.enter, makeEnterMotion(EnterPreset::fade, 0.6, 0, 0.04));
  EXPECT_TRUE(layer.motion && layer.motion->loop);
  // ... and is dropped when `enter` is set already.
  Layer other = Layer::make("M", LayerKind::Shape{}, {0, 0, 0.2, 0.2});
  other.enter = makeEnterMotion(EnterPreset::up, 0.6, 0, 0.04);
  other.motion = makeEnterMotion(EnterPreset::fade, 0.6, 0, 0.04);
  // The move out of the older place happens even when no loop is given, so a motion without a loop
  // does not remain in `motion`.
  setLoopMotion(other, std::nullopt);
  EXPECT_EQ(other.enter, makeEnterMotion(EnterPreset::up, 0.6, 0, 0.04));
  EXPECT_FALSE(other.motion);
}

namespace {

// Runs the motion editor alone, without the inspector around it, over a binding made by hand. An
// edit goes through the binding into the scene list, whose change signal refreshes the editor;
// changes made elsewhere return by the same signal.
class MotionSection : public SwitcherTest {
 protected:
  MotionSection() { StudioMotion::setInstant(true); }
  ~MotionSection() override {
    // The editor refers to the switcher and to this fixture, so it goes before either is torn
    // down, while motion is still instant.
    editor.reset();
    StudioMotion::setInstant(false);
  }
  void open(Layer layer) {
    id = layer.id;
    const StudioScene scene = makeScene("S", {layer});
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    ValueBinding<Layer> binding;
    // Looks the layer up by id on every read, so the editor sees the current state and not the
    // copy it was opened with. The layer must exist in the edited scene.
    binding.get = [this] { return *switcher->editingScene()->layerWithID(id); };
    binding.set = [this](const Layer& l) {
      // The list is changed by handing in a whole scene, so the layer is replaced in a copy, and
      // the other parts of the scene are written back as they were.
      StudioScene now = *switcher->editingScene();
      *now.layerWithID(id) = l;
      switcher->sceneList().updateScene(now);
    };
    editor = std::make_unique<MotionEditor>(s, binding, *defaults);
    // The editor is the connection's context object, so the lambda is cut off when the editor is
    // destroyed.
    QObject::connect(&s.sceneList(), &SceneList::scenesChanged, editor.get(), [this] { editor->refresh(); });
    editor->resize(300, 600);
    editor->show();
  }
  Layer stored() const { return *switcher->editingScene()->layerWithID(id); }
  QUuid id;
  std::unique_ptr<MotionEditor> editor;
};

}  // namespace

// Walks one layer from no motion through the switches, tiles and sliders and back to none. Each
// step starts from what the one before stored, so their order matters.
TEST_F(MotionSection, TheSwitchesTilesAndSlidersWriteThePresets) {
  open(Layer::make("Kart", LayerKind::Shape{}, {0.1, 0.1, 0.3, 0.3}));
  // No motion: closed unless the last choice was to open, no play button, no summary.
  EXPECT_FALSE(editor->isOpen());
  EXPECT_EQ(editor->playButton(), nullptr);
  EXPECT_EQ(editor->summary(), QString());
  editor->toggleOpen();
  EXPECT_TRUE(editor->isOpen());
  // The choice is kept under this key, and it decides whether the section of a layer without
  // motion is open next time.
  EXPECT_EQ(defaults->boolean(QStringLiteral("editor.motionOpen")), true);
  ASSERT_NE(editor->enterSwitch(), nullptr);
  EXPECT_FALSE(editor->enterSwitch()->isChecked());

  // Turning the enter switch on writes a 0.6 s fade and schedules the replay.
  editor->enterSwitch()->click();
  EXPECT_EQ(stored().enter, makeEnterMotion(EnterPreset::fade, 0.6, 0, 0.04));
  // The replay waits 260 ms after an edit; only the timer is checked here, so the test does not
  // have to wait for it.
  EXPECT_TRUE(editor->replayTimer()->isActive());
  EXPECT_EQ(editor->replayTimer()->interval(), 260);
  ASSERT_NE(editor->slider(QStringLiteral("enter.duration")), nullptr);
  EXPECT_DOUBLE_EQ(editor->slider(QStringLiteral("enter.duration"))->value(), 0.6);
  EXPECT_EQ(editor->enterState().preset, EnterPreset::fade);

  // Tiles keep the amount between directions and reset it into and out of grow.
  editor->chooseEnter(EnterPreset::up);
  // Directions measure the amount as a distance, grow as missing size, so it is kept from up to
  // left but replaced by 0.15 on entering grow and by 0.04 on leaving it.
  editor->setEnterAmount(0.1);
  editor->chooseEnter(EnterPreset::left);
  EXPECT_NEAR(editor->enterState().amount, 0.1, 1e-9);
  editor->chooseEnter(EnterPreset::grow);
  EXPECT_NEAR(editor->enterState().amount, 0.15, 1e-9);
  // The slider shows the starting size, not the amount: 1 - 0.15 = 0.85.
  EXPECT_NEAR(editor->slider(QStringLiteral("enter.start"))->value(), 0.85, 1e-9);
  editor->chooseEnter(EnterPreset::fade);
  EXPECT_NEAR(editor->enterState().amount, 0.04, 1e-9);
  // A delay under 0.03 s writes no hold key.
  editor->setEnterDelay(0.02);
  EXPECT_EQ(stored().enter->opacity->size(), 2u);

  // The spin tile starts from its own defaults; "Sola" turns the other way.
  editor->loopSwitch()->click();
  EXPECT_EQ(editor->loopState().preset, LoopPreset::float_);
  editor->chooseLoop(LoopPreset::spin);
  // Ten seconds and one turn to the right: the period and amount of the float loop that was active
  // are not taken over.
  EXPECT_EQ(stored().motion, makeLoopMotion(LoopPreset::spin, 10, 1));
  ASSERT_NE(editor->directionPicker(), nullptr);
  EXPECT_EQ(editor->directionPicker()->selection(), 0);
  // Index 1 keeps the period and flips the sign, which shows in the stored track as -360.
  emit editor->directionPicker()->picked(1);
  EXPECT_EQ((*stored().motion->rotate)[1].v, -360);

  // Closed with motion: the summary names both presets.
  editor->chooseEnter(EnterPreset::up);
  editor->chooseLoop(LoopPreset::float_);
  editor->toggleOpen();
  EXPECT_EQ(editor->summary(), QStringLiteral("Giriş: Aşağıdan · Döngü: Süzül"));
  ASSERT_NE(editor->playButton(), nullptr);

  // Both switches off stop the preview at once.
  switcher->playMotionPreview(5);
  ASSERT_TRUE(switcher->motionPlayStart());
  editor->setEnterOn(false);
  editor->setLoopOn(false);
  EXPECT_FALSE(editor->replayTimer()->isActive());
  EXPECT_FALSE(switcher->motionPlayStart());
}

// Uses a motion that moves and turns at once, which no enter preset does, so only its length can
// be edited.
TEST_F(MotionSection, ACustomMotionIsRetimedAndReplayLengthsFollowTheMotion) {
  Layer layer = Layer::make("Kart", LayerKind::Shape{}, {0.1, 0.1, 0.3, 0.3});
  LayerMotion custom;
  custom.x = Keys{k(0, 0.1), k(2, 0)};
  custom.rotate = Keys{k(0, 0), k(2, 20)};
  layer.enter = custom;
  open(layer);
  EXPECT_TRUE(editor->isOpen());  // a layer with motion opens
  EXPECT_EQ(editor->enterState().preset, EnterPreset::custom);
  ASSERT_NE(editor->customNote(), nullptr);
  EXPECT_TRUE(editor->customNote()->text().contains(QStringLiteral("(konum, dönüş)")));
  // The cast is unchecked, so it relies on tiles() holding nothing but PresetTile buttons.
  for (QAbstractButton* tile : editor->tiles()) EXPECT_FALSE(static_cast<PresetTile*>(tile)->isOn());
  // The motion is 2 s long and a change of 0.004 s is too small to count, so the stored keys stay
  // exactly as they were. Asking for 2.5 scales the times by 1.25 and leaves the values alone.
  editor->setCustomEnterDuration(2.004);
  EXPECT_EQ(stored().enter, custom);
  editor->setCustomEnterDuration(2.5);
  EXPECT_EQ((*stored().enter->rotate)[1].t, 2.5);
  EXPECT_EQ((*stored().enter->x)[1].v, 0);

  // Replay lengths: enter + 2.5 s, or the loop when longer, at most 12 s.
  struct Case {
    std::optional<LayerMotion> enter;
    std::optional<LayerMotion> loop;
    double seconds;
  } cases[] = {
      {makeEnterMotion(EnterPreset::fade, 0.6, 0, 0.04), std::nullopt, 3.1},
      {makeEnterMotion(EnterPreset::fade, 0.6, 0, 0.04), makeLoopMotion(LoopPreset::float_, 10, 0.012), 10.6},
      {makeEnterMotion(EnterPreset::fade, 3, 0, 0.04), makeLoopMotion(LoopPreset::float_, 60, 0.012), 12},
  };
  // The three lengths are 0.6 + 2.5 = 3.1, then 0.6 + 10 = 10.6 because the loop is longer than
  // 2.5 s, and 3 + 60 = 63, which is cut to 12.
  for (const Case& c : cases) {
    StudioScene now = *switcher->editingScene();
    now.layerWithID(id)->enter = c.enter;
    now.layerWithID(id)->motion = c.loop;
    switcher->sceneList().updateScene(now);
    ASSERT_TRUE(editor->replayTimer()->isActive());  // a change made elsewhere replays too
    // The pending replay is cancelled and started by hand, so the preview begins at a known moment
    // and no second start can lengthen it.
    editor->replayTimer()->stop();
    editor->replay();
    // The preview ends exactly when its length is up.
    advance(c.seconds - 0.01);
    EXPECT_TRUE(switcher->motionPlayStart()) << c.seconds;
    // Together the two steps end 0.01 s past the length, so the end is pinned from both sides.
    advance(0.02);
    EXPECT_FALSE(switcher->motionPlayStart()) << c.seconds;
  }
}
