// The format lab as users run it: the studio binary on a private profile.

#include "test/support/HarnessEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace pellavo;

TEST(FormatLabRun, EndsWithTamamAndStatusZero) {
  QTemporaryDir home;
  QProcess process;
  process.setProcessEnvironment(test::harnessEnvironment(home.path(), home.path() + "/bench", QString()));
  // The language is fixed by argument because the section heading expected below is Turkish text,
  // whatever language the studio would otherwise choose.
  process.start(PELLAVO_BINARY, QStringList{"-app.language", "tr", "--formatlab"});
  ASSERT_TRUE(process.waitForFinished(120'000)) << "the lab did not end";
  // Skipping empty parts drops the piece after a closing newline, which would otherwise be the
  // last line compared with TAMAM.
  const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << lines.join('\n').toStdString();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.last(), "TAMAM");
  EXPECT_TRUE(lines.contains("=== 4. Bu bilgisayarda bağlı aygıtlar ==="));
}
