/*
 * Checks where the scene file lives, that saving and loading lose nothing, how failures are kept
 * from destroying stored scenes, and what the default scenes contain in each language. The fixture
 * scenes serve as the sample list for the save and load tests. Some tests write to the real
 * default path in the support folder, the others to a temporary folder of their own. The last two
 * change the running language of the whole process and set it back at their end.
 */
#include "engine/scenes/ScenesFile.h"

#include "engine/model/SceneJson.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

using namespace pellavo;

namespace {

// A file that cannot be opened reads as empty, so two missing files would compare equal; callers
// that compare contents need a file known to hold something.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every fixture scene (one per layer kind) in one list.
std::vector<StudioScene> fixtureScenes() {
  // The files are taken in name order, so every call gives the same list and two calls can be
  // compared.
  std::vector<StudioScene> all;
  const QDir dir(QStringLiteral(PELLAVO_SCENE_FIXTURES));
  for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
    auto scenes = decodeScenes(readAll(dir.filePath(name)));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return its list.
    EXPECT_TRUE(scenes.ok()) << name.toStdString();
    if (scenes) all.insert(all.end(), scenes->begin(), scenes->end());
  }
  return all;
}

}  // namespace

TEST(ScenesFile, ABenchRunKeepsItsOwnFile) {
  QTemporaryDir dir;
  // The folder does not exist yet; the later check shows that asking for the path creates it.
  const QString bench = dir.filePath("bench");
  EXPECT_EQ(scenesFileFor(bench), bench + "/scenes.json");
  EXPECT_TRUE(QDir(bench).exists());
  EXPECT_EQ(scenesFileFor(std::nullopt), Paths::supportDir() + "/scenes.json");
}

TEST(ScenesFile, LivesInTheSupportFolder) {
  // Holds only when the tests run without a bench folder, as scenesFileURL asks for that first.
  EXPECT_EQ(scenesFileURL(), Paths::supportDir() + "/scenes.json");
}

TEST(ScenesFile, WrittenReadAndWrittenAgainIsByteIdentical) {
  const std::vector<StudioScene> scenes = fixtureScenes();
  // Guards against a missing or partly read fixture folder, with which the rest would pass on too
  // few scenes. A new fixture scene has to be counted here.
  ASSERT_EQ(scenes.size(), 11u);
  ASSERT_TRUE(saveScenes(scenes).ok());
  const QByteArray first = readAll(scenesFileURL());
  ASSERT_FALSE(first.isEmpty());
  // Sorted keys and pretty printing, as every document the studio stores.
  EXPECT_TRUE(first.startsWith("[\n"));
  EXPECT_LT(first.indexOf("\"background\""), first.indexOf("\"groups\""));

  // Read in two steps, file to JSON and JSON to scenes, so that a failure shows which of the two
  // broke.
  auto json = readJsonFile(scenesFileURL());
  ASSERT_TRUE(json.ok());
  auto read = scenesFromJson(*json);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, scenes);
  ASSERT_TRUE(saveScenes(*read).ok());
  // Equal scenes could still be written differently; comparing the bytes also catches a change in
  // key order or number format between two saves.
  EXPECT_EQ(readAll(scenesFileURL()), first);
}

// Saving a scene that holds a non-finite number must not replace a good file
// with one that cannot be read back (which would lose every scene in it).
TEST(ScenesFile, ANonFiniteNumberFailsTheSaveAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("scenes.json");
  std::vector<StudioScene> scenes = fixtureScenes();
  ASSERT_TRUE(saveScenes(scenes, path).ok());
  const QByteArray good = readAll(path);
  // One bad value in one layer is enough: the other scenes are sound, yet the whole save has to
  // fail.
  scenes[0].layers[0].opacity = std::numeric_limits<double>::quiet_NaN();
  auto saved = saveScenes(scenes, path);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.failure().code, "nonfinite");
  // The bytes are compared, not just the file's presence, so a partly written replacement would be
  // noticed.
  EXPECT_EQ(readAll(path), good);

  // And into a place where no file was yet, nothing is written at all.
  const QString fresh = dir.filePath("new.json");
  EXPECT_FALSE(saveScenes(scenes, fresh).ok());
  EXPECT_FALSE(QFile::exists(fresh));
}

