#include "support/JsonFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <limits>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace pellavo;

TEST(JsonFile, SortedPrettyAndByteStable) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a/b.json");
  const QJsonObject doc{{"zeta", 1}, {"alpha", QJsonArray{1, 2}}, {"mid", "ğş"}};
  ASSERT_TRUE(writeJsonFile(path, doc).ok());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray first = f.readAll();
  EXPECT_LT(first.indexOf("alpha"), first.indexOf("mid"));
  EXPECT_LT(first.indexOf("mid"), first.indexOf("zeta"));
  EXPECT_TRUE(first.contains('\n'));
  auto back = readJsonFile(path);
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(writeJsonFile(path, *back).ok());
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), first);
}

TEST(JsonFile, NonFiniteIsRefusedAndOldFileStays) {
  QTemporaryDir dir;
  const QString path = dir.filePath("s.json");
  ASSERT_TRUE(writeJsonFile(path, QJsonObject{{"x", 1}}).ok());
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    auto r = writeJsonFile(path, QJsonObject{{"nested", QJsonArray{QJsonObject{{"y", bad}}}}});
    EXPECT_FALSE(r.ok());
    auto back = readJsonFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->toObject().value("x").toInt(), 1);
  }
}

// A disk that fills up mid-write (here a file-size limit) fails the write and
// leaves the old file whole, never a truncated one in its place.
TEST(JsonFile, AWriteCutShortLeavesTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("s.json");
  ASSERT_TRUE(writeJsonFile(path, QJsonObject{{"x", 1}}).ok());
  QFile before(path);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray old = before.readAll();
  const QJsonObject big{{"text", QString(4096, QLatin1Char('a'))}};

  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &limited);
  const bool written = writeJsonFile(path, big).ok();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  QFile after(path);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), old);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"s.json"});
}

TEST(JsonFile, FragmentsOnlyWhenAllowed) {
  struct Case { const char* text; bool allowed; bool ok; };
  const Case cases[] = {
      {"\"hi\"", true, true}, {"42", true, true}, {"null", true, true}, {"{}", false, true},
      {"[1]", false, true},   {"\"hi\"", false, false}, {"{", true, false}, {"", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodeJson(c.text, c.allowed).ok(), c.ok);
  }
  EXPECT_EQ(decodeJson("\"hi\"", true)->toString(), "hi");
  EXPECT_EQ(*encodeJson(QJsonValue("x"), false), QByteArray("\"x\""));
}

// A pipe or a folder where a document should be is refused without an open,
// which on a pipe would wait for a writer that never comes.
TEST(JsonFile, APipeOrAFolderInADocumentsPlaceIsRefusedAtOnce) {
  QTemporaryDir dir;
  const QString pipe = dir.filePath("scenes.json");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  QDir(dir.path()).mkpath("edit.json");
  for (const QString& path : {pipe, dir.filePath("edit.json")}) {
    const auto read = readJsonFile(path);
    ASSERT_FALSE(read.ok()) << path.toStdString();
    EXPECT_EQ(read.failure().code, "io");
  }
}

TEST(JsonFile, UnreadableFileIsMovedAsideNotLost) {
  QTemporaryDir dir;
  const QString path = dir.filePath("scenes.json");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{broken");
  f.close();
  EXPECT_FALSE(readJsonFile(path).ok());
  auto aside = moveAside(path);
  ASSERT_TRUE(aside.ok());
  EXPECT_FALSE(QFile::exists(path));
  QFile moved(*aside);
  ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
  EXPECT_EQ(moved.readAll(), QByteArray("{broken"));
}
