/*
 * Joins a room as a guest would: the constructor opens the socket, and "admit" from the host
 * creates the SimGuest. Its offer and candidates go out through send(), and the host's answer and
 * candidates come back through read(), which ignores both until the guest exists. When the socket
 * closes, the guest is stopped and ended() is emitted; nothing reconnects.
 */
#include "guests/testing/SimGuestClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

namespace pellavo::testing {

SimGuestClient::SimGuestClient(const QUrl& base, const QString& room, const QString& name, int k) : k_(k) {
  QUrl url(QStringLiteral("ws://127.0.0.1:%1/v1/guests/guest").arg(base.port()));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("room"), room);
  query.addQueryItem(QStringLiteral("name"), name);
  url.setQuery(query);
  connect(&socket_, &QWebSocket::textMessageReceived, this, &SimGuestClient::read);
  connect(&socket_, &QWebSocket::disconnected, this, [this] {
    if (guest_) guest_->stop();
    emit ended();
  });
  socket_.open(url);
}

SimGuestClient::~SimGuestClient() {
  if (guest_) guest_->stop();
  socket_.abort();
}

void SimGuestClient::send(const QJsonObject& message) {
  QPointer<SimGuestClient> self(this);
  // Runs at once on this object's thread and is queued from any other; a queued message is dropped
  // if the client is gone by then.
  QMetaObject::invokeMethod(this, [self, message] {
    if (self) self->socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
  });
}

void SimGuestClient::read(const QString& text) {
  const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
  const QString kind = m.value(QStringLiteral("t")).toString();
  // A repeated "admit" changes nothing, so the guest and its offer are made once.
  if (kind == QLatin1String("admit") && !guest_) {
    guest_ = std::make_unique<SimGuest>(
        k_, SimGuest::Wire{[this](const QString& offer) {
                             send({{"t", "sdp"}, {"type", "offer"}, {"sdp", offer}});
                           },
                           [this](const GuestCandidate& c) { send({{"t", "ice"}, {"candidate", c.toJson()}}); }});
    guest_->connect();
    emit admittedChanged();
  } else if (kind == QLatin1String("sdp") && guest_ &&
             m.value(QStringLiteral("type")).toString() == QLatin1String("answer")) {
    guest_->setAnswer(m.value(QStringLiteral("sdp")).toString());
  } else if (kind == QLatin1String("ice") && guest_) {
    if (const auto c = GuestCandidate::fromJson(m.value(QStringLiteral("candidate")))) guest_->addCandidate(*c);
  }
}

}  // namespace pellavo::testing
