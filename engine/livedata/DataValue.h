#pragma once
// One live value and the maps that hold them: a number (counts included), a
// text or a truth value, named by a dotted path ("doviz.rates.EUR").

#include "support/Result.h"

#include <QHash>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <variant>

namespace pellavo {

// The cases in this order: number, text, bool. Equal only in the same case
// with equal payloads, so a NaN number never equals itself.
using DataValue = std::variant<double, QString, bool>;
// Path → value, and array path → its full element count.
using DataValues = QHash<QString, DataValue>;
using DataCounts = QHash<QString, int64_t>;

// A bare JSON scalar.
QJsonValue dataValueToJson(const DataValue& value);
// A boolean, a number or a string; null, objects and arrays fail.
Result<DataValue> dataValueFromJson(const QJsonValue& json);

}  // namespace pellavo
