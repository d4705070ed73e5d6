#pragma once
// How a live value is turned into text: the names that follow "|" in a data
// token and that a metric stores as its format.

#include <QString>
#include <QStringView>

#include <optional>

namespace pellavo {

enum class DataFormat {
  plain,        // ""
  integer,      // "tam"
  two,          // "2"
  compact,      // "kisa": 12,5 B
  percent,      // "yuzde"
  upper,        // "buyuk"
  lower,        // "kucuk"
  date,         // "tarih"
  dateTime,     // "tarihsaat"
  relative,     // "once": time ago
};

QString toString(DataFormat format);
std::optional<DataFormat> parseDataFormat(QStringView text);

}  // namespace pellavo
