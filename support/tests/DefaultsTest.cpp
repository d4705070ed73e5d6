#include "support/Defaults.h"

#include "support/JsonFile.h"
#include "support/ProcessSwitches.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <limits>
#include <thread>

using namespace pellavo;

namespace {

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What is logged (standard error) while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(file_);
  }
  QString text() const {
    QByteArray out(static_cast<qsizetype>(::lseek(::fileno(file_), 0, SEEK_END)), '\0');
    (void)::pread(::fileno(file_), out.data(), static_cast<size_t>(out.size()), 0);
    return QString::fromUtf8(out);
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace

TEST(Defaults, TypedValuesSurviveAnotherInstance) {
  QTemporaryDir dir;
  const QString path = dir.filePath("defaults.json");
  {
    Defaults d(path, {});
    ASSERT_TRUE(d.set("control.port", 4477).ok());
    ASSERT_TRUE(d.set("secretGuard.enabled", true).ok());
    ASSERT_TRUE(d.set("app.language", "tr").ok());
    ASSERT_TRUE(d.set("audio.center.v1", QJsonObject{{"v", 1}}).ok());
  }
  Defaults d(path, {});
  EXPECT_EQ(d.integer("control.port"), 4477);
  EXPECT_EQ(d.boolean("secretGuard.enabled"), true);
  EXPECT_EQ(d.string("app.language"), QString("tr"));
  EXPECT_TRUE(d.object("audio.center.v1").has_value());
  // A value of the wrong type counts as unset.
  EXPECT_FALSE(d.string("control.port").has_value());
  EXPECT_FALSE(d.boolean("app.language").has_value());
  EXPECT_FALSE(d.integer("missing").has_value());
}

TEST(Defaults, ChangeSignalOnlyOnRealChange) {
  QTemporaryDir dir;
  Defaults d(dir.filePath("d.json"), {});
  QSignalSpy spy(&d, &Defaults::changed);
  ASSERT_TRUE(d.set("k", 1).ok());
  ASSERT_TRUE(d.set("k", 1).ok());
  d.remove("k");
  d.remove("k");
  EXPECT_EQ(spy.count(), 2);
  EXPECT_FALSE(d.set("k", std::numeric_limits<double>::quiet_NaN()).ok());
  EXPECT_FALSE(d.contains("k"));
}

TEST(Defaults, ArgumentDomainWinsOverFile) {
  QTemporaryDir dir;
  Defaults d(dir.filePath("d.json"),
             {"--mcp", "-cameras.added", "()", "-control.port", "5000", "-name", "Ada", "-list", "(a, \"b c\")",
              "-flag", "YES", "-trailing"});
  ASSERT_TRUE(d.set("control.port", 4477).ok());
  EXPECT_EQ(d.integer("control.port"), 5000);
  EXPECT_EQ(d.array("cameras.added")->size(), 0);
  EXPECT_EQ(d.string("name"), QString("Ada"));
  EXPECT_EQ(d.stringList("list"), QStringList({"a", "b c"}));
  EXPECT_EQ(d.boolean("flag"), true);
  EXPECT_FALSE(d.contains("trailing"));
  EXPECT_FALSE(d.contains("-mcp"));
}

TEST(Defaults, UnreadableFileIsMovedAsideOrKeptAsItIs) {
  struct Case {
    const char* name;
    QString fileName;
    bool movable;
  } cases[] = {
      {"moved aside", "d.json", true},
      // No room in the name for the suffix: the move fails, even for root.
      {"cannot be moved", QString(240, QLatin1Char('d')) + ".json", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(c.fileName);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not json");
    f.close();
    StderrCapture log;
    {
      Defaults d(path, {});
      EXPECT_FALSE(d.contains("x"));
      ASSERT_TRUE(d.set("x", 1).ok());
      EXPECT_EQ(d.integer("x"), 1);  // this run still has the value
      EXPECT_EQ(d.flush().ok(), c.movable);
    }
    const QStringList aside = QDir(dir.path()).entryList(QDir::Files).filter(".okunamad");
    if (c.movable) {
      ASSERT_EQ(aside.size(), 1);
      EXPECT_EQ(contents(dir.filePath(aside[0])), "not json");
      EXPECT_TRUE(log.text().contains("kenara alındı: " + dir.filePath(aside[0])));
      EXPECT_EQ(Defaults(path, {}).integer("x"), 1);
    } else {
      EXPECT_TRUE(aside.isEmpty());
      EXPECT_EQ(contents(path), "not json");  // never overwritten
      EXPECT_TRUE(log.text().contains("kenara alınamadı, olduğu gibi bırakıldı")) << log.text().toStdString();
      EXPECT_FALSE(log.text().contains("kenara alındı"));
      EXPECT_EQ(log.text().count("ayarlar kaydedilmedi"), 1);
    }
  }
}

TEST(Defaults, WritesAreCoalescedWhileReadsSeeChangesAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath("d.json");
  Defaults d(path, {});
  // A slider drag: many changes before the event loop runs again.
  for (int i = 0; i <= 50; ++i) {
    ASSERT_TRUE(d.set("audio.gain", i).ok());
    EXPECT_EQ(d.integer("audio.gain"), i);
  }
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(d.writes(), 0);
  ASSERT_TRUE(d.flush().ok());
  EXPECT_EQ(d.writes(), 1);
  EXPECT_EQ(Defaults(path, {}).integer("audio.gain"), 50);
  ASSERT_TRUE(d.flush().ok());  // nothing pending
  EXPECT_EQ(d.writes(), 1);
}

TEST(Defaults, TheTimerWritesChangesMadeOnAnyThread) {
  QTemporaryDir dir;
  const QString path = dir.filePath("d.json");
  Defaults d(path, {});
  std::thread([&] {
    EXPECT_TRUE(d.set("a", 1).ok());
    EXPECT_TRUE(d.set("b", 2).ok());
  }).join();
  EXPECT_EQ(d.integer("b"), 2);
  EXPECT_EQ(d.writes(), 0);
  ASSERT_TRUE(test::waitUntil([&] { return d.writes() == 1; }));
  const auto stored = readJsonFile(path);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->toObject(), (QJsonObject{{"a", 1}, {"b", 2}}));
}

TEST(Defaults, QuitAndDestructionWritePendingChanges) {
  QTemporaryDir dir;
  const QString path = dir.filePath("d.json");
  {
    Defaults d(path, {});
    ASSERT_TRUE(d.set("a", 1).ok());
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(d.writes(), 1);
    ASSERT_TRUE(d.set("b", 2).ok());
  }
  Defaults again(path, {});
  EXPECT_EQ(again.integer("a"), 1);
  EXPECT_EQ(again.integer("b"), 2);
}

TEST(DefaultsDeathTest, ProcessExitWritesTheSharedDefaults) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this process's folders
  EXPECT_EXIT(
      {
        (void)Defaults::shared().set("test.exitFlushed", true);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  const auto stored = readJsonFile(Defaults::shared().filePath());
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->toObject().value("test.exitFlushed"), QJsonValue(true));
}

// A check run switches saving off after the start-up has already changed a
// value; neither the flush nor the exit may write it.
TEST(DefaultsDeathTest, NothingIsWrittenOnceSavesAreSuppressed) {
  GTEST_FLAG_SET(death_test_style, "fast");
  QTemporaryDir dir;
  const QString path = dir.filePath("d.json");
  EXPECT_EXIT(
      {
        Defaults d(path, {});
        (void)d.set("a", 1);
        setSuppressSaves();
        (void)d.set("b", 2);
        const bool flushed = d.flush().ok();
        const bool kept = d.integer("b") == 2;
        std::exit(flushed && kept ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(QFile::exists(path));
}

// Two processes (here two instances) that loaded the same file each write
// only their own changes over what the other wrote meanwhile.
TEST(Defaults, WritersOfOneFileKeepEachOthersKeys) {
  QTemporaryDir dir;
  const QString path = dir.filePath("defaults.json");
  ASSERT_TRUE(writeJsonFile(path, QJsonObject{{"shared", 1}, {"gone", 2}}));
  Defaults studio(path, {});
  Defaults tools(path, {});

  ASSERT_TRUE(studio.set("studio.key", "a"));
  ASSERT_TRUE(studio.flush());
  ASSERT_TRUE(tools.set("kit.settings", QJsonObject{{"kit:a/b", QJsonObject{{"x", 1}}}}));
  tools.remove("gone");
  ASSERT_TRUE(tools.flush());
  EXPECT_EQ(readJsonFile(path)->toObject(),
            (QJsonObject{{"shared", 1}, {"studio.key", "a"}, {"kit.settings", QJsonObject{{"kit:a/b", QJsonObject{{"x", 1}}}}}}));

  // The studio's next write keeps the other's key and removal; reload takes the new value.
  ASSERT_TRUE(studio.set("studio.key", "b"));
  ASSERT_TRUE(studio.flush());
  EXPECT_TRUE(readJsonFile(path)->toObject().contains("kit.settings"));
  EXPECT_FALSE(readJsonFile(path)->toObject().contains("gone"));
  EXPECT_FALSE(studio.contains("kit.settings"));
  QSignalSpy changed(&studio, &Defaults::changed);
  studio.reload("kit.settings");
  studio.reload("gone");
  studio.reload("shared");
  EXPECT_TRUE(studio.object("kit.settings").has_value());
  EXPECT_FALSE(studio.contains("gone"));
  EXPECT_EQ(changed.count(), 2);
}
