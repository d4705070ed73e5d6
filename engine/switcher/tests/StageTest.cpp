// What the stage offers, the notices over an empty picture, and the caption flag.

#include "engine/frames/SourceIds.h"
#include "engine/switcher/tests/SwitcherFixture.h"

using namespace pellavo;
using namespace pellavo::test;

namespace {

const CameraDevice kDesk{"av:desk", "desk", "Masa", CameraDevice::Kind::external};

}  // namespace

TEST_F(SwitcherTest, TheStageOffersLiveUnhiddenCamerasAndWhatIsOnProgram) {
  const StudioScene a = makeScene("A"), b = makeScene("B");
  writeScenes({a, b});
  cameras.connected = {kDesk};
  Switcher& s = start();
  // Not live: offered only while on program.
  EXPECT_TRUE(s.stageCameras().empty());
  s.program().goToScene(stableUUID(kDesk.id));
  ASSERT_EQ(s.stageCameras().size(), 1u);
  s.program().goToScene(a.id);
  EXPECT_TRUE(s.stageCameras().empty());

  cameras.statuses[kDesk.id] = CameraSourceStatus{true, true, 1280, 720};
  s.cameraList().refreshCameras();
  EXPECT_EQ(s.stageCameras().size(), 1u);
  s.setStageHidden("cam:av:desk", false);
  EXPECT_TRUE(s.stageCameras().empty());

  s.setStageHidden(uuidText(a.id), false);
  s.setStageHidden(uuidText(b.id), false);
  EXPECT_EQ(s.stageScenes(), std::vector<StudioScene>{a});  // hidden, but on program
  s.setStageHidden("cam:av:desk", true);
  EXPECT_EQ(s.stageEntries(), (std::vector<Switcher::StageEntry>{{stableUUID(kDesk.id), "Masa"}, {a.id, "A"}}));
}

TEST_F(SwitcherTest, NoticesExplainAnEmptyPicture) {
  Layer hiddenText = textLayer("gizli");
  hiddenText.visible = false;
  const StudioScene screen = makeScene("Ekran", {sourceLayer("screen:1")});
  const StudioScene staleWithText = makeScene("Yazılı", {sourceLayer("av:old"), textLayer("Merhaba")});
  const StudioScene liveCamera = makeScene("Canlı", {sourceLayer("av:desk")});
  const StudioScene allHidden = makeScene("Boş", {hiddenText});
  writeScenes({screen, staleWithText, liveCamera, allHidden});
  cameras.connected = {kDesk};
  Switcher& s = start();
  const QUuid deskScene = stableUUID(kDesk.id);

  // Connecting, not live: the camera's own scene says so.
  EXPECT_EQ(s.cameraMessage(deskScene), "Masa şu an kapalı");
  EXPECT_EQ(s.cameraMessage(std::nullopt), std::nullopt);

  putPicture(frames, "screen:1", 100, 100);
  EXPECT_EQ(s.cameraMessage(screen.id), std::nullopt);
  clock.advance(2);
  EXPECT_EQ(s.cameraMessage(screen.id), "Kameranı açman yeterli");
  putPicture(frames, "screen:1", 100, 100);
  EXPECT_EQ(s.cameraMessage(screen.id), std::nullopt);

  EXPECT_EQ(s.cameraMessage(staleWithText.id), std::nullopt);
  EXPECT_EQ(s.cameraMessage(allHidden.id), std::nullopt);

  // A live camera's scene gets no notice, however old its last picture.
  cameras.statuses[kDesk.id] = CameraSourceStatus{true, true, 1280, 720};
  s.cameraList().refreshCameras();
  EXPECT_EQ(s.cameraMessage(deskScene), std::nullopt);
  EXPECT_EQ(s.cameraMessage(liveCamera.id), std::nullopt);

  // With every camera off the dark cover speaks instead.
  s.cameraList().setCamerasOff(true);
  EXPECT_EQ(s.cameraMessage(deskScene), std::nullopt);
}

