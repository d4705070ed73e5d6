// The host's rooms on the maker's service: list, create, ensure, change,
// renew and delete.

#include "guests/model/GuestRooms.h"

#include "guests/model/GuestCenter.h"
#include "platforms/account/AccountCenter.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonDocument>

namespace pellavo {

namespace {

// Keeps a local list of rooms and the chosen one in step with the service. Each call is a
// coroutine that sends a request, waits, and reads the reply as JSON before it changes the list.
// The object may be gone after a wait, so methods that go on to use members check a QPointer
// first. Changes are announced by signals, and the choice is also written to the settings. The
// busy flag covers create and reset.
QByteArray compact(const QJsonObject& body) { return QJsonDocument(body).toJson(QJsonDocument::Compact); }

// A reply body as JSON; a failure with the system's text when it does not read.
std::optional<QJsonValue> readBody(const QByteArray& body) {
  // A reply that is valid JSON but not an object, such as a bare array, also counts as unreadable.
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

QString undecodable() { return localized("Sunucunun yanıtı okunamadı."); }

}  // namespace

GuestRooms::GuestRooms(GuestCenter& center, AccountCenter& account, Defaults& defaults)
    : center_(center), account_(account), defaults_(defaults) {
  // The chosen room goes through its setter, which writes the key back.
  setRoomID(findSetting(defaults_, keys::guestsRoom));
}

void GuestRooms::setRoomID(std::optional<QString> id) {
  if (roomID_ != id) {
    roomID_ = std::move(id);
    emit roomIDChanged();
  }
  // The key is written or removed even when the choice is unchanged, so the stored value matches
  // roomID_ after each call.
  if (roomID_) (void)writeSetting(defaults_, keys::guestsRoom, *roomID_);
  else removeSetting(defaults_, keys::guestsRoom);
}

// A chosen id that is not in the list gives no room. This is so at startup, when the id is read
// from the settings before the list has been fetched.
std::optional<GuestRoom> GuestRooms::currentRoom() const {
  if (!roomID_) return std::nullopt;
  for (const GuestRoom& room : rooms_)
    if (room.id == *roomID_) return room;
  return std::nullopt;
}

void GuestRooms::setBusy(bool on) {
  if (busy_ == on) return;
  busy_ = on;
  emit busyChanged();
}

void GuestRooms::setRooms(QList<GuestRoom> rooms) {
  if (rooms_ == rooms) return;
  rooms_ = std::move(rooms);
  emit roomsChanged();
}

QCoro::Task<> GuestRooms::refresh() {
  // Without an account token there is nothing to ask for, and the list stays as it is.
  if (!account_.token()) co_return;
  QPointer<GuestRooms> self(this);
  auto sent = account_.send(QStringLiteral("GET"), QStringLiteral("/v1/guests/rooms"));
  auto reply = co_await sent;
  if (!self) co_return;
  std::optional<QList<GuestRoom>> rooms;
  QString failure;
  if (!reply) failure = reply.failure().message;
  else if (const auto body = readBody(reply->body); !(rooms = body ? roomsFromReply(*body) : std::nullopt))
    failure = undecodable();
  // A failed refresh goes to the log alone, and the old list and choice stay. Only a list that was
  // really read may clear the choice below.
  if (!rooms) {
    logLine(QStringLiteral("[konuk] odalar okunamadı: ") + failure);
    co_return;
  }
  setRooms(std::move(*rooms));
  // The chosen room may have been deleted elsewhere, so the choice is tested against the new list,
  // which must be set first.
  if (roomID_ && !currentRoom()) setRoomID(std::nullopt);
  center_.syncSignals();
}

QCoro::Task<std::optional<GuestRoom>> GuestRooms::create(QString title, std::optional<QDateTime> startsAt) {
  setBusy(true);
  center_.setError(std::nullopt);
  QJsonObject body{{QStringLiteral("title"), title}, {QStringLiteral("host"), center_.hostName()}};
  if (startsAt) body.insert(QStringLiteral("startsAt"), guestTimeText(*startsAt));
  QPointer<GuestRooms> self(this);
  auto sent = account_.send(QStringLiteral("POST"), QStringLiteral("/v1/guests/rooms"), {}, compact(body),
                            QStringLiteral("application/json"));
  auto reply = co_await sent;
  // Nothing of the object may be touched before this check, not even center_ or the busy flag.
  if (!self) co_return std::nullopt;
  std::optional<GuestRoom> room;
  if (!reply) center_.setError(reply.failure().message);
  else if (const auto json = readBody(reply->body); !(room = json ? roomFromReply(*json) : std::nullopt))
    center_.setError(undecodable());
  // The new room joins the list but is not chosen; ensure does that.
  if (room) {
    rooms_.append(*room);
    emit roomsChanged();
  }
  setBusy(false);
  co_return room;
}

QCoro::Task<std::optional<GuestRoom>> GuestRooms::ensure() {
  // With a known room this returns without a network call.
  if (auto room = currentRoom()) co_return room;
  QPointer<GuestRooms> self(this);
  const GuestServices& links = center_.services();
  auto created = create(links.title ? links.title() : QString());
  auto room = co_await created;
  // On failure create has already set the error, so the empty result is just passed on and the
  // choice stays as it was.
  if (!self || !room) co_return room;
  setRoomID(room->id);
  center_.syncSignals();
  co_return room;
}

QCoro::Task<> GuestRooms::update(QString id, std::optional<QString> title, std::optional<QDateTime> startsAt) {
  QJsonObject body{{QStringLiteral("host"), center_.hostName()}};
  if (title) body.insert(QStringLiteral("title"), *title);
  // An empty string asks for the start time to be cleared, while a missing key leaves it alone.
  // The host's name goes along with each change.
  if (startsAt) body.insert(QStringLiteral("startsAt"), startsAt->isValid() ? guestTimeText(*startsAt) : QString());
  QPointer<GuestRooms> self(this);
  auto sent = account_.send(QStringLiteral("PATCH"), QStringLiteral("/v1/guests/rooms/") + id, {}, compact(body),
                            QStringLiteral("application/json"));
  auto reply = co_await sent;
  // A failed change is silent: the list keeps its old values and no error is set.
  if (!self || !reply) co_return;
  const auto json = readBody(reply->body);
  if (const auto room = json ? roomFromReply(*json) : std::nullopt) store(*room);
}

QCoro::Task<> GuestRooms::reset(QString id) {
  setBusy(true);
  center_.setError(std::nullopt);
  QPointer<GuestRooms> self(this);
  auto sent = account_.send(QStringLiteral("POST"), QStringLiteral("/v1/guests/rooms/") + id + QStringLiteral("/reset"),
                            {}, QByteArray("{}"), QStringLiteral("application/json"));
  auto reply = co_await sent;
  if (!self) co_return;
  if (!reply) center_.setError(reply.failure().message);
  else {
    const auto json = readBody(reply->body);
    if (const auto room = json ? roomFromReply(*json) : std::nullopt) store(*room);
    else center_.setError(undecodable());
  }
  setBusy(false);
}

QCoro::Task<> GuestRooms::remove(QString id) {
  // The loop runs over its own copy of the list, because removing a guest changes the centre's.
  const QList<Guest*> inRoom = center_.guests();
  for (Guest* g : inRoom)
    if (g->room == id) center_.removeGuest(g, true);
  center_.closeSignal(id);
  const auto before = rooms_.size();
  rooms_.removeIf([&](const GuestRoom& r) { return r.id == id; });
  if (rooms_.size() != before) emit roomsChanged();
  if (roomID_ == id) setRoomID(std::nullopt);
  // The local clean-up is finished by now, so the room is gone here even if the call fails. No
  // QPointer is needed, as nothing after the wait uses the object.
  auto sent = account_.send(QStringLiteral("DELETE"), QStringLiteral("/v1/guests/rooms/") + id);
  (void)co_await sent;  // the service's answer changes nothing here
}

void GuestRooms::store(const GuestRoom& room) {
  for (GuestRoom& r : rooms_)
    if (r.id == room.id) {
      // An equal room ends the search without a signal, so views are not redrawn for nothing.
      if (r == room) return;
      r = room;
      emit roomsChanged();
      return;
    }
  rooms_.append(room);
  emit roomsChanged();
}

}  // namespace pellavo
