#pragma once
// A kit setting's value as layers and kit items store it: a number, a flag or
// a text, written as the bare JSON value of that type.

#include "support/Result.h"

#include <QJsonValue>
#include <QString>

#include <variant>

namespace pellavo {

struct KitValue {
  std::variant<double, bool, QString> value;

  static KitValue number(double v) { return KitValue{v}; }
  static KitValue flag(bool v) { return KitValue{v}; }
  static KitValue text(QString v) { return KitValue{std::move(v)}; }

  bool operator==(const KitValue&) const = default;
};

QJsonValue toJson(const KitValue& value);
// Tries a Boolean, then a number, then a string; anything else is a type mismatch.
Result<KitValue> kitValueFromJson(const QJsonValue& json);

}  // namespace pellavo
