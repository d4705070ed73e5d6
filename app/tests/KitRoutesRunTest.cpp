// The kit trial routes as users run them: a draft package in the data
// folder, the studio binary under the snapshot harness with "kitadd" or
// "kitall", and what the run leaves in the log and the scene file.

#include "kits/library/KitManifest.h"
#include "test/support/HarnessEnvironment.h"
#include "kits/testing/KitKindsForTests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace pellavo;

namespace {

// QFile does not create missing folders, so the parents are made first. A failed ASSERT in here
// returns from this helper alone: the test is marked failed, but the caller carries on.
void writeRunFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A draft with one scene and one transition, stamped as the kit tool server leaves it.
void writeDraft(const QString& home) {
  const QString folder = home + "/data/Pellavo/Packages/drafts/local.deneme";
  for (const QString& sub : test::allKitKinds().packageFolders()) QDir().mkpath(folder + "/" + sub);
  writeRunFile(folder + "/scenes/intro.json",
               R"({"kit": 1, "name": "Kit Sahnesi", "background": {"type": "gradient", "from": "#1A2B6C", "to": "#C2185B"},
                   "layers": [{"type": "text", "text": "Merhaba", "frame": {"x": 0.1, "y": 0.1, "w": 0.3, "h": 0.2}}]})");
  // perde.json names this shader by its bare file name, "mix.metal", without the assets folder, so
  // the two must be renamed together.
  writeRunFile(folder + "/assets/mix.metal",
               "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {\n"
               "  return mix(FROM(uv), TO(uv), progress);\n}\n");
  writeRunFile(folder + "/transitions/perde.json",
               R"({"kit": 1, "type": "transition", "name": "Perde", "duration": 0.6, "shader": {"asset": "mix.metal"}})");
  KitManifest m;
  m.id = "local.deneme";
  m.version = "0.1.0";
  m.title = "Deneme";
  m.requirements.app = "0.1.0";
  // Paths are relative to the draft folder and match the files written above. The names repeat
  // those in the JSON files, and the tests search the log for them.
  m.contents = {{"scene", "scenes/intro.json", "Kit Sahnesi", {}, {}, {}, {}, {}},
                {"transition", "transitions/perde.json", "Perde", {}, {}, {}, {}, {}}};
  m.provenance = {"ai", "pellavo-mcp", {}, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"};
  m.origin = {"draft", {}, {}};
  // Comes last, once the manifest is filled in and the files it lists are on disk.
  ASSERT_TRUE(KitManifest::writeIntegrity(m, folder, test::allKitKinds()).ok());
}

// The caller's options go first in one semicolon-separated string: "kitall" becomes
// "kitall;snap=kit;snapdelay=2".
QString runStudio(const QString& home, const QString& options) {
  QProcess process;
  process.setProcessEnvironment(test::harnessEnvironment(home, home + "/bench", options + ";snap=kit;snapdelay=2"));
  // Merged, so a log line is found whichever of the two streams it was written to.
  process.setProcessChannelMode(QProcess::MergedChannels);
  // The tests compare Turkish log text, so the language is fixed here.
  process.start(PELLAVO_BINARY, QStringList{"-app.language", "tr"});
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
  // timeout the output so far is still returned.
  EXPECT_TRUE(process.waitForFinished(120'000)) << "the studio did not end";
  EXPECT_EQ(process.exitCode(), 0);
  return QString::fromUtf8(process.readAll());
}

}  // namespace

TEST(KitRoutesRun, KitAddPutsTheDraftsSceneInTheListButNotInTheSceneFile) {
  QTemporaryDir home;
  writeDraft(home.path());
  const QString log = runStudio(home.path(), "kitadd;kitlive");
  // Both counts are 0 because the draft's only layer is text.
  EXPECT_TRUE(log.contains("[paket] sahne eklendi: Kit Sahnesi · local.deneme · 0 kamera, 0 ekran yuvası")) << log.toStdString();
  EXPECT_FALSE(log.contains("[paket] geçiş eklendi"));  // only the first item
  QFile scenes(home.path() + "/bench/scenes.json");
  // The file has to exist, otherwise the missing name below would prove nothing.
  ASSERT_TRUE(scenes.open(QIODevice::ReadOnly));
  EXPECT_FALSE(scenes.readAll().contains("Kit Sahnesi"));
  EXPECT_TRUE(QDir(home.path() + "/data/Pellavo/Packages/installed/local.deneme").exists());
}

TEST(KitRoutesRun, KitAllAddsTheLibraryItemsForTheRunOnly) {
  QTemporaryDir home;
  writeDraft(home.path());
  const QString log = runStudio(home.path(), "kitall");
  EXPECT_TRUE(log.contains("[paket] geçiş eklendi: Perde · local.deneme (kaydedilmedi)")) << log.toStdString();
  EXPECT_FALSE(log.contains("[paket] sahne eklendi"));  // scenes are skipped
  // The home folder is new for each test, so a file here could only come from this run.
  EXPECT_FALSE(QFile::exists(home.path() + "/data/Pellavo/Packages/transitions.json"));
}
