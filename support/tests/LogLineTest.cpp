#include "support/LogLine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <thread>

using namespace pellavo;

namespace {

void writeFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll();
}

QString backup(int n) {
  return n == 1 ? QStringLiteral("Pellavo.önceki.log") : QStringLiteral("Pellavo.önceki.%1.log").arg(n);
}

}  // namespace

TEST(LogLine, RecordFormat) {
  const QByteArray line = formatLogLine("[ses] ğşı\nsahte kayıt\r\x1b[31m", QTime(14, 5, 9));
  EXPECT_TRUE(line.endsWith("\n"));
  EXPECT_EQ(line.count('\n'), 1);  // outside text cannot start a new record
  EXPECT_TRUE(line.contains("[ses] ğşı\\nsahte kayıt\\r\\u{1b}[31m"));
  EXPECT_TRUE(line.contains("05")) << line.constData();
}

TEST(LogFile, RotationKeepsFiveOlderRuns) {
  struct Case { QList<int> existing; };  // 0 = current file, n = backup n
  const Case cases[] = {{{0, 1, 3}}, {{0, 1, 2, 3, 4, 5}}};
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    for (int n : c.existing) writeFile(d.filePath(n == 0 ? "Pellavo.log" : backup(n)), QByteArray::number(n));
    LogFile file(dir.path(), {}, true);
    file.open();
    file.append("yeni\n");
    EXPECT_EQ(readFile(d.filePath("Pellavo.log")), "yeni\n");
    for (int n : c.existing) {
      if (n == 5) continue;  // the oldest is deleted
      EXPECT_EQ(readFile(d.filePath(backup(n + 1))), QByteArray::number(n)) << n;
    }
    if (!c.existing.contains(2)) {
      EXPECT_FALSE(QFile::exists(d.filePath(backup(3))));
    }
  }
}

TEST(LogFile, CommandLineModeOpensNoFile) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("logs");
  LogFile absent(folder, {"--mcp"}, true);
  absent.open();
  EXPECT_FALSE(absent.isOpen());
  EXPECT_FALSE(QFileInfo::exists(folder));

  writeFile(dir.filePath("Pellavo.log"), "önceki koşu");
  LogFile kept(dir.path(), {"x", "--kitcheck"}, true);
  kept.open();
  kept.append("satır\n");
  EXPECT_EQ(readFile(dir.filePath("Pellavo.log")), "önceki koşu");
  EXPECT_FALSE(QFile::exists(dir.filePath(backup(1))));
}

TEST(LogFile, PrivateFolderAndFile) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("state/Pellavo/logs");
  LogFile file(folder, {}, true);
  file.open();
  ASSERT_TRUE(file.isOpen());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(QFile::encodeName(file.path()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogFile, SizeLimitCheckedBeforeEachWrite) {
  QTemporaryDir dir;
  LogFile file(dir.path(), {}, true);
  file.open();
  const QByteArray utf8 = QStringLiteral("ğşı\n").toUtf8();
  file.append(utf8);
  EXPECT_EQ(file.written(), 7);  // bytes, not characters
  file.append(QByteArray(LogFile::kLimit - 7, 'a'));
  EXPECT_EQ(file.written(), LogFile::kLimit);
  file.append("son\n");  // exactly at the limit: still written
  EXPECT_EQ(file.written(), LogFile::kLimit + 4);
  file.append("fazla\n");
  EXPECT_EQ(file.written(), LogFile::kLimit + 4);
  EXPECT_EQ(QFileInfo(file.path()).size(), LogFile::kLimit + 4);
}

// Runs in a child process started by the test below: the shared log of a
// real process, made from the environment, with two threads racing for it.
TEST(LogLineChild, TwoThreadsLogFirstLines) {
  if (qgetenv("PELLAVO_LOG_CHILD").isEmpty()) GTEST_SKIP() << "only as a child process";
  std::thread a([] { logLine("[test] birinci"); });
  std::thread b([] { logLine("[test] ikinci"); });
  a.join();
  b.join();
  // As the studio does once it knows it is the one running.
  LogFile::shared().open();
}

TEST(LogLine, BenchFolderTakesTheFilesAndFirstLinesRace) {
  QTemporaryDir dir;
  writeFile(dir.filePath("Pellavo.log"), "eski\n");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PELLAVO_LOG_CHILD", "1");
  env.insert("PELLAVO_BENCH", dir.path());
  env.insert("GTEST_FILTER", "LogLineChild.*");  // no "--" argument: that would be a command-line mode
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {});
  ASSERT_TRUE(child.waitForFinished(60000));
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
  const QByteArray log = readFile(dir.filePath("Pellavo.log"));
  EXPECT_EQ(log.count("[test] birinci\n"), 1);
  EXPECT_EQ(log.count("[test] ikinci\n"), 1);
  EXPECT_EQ(readFile(dir.filePath(backup(1))), "eski\n");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("Logs")));
  EXPECT_TRUE(child.readAllStandardError().contains("[test] birinci"));
}