TEST_F(SwitcherTest, AllCamerasOffDarkensScenesOfCamerasOnly) {
  Layer hiddenText = textLayer("gizli");
  hiddenText.visible = false;
  StudioScene cams = makeScene("Kameralar", {sourceLayer("av:1"), sourceLayer("guest:x"), hiddenText});
  const StudioScene allHidden = makeScene("Boş", {hiddenText});
  writeScenes({cams, allHidden});
  (void)defaults->set("cameras.added", QJsonArray{"gopro"});
  Switcher& s = start();
  EXPECT_FALSE(s.sceneDarkWithCamerasOff(cams.id));
  s.cameraList().setCamerasOff(true);
  EXPECT_TRUE(s.sceneDarkWithCamerasOff(cams.id));
  EXPECT_TRUE(s.sceneDarkWithCamerasOff(stableUUID("gopro")));
  EXPECT_FALSE(s.sceneDarkWithCamerasOff(allHidden.id));
  cams.layers.push_back(sourceLayer("screen:1"));
  s.sceneList().updateScene(cams);
  EXPECT_FALSE(s.sceneDarkWithCamerasOff(cams.id));
}

TEST_F(SwitcherTest, TheCaptionsLearnWhetherAnyCaptionLayerExists) {
  const Layer caption = Layer::make("Altyazı", LayerKind::Caption{}, kWholeCanvas);
  const StudioScene a = makeScene("A", {caption});
  writeScenes({a, makeScene("B")});
  Switcher& s = start();
  EXPECT_EQ(services.captions, true);
  s.sceneList().putGuestScene(makeScene("Konuk", {caption}));
  s.sceneList().deleteScene(a.id);
  EXPECT_EQ(services.captions, true);  // the guest scene still has one
  s.sceneList().setGuestScenes({});
  EXPECT_EQ(services.captions, false);
}

// The layers' test pattern draws at the frame rate only while a picture drawn
// at that rate shows it, at the tiles' pace while only its scene's tile does,
// and not at all while no picture shows it.
TEST_F(SwitcherTest, TheLayersTestPatternDrawsAsOftenAsItIsSeen) {
  const StudioScene plain = makeScene("A"), other = makeScene("C");
  const StudioScene pattern = makeScene("B", {sourceLayer(sourceid::layerPattern)});
  writeScenes({plain, pattern, other});
  Switcher& s = start();
  const QString id = sourceid::layerPattern;
  // None: not running; otherwise running at that period.
  const auto drawsEvery = [&]() -> std::optional<double> {
    if (!services.patterns.contains(id)) return std::nullopt;
    return services.patternPeriods.value(id, TestPatternRate::kFull);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::optional<double> period;
  };
  const std::vector<Step> steps = {
      {"its tile on the stage", [] {}, TestPatternRate::kTile},
      {"its tile hidden", [&] { s.setStageHidden(uuidText(pattern.id), false); }, std::nullopt},
      {"on the program, tile hidden", [&] { s.program().goToScene(pattern.id); }, TestPatternRate::kFull},
      {"off the program again", [&] { s.program().goToScene(plain.id); }, std::nullopt},
      {"edited", [&] { s.setEditingSceneID(pattern.id); }, TestPatternRate::kFull},
      {"edited no more", [&] { s.setEditingSceneID(plain.id); }, std::nullopt},
      {"in the studio mode's preview", [&] {
         s.program().setStudioMode(true);
         s.program().setPreviewScene(pattern.id);
       }, TestPatternRate::kFull},
      {"out of the preview", [&] { s.program().setPreviewScene(other.id); }, std::nullopt},
      {"its tile shown again", [&] { s.setStageHidden(uuidText(pattern.id), true); }, TestPatternRate::kTile},
      {"on the program from its tile", [&] { s.program().goToScene(pattern.id); }, TestPatternRate::kFull},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(drawsEvery(), step.period) << step.what;
  }
  // Each stop and start is one; the period changes do not restart it.
  EXPECT_EQ(services.patternStarts, 5);
}
