#include "output/takes/TakeFormat.h"

#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::TakeFormat {
namespace {

// Reads one JSON object field by field; the first missing required key or
// wrong type spoils the whole record.
class Fields {
 public:
  explicit Fields(const QJsonValue& value) : ok_(value.isObject()), o_(value.toObject()) {}
  bool ok() const { return ok_; }

  QString text(const char* key) { return required(key, asText, QString()); }
  std::optional<QString> optText(const char* key) { return optional(key, asText, QString()); }
  double number(const char* key) { return required(key, asNumber, 0.0); }
  std::optional<double> optNumber(const char* key) { return optional(key, asNumber, 0.0); }
  int64_t integer(const char* key) { return required(key, &Fields::asInteger, int64_t{0}); }
  std::optional<int64_t> optInteger(const char* key) { return optional(key, &Fields::asInteger, int64_t{0}); }
  bool boolean(const char* key) { return required(key, asBool, false); }
  std::optional<bool> optBool(const char* key) { return optional(key, asBool, false); }
  QJsonArray array(const char* key) { return required(key, asArray, QJsonArray()); }
  std::optional<QJsonArray> optArray(const char* key) { return optional(key, asArray, QJsonArray()); }
  QJsonObject object(const char* key) { return required(key, asObject, QJsonObject()); }
  std::optional<QJsonObject> optObject(const char* key) { return optional(key, asObject, QJsonObject()); }

  QDateTime date(const char* key) {
    const QString s = text(key);
    if (!ok_) return {};
    // Internet date-times with whole seconds only.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)"));
    QDateTime d = form.match(s).hasMatch() ? QDateTime::fromString(s, Qt::ISODate) : QDateTime();
    if (!d.isValid()) ok_ = false;
    return d.toUTC();
  }
  void fail() { ok_ = false; }

  // A field of one JSON type: the type's test, then its value.
  template <class T, bool (QJsonValue::*is)() const, T (*to)(const QJsonValue&)>
  static bool as(const QJsonValue& v, T& out) {
    if (!(v.*is)()) return false;
    out = to(v);
    return true;
  }
  static constexpr auto asText = as<QString, &QJsonValue::isString, +[](const QJsonValue& v) { return v.toString(); }>;
  static constexpr auto asNumber = as<double, &QJsonValue::isDouble, +[](const QJsonValue& v) { return v.toDouble(); }>;
  static constexpr auto asBool = as<bool, &QJsonValue::isBool, +[](const QJsonValue& v) { return v.toBool(); }>;
  static constexpr auto asArray = as<QJsonArray, &QJsonValue::isArray, +[](const QJsonValue& v) { return v.toArray(); }>;
  static constexpr auto asObject =
      as<QJsonObject, &QJsonValue::isObject, +[](const QJsonValue& v) { return v.toObject(); }>;
  static bool asInteger(const QJsonValue& v, int64_t& out) {
    if (!v.isDouble()) return false;
    // Qt keeps a written integer exact and gives the default for a fraction or
    // a number past 64 bits: two defaults tell those apart at either end of
    // the range, where a double could not.
    const qint64 a = v.toInteger(0), b = v.toInteger(1);
    if (a != b) return false;
    out = a;
    return true;
  }

 private:
  template <class T>
  T required(const char* key, bool (*read)(const QJsonValue&, T&), T none) {
    T out = none;
    const QJsonValue v = o_.value(QLatin1String(key));
    if (!ok_ || !read(v, out)) ok_ = false;
    return out;
  }
  template <class T>
  std::optional<T> optional(const char* key, bool (*read)(const QJsonValue&, T&), T none) {
    const QJsonValue v = o_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    T out = none;
    if (!read(v, out)) {
      ok_ = false;
      return std::nullopt;
    }
    return out;
  }

