#pragma once
// A guest room on the maker's service as its rooms interface sends it.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace pellavo {

struct GuestRoom {
  QString id;
  QString code;
  QString url;
  QString title;
  QString host;
  std::optional<QString> startsAt;
  std::optional<QString> expiresAt;

  bool operator==(const GuestRoom&) const = default;

  // None when a required member is missing or of the wrong type.
  static std::optional<GuestRoom> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
};

// {"rooms": [...]}: none when it or any room does not read.
std::optional<QList<GuestRoom>> roomsFromReply(const QJsonValue& value);
// {"room": {...}}
std::optional<GuestRoom> roomFromReply(const QJsonValue& value);

// Times the host sends: UTC, whole seconds, "Z".
QString guestTimeText(const QDateTime& time);
// Times read: with fractional seconds or without; none when neither reads.
std::optional<QDateTime> readGuestTime(const QString& text);

}  // namespace pellavo
