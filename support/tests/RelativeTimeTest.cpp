#include "support/Localized.h"
#include "support/Paths.h"
#include "support/RelativeTime.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Friday 18 December 2026, 20:00 in Istanbul.
const QDateTime kNow = QDateTime(QDate(2026, 12, 18), QTime(17, 0), Qt::UTC);
const QTimeZone kZone("Europe/Istanbul");

class PhraseTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    forTesting::setEnglishTablePath(Paths::resourcesDir() + QStringLiteral("/en.lproj/support.json"));
    forTesting::setRunningLanguage(QString::fromLatin1(GetParam()));
  }
  void TearDown() override {
    forTesting::setRunningLanguage(QStringLiteral("en"));
    forTesting::setEnglishTablePath({});
  }
  bool turkish() const { return QString::fromLatin1(GetParam()) == QLatin1String("tr"); }
  QLocale locale() const { return QLocale(turkish() ? QStringLiteral("tr_TR") : QStringLiteral("en_US")); }
};

TEST_P(PhraseTest, RelativeTimeSaysNowWithin45SecondsAndSpellsOutUnitsBeyond) {
  struct Case {
    qint64 seconds;
    const char* tr;
    const char* en;
  };
  const Case cases[] = {
      {-90, "1 dakika önce", "1 minute ago"},
      {-44, "şimdi", "now"},
      {44, "şimdi", "now"},
      {45, "45 saniye sonra", "in 45 seconds"},
      {7200, "2 saat sonra", "in 2 hours"},
      {-3 * 86400, "3 gün önce", "3 days ago"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(relativeTime(kNow.addSecs(c.seconds), kNow, locale()), QString::fromUtf8(turkish() ? c.tr : c.en))
        << c.seconds;
  EXPECT_EQ(relativeTime(kNow.addMSecs(-44'900), kNow, locale()), QString::fromUtf8(turkish() ? "şimdi" : "now"));
}

TEST_P(PhraseTest, StartPhraseNamesTodayAndTomorrowAndDatesLaterDays) {
  struct Case {
    QDateTime start;
    const char* tr;
    const char* en;
  };
  const Case cases[] = {
      // Earlier today still reads as today.
      {QDateTime(QDate(2026, 12, 18), QTime(9, 5), kZone), "Bugün 09:05", "Today 9:05 AM"},
      {QDateTime(QDate(2026, 12, 18), QTime(21, 30), kZone), "Bugün 21:30", "Today 9:30 PM"},
      {QDateTime(QDate(2026, 12, 19), QTime(0, 10), kZone), "Yarın 00:10", "Tomorrow 12:10 AM"},
      {QDateTime(QDate(2026, 12, 20), QTime(20, 0), kZone), "20 Aralık Paz 20:00", "Sun, Dec 20, 8:00 PM"},
      {QDateTime(QDate(2026, 12, 25), QTime(20, 0), kZone), "25 Aralık Cum 20:00", "Fri, Dec 25, 8:00 PM"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(startPhrase(c.start, kNow, locale(), kZone), QString::fromUtf8(turkish() ? c.tr : c.en))
        << c.start.toString(Qt::ISODate).toStdString();
}

TEST_P(PhraseTest, CalendarTextIsOneOrderAndClockPerLanguage) {
  // Local time, as the views show it; built in it so the zone the test runs in changes nothing.
  const QDateTime at(QDate(2027, 1, 5), QTime(13, 8));
  const struct {
    CalendarForm form;
    const char* tr;
    const char* en;
  } cases[] = {{CalendarForm::full, "5 Ocak 2027 13:08", "January 5, 2027, 1:08 PM"},
               {CalendarForm::brief, "5 Oca 13:08", "Jan 5, 1:08 PM"},
               {CalendarForm::day, "5 Ocak", "January 5"}};
  for (const auto& c : cases)
    EXPECT_EQ(calendarText(at, c.form, locale()), QString::fromUtf8(turkish() ? c.tr : c.en)) << int(c.form);
}

INSTANTIATE_TEST_SUITE_P(Languages, PhraseTest, ::testing::Values("tr", "en"));

}  // namespace
}  // namespace pellavo
