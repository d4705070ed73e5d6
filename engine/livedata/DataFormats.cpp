/*
 * Turns live values into display text and reads dates out of text. format picks a path by the
 * value's type: a truth value becomes a localized word, a number goes through ICU number
 * formatters, and a text is changed in case or, when parseDataDate can read it, shown as a date, a
 * date with time or a distance from now. The formatters are built once per DataFormatter, for
 * Turkish or English. Number formatting takes no lock, while the date formatters share one mutex.
 * A text that cannot be read as a date comes back unchanged from the date formats.
 */
#include "engine/livedata/DataFormats.h"

#include "support/Localized.h"

#include <QLocale>
#include <QRegularExpression>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <mutex>

namespace pellavo {

namespace num = icu::number;

namespace {

QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}


// QString::toInt would also accept a sign or spaces, as in "+025"; this lets only the digits 0 to
// 9 through and returns false past the end of the text.
bool digitAt(const QString& s, qsizetype from, qsizetype count) {
  for (qsizetype i = from; i < from + count; ++i)
    if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return false;
  return true;
}

// Reads the first ten characters and ignores the rest, so "2025-03-05 noon" gives 5 March. A day
// that does not exist, such as 2025-02-30, gives nothing.
std::optional<QDate> fullDate(const QString& s) {
  if (s.size() < 10 || !digitAt(s, 0, 4) || s[4] != u'-' || !digitAt(s, 5, 2) || s[7] != u'-' || !digitAt(s, 8, 2))
    return std::nullopt;
  const QDate d(s.left(4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

// "2025-03-05T14:30:00Z", "…:00.250+03:00": the whole text, strictly.
std::optional<QDateTime> internetDateTime(const QString& s, bool fraction) {
  static const QRegularExpression withFraction(QStringLiteral(
      R"(^(\d{4}-\d{2}-\d{2})[Tt](\d{2}):(\d{2}):(\d{2})\.(\d{1,9})([Zz]|[+-]\d{2}:\d{2})$)"));
  // The empty group 5 keeps the group numbers equal to those of withFraction, so the code below
  // serves both.
  static const QRegularExpression plain(
      QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})[Tt](\d{2}):(\d{2}):(\d{2})()([Zz]|[+-]\d{2}:\d{2})$)"));
  const auto m = (fraction ? withFraction : plain).match(s);
  if (!m.hasMatch()) return std::nullopt;
  const auto date = fullDate(m.captured(1));
  if (!date) return std::nullopt;
  const QString frac = m.captured(5);
  // Padding then cutting gives milliseconds: "5" becomes 500, "250" stays 250, and "123456789" is
  // cut to 123, not rounded.
  const int ms = frac.isEmpty() ? 0 : (frac + QStringLiteral("00")).left(3).toInt();
  const QTime time(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), ms);
  if (!time.isValid()) return std::nullopt;
  const QString zone = m.captured(6);
  int offset = 0;
  // Six characters is a numeric offset; a lone Z leaves 0. For +03:00 the offset is 10800 seconds,
  // so 14:30 becomes 11:30 UTC.
  if (zone.size() == 6) {
    const int hours = zone.mid(1, 2).toInt();
    const int minutes = zone.mid(4, 2).toInt();
    if (hours > 23 || minutes > 59) return std::nullopt;
    offset = (hours * 3600 + minutes * 60) * (zone[0] == u'-' ? -1 : 1);
  }
  return QDateTime(*date, time, Qt::OffsetFromUTC, offset).toUTC();
}

}  // namespace

const std::array<DataFormat, 10>& allDataFormats() {
  static const std::array<DataFormat, 10> all = {
      DataFormat::plain, DataFormat::integer, DataFormat::two,  DataFormat::compact,  DataFormat::percent,
      DataFormat::upper, DataFormat::lower,   DataFormat::date, DataFormat::dateTime, DataFormat::relative};
  return all;
}

