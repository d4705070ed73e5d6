/*
 * Plays the guest service in one process: HTTP requests change the list of rooms, and the
 * WebSockets of hosts and guests are relayed to each other. maker_ takes the TCP connections and
 * hands one to sockets_ when its first line names a signalling path; accept() then sorts hosts
 * into byRoom_ and guests into guests_. A guest's sdp and ice messages go to the host of its room
 * with "from" added, and the host's messages name their guest in "to". A message for a room with
 * no connected host is dropped, so the host has to connect before a guest joins, or the knock is
 * lost.
 */
#include "guests/testing/GuestServiceStandIn.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace pellavo::testing {

namespace {

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray failure(const char* code, const char* message) {
  return json({{"error", QJsonObject{{"code", code}, {"message", message}}}});
}

}  // namespace

GuestServiceStandIn::GuestServiceStandIn() {
  maker_.handle = [this](QTcpSocket* socket, const StandInRequest& request) { return serveRooms(socket, request); };
  // Matched as a prefix, so the "?room=" query that follows the path makes no difference.
  maker_.upgrades = [](const QByteArray& firstLine) {
    return firstLine.startsWith("GET /v1/guests/host") || firstLine.startsWith("GET /v1/guests/guest");
  };
  // sockets_ does the handshake on the connection it is given and reports it through
  // newConnection, so it needs no port of its own.
  maker_.upgrade = [this](QTcpSocket* socket) { sockets_.handleConnection(socket); };
  connect(&sockets_, &QWebSocketServer::newConnection, this, &GuestServiceStandIn::accept);
}

bool GuestServiceStandIn::authorized(const StandInRequest& request) const {
  // Compared with the token maker_ holds at this moment, so a change of token counts from the next
  // request on.
  return request.header("Authorization") == "Bearer " + maker_.sessionToken.toUtf8();
}

bool GuestServiceStandIn::serveRooms(QTcpSocket* socket, const StandInRequest& request) {
  const QByteArray prefix = "/v1/guests/rooms";
  // False means that nothing was written to the socket; every path below writes one reply and
  // returns true.
  if (!request.path.startsWith(prefix)) return false;
  if (!authorized(request)) {
    MakerStandIn::write(socket, {401, failure("unauthorized", "Oturum geçersiz")});
    return true;
  }
  // A body that is missing or is not a JSON object reads as an empty object, so its fields come
  // out empty instead of failing the request.
  const QJsonObject body = QJsonDocument::fromJson(request.body).object();
  const QString rest = QString::fromUtf8(request.path.mid(prefix.size()));
  auto find = [this](const QString& id) {
    for (qsizetype i = 0; i < rooms.size(); ++i)
      if (rooms[i].value("id").toString() == id) return i;
    return qsizetype(-1);
  };
  if (rest.isEmpty() && request.method == "GET") {
    if (roomsReply) MakerStandIn::write(socket, *roomsReply);
    else {
      QJsonArray list;
      for (const QJsonObject& r : rooms) list.append(r);
      MakerStandIn::write(socket, {200, json({{"rooms", list}})});
    }
    return true;
  }
  if (rest.isEmpty() && request.method == "POST") {
    // Room ids and codes draw on one counter that never goes back, so no code is given twice: the
    // first room is oda-1 with kod1, a reset gives it kod2, and the next room is oda-3 with kod3.
    const int n = nextRoom_++;
    const QString code = QStringLiteral("kod%1").arg(n);
    QJsonObject room{{"id", QStringLiteral("oda-%1").arg(n)},
                     {"code", code},
                     {"url", QStringLiteral("https://pellavo.example/k/") + code},
                     {"title", body.value("title").toString()},
                     {"host", body.value("host").toString()}};
    // A room without a start time has no "startsAt" key at all; PATCH keeps to this by removing
    // the key when it is sent empty.
    if (!body.value("startsAt").toString().isEmpty()) room.insert("startsAt", body.value("startsAt"));
    rooms.append(room);
    MakerStandIn::write(socket, {200, json({{"room", room}})});
    return true;
  }
  // "/oda-1/reset" becomes "oda-1" and "reset". An empty rest gives one empty part, which matches
  // no room that has an id, so another method on the list itself ends in 404, not 405.
  const QStringList parts = rest.mid(1).split(QLatin1Char('/'));
  const qsizetype at = find(parts.value(0));
  if (at < 0) {
    MakerStandIn::write(socket, {404, failure("not_found", "Oda yok")});
    return true;
  }
  // A reference into the list, so the edits change the stored room. removeAt ends its life, which
  // is why DELETE writes its own reply and returns.
  QJsonObject& room = rooms[at];
  if (parts.size() == 1 && request.method == "PATCH") {
    if (body.contains("title")) room.insert("title", body.value("title"));
    if (body.contains("host")) room.insert("host", body.value("host"));
    if (body.contains("startsAt")) {
      if (body.value("startsAt").toString().isEmpty()) room.remove("startsAt");
      else room.insert("startsAt", body.value("startsAt"));
    }
  } else if (parts.size() == 2 && parts[1] == QLatin1String("reset") && request.method == "POST") {
    const QString code = QStringLiteral("kod%1").arg(nextRoom_++);
    room.insert("code", code);
    room.insert("url", QStringLiteral("https://pellavo.example/k/") + code);
  } else if (parts.size() == 1 && request.method == "DELETE") {
    rooms.removeAt(at);
    MakerStandIn::write(socket, {200, "{}"});
    return true;
  } else {
    MakerStandIn::write(socket, {405, failure("method", "Desteklenmiyor")});
    return true;
  }
  MakerStandIn::write(socket, {200, json({{"room", room}})});
  return true;
}

