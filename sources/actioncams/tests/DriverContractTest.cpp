/*
 * Checks three helpers by calling them directly, with no driver running. Two of them share a
 * convention about the last picture's time: zero means nothing has been decoded yet. The third
 * turns a folder's gopro.json into credentials, and the table runs it over absent, malformed,
 * partial and complete files.
 */
#include "sources/actioncams/DriverContract.h"

#include "test/support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(DriverContract, PicturesCountUntilTheyAreTwoSecondsOld) {
  EXPECT_FALSE(picturesArriving(0, 0.5));  // never decoded
  EXPECT_TRUE(picturesArriving(100, 101.999));
  EXPECT_FALSE(picturesArriving(100, 102.0));
}

// The second call finds 10 stored instead of 0, so it moves the time to 11 without logging again.
TEST(DriverContract, FirstPictureIsStampedOnce) {
  test::LogCapture log;
  std::atomic<double> last{0};
  stampPicture(last, 10, QStringLiteral("[gopro] ilk kare çözüldü: "), QStringLiteral("640×360 h264"));
  EXPECT_EQ(last.load(), 10);
  stampPicture(last, 11, QStringLiteral("[gopro] ilk kare çözüldü: "), QStringLiteral("640×360 h264"));
  EXPECT_EQ(last.load(), 11);
  EXPECT_EQ(log.count(QStringLiteral("[gopro] ilk kare çözüldü: 640×360 h264")), 1);
}

TEST(DriverContract, GoProCredentialsFile) {
  const QString entry =
      QStringLiteral(R"({"serial":"0711","ip":"192.168.1.9","username":"gopro","password":"pw","certificate":"PEM"})");
  // A null text means no file is written at all. The last row shows that one incomplete entry
  // spoils the whole list, even when the first is complete.
  struct Case {
    const char* name;
    QString text;
    std::optional<QString> serial;
  } cases[] = {
      {"missing", {}, std::nullopt},
      {"not json", QStringLiteral("[{"), std::nullopt},
      {"empty array", QStringLiteral("[]"), std::nullopt},
      {"no certificate", QStringLiteral(R"([{"serial":"1","ip":"a","username":"u","password":"p"}])"), std::nullopt},
      {"one", QLatin1Char('[') + entry + QLatin1Char(']'), QStringLiteral("0711")},
      {"two entries, first wins", QLatin1Char('[') + entry + QLatin1Char(',') + QString(entry).replace(QLatin1String("0711"), QLatin1String("9999")) + QLatin1Char(']'),
       QStringLiteral("0711")},
      {"second incomplete", QLatin1Char('[') + entry + QStringLiteral(R"(,{"serial":"2"}])"), std::nullopt},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    if (!c.text.isNull()) {
      QFile file(dir.path() + QStringLiteral("/gopro.json"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // The file object ends with this block, which flushes and closes it before the reader opens
      // the same path.
      file.write(c.text.toUtf8());
    }
    const auto creds = readGoProCredentials(dir.path());
    EXPECT_EQ(creds ? std::optional<QString>(creds->serial) : std::nullopt, c.serial) << c.name;
  }
}

}  // namespace
}  // namespace pellavo
