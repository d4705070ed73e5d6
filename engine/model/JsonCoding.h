#pragma once
// Internal to the scene model: the strict reader and the writer behind the
// scene JSON form. A Decoder keeps the first failure and its place; every read
// after a failure does nothing, so records are read straight through and
// checked once at the end. Each record names its members once, in a field
// table (Fields<T>), which drives both the reader and the writer.

#include "engine/model/Background.h"
#include "engine/model/EnumText.h"
#include "engine/model/Geometry.h"
#include "engine/model/Layer.h"
#include "engine/model/StudioScene.h"
#include "engine/model/values/KitValue.h"
#include "engine/model/values/MatteSettings.h"
#include "support/Result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

namespace pellavo::scenejson {

class Decoder {
 public:
  bool ok() const { return !failed_; }
  // The first failure wins; `code` names the kind ("keyNotFound", "valueNotFound",
  // "typeMismatch", "dataCorrupted").
  void fail(const QString& code, const QString& description);
  void push(const QString& component) { path_.append(component); }
  void pop() { path_.removeLast(); }
  Failure failure() const;

 private:
  QStringList path_;
  bool failed_ = false;
  QString code_;
  QString description_;
  QString where_;
};

class PathScope {
 public:
  PathScope(Decoder& d, const QString& component) : d_(d) { d_.push(component); }
  ~PathScope() { d_.pop(); }
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;

