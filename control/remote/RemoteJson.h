/*
 * Reads typed values out of a JSON object and writes optional ones into it. Reader looks each key
 * up through present(), returns a plain default on a mismatch and clears ok, so a caller can read
 * a whole record in a row and test ok once at the end. put() is the writing side.
 */
#pragma once
// Small helpers for the remote records' JSON: optional members are left out,
// null reads as absent, a required member of the wrong type fails the record.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>

namespace pellavo::remotejson {

// Read state: `ok` turns false at the first required member that is missing
// or malformed, or an optional member of the wrong type.
struct Reader {
  // Held by reference: the object must outlive the Reader.
  const QJsonObject& o;
  bool ok = true;

  // Null becomes Undefined, which is no string, bool, number, array or object, so required readers
  // fail on it and optional ones return empty with ok untouched.
  QJsonValue present(const char* key) const {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
  }
  QString text(const char* key) {
    const QJsonValue v = present(key);
    if (!v.isString()) ok = false;
    return v.toString();
  }
  std::optional<QString> optText(const char* key) {
    const QJsonValue v = present(key);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isString()) { ok = false; return std::nullopt; }
    return v.toString();
  }
  bool flag(const char* key) {
    const QJsonValue v = present(key);
    if (!v.isBool()) ok = false;
    return v.toBool();
  }
  std::optional<bool> optFlag(const char* key) {
    const QJsonValue v = present(key);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isBool()) { ok = false; return std::nullopt; }
    return v.toBool();
  }
  double number(const char* key) {
    const QJsonValue v = present(key);
    if (!v.isDouble()) ok = false;
    return v.toDouble();
  }
  std::optional<double> optNumber(const char* key) {
    const QJsonValue v = present(key);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isDouble()) { ok = false; return std::nullopt; }
    return v.toDouble();
  }
  // JSON numbers arrive as doubles, so 3.0 passes and 3.5 fails because its floor is 3. The bound
  // is 2^53, up to which doubles hold every whole number exactly; it also keeps the cast within
  // int64_t. On failure out is left as it was.
  static bool wholeNumber(const QJsonValue& v, int64_t& out) {
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.007199254740992e15) return false;
    out = static_cast<int64_t>(d);
    return true;
  }
  int64_t integer(const char* key) {
    int64_t out = 0;
    if (!wholeNumber(present(key), out)) ok = false;
    return out;
  }
  std::optional<int64_t> optInteger(const char* key) {
    const QJsonValue v = present(key);
    if (v.isUndefined()) return std::nullopt;
    int64_t out = 0;
    if (!wholeNumber(v, out)) { ok = false; return std::nullopt; }
    return out;
  }
  QJsonArray array(const char* key) {
    const QJsonValue v = present(key);
    if (!v.isArray()) ok = false;
    return v.toArray();
  }
  QJsonObject object(const char* key) {
    const QJsonValue v = present(key);
    if (!v.isObject()) ok = false;
    return v.toObject();
  }
};

// An engaged optional is written even when it holds false, zero or an empty text.
template <typename T>
void put(QJsonObject& o, const char* key, const std::optional<T>& v) {
  if (v) o.insert(QLatin1String(key), *v);
}

}  // namespace pellavo::remotejson
