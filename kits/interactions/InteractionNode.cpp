/*
 * Turns the loosely typed objects a script returns into InteractionNode values within fixed
 * limits. InteractionNode::parse refuses a node only if its identity, kind or polygon is unusable;
 * other bad values fall back to defaults or are clamped. The small helpers convert one JSON value
 * each and report failure through a fallback or an empty optional.
 */
#include "kits/interactions/InteractionNode.h"

#include "kits/interactions/ViewerEvent.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace pellavo::interaction {

namespace {

// Writes a JSON value as text. Whole numbers below 1e15 lose their decimal point, so 3.0 gives
// "3", while 0.5 gives "0.5". An undefined value gives an empty string, which parse treats as a
// missing id.
QString textForm(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
      const double d = v.toDouble();
      if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
      return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Array:
    case QJsonValue::Object: return QStringLiteral("[object]");
    default: return QString();
  }
}

// A value that is not a string counts as no colour, just like a malformed one.
std::optional<uint32_t> colorAt(const QJsonObject& map, const char* key) {
  const QJsonValue v = map.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return InteractionNode::parseColor(v.toString());
}

}  // namespace

// parse compares a node's "type" with these strings, so changing one changes what scripts have to
// write.
QString toString(InteractionNode::Kind kind) {
  switch (kind) {
    case InteractionNode::Kind::rect: return QStringLiteral("rect");
    case InteractionNode::Kind::text: return QStringLiteral("text");
    case InteractionNode::Kind::image: return QStringLiteral("image");
    case InteractionNode::Kind::circle: return QStringLiteral("circle");
    case InteractionNode::Kind::poly: return QStringLiteral("poly");
  }
  return QStringLiteral("rect");
}

// Booleans count as 1 and 0. Strings are not converted, even "12", and give the fallback.
double InteractionNode::number(const QJsonObject& map, const QString& key, double fallback) {
  const QJsonValue v = map.value(key);
  if (v.isBool()) return v.toBool() ? 1 : 0;
  if (!v.isDouble()) return fallback;
  const double d = v.toDouble();
  return std::isfinite(d) ? d : fallback;
}

// Accepts "#RRGGBB" and "#RRGGBBAA" with spaces or tabs around them. Six digits get an opaque
// alpha in the lowest byte, so "#ff8000" gives 0xFF8000FF.
std::optional<uint32_t> InteractionNode::parseColor(const QString& text) {
  qsizetype b = 0, e = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  QString t = text.mid(b, e - b);
  if (!t.startsWith(QLatin1Char('#'))) return std::nullopt;
  t.remove(0, 1);
  if (t.size() == 6) t += QStringLiteral("FF");
  if (t.size() != 8) return std::nullopt;
  // Each character is checked because toUInt with base 16 would also take a prefix or sign, as in
  // "#0x1234". The test against 127 keeps out characters beyond ASCII.
  for (QChar c : t)
    if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 127) return std::nullopt;
  bool ok = false;
  const uint v = t.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return uint32_t(v);
}