 private:
  Decoder& d_;
};

// "a string", "a number", "null"… for mismatch descriptions.
QString describeJson(const QJsonValue& v);
void mismatch(Decoder& d, const char* expected, const QJsonValue& found);

// ---- Every reader and writer, declared before the templates that use them.
void read(Decoder& d, const QJsonValue& v, double& out);
void read(Decoder& d, const QJsonValue& v, bool& out);
void read(Decoder& d, const QJsonValue& v, QString& out);
void read(Decoder& d, const QJsonValue& v, int64_t& out);  // whole numbers only
void read(Decoder& d, const QJsonValue& v, QUuid& out);
QJsonValue write(double v);
QJsonValue write(bool v);
QJsonValue write(const QString& v);
QJsonValue write(int64_t v);
QJsonValue write(const QUuid& v);

#define PELLAVO_SCENE_JSON_RECORD(T)                    \
  void read(Decoder& d, const QJsonValue& v, T& out); \
  QJsonValue write(const T& value);
PELLAVO_SCENE_JSON_RECORD(NRect)
PELLAVO_SCENE_JSON_RECORD(RGBA)
PELLAVO_SCENE_JSON_RECORD(TextStyle)
PELLAVO_SCENE_JSON_RECORD(ShapeStyle)
PELLAVO_SCENE_JSON_RECORD(TickerContent)
PELLAVO_SCENE_JSON_RECORD(DataList)
PELLAVO_SCENE_JSON_RECORD(Metric)
PELLAVO_SCENE_JSON_RECORD(PartStyle)
PELLAVO_SCENE_JSON_RECORD(ChatBox)
PELLAVO_SCENE_JSON_RECORD(CaptionBox)
PELLAVO_SCENE_JSON_RECORD(ThreeBox)
PELLAVO_SCENE_JSON_RECORD(KitValue)
PELLAVO_SCENE_JSON_RECORD(MatteSettings)
PELLAVO_SCENE_JSON_RECORD(LayerKind)
PELLAVO_SCENE_JSON_RECORD(LookSettings)
PELLAVO_SCENE_JSON_RECORD(LensSettings)
PELLAVO_SCENE_JSON_RECORD(LayerShader)
PELLAVO_SCENE_JSON_RECORD(VerticalPlacement)
PELLAVO_SCENE_JSON_RECORD(LayerMotion::Key)
PELLAVO_SCENE_JSON_RECORD(LayerMotion)
PELLAVO_SCENE_JSON_RECORD(Layer)
PELLAVO_SCENE_JSON_RECORD(BackgroundMotion)
PELLAVO_SCENE_JSON_RECORD(Background)
PELLAVO_SCENE_JSON_RECORD(LayerGroup)
PELLAVO_SCENE_JSON_RECORD(SceneOrigin)
PELLAVO_SCENE_JSON_RECORD(StudioScene)
#undef PELLAVO_SCENE_JSON_RECORD

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class V>
struct IsMap<QMap<QString, V>> : std::true_type {};

// Type names as decoding errors spell them.
template <class T>
constexpr const char* typeName() {
  if constexpr (std::is_same_v<T, double>) return "Double";
  else if constexpr (std::is_same_v<T, bool>) return "Bool";
  else if constexpr (std::is_same_v<T, QString>) return "String";
  else if constexpr (std::is_same_v<T, int64_t>) return "Int";
  else if constexpr (std::is_same_v<T, QUuid>) return "UUID";
  else if constexpr (TextEnum<T>) return enumTypeName<T>();
  else if constexpr (IsVector<T>::value) return "Array<Any>";
  else return "Dictionary<String, Any>";
}

template <TextEnum E>
void read(Decoder& d, const QJsonValue& v, E& out) {
  if (!v.isString()) return mismatch(d, "String", v);
  const auto e = enumFromString<E>(v.toString());
  if (!e) {
    d.fail(QStringLiteral("dataCorrupted"), QStringLiteral("Cannot initialize %1 from invalid String value %2")
                                                .arg(QLatin1String(enumTypeName<E>()), v.toString()));
    return;
  }
  out = *e;
}

template <class T>
void read(Decoder& d, const QJsonValue& v, std::vector<T>& out) {
  if (!v.isArray()) return mismatch(d, "Array<Any>", v);
  const QJsonArray a = v.toArray();
  out.clear();
  out.reserve(static_cast<size_t>(a.size()));
  for (qsizetype i = 0; i < a.size() && d.ok(); ++i) {
    PathScope scope(d, QString::number(i));
    T item{};
    read(d, a.at(i), item);
    out.push_back(std::move(item));
  }
}

template <class V>
void read(Decoder& d, const QJsonValue& v, QMap<QString, V>& out) {
  if (!v.isObject()) return mismatch(d, "Dictionary<String, Any>", v);
  const QJsonObject o = v.toObject();
  out.clear();
  for (auto it = o.begin(); it != o.end() && d.ok(); ++it) {
    PathScope scope(d, it.key());
    V item{};
    read(d, it.value(), item);
    out.insert(it.key(), std::move(item));
  }
}

template <TextEnum E>
QJsonValue write(E value) {
  return toString(value);
}

template <class T>
QJsonValue write(const std::vector<T>& list) {
  QJsonArray a;
  for (const T& item : list) a.append(write(item));
  return a;
}

template <class V>
QJsonValue write(const QMap<QString, V>& map) {
  QJsonObject o;
  for (auto it = map.begin(); it != map.end(); ++it) o.insert(it.key(), write(it.value()));
  return o;
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// How a member is read when it is missing, null or unreadable. Writing is the
// same for all: the value, or nothing for an absent optional.
enum class Presence {
  required,   // present and not null, or the read fails
  optional,   // a std::optional member: missing and null are none
  orDefault,  // missing and null keep the value of a new record; a present value must be valid
  lenient,    // missing, null and unreadable all keep the value of a new record; never fails
};

template <Presence P, class T, class M>
struct Field {
  const char* key;
  M T::*member;
};

template <class T, class M>
constexpr Field<Presence::required, T, M> required(const char* key, M T::*member) {
  static_assert(!IsOptional<M>::value, "an optional member is read with optional()");
  return {key, member};
}
template <class T, class M>
constexpr Field<Presence::optional, T, std::optional<M>> optional(const char* key, std::optional<M> T::*member) {
  return {key, member};
}
template <class T, class M>
constexpr Field<Presence::orDefault, T, M> orDefault(const char* key, M T::*member) {
  return {key, member};
}
template <class T, class M>
constexpr Field<Presence::lenient, T, M> lenient(const char* key, M T::*member) {
  return {key, member};
}

// Specialised per record with `static constexpr auto list = std::tuple{...}`
// of the fields above. The order is the order members are read in, so it
// decides which failure is reported first; the written order is the sorted one.
template <class T>
struct Fields;

// The members of one JSON object.
class In {
 public:
  In(Decoder& d, const QJsonValue& v) : d_(d) {
    if (!d_.ok()) return;
    if (!v.isObject()) {
      mismatch(d_, "Dictionary<String, Any>", v);
      return;
    }
    object_ = v.toObject();
    valid_ = true;
  }
  explicit operator bool() const { return valid_ && d_.ok(); }
  const QJsonObject& object() const { return object_; }

  template <Presence P, class T, class M>
  void read(const Field<P, T, M>& f, T& record) {
    if (!*this) return;
    M& field = record.*f.member;
    const QJsonValue v = object_.value(QLatin1String(f.key));
    if constexpr (P == Presence::required) {
      if (v.isUndefined()) {
        d_.fail(QStringLiteral("keyNotFound"),
                QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(f.key)));
        return;
      }
      PathScope scope(d_, QString::fromLatin1(f.key));
      if (v.isNull()) {
        d_.fail(QStringLiteral("valueNotFound"),
                QStringLiteral("Expected %1 value but found null instead.").arg(QLatin1String(typeName<M>())));
        return;
      }
      scenejson::read(d_, v, field);
    } else if constexpr (P == Presence::optional) {
      field.reset();
      if (v.isUndefined() || v.isNull()) return;
      PathScope scope(d_, QString::fromLatin1(f.key));
      typename M::value_type value{};
      scenejson::read(d_, v, value);
      if (d_.ok()) field = std::move(value);
    } else if constexpr (P == Presence::orDefault) {
      if (v.isUndefined() || v.isNull()) return;
      PathScope scope(d_, QString::fromLatin1(f.key));
      scenejson::read(d_, v, field);
    } else {
      if (v.isUndefined() || v.isNull()) return;
      Decoder scratch;  // its failure is dropped: an unreadable member keeps the default
      if constexpr (IsOptional<M>::value) {
        typename M::value_type value{};
        scenejson::read(scratch, v, value);
        if (scratch.ok()) field = std::move(value);
      } else {
        M value{};
        scenejson::read(scratch, v, value);
        if (scratch.ok()) field = std::move(value);
      }
    }
  }

 private:
  Decoder& d_;
  QJsonObject object_;
  bool valid_ = false;
};

// Builds one JSON object; absent optionals are left out, never written as null.
class Out {
 public:
  template <class T>
  void put(const char* key, const T& value) {
    object_.insert(QLatin1String(key), write(value));
  }
  template <class T>
  void put(const char* key, const std::optional<T>& value) {
    if (value) object_.insert(QLatin1String(key), write(*value));
  }
  QJsonObject take() { return std::move(object_); }