void GuestServiceStandIn::accept() {
  while (QWebSocket* socket = sockets_.nextPendingConnection()) {
    if (socket->requestUrl().path() == QLatin1String("/v1/guests/guest")) {
      acceptGuest(socket);
      continue;
    }
    const QString room = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("room"));
    // The handshake is already done here, so a refused host sees a WebSocket close code and not an
    // HTTP 401.
    if (socket->request().rawHeader("Authorization") != "Bearer " + maker_.sessionToken.toUtf8() || room.isEmpty()) {
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
      socket->deleteLater();
      continue;
    }
    // One host per room: the newer connection takes the place of the older. The map holds
    // QPointers, so a socket deleted earlier reads as null.
    if (auto old = byRoom_.value(room)) old->close(QWebSocketProtocol::CloseCode(4001));
    byRoom_.insert(room, socket);
    // Counts the connections made so far, not the open ones: a host that comes back once shows as
    // 2.
    connectionCount_[room] += 1;
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QWebSocket::textMessageReceived, &handlers_, [this, room](const QString& text) {
      const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
      // Recorded before the relay and the signal, so a slot of messageReceived already finds it in
      // received().
      received_.append({room, message});
      fromHost(room, message);
      emit messageReceived(room, message);
    });
    // Sent before roomConnected, so whatever a slot of that signal sends comes after the welcome.
    if (autoWelcome) socket->sendTextMessage(QString::fromUtf8(json(welcomeMessage)));
    emit roomConnected(room);
  }
}

void GuestServiceStandIn::acceptGuest(QWebSocket* socket) {
  const QUrlQuery query(socket->requestUrl());
  const QString room = query.queryItemValue(QStringLiteral("room"));
  const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
  const QString id = QStringLiteral("sim-%1").arg(nextGuest_++);
  guests_.insert(id, {room, socket});
  connect(socket, &QWebSocket::disconnected, &handlers_, [this, id, room, socket] {
    // The entry goes first, so guestIds() no longer lists the guest when the host hears of it.
    guests_.remove(id);
    send(room, {{"t", "gone"}, {"from", id}, {"final", true}});
    socket->deleteLater();
  });
  connect(socket, &QWebSocket::textMessageReceived, &handlers_, [this, id, room](const QString& text) {
    QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString kind = message.value("t").toString();
    if (kind != QLatin1String("sdp") && kind != QLatin1String("ice")) return;
    // Replaces any "from" the guest wrote itself, so the host always sees the id given here.
    message.insert("from", id);
    send(room, message);
  });
  knock(room, id, name.isEmpty() ? QStringLiteral("Konuk") : name, QStringLiteral("Linux"), QStringLiteral("guest-sim"));
}

void GuestServiceStandIn::fromHost(const QString& room, const QJsonObject& message) {
  const QString to = message.value("to").toString();
  const auto it = guests_.constFind(to);
  // A message without "to", or to a guest of another room, ends here; received_ already holds it.
  if (it == guests_.constEnd() || it->room != room || !it->socket) return;
  const QString kind = message.value("t").toString();
  // Closing is enough: the disconnected handler in acceptGuest then removes the guest and sends
  // "gone" to the host.
  if (kind == QLatin1String("reject") || kind == QLatin1String("kick")) {
    it->socket->close();
    return;
  }
  QJsonObject out = message;
  out.remove("to");
  it->socket->sendTextMessage(QString::fromUtf8(json(out)));
}

QStringList GuestServiceStandIn::connectedRooms() const {
  QStringList list;
  // Entries stay in the map after a host leaves, so the state of the socket decides.
  for (auto it = byRoom_.cbegin(); it != byRoom_.cend(); ++it)
    if (it.value() && it.value()->state() == QAbstractSocket::ConnectedState) list.append(it.key());
  return list;
}

bool GuestServiceStandIn::sendText(const QString& room, const QString& text) {
  QWebSocket* socket = byRoom_.value(room);
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) return false;
  socket->sendTextMessage(text);
  return true;
}

bool GuestServiceStandIn::send(const QString& room, const QJsonObject& message) {
  return sendText(room, QString::fromUtf8(json(message)));
}

bool GuestServiceStandIn::knock(const QString& room, const QString& id, const QString& name, const QString& device,
                                const QString& browser) {
  // The id needs no guest socket behind it: a test can knock under any id, and the host's answers
  // are then only recorded.
  return send(room, {{"t", "knock"}, {"from", id}, {"name", name}, {"device", device}, {"browser", browser}});
}

void GuestServiceStandIn::closeRoom(const QString& room, int code) {
  if (QWebSocket* socket = byRoom_.value(room)) socket->close(QWebSocketProtocol::CloseCode(code));
}

void GuestServiceStandIn::dropRoom(const QString& room) {
  // Drops the connection without a close code, as a lost network would, where closeRoom() ends it
  // with a proper one.
  if (QWebSocket* socket = byRoom_.value(room)) socket->abort();
}

QList<QJsonObject> GuestServiceStandIn::receivedOf(const QString& kind) const {
  QList<QJsonObject> list;
  for (const Received& r : received_)
    if (r.message.value("t").toString() == kind) list.append(r.message);
  return list;
}

}  // namespace pellavo::testing