// Returns nothing without an object, a non-empty id, a known type or, for a polygon, three usable
// corners. Everything else is repaired, so one bad field does not lose the node.
std::optional<InteractionNode> InteractionNode::parse(const std::optional<QJsonObject>& maybe) {
  if (!maybe) return std::nullopt;
  const QJsonObject& map = *maybe;
  InteractionNode n;
  if (!map.contains(QStringLiteral("id"))) return std::nullopt;
  // The id may be a number: 7 and "7" give the same id.
  n.id = textForm(map.value(QStringLiteral("id")));
  if (n.id.isEmpty()) return std::nullopt;
  n.id = graphemeLeft(n.id, 80);
  const QJsonValue type = map.value(QStringLiteral("type"));
  if (!type.isString()) return std::nullopt;
  bool known = false;
  for (auto k : {Kind::rect, Kind::text, Kind::image, Kind::circle, Kind::poly})
    if (toString(k) == type.toString()) {
      n.kind = k;
      known = true;
    }
  if (!known) return std::nullopt;
  auto num = [&](const char* key, double fallback) { return number(map, QLatin1String(key), fallback); };
  n.x = num("x", 0);
  n.y = num("y", 0);
  n.w = num("w", 0);
  n.h = num("h", 0);
  n.r = num("r", 0);
  n.line = num("line", 0);
  n.opacity = num("opacity", 1);
  n.rotate = num("rotate", 0);
  n.z = num("z", 0);
  n.fill = colorAt(map, "fill");
  n.fill2 = colorAt(map, "fill2");
  n.stroke2 = colorAt(map, "stroke2");
  n.shadow = colorAt(map, "shadow");
  n.blur = std::clamp(num("blur", 0), 0.0, 80.0);
  n.sy = std::clamp(num("sy", 0), -40.0, 40.0);
  const QJsonValue shine = map.value(QStringLiteral("shine"));
  n.shine = shine.isBool() && shine.toBool();
  const QJsonValue dir = map.value(QStringLiteral("dir"));
  n.dir = dir.isString() && dir.toString() == QLatin1String("h") ? QStringLiteral("h") : QStringLiteral("v");
  if (const QJsonValue pts = map.value(QStringLiteral("points")); pts.isArray()) {
    const QJsonArray list = pts.toArray();
    // The cap counts list entries, not accepted corners, so malformed ones within the first
    // kMaxCorners use up places.
    for (qsizetype i = 0; i < std::min<qsizetype>(list.size(), kMaxCorners); ++i) {
      const QJsonValue p = list.at(i);
      if (!p.isArray()) continue;
      const QJsonArray xy = p.toArray();
      if (xy.size() != 2 || !xy.at(0).isDouble() || !xy.at(1).isDouble()) continue;
      const double px = xy.at(0).toDouble(), py = xy.at(1).toDouble();
      if (!std::isfinite(px) || !std::isfinite(py)) continue;
      // Corners may lie up to half a unit outside the range 0 to 1: (2, 0.3) becomes (1.5, 0.3).
      n.points.emplace_back(std::clamp(px, -0.5, 1.5), std::clamp(py, -0.5, 1.5));
    }
  }
  // Checked after filtering, so a polygon with four entries of which two are malformed is refused.
  if (n.kind == Kind::poly && n.points.size() < 3) return std::nullopt;
  n.stroke = colorAt(map, "stroke");
  if (map.contains(QStringLiteral("text")) && !map.value(QStringLiteral("text")).isUndefined())
    n.text = graphemeLeft(textForm(map.value(QStringLiteral("text"))), 400);
  n.size = std::clamp(num("size", 32), 4.0, 400.0);
  // The cast drops the fraction after clamping: 650.7 becomes 650.
  n.weight = int(std::clamp(num("weight", 600), 100.0, 900.0));
  // Unlike the other colours, which may stay unset, this one falls back to opaque white.
  n.color = colorAt(map, "color").value_or(0xFFFFFFFFu);
  const QJsonValue align = map.value(QStringLiteral("align"));
  const QString a = align.isString() ? align.toString() : QString();
  n.align = (a == QLatin1String("center") || a == QLatin1String("right")) ? a : QStringLiteral("left");
  // Negative sizes become 0 and do not refuse the node.
  n.w = std::max(n.w, 0.0);
  n.h = std::max(n.h, 0.0);
  n.r = std::max(n.r, 0.0);
  n.line = std::clamp(n.line, 0.0, 40.0);
  n.opacity = std::clamp(n.opacity, 0.0, 1.0);
  if (const QJsonValue src = map.value(QStringLiteral("src")); src.isString()) n.src = graphemeLeft(src.toString(), 300);
  if (const QJsonValue user = map.value(QStringLiteral("user")); user.isObject()) {
    const QJsonObject u = user.toObject();
    // Name and avatar are taken independently, so a user object with only one of them is still
    // used.
    if (u.value(QStringLiteral("name")).isString())
      n.userName = graphemeLeft(u.value(QStringLiteral("name")).toString(), 60);
    if (u.value(QStringLiteral("avatar")).isString())
      n.userAvatar = graphemeLeft(u.value(QStringLiteral("avatar")).toString(), 500);
  }
  n.ease = std::clamp(num("ease", 0.25), 0.0, 10.0);
  return n;
}

}  // namespace pellavo::interaction
