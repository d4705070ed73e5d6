#include "support/RelativeTime.h"

#include "support/Localized.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace pellavo {

namespace {

constexpr double kNowWindow = 45;

icu::Locale icuLocale(const QLocale& locale) { return icu::Locale(locale.name().toUtf8().constData()); }

QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// The largest whole calendar-like unit that fits into the distance, so 90
// seconds read as one minute and 50 hours as two days.
struct Amount {
  double count;
  URelativeDateTimeUnit unit;
};

Amount largestUnit(double seconds) {
  constexpr double minute = 60, hour = 3600, day = 86400, week = 7 * day, month = 30 * day, year = 365 * day;
  if (seconds >= year) return {std::floor(seconds / year), UDAT_REL_UNIT_YEAR};
  if (seconds >= month) return {std::floor(seconds / month), UDAT_REL_UNIT_MONTH};
  if (seconds >= week) return {std::floor(seconds / week), UDAT_REL_UNIT_WEEK};
  if (seconds >= day) return {std::floor(seconds / day), UDAT_REL_UNIT_DAY};
  if (seconds >= hour) return {std::floor(seconds / hour), UDAT_REL_UNIT_HOUR};
  if (seconds >= minute) return {std::floor(seconds / minute), UDAT_REL_UNIT_MINUTE};
  return {std::floor(seconds), UDAT_REL_UNIT_SECOND};
}

QString timeOfDay(const QDateTime& local, const QLocale& locale) {
  // The locale's short time: "20:00" in Turkish, "8:00 PM" in English.
  QString text = locale.toString(local.time(), QLocale::ShortFormat);
  text.replace(QChar(0x202F), QLatin1Char(' '));
  return text;
}

}  // namespace

QString relativeTime(const QDateTime& date, const QDateTime& now) { return relativeTime(date, now, appLocale()); }

QString relativeTime(const QDateTime& date, const QDateTime& now, const QLocale& locale) {
  const double seconds = double(now.msecsTo(date)) / 1000.0;
  if (std::abs(seconds) < kNowWindow) return localized("şimdi");
  UErrorCode status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter formatter(icuLocale(locale), nullptr, UDAT_STYLE_LONG,
                                           UDISPCTX_CAPITALIZATION_NONE, status);
  if (U_FAILURE(status)) return localized("şimdi");
  const Amount amount = largestUnit(std::abs(seconds));
  icu::UnicodeString out;
  formatter.formatNumeric(seconds < 0 ? -amount.count : amount.count, amount.unit, out, status);
  if (U_FAILURE(status)) return localized("şimdi");
  return fromIcu(out);
}

QString startPhrase(const QDateTime& date) {
  return startPhrase(date, QDateTime::currentDateTimeUtc(), appLocale(), QTimeZone::systemTimeZone());
}

QString startPhrase(const QDateTime& date, const QDateTime& now, const QLocale& locale, const QTimeZone& zone) {
  const QDateTime local = date.toTimeZone(zone);
  const QDate today = now.toTimeZone(zone).date();
  if (local.date() == today) return localized("Bugün %@", timeOfDay(local, locale));
  if (local.date() == today.addDays(1)) return localized("Yarın %@", timeOfDay(local, locale));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = icuLocale(locale);
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
  if (U_FAILURE(status)) return locale.toString(local, QLocale::ShortFormat);
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"EEEdMMMjmm"), status);
  icu::SimpleDateFormat format(pattern, where, status);
  if (U_FAILURE(status)) return locale.toString(local, QLocale::ShortFormat);
  format.adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(zone.id()))));
  icu::UnicodeString out;
  format.format(UDate(date.toMSecsSinceEpoch()), out);
  QString text = fromIcu(out);
  text.replace(QChar(0x202F), QLatin1Char(' '));
  return text;
}

QString calendarText(const QDateTime& date, CalendarForm form, const QLocale& locale) {
  const bool english = locale.language() == QLocale::English;
  QString pattern;
  switch (form) {
    case CalendarForm::full:
      pattern = english ? QStringLiteral("MMMM d, yyyy, h:mm AP") : QStringLiteral("d MMMM yyyy HH:mm");
      break;
    case CalendarForm::brief:
      pattern = english ? QStringLiteral("MMM d, h:mm AP") : QStringLiteral("d MMM HH:mm");
      break;
    case CalendarForm::day: pattern = english ? QStringLiteral("MMMM d") : QStringLiteral("d MMMM"); break;
  }
  return locale.toString(date.toLocalTime(), pattern);
}

}  // namespace pellavo
