/*
 * Converts the take's manifest and log lines to JSON and back, and checks what it reads. Each
 * record has one `fields` function that names its keys; WriteFields or ReadFields walks it, and
 * the overloads of encoded() and decode() handle each value by its C++ type, going down into
 * nested records, lists and maps. Reading gives a whole record or none. Beside this stand the
 * packing of audio bands into a flat array, the string escaping for hand-built lines and the check
 * of source paths named in a take.
 */
#include "output/takes/TakeFormat.h"

#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <type_traits>

namespace pellavo::TakeFormat {
namespace {

// Each record's fields are named once, in `fields` below: writing and reading
// both walk them (the record const for writing). A field's JSON form follows
// from its C++ type; a plain one is required, an optional one may be absent,
// and a flag is written only when set.
template <class T>
concept Record = std::same_as<T, Manifest::Program> || std::same_as<T, Manifest::Segment> ||
                 std::same_as<T, Manifest::Source> || std::same_as<T, Manifest::Audio> || std::same_as<T, State> ||
                 std::same_as<T, Show> || std::same_as<T, Chat> || std::same_as<T, Run> || std::same_as<T, Line>;

// Marks a bool that is written only when true. It holds a reference, so one `fields` call can read
// the flag while writing and assign it while reading.
template <class T>
struct Flag {
  T& value;  // bool, or an optional bool
};
template <class T>
Flag<T> flag(T& value) {
  return {value};
}

// One value's JSON form, and its reading back: false for a value of the
// wrong type or out of range.
QJsonValue encoded(const QString& v) { return v; }
QJsonValue encoded(double v) { return v; }
QJsonValue encoded(float v) { return static_cast<double>(v); }
QJsonValue encoded(bool v) { return v; }
QJsonValue encoded(int64_t v) { return static_cast<qint64>(v); }
// 64-bit seeds exceed a double's exact range, so they are written as integers.
QJsonValue encoded(uint64_t v) { return static_cast<qint64>(v); }
// Stored in UTC and whole seconds: 12:30:05.700 at +03:00 becomes 09:30:05Z.
QJsonValue encoded(const QDateTime& v) { return v.toUTC().toString(Qt::ISODate); }
QJsonValue encoded(const QJsonObject& v) { return v; }
QJsonValue encoded(const std::array<int64_t, 2>& v) {
  return QJsonArray{static_cast<qint64>(v[0]), static_cast<qint64>(v[1])};
}
// Declared ahead of their bodies because lists, maps and records contain one another, and a call
// on a standard container would not find an overload that is declared only later.
template <class T>
QJsonValue encoded(const std::vector<T>& list);
template <class T>
QJsonValue encoded(const std::map<QString, T>& map);
template <Record R>
QJsonValue encoded(const R& record);

// Like the decoders below, this may fill `out` even when it fails, so a caller must go by the
// result and drop the value.
bool decode(const QJsonValue& v, QString& out) {
  out = v.toString();
  return v.isString();
}
bool decode(const QJsonValue& v, double& out) {
  out = v.toDouble();
  return v.isDouble();
}
bool decode(const QJsonValue& v, float& out) {
  out = static_cast<float>(v.toDouble());
  return v.isDouble();
}
bool decode(const QJsonValue& v, bool& out) {
  out = v.toBool();
  return v.isBool();
}
bool decode(const QJsonValue& v, int64_t& out) {
  if (!v.isDouble()) return false;
  // Qt keeps a written integer exact and gives the default for a fraction or
  // a number past 64 bits: two defaults tell those apart at either end of
  // the range, where a double could not.
  const qint64 a = v.toInteger(0), b = v.toInteger(1);
  // A written 7 comes back as 7 both times. A written 2.5 comes back as 0 and then 1, so it is
  // refused.
  out = a;
  return a == b;
}
// The counterpart of the signed writing above: a seed past the signed range is stored as a
// negative number, and the cast restores the same 64 bits. The largest seed travels as -1.
bool decode(const QJsonValue& v, uint64_t& out) {
  int64_t n = 0;
  const bool ok = decode(v, n);
  out = static_cast<uint64_t>(n);
  return ok;
}
bool decode(const QJsonValue& v, QDateTime& out) {
  // Internet date-times with whole seconds only.
  static const QRegularExpression form(
      QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)"));
  const QString s = v.toString();
  // The pattern insists on an offset, since Qt would take a time without one as local. It checks
  // only the shape, so an hour of 25 passes it and is refused by the conversion, which yields an
  // invalid time.
  out = v.isString() && form.match(s).hasMatch() ? QDateTime::fromString(s, Qt::ISODate).toUTC() : QDateTime();
  return out.isValid();
}
bool decode(const QJsonValue& v, QJsonObject& out) {
  out = v.toObject();
  return v.isObject();
}
bool decode(const QJsonValue& v, std::array<int64_t, 2>& out) {
  const QJsonArray pair = v.toArray();
  return v.isArray() && pair.size() == 2 && decode(pair[0], out[0]) && decode(pair[1], out[1]);
}
// The one map of numbers is a frame's clip times: each finite and not negative.
bool decode(const QJsonValue& v, std::map<QString, double>& out);
template <class T>
bool decode(const QJsonValue& v, std::vector<T>& out);
template <class T>
bool decode(const QJsonValue& v, std::map<QString, T>& out);
template <Record R>
bool decode(const QJsonValue& v, R& out);

struct WriteFields {
  QJsonObject& o;
  template <class T>
  void operator()(const char* key, const T& v) {
    o.insert(QLatin1String(key), encoded(v));
  }
  template <class T>
  void operator()(const char* key, const std::optional<T>& v) {
    // An empty optional leaves its key out instead of writing null.
    if (v) (*this)(key, *v);
  }
  template <class T>
  void operator()(const char* key, const Flag<T>& f) {
    // The comparison covers a bool and an optional bool alike. An optional holding false is not
    // written either, so it reads back as unset.
    if (f.value == true) o.insert(QLatin1String(key), true);
  }
};

// The first missing required key or wrong type spoils the whole record.
struct ReadFields {
  QJsonObject o;
  bool ok;
  template <class T>
  void operator()(const char* key, T& out) {
    // A missing key yields an undefined value, which no decoder accepts; that is what makes a
    // plain field required. `ok` only ever falls, so a later good field cannot hide an earlier bad
    // one.
    if (!decode(o.value(QLatin1String(key)), out)) ok = false;
  }
  template <class T>
  void operator()(const char* key, std::optional<T>& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    out.reset();
    // Missing and null both mean absent, but a value that is there with the wrong type still
    // spoils the record.
    if (v.isUndefined() || v.isNull()) return;
    T value{};
    if (!decode(v, value)) ok = false;
    else out = std::move(value);
  }
  template <class T>
  void operator()(const char* key, const Flag<T>& f) {
    std::optional<bool> set;
    (*this)(key, set);
    // A plain bool turns an absent flag into false, while an optional one keeps it unset.
    if constexpr (std::is_same_v<std::remove_const_t<T>, bool>) f.value = set.value_or(false);
    else f.value = set;
  }
};

// Ignores const, so the same `fields` serves the const record being written and the mutable one
// being read.
template <class A, class T>
concept RecordOf = std::same_as<std::remove_const_t<A>, T>;

// The keys given here and below are the file format itself: renaming one makes existing takes
// unreadable if the field is required, and silently drops it if it is optional. The order of the
// calls does not reach the file, because QJsonObject sorts its keys. A new record nested in
// another must also join the Record concept.
template <RecordOf<Manifest::Program> A, class V>
void fields(A& p, V&& v) {
  v("file", p.file); v("encoderClockStart", p.encoderClockStart); v("firstPTS", p.firstPTS);
}
template <RecordOf<Manifest::Segment> A, class V>
void fields(A& g, V&& v) {
  v("file", g.file); v("width", g.width); v("height", g.height); v("codec", g.codec); v("colors", g.colors);
  v("frames", g.frames); v("dropped", g.dropped); v("start", g.start);
}
template <RecordOf<Manifest::Source> A, class V>
void fields(A& s, V&& v) {
  v("id", s.id); v("name", s.name); v("kind", s.kind); v("segments", s.segments);
}
template <RecordOf<Manifest::Audio> A, class V>
void fields(A& a, V&& v) {
  v("id", a.id); v("name", a.name); v("kind", a.kind); v("file", a.file); v("clockStart", a.clockStart);
}
// The manifest is the one record here outside the Record concept, because its reading goes through
// Manifest::fromJson, which judges the format number first.
template <RecordOf<Manifest> A, class V>
void fields(A& m, V&& v) {
  v("format", m.format); v("app", m.app); v("title", m.title); v("created", m.created);
  v("clockStart", m.clockStart); v("wallStart", m.wallStart); v("clockEnd", m.clockEnd); v("output", m.output);
  v("fps", m.fps); v("live", m.live); v("program", m.program); v("sources", m.sources); v("audio", m.audio);
  v("frames", m.frames); v("finished", m.finished); v("repaired", flag(m.repaired)); v("empty", flag(m.empty));
}
template <RecordOf<State> A, class V>
void fields(A& s, V&& v) {
  v("program", s.program); v("previous", s.previous); v("fade", s.fade); v("transitionID", s.transitionID);
  v("shaderP", s.shaderP); v("shaderSet", s.shaderSet); v("shaderText", s.shaderText);
  v("duration", s.duration); v("takeStarted", s.takeStarted); v("output", s.output);
}
template <RecordOf<Show> A, class V>
void fields(A& s, V&& v) {
  v("op", s.op); v("page", s.page); v("act", s.act); v("kind", s.kind); v("platform", s.platform);
  v("author", s.author); v("text", s.text); v("detail", s.detail);
}
template <RecordOf<Chat> A, class V>
void fields(A& c, V&& v) {
  v("id", c.id); v("platform", c.platform); v("author", c.author); v("text", c.text); v("kind", c.kind);
  v("detail", c.detail); v("color", c.color); v("avatar", c.avatar); v("owner", flag(c.owner));
  v("mod", flag(c.mod)); v("handle", c.handle); v("at", c.at); v("demo", flag(c.demo));
}
template <RecordOf<Run> A, class V>
void fields(A& r, V&& v) {
  v("op", r.op); v("key", r.key); v("item", r.item); v("path", r.path); v("seed", r.seed);
  v("settings", r.settings); v("store", r.store); v("place", r.place); v("scene", flag(r.scene)); v("fn", r.fn);
  v("args", r.args);
}
template <RecordOf<Line> A, class V>
void fields(A& l, V&& v) {
  v("k", l.k); v("t", l.t); v("s", l.s); v("lp", l.lp); v("src", l.src); v("clip", l.clip); v("a", l.a);
  v("i", l.i); v("state", l.state); v("moment", l.moment); v("moments", l.moments); v("data", l.data);
  v("arrays", l.arrays); v("show", l.show); v("chat", l.chat); v("gone", l.gone); v("cap", l.cap);
  v("run", l.run);
}

template <class R>
QJsonObject written(const R& record) {
  QJsonObject o;
  fields(record, WriteFields{o});
  return o;
}

// A record that fails halfway is thrown away with the fields already filled, so callers never get
// a partial one.
template <Record R>
std::optional<R> readRecord(const QJsonValue& value) {
  R out;
  if (!decode(value, out)) return std::nullopt;
  return out;
}

template <class T>
QJsonValue encoded(const std::vector<T>& list) {
  QJsonArray out;
  for (const T& v : list) out.append(encoded(v));
  return out;
}
template <class T>
QJsonValue encoded(const std::map<QString, T>& map) {
  QJsonObject out;
  for (const auto& [key, v] : map) out.insert(key, encoded(v));
  return out;
}
template <Record R>
QJsonValue encoded(const R& record) {
  return written(record);
}

// The explicit <double> picks the general map template. A plain decode(v, out) would prefer this
// very function and call itself without end.
bool decode(const QJsonValue& v, std::map<QString, double>& out) {
  return decode<double>(v, out) &&
         std::all_of(out.begin(), out.end(), [](const auto& e) { return std::isfinite(e.second) && e.second >= 0; });
}
template <class T>
bool decode(const QJsonValue& v, std::vector<T>& out) {
  const QJsonArray list = v.toArray();
  bool ok = v.isArray();
  out.clear();
  out.reserve(list.size());
  for (const QJsonValue& e : list) {
    T value{};
    // One bad element fails the whole list; it is not skipped, which would shift the places of
    // those after it.
    if (!decode(e, value)) ok = false;
    out.push_back(std::move(value));
  }
  return ok;
}
template <class T>
bool decode(const QJsonValue& v, std::map<QString, T>& out) {
  const QJsonObject map = v.toObject();
  bool ok = v.isObject();
  out.clear();
  for (auto it = map.begin(); it != map.end(); ++it) {
    T value{};
    if (!decode(it.value(), value)) ok = false;
    out[it.key()] = std::move(value);
  }
  return ok;
}
template <Record R>
bool decode(const QJsonValue& v, R& out) {
  // `r` is a named object that `fields` takes by reference, so the failures noted during the walk
  // are still in r.ok afterwards. Keys that `fields` does not name are never looked at and do no
  // harm.
  ReadFields r{v.toObject(), v.isObject()};
  fields(out, r);
  return r.ok;
}

}  // namespace

// ---- Manifest

QJsonObject Manifest::toJson() const { return written(*this); }

Result<Manifest> Manifest::fromJson(const QJsonValue& value) {
  ReadFields r{value.toObject(), value.isObject()};
  // A newer format is named as such before any other field is looked at.
  int64_t format = 0;
  r("format", format);
  // A value that is no object, or a format that is missing or not an integer, leaves r.ok false.
  // It skips this message and ends in the general failure below, since the same reader carries on.
  if (r.ok && format > kFormatVersion)
    return makeFailure(localized("Bu kayıt Pellavo'nun daha yeni bir sürümüyle yapılmış."), QStringLiteral("take"),
                       QStringLiteral("format %1").arg(format));
  Manifest m;
  fields(m, r);
  if (!r.ok)
    return makeFailure(localized("Kaydın bilgi dosyası okunamadı."), QStringLiteral("take"),
                       QStringLiteral("manifest does not decode"));
  return m;
}

// ---- Lines and the records they carry

QJsonObject State::toJson() const { return written(*this); }
// None when the value is not an object or when a field, nested ones included, does not decode; the
// other records' fromJson work alike.
std::optional<State> State::fromJson(const QJsonValue& value) { return readRecord<State>(value); }
QJsonObject Show::toJson() const { return written(*this); }
std::optional<Show> Show::fromJson(const QJsonValue& value) { return readRecord<Show>(value); }
QJsonObject Chat::toJson() const { return written(*this); }
std::optional<Chat> Chat::fromJson(const QJsonValue& value) { return readRecord<Chat>(value); }
QJsonObject Run::toJson() const { return written(*this); }
std::optional<Run> Run::fromJson(const QJsonValue& value) { return readRecord<Run>(value); }
QJsonObject Line::toJson() const { return written(*this); }
std::optional<Line> Line::fromJson(const QJsonValue& value) { return readRecord<Line>(value); }

// ---- Conversions

std::vector<float> audioArray(const Bands& bands) {
  // The order is fixed: `b` first, then level at index 4, onset at 5 and the spectrum from 6.
  // bands() reads by these positions, so the two must change together.
  std::vector<float> out;
  out.reserve(6 + bands.spectrum.size());
  out.insert(out.end(), bands.b.begin(), bands.b.end());
  out.push_back(bands.level);
  out.push_back(bands.onset);
  out.insert(out.end(), bands.spectrum.begin(), bands.spectrum.end());
  return out;
}

Bands bands(const std::optional<std::vector<float>>& array) {
  Bands out;
  // An absent array or one with fewer than 6 values gives default bands.
  if (!array || array->size() < 6) return out;
  const auto& a = *array;
  out.b = {a[0], a[1], a[2], a[3]};
  out.level = a[4];
  out.onset = a[5];
  // The spectrum is taken whole or left at its default, so an array of just 6 values still yields
  // level and onset. Values past the spectrum are ignored.
  if (a.size() >= 6 + out.spectrum.size())
    std::copy(a.begin() + 6, a.begin() + 6 + out.spectrum.size(), out.spectrum.begin());
  return out;
}

namespace {

void appendEscapedUtf8(QByteArray& out, const QByteArray& utf8) {
  static const char hex[] = "0123456789abcdef";
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += hex[u >> 4];
          out += hex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

// Returns the escaped text without surrounding quotes, which the caller adds.
QByteArray escapeJSONString(const QString& text) {
  QByteArray out;
  out.reserve(text.size() + 8);
  const bool anySurrogate = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
  if (!anySurrogate) {
    appendEscapedUtf8(out, text.toUtf8());
    return out;
  }
  // UTF-8 has no form for an unpaired surrogate (it would become U+FFFD), so
  // those are written as \u escapes and the text reads back as it was.
  qsizetype run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!c.isSurrogate()) continue;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      // Steps over the low half, which would otherwise be taken for an unpaired one on the next
      // pass. The pair stays in the run and is converted together.
      ++i;
      continue;
    }
    appendEscapedUtf8(out, text.mid(run, i - run).toUtf8());
    out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    run = i + 1;
  }
  appendEscapedUtf8(out, text.mid(run).toUtf8());
  return out;
}

