/*
 * Turns the service's JSON messages into typed values, chosen by the "t" field, and writes
 * candidates back to JSON. Fields are checked for their JSON type and not converted: a wrong type
 * counts as missing. A message that is useless without a field, such as an offer without its text,
 * yields nullopt; elsewhere a default or an empty value stands in. Callers thus have to expect an
 * empty sender id.
 */
#include "guests/signal/GuestSignalMessage.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {

namespace {

QString text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

// Unlike text(), this keeps a missing field apart from an empty one.
std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

std::optional<QByteArray> dataURLBytes(const QJsonValue& img) {
  if (!img.isString()) return std::nullopt;
  const QString url = img.toString();
  // The length is checked on the text, before memory goes into decoding.
  if (url.size() >= kSnapTextLimit) return std::nullopt;
  const qsizetype comma = url.indexOf(QLatin1Char(','));
  if (comma < 0) return std::nullopt;
  // Decodes what follows the first comma; the part before it, with the media type, is not
  // examined. One invalid character rejects the whole picture.
  auto decoded = QByteArray::fromBase64Encoding(url.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

}  // namespace

bool GuestIceServer::relay() const {
  // The prefix covers both "turn:" and "turns:".
  for (const QString& url : urls)
    if (url.startsWith(QLatin1String("turn"))) return true;
  return false;
}

std::optional<GuestCandidate> GuestCandidate::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue sdp = o.value(QLatin1String("candidate"));
  if (!sdp.isString()) return std::nullopt;
  GuestCandidate c;
  c.sdp = sdp.toString();
  c.mid = optionalText(o, "sdpMid");
  const QJsonValue index = o.value(QLatin1String("sdpMLineIndex"));
  if (index.isDouble()) {
    // A fraction is cut off, 1.9 → 1. The range check has to come before the cast, which is
    // undefined for values an int cannot hold. A missing index leaves the field's default.
    const double n = std::trunc(index.toDouble());
    // An index beyond 32 bits names no media line: such a candidate is ignored.
    if (!std::isfinite(n) || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
      return std::nullopt;
    c.line = static_cast<int>(n);
  }
  return c;
}

// A missing mid is written as an empty string, so reading the result back gives an empty mid and
// not a missing one.
QJsonObject GuestCandidate::toJson() const {
  return {{QStringLiteral("candidate"), sdp},
          {QStringLiteral("sdpMid"), mid.value_or(QString())},
          {QStringLiteral("sdpMLineIndex"), line}};
}

QList<GuestIceServer> readIceServers(const QJsonValue& value) {
  QList<GuestIceServer> servers;
  if (!value.isArray()) return servers;
  const QJsonArray list = value.toArray();
  for (const QJsonValue& entry : list)
    if (!entry.isObject()) return {};  // not a list of objects: empty
  for (const QJsonValue& entry : list) {
    const QJsonObject o = entry.toObject();
    GuestIceServer server;
    const QJsonValue urls = o.value(QLatin1String("urls"));
    // "urls" may be a single string or an array, whose other entries are skipped. A server left
    // without an address is dropped, the rest of the list stays.
    if (urls.isString()) server.urls.append(urls.toString());
    else if (urls.isArray())
      for (const QJsonValue& u : urls.toArray())
        if (u.isString()) server.urls.append(u.toString());
    if (server.urls.isEmpty()) continue;
    server.username = optionalText(o, "username");
    server.credential = optionalText(o, "credential");
    servers.append(std::move(server));
  }
  return servers;
}

std::optional<GuestSignalMessage> readGuestSignal(const QJsonObject& m) {
  const QJsonValue kind = m.value(QLatin1String("t"));
  if (!kind.isString()) return std::nullopt;
  const QString t = kind.toString();
  const QString from = text(m, "from");
  using namespace guestsignal;
  if (t == QLatin1String("welcome")) {
    Welcome w;
    w.ice = readIceServers(m.value(QLatin1String("ice")));
    const QJsonValue relay = m.value(QLatin1String("relay"));
    // Stays unset unless the service sent a real boolean, so the caller can tell "no" from "not
    // said".
    if (relay.isBool()) w.relay = relay.toBool();
    const QJsonValue guests = m.value(QLatin1String("guests"));
    // One entry that is no object voids the whole guest list, while an object without a text id is
    // just skipped: [{"id":"a"}, 5] gives no guests, [{"id":"a"}, {}] gives one.
    bool allObjects = guests.isArray();
    if (allObjects)
      for (const QJsonValue& g : guests.toArray()) allObjects = allObjects && g.isObject();
    if (allObjects)
      for (const QJsonValue& g : guests.toArray()) {
        const QJsonObject o = g.toObject();
        const QJsonValue id = o.value(QLatin1String("id"));
        if (!id.isString()) continue;
        // Without a true "admitted" the guest counts as still waiting. The whole object goes along
        // for the name, handle and device.
        w.guests.append({id.toString(), o.value(QLatin1String("admitted")).toBool(false), o});
      }
    return w;
  }
  if (t == QLatin1String("iceServers")) return IceServers{readIceServers(m.value(QLatin1String("ice")))};
  if (t == QLatin1String("knock")) return Knock{from, m};
  if (t == QLatin1String("snap")) {
    // An unreadable picture does not void the message; the level still counts.
    Snap s{from, dataURLBytes(m.value(QLatin1String("img"))), 0};
    const QJsonValue level = m.value(QLatin1String("level"));
    // 1.7 becomes 1 and -0.2 becomes 0; a level that is no number stays 0.
    if (level.isDouble() && std::isfinite(level.toDouble())) s.level = std::clamp(level.toDouble(), 0.0, 1.0);
    return s;
  }
  if (t == QLatin1String("sdp")) {
    // Guests make the offers here, so an answer or another type is ignored.
    if (text(m, "type") != QLatin1String("offer")) return std::nullopt;
    const QJsonValue sdp = m.value(QLatin1String("sdp"));
    if (!sdp.isString()) return std::nullopt;
    return Sdp{from, sdp.toString()};
  }
  if (t == QLatin1String("ice")) {
    auto candidate = GuestCandidate::fromJson(m.value(QLatin1String("candidate")));
    if (!candidate) return std::nullopt;
    return Ice{from, std::move(*candidate)};
  }
  if (t == QLatin1String("gone")) return Gone{from, m.value(QLatin1String("final")).toBool(false)};
  // An unknown kind is ignored, not treated as an error.
  return std::nullopt;
}

}  // namespace pellavo
