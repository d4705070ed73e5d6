// Start-up from the scene file, the settings read at start, and the debounced
// save with its failures and flushes.

#include "engine/switcher/tests/SwitcherFixture.h"

#include "engine/scenes/ScenesFile.h"
#include "engine/switcher/QuitSignals.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <csignal>

using namespace pellavo;
using namespace pellavo::test;

namespace {

QStringList names(const std::vector<StudioScene>& scenes) {
  QStringList list;
  for (const StudioScene& s : scenes) list << s.name;
  return list;
}

}  // namespace

TEST_F(SwitcherTest, AMissingFileOrAnEmptyListStartsWithTheDefaultScenesAsAFreshInstall) {
  // A null array stands for no file at all, while "[]" is a file that holds an empty list.
  for (const QByteArray& content : {QByteArray(), QByteArray("[]")}) {
    SCOPED_TRACE(content.isNull() ? "missing" : "[]");
    // The switcher goes first, because a save it still had pending would bring the file back after
    // its removal.
    switcher.reset();
    QFile::remove(scenesPath());
    if (!content.isNull()) writeScenesBytes(content);
    SwitcherSetup setup;
    setup.compositor = &compositor;
    setup.services = &services;
    setup.cameras = &cameras;
    setup.timers = &timers;
    setup.frames = &frames;
    setup.scenesPath = scenesPath();
    setup.watchWindows = false;
    switcher = std::make_unique<Switcher>(*defaults, setup);
    EXPECT_TRUE(switcher->sceneList().freshInstall());
    EXPECT_EQ(names(switcher->sceneList().scenes()), (QStringList{"Kamera", "Çerçeve", "Konuk"}));
    EXPECT_TRUE(switcher->sceneList().problem().isEmpty());
    // The defaults reach the file half a second later.
    advance(0.49);
    // A null array compares equal to an empty one, so this one check serves the missing file as
    // well as the empty list.
    EXPECT_EQ(readFile(scenesPath()), content);
    advance(0.01);
    EXPECT_EQ(fileScenes(), switcher->sceneList().scenes());
  }
}

