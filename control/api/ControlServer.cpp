// The control server's life: settings and token, the loopback listener with
// its checks before the upgrade, and the clients from accept to drop.

#include "control/api/ControlServer.h"

#include "control/remote/RemoteServer.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "platform/MediaClock.h"
#include "engine/switcher/Switcher.h"
#include "platform/keychain/Keychain.h"
#include "platform/MainThread.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketProtocol>
#include <QWebSocketServer>

#include <openssl/crypto.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

namespace pellavo {

namespace {

const QString kTokenKey = QStringLiteral("control.token");
// Leaves out I, O, 0 and 1, which are easily confused when read or typed. Exactly 32 characters
// remain, and makeToken's five-bit mask depends on that count.
const QString kAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

// Draws one byte from the kernel. A signal interrupting the call is retried; any other failure
// ends the program, so no token is ever built from a byte that was not filled in.
uint8_t randomByte() {
  uint8_t b = 0;
  while (::getrandom(&b, 1, 0) != 1) {
    if (errno != EINTR) qFatal("getrandom failed: %d", errno);
  }
  return b;
}

}  // namespace

QList<ChatMessage> ControlServices::chatMessages() { return {}; }

ControlServer::Result ControlServer::notAllowed() {
  static const Result r =
      Result::fail(QStringLiteral("not_allowed"),
                   QStringLiteral("Managing the stream and chat is turned off in Settings › Control API."));
  return r;
}

// Only loads the stored settings. Even when enabled_ comes back true nothing listens yet; that
// takes a later call to start or startOnceTokenRead.
ControlServer::ControlServer(RemoteServer& remote, Defaults& defaults, QObject* parent)
    : QObject(parent), remote_(remote), defaults_(&defaults) {
  enabled_ = readSetting(*defaults_, keys::controlEnabled);
  allowLive_ = readSetting(*defaults_, keys::controlLive);
  port_ = portFrom(findSetting(*defaults_, keys::controlPort));
}

ControlServer::~ControlServer() {
  // Moments held by tools must not outlive the server.
  for (const PeerRef& p : peers_) releaseHolds(*p);
}

// The range is tested on the 64-bit value before narrowing. A stored 70000 would otherwise wrap to
// 4464 and look valid; here it gives the default port, as does a missing value.
uint16_t ControlServer::portFrom(const std::optional<int64_t>& stored) {
  if (stored && *stored >= 1024 && *stored <= 65535) return uint16_t(*stored);
  return kDefaultPort;
}

QString ControlServer::makeToken() {
  QString out;
  out.reserve(kTokenLength);
  // 32 letters: the low five bits of a byte pick one without bias.
  for (int i = 0; i < kTokenLength; ++i) out.append(kAlphabet.at(randomByte() & 31));
  return out;
}

// Compares in time that does not depend on where the first difference lies, so timing does not
// reveal how much of a guess was right. Only a length mismatch returns early.
bool ControlServer::tokenMatches(const QString& expected, const QString& given) {
  // Without this, an unset token would equal an empty one sent by a client.
  if (expected.isEmpty()) return false;
  const QByteArray a = expected.toUtf8();
  const QByteArray b = given.toUtf8();
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Finds the user behind a loopback connection from the text of /proc/net/tcp. The table has a row
// for each end of the connection, so the peer's local port must be matched in the local column;
// swapping the two would find this server's own row. Returns nothing when no row matches.
std::optional<uid_t> ControlServer::connectionOwner(const QByteArray& procNetTcp, uint16_t peerPort,
                                                    uint16_t serverPort) {
  // The peer's row: its local end is 127.0.0.1:peerPort, its remote end our port.
  const QByteArray local = QByteArray("0100007F:") + QByteArray::number(peerPort, 16).toUpper().rightJustified(4, '0');
  const QByteArray remote =
      QByteArray("0100007F:") + QByteArray::number(serverPort, 16).toUpper().rightJustified(4, '0');
  for (const QByteArray& line : procNetTcp.split('\n')) {
    // simplified() strips the leading blanks and folds runs of spaces, which keeps the column
    // indexes fixed. The heading fails the address match and the empty last line fails the size
    // test.
    const QList<QByteArray> f = line.simplified().split(' ');
    // sl local rem st queues timer retrnsmt uid ...
    if (f.size() < 8 || f[1].toUpper() != local || f[2].toUpper() != remote) continue;
    bool ok = false;
    const qulonglong uid = f[7].toULongLong(&ok);
    if (ok && uid <= 0xFFFFFFFFull) return uid_t(uid);
  }
  return std::nullopt;
}

// Looks for an Origin header, which browsers add to WebSocket requests. Header names are compared
// without regard to case, and the search ends at the first blank line.
bool ControlServer::hasOriginHeader(const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) break;
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == "origin") return true;
  }
  return false;
}