  bool ok_;
  QJsonObject o_;
};

std::optional<std::vector<float>> floats(const std::optional<QJsonArray>& array, Fields& f) {
  if (!array) return std::nullopt;
  std::vector<float> out;
  out.reserve(array->size());
  for (const QJsonValue& v : *array) {
    if (!v.isDouble()) {
      f.fail();
      return std::nullopt;
    }
    out.push_back(static_cast<float>(v.toDouble()));
  }
  return out;
}

QJsonArray floatArray(const std::vector<float>& values) {
  QJsonArray out;
  for (float v : values) out.append(static_cast<double>(v));
  return out;
}

template <class T>
void put(QJsonObject& o, const char* key, const std::optional<T>& value) {
  if (value) o.insert(QLatin1String(key), QJsonValue(*value));
}

QString isoDate(const QDateTime& d) { return d.toUTC().toString(Qt::ISODate); }

}  // namespace

// ---- Manifest

QJsonObject Manifest::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("format"), static_cast<qint64>(format));
  o.insert(QLatin1String("app"), app);
  o.insert(QLatin1String("title"), title);
  o.insert(QLatin1String("created"), isoDate(created));
  o.insert(QLatin1String("clockStart"), clockStart);
  o.insert(QLatin1String("wallStart"), isoDate(wallStart));
  put(o, "clockEnd", clockEnd);
  o.insert(QLatin1String("output"), QJsonArray{static_cast<qint64>(output[0]), static_cast<qint64>(output[1])});
  o.insert(QLatin1String("fps"), static_cast<qint64>(fps));
  o.insert(QLatin1String("live"), live);
  if (program) {
    QJsonObject p;
    p.insert(QLatin1String("file"), program->file);
    p.insert(QLatin1String("encoderClockStart"), program->encoderClockStart);
    put(p, "firstPTS", program->firstPTS);
    o.insert(QLatin1String("program"), p);
  }
  QJsonArray sourceArray;
  for (const Source& s : sources) {
    QJsonArray segmentArray;
    for (const Segment& g : s.segments) {
      QJsonObject colorObject;
      for (const auto& [key, value] : g.colors) colorObject.insert(key, value);
      segmentArray.append(QJsonObject{{QLatin1String("file"), g.file},
                                      {QLatin1String("width"), static_cast<qint64>(g.width)},
                                      {QLatin1String("height"), static_cast<qint64>(g.height)},
                                      {QLatin1String("codec"), g.codec},
                                      {QLatin1String("colors"), colorObject},
                                      {QLatin1String("frames"), static_cast<qint64>(g.frames)},
                                      {QLatin1String("dropped"), static_cast<qint64>(g.dropped)},
                                      {QLatin1String("start"), static_cast<qint64>(g.start)}});
    }
    sourceArray.append(QJsonObject{{QLatin1String("id"), s.id},
                                   {QLatin1String("name"), s.name},
                                   {QLatin1String("kind"), s.kind},
                                   {QLatin1String("segments"), segmentArray}});
  }
  o.insert(QLatin1String("sources"), sourceArray);
  QJsonArray audioArray;
  for (const Audio& a : audio) {
    QJsonObject e{{QLatin1String("id"), a.id},
                  {QLatin1String("name"), a.name},
                  {QLatin1String("kind"), a.kind},
                  {QLatin1String("file"), a.file}};
    put(e, "clockStart", a.clockStart);
    audioArray.append(e);
  }
  o.insert(QLatin1String("audio"), audioArray);
  o.insert(QLatin1String("frames"), static_cast<qint64>(frames));
  o.insert(QLatin1String("finished"), finished);
  if (repaired) o.insert(QLatin1String("repaired"), true);
  if (empty) o.insert(QLatin1String("empty"), true);
  return o;
}