TEST(ScenesFile, LoadingTellsAFirstStartFromAnUnreadableFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("scenes.json");
  // The file closes when the lambda returns, so the bytes are on disk before loadScenes opens it.
  // A failing ASSERT inside leaves only the lambda, not the test.
  const auto write = [&](const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };

  LoadedScenes missing = loadScenes(path);
  EXPECT_TRUE(missing.fresh);
  EXPECT_FALSE(missing.problem);

  write("[]");
  LoadedScenes empty = loadScenes(path);
  EXPECT_TRUE(empty.fresh);
  EXPECT_FALSE(empty.problem);
  // An empty list counts as a first start but is a readable file, so it stays in place.
  EXPECT_TRUE(QFile::exists(path));

  ASSERT_TRUE(saveScenes(fixtureScenes(), path).ok());
  LoadedScenes good = loadScenes(path);
  EXPECT_FALSE(good.fresh);
  EXPECT_EQ(good.scenes, fixtureScenes());

  // One scene without its layers spoils the whole file: kept aside, not a first start.
  for (const QByteArray& bad : {QByteArray("[{\"id\":\"00000000-0000-0000-0000-000000000001\",\"name\":\"A\"}]"),
                                QByteArray("{not json"), QByteArray("{}")}) {
    // The three cases fail at different depths: a scene without layers, text that is not JSON, and
    // valid JSON that is an object instead of a list.
    write(bad);
    LoadedScenes broken = loadScenes(path);
    EXPECT_FALSE(broken.fresh);
    ASSERT_TRUE(broken.problem);
    ASSERT_TRUE(broken.keptAside);
    EXPECT_TRUE(broken.keptAside->startsWith(path + ".broken-"));
    // The kept file has to hold the exact bytes of the original, since it is the user's only copy
    // after the move.
    EXPECT_EQ(readAll(*broken.keptAside), bad);
    EXPECT_FALSE(QFile::exists(path));
    // Removed so that the next round starts with no kept file in the folder.
    QFile::remove(*broken.keptAside);
  }
}

TEST(ScenesFile, DefaultScenesAreTheSameSceneSetWithNewIdsEachTime) {
  const std::vector<StudioScene> first = defaultScenes();
  // Not const, because its ids are overwritten below with those of `first`.
  std::vector<StudioScene> second = defaultScenes();
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(first[i].id, second[i].id);
    // Checked before the inner loop, which uses the layer indices of `first` on `second`.
    ASSERT_EQ(first[i].layers.size(), second[i].layers.size());
    second[i].id = first[i].id;
    for (size_t j = 0; j < first[i].layers.size(); ++j) {
      EXPECT_NE(first[i].layers[j].id, second[i].layers[j].id);
      second[i].layers[j].id = first[i].layers[j].id;
    }
  }
  // With the ids made equal, any remaining difference would be one in content.
  EXPECT_EQ(first, second);

  const StudioScene& frame = first[1];
  EXPECT_EQ(frame.background.kind, Background::Kind::gradient);
  EXPECT_EQ(frame.background.angle, 120);
  EXPECT_EQ(frame.layers[0].frame, (NRect{0.08, 0.10, 0.84, 0.80}));
  EXPECT_EQ(frame.layers[0].cornerRadius, 22);
  EXPECT_TRUE(frame.layers[0].shadow);
  const StudioScene& guest = first[2];
  ASSERT_EQ(guest.layers.size(), 4u);
  // The fill is given as 0 to 255 in the scene builder and compared here after the same division
  // by 255.0, so exact equality holds.
  EXPECT_EQ(guest.layers[1].kind.as<LayerKind::Shape>()->style.fill2, (RGBA{176 / 255.0, 34 / 255.0, 26 / 255.0, 1}));
  const TextStyle& title = guest.layers[3].kind.as<LayerKind::Text>()->style;
  EXPECT_EQ(title.size, 30);
  EXPECT_EQ(title.weight, TextStyle::Weight::medium);
  EXPECT_EQ(title.color.a, 0.9);
  EXPECT_TRUE(title.shadow);
  for (const StudioScene& scene : first)
    EXPECT_EQ(scene.layers[0].kind, LayerKind(LayerKind::Source{"kamera"}));
  // Every default scene reads back from the scene file unchanged.
  auto encoded = encodeScenes(first);
  ASSERT_TRUE(encoded.ok());
  // Compares ids as well, so the round trip must also keep the identities created by this call.
  EXPECT_EQ(*decodeScenes(*encoded), first);
}

