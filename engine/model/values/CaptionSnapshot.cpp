/*
 * Turns a caption snapshot into JSON and back, and splits caption texts into words. Reading goes
 * through one Reader that remembers the first key that failed, so the fields can be read in a row
 * and checked once at the end. A snapshot is returned only when no key failed; otherwise the
 * failure carries that key as its detail.
 */
#include "engine/model/values/CaptionSnapshot.h"

#include "support/Localized.h"

#include <QJsonArray>

#include <cmath>

namespace pellavo {

namespace {

QJsonArray texts(const QStringList& list) {
  QJsonArray a;
  for (const QString& s : list) a.append(s);
  return a;
}

// Holds a reference to the object it reads, so it must not outlive it. After a failure the getters
// still return values, so the caller has to check `bad` before using them.
struct Reader {
  const QJsonObject& o;
  QString bad;

  QJsonValue take(const char* key, QJsonValue::Type type) {
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing key gives an Undefined value, which matches none of the types asked for, so it
    // fails just like a wrong type.
    if (v.type() != type && bad.isEmpty()) bad = QString::fromLatin1(key);
    return v;
  }
  int64_t integer(const char* key) {
    const QJsonValue v = take(key, QJsonValue::Double);
    const double d = v.toDouble();
    // JSON numbers are doubles. 3.5 fails the floor test, and the limit lies below 2^53 (about
    // 9.007e15), so each whole number let through is held exactly and fits the cast.
    if (bad.isEmpty() && (std::floor(d) != d || std::abs(d) > 9.0e15)) bad = QString::fromLatin1(key);
    return bad.isEmpty() ? static_cast<int64_t>(d) : 0;
  }
  double number(const char* key) { return take(key, QJsonValue::Double).toDouble(); }
  bool flag(const char* key) { return take(key, QJsonValue::Bool).toBool(); }
  QString text(const char* key) { return take(key, QJsonValue::String).toString(); }
  QStringList list(const char* key) {
    QStringList out;
    const QJsonArray a = take(key, QJsonValue::Array).toArray();
    for (const QJsonValue& v : a) {
      // One entry that is not a string fails the whole list, under the list's own key.
      if (!v.isString() && bad.isEmpty()) bad = QString::fromLatin1(key);
      out << v.toString();
    }
    return out;
  }
};

}  // namespace

QJsonObject captionSnapshotJson(const CaptionSnapshot& s) {
  QJsonObject o;
  o.insert(QStringLiteral("block"), static_cast<double>(s.block));
  o.insert(QStringLiteral("started"), s.started);
  o.insert(QStringLiteral("segments"), texts(s.segments));
  o.insert(QStringLiteral("headWords"), static_cast<double>(s.headWords));
  o.insert(QStringLiteral("segWords"), static_cast<double>(s.segWords));
  o.insert(QStringLiteral("live"), s.live);
  o.insert(QStringLiteral("updated"), s.updated);
  o.insert(QStringLiteral("demo"), s.demo);
  o.insert(QStringLiteral("visible"), s.visible);
  o.insert(QStringLiteral("translating"), s.translating);
  o.insert(QStringLiteral("chunks"), texts(s.chunks));
  o.insert(QStringLiteral("trChunks"), texts(s.trChunks));
  o.insert(QStringLiteral("chunkHead"), static_cast<double>(s.chunkHead));
  o.insert(QStringLiteral("trHeadWords"), static_cast<double>(s.trHeadWords));
  return o;
}

Result<CaptionSnapshot> captionSnapshotFromJson(const QJsonObject& o) {
  Reader r{o, {}};
  CaptionSnapshot s;
  s.block = r.integer("block");
  s.started = r.number("started");
  s.segments = r.list("segments");
  s.headWords = r.integer("headWords");
  s.segWords = r.integer("segWords");
  s.live = r.text("live");
  s.updated = r.number("updated");
  s.demo = r.flag("demo");
  s.visible = r.flag("visible");
  s.translating = r.flag("translating");
  s.chunks = r.list("chunks");
  s.trChunks = r.list("trChunks");
  s.chunkHead = r.integer("chunkHead");
  s.trHeadWords = r.integer("trHeadWords");
  if (!r.bad.isEmpty()) {
    Failure f;
    f.message = localized("Altyazı kaydı okunamadı.");
    f.code = QStringLiteral("caption-json");
    f.detail = r.bad;
    return f;
  }
  return s;
}

QStringList captionWords(const QStringList& texts) {
  QStringList out;
  // Only U+0020 separates: "a  b" gives "a" and "b", while a tab stays inside its word.
  for (const QString& t : texts) out += t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return out;
}

}  // namespace pellavo
