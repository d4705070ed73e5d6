/*
 * Converts a live value to a bare JSON scalar and back by its case, so a text "5" comes back as a
 * text and not as the number 5.
 */
#include "engine/livedata/DataValue.h"

#include "support/Localized.h"

namespace pellavo {

QJsonValue dataValueToJson(const DataValue& value) {
  if (const double* n = std::get_if<double>(&value)) return QJsonValue(*n);
  if (const bool* b = std::get_if<bool>(&value)) return QJsonValue(*b);
  // The two checks above leave only the text case here, so this get finds it.
  return QJsonValue(std::get<QString>(value));
}

Result<DataValue> dataValueFromJson(const QJsonValue& json) {
  if (json.isBool()) return DataValue(json.toBool());
  if (json.isDouble()) return DataValue(json.toDouble());
  if (json.isString()) return DataValue(json.toString());
  return makeFailure(localized("Canlı değer okunamadı"), QStringLiteral("data-value"),
                     QStringLiteral("expected a boolean, a number or a string"));
}

}  // namespace pellavo
