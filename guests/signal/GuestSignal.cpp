/*
 * Keeps one room's WebSocket alive through a coroutine: loop() calls connectOnce() for one session
 * after another and waits between them. Events of the socket, the keep-alive and the cancel token
 * all finish a session through Session::end(), which wakes the coroutine for the teardown. The
 * room counts as connected from its first message, not from the opening of the socket; until then
 * send() queues the kept kinds and drops the rest. Callbacks may delete the object, so the
 * coroutines hold it by QPointer and check it after each wait.
 */
#include "guests/signal/GuestSignal.h"

#include "platforms/account/AccountCenter.h"
#include "support/LogLine.h"

#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <coroutine>

namespace pellavo {

namespace {

bool isKept(const QJsonObject& message) {
  static const QStringList kept{QStringLiteral("admit"), QStringLiteral("reject"), QStringLiteral("kick"),
                                QStringLiteral("live"), QStringLiteral("usage")};
  const QJsonValue t = message.value(QLatin1String("t"));
  return t.isString() && kept.contains(t.toString());
}

}  // namespace

// One socket from opening to its end; lives in the coroutine that runs it.
struct GuestSignal::Session {
  std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
  bool ended = false;
  std::coroutine_handle<> waiter;
  AccountClock* clock = nullptr;
  int ping = 0;
  bool awaitingPong = false;