std::optional<QByteArray> encodeLine(const Line& line) {
  const QJsonObject o = line.toJson();
  // JSON has no form for infinity or NaN, so a line holding one is refused whole before encoding.
  // The caller has to handle the empty result.
  if (!isFiniteJson(o)) return std::nullopt;
  auto bytes = encodeJson(o, false);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

// Turns a name such as "sources/cam/1.mov" into a path inside the take folder, or gives none for a
// name that does not start with "sources/" or would lead out of it. It works on the text alone and
// does not look whether the file exists.
std::optional<QString> sourceFilePath(const QString& takeFolder, const QString& file) {
  static const QString prefix = QStringLiteral("sources/");
  if (!file.startsWith(prefix) || file.contains(QLatin1Char('\\')) || file.contains(QLatin1Char(':')) ||
      file.contains(QChar(0)))
    return std::nullopt;
  const QString rest = file.mid(prefix.size());
  if (rest.isEmpty()) return std::nullopt;
  for (const QString& part : rest.split(QLatin1Char('/'))) {
    // Empty parts come from doubled or trailing slashes, so "sources//a" and "sources/a/" are
    // refused along with "sources/../a".
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return std::nullopt;
  }
  const QString sources = QDir(takeFolder).absoluteFilePath(QStringLiteral("sources"));
  const QString path = QDir::cleanPath(sources + QLatin1Char('/') + rest);
  // Compared with the slash included, so a neighbouring folder whose name merely begins with
  // "sources" does not match.
  if (!path.startsWith(sources + QLatin1Char('/'))) return std::nullopt;
  return path;
}

}  // namespace pellavo::TakeFormat
