// --pagelab over the fixture draft: its arguments, files and sheets.
#include "live/pageview/PageLab.h"
#include "live/pageview/tests/PageViewFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace pellavo {
namespace {

TEST(PageLab, ArgumentsFilesAndSheets) {
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("program.png"));
  QImage still(320, 180, QImage::Format_RGB32);
  still.fill(qRgb(40, 120, 200));
  ASSERT_TRUE(still.save(picture));
  const QString out = dir.filePath(QStringLiteral("out"));

  EXPECT_FALSE(pageLabFlags(CommandLine({QStringLiteral("--pagelab"), out})));
  EXPECT_EQ(pageLabFlags(CommandLine({QStringLiteral("--pagelab"), out, picture})), 2) << "no draft";
  const QString draft = QStringLiteral("paket=") + test::pageKitDraft();
  EXPECT_EQ(pageLabFlags(CommandLine({QStringLiteral("--pagelab"), out, picture, draft, QStringLiteral("sayfa=yok")})), 2);

  // "x" wins over "kick", and a look without a like button writes no like files.
  const QString xOut = dir.filePath(QStringLiteral("x"));
  ASSERT_EQ(pageLabFlags(CommandLine({QStringLiteral("--pagelab"), xOut, picture, draft, QStringLiteral("kick"),
                                      QStringLiteral("x")})),
            0);
  const QDir x(xOut);
  for (const char* name : {"1-acilis.png", "sayfa.png", "1b-sohbet.png", "3-abone.png", "abone-yakin.png", "4-yorum.png",
                           "yorum-yakin.png", "yorum-sonra.png", "sayfa-son.png", "5-kapanis.png"})
    EXPECT_TRUE(x.exists(QLatin1String(name))) << name;
  EXPECT_FALSE(x.exists(QStringLiteral("2-begen.png")));
  EXPECT_FALSE(x.exists(QStringLiteral("begen-yakin.png")));
  // Seven opening frames fill three rows; nine closing ones (three after, six closing) fill three.
  EXPECT_EQ(QImage(x.filePath(QStringLiteral("1-acilis.png"))).size(), QSize(2880, 1620));
  EXPECT_EQ(QImage(x.filePath(QStringLiteral("5-kapanis.png"))).size(), QSize(2880, 1620));
  EXPECT_EQ(QImage(x.filePath(QStringLiteral("sayfa.png"))).size(), QSize(1920, 1080));
}

}  // namespace
}  // namespace pellavo
