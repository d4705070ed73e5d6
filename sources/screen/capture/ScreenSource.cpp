/*
 * Turns picked capture sources into the JSON text of their file and back. Encoding writes each
 * object by hand, field by field; decoding parses the whole array and builds the list entry by
 * entry, giving up at the first bad one. Both directions share the kind words of toString and
 * kindFromString, so those two must agree, or a written file no longer reads back.
 */
#include "sources/screen/capture/ScreenSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cmath>

namespace pellavo::screen {

namespace {

// One JSON value written on its own (a text or a number), compact.
QByteArray jsonScalar(const QJsonValue& value) {
  // A QJsonDocument holds an array or an object, not a bare value, so the value goes in as the one
  // element of an array and the brackets are cut off again: ["a"] becomes "a", with the escaping
  // done by Qt.
  QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

QByteArray jsonSize(const QSizeF& size) {
  return "[" + jsonScalar(size.width()) + "," + jsonScalar(size.height()) + "]";
}

// An absent value gives none and leaves ok alone; a malformed one gives none and clears ok.
// Nothing here sets ok to true, so one flag can gather several fields. [800,600] passes, while
// [800], [800,"600"] and null clear it.
std::optional<QSizeF> sizeFrom(const QJsonValue& value, bool& ok) {
  if (value.isUndefined()) return std::nullopt;
  const QJsonArray a = value.toArray();
  if (!value.isArray() || a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()) {
    ok = false;
    return std::nullopt;
  }
  return QSizeF(a[0].toDouble(), a[1].toDouble());
}

std::optional<QString> textFrom(const QJsonValue& value, bool& ok) {
  if (value.isUndefined()) return std::nullopt;
  if (!value.isString()) {
    ok = false;
    return std::nullopt;
  }
  return value.toString();
}

}  // namespace

QString ScreenSource::newId() {
  // Only the UUID is upper-cased, the prefix stays lower-case: 7 + 36 characters.
  return QStringLiteral("screen:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString toString(ScreenSource::Kind kind) {
  switch (kind) {
    case ScreenSource::Kind::display:
      return QStringLiteral("display");
    case ScreenSource::Kind::app:
      return QStringLiteral("app");
    case ScreenSource::Kind::window:
      return QStringLiteral("window");
  }
  return {};
}

std::optional<ScreenSource::Kind> kindFromString(const QString& text) {
  if (text == QLatin1String("display")) return ScreenSource::Kind::display;
  if (text == QLatin1String("app")) return ScreenSource::Kind::app;
  if (text == QLatin1String("window")) return ScreenSource::Kind::window;
  return std::nullopt;
}

// Built as text because a QJsonObject sorts its keys, which would lose the field order. An empty
// list gives [].
QByteArray encodeScreenSources(const std::vector<ScreenSource>& sources) {
  QByteArray out = "[";
  for (size_t i = 0; i < sources.size(); ++i) {
    const ScreenSource& s = sources[i];
    if (i > 0) out += ",";
    out += "{\"id\":" + jsonScalar(s.id) + ",\"name\":" + jsonScalar(s.name) + ",\"kind\":" + jsonScalar(toString(s.kind));
    // A double holds each 32-bit id exactly.
    if (s.displayID) out += ",\"displayID\":" + jsonScalar(static_cast<double>(*s.displayID));
    if (s.bundleID) out += ",\"bundleID\":" + jsonScalar(*s.bundleID);
    if (s.windowTitle) out += ",\"windowTitle\":" + jsonScalar(*s.windowTitle);
    if (s.contentSize) out += ",\"contentSize\":" + jsonSize(*s.contentSize);
    if (s.displaySize) out += ",\"displaySize\":" + jsonSize(*s.displaySize);
    if (s.portalToken) out += ",\"portalToken\":" + jsonScalar(*s.portalToken);
    out += "}";
  }
  return out + "]";
}

std::optional<std::vector<ScreenSource>> decodeScreenSources(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  std::vector<ScreenSource> sources;
  for (const QJsonValue& item : document.array()) {
    if (!item.isObject()) return std::nullopt;
    const QJsonObject o = item.toObject();
    if (!o.value(QLatin1String("id")).isString() || !o.value(QLatin1String("name")).isString()) return std::nullopt;
    const std::optional<ScreenSource::Kind> kind = kindFromString(o.value(QLatin1String("kind")).toString());
    if (!o.value(QLatin1String("kind")).isString() || !kind) return std::nullopt;
    ScreenSource s;
    s.id = o.value(QLatin1String("id")).toString();
    s.name = o.value(QLatin1String("name")).toString();
    s.kind = *kind;
    bool ok = true;
    const QJsonValue display = o.value(QLatin1String("displayID"));
    if (!display.isUndefined()) {
      // Anything but a number reads as -1 here. 2.5 and 4294967296 are turned down too, so the
      // cast below neither cuts off a fraction nor leaves the range of uint32_t.
      const double v = display.toDouble(-1);
      if (!display.isDouble() || v < 0 || v > 4294967295.0 || std::floor(v) != v) return std::nullopt;
      s.displayID = static_cast<uint32_t>(v);
    }
    s.bundleID = textFrom(o.value(QLatin1String("bundleID")), ok);
    s.windowTitle = textFrom(o.value(QLatin1String("windowTitle")), ok);
    s.contentSize = sizeFrom(o.value(QLatin1String("contentSize")), ok);
    s.displaySize = sizeFrom(o.value(QLatin1String("displaySize")), ok);
    // One check for the four optional fields above: a wrong type in one of them discards the whole
    // list, not just this source.
    if (!ok) return std::nullopt;
    // Only the portal reads its token: a token of the wrong type is left out, the source is kept.
    if (const QJsonValue token = o.value(QLatin1String("portalToken")); token.isString()) s.portalToken = token.toString();
    sources.push_back(std::move(s));
  }
  return sources;
}

}  // namespace pellavo::screen