// Gives a JSON string or number as text; booleans, null, arrays and objects give nothing. Whole
// numbers print without a fraction or exponent, so 42.0 becomes "42".
std::optional<QString> ControlServer::textMember(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) {
    const double d = v.toDouble();
    // The bound is 2^53, below which a double holds every whole number exactly and the cast to
    // qint64 cannot overflow. Anything else is printed with 17 digits, enough to read back the
    // same double.
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.007199254740992e15)
      return QString::number(qint64(d));
    return QString::number(d, 'g', 17);
  }
  return std::nullopt;
}

void ControlServer::setEnabled(bool on) {
  if (enabled_ == on) return;
  // Set before the signal goes out, so a slot that calls back with the same value returns at once
  // instead of looping.
  enabled_ = on;
  emit enabledChanged();
  (void)writeSetting(*defaults_, keys::controlEnabled, on);
  if (on) start();
  else stop();
}

// Returns false only for a port outside 1024 to 65535, leaving everything as it was. The current
// port counts as success without a restart; a new one while enabled drops all clients, because
// stop runs before start.
bool ControlServer::setPort(int port) {
  if (port < 1024 || port > 65535) return false;
  if (port_ == uint16_t(port)) return true;
  port_ = uint16_t(port);
  (void)writeSetting(*defaults_, keys::controlPort, port);
  emit portChanged();
  if (enabled_) {
    stop();
    start();
  }
  return true;
}

void ControlServer::setAllowLive(bool on) {
  if (allowLive_ == on) return;
  allowLive_ = on;
  emit allowLiveChanged();
  (void)writeSetting(*defaults_, keys::controlLive, on);
  const QJsonObject message{{QStringLiteral("op"), QStringLiteral("permissions")},
                            {QStringLiteral("permissions"), QJsonObject{{QStringLiteral("live"), on}}}};
  // Loops over a copy, so a change to peers_ during a send cannot invalidate the iteration, and
  // the copied references keep each peer alive. Clients that are not ready are skipped.
  for (const PeerRef& p : std::vector<PeerRef>(peers_))
    if (p->ready) send(message, *p);
}

void ControlServer::setListening(bool on) {
  if (listening_ == on) return;
  listening_ = on;
  emit listeningChanged();
}

void ControlServer::setError(const std::optional<QString>& text) {
  if (error_ == text) return;
  error_ = text;
  emit errorChanged();
}

// Makes sure a token exists before listening, asking the keychain directly and waiting for its
// answer. A token already in memory wins.
void ControlServer::settleToken() {
  if (!token_.isEmpty()) return;
  takeStoredToken(keychainLookup(kTokenKey));
}

// Three outcomes: a stored token of sufficient length is used; a successful answer with none, or
// one too short, makes a new token and stores it; a failed lookup makes one for this run only.
void ControlServer::takeStoredToken(const ::pellavo::Result<std::optional<QString>>& stored) {
  if (stored.ok() && stored.value() && stored.value()->size() >= kMinStoredToken) {
    token_ = *stored.value();
  } else {
    token_ = makeToken();
    // A keychain that could not answer (locked, refused, timed out) may still
    // hold the token the plug-ins were given: this run uses a fresh one and
    // the stored one stays.
    if (stored.ok()) keychainWrite(token_, kTokenKey);
  }
  emit tokenChanged();
}

