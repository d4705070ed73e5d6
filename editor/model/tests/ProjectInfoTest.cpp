#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <limits>

using namespace pellavo;

namespace {

QByteArray projectJson(const QJsonArray& output, double fps, const QJsonObject& extra = {}) {
  QJsonObject o{{"format", 1}, {"title", "Gezi"}, {"created", "2026-01-02T03:04:05Z"}, {"output", output}, {"fps", fps}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return QJsonDocument(o).toJson();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ProjectInfo, OpeningTakesAClampedSizeAndASnappedRate) {
  struct Case {
    QJsonArray output;
    double fps;
    int64_t width, height;
    double rate;
  };
  const Case cases[] = {{{1280}, 30, 1280, 1080, 30}, {{}, 30, 1920, 1080, 30},  {{8, 8}, 30, 16, 16, 30},
                        {{8}, 30, 16, 1080, 30},      {{1080, 1920}, 27.5, 1080, 1920, 25},
                        {{2560, 1440}, 55, 2560, 1440, 50}, {{2560, 1440}, 0, 2560, 1440, 30},
                        {{2560, 1440}, 29.97, 2560, 1440, 30}};
  for (const Case& c : cases) {
    auto info = decodeProjectInfo(projectJson(c.output, c.fps));
    ASSERT_TRUE(info.ok());
    const ProjectSettings s = projectSettings(*info);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.fps, c.rate);
    EXPECT_EQ(s.title, "Gezi");
    EXPECT_FALSE(s.formatDecided);
  }
  EXPECT_FALSE(decodeProjectInfo(projectJson({1.5, 2}, 30)).ok());  // sizes are whole numbers
}

TEST(ProjectInfo, SavingRewritesOutputAndRateAndKeepsTheRest) {
  QTemporaryDir dir;
  const QString path = dir.filePath(kProjectInfoFile);
  writeFile(path, projectJson({2560, 1440}, 30, {{"note", "gider"}}));

  auto saved = saveProjectInfo(dir.path(), 1080.7, 1920, 25, true);
  ASSERT_TRUE(saved.ok());
  EXPECT_TRUE(*saved);
  auto info = readProjectInfo(dir.path());
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->output, (std::vector<int64_t>{1080, 1920}));
  EXPECT_EQ(info->fps, 25);
  EXPECT_EQ(info->formatChosen, true);
  EXPECT_EQ(info->title, "Gezi");
  EXPECT_EQ(info->created, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
  EXPECT_FALSE(readFile(path).contains("note"));

  // An undecided format never clears a chosen one.
  ASSERT_TRUE(saveProjectInfo(dir.path(), 1920, 1080, 30, false).ok());
  EXPECT_EQ(readProjectInfo(dir.path())->formatChosen, true);
  // Nor does an undecided save add the member.
  writeFile(path, projectJson({2560, 1440}, 30));
  ASSERT_TRUE(saveProjectInfo(dir.path(), 1920, 1080, 30, false).ok());
  EXPECT_FALSE(readProjectInfo(dir.path())->formatChosen);
}

TEST(ProjectInfo, SavingWritesNothingWithoutAReadableDescription) {
  QTemporaryDir dir;
  auto missing = saveProjectInfo(dir.path(), 1920, 1080, 30, true);
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(*missing);
  EXPECT_FALSE(QFile::exists(dir.filePath(kProjectInfoFile)));

  const QByteArray broken = R"({"format": 1, "title": "x", "created": "dün", "output": [1, 2], "fps": 30})";
  writeFile(dir.filePath(kProjectInfoFile), broken);
  auto undecodable = saveProjectInfo(dir.path(), 1920, 1080, 30, true);
  ASSERT_TRUE(undecodable.ok());
  EXPECT_FALSE(*undecodable);
  EXPECT_EQ(readFile(dir.filePath(kProjectInfoFile)), broken);
}

// A failed write is reported and logged, and the description on disk stays whole.
TEST(ProjectInfo, AFailedSaveIsLoggedReturnedAndLeavesTheFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(kProjectInfoFile);
  const QByteArray before = projectJson({2560, 1440}, 30);
  writeFile(path, before);
  test::LogCapture log;
  auto failed = saveProjectInfo(dir.path(), 1920, 1080, std::numeric_limits<double>::quiet_NaN(), true);
  EXPECT_FALSE(failed.ok());
  EXPECT_TRUE(log.contains("[düzenleyici] proje.json yazılamadı: "));
  EXPECT_EQ(readFile(path), before);

  // Where the folder cannot take the temporary file, the old description stays too.
  if (geteuid() != 0) {
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(saveProjectInfo(dir.path(), 1920, 1080, 30, true).ok());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(path), before);
  }
}

namespace {

// Writes in this scope stop at `bytes` per file, as on a disk that fills up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace

// A description cut short by a full disk would make the project unopenable;
// the rewrite goes through a temporary file, so the old one stays whole.
TEST(ProjectInfo, ADiskThatFillsUpMidWriteLeavesTheOldDescription) {
  QTemporaryDir dir;
  const QString path = dir.filePath(kProjectInfoFile);
  const QByteArray before = projectJson({2560, 1440}, 30);
  writeFile(path, before);
  {
    FileSizeLimit limit(64);
    // The limit bites: written in place, the file would be cut at 64 bytes and unreadable.
    const QString control = dir.filePath("yerinde.json");
    QFile inPlace(control);
    ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly));
    inPlace.write(before);
    inPlace.close();
    EXPECT_EQ(QFileInfo(control).size(), 64);
    EXPECT_FALSE(decodeProjectInfo(readFile(control)).ok());

    EXPECT_FALSE(saveProjectInfo(dir.path(), 1080, 1920, 25, true).ok());
  }
  EXPECT_EQ(readFile(path), before);
  EXPECT_TRUE(readProjectInfo(dir.path()).ok());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{kProjectInfoFile, "yerinde.json"}));
}

TEST(ProjectInfo, ProjectsGoUnderTheVideosFolderUnlessTheEnvironmentSays) {
  const QByteArray saved = qgetenv("PELLAVO_PROJECTS_DIR");
  const bool wasSet = qEnvironmentVariableIsSet("PELLAVO_PROJECTS_DIR");
  qputenv("PELLAVO_PROJECTS_DIR", "/srv/projeler/~x");
  EXPECT_EQ(projectsFolder(), "/srv/projeler/~x");
  qunsetenv("PELLAVO_PROJECTS_DIR");
  forTesting::setRunningLanguage("tr");
  EXPECT_TRUE(projectsFolder().endsWith("/Pellavo/Projeler"));
  EXPECT_FALSE(projectsFolder().startsWith("/Pellavo"));
  forTesting::setRunningLanguage("en");
  EXPECT_TRUE(projectsFolder().endsWith("/Pellavo/Projects")) << "an English session names it in English";
  if (wasSet) qputenv("PELLAVO_PROJECTS_DIR", saved);
}
