// The recording-folder self-check sets dryRun for its whole process, so it
// has a test binary of its own.
#include "live/golive/tests/GoLiveFixture.h"
#include "test/support/LogCapture.h"

#include <QDir>

using namespace pellavo;
using namespace Qt::Literals::StringLiterals;

namespace {

class RecordingTest : public test::GoLiveFixture {};

// The default folder is removed beforehand, so its absence at the end shows that the check leaves
// none behind. A folder is chosen first because the check must give that choice back when it
// finishes.
TEST_F(RecordingTest, SelfCheckPassesAndCleansUp) {
  LiveCenter& c = center();
  c.setRecordFolder(dir.filePath(u"önceki"_s));
  const QString fallback = c.defaultRecordFolder();
  QDir(fallback).removeRecursively();
  test::LogCapture log;
  EXPECT_EQ(recordFolderSelfCheck(c), 0) << log.text().toStdString();
  // Counting exactly seven passed steps also catches a step that was silently skipped, which the
  // return value and the closing line alone might not show.
  EXPECT_EQ(log.text().count(u"[kayıtlab] tamam · "_s), 7);
  EXPECT_TRUE(log.text().contains(u"[kayıtlab] hepsi tamam"_s));
  EXPECT_EQ(c.recordFolder(), dir.filePath(u"önceki"_s));
  EXPECT_FALSE(c.recordNotice());
  EXPECT_FALSE(QFileInfo::exists(fallback)) << "the default folder did not exist before and is empty";
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({u"pellavo-kayit-*"_s}, QDir::Dirs).isEmpty());
  EXPECT_TRUE(dryRun()) << "the check sets dryRun for the process";
}

}  // namespace