// Does nothing if a listener exists, including one whose listen failed, or while sw is unset. The
// token is settled before the port opens, so no client can arrive while it is still empty.
void ControlServer::start() {
  if (listener_ || !sw) return;
  settleToken();
  setError(std::nullopt);
  auto* listener = new QTcpServer(this);
  // This server never listens itself. checkHead hands it sockets that passed the checks, and it
  // performs only the WebSocket handshake.
  upgrader_ = new QWebSocketServer(QStringLiteral("Pellavo"), QWebSocketServer::NonSecureMode, this);
  upgrader_->setHandshakeTimeout(int(kHelloSeconds * 1000));
  connect(upgrader_, &QWebSocketServer::newConnection, this, [this] {
    while (upgrader_ && upgrader_->hasPendingConnections()) acceptWebSocket(upgrader_->nextPendingConnection());
  });
  connect(listener, &QTcpServer::newConnection, this, &ControlServer::acceptTcp);
  listener_ = listener;
  // Port 0 lets the system choose a free port.
  if (!listener->listen(QHostAddress(QStringLiteral("127.0.0.1")), anyFreePort ? 0 : port_)) {
    const QString why = listener->errorString();
    // Kept until stop: turning the switch off and on retries.
    setError(listener->serverError() == QAbstractSocket::AddressInUseError
                 ? localized("%lld numaralı kapıyı başka bir program kullanıyor.", qint64(port_))
                 : why);
    logLine(QStringLiteral("[api] dinlenemedi: ") + why);
    return;
  }
  // port_ must hold the port really in use, since acceptTcp also uses it to find the peer's row in
  // the connection table.
  if (anyFreePort && port_ != listener->serverPort()) {
    port_ = listener->serverPort();
    emit portChanged();
  }
  setListening(true);
  logLine(QStringLiteral("[api] dinleniyor: ws://127.0.0.1:%1").arg(port_));
  timer_ = new QTimer(this);
  timer_->setInterval(200);
  connect(timer_, &QTimer::timeout, this, [this] { pushEvents(false); });
  timer_->start();
}

// Starts without blocking on the keychain. startWanted_ records that a start is still desired and
// tokenAsked_ that a lookup is under way, so repeated calls share one lookup. A stop in between
// clears only the wish: the answer still supplies the token, but nothing starts.
void ControlServer::startOnceTokenRead() {
  if (listener_ || !sw) return;
  if (!token_.isEmpty()) return start();
  startWanted_ = true;
  if (tokenAsked_) return;  // the answer already asked for starts it
  tokenAsked_ = true;
  logLine(QStringLiteral("[api] dinlemek için anahtarın anahtarlıktan okunması bekleniyor"));
  // The callback holds only a weak reference to alive_, so it does not extend the server's life;
  // it is tested on the main thread before any member is touched.
  keychainLookupInBackground(kTokenKey, [this, alive = std::weak_ptr<bool>(alive_)](::pellavo::Result<std::optional<QString>> stored) {
    onMain([this, alive, stored = std::move(stored)] {
      if (alive.expired()) return;
      tokenAsked_ = false;
      // A renewal or a start on this thread came first: what it made is newer.
      if (token_.isEmpty()) takeStoredToken(stored);
      if (std::exchange(startWanted_, false)) start();
    });
  });
}

void ControlServer::stop() {
  startWanted_ = false;
  delete timer_;
  timer_ = nullptr;
  if (listener_) {
    // Sockets still waiting for their full request head are children of the listener and are
    // deleted with it. Those handed over were given a new parent and are closed through their
    // peers instead.
    listener_->close();
    listener_->deleteLater();
    listener_ = nullptr;
  }
  if (upgrader_) {
    upgrader_->deleteLater();
    upgrader_ = nullptr;
  }
  // The list is emptied before anything is closed, so code reached during the teardown finds no
  // clients left.
  const std::vector<PeerRef> gone = std::move(peers_);
  peers_.clear();
  for (const PeerRef& p : gone) {
    closeConnection(*p);
    releaseHolds(*p);
  }
  syncClients();
  setListening(false);
}

