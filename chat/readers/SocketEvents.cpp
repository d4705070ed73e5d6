/*
 * Turns a socket's signals into a queue that one awaiting coroutine drains. Every handler goes
 * through push, which stores the event and, if a coroutine is suspended, schedules its resumption;
 * an event that finds no waiter stays queued for the next await.
 */
#include "chat/readers/SocketEvents.h"

#include <QTimer>
#include <QWebSocket>

namespace pellavo {

SocketEvents::SocketEvents(QWebSocket& socket) {
  using K = Event::Kind;
  connect(&socket, &QWebSocket::connected, this, [this] { push({K::opened, {}}); });
  connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& t) { push({K::text, t}); });
  connect(&socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray&) { push({K::binary, {}}); });
  connect(&socket, &QWebSocket::disconnected, this, [this] { push({K::closed, {}}); });
  connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) { push({K::closed, {}}); });
}

void SocketEvents::push(Event event) {
  // An error and the disconnect after it both push closed; only the first is queued.
  if (closed_) return;
  closed_ = event.kind == Event::Kind::closed;
  queue_.push_back(std::move(event));
  if (!waiter_) return;
  // Emptying waiter_ now means a burst of events schedules one resume, not several.
  QTimer::singleShot(0, this, [handle = std::exchange(waiter_, {})] { handle.resume(); });
}

}  // namespace pellavo