Result<Manifest> Manifest::fromJson(const QJsonValue& value) {
  const auto refuse = [](const QString& detail) {
    return makeFailure(localized("Kaydın bilgi dosyası okunamadı."), QStringLiteral("take"), detail);
  };
  Fields f(value);
  Manifest m;
  m.format = f.integer("format");
  if (f.ok() && m.format > kFormatVersion)
    return makeFailure(localized("Bu kayıt Pellavo'nun daha yeni bir sürümüyle yapılmış."), QStringLiteral("take"),
                       QStringLiteral("format %1").arg(m.format));
  m.app = f.text("app");
  m.title = f.text("title");
  m.created = f.date("created");
  m.clockStart = f.number("clockStart");
  m.wallStart = f.date("wallStart");
  m.clockEnd = f.optNumber("clockEnd");
  const QJsonArray output = f.array("output");
  int64_t w = 0, h = 0;
  if (output.size() != 2 || !Fields::asInteger(output[0], w) || !Fields::asInteger(output[1], h)) f.fail();
  m.output = {w, h};
  m.fps = f.integer("fps");
  m.live = f.boolean("live");
  if (auto p = f.optObject("program")) {
    Fields pf{QJsonValue(*p)};
    Program program;
    program.file = pf.text("file");
    program.encoderClockStart = pf.number("encoderClockStart");
    program.firstPTS = pf.optNumber("firstPTS");
    if (!pf.ok()) f.fail();
    m.program = program;
  }
  for (const QJsonValue& sv : f.array("sources")) {
    Fields sf(sv);
    Source s;
    s.id = sf.text("id");
    s.name = sf.text("name");
    s.kind = sf.text("kind");
    for (const QJsonValue& gv : sf.array("segments")) {
      Fields gf(gv);
      Segment g;
      g.file = gf.text("file");
      g.width = gf.integer("width");
      g.height = gf.integer("height");
      g.codec = gf.text("codec");
      const QJsonObject colors = gf.object("colors");
      for (auto it = colors.begin(); it != colors.end(); ++it) {
        if (!it.value().isString()) gf.fail();
        g.colors[it.key()] = it.value().toString();
      }
      g.frames = gf.integer("frames");
      g.dropped = gf.integer("dropped");
      g.start = gf.integer("start");
      if (!gf.ok()) sf.fail();
      s.segments.push_back(std::move(g));
    }
    if (!sf.ok()) f.fail();
    m.sources.push_back(std::move(s));
  }
  for (const QJsonValue& av : f.array("audio")) {
    Fields af(av);
    Audio a;
    a.id = af.text("id");
    a.name = af.text("name");
    a.kind = af.text("kind");
    a.file = af.text("file");
    a.clockStart = af.optNumber("clockStart");
    if (!af.ok()) f.fail();
    m.audio.push_back(std::move(a));
  }
  m.frames = f.integer("frames");
  m.finished = f.boolean("finished");
  m.repaired = f.optBool("repaired").value_or(false);
  m.empty = f.optBool("empty").value_or(false);
  if (!f.ok()) return refuse(QStringLiteral("manifest does not decode"));
  return m;
}

// ---- Records nested in lines

QJsonObject State::toJson() const {
  QJsonObject o;
  put(o, "program", program);
  put(o, "previous", previous);
  o.insert(QLatin1String("fade"), fade);
  put(o, "transitionID", transitionID);
  o.insert(QLatin1String("shaderP"), floatArray(shaderP));
  o.insert(QLatin1String("shaderSet"), floatArray(shaderSet));
  put(o, "shaderText", shaderText);
  o.insert(QLatin1String("duration"), duration);
  o.insert(QLatin1String("takeStarted"), takeStarted);
  o.insert(QLatin1String("output"), output);
  return o;
}

std::optional<State> State::fromJson(const QJsonValue& value) {
  Fields f(value);
  State s;
  s.program = f.optObject("program");
  s.previous = f.optObject("previous");
  s.fade = f.boolean("fade");
  s.transitionID = f.optText("transitionID");
  s.shaderP = floats(f.array("shaderP"), f).value_or(std::vector<float>{});
  s.shaderSet = floats(f.array("shaderSet"), f).value_or(std::vector<float>{});
  s.shaderText = f.optObject("shaderText");
  s.duration = f.number("duration");
  s.takeStarted = f.number("takeStarted");
  s.output = f.text("output");
  if (!f.ok()) return std::nullopt;
  return s;
}

QJsonObject Show::toJson() const {
  QJsonObject o{{QLatin1String("op"), op}};
  put(o, "page", page);
  put(o, "act", act);
  put(o, "kind", kind);
  put(o, "platform", platform);
  put(o, "author", author);
  put(o, "text", text);
  put(o, "detail", detail);
  return o;
}

std::optional<Show> Show::fromJson(const QJsonValue& value) {
  Fields f(value);
  Show s;
  s.op = f.text("op");
  s.page = f.optText("page");
  s.act = f.optText("act");
  s.kind = f.optText("kind");
  s.platform = f.optText("platform");
  s.author = f.optText("author");
  s.text = f.optText("text");
  s.detail = f.optText("detail");
  if (!f.ok()) return std::nullopt;
  return s;
}

