#include "net/refusals/RefusalLog.h"

#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pellavo;

TEST(RefusalLog, OneLinePerAddressInTenSecondsWithWhatWasLeftOut) {
  struct Refusal {
    double at;
    const char* from;
    const char* logged;  // the line, or nothing when only counted
  };
  const std::vector<Refusal> refusals = {
      {0, "192.168.1.20", "[x] reddedildi · 192.168.1.20\n"},
      {0.1, "192.168.1.20", nullptr},
      {0.2, "192.168.1.21", "[x] reddedildi · 192.168.1.21\n"},
      {9.9, "::ffff:192.168.1.20", nullptr},  // the same host seen as IPv6
      {10, "192.168.1.20", "[x] reddedildi · 192.168.1.20 · son satırdan beri 2 ret daha yazılmadı\n"},
      {15, "192.168.1.20", nullptr},
      {30, "192.168.1.20", "[x] reddedildi · 192.168.1.20 · son satırdan beri 1 ret daha yazılmadı\n"},
      {41, "192.168.1.20", "[x] reddedildi · 192.168.1.20\n"},
      {41, "fe80::1", "[x] reddedildi · fe80::1\n"},
  };
  double now = 0;
  net::RefusalLog log([&now] { return now; });
  for (const Refusal& r : refusals) {
    test::LogCapture capture;
    now = r.at;
    log.refused(QHostAddress(QString::fromLatin1(r.from)), QStringLiteral("[x] reddedildi"));
    const QString text = capture.text();
    if (r.logged) {
      EXPECT_TRUE(text.endsWith(QString::fromUtf8(r.logged))) << r.at << " " << text.toStdString();
      EXPECT_EQ(text.count('\n'), 1) << r.at;
    } else {
      EXPECT_TRUE(text.isEmpty()) << r.at << " " << text.toStdString();
    }
  }
}

TEST(RefusalLog, AFloodFromManyAddressesSharesOneEntryPastTheBound) {
  double now = 0;
  net::RefusalLog log([&now] { return now; });
  test::LogCapture capture;
  for (int i = 0; i < 3000; ++i) log.refused(QHostAddress(quint32(0x0A000000u + quint32(i))), QStringLiteral("[x] r"));
  // 1024 addresses get their line, the rest one line between them.
  EXPECT_EQ(capture.count(QStringLiteral("[x] r · ")), 1025);
  EXPECT_EQ(capture.count(QStringLiteral("[x] r · *\n")), 1);
  // Once their window has passed, the quiet ones make room again.
  now = 10;
  log.refused(QHostAddress(QStringLiteral("10.1.0.0")), QStringLiteral("[x] r"));
  EXPECT_TRUE(capture.text().endsWith(QStringLiteral("[x] r · 10.1.0.0\n"))) << capture.text().right(80).toStdString();
}