  // Stops the pings at once: the coroutine resumes later, when the clock of
  // a closed connection may be gone.
  void end() {
    // Several events can report the same end; the first one counts.
    if (ended) return;
    ended = true;
    if (ping) clock->unschedule(std::exchange(ping, 0));
    // Resumed from the event loop, because end() often runs inside a socket signal and the
    // teardown must not start there.
    if (auto h = std::exchange(waiter, {})) QTimer::singleShot(0, [h] { h.resume(); });
  }
  struct Ended {
    Session& s;
    // If the session ended before the wait began, there is no suspension, which nobody would wake.
    bool await_ready() const { return s.ended; }
    void await_suspend(std::coroutine_handle<> h) { s.waiter = h; }
    void await_resume() const {}
  };
};

GuestSignal::GuestSignal(QString room, AccountCenter& account, AccountClock& clock,
                         std::function<void(const QJsonObject&)> onMessage, std::function<void(bool)> onState)
    : room_(std::move(room)), account_(account), clock_(clock), onMessage_(std::move(onMessage)),
      onState_(std::move(onState)) {}

GuestSignal::~GuestSignal() {
  if (loop_) loop_->cancel();
}

void GuestSignal::run() {
  // The token doubles as the sign that a loop is running.
  if (loop_) return;
  loop_ = CancelToken::make();
  (void)loop(QPointer<GuestSignal>(this), &clock_, loop_);
}

QCoro::Task<> GuestSignal::loop(QPointer<GuestSignal> self, AccountClock* clock, Cancel cancel) {
  double delay = kFirstDelay;
  while (!cancel->cancelled() && self) {
    const double started = clock->now();
    // Named tasks: g++ 12 destroys owning temporaries of a co_await twice.
    auto once = connectOnce(self, clock, cancel);
    co_await once;
    if (cancel->cancelled() || !self) co_return;
    // Waits grow 1, 1.8, 3.24, 5.83 … up to 20 s while sessions stay short; one longer than 20 s
    // starts again at 1.
    const double wait = clock->now() - started > kLongSession ? kFirstDelay : delay;
    AccountSleep sleep{*clock, wait, cancel};
    co_await sleep;
    if (cancel->cancelled() || !self) co_return;
    delay = std::min(wait * 1.8, kLongestDelay);
  }
}

QCoro::Task<> GuestSignal::connectOnce(QPointer<GuestSignal> self, AccountClock* clock, Cancel cancel) {
  const auto request = self->account_.webSocketRequest(QStringLiteral("/v1/guests/host"), {{"room", self->room_}});
  if (!request) {
    // No request to connect with: this wait comes on top of the loop's own.
    AccountSleep sleep{*clock, kSignedOutWait, cancel};
    co_await sleep;
    co_return;
  }
  auto session = std::make_shared<Session>();
  Session* s = session.get();
  s->clock = clock;
  QWebSocket* socket = s->socket.get();
  socket->setMaxAllowedIncomingMessageSize(kMessageLimit);
  self->socket_ = socket;
  QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [self](const QString& text) {
    if (!self) return;
    // Reports the room as up before its first message is handled. The state callback may delete
    // the object, hence the second check.
    self->firstMessage();
    if (!self) return;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject() && self->onMessage_) self->onMessage_(doc.object());
  });
  QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [self](const QByteArray&) {
    if (self) self->firstMessage();
  });
  QObject::connect(socket, &QWebSocket::pong, socket, [s](quint64, const QByteArray&) { s->awaitingPong = false; });
  QObject::connect(socket, &QWebSocket::disconnected, socket, [s] { s->end(); });
  QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, [s](QAbstractSocket::SocketError) {
    // Covers an attempt that fails before it ever connected; an error on a socket still in use
    // does not end the session.
    if (s->socket->state() == QAbstractSocket::UnconnectedState) s->end();
  });
  // Keep-alive: a ping every period; no pong by the next one drops the socket
  // (Qt cannot send close code 1006, and an abort is the same event here).
  std::function<void()> keepAlive;
  // Opened at 0 s, a silent socket is pinged at 20 s and dropped at 40 s. The function is captured
  // by reference and lives in the coroutine's frame, so end() has to unschedule it before that
  // frame goes.
  keepAlive = [s, clock, &keepAlive] {
    if (s->ended) return;
    // This timer has fired; end() must not unschedule its old number.
    s->ping = 0;
    if (s->awaitingPong) {
      s->socket->abort();
      s->end();
      return;
    }
    s->awaitingPong = true;
    s->socket->ping();
    s->ping = clock->schedule(kPingPeriod, keepAlive);
  };
  s->ping = clock->schedule(kPingPeriod, keepAlive);
  cancel->setWake([s] {
    s->socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    s->end();
  });
  socket->open(*request);

  Session::Ended ended{*s};
  co_await ended;
  // The wake holds a bare session pointer and must not outlive the wait.
  cancel->setWake(nullptr);

  if (!cancel->cancelled()) {
    // 4001 is the service's own code, outside the values Qt names.
    if (static_cast<int>(socket->closeCode()) == 4001) {
      logLine("[konuk] oda başka bir yerde açıldı");
      // Cancelling the loop's own token stops the reconnecting, and an empty loop_ lets run()
      // start afresh.
      if (self && self->loop_) std::exchange(self->loop_, nullptr)->cancel();
    } else {
      const int code = socket->error() != QAbstractSocket::UnknownSocketError ? static_cast<int>(socket->error())
                                                                             : static_cast<int>(socket->closeCode());
      logLine(QStringLiteral("[konuk] oda bağlantısı koptu: %1").arg(code));
    }
  }
  if (self) {
    // After close() and a new run(), socket_ may already belong to the next session.
    if (self->socket_ == socket) self->socket_ = nullptr;
    if (self->connected_) {
      self->connected_ = false;
      if (self->onState_) self->onState_(false);
    }
  }
  // Handlers go first, so that the abort cannot call back into the ending session.
  socket->disconnect();
  socket->abort();
  // The socket may still be inside its own signal's handler: delete it from the loop.
  s->socket.release()->deleteLater();
}

void GuestSignal::firstMessage() {
  if (connected_) return;
  // Set before the callback, so that what it sends goes straight out.
  connected_ = true;
  QPointer<GuestSignal> self(this);
  if (onState_) onState_(true);
  if (!self) return;
  // The outbox is emptied first; a message that has to be queued again lands in a fresh list.
  const QList<QJsonObject> waiting = std::exchange(outbox_, {});
  for (const QJsonObject& message : waiting) send(message);
}

void GuestSignal::send(const QJsonObject& message) {
  if (connected_ && socket_) {
    socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return;
  }
  if (!isKept(message)) return;
  outbox_.append(message);
  while (outbox_.size() > kOutboxLimit) outbox_.removeFirst();
}

void GuestSignal::close() {
  if (auto cancel = std::exchange(loop_, nullptr)) cancel->cancel();
  if (QWebSocket* socket = std::exchange(socket_, nullptr)) socket->close(QWebSocketProtocol::CloseCodeGoingAway);
  // Cleared here, so the coroutine's later teardown does not report the same loss twice.
  if (connected_) {
    connected_ = false;
    if (onState_) onState_(false);
  }
}

}  // namespace pellavo