// Saving the defaults over a file that only failed to decode would destroy
// every scene the user had.
TEST_F(SwitcherTest, AnUndecodableFileIsKeptAsideAndShownNotOverwritten) {
  // This is valid JSON whose entry is not a scene, so it fails in decoding and not in parsing.
  const QByteArray broken = "[{\"id\": \"not a scene\"}]";
  writeScenesBytes(broken);
  Switcher& s = start();
  // The same default scenes appear as on a fresh install, but a file was there, so this must not
  // count as one.
  EXPECT_FALSE(s.sceneList().freshInstall());
  EXPECT_FALSE(s.sceneList().problem().isEmpty());
  // The end of the name varies, so the copy is found by pattern. There has to be exactly one, with
  // the old bytes unchanged.
  const QStringList aside = QDir(dir.path()).entryList({"scenes.json.broken-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readFile(dir.filePath(aside[0])), broken);
  EXPECT_EQ(names(s.sceneList().scenes()), (QStringList{"Kamera", "Çerçeve", "Konuk"}));
}

TEST_F(SwitcherTest, ProgramEditorAndPreviewStartOnTheFirstTwoScenes) {
  const StudioScene one = makeScene("Bir");
  writeScenes({one});
  Switcher& s = start();
  EXPECT_FALSE(s.sceneList().freshInstall());
  EXPECT_EQ(s.program().programSceneID(), one.id);
  EXPECT_EQ(s.editingSceneID(), one.id);
  // With one scene in the file there is no second to preview, so the preview gets the id made from
  // the word "kamera".
  EXPECT_EQ(s.program().previewSceneID(), stableUUID("kamera"));
  EXPECT_EQ(s.editorTabs(), std::vector<QUuid>{one.id});
  EXPECT_EQ(compositor.starts, 1);
  // The start itself pushes a state that already holds the program scene; no edit or take is
  // needed for it.
  ASSERT_FALSE(compositor.states.empty());
  EXPECT_EQ(compositor.states.back().program, one);

  // The reference s ends with this switcher, so the second half works through a new one.
  switcher.reset();
  const StudioScene two = makeScene("İki");
  writeScenes({one, two});
  Switcher& again = start();
  EXPECT_EQ(again.program().programSceneID(), one.id);
  EXPECT_EQ(again.program().previewSceneID(), two.id);
}

TEST_F(SwitcherTest, AutoSleepStartsFromItsStoredBooleanOnly) {
  // Only a JSON boolean counts. The text "false" leaves auto sleep on, just as a missing value
  // does.
  const struct {
    QJsonValue stored;
    bool expected;
  } cases[] = {{QJsonValue::Undefined, true}, {false, false}, {true, true}, {"false", true}};
  for (const auto& c : cases) {
    switcher.reset();
    (void)defaults->set("cameras.autosleep", c.stored);
    start();
    EXPECT_EQ(switcher->cameraList().camerasAutoSleep(), c.expected) << c.stored.toVariant().toString().toStdString();
  }
}

TEST_F(SwitcherTest, AddedCamerasStartAsCatalogueCardsAndOffOnesRunNoDriver) {
  writeScenes({makeScene("Bir")});
  (void)defaults->set("cameras.added", QJsonArray{"sony", "foo", "gopro"});
  (void)defaults->set("cameras.offIDs", QJsonArray{"gopro"});
  Switcher& s = start();
  // "foo" is not in the catalogue and is dropped; the others keep their stored order.
  EXPECT_EQ(s.cameraList().addedCameras(), (QStringList{"sony", "gopro"}));
  ASSERT_EQ(s.cameraList().cameras().size(), 2u);
  EXPECT_EQ(s.cameraList().cameras()[0].id, "sony");
  EXPECT_EQ(s.cameraList().cameras()[0].status, CameraInfo::Status::offline());
  EXPECT_EQ(s.cameraList().cameras()[1].id, "gopro");
  EXPECT_EQ(s.cameraList().cameras()[1].status, CameraInfo::Status::standby("Kapalı"));
  // The whole list is compared: sony's driver runs although its card is still offline, and gopro,
  // listed as off, starts none.
  EXPECT_EQ(services.started, std::vector<QString>{"sony"});
}

TEST_F(SwitcherTest, AddedCamerasAreWorkedOutOnceFromEarlierUse) {
  // There are two traces of earlier use: a layer showing "insta" in a stored scene, and the
  // services reporting a stored GoPro. Both become added cameras, and the result is saved so that
  // later starts read it.
  writeScenes({makeScene("Bir", {sourceLayer("insta")})});
  services.goProStored = true;
  Switcher& s = start();
  EXPECT_EQ(s.cameraList().addedCameras(), (QStringList{"gopro", "insta"}));
  EXPECT_EQ(defaults->stringList("cameras.added"), (QStringList{"gopro", "insta"}));

  // Present but empty: nothing, whatever the drivers' files say.
  switcher.reset();
  (void)defaults->set("cameras.added", QJsonArray{});
  // Both traces are still there, so the empty list can only come from the stored setting being
  // taken as it is.
  EXPECT_TRUE(start().cameraList().addedCameras().isEmpty());
}

// ---- The debounced save

TEST_F(SwitcherTest, ABurstOfChangesWritesOnceHalfASecondAfterTheLast) {
  writeScenes({makeScene("Bir")});
  Switcher& s = start();
  // With the loaded file gone, the mere existence of a file shows that a save has run.
  QFile::remove(scenesPath());
  std::vector<StudioScene> list = s.sceneList().scenes();
  for (int i = 0; i < 20; ++i) {
    list[0].name = QString("Ad %1").arg(i);
    s.sceneList().setScenes(list);
    advance(0.015);  // 20 changes in 0.3 s
    ASSERT_FALSE(QFile::exists(scenesPath())) << i;
  }
  // The loop ended 0.015 s after the last change, so this stops at 0.499 s and the next 0.001 s
  // completes the half second. Each change restarts the wait; counted from the first one, the save
  // would come 0.3 s too early.
  advance(0.5 - 0.015 - 0.001);
  EXPECT_FALSE(QFile::exists(scenesPath()));
  advance(0.001);
  ASSERT_EQ(fileScenes().size(), 1u);
  EXPECT_EQ(fileScenes()[0].name, "Ad 19");
}

TEST_F(SwitcherTest, TransientScenesStayListedButAreNeverWritten) {
  writeScenes({makeScene("Bir")});
  Switcher& s = start();
  StudioScene trial = makeScene("Deneme");
  // The mark is set before the scene is added, so no save can meet the scene unmarked.
  s.sceneList().transient.insert(trial.id);
  s.sceneList().addScene(trial);
  advance(0.5);
  EXPECT_EQ(s.sceneList().scenes().size(), 2u);
  ASSERT_EQ(fileScenes().size(), 1u);
  EXPECT_EQ(fileScenes()[0].name, "Bir");
}

TEST_F(SwitcherTest, AFailedSaveIsShownAndRetriedOnTheNextChange) {
  writeScenes({makeScene("Bir")});
  Switcher& s = start();
  QSignalSpy problems(&s.sceneList(), &SceneList::problemChanged);
  // A folder where the file should be: the atomic replacement cannot happen.
  QFile::remove(scenesPath());
  ASSERT_TRUE(QDir().mkdir(scenesPath()));
  s.sceneList().addScene(makeScene("İki"));
  advance(0.5);
  EXPECT_FALSE(s.sceneList().problem().isEmpty());
  EXPECT_EQ(problems.count(), 1);

  ASSERT_TRUE(QDir().rmdir(scenesPath()));
  s.sceneList().addScene(makeScene("Üç"));
  advance(0.5);
  // A save writes the whole list, so the scene from the failed attempt arrives together with the
  // new one: Bir, İki and Üç. The success also clears the problem.
  EXPECT_EQ(fileScenes().size(), 3u);
  EXPECT_TRUE(s.sceneList().problem().isEmpty());
}

TEST_F(SwitcherTest, APendingSaveIsWrittenOnTerminationAndWhenTheSwitcherGoes) {
  writeScenes({makeScene("Bir")});
  Switcher& s = start();
  s.sceneList().addScene(makeScene("İki"));
  ::raise(SIGTERM);
  // The file is polled because the save need not be finished when raise returns. The test clock
  // stands still here, so the half-second timer cannot be what writes.
  ASSERT_TRUE(waitUntil([&] { return fileScenes().size() == 2; }));
  EXPECT_FALSE(s.sceneList().savePending());

  // The switcher goes on working after the signal. This change is still waiting when the switcher
  // is destroyed, and has to be written then.
  s.sceneList().addScene(makeScene("Üç"));
  switcher.reset();
  EXPECT_EQ(fileScenes().size(), 3u);
}

TEST_F(SwitcherTest, TheDefaultScenesFollowTheInterfaceLanguage) {
  forTesting::setRunningLanguage("en");
  const std::vector<StudioScene> scenes = defaultScenes();
  // The language is shared by the whole process, so it is set back at once for the tests that
  // expect Turkish names. The scenes keep the texts they were made with, which is why they can be
  // checked afterwards.
  forTesting::setRunningLanguage("tr");
  EXPECT_EQ(names(scenes), (QStringList{"Camera", "Frame", "Guest"}));
  // Texts inside layers follow the language too, not only the scene names.
  EXPECT_EQ(scenes[2].layers[2].kind.as<LayerKind::Text>()->text, "Your Name");
}
