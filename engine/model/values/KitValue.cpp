/*
 * Writes a kit value as the bare JSON value its variant holds and picks the alternative back from
 * the JSON type, without converting between types.
 */
#include "engine/model/values/KitValue.h"

#include "support/Localized.h"

namespace pellavo {

QJsonValue toJson(const KitValue& value) {
  return std::visit([](const auto& v) { return QJsonValue(v); }, value.value);
}

Result<KitValue> kitValueFromJson(const QJsonValue& json) {
  if (json.isBool()) return KitValue::flag(json.toBool());
  if (json.isDouble()) return KitValue::number(json.toDouble());
  if (json.isString()) return KitValue::text(json.toString());
  // Null, undefined, arrays and objects end up here.
  return makeFailure(localized("Paket ayarı okunamadı"), QStringLiteral("typeMismatch"),
                     QStringLiteral("Expected a Boolean, a number or a string."));
}

}  // namespace pellavo
