#pragma once
// The strict reading of the maker's service replies, one field table per
// type: the store's wire values and the review service's records read alike.
// A record's table names each member once, with its key; `readRecord` reads
// the members by their types (a nested record or a list of them with its
// own reader).

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::store {

// One object read member by member in its table's order; the first broken
// rule marks the whole reading failed and later reads give empty values.
class Fields {
 public:
  explicit Fields(const QJsonValue& value) : ok_(value.isObject()), object_(value.toObject()) {}
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }

  QString text(const char* key) { return required<QString>(key, readText); }
  std::optional<QString> optText(const char* key) { return optional<QString>(key, readText); }
  int64_t integer(const char* key) { return required<int64_t>(key, readInteger); }
  std::optional<int64_t> optInteger(const char* key) { return optional<int64_t>(key, readInteger); }
  double number(const char* key) { return required<double>(key, readNumber); }
  bool flag(const char* key) { return required<bool>(key, readFlag); }
  std::optional<bool> optFlag(const char* key) { return optional<bool>(key, readFlag); }
  QStringList texts(const char* key) { return required<QStringList>(key, readTexts); }
  std::optional<QStringList> optTexts(const char* key) { return optional<QStringList>(key, readTexts); }
  template <class T>
  T object(const char* key, std::optional<T> (*read)(const QJsonValue&)) {
    return required<T>(key, read);
  }
  template <class T>
  std::optional<T> optObject(const char* key, std::optional<T> (*read)(const QJsonValue&)) {
    return optional<T>(key, read);
  }
  template <class T, class Read>
  std::vector<T> list(const char* key, Read read) {
    return required<std::vector<T>>(key, [&](const QJsonValue& v) { return readList<T>(v, read); });
  }

  // A member read by its type: a missing or null one fails unless it is optional.
  void into(const char* key, QString& out) { out = text(key); }
  void into(const char* key, std::optional<QString>& out) { out = optText(key); }
  void into(const char* key, int64_t& out) { out = integer(key); }
  void into(const char* key, std::optional<int64_t>& out) { out = optInteger(key); }
  void into(const char* key, double& out) { out = number(key); }
  void into(const char* key, bool& out) { out = flag(key); }
  void into(const char* key, std::optional<bool>& out) { out = optFlag(key); }
  void into(const char* key, QStringList& out) { out = texts(key); }
  void into(const char* key, std::optional<QStringList>& out) { out = optTexts(key); }
  template <class T>
  void into(const char* key, T& out, std::optional<T> (*read)(const QJsonValue&)) {
    out = object<T>(key, read);
  }
  template <class T>
  void into(const char* key, std::optional<T>& out, std::optional<T> (*read)(const QJsonValue&)) {
    out = optObject<T>(key, read);
  }
  template <class T>
  void into(const char* key, std::vector<T>& out, std::optional<T> (*read)(const QJsonValue&)) {
    out = list<T>(key, read);
  }
  // A member that is missing, null or unreadable counts as absent.
  template <class T, class Read>
  std::optional<T> lenient(const char* key, Read read) {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    return read(v);
  }

  static std::optional<QString> readText(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    return v.toString();
  }
  static std::optional<int64_t> readInteger(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // 2^63 itself does not fit; every double below it that is whole does.
    if (!std::isfinite(d) || std::floor(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
      return std::nullopt;
    return static_cast<int64_t>(v.toInteger(static_cast<qint64>(d)));
  }
  static std::optional<double> readNumber(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
  }
  static std::optional<bool> readFlag(const QJsonValue& v) {
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
  }
  static std::optional<QStringList> readTexts(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    QStringList out;
    for (const QJsonValue& element : v.toArray()) {
      if (!element.isString()) return std::nullopt;
      out.append(element.toString());
    }
    return out;
  }
  template <class T, class Read>
  static std::optional<std::vector<T>> readList(const QJsonValue& v, Read read) {
    if (!v.isArray()) return std::nullopt;
    std::vector<T> out;
    const QJsonArray array = v.toArray();
    out.reserve(size_t(array.size()));
    for (const QJsonValue& element : array) {
      auto value = read(element);
      if (!value) return std::nullopt;
      out.push_back(std::move(*value));
    }
    return out;
  }

 private:
  template <class T, class Read>
  T required(const char* key, Read read) {
    if (!ok_) return T{};
    const QJsonValue v = object_.value(QLatin1String(key));
    std::optional<T> value = (v.isUndefined() || v.isNull()) ? std::nullopt : toOptional<T>(read(v));
    if (!value) {
      ok_ = false;
      return T{};
    }
    return std::move(*value);
  }
  template <class T, class Read>
  std::optional<T> optional(const char* key, Read read) {
    if (!ok_) return std::nullopt;
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    std::optional<T> value = toOptional<T>(read(v));
    if (!value) ok_ = false;
    return value;
  }
  template <class T, class U>
  static std::optional<T> toOptional(std::optional<U> value) {
    if (!value) return std::nullopt;
    return T(std::move(*value));
  }

  bool ok_;
  QJsonObject object_;
};

// The value read, or none when any of its fields broke a rule.
template <class T>
std::optional<T> done(const Fields& f, T value) {
  if (!f.ok()) return std::nullopt;
  return value;
}

// One row of a record's field table: the key and the member it fills, read by
// the member's type; with `read`, a nested record or a list of them.
template <class T, class V>
auto field(const char* key, V T::*member) {
  return [key, member](Fields& f, T& record) { f.into(key, record.*member); };
}
template <class T, class V, class R>
auto field(const char* key, V T::*member, std::optional<R> (*read)(const QJsonValue&)) {
  return [key, member, read](Fields& f, T& record) { f.into(key, record.*member, read); };
}

// A record read over its field table; none when any of its fields broke a rule.
template <class T, class... Rows>
std::optional<T> readRecord(const QJsonValue& json, const Rows&... rows) {
  Fields f(json);
  T record;
  (rows(f, record), ...);
  return done(f, std::move(record));
}

}  // namespace pellavo::store
