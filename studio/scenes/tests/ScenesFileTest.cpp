#include "studio/scenes/ScenesFile.h"

#include "studio/model/SceneJson.h"
#include "support/JsonFile.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

using namespace pellavo;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every fixture scene (one per layer kind) in one list.
std::vector<StudioScene> fixtureScenes() {
  std::vector<StudioScene> all;
  const QDir dir(QStringLiteral(PELLAVO_SCENE_FIXTURES));
  for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
    auto scenes = decodeScenes(readAll(dir.filePath(name)));
    EXPECT_TRUE(scenes.ok()) << name.toStdString();
    if (scenes) all.insert(all.end(), scenes->begin(), scenes->end());
  }
  return all;
}

}  // namespace

TEST(ScenesFile, LivesInTheSupportFolder) {
  EXPECT_EQ(scenesFileURL(), Paths::supportDir() + "/scenes.json");
}

TEST(ScenesFile, WrittenReadAndWrittenAgainIsByteIdentical) {
  const std::vector<StudioScene> scenes = fixtureScenes();
  ASSERT_EQ(scenes.size(), 11u);
  ASSERT_TRUE(saveScenes(scenes).ok());
  const QByteArray first = readAll(scenesFileURL());
  ASSERT_FALSE(first.isEmpty());
  // Sorted keys and pretty printing, as every document the studio stores.
  EXPECT_TRUE(first.startsWith("[\n"));
  EXPECT_LT(first.indexOf("\"background\""), first.indexOf("\"groups\""));

  auto json = readJsonFile(scenesFileURL());
  ASSERT_TRUE(json.ok());
  auto read = scenesFromJson(*json);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, scenes);
  ASSERT_TRUE(saveScenes(*read).ok());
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
  scenes[0].layers[0].opacity = std::numeric_limits<double>::quiet_NaN();
  auto saved = saveScenes(scenes, path);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.failure().code, "nonfinite");
  EXPECT_EQ(readAll(path), good);

  // And into a place where no file was yet, nothing is written at all.
  const QString fresh = dir.filePath("new.json");
  EXPECT_FALSE(saveScenes(scenes, fresh).ok());
  EXPECT_FALSE(QFile::exists(fresh));
}