QJsonObject Chat::toJson() const {
  QJsonObject o{{QLatin1String("id"), id},
                {QLatin1String("platform"), platform},
                {QLatin1String("author"), author},
                {QLatin1String("text"), text},
                {QLatin1String("kind"), kind},
                {QLatin1String("at"), at}};
  put(o, "detail", detail);
  put(o, "color", color);
  put(o, "avatar", avatar);
  // Flags are written only when set.
  if (owner.value_or(false)) o.insert(QLatin1String("owner"), true);
  if (mod.value_or(false)) o.insert(QLatin1String("mod"), true);
  put(o, "handle", handle);
  if (demo.value_or(false)) o.insert(QLatin1String("demo"), true);
  return o;
}

std::optional<Chat> Chat::fromJson(const QJsonValue& value) {
  Fields f(value);
  Chat c;
  c.id = f.text("id");
  c.platform = f.text("platform");
  c.author = f.text("author");
  c.text = f.text("text");
  c.kind = f.text("kind");
  c.detail = f.optText("detail");
  c.color = f.optText("color");
  c.avatar = f.optText("avatar");
  c.owner = f.optBool("owner");
  c.mod = f.optBool("mod");
  c.handle = f.optText("handle");
  c.at = f.number("at");
  c.demo = f.optBool("demo");
  if (!f.ok()) return std::nullopt;
  return c;
}

QJsonObject Run::toJson() const {
  QJsonObject o{{QLatin1String("op"), op}, {QLatin1String("key"), key}};
  put(o, "item", item);
  put(o, "path", path);
  // 64-bit seeds exceed a double's exact range, so they are written as integers.
  if (seed) o.insert(QLatin1String("seed"), static_cast<qint64>(*seed));
  put(o, "settings", settings);
  put(o, "store", store);
  put(o, "place", place);
  if (scene.value_or(false)) o.insert(QLatin1String("scene"), true);
  put(o, "fn", fn);
  put(o, "args", args);
  return o;
}

std::optional<Run> Run::fromJson(const QJsonValue& value) {
  Fields f(value);
  Run r;
  r.op = f.text("op");
  r.key = f.text("key");
  r.item = f.optText("item");
  r.path = f.optText("path");
  if (auto seed = f.optInteger("seed")) r.seed = static_cast<uint64_t>(*seed);
  r.settings = f.optText("settings");
  r.store = f.optText("store");
  r.place = f.optObject("place");
  r.scene = f.optBool("scene");
  r.fn = f.optText("fn");
  r.args = f.optText("args");
  if (!f.ok()) return std::nullopt;
  return r;
}

// ---- Line

QJsonObject Line::toJson() const {
  QJsonObject o{{QLatin1String("k"), k}};
  put(o, "t", t);
  if (s) o.insert(QLatin1String("s"), static_cast<qint64>(*s));
  put(o, "lp", lp);
  if (src) {
    QJsonObject m;
    for (const auto& [id, pair] : *src)
      m.insert(id, QJsonArray{static_cast<qint64>(pair[0]), static_cast<qint64>(pair[1])});
    o.insert(QLatin1String("src"), m);
  }
  if (clip) {
    QJsonObject m;
    for (const auto& [path, time] : *clip) m.insert(path, time);
    o.insert(QLatin1String("clip"), m);
  }
  if (a) o.insert(QLatin1String("a"), floatArray(*a));
  if (i) o.insert(QLatin1String("i"), static_cast<qint64>(*i));
  if (state) o.insert(QLatin1String("state"), state->toJson());
  put(o, "moment", moment);
  put(o, "moments", moments);
  put(o, "data", data);
  if (arrays) {
    QJsonObject m;
    for (const auto& [path, count] : *arrays) m.insert(path, static_cast<qint64>(count));
    o.insert(QLatin1String("arrays"), m);
  }
  if (show) o.insert(QLatin1String("show"), show->toJson());
  if (chat) {
    QJsonArray list;
    for (const Chat& c : *chat) list.append(c.toJson());
    o.insert(QLatin1String("chat"), list);
  }
  if (gone) {
    QJsonArray list;
    for (const QString& id : *gone) list.append(id);
    o.insert(QLatin1String("gone"), list);
  }
  put(o, "cap", cap);
  if (run) o.insert(QLatin1String("run"), run->toJson());
  return o;
}

