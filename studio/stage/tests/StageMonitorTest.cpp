// The program monitor on a real switcher: notices and their buttons, the
// layers button's count and the live border.

#include "studio/widgets/monitor/FrameView.h"
#include "engine/model/StudioScene.h"
#include "studio/navigation/Navigation.h"
#include "studio/stage/ItemListDemo.h"
#include "studio/stage/LayerVisibilityList.h"
#include "studio/stage/StageCapsule.h"
#include "studio/stage/StageLayout.h"
#include "studio/ambient/AmbientGlow.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/stage/StageMonitor.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "studio/widgets/HeaderButton.h"
#include "test/support/WaitUntil.h"

#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Drives a StageMonitor against a started switcher and checks what it shows: which camera notice
// is up, what its buttons do, how many layers it counts as hidden, and how its border, popover and
// glow behave. Most tests write scenes, call start(), build the monitor with show(), change the
// switcher's state and read the monitor back. Results that settle at once are asserted directly,
// while the border's colour is waited for and the popover gets a few turns of the event loop.
// Pixel checks grab the widget, so they depend on the size show() gives it.
const CameraDevice kAlfa{"av:a", "a", "Alfa", CameraDevice::Kind::external};

class StageMonitorTest : public SwitcherTest {
 protected:
  // Call start() first, because this dereferences the fixture's switcher. A second call destroys
  // the earlier monitor and leaves references to it dangling.
  StageMonitor& show() {
    monitor = std::make_unique<StageMonitor>(*switcher, nullptr);
    monitor->resize(746, 420);
    monitor->show();
    return *monitor;
  }
  // Declared in the derived fixture, so it is destroyed before the base class's members, the
  // switcher among them, which it was built on.
  std::unique_ptr<StageMonitor> monitor;
};