QString dataFormatLabel(DataFormat format) {
  switch (format) {
    case DataFormat::plain: return localized("Olduğu gibi");
    case DataFormat::integer: return localized("Tam sayı");
    case DataFormat::two: return localized("2 ondalık");
    case DataFormat::compact: return localized("Kısa (12,5 B)");
    case DataFormat::percent: return localized("Yüzde");
    case DataFormat::upper: return localized("BÜYÜK HARF");
    case DataFormat::lower: return localized("küçük harf");
    case DataFormat::date: return localized("Tarih");
    case DataFormat::dateTime: return localized("Tarih ve saat");
    case DataFormat::relative: return localized("Ne zaman (2 gün önce)");
  }
  return {};
}

std::optional<QDateTime> parseDataDate(const QString& text) {
  // 35 is the longest form the patterns accept: 10 for the date, 1 for T, 8 for the time, 10 for a
  // dot with nine digits and 6 for the offset.
  if (text.size() < 10 || text.size() > 35) return std::nullopt;
  if (!text[0].isNumber() || !text.contains(u'-')) return std::nullopt;
  if (auto d = internetDateTime(text, true)) return d;
  if (auto d = internetDateTime(text, false)) return d;
  // Reached when the strict forms fail, so "2025-03-05T14:30:00" without an offset, or a time with
  // an hour of 25, counts as its date at midnight UTC.
  if (auto d = fullDate(text.left(10))) return QDateTime(*d, QTime(0, 0), Qt::UTC);
  return std::nullopt;
}

bool looksLikeDataDate(const QString& text) { return parseDataDate(text).has_value(); }

struct DataFormatter::Icu {
  icu::Locale locale;
  QLocale qlocale;
  // These are used from several threads without a lock, as ICU's localized number formatters are
  // immutable once built.
  num::LocalizedNumberFormatter whole, two, compact, percent, four;
  // ICU's date formatters may change inside format(): one caller at a time.
  std::mutex dateLock;
  std::unique_ptr<icu::SimpleDateFormat> date, dateTime;
  std::unique_ptr<icu::RelativeDateTimeFormatter> relative;
};

DataFormatter::DataFormatter(const QString& language)
    : english_(language == QLatin1String("en")), icu_(std::make_unique<Icu>()) {
  Icu& i = *icu_;
  i.locale = icu::Locale(english_ ? "en_US" : "tr_TR");
  i.qlocale = QLocale(english_ ? QStringLiteral("en_US") : QStringLiteral("tr_TR"));
  const auto base = num::NumberFormatter::withLocale(i.locale);
  i.whole = base.precision(num::Precision::integer()).roundingMode(UNUM_ROUND_HALFUP);
  i.two = base.precision(num::Precision::fixedFraction(2));
  i.four = base.precision(num::Precision::fixedFraction(4));
  i.compact = base.notation(num::Notation::compactShort()).precision(num::Precision::minMaxFraction(0, 1));
  // The number is taken as a percentage already: 12.5 shows as 12.5, not 1250, and number() adds
  // the sign.
  i.percent = base.precision(num::Precision::minMaxFraction(0, 2));
  UErrorCode status = U_ZERO_ERROR;
  i.date = std::make_unique<icu::SimpleDateFormat>(
      icu::UnicodeString(english_ ? "MMMM d, yyyy" : "d MMMM yyyy"), i.locale, status);
  // ICU calls do nothing when handed a failed status, so each is given a fresh one.
  status = U_ZERO_ERROR;
  i.dateTime = std::make_unique<icu::SimpleDateFormat>(
      icu::UnicodeString(english_ ? "MMMM d, yyyy h:mm a" : "d MMMM yyyy HH:mm"), i.locale, status);
  status = U_ZERO_ERROR;
  i.relative = std::make_unique<icu::RelativeDateTimeFormatter>(i.locale, nullptr, UDAT_STYLE_LONG,
                                                                UDISPCTX_CAPITALIZATION_NONE, status);
  if (U_FAILURE(status)) i.relative.reset();
}