 private:
  QJsonObject object_;
};

// A record read and written through its field table. Reading starts from a
// new record, which is where orDefault and lenient members take their defaults.
template <class T>
void readFields(Decoder& d, const QJsonValue& v, T& out) {
  out = T{};
  In reader(d, v);
  std::apply([&](const auto&... field) { (reader.read(field, out), ...); }, Fields<T>::list);
}

template <class T>
QJsonObject writeFields(const T& value) {
  Out out;
  std::apply([&](const auto&... field) { (out.put(field.key, value.*field.member), ...); }, Fields<T>::list);
  return out.take();
}

constexpr bool sameKey(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// A key listed twice would let one member silently overwrite another on write.
template <class T>
consteval bool distinctKeys() {
  return std::apply(
      [](const auto&... field) {
        const char* keys[] = {field.key...};
        for (size_t i = 0; i < sizeof...(field); ++i)
          for (size_t j = i + 1; j < sizeof...(field); ++j)
            if (sameKey(keys[i], keys[j])) return false;
        return true;
      },
      Fields<T>::list);
}

// Defines the declared read() and write() of a record from its Fields<T>.
#define PELLAVO_SCENE_JSON_FROM_FIELDS(T)                                       \
  static_assert(distinctKeys<T>(), "a key is listed twice in Fields<" #T ">"); \
  void read(Decoder& d, const QJsonValue& v, T& out) { readFields(d, v, out); } \
  QJsonValue write(const T& value) { return writeFields(value); }

// Runs one reader and turns its outcome into a Result.
template <class T>
Result<T> decodeWith(const QJsonValue& json) {
  Decoder d;
  T value{};
  read(d, json, value);
  if (!d.ok()) return d.failure();
  return value;
}

}  // namespace pellavo::scenejson
