/*
 * Walks decoded JSON by a dotted path and reads whole numbers from it without overflow.
 * parseDecimalInt() serves both sides: jsonValue() uses it for array indexes and jsonInt() for
 * numbers sent as text. A step that does not fit the value gives none and no default, so callers
 * can tell absence from zero or null.
 */
#include "net/api/JsonPath.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <cmath>
#include <limits>

namespace pellavo {

std::optional<int64_t> parseDecimalInt(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  // Accumulate toward the negative side so that the smallest value fits.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c - u'0';
    // Tests for overflow before multiplying. The division cuts toward zero, so with value
    // -922337203685477580 a digit 8 passes, as the limit is the same number, but a 9 moves the
    // limit to -922337203685477579 and is refused.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // 9223372036854775808 fits only with a minus sign; negating it here would overflow.
  if (value == kMin) return std::nullopt;
  return -value;
}

std::optional<QJsonValue> jsonValue(const std::optional<QJsonValue>& value, const QString& path) {
  if (!value || value->isUndefined()) return std::nullopt;
  QJsonValue current = *value;
  for (QStringView piece : QStringView(path).split(u'.', Qt::SkipEmptyParts)) {
    if (current.isObject()) {
      const QJsonObject object = current.toObject();
      const auto it = object.constFind(piece);
      // A missing member gives none, while a member that holds null is returned as null.
      if (it == object.constEnd()) return std::nullopt;
      current = it.value();
    } else if (current.isArray()) {
      const QJsonArray array = current.toArray();
      const auto index = parseDecimalInt(piece);
      // The index may carry a sign, so "+1" reads as 1, and "-1" is refused here and does not
      // count from the end.
      if (!index || *index < 0 || *index >= array.size()) return std::nullopt;
      current = array.at(static_cast<qsizetype>(*index));
    } else {
      return std::nullopt;
    }
  }
  return current;
}

std::optional<int64_t> jsonInt(const std::optional<QJsonValue>& value) {
  if (!value) return std::nullopt;
  switch (value->type()) {
    case QJsonValue::Bool:
      return value->toBool() ? 1 : 0;
    case QJsonValue::Double: {
      // Integers that the parser kept exact come back exact, beyond 2^53 too.
      const QVariant exact = value->toVariant();
      if (exact.typeId() == QMetaType::LongLong) return exact.toLongLong();
      // Cuts -2.9 to -2. The range test below is written as a negation so that NaN, which fails
      // every comparison, is refused too.
      const double truncated = std::trunc(value->toDouble());
      // 2^63 is exactly representable; anything at or beyond it does not fit.
      if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) return std::nullopt;
      return static_cast<int64_t>(truncated);
    }
    case QJsonValue::String:
      // Stricter than for numbers: the text "12.5" gives none, while the number 12.5 gives 12.
      return parseDecimalInt(value->toString());
    default:
      return std::nullopt;
  }
}

}  // namespace pellavo
