#include "kits/previews/KitRenderJobs.h"
#include "kits/previews/KitStandin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(KitRenderJobs, JobFilesKeepSceneJobsWithTheirDefaults) {
  const struct {
    const char* text;
    bool parsed;
    size_t scenes;
  } cases[] = {
      {"not json", false, 0},
      {R"([1, 2])", false, 0},
      {R"({"jobs": []})", false, 0},
      {R"({"out": "o", "jobs": [1]})", false, 0},
      {R"({"out": "o", "jobs": []})", true, 0},
      {R"({"out": "o", "jobs": [{"name": "a", "package": "p", "scene": "s.json"}, {"name": "m", "package": "p", "moment": "x.json"}, {"package": "p", "scene": "s.json"}]})",
       true, 1},
  };
  for (const auto& c : cases) {
    const auto file = parseKitJobFile(QByteArray(c.text));
    EXPECT_EQ(file.has_value(), c.parsed) << c.text;
    if (file) {
      EXPECT_EQ(file->scenes.size(), c.scenes) << c.text;
    }
  }
  const auto file = parseKitJobFile(
      R"({"out": "o", "jobs": [{"name": "a", "package": "p", "scene": "s", "width": "wide", "fps": 0, "seconds": 2},
                               {"name": "b", "package": "p", "scene": "s", "fps": 24, "seconds": 0.01},
                               {"name": "c", "package": "p", "scene": "s", "fps": 1e308, "seconds": 1e308}]})");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->scenes.size(), 3u);
  EXPECT_EQ(file->scenes[0].width, 1280);
  EXPECT_EQ(file->scenes[0].fps, 24);
  EXPECT_EQ(file->scenes[0].frameCount(), 48);
  EXPECT_EQ(file->scenes[1].frameCount(), 1);
  EXPECT_EQ(file->scenes[2].frameCount(), 1'000'000);
}

TEST(KitRenderJobs, SceneJobsWriteNumberedPictures) {
  KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{});
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("pkg/scenes"));
  QFile scene(dir.filePath(QStringLiteral("pkg/scenes/a.json")));
  ASSERT_TRUE(scene.open(QIODevice::WriteOnly));
  scene.write(R"({"kit": 1, "name": "A", "layers": [{"type": "camera", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}}]})");
  scene.close();
  KitSceneJob job;
  job.name = QStringLiteral("a");
  job.package = dir.filePath(QStringLiteral("pkg"));
  job.scene = QStringLiteral("a.json");
  job.vertical = true;
  job.width = 270;
  job.seconds = 0.25;
  job.fps = 8;
  const QString out = dir.filePath(QStringLiteral("out"));
  QDir().mkpath(out);
  EXPECT_EQ(runSceneJob(job, out, 0), 2);
  EXPECT_EQ(QImage(QDir(out).filePath(QStringLiteral("0002.jpg"))).size(), QSize(270, 480));
  EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("0003.jpg"))));
  KitStandin::resetForTesting(std::nullopt, std::nullopt);
}

}  // namespace
}  // namespace pellavo
