// The cameras page over a real switcher with fake cameras and drivers: the
// header's words, on air, the camera operations, the add-camera tile, the
// guide and the format menu.

#include "sources/cameras/page/AddCameraTile.h"
#include "sources/cameras/page/CameraOperations.h"
#include "sources/cameras/page/CamerasView.h"
#include "sources/cameras/page/FormatMenu.h"
#include "studio/widgets/cameras/CameraSetupGuide.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"

#include <QMenu>

using namespace pellavo;
using namespace pellavo::test;

namespace {

const CameraDevice kDesk{"av:desk", "desk", "Masa Kamerası", CameraDevice::Kind::external};
const CameraDevice kSide{"av:side", "side", "Yan Kamera", CameraDevice::Kind::external};

}  // namespace

class CamerasPageTest : public SwitcherTest {
 protected:
  // Set before a widget exists, so no check has to wait for an animation.
  CamerasPageTest() { StudioMotion::setInstant(true); }
  // hooks() hands out its address. As a member of the fixture it outlives the views made in a test
  // body.
  CameraFormatNotices notices;
  // Fills the fake backend before start(), then refreshes so the list reads it. Ids in live get a
  // 1280x720 status; a device left out of live is connected but has none. Statuses are only added
  // here, so a test that starts twice has to clear them itself.
  Switcher& startWith(std::vector<CameraDevice> devices, std::vector<QString> live = {}) {
    cameras.connected = std::move(devices);
    for (const QString& id : live) cameras.statuses.insert(id, {true, true, 1280, 720});
    Switcher& s = start();
    s.cameraList().refreshCameras();
    return s;
  }
  // The defaults and notices are lent by pointer and stay with the fixture, so a view built from
  // these hooks must not outlive the test.
  CameraPageServices hooks() {
    CameraPageServices h;
    h.defaults = defaults.get();
    h.formatNotices = &notices;
    h.localAddress = [] { return std::optional<QString>("192.168.1.20"); };
    return h;
  }
  // Returns a reference into the switcher's camera list, so look the camera up again after adding
  // or removing one.
  const CameraInfo& cam(Switcher& s, const QString& id) {
    for (const CameraInfo& c : s.cameraList().cameras())
      if (c.id == id) return c;
    // Static, so the reference stays valid after the return. ADD_FAILURE marks the test failed but
    // lets it run on; an ASSERT can't be used in a function that returns a value.
    static const CameraInfo none;
    ADD_FAILURE() << "no camera " << id.toStdString();
    return none;
  }
};

// The switch wins over the count: in the first case the desk is live, yet the header says the
// cameras are off.
TEST_F(CamerasPageTest, SubtitleFollowsTheSwitchAndTheLiveCount) {
  struct Case {
    std::vector<QString> live;
    bool off;
    const char* subtitle;
  };
  for (const Case& c : {Case{{"av:desk"}, true, "Kameralar kapalı"}, Case{{}, false, "Bağlı kamera yok"},
                        Case{{"av:desk"}, false, "1 kamera bağlı"}, Case{{"av:desk", "av:side"}, false, "2 kamera bağlı"}}) {
    SCOPED_TRACE(c.subtitle);
    // Each case starts from nothing. Without the clear below, the desk's status from the first
    // case would stay, and the second would read "1 kamera bağlı" instead of "Bağlı kamera yok".
    // The previous view is already gone here, as it lived in the loop body.
    switcher.reset();
    cameras.statuses.clear();
    Switcher& s = startWith({kDesk, kSide}, c.live);
    // Set before the view is built, so this checks what a new page reads, not how an open one
    // updates.
    s.cameraList().setCamerasOff(c.off);
    CamerasView view(s, hooks());
    EXPECT_EQ(view.subtitle(), QString::fromUtf8(c.subtitle));
    EXPECT_EQ(view.title(), QStringLiteral("Kameralar"));
  }
}

