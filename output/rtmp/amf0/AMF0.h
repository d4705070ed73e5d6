#pragma once
// Action Message Format 0: the value kinds that RTMP commands (type 20) and
// data messages (type 18) carry, and nothing more. Decoding never fails as a
// whole: it stops at the first value it cannot read.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace pellavo::AMF0 {

struct Value;
// An anonymous object: pairs keep their order, keys may repeat.
using Object = std::vector<std::pair<QString, Value>>;
// A strict (dense) array.
using Array = std::vector<Value>;
// The two types without a payload, by the format's names for them.
struct NullMarker {
  bool operator==(const NullMarker&) const = default;
};
struct UndefinedMarker {
  bool operator==(const UndefinedMarker&) const = default;
};

struct Value {
  std::variant<double, bool, QString, Object, Array, NullMarker, UndefinedMarker> v;

  Value() : v(NullMarker{}) {}
  Value(double d) : v(d) {}
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  Value(I i) : v(static_cast<double>(i)) {}
  Value(bool b) : v(b) {}
  // Texts convert to the string case, so command lists read as plain lists.
  Value(QString s) : v(std::move(s)) {}
  Value(const char* s) : v(QString::fromUtf8(s)) {}
  Value(NullMarker n) : v(n) {}
  Value(UndefinedMarker u) : v(u) {}

  static Value object(Object pairs) { Value r; r.v = std::move(pairs); return r; }
  static Value array(Array items) { Value r; r.v = std::move(items); return r; }
  static Value null() { return Value(NullMarker{}); }
  static Value undefined() { return Value(UndefinedMarker{}); }

  std::optional<double> number() const {
    if (auto* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
  }
  std::optional<bool> boolean() const {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    return std::nullopt;
  }
  const QString* string() const { return std::get_if<QString>(&v); }
  const Object* asObject() const { return std::get_if<Object>(&v); }
  const Array* asArray() const { return std::get_if<Array>(&v); }
  bool isNull() const { return std::holds_alternative<NullMarker>(v); }

  bool operator==(const Value&) const = default;
};

// Values nest at most this deep; a deeper value decodes as none.
inline constexpr int kMaxDepth = 32;

// The encodings of the values, concatenated in order.
QByteArray encode(const std::vector<Value>& values);
// One value, type marker first.
QByteArray encodeValue(const Value& value);
void appendValue(QByteArray& out, const Value& value);

// Values decoded one after another from offset 0 until the bytes are used up
// or one cannot be decoded; the values before that point.
std::vector<Value> decode(const QByteArray& bytes);
std::vector<Value> decode(const uint8_t* data, size_t size);
// One value at `pos`, which advances past it; none when it cannot be read.
std::optional<Value> decodeValue(const uint8_t* data, size_t size, size_t& pos, int depth);

// The first object among values[from...], for reading status replies.
const Object* firstObject(const std::vector<Value>& values, size_t from);
// The string under `key` in `object` (first match), else empty.
QString stringField(const Object& object, const QString& key);

}  // namespace pellavo::AMF0