std::optional<Line> Line::fromJson(const QJsonValue& value) {
  Fields f(value);
  Line l;
  l.k = f.text("k");
  l.t = f.optNumber("t");
  l.s = f.optInteger("s");
  l.lp = f.optBool("lp");
  if (auto m = f.optObject("src")) {
    std::map<QString, std::array<int64_t, 2>> src;
    for (auto it = m->begin(); it != m->end(); ++it) {
      const QJsonArray pair = it.value().toArray();
      int64_t segment = 0, pts = 0;
      if (!it.value().isArray() || pair.size() != 2 || !Fields::asInteger(pair[0], segment) ||
          !Fields::asInteger(pair[1], pts))
        f.fail();
      src[it.key()] = {segment, pts};
    }
    l.src = std::move(src);
  }
  if (auto m = f.optObject("clip")) {
    std::map<QString, double> clip;
    for (auto it = m->begin(); it != m->end(); ++it) {
      const double time = it.value().toDouble(-1);
      if (!it.value().isDouble() || !std::isfinite(time) || time < 0) f.fail();
      clip[it.key()] = time;
    }
    l.clip = std::move(clip);
  }
  l.a = floats(f.optArray("a"), f);
  l.i = f.optInteger("i");
  if (auto o = f.optObject("state")) {
    l.state = State::fromJson(*o);
    if (!l.state) f.fail();
  }
  l.moment = f.optObject("moment");
  l.moments = f.optObject("moments");
  l.data = f.optObject("data");
  if (auto m = f.optObject("arrays")) {
    std::map<QString, int64_t> arrays;
    for (auto it = m->begin(); it != m->end(); ++it) {
      int64_t n = 0;
      if (!Fields::asInteger(it.value(), n)) f.fail();
      arrays[it.key()] = n;
    }
    l.arrays = std::move(arrays);
  }
  if (auto o = f.optObject("show")) {
    l.show = Show::fromJson(*o);
    if (!l.show) f.fail();
  }
  if (auto list = f.optArray("chat")) {
    std::vector<Chat> chats;
    for (const QJsonValue& v : *list) {
      auto c = Chat::fromJson(v);
      if (!c) f.fail();
      else chats.push_back(std::move(*c));
    }
    l.chat = std::move(chats);
  }
  if (auto list = f.optArray("gone")) {
    std::vector<QString> ids;
    for (const QJsonValue& v : *list) {
      if (!v.isString()) f.fail();
      ids.push_back(v.toString());
    }
    l.gone = std::move(ids);
  }
  l.cap = f.optObject("cap");
  if (auto o = f.optObject("run")) {
    l.run = Run::fromJson(*o);
    if (!l.run) f.fail();
  }
  if (!f.ok()) return std::nullopt;
  return l;
}

// ---- Conversions

std::vector<float> audioArray(const Bands& bands) {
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
  if (!array || array->size() < 6) return out;
  const auto& a = *array;
  out.b = {a[0], a[1], a[2], a[3]};
  out.level = a[4];
  out.onset = a[5];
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
  if (!isFiniteJson(o)) return std::nullopt;
  auto bytes = encodeJson(o, false);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

std::optional<QString> sourceFilePath(const QString& takeFolder, const QString& file) {
  static const QString prefix = QStringLiteral("sources/");
  if (!file.startsWith(prefix) || file.contains(QLatin1Char('\\')) || file.contains(QLatin1Char(':')) ||
      file.contains(QChar(0)))
    return std::nullopt;
  const QString rest = file.mid(prefix.size());
  if (rest.isEmpty()) return std::nullopt;
  for (const QString& part : rest.split(QLatin1Char('/'))) {
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return std::nullopt;
  }
  const QString sources = QDir(takeFolder).absoluteFilePath(QStringLiteral("sources"));
  const QString path = QDir::cleanPath(sources + QLatin1Char('/') + rest);
  if (!path.startsWith(sources + QLatin1Char('/'))) return std::nullopt;
  return path;
}

}  // namespace pellavo::TakeFormat
