/*
 * Formats a moment by a Unicode date pattern through ICU, reusing formatters by pattern and
 * locale, and gives an empty string for a pattern ICU rejects.
 */
#include "engine/text/ClockFormat.h"

#include "support/Localized.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <QHash>

#include <memory>

namespace pellavo {

namespace {

constexpr int kFormatterLimit = 16;

icu::SimpleDateFormat* formatter(const QString& pattern, const QString& locale) {
  // An ICU formatter changes its own state while formatting, so threads must not share one.
  thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
  const QString key = pattern + QLatin1Char('|') + locale;
  if (auto it = cache.constFind(key); it != cache.constEnd()) return it->get();
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text(reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()));
  auto made = std::make_shared<icu::SimpleDateFormat>(text, icu::Locale(locale.toUtf8().constData()), status);
  if (U_FAILURE(status)) made.reset();
  if (cache.size() > kFormatterLimit) cache.clear();
  // A rejected pattern is stored as null too, so it is not parsed again on each call.
  cache.insert(key, made);
  // The cache owns the formatter; the pointer holds only until this thread's next call, which may
  // empty the cache.
  return made.get();
}

}  // namespace

QString formatClock(const QString& pattern, const QDateTime& date, const QString& locale) {
  icu::SimpleDateFormat* f = formatter(pattern, locale);
  if (!f) return QString();
  icu::UnicodeString out;
  f->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
  return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString formatClock(const QString& pattern, const QDateTime& date) {
  return formatClock(pattern, date, appLocale().name());
}

}  // namespace pellavo
