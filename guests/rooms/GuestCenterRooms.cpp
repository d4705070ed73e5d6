// The host's rooms on the maker's service: list, create, ensure, change,
// renew and delete.

#include "guests/model/GuestCenter.h"
#include "platforms/account/AccountCenter.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QJsonDocument>

namespace pellavo {

namespace {

QByteArray compact(const QJsonObject& body) { return QJsonDocument(body).toJson(QJsonDocument::Compact); }

// A reply body as JSON; a failure with the system's text when it does not read.
std::optional<QJsonValue> readBody(const QByteArray& body) {
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

QString undecodable() { return localized("Sunucunun yanıtı okunamadı."); }

}  // namespace

QCoro::Task<> GuestCenter::refreshRooms() {
  if (!signedIn()) co_return;
  QPointer<GuestCenter> self(this);
  auto sent = account_.send(QStringLiteral("GET"), QStringLiteral("/v1/guests/rooms"));
  auto reply = co_await sent;
  if (!self) co_return;
  std::optional<QList<GuestRoom>> rooms;
  QString failure;
  if (!reply) failure = reply.failure().message;
  else if (const auto body = readBody(reply->body); !(rooms = body ? roomsFromReply(*body) : std::nullopt))
    failure = undecodable();
  if (!rooms) {
    logLine(QStringLiteral("[konuk] odalar okunamadı: ") + failure);
    co_return;
  }
  setRooms(std::move(*rooms));
  if (roomID_ && !currentRoom()) setRoomID(std::nullopt);
  syncSignals();
}

QCoro::Task<std::optional<GuestRoom>> GuestCenter::createRoom(QString title, std::optional<QDateTime> startsAt) {
  setBusy(true);
  setError(std::nullopt);
  QJsonObject body{{QStringLiteral("title"), title}, {QStringLiteral("host"), hostName()}};
  if (startsAt) body.insert(QStringLiteral("startsAt"), guestTimeText(*startsAt));
  QPointer<GuestCenter> self(this);
  auto sent = account_.send(QStringLiteral("POST"), QStringLiteral("/v1/guests/rooms"), {}, compact(body),
                            QStringLiteral("application/json"));
  auto reply = co_await sent;
  if (!self) co_return std::nullopt;
  std::optional<GuestRoom> room;
  if (!reply) setError(reply.failure().message);
  else if (const auto json = readBody(reply->body); !(room = json ? roomFromReply(*json) : std::nullopt))
    setError(undecodable());
  if (room) {
    rooms_.append(*room);
    emit roomsChanged();
  }
  setBusy(false);
  co_return room;
}

QCoro::Task<std::optional<GuestRoom>> GuestCenter::ensureRoom() {
  if (auto room = currentRoom()) co_return room;
  QPointer<GuestCenter> self(this);
  auto created = createRoom(links_.title ? links_.title() : QString());
  auto room = co_await created;
  if (!self || !room) co_return room;
  setRoomID(room->id);
  syncSignals();
  co_return room;
}

QCoro::Task<> GuestCenter::updateRoom(QString id, std::optional<QString> title, std::optional<QDateTime> startsAt) {
  QJsonObject body{{QStringLiteral("host"), hostName()}};
  if (title) body.insert(QStringLiteral("title"), *title);
  if (startsAt) body.insert(QStringLiteral("startsAt"), startsAt->isValid() ? guestTimeText(*startsAt) : QString());
  QPointer<GuestCenter> self(this);
  auto sent = account_.send(QStringLiteral("PATCH"), QStringLiteral("/v1/guests/rooms/") + id, {}, compact(body),
                            QStringLiteral("application/json"));
  auto reply = co_await sent;
  if (!self || !reply) co_return;
  const auto json = readBody(reply->body);
  if (const auto room = json ? roomFromReply(*json) : std::nullopt) storeRoom(*room);
}

QCoro::Task<> GuestCenter::resetRoom(QString id) {
  setBusy(true);
  setError(std::nullopt);
  QPointer<GuestCenter> self(this);
  auto sent = account_.send(QStringLiteral("POST"), QStringLiteral("/v1/guests/rooms/") + id + QStringLiteral("/reset"),
                            {}, QByteArray("{}"), QStringLiteral("application/json"));
  auto reply = co_await sent;
  if (!self) co_return;
  if (!reply) setError(reply.failure().message);
  else {
    const auto json = readBody(reply->body);
    if (const auto room = json ? roomFromReply(*json) : std::nullopt) storeRoom(*room);
    else setError(undecodable());
  }
  setBusy(false);
}

QCoro::Task<> GuestCenter::deleteRoom(QString id) {
  const QList<Guest*> inRoom = guests_;
  for (Guest* g : inRoom)
    if (g->room == id) removeGuest(g, true);
  closeSignal(id);
  const auto before = rooms_.size();
  rooms_.removeIf([&](const GuestRoom& r) { return r.id == id; });
  if (rooms_.size() != before) emit roomsChanged();
  if (roomID_ == id) setRoomID(std::nullopt);
  auto sent = account_.send(QStringLiteral("DELETE"), QStringLiteral("/v1/guests/rooms/") + id);
  (void)co_await sent;  // the service's answer changes nothing here
}

void GuestCenter::storeRoom(const GuestRoom& room) {
  for (GuestRoom& r : rooms_)
    if (r.id == room.id) {
      if (r == room) return;
      r = room;
      emit roomsChanged();
      return;
    }
  rooms_.append(room);
  emit roomsChanged();
}

}  // namespace pellavo
