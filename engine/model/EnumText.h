#pragma once
// The stored text of the scene model's plain enumerations. Each enumeration
// specialises EnumText with its names in case order; the names are also what
// the JSON form writes.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace pellavo {

template <class E>
struct EnumText;

template <class E>
concept TextEnum = requires { EnumText<E>::names; };

template <TextEnum E>
QString toString(E value) {
  return QString::fromLatin1(EnumText<E>::names[static_cast<size_t>(value)]);
}

// Exact, case-sensitive match; any other text is none.
template <TextEnum E>
std::optional<E> enumFromString(QStringView text) {
  const auto& names = EnumText<E>::names;
  for (size_t i = 0; i < names.size(); ++i)
    if (text == QLatin1String(names[i])) return static_cast<E>(i);
  return std::nullopt;
}

// The type name used in decoding errors.
template <TextEnum E>
constexpr const char* enumTypeName() {
  return EnumText<E>::typeName;
}

}  // namespace pellavo
