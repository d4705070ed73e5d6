/*
 * Maps data formats to their stored names and back through one table.
 */
#include "engine/model/values/DataFormat.h"

#include <array>

namespace pellavo {
namespace {
// Indexed by the enum's value, so the order must follow DataFormat: "2" is entry 2, as `two` is.
constexpr std::array<const char*, 10> kNames = {"", "tam", "2", "kisa", "yuzde", "buyuk", "kucuk", "tarih", "tarihsaat", "once"};
}  // namespace

QString toString(DataFormat format) { return QString::fromLatin1(kNames[static_cast<size_t>(format)]); }

std::optional<DataFormat> parseDataFormat(QStringView text) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (text == QLatin1String(kNames[i])) return static_cast<DataFormat>(i);
  return std::nullopt;
}

}  // namespace pellavo