TEST(ScenesFile, DefaultSceneNamesFollowTheLanguageAndFrameIsChosenDirectly) {
  // Kept to restore at the end, as the running language is shared by all tests in the process.
  const QString language = runningLanguage();
  QTemporaryDir dir;
  const QString table = dir.filePath("strings.json");
  {
    // The inner block closes the file before its path is handed over as the string table.
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A table entry for "Çerçeve" must not be used: that name comes from the language itself.
    f.write(R"({"Kamera": "Camera", "Konuk": "Guest", "Çerçeve": "Border", "İsim": "Name"})");
  }
  forTesting::setEnglishTablePath(table);
  // Builds the scenes anew at each call, so the same lambda shows the names after each language
  // switch.
  const auto names = [] {
    QStringList out;
    for (const StudioScene& scene : defaultScenes()) out << scene.name;
    return out;
  };
  forTesting::setRunningLanguage("tr");
  EXPECT_EQ(names(), (QStringList{"Kamera", "Çerçeve", "Konuk"}));
  EXPECT_EQ(defaultScenes()[2].layers[2].name, "İsim");
  forTesting::setRunningLanguage("en");
  // The middle name stays \"Frame\" although the table offers \"Border\".
  EXPECT_EQ(names(), (QStringList{"Camera", "Frame", "Guest"}));
  EXPECT_EQ(defaultScenes()[2].layers[2].name, "Name");
  forTesting::setRunningLanguage(language);
}

// A first start in one language, then the studio switched to the other: the
// scenes nobody changed speak the language it runs in, with their ids and the
// camera a first start bound; a scene the user changed, or one of their own,
// stays as it was.
TEST(ScenesFile, UntouchedFirstStartScenesTakeTheRunningLanguage) {
  const QString language = runningLanguage();
  QTemporaryDir dir;
  const QString table = dir.filePath("strings.json");
  {
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"Kamera": "Camera", "Konuk": "Guest", "Adın Soyadın": "Your Name", "Yayıncı": "Streamer"})");
  }
  forTesting::setEnglishTablePath(table);
  struct Case {
    const char *from, *to;
    QString camera, guest, name, title;
  };
  const Case cases[] = {{"tr", "en", "Camera", "Guest", "Your Name", "Streamer"},
                        {"en", "tr", "Kamera", "Konuk", "Adın Soyadın", "Yayıncı"}};
  // Each round makes the scenes in one language and relabels them in the other, so both directions
  // of the choice in relabelFirstStartScenes are run.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    forTesting::setRunningLanguage(QString::fromLatin1(c.from));
    std::vector<StudioScene> stored = defaultScenes();
    // Stands for a first start that bound a real camera; this change alone must not count as an
    // edit by the user.
    stored[0].layers[0].kind = LayerKind::Source{QStringLiteral("av:usb-kamera")};
    stored[1].layers[0].frame.x = 0.1;  // moved by the user
    // A copy of the guest scene with the same layers, layer ids included. As ids are ignored in
    // the match, only the new name keeps it from being relabelled.
    StudioScene own = stored[2];
    own.id = QUuid::createUuid();
    own.name = QStringLiteral("Söyleşi");
    stored.push_back(own);
    // Relabelling works in place, so it gets a copy and `stored` remains for comparison.
    std::vector<StudioScene> same = stored;
    EXPECT_FALSE(relabelFirstStartScenes(same)) << "the language they were made in";
    EXPECT_EQ(same, stored);

    forTesting::setRunningLanguage(QString::fromLatin1(c.to));
    std::vector<StudioScene> scenes = stored;
    EXPECT_TRUE(relabelFirstStartScenes(scenes));
    ASSERT_EQ(scenes.size(), stored.size());
    EXPECT_EQ(scenes[0].name, c.camera);
    EXPECT_EQ(scenes[0].layers[0].name, c.camera);
    EXPECT_EQ(scenes[0].layers[0].kind, stored[0].layers[0].kind) << "the camera it was bound to";
    // The move from x 0.08 to 0.1 is enough to leave the whole scene, its names included, in the
    // old language.
    EXPECT_EQ(scenes[1], stored[1]) << "changed by the user";
    EXPECT_EQ(scenes[2].name, c.guest);
    EXPECT_EQ(scenes[2].layers[2].kind.as<LayerKind::Text>()->text, c.name);
    EXPECT_EQ(scenes[2].layers[3].kind.as<LayerKind::Text>()->text, c.title);
    EXPECT_EQ(scenes[3], stored[3]) << "a scene of the user's";
    // Only the three first-start scenes are walked; the fourth was already compared whole, ids
    // included.
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(scenes[i].id, stored[i].id);
      for (size_t l = 0; l < scenes[i].layers.size(); ++l) EXPECT_EQ(scenes[i].layers[l].id, stored[i].layers[l].id);
    }
    // Once in the running language, a second look changes nothing.
    std::vector<StudioScene> again = scenes;
    // Relabelled scenes no longer equal those of the other language, so the call can be repeated
    // at each start.
    EXPECT_FALSE(relabelFirstStartScenes(again));
    EXPECT_EQ(again, scenes);
  }
  forTesting::setRunningLanguage(language);
}