TEST_F(CamerasPageTest, OnAirByOwnSceneOrByAVisibleLayerOnly) {
  Layer hidden = sourceLayer(kSide.id);
  hidden.visible = false;
  // Written before the switcher starts, which then has "Masa" first and "Gizli" second. Both
  // cameras are live throughout, so only the scenes decide who is on air.
  writeScenes({makeScene("Masa", {sourceLayer(kDesk.id)}), makeScene("Gizli", {hidden})});
  Switcher& s = startWith({kDesk, kSide}, {kDesk.id, kSide.id});
  // Program starts on the first scene: the desk shows in a visible layer.
  EXPECT_TRUE(cameras::isOnAir(s, cam(s, kDesk.id)));
  EXPECT_FALSE(cameras::isOnAir(s, cam(s, kSide.id)));
  s.program().setProgramSceneID(s.sceneList().scenes()[1].id);  // the side camera's only layer there is hidden
  EXPECT_FALSE(cameras::isOnAir(s, cam(s, kSide.id)));
  EXPECT_FALSE(cameras::isOnAir(s, cam(s, kDesk.id)));
  // A camera's own scene goes by an id derived from the camera's id, so it can be put on program
  // though no such scene was written above.
  s.program().setProgramSceneID(stableUUID(kSide.id));
  EXPECT_TRUE(cameras::isOnAir(s, cam(s, kSide.id)));
  EXPECT_TRUE(cameras::ownSceneOnProgram(s, cam(s, kSide.id)));
}

TEST_F(CamerasPageTest, BringToScreenInStudioModeChangesOnlyThePreview) {
  Switcher& s = startWith({kDesk}, {kDesk.id});
  // A copy, so it still holds the old id after the program changes.
  const auto program = s.program().programSceneID();
  s.program().setStudioMode(true);
  cameras::bringToScreen(s, cam(s, kDesk.id));
  EXPECT_EQ(s.program().previewSceneID(), stableUUID(kDesk.id));
  EXPECT_EQ(s.program().programSceneID(), program);
  // The same call made outside studio mode now has to reach the program.
  s.program().setStudioMode(false);
  cameras::bringToScreen(s, cam(s, kDesk.id));
  advance(5);  // the transition
  EXPECT_EQ(s.program().programSceneID(), stableUUID(kDesk.id));
}

TEST_F(CamerasPageTest, MakingAScene_TwiceGivesTwoNamesAndOpensTheEditor) {
  Switcher& s = startWith({kDesk}, {kDesk.id});
  // The switcher may start with scenes of its own, so the new ones are found by offset: at before
  // and before + 1.
  const size_t before = s.sceneList().scenes().size();
  const auto program = s.program().programSceneID();
  const QUuid first = cameras::makeScene(s, cam(s, kDesk.id));
  const QUuid second = cameras::makeScene(s, cam(s, kDesk.id));
  ASSERT_EQ(s.sceneList().scenes().size(), before + 2);
  // Taken only after both scenes are made, since adding a scene may move the ones already in the
  // list.
  const StudioScene& a = s.sceneList().scenes()[before];
  const StudioScene& b = s.sceneList().scenes()[before + 1];
  EXPECT_EQ(a.id, first);
  EXPECT_EQ(a.name, kDesk.name);
  // Only the difference is checked, so how the second name is formed stays free.
  EXPECT_NE(b.name, a.name);
  ASSERT_EQ(a.layers.size(), 1u);
  EXPECT_EQ(a.layers[0].sourceID(), kDesk.id);
  EXPECT_EQ(a.layers[0].frame, kWholeCanvas);
  EXPECT_EQ(a.background.kind, Background::Kind::color);
  EXPECT_TRUE(Navigation::of(s).isEditing());
  // Each call opens its scene in the editor, so the last one made is the one being edited.
  EXPECT_EQ(s.editingSceneID(), second);
  EXPECT_EQ(s.program().programSceneID(), program);  // not put on the screen
}

TEST_F(CamerasPageTest, TheTileOffersWhatIsLeftAndOpensTheAddedCamerasGuide) {
  Switcher& s = startWith({kDesk}, {kDesk.id});
  CamerasView view(s, hooks());
  view.resize(900, 700);
  view.show();
  view.relayout();
  ASSERT_TRUE(view.tile());
  s.cameraList().addCamera("gopro");
  s.cameraList().addCamera("sony");
  // Four kinds can be added; with gopro and sony taken, pocket and insta remain. The open page
  // follows the list with no relayout() here.
  EXPECT_EQ(view.tile()->rowIDs(), QStringList({"pocket", "insta"}));
  // Built without a parent, so the unique_ptr alone owns it, and never popped up: its actions are
  // triggered directly.
  std::unique_ptr<QMenu> menu(view.tile()->buildMenu(nullptr));
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("DJI Osmo"));

  // Opens another guide first, to show that adding a camera closes it: the page keeps one guide
  // open at a time.
  view.toggleGuide(kDesk.id);
  ASSERT_TRUE(view.card(kDesk.id)->guideOpen());
  menu->actions()[1]->trigger();  // Insta360
  // Lets anything the trigger queued run before the guide is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(view.guide(), QString("insta"));
  ASSERT_TRUE(view.card("insta"));
  EXPECT_TRUE(view.card("insta")->guideOpen());
  EXPECT_TRUE(view.card("insta")->guide());
  EXPECT_FALSE(view.card(kDesk.id)->guideOpen());
  QStringList order;
  for (CameraCard* c : view.cards()) order.push_back(c->camera().id);
  // Added cameras come before the connected desk, though the desk was on the page first.
  EXPECT_EQ(order, QStringList({"gopro", "sony", "insta", kDesk.id}));

  // The fourth and last kind: with nothing left to offer the tile goes away and tile() is null.
  // Removing a camera brings a tile back, so ask for it again instead of keeping the pointer.
  s.cameraList().addCamera("pocket");
  EXPECT_FALSE(view.tile());
  s.cameraList().removeCamera("sony");
  ASSERT_TRUE(view.tile());
  EXPECT_EQ(view.tile()->rowIDs(), QStringList({"sony"}));

  // A tile that is not on screen pops nothing.
  view.hide();
  EXPECT_EQ(view.tile()->openMenu(), nullptr);
}