// Replaces the token and cuts off every client admitted so far, while the listener keeps running.
// The new token is in place before the connections close, so a client that returns is measured
// against it.
void ControlServer::renewToken() {
  token_ = makeToken();
  keychainWrite(token_, kTokenKey);
  emit tokenChanged();
  const std::vector<PeerRef> gone = std::move(peers_);
  peers_.clear();
  for (const PeerRef& p : gone) {
    closeConnection(*p);
    // A tool cut off by the renewal must not leave a moment held on air.
    releaseHolds(*p);
  }
  syncClients();
  if (relink) relink();
}

void ControlServer::acceptTcp() {
  while (listener_ && listener_->hasPendingConnections()) {
    QTcpSocket* socket = listener_->nextPendingConnection();
    if (!socket) break;
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Another user's process must not drive this user's studio; when the row
    // cannot be found the token remains the guard.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (table.open(QIODevice::ReadOnly)) {
      const auto owner = connectionOwner(table.readAll(), socket->peerPort(), port_);
      if (owner && *owner != ::geteuid()) {
        refusalLog_.refused(socket->peerAddress(), QStringLiteral("[api] başka kullanıcının bağlantısı reddedildi"));
        socket->abort();
        socket->deleteLater();
        continue;
      }
    }
    // Limits how long a connection may take to send its head. The timer is a child of the socket,
    // so it dies with it.
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    deadline->start(int(kHelloSeconds * 1000));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { checkHead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
    // The head may have arrived before readyRead was connected, in which case no further signal
    // would announce it.
    checkHead(socket);
  }
}

// Runs on each arrival of data until the head is complete, then refuses the connection or passes
// it to the WebSocket layer.
void ControlServer::checkHead(QTcpSocket* socket) {
  if (socket->property("handedOver").toBool()) return;
  // Peeking leaves the bytes in the socket, because the upgrader has to read the same request
  // itself. The one extra byte tells a head that just fills the limit from one that exceeds it.
  const QByteArray head = socket->peek(kMaxHeadBytes + 1);
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() > kMaxHeadBytes) {
      socket->abort();
      socket->deleteLater();
    }
    return;
  }
  // The two extra bytes keep the line ending of the last header.
  if (hasOriginHeader(head.left(end + 2))) {
    refusalLog_.refused(socket->peerAddress(),
                        QStringLiteral("[api] tarayıcıdan (Origin başlıklı) gelen bağlantı reddedildi"));
    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    return;
  }
  // Past the waiting limit a newcomer is told to come back, in HTTP, before
  // it takes a place; the ones waiting keep theirs.
  const auto waiting = std::count_if(peers_.begin(), peers_.end(), [](const PeerRef& p) { return !p->ready; });
  if (waiting >= kMostUnready) {
    refusalLog_.refused(socket->peerAddress(),
                        QStringLiteral("[api] bağlantı reddedildi: merhaba bekleyen çok fazla bağlantı var"));
    socket->write("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 2\r\nContent-Length: 0\r\n"
                  "Connection: close\r\n\r\n");
    socket->disconnectFromHost();
    return;
  }
  // From here the WebSocket layer owns its life; closing the listener must not delete it.
  socket->setProperty("handedOver", true);
  // Removes this server's readyRead and disconnected slots, so it no longer competes with the
  // WebSocket layer for the socket.
  socket->disconnect(this);
  // The head deadline has to go, or it would abort a working connection once its time ran out.
  for (QTimer* t : socket->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) delete t;
  socket->setParent(this);
  if (upgrader_) upgrader_->handleConnection(socket);
  else socket->deleteLater();
}

