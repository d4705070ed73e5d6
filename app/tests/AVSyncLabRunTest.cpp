// The sync lab as developers run it: the studio binary on a private profile.

#include "test/support/HarnessEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace pellavo;

namespace {

QStringList runAVSyncLab(const QString& home, const QStringList& extra, int* status) {
  QProcess process;
  process.setProcessEnvironment(test::harnessEnvironment(home, home + "/bench", QString()));
  process.start(PELLAVO_BINARY, QStringList{"--avsynclab"} + extra);
  if (!process.waitForFinished(120'000)) return {};
  *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(AVSyncLabRun, MeasuresTheSyntheticTakesAndNamesUnreadableImages) {
  QTemporaryDir home;
  int status = -1;
  const QStringList lines = runAVSyncLab(home.path(), {}, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 23) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "ALKIŞ (ses ve görüntüden, yapay)");
  EXPECT_EQ(lines[14], "DUDAK (zarf ve ağız açıklığı, yapay)");
  const auto worst = QRegularExpression("^  en büyük hata: ([0-9.]+) ms$").match(lines[13]);
  ASSERT_TRUE(worst.hasMatch()) << lines[13].toStdString();
  EXPECT_LT(worst.captured(1).toDouble(), 35);

  // Only exact lower-case ".jpg" and ".png" count; a picture that is missing
  // ends the lab before it measures anything.
  const QStringList otherWords = runAVSyncLab(home.path(), {"yuz.JPG", "--x"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(otherWords.size(), 23) << otherWords.join('\n').toStdString();
  const QStringList missing = runAVSyncLab(home.path(), {home.path() + "/yok.png", "yuz.JPG"}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(missing, QStringList{});
}