TEST_F(CamerasPageTest, PageVisibilityFollowsShowAndHide) {
  Switcher& s = startWith({kDesk});
  CamerasView view(s, hooks());
  // A page that is built but not shown doesn't count as visible.
  EXPECT_FALSE(s.cameraList().camerasPageVisible());
  view.show();
  EXPECT_TRUE(s.cameraList().camerasPageVisible());
  // The page makes the listed cameras capture while it is seen.
  ASSERT_FALSE(cameras.activated.empty());
  // The desk has no live status here, so being listed is enough to be activated.
  EXPECT_EQ(cameras.activated.back(), std::vector<CameraDevice>({kDesk}));
  view.hide();
  EXPECT_FALSE(s.cameraList().camerasPageVisible());
  // Hiding sends an empty list; that call is what releases the cameras.
  EXPECT_TRUE(cameras.activated.back().empty());
}

TEST_F(CamerasPageTest, GridColumnsFollowTheWidth) {
  // 481 and 482 pin the exact width where the second column appears, and 200 shows that a narrow
  // page still gets one column.
  for (const auto& [width, cols] : std::vector<std::pair<int, int>>{{200, 1}, {481, 1}, {482, 2}, {950, 4}, {1200, 5}})
    EXPECT_EQ(CamerasView::columns(width), cols) << width;
}

TEST_F(CamerasPageTest, FormatMenuShowsTheStoredChoiceAndAutomaticClearsIt) {
  // Inserted before the start so that the refresh carries the two options into the camera's
  // formatOptions.
  cameras.formats.insert(kDesk.id, CameraLiveFormat{1920, 1080, 30, {{1920, 1080, 60}, {1280, 720, 30}}});
  Switcher& s = startWith({kDesk}, {kDesk.id});
  const CameraInfo& desk = cam(s, kDesk.id);
  ASSERT_EQ(desk.formatOptions.size(), 2u);
  // Spelled out to look at the stored entry itself at the end, not through CameraFormat.
  const QString key = QStringLiteral("camera.format.") + kDesk.id;

  FormatMenu nothing(desk, notices, *defaults);
  EXPECT_EQ(nothing.labelText(), QStringLiteral("Otomatik"));

  // Stored, though the camera no longer offers it.
  CameraFormat::setPreference(CameraFormatOption{3840, 2160, 30}, kDesk.id, *defaults, notices);
  // The label comes from the stored choice, not from the options: 3840x2160 at 30 reads "4K30"
  // though the camera lists only 1080p60 and 720p30.
  FormatMenu stored(desk, notices, *defaults);
  EXPECT_EQ(stored.labelText(), QStringLiteral("4K30"));

  std::unique_ptr<QMenu> menu(stored.buildMenu(nullptr));
  QStringList rows;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) rows.push_back(a->text());
  EXPECT_EQ(rows, QStringList({"Otomatik", "1080p60", "720p30"}));
  // Separators count in this index: 0 is "Otomatik", 1 the separator, 2 "1080p60".
  menu->actions()[2]->trigger();
  EXPECT_EQ(stored.labelText(), QStringLiteral("1080p60"));
  EXPECT_EQ(CameraFormat::preference(kDesk.id, *defaults), (CameraFormatOption{1920, 1080, 60}));
  menu->actions()[0]->trigger();
  EXPECT_EQ(stored.labelText(), QStringLiteral("Otomatik"));
  // Automatic is the absence of an entry, so the key has to be gone, not stored with some neutral
  // value.
  EXPECT_FALSE(defaults->contains(key));
}