void ControlServer::acceptWebSocket(QWebSocket* socket) {
  if (!socket) return;
  socket->setParent(this);
  socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
  std::vector<PeerRef> unready;
  // peers_ is in order of arrival, so the front of this list is the client that has waited
  // longest, and that one gives way.
  for (const PeerRef& p : peers_)
    if (!p->ready) unready.push_back(p);
  // Only connections that passed the check together get here past the limit.
  if (int(unready.size()) >= kMostUnready)
    refuse(unready.front(), QStringLiteral("too many connections waiting"));

  auto peer = std::make_shared<Peer>();
  peer->conn = socket;
  // A unique name per connection, under which its held moments are released when it goes.
  peer->holder = QStringLiteral("api:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char(':');
  peers_.push_back(peer);
  // The slots below keep a weak reference, so a connected signal does not keep a removed peer
  // alive.
  const std::weak_ptr<Peer> weak = peer;
  auto handle = [this, weak](const QByteArray& bytes) {
    const PeerRef p = weak.lock();
    // A peer may still be referenced elsewhere after leaving peers_; its late messages are dropped
    // here.
    if (!p || bytes.isEmpty() || std::find(peers_.begin(), peers_.end(), p) == peers_.end()) return;
    handleMessage(bytes, p);
  };
  connect(socket, &QWebSocket::textMessageReceived, this, [handle](const QString& t) { handle(t.toUtf8()); });
  connect(socket, &QWebSocket::binaryMessageReceived, this, handle);
  connect(socket, &QWebSocket::disconnected, this, [this, weak] {
    if (const PeerRef p = weak.lock()) dropPeer(p);
  });
  // A second deadline, for clients that completed the upgrade but never became ready. By then the
  // peer may be gone, which the weak reference detects.
  QTimer::singleShot(int(helloSeconds * 1000), this, [this, weak] {
    const PeerRef p = weak.lock();
    if (p && !p->ready && !p->dropPending) refuse(p, QStringLiteral("no hello"));
  });
}

// Turns a client away with a proper close frame carrying the reason, unlike closeConnection, which
// cuts at once. The peer is taken by value so that it survives its removal from peers_.
void ControlServer::refuse(PeerRef peer, const QString& reason) {
  const auto it = std::find(peers_.begin(), peers_.end(), peer);
  if (it == peers_.end()) return;
  peers_.erase(it);
  syncClients();
  releaseHolds(*peer);
  QWebSocket* conn = peer->conn;
  if (!conn) return;
  // Keeps dropPeer from running when the close completes; the bookkeeping is already done above.
  conn->disconnect(this);
  connect(conn, &QWebSocket::disconnected, conn, &QObject::deleteLater);
  conn->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
  // A client that never answers the close frame is not waited for.
  QTimer::singleShot(int(kCloseSeconds * 1000), conn, [conn] {
    conn->abort();
    conn->deleteLater();
  });
}

// Handles a connection that ended by itself. A peer already removed is ignored, so its cleanup
// does not run twice.
void ControlServer::dropPeer(PeerRef peer) {
  const auto it = std::find(peers_.begin(), peers_.end(), peer);
  if (it == peers_.end()) return;
  peers_.erase(it);
  closeConnection(*peer);
  syncClients();
  if (peer->ready) logLine(QStringLiteral("[api] ayrıldı: ") + peer->name);
  releaseHolds(*peer);
}

void ControlServer::closeConnection(const Peer& peer) {
  QWebSocket* conn = peer.conn;
  if (!conn) return;
  // Its own signals would find the client gone already; nothing more to hear.
  conn->disconnect(this);
  conn->abort();
  // Deletion is deferred because this can run inside one of the socket's own signals.
  conn->deleteLater();
}

void ControlServer::releaseHolds(const Peer& peer) {
  if (RemoteServices* s = remote_.services()) s->releaseHolder(peer.holder, MediaClock::now());
}

// Rebuilds the visible client names, counting only ready ones, and signals only on a change. Call
// it after peers_ has been altered; a refused client that never became ready causes no signal.
void ControlServer::syncClients() {
  QStringList names;
  for (const PeerRef& p : peers_)
    if (p->ready) names << p->name;
  if (names == clients_) return;
  clients_ = names;
  emit clientsChanged();
}

void ControlServer::send(const QJsonObject& object, const Peer& peer) {
  if (!peer.conn) return;
  peer.conn->sendTextMessage(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// Reuses the last catalog while it is at most 1 old by MediaClock: built at 10.0, it is returned
// at 10.8 and rebuilt at 11.2. Passing force rebuilds it regardless and restarts that period.
RemoteCatalog ControlServer::cachedCatalog(bool force) {
  const double now = MediaClock::now();
  if (force || now - catalogAt_ > 1) {
    catalog_ = remote_.buildCatalog();
    catalogAt_ = now;
  }
  return catalog_;
}

}  // namespace pellavo
