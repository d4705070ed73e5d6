/*
 * Checks how a take's folder gets its name and how large an hour of recording is expected to be. A
 * title is cleaned, joined with the start time to the minute, and given a numbered suffix when the
 * folder already holds that name. The size estimate is tested apart from the naming, against
 * totals in bytes.
 */
#include "output/takes/TakeFolderName.h"

#include "support/Localized.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;

TEST(TakeFolderName, CleaningTable) {
  const QString sixty = QString(60, QLatin1Char('a'));
  const QString flag = QString::fromUtf8("🇹🇷");        // two surrogate pairs, one character
  const QString eAcute = QStringLiteral("e\u0301");      // e + combining acute
  // Each forbidden character becomes one space and runs are not merged, so the colon and blank
  // after Yayın leave two spaces; blanks at the ends go. The limit is 60 characters as a reader
  // counts them, so a flag after 59 letters is kept whole.
  const std::vector<std::pair<QString, QString>> cases{
      {QStringLiteral("Yayın: bölüm 3/4"), QStringLiteral("Yayın  bölüm 3 4")},
      {QStringLiteral(" \t a?b%c*d|e\"f<g>h\\i \u00a0"), QStringLiteral("a b c d e f g h i")},
      {QStringLiteral("/:\\?%*|\"<>\n\r\t  "), localized("Kayıt")},
      {QString(), localized("Kayıt")},
      {sixty + QStringLiteral("bcd"), sixty},
      {QString(59, QLatin1Char('a')) + flag + QStringLiteral("x"), QString(59, QLatin1Char('a')) + flag},
      {QString(59, QLatin1Char('a')) + eAcute + QStringLiteral("x"), QString(59, QLatin1Char('a')) + eAcute},
      {QString(59, QLatin1Char('a')) + QString::fromUtf8("😀😀"), QString(59, QLatin1Char('a')) + QString::fromUtf8("😀")},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanTakeTitle(in), out) << in.toStdString();
}

TEST(TakeFolderName, SameMinuteTakesGetSuffixes) {
  QTemporaryDir dir;
  const QDateTime at(QDate(2026, 11, 26), QTime(16, 40, 59));
  const QString name = takeFolderName(QStringLiteral("Kayıt"), at);
  // The 59 seconds are dropped, not rounded up to 16.41.
  EXPECT_EQ(name, QStringLiteral("Kayıt 2026-11-26 16.40"));
  std::vector<QString> made;
  for (int i = 0; i < 3; ++i) {
    made.push_back(freeTakeFolder(dir.path(), name));
    // freeTakeFolder picks a path without creating it; without this mkdir the next turn would get
    // the same name again.
    ASSERT_TRUE(QDir().mkdir(made.back()));
  }
  EXPECT_EQ(QFileInfo(made[0]).fileName(), QStringLiteral("Kayıt 2026-11-26 16.40"));
  EXPECT_EQ(QFileInfo(made[1]).fileName(), QStringLiteral("Kayıt 2026-11-26 16.40 (2)"));
  EXPECT_EQ(QFileInfo(made[2]).fileName(), QStringLiteral("Kayıt 2026-11-26 16.40 (3)"));
  // A plain file or a dangling link takes the name as well.
  QFile::link(dir.filePath("nowhere"), dir.filePath("x 2026-11-26 16.40"));
  EXPECT_EQ(QFileInfo(freeTakeFolder(dir.path(), "x 2026-11-26 16.40")).fileName(), "x 2026-11-26 16.40 (2)");
}

TEST(TakeFolderName, EstimateTable) {
  struct Case {
    int64_t kbps;
    int fps;
    bool keep;
    int64_t sources, channels, bytes;
  };
  // 16000 kbps for 3600 seconds is 7,200,000,000 bytes, and the 60 fps row holds half as much
  // again, 10,800,000,000. Both rows then have the same 86,400,000 on top, although one has a
  // channel and the other none.
  const std::vector<Case> cases{
      {16000, 30, false, 2, 1, 7'286'400'000},  // sources count only when kept
      {16000, 60, false, 0, 0, 10'886'400'000},
      {45000, 60, true, 2, 2, 37'384'200'000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(estimatedTakeBytesPerHour(c.kbps, c.fps, c.keep, c.sources, c.channels), c.bytes) << c.kbps;
}