DataFormatter::~DataFormatter() = default;

const DataFormatter& DataFormatter::app() {
  static const DataFormatter* formatter = new DataFormatter(runningLanguage());  // used by render threads until exit
  return *formatter;
}

QString DataFormatter::format(const DataValue& value, DataFormat format) const {
  if (const bool* b = std::get_if<bool>(&value)) return *b ? localized("evet") : localized("hayır");
  if (const double* x = std::get_if<double>(&value)) return number(*x, format);
  return text(std::get<QString>(value), format);
}

QString DataFormatter::number(double x, DataFormat format) const {
  UErrorCode status = U_ZERO_ERROR;
  auto run = [&](const num::LocalizedNumberFormatter& f, double v) {
    status = U_ZERO_ERROR;
    const icu::UnicodeString s = f.formatDouble(v, status).toString(status);
    return U_FAILURE(status) ? QString::number(v) : fromIcu(s);
  };
  if (x == 0) x = 0;  // no "-0"
  switch (format) {
    case DataFormat::integer: return run(icu_->whole, std::round(x));
    case DataFormat::two: return run(icu_->two, x);
    case DataFormat::compact: return run(icu_->compact, x);
    case DataFormat::percent: {
      const QString n = run(icu_->percent, x);
      return english_ ? n + u'%' : u'%' + n;
    }
    default: break;
  }
  const double magnitude = std::fabs(x);
  // Whole numbers under 1e15 show no decimals. Others get four fixed decimals below 1 and two from
  // 1 up: in English 0.25 gives 0.2500 and 3.14159 gives 3.14. The upper, lower and date formats
  // land here too, as a number is never read as a date.
  if (std::isfinite(x) && x == std::trunc(x) && magnitude < 1e15) return run(icu_->whole, x);
  return run(magnitude < 1 ? icu_->four : icu_->two, x);
}

QString DataFormatter::text(const QString& t, DataFormat format) const {
  switch (format) {
    // QLocale applies Turkish casing, where i becomes İ and ı becomes I; QString's own toUpper
    // would not.
    case DataFormat::upper: return icu_->qlocale.toUpper(t);
    case DataFormat::lower: return icu_->qlocale.toLower(t);
    case DataFormat::date:
    case DataFormat::dateTime:
    case DataFormat::relative: break;
    default: return t;
  }
  const auto when = parseDataDate(t);
  if (!when) return t;
  const double ms = double(when->toMSecsSinceEpoch());
  std::lock_guard guard(icu_->dateLock);
  icu::UnicodeString out;
  if (format == DataFormat::relative) {
    if (!icu_->relative) return t;
    const QDateTime reference = now ? now() : QDateTime::currentDateTimeUtc();
    const double seconds = (ms - double(reference.toMSecsSinceEpoch())) / 1000;
    const double a = std::fabs(seconds);
    struct Unit { double size; URelativeDateTimeUnit unit; };
    static constexpr Unit units[] = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH},
                                     {7 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
                                     {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE}};
    double amount = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // Largest unit first, and the first that fits wins. -172800 seconds is short of a week but
    // fits a day, giving -2, two days ago; 90 seconds gives 1 minute, as trunc drops the rest.
    for (const Unit& u : units) {
      if (a >= u.size) {
        amount = std::trunc(seconds / u.size);
        unit = u.unit;
        break;
      }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu_->relative->formatNumeric(amount, unit, out, status);
    if (U_FAILURE(status)) return t;
    return fromIcu(out);
  }
  icu::SimpleDateFormat& f = format == DataFormat::date ? *icu_->date : *icu_->dateTime;
  // adoptTimeZone takes ownership of the new zone and changes the formatter, which is why dateLock
  // must be held.
  f.adoptTimeZone(icu::TimeZone::createDefault());
  f.format(ms, out);
  return fromIcu(out);
}

QString formatDataValue(const DataValue& value, DataFormat format) { return DataFormatter::app().format(value, format); }

}  // namespace pellavo
