#include "guests/rooms/GuestRoom.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>

namespace pellavo {

namespace {

std::optional<QString> requiredText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// Absent and null are "none"; another type makes the record unreadable.
bool readOptionalText(const QJsonObject& o, const char* key, std::optional<QString>& out) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return true;
  if (!v.isString()) return false;
  out = v.toString();
  return true;
}

}  // namespace

std::optional<GuestRoom> GuestRoom::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  GuestRoom room;
  const auto id = requiredText(o, "id");
  const auto code = requiredText(o, "code");
  const auto url = requiredText(o, "url");
  const auto title = requiredText(o, "title");
  const auto host = requiredText(o, "host");
  if (!id || !code || !url || !title || !host) return std::nullopt;
  room.id = *id;
  room.code = *code;
  room.url = *url;
  room.title = *title;
  room.host = *host;
  if (!readOptionalText(o, "startsAt", room.startsAt) || !readOptionalText(o, "expiresAt", room.expiresAt)) return std::nullopt;
  return room;
}

QJsonObject GuestRoom::toJson() const {
  QJsonObject o{{QStringLiteral("id"), id},
                {QStringLiteral("code"), code},
                {QStringLiteral("url"), url},
                {QStringLiteral("title"), title},
                {QStringLiteral("host"), host}};
  if (startsAt) o.insert(QStringLiteral("startsAt"), *startsAt);
  if (expiresAt) o.insert(QStringLiteral("expiresAt"), *expiresAt);
  return o;
}

std::optional<QList<GuestRoom>> roomsFromReply(const QJsonValue& value) {
  const QJsonValue list = value.toObject().value(QLatin1String("rooms"));
  if (!list.isArray()) return std::nullopt;
  QList<GuestRoom> rooms;
  for (const QJsonValue& entry : list.toArray()) {
    auto room = GuestRoom::fromJson(entry);
    if (!room) return std::nullopt;
    rooms.append(std::move(*room));
  }
  return rooms;
}

std::optional<GuestRoom> roomFromReply(const QJsonValue& value) {
  return GuestRoom::fromJson(value.toObject().value(QLatin1String("room")));
}

QString guestTimeText(const QDateTime& time) {
  QDateTime utc = time.toUTC();
  utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
  return utc.toString(Qt::ISODate);
}

std::optional<QDateTime> readGuestTime(const QString& text) {
  // An internet date-time: a full date, "T", a full time and a zone.
  static const QRegularExpression shape(
      QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
  if (!shape.match(text).hasMatch()) return std::nullopt;
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time.toUTC();
}

}  // namespace pellavo
