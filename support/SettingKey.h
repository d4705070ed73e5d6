#pragma once
// A user default's key together with the type of its value and its default,
// so that reading or writing a value of another type fails to compile. The
// keys themselves are the rows of support/SettingsKeys.h; the functions at the
// end read and write them on a Defaults.

#include "support/Defaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QAnyStringView>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace pellavo {

enum class SettingType { text, flag, number, whole, texts, record, list, any };

// Lists and records start empty; a stored value of any shape has no default.
struct NoFallback {};

// What a key of value type T falls back to, and the type's name in the table.
template <typename F, SettingType t>
struct SettingTraitsOf {
  using Fallback = F;
  static constexpr SettingType type = t;
};
template <typename T>
struct SettingTraits;
template <> struct SettingTraits<QString> : SettingTraitsOf<const char*, SettingType::text> {};  // UTF-8
template <> struct SettingTraits<bool> : SettingTraitsOf<bool, SettingType::flag> {};
template <> struct SettingTraits<double> : SettingTraitsOf<double, SettingType::number> {};
template <> struct SettingTraits<int64_t> : SettingTraitsOf<int64_t, SettingType::whole> {};
template <> struct SettingTraits<QStringList> : SettingTraitsOf<NoFallback, SettingType::texts> {};
template <> struct SettingTraits<QJsonObject> : SettingTraitsOf<NoFallback, SettingType::record> {};
template <> struct SettingTraits<QJsonArray> : SettingTraitsOf<NoFallback, SettingType::list> {};
template <> struct SettingTraits<QJsonValue> : SettingTraitsOf<NoFallback, SettingType::any> {};

template <typename T>
T settingFallback(const typename SettingTraits<T>::Fallback& fallback) {
  if constexpr (std::is_same_v<T, QString>) return QString::fromUtf8(fallback);
  // As Defaults::value gives it: undefined, not null, when unset.
  else if constexpr (std::is_same_v<T, QJsonValue>) return QJsonValue(QJsonValue::Undefined);
  else if constexpr (std::is_same_v<typename SettingTraits<T>::Fallback, NoFallback>) return T{};
  else return fallback;
}

// What may be written under a key of type T: a whole number where a number
// goes, texts where a text goes, never a flag for anything but a flag (a
// pointer or a number would silently turn into one).
template <typename T, typename V>
concept SettingValueFor =
    (std::is_same_v<T, bool> && std::is_same_v<V, bool>) ||
    (std::is_same_v<T, double> && std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) ||
    (std::is_same_v<T, int64_t> && std::is_integral_v<V> && !std::is_same_v<V, bool>) ||
    (std::is_same_v<T, QString> && !std::is_arithmetic_v<std::remove_cvref_t<V>> && std::convertible_to<V, QString>) ||
    ((std::is_same_v<T, QStringList> || std::is_same_v<T, QJsonObject> || std::is_same_v<T, QJsonArray> ||
      std::is_same_v<T, QJsonValue>) &&
     std::convertible_to<V, T>);

template <typename T>
QJsonValue settingJson(const T& value) {
  if constexpr (std::is_same_v<T, QStringList>) return QJsonArray::fromStringList(value);
  else if constexpr (std::is_same_v<T, int64_t>) return QJsonValue(qint64(value));
  else return QJsonValue(value);
}

// A key made at run time from a family's prefix, an id and its suffix.
template <typename T>
struct MadeKey {
  using ValueType = T;
  QString name;
  typename SettingTraits<T>::Fallback fallback;
  QString key() const { return name; }
  T fallbackValue() const { return settingFallback<T>(fallback); }
};

template <typename T>
struct Key {
  using ValueType = T;
  const char* name;  // Latin-1, as stored in the file
  typename SettingTraits<T>::Fallback fallback;
  const char* meaning;
  QString key() const { return QString::fromLatin1(name); }
  T fallbackValue() const { return settingFallback<T>(fallback); }
  // Whether a changed() signal's key is this one.
  bool is(const QString& changed) const { return changed == QLatin1StringView(name); }
};

// Keys of one kind made per platform, per kit, per item: prefix + id + suffix.
template <typename T>
struct KeyFamily {
  using ValueType = T;
  const char* prefix;
  const char* suffix;
  typename SettingTraits<T>::Fallback fallback;
  const char* meaning;
  MadeKey<T> at(QAnyStringView id) const {
    QString name = QString::fromLatin1(prefix);
    name += id.toString();
    name += QLatin1StringView(suffix);
    return {name, fallback};
  }
  bool holds(const QString& key) const {
    return key.startsWith(QLatin1StringView(prefix)) && key.endsWith(QLatin1StringView(suffix)) &&
           key.size() > qsizetype(qstrlen(prefix) + qstrlen(suffix));
  }
};

template <typename K>
concept SettingKeyOf = requires(const K& k) {
  typename K::ValueType;
  { k.key() } -> std::convertible_to<QString>;
  { k.fallbackValue() } -> std::same_as<typename K::ValueType>;
};

// None when unset or stored with another type.
template <SettingKeyOf K>
std::optional<typename K::ValueType> findSetting(const Defaults& defaults, const K& key) {
  using T = typename K::ValueType;
  const QString name = key.key();
  if constexpr (std::is_same_v<T, QString>) return defaults.string(name);
  else if constexpr (std::is_same_v<T, bool>) return defaults.boolean(name);
  else if constexpr (std::is_same_v<T, double>) return defaults.number(name);
  else if constexpr (std::is_same_v<T, int64_t>) return defaults.integer(name);
  else if constexpr (std::is_same_v<T, QStringList>) return defaults.stringList(name);
  else if constexpr (std::is_same_v<T, QJsonObject>) return defaults.object(name);
  else if constexpr (std::is_same_v<T, QJsonArray>) return defaults.array(name);
  else {
    QJsonValue stored = defaults.value(name);
    if (stored.isUndefined()) return std::nullopt;
    return stored;
  }
}

// The key's default when unset or stored with another type.
template <SettingKeyOf K>
typename K::ValueType readSetting(const Defaults& defaults, const K& key) {
  return findSetting(defaults, key).value_or(key.fallbackValue());
}

template <SettingKeyOf K, typename V>
  requires SettingValueFor<typename K::ValueType, V>
Result<void> writeSetting(Defaults& defaults, const K& key, const V& value) {
  return defaults.set(key.key(), settingJson<typename K::ValueType>(value));
}

template <SettingKeyOf K>
void removeSetting(Defaults& defaults, const K& key) {
  defaults.remove(key.key());
}

}  // namespace pellavo
