#pragma once
// Live values as text: the ten display formats with their labels, dates read
// from texts, and the formatter of one language. Callable from any thread.

#include "engine/livedata/DataValue.h"
#include "engine/model/values/DataFormat.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

// Every format in the order menus offer them.
const std::array<DataFormat, 10>& allDataFormats();
// The user-interface name of a format, localized.
QString dataFormatLabel(DataFormat format);

// A date from a live text: an internet date-time (with or without fractional
// seconds and with its offset) or a leading "yyyy-MM-dd" (midnight UTC).
// Texts under 10 or over 35 characters, or not starting with a digit, or
// without "-" are never dates.
std::optional<QDateTime> parseDataDate(const QString& text);
bool looksLikeDataDate(const QString& text);

// The number, date and relative-date formatters of one language ("tr" or
// "en"), made once and kept; formatting does not change them.
class DataFormatter {
 public:
  explicit DataFormatter(const QString& language);
  ~DataFormatter();
  DataFormatter(const DataFormatter&) = delete;
  DataFormatter& operator=(const DataFormatter&) = delete;

  QString format(const DataValue& value, DataFormat format) const;
  // The moment `relative` measures from; the wall clock unless a test sets it.
  std::function<QDateTime()> now;

  // The formatter of the application's language, made at the first call.
  static const DataFormatter& app();

 private:
  struct Icu;
  QString number(double x, DataFormat format) const;
  QString text(const QString& t, DataFormat format) const;
  bool english_;
  std::unique_ptr<Icu> icu_;
};

// `value` as `format` shows it in the application's language.
QString formatDataValue(const DataValue& value, DataFormat format);

}  // namespace pellavo
