// Takes cut short before their program file had anything to play: the
// repair still finishes their manifest, as an empty take with no program and
// no frames whatever the decision list logged, keeps their sources, leaves a
// file it cannot read as it was, and passes finished takes by. (A take with
// program fragments is repaired through the studio, in the quit run test.)

#include "output/takes/TakeRepair.h"

#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

void writeTake(const QString& folder, bool finished, const QByteArray& program) {
  QDir().mkpath(folder);
  TakeFormat::Manifest m;
  m.app = QStringLiteral("Pellavo 1 (1)");
  m.title = QStringLiteral("Kayıt");
  m.created = m.wallStart = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0), Qt::UTC);
  m.clockStart = 100;
  m.finished = finished;
  ASSERT_TRUE(writeJsonFile(QDir(folder).filePath("take.json"), m.toJson()));
  QFile log(QDir(folder).filePath("log.jsonl"));
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.write("{\"k\":\"moments\",\"t\":100}\n"
            "{\"k\":\"frame\",\"s\":0,\"t\":100.5}\n"
            "{\"i\":1,\"k\":\"state\",\"t\":100.53}\n"
            "{\"k\":\"frame\",\"s\":1,\"t\":100.53}\n"
            "{\"k\":\"frame\",\"s\":1,\"t\":100.57}\n"
            "{\"k\":\"frame\",\"s\":1,\"t\":100.6");  // the last batch, cut short by the kill
  if (!program.isNull()) {
    QFile file(QDir(folder).filePath("program.mp4"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(program);
  }
}

}  // namespace

TEST(TakeRepair, ATakeWithNoPictureOnDiskIsFinishedAsEmpty) {
  const struct {
    const char* name;
    QByteArray program;
  } cases[] = {{"no program file", QByteArray()}, {"an empty one", QByteArray("")}, {"bytes no reader takes", QByteArray(4096, 'x')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir base;
    const QString take = base.filePath("Kayıt 2026-05-01 10.00");
    writeTake(take, false, c.program);
    QDir(take).mkpath("sources");
    QFile source(QDir(take).filePath("sources/1.mov"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("mdat");
    source.close();
    writeTake(base.filePath("Kayıt 2026-05-01 11.00"), true, QByteArray());
    ASSERT_EQ(unfinishedTakes(base.path()), QStringList{take});

    const std::atomic<bool> cancel{false};
    const auto repaired = repairTake(take, cancel);
    ASSERT_TRUE(repaired) << repaired.failure().detail.toStdString();
    auto json = readJsonFile(QDir(take).filePath("take.json"));
    ASSERT_TRUE(json);
    EXPECT_TRUE(json->toObject()["repaired"].toBool());
    const auto read = TakeFormat::Manifest::fromJson(*json);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->finished);
    EXPECT_TRUE(read->repaired);
    EXPECT_EQ(read->frames, 0);  // the log's three frame lines never reached a file
    EXPECT_TRUE(read->empty);
    EXPECT_TRUE(json->toObject()["empty"].toBool());
    EXPECT_EQ(read->clockEnd, 100.57);
    EXPECT_FALSE(read->program);  // nothing in it plays
    EXPECT_TRUE(QFile::exists(QDir(take).filePath("sources/1.mov")));
    // A file the repair could not read is left as it was, and nothing is left beside it.
    EXPECT_EQ(QFile::exists(QDir(take).filePath("program.mp4")), !c.program.isNull());
    if (!c.program.isNull()) {
      QFile file(QDir(take).filePath("program.mp4"));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), c.program);
    }
    EXPECT_EQ(QDir(take).entryList({"*.onarım"}, QDir::Files), QStringList{});
    EXPECT_EQ(unfinishedTakes(base.path()), QStringList{});
  }
}