TEST_F(StageMonitorTest, NoticeFollowsTheProgramScene) {
  cameras.connected = {kAlfa};  // known, but not capturing
  StudioScene plain = makeScene("Düz", {textLayer("a"), textLayer("b")});
  StudioScene onCamera = makeScene("Konuşma", {sourceLayer("av:a")});
  writeScenes({plain, onCamera});
  Switcher& s = start();
  StageMonitor& m = show();

  struct Case {
    const char* name;
    std::function<void()> act;
    StageMonitor::Notice notice;
    QString title;
  };
  // The rows run in order on one monitor and build on each other: the third needs the camera scene
  // left on the program by the second, and the last still has the cameras off, which shows that a
  // scene of text layers gets no notice even then.
  const Case cases[] = {
      {"plain scene", [&] { s.program().goToScene(plain.id); }, StageMonitor::Notice::none, {}},
      {"the camera's own scene, camera off", [&] { s.program().goToScene(stableUUID("av:a")); }, StageMonitor::Notice::camera,
       "Alfa şu an kapalı"},
      {"all cameras switched off", [&] { s.cameraList().setCamerasOff(true); }, StageMonitor::Notice::camerasOff,
       "Kameralar kapalı"},
      {"back on a plain scene", [&] { s.program().goToScene(plain.id); }, StageMonitor::Notice::none, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    // Read straight after the action with no event processing, so the notice has to be current as
    // soon as the switcher's call returns.
    EXPECT_EQ(m.notice(), c.notice);
    EXPECT_EQ(m.noticeTitle(), c.title);
    EXPECT_EQ(m.noticeButton() != nullptr, c.notice != StageMonitor::Notice::none);
    EXPECT_TRUE(m.editButton()->isVisible()) << "the edit button shows in every state";
    if (c.notice != StageMonitor::Notice::none) { EXPECT_TRUE(m.layersText().isEmpty()); }
  }
}

TEST_F(StageMonitorTest, CameraNoticeButtonLeavesEditingThenShowsCameras) {
  cameras.connected = {kAlfa};
  Switcher& s = start();
  StageMonitor& m = show();
  s.program().goToScene(stableUUID("av:a"));
  // Editing is switched on so that the click has something to leave; otherwise the isEditing()
  // check could pass without the button doing it.
  Navigation::of(s).setIsEditing(true);
  // An assertion that stops the test, since noticeButton() is null when there is no notice and the
  // click below needs a widget.
  ASSERT_EQ(m.notice(), StageMonitor::Notice::camera);
  QTest::mouseClick(m.noticeButton(), Qt::LeftButton);
  EXPECT_FALSE(Navigation::of(s).isEditing());
  EXPECT_EQ(Navigation::of(s).section(), AppSection::cameras);
}

TEST_F(StageMonitorTest, CamerasOffNoticeButtonTurnsThemOn) {
  cameras.connected = {kAlfa};
  Switcher& s = start();
  StageMonitor& m = show();
  s.program().goToScene(stableUUID("av:a"));
  // The camera scene is already on the program, so this also checks that the cameras-off notice
  // takes the place of the camera's own.
  s.cameraList().setCamerasOff(true);
  ASSERT_EQ(m.notice(), StageMonitor::Notice::camerasOff);
  QTest::mouseClick(m.noticeButton(), Qt::LeftButton);
  EXPECT_FALSE(s.cameraList().camerasOff());
}

TEST_F(StageMonitorTest, LayersButtonCountsHiddenLayers) {
  StudioScene scene = makeScene("Üç", {textLayer("a"), textLayer("b"), textLayer("c")});
  LayerGroup hidden{QUuid::createUuid(), "Gizli"};
  hidden.visible = false;
  scene.groups = {hidden};
  // The layer is hidden through its group alone. With the first layer in no group and the third in
  // an unknown one, the count comes to 1 of 3.
  scene.layers[1].group = hidden.id;
  scene.layers[2].group = QUuid::createUuid();  // names no group: counted as shown
  StudioScene single = makeScene("Tek", {textLayer("a")});
  writeScenes({scene, single});
  Switcher& s = start();
  StageMonitor& m = show();
  s.program().goToScene(scene.id);
  EXPECT_EQ(m.layersText(), "Öğeler · 1 gizli");
  s.sceneList().setGroupVisible(scene.id, hidden.id, true);
  EXPECT_EQ(m.layersText(), "Öğeler");
  s.program().goToScene(single.id);
  EXPECT_TRUE(m.layersText().isEmpty()) << "one layer: nothing to pick from";
}

TEST_F(StageMonitorTest, EditButtonOpensTheProgramScene) {
  StudioScene scene = makeScene("Bir", {textLayer("a")});
  writeScenes({scene});
  Switcher& s = start();
  StageMonitor& m = show();
  s.program().goToScene(scene.id);
  QTest::mouseClick(m.editButton(), Qt::LeftButton);
  EXPECT_EQ(s.editingSceneID(), scene.id);
}

// The no-camera card marks the program scene's empty layers only, and steps
// aside to an outline while on-air graphics (a moment, a poll) play over it.
TEST_F(StageMonitorTest, NoCameraCardCoversOnlyTheEmptyLayerAndNeverWhatIsOnAir) {
  cameras.connected = {kAlfa};
  StudioScene full = makeScene("Tam", {sourceLayer("av:a")});
  // The frame is x, y, width and height as fractions of the picture. At 746 by 420 it spans about
  // x 448 to 709 and y 231 to 399, so the sample point (650, 250) falls inside it and (40, 40)
  // outside.
  StudioScene corner = makeScene("Köşe", {sourceLayer("av:a", {0.6, 0.55, 0.35, 0.4})});
  writeScenes({full, corner});
  Switcher& s = start();
  StageMonitor& m = show();
  // Resolved for the monitor's own appearance, so the exact colour match holds in light and dark
  // alike.
  const auto card = Palette::raised.in(appearanceOf(&m));
  const auto isCard = [&](QPoint at) { return m.grab().toImage().pixelColor(at).rgb() == card.rgb(); };
  // Clear of the card's icon, words and button in both layouts.
  const QPoint topLeft(40, 40), inCorner(650, 250);

  struct Case {
    const char* name;
    QUuid scene;
    bool onAir;
    bool cardAtTopLeft, cardInCorner;
  };
  // On-air rows expect no card at either point, whatever the layer's frame. The last row repeats
  // the first to show that the card comes back.
  const Case cases[] = {
      {"a full-frame camera layer", full.id, false, true, true},
      {"a camera layer in the corner", corner.id, false, false, true},
      {"a moment plays over the full-frame layer", full.id, true, false, false},
      {"a poll runs over the corner layer", corner.id, true, false, false},
      {"the moment ended", full.id, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    compositor.onAir = c.onAir;
    s.program().goToScene(c.scene);
    // Called after both the on-air flag and the scene have changed, so the checks below see the
    // two together.
    m.refreshState();
    // The notice itself stays while something is on air; only its card steps aside.
    ASSERT_EQ(m.notice(), StageMonitor::Notice::camera);
    EXPECT_EQ(m.noticeCardShown(), !c.onAir);
    EXPECT_EQ(isCard(topLeft), c.cardAtTopLeft);
    EXPECT_EQ(isCard(inCorner), c.cardInCorner);
    // The outline or the card follows the layer's frame either way.
    EXPECT_EQ(m.noticeArea().contains(QPointF(topLeft)), c.scene == full.id);
    EXPECT_TRUE(m.noticeArea().contains(QPointF(inCorner)));
  }
  compositor.onAir = false;
  s.program().goToScene(corner.id);
  m.refreshState();
  EXPECT_TRUE(m.noticeButton()->isVisible()) << "the way to the cameras stays on a corner layer";
}

TEST_F(StageMonitorTest, LiveBorderIsRedAndWider) {
  start();
  StageMonitor& m = show();
  // Samples the middle of the top row, away from the corners, and grabs afresh on each call so
  // that waiting on it sees the animation move.
  const auto edgeRed = [&] {
    const QImage shot = m.grab().toImage();
    return qRed(shot.pixel(shot.width() / 2, 0));
  };
  EXPECT_EQ(m.borderWidth(), 1.0);
  // The baseline is taken before going live. The later check wants more than 100 above it, which a
  // channel ending at 255 can only reach if this is 154 or less.
  const int idle = edgeRed();
  m.setLive(true);
  EXPECT_EQ(m.borderWidth(), 1.5);
  // The border eases to red with a spring, and back when the show ends.
  EXPECT_TRUE(test::waitUntil([&] { return edgeRed() > idle + 100; }));
  m.setLive(false);
  // Waits for exactly the idle value, so the spring has to come fully to rest.
  EXPECT_TRUE(test::waitUntil([&] { return edgeRed() == idle; }));
}

}  // namespace

namespace {

TEST_F(StageMonitorTest, SnapshotHookOpensTheLayersPopover) {
  StudioScene scene = makeScene("Bir", {textLayer("a"), textLayer("b")});
  writeScenes({scene});
  Switcher& s = start();
  s.program().goToScene(scene.id);
  StageMonitor& m = show();
  const auto settle = [] {
    // Several turns, so that work queued during one turn can still run before the checks.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  struct Case {
    const char* value;  // of "layers"; null: no key
    bool opens;
    bool demo;
  };
  const Case cases[] = {{nullptr, false, false}, {"1", true, false}, {"demo", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(no key)");
    m.setShowLayers(false);
    // Closing the popover and hiding the monitor undoes the previous row, so the show() below is a
    // real change of visibility, made with the new directives already set.
    m.hide();
    QHash<QString, QString> directives{{QStringLiteral("snap"), QStringLiteral("ogeler")}};
    if (c.value) directives.insert(QStringLiteral("layers"), QString::fromUtf8(c.value));
    m.setSnapshotDirectives(directives, 0);
    m.show();  // the layers button comes into view
    settle();
    EXPECT_EQ(m.layersList() != nullptr, c.opens);
    EXPECT_EQ(m.demoScene().has_value(), c.demo);
    // Without a popover layersList() is null, and the next line would dereference it.
    if (!c.opens) continue;
    const QUuid listed = m.layersList()->sceneID();
    if (!c.demo) {
      EXPECT_EQ(listed, scene.id);
      continue;
    }
    EXPECT_EQ(listed, *m.demoScene());
    const auto demo = s.sceneList().sceneWithID(listed);
    // Guards the dereferences of the optional below.
    ASSERT_TRUE(demo.has_value());
    EXPECT_EQ(demo->name, "Öğe listesi demo");
    EXPECT_TRUE(s.sceneList().transient.contains(listed)) << "never written to the scene file";
    EXPECT_EQ(s.program().programSceneID(), scene.id) << "the program stays";
  }
}

TEST(ItemListDemoTest, GroupsLayersAndWhatIsHidden) {
  const StudioScene demo = itemListDemoScene();
  QStringList groups;
  for (const LayerGroup& g : demo.groups) groups << g.name + (g.visible ? "" : " (gizli)");
  EXPECT_EQ(groups, (QStringList{"Alt Bant", "Skor Tablosu", "Sponsorlar (gizli)", "Sosyal"}));
  ASSERT_EQ(demo.layers.size(), 28u);
  int shapes = 0;
  QStringList ownHidden;
  for (const Layer& layer : demo.layers) {
    if (std::holds_alternative<LayerKind::Shape>(layer.kind.value)) ++shapes;
    // Reads the layer's own flag only. Layers of the hidden group Sponsorlar keep theirs on and
    // stay out of this list, so the 6 and the 2 added up at the end do not overlap.
    if (!layer.visible) ownHidden << layer.name;
  }
  EXPECT_EQ(shapes, 8) << "layers 3 and 6 of each group";
  EXPECT_EQ(ownHidden, (QStringList{"Skor Tablosu 5", "Skor Tablosu 6"}));
  EXPECT_EQ(demo.layers.back().name, "Logo");
  EXPECT_FALSE(demo.layers.back().group.has_value());
  // The six of the hidden group and the two hidden of their own.
  EXPECT_EQ(stage::hiddenLayerCount(demo), 8);
}

}  // namespace

TEST_F(StageMonitorTest, TheGlowSitsBehindTheMonitorAndFollowsTheAppearance) {
  start();
  QWidget stage;
  stage.resize(1400, 900);
  // Owned by the stage widget, which is local and so goes before the fixture's switcher. The
  // parent matters: the glow is looked up among its children, as a sibling of the monitor.
  auto* m = new StageMonitor(*switcher, &stage);
  m->setGeometry(300, 200, 500, 300);
  stage.show();
  AmbientGlow* glow = m->glow();
  ASSERT_NE(glow, nullptr);
  EXPECT_TRUE(glow->isVisible());
  // The width is 500 × 1.84 = 920 and the height 300 × 1.84 = 552. Around the centre (550, 350)
  // that puts the left at 550 - 460 = 90 and the top at 350 - 276 = 74.
  EXPECT_EQ(glow->geometry(), QRect(90, 74, 920, 552));  // 1.84 × the monitor, same centre
  EXPECT_LT(stage.children().indexOf(glow), stage.children().indexOf(m)) << "beneath the monitor";
  EXPECT_EQ(glow->sourceID(), QStringLiteral("__program__"));
  // The picture's rounded area hides the glow: it is left unpainted there, wherever the monitor goes.
  const auto coveredIsTheMonitor = [&](const char* when) {
    // The covered region is in the glow's own coordinates, hence the shift: at first the monitor's
    // corner (300, 200) becomes (210, 126).
    const QRect monitor = m->geometry().translated(-glow->pos());
    EXPECT_EQ(glow->covered().boundingRect(), monitor) << when;
    EXPECT_FALSE(glow->covered().contains(monitor.topLeft())) << when << ": the rounded corner shows the glow";
    EXPECT_TRUE(glow->covered().contains(monitor.center())) << when;
  };
  coveredIsTheMonitor("shown");
  // Both appearances are set explicitly, so the result does not depend on the one in force at the
  // start.
  for (const auto& [appearance, strength] : {std::pair{Appearance::light, 0.3}, std::pair{Appearance::dark, 0.75}}) {
    StudioAppearance::shared().setAppearance(appearance);
    EXPECT_DOUBLE_EQ(glow->strength(), strength);
  }
  m->move(310, 200);
  // The monitor moved 10 to the right, so the glow's left edge goes from 90 to 100.
  EXPECT_EQ(glow->geometry().x(), 100);
  coveredIsTheMonitor("moved");
  m->resize(400, 250);
  coveredIsTheMonitor("resized");
  m->hide();
  // Qt does not hide a sibling along with a widget, so the glow has to follow the monitor's
  // visibility by itself.
  EXPECT_FALSE(glow->isVisible());
}
