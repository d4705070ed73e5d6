#pragma once
// Reading decoded JSON replies by path. Replies are dynamic JSON values;
// "none" (std::nullopt) is distinct from a JSON null. An undefined QJsonValue
// handed in reads as none.

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo {

// Follows a dotted path ("error.errors.0.reason"): objects by member name,
// arrays by a decimal index. Empty pieces are ignored; no pieces gives the
// value back.
std::optional<QJsonValue> jsonValue(const std::optional<QJsonValue>& value, const QString& path);

// A number (fractions cut toward zero, booleans as 0 or 1) or a text holding a
// decimal whole number; none for anything else or anything outside 64 bits.
std::optional<int64_t> jsonInt(const std::optional<QJsonValue>& value);

// Parses an optional sign and ASCII digits only, within 64 bits.
std::optional<int64_t> parseDecimalInt(QStringView text);

}  // namespace pellavo
