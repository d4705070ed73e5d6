// The phone server's life: its stored settings and code, the listener with
// its announcement, the peers from accept to drop, and the paired devices.

#include "control/remote/RemotePeer.h"

#include "net/advertise/AvahiAdvertiser.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "platform/keychain/Keychain.h"
#include "platform/media/PictureScaler.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QChildEvent>
#include <QJsonArray>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslServer>
#include <QTimer>
#include <QUuid>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace pellavo {

namespace {

const QString kCodeKey = QStringLiteral("remote.code");
constexpr size_t kMostKnown = 8;
constexpr qint64 kMostBytesPerRead = 65536;
// "seen" is stored as seconds since 2001-01-01 00:00 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

bool isTlsError(QAbstractSocket::SocketError error) {
  return error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInternalError ||
         error == QAbstractSocket::SslInvalidUserDataError;
}

// The fatal alert the TLS layer sent on a socket, kept for the log line.
const char* const kAlertProperty = "pellavo.tlsAlert";
const char* const kRefusedProperty = "pellavo.refused";

// A wrong code shows as a record that does not decrypt (the keys differ), a
// wrong identity as an unknown one.
bool meansWrongCode(QSsl::AlertType alert) {
  return alert == QSsl::AlertType::BadRecordMac || alert == QSsl::AlertType::DecryptError ||
         alert == QSsl::AlertType::UnknownPskIdentity;
}

std::vector<RemoteServer::Known> knownFromJson(const QJsonArray& array) {
  std::vector<RemoteServer::Known> out;
  for (const QJsonValue& v : array) {
    const QJsonObject o = v.toObject();
    if (!v.isObject() || !o.value(QLatin1String("name")).isString() || !o.value(QLatin1String("seen")).isDouble())
      return {};
    const double seen = o.value(QLatin1String("seen")).toDouble() + kReferenceDateOffset;
    out.push_back({o.value(QLatin1String("name")).toString(),
                   QDateTime::fromMSecsSinceEpoch(qint64(seen * 1000.0), Qt::UTC)});
  }
  return out;
}

// Qt's server stops taking connections while handshakes in progress fill its
// queue, and takes them again only when one of them times out: a flood that
// closes its connections, or has them refused or dropped, leaves it deaf until
// a restart. Every socket of its own that goes lets it take the next one.
class RemoteSslServer final : public QSslServer {
 public:
  using QSslServer::QSslServer;

 protected:
  void childEvent(QChildEvent* event) override {
    QSslServer::childEvent(event);
    if (event->removed() && isListening()) resumeAccepting();
  }
};

}  // namespace

RemoteServer::RemoteServer(RemoteServices* services, Defaults& defaults, QObject* parent)
    : QObject(parent), services_(services), defaults_(&defaults) {
  loadStored();
}

RemoteServer::~RemoteServer() {
  // The moments the phones hold must not outlive the server.
  for (const PeerRef& p : peers_) releaseHolds(*p);
}

Switcher* RemoteServer::studio() const { return services_ ? services_->switcher() : nullptr; }

void RemoteServer::loadStored() {
  enabled_ = readSetting(*defaults_, keys::remoteEnabled);
  everPaired_ = readSetting(*defaults_, keys::remotePaired);
  inviteHidden_ = readSetting(*defaults_, keys::deckInviteHidden);
  known_ = knownFromJson(readSetting(*defaults_, keys::remoteKnown));
}

// At the first use, not at the server's making during the start: a locked
// keychain must not hold the window back for a code no phone has asked for.
void RemoteServer::settleCode() const {
  if (codeRead_) return;
  takeStoredCode(keychainLookup(kCodeKey));
}

void RemoteServer::takeStoredCode(const Result<std::optional<QString>>& stored) const {
  codeRead_ = true;
  if (stored.ok() && stored.value() && normalizeCode(*stored.value()).size() == 10) {
    code_ = *stored.value();
    return;
  }
  code_ = makeCode();
  // A keychain that could not answer (locked, refused) may still hold the
  // phones' code: this run uses a fresh one and the stored one stays. The
  // fresh one is stored once a phone may use it: a keyring prompt at every
  // start, before anyone asked for the remote, is a prompt for nothing.
  codeUnsaved_ = stored.ok();
}

void RemoteServer::setEnabled(bool on) {
  assign(enabled_, on, &RemoteServer::enabledChanged);
  (void)writeSetting(*defaults_, keys::remoteEnabled, on);
  if (on) startListening();
  else stopListening();
}

void RemoteServer::setInviteHidden(bool hidden) {
  assign(inviteHidden_, hidden, &RemoteServer::inviteHiddenChanged);
  (void)writeSetting(*defaults_, keys::deckInviteHidden, hidden);
}

void RemoteServer::setAdvertiser(std::unique_ptr<net::ServiceAdvertiser> advertiser) {
  if (advertiser_) advertiser_->withdraw();
  advertiser_ = std::move(advertiser);
}

uint16_t RemoteServer::port() const { return listener_ ? listener_->serverPort() : 0; }

void RemoteServer::startListening() {
  if (listener_) return;
  const TlsParameters tls = tlsParameters(code());
  QSslServer* server = new RemoteSslServer(this);
  server->setSslConfiguration(tls.ssl);
  // A connection that never finishes its handshake goes as a silent one does.
  server->setHandshakeTimeout(int(kHelloSeconds * 1000));
  if (!server->listen(listenAddress, 0)) {
    const QString why = server->errorString();
    delete server;
    assign(error_, std::optional<QString>(why), &RemoteServer::errorChanged);
    logLine(QStringLiteral("[kumanda] başlatılamadı: ") + why);
    return;
  }
  listener_ = server;
  key_ = tls.key;
  if (std::exchange(codeUnsaved_, false)) keychainStoreInBackground(code_, kCodeKey);
  // Only the studio's identity gets the key; any other leaves it empty and the handshake fails.
  connect(server, &QSslServer::preSharedKeyAuthenticationRequired, this,
          [this, identity = tls.identity](QSslSocket*, QSslPreSharedKeyAuthenticator* auth) {
            if (auth->identity() == identity) auth->setPreSharedKey(key_);
          });
  connect(server, &QSslServer::alertSent, this,
          [](QSslSocket* socket, QSsl::AlertLevel level, QSsl::AlertType type, const QString&) {
            if (level == QSsl::AlertLevel::Fatal) socket->setProperty(kAlertProperty, int(type));
          });
  // Before the socket's own signals: a hello the layer refuses outright
  // fails before the handshake is reported as started.
  connect(server, &QSslServer::errorOccurred, this, [this](QSslSocket* socket, QAbstractSocket::SocketError e) {
    if (isTlsError(e)) handshakeFailed(socket);
  });
  connect(server, &QSslServer::startedEncryptionHandshake, this, &RemoteServer::accept);
  // The peers already hold their sockets; the server's queue is only emptied,
  // or it would stop accepting once full.
  connect(server, &QTcpServer::pendingConnectionAvailable, this, [server] {
    while (server->hasPendingConnections()) server->nextPendingConnection();
  });
  connect(server, &QTcpServer::acceptError, this, [this, server](QAbstractSocket::SocketError) {
    if (server != listener_) return;
    const QString why = server->errorString();
    assign(listening_, false, &RemoteServer::listeningChanged);
    assign(error_, std::optional<QString>(why), &RemoteServer::errorChanged);
    logLine(QStringLiteral("[kumanda] dinlenemedi: ") + why);
  });

  if (!advertiser_) advertiser_ = std::make_unique<net::AvahiAdvertiser>();
  advertiser_->advertise(hostName(), QString::fromLatin1(kServiceType), server->serverPort(), [](const QString& why) {
    logLine(QStringLiteral("[kumanda] ağda duyurulamadı: ") + why);
  });

  assign(listening_, true, &RemoteServer::listeningChanged);
  assign(error_, std::optional<QString>(), &RemoteServer::errorChanged);
  logLine("[kumanda] dinleniyor");

  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] {
    checkHelloTimers();
    pushUpdates(false);
  });
  timer_->start();
}

void RemoteServer::startListeningOnceCodeRead() {
  if (listener_) return;
  if (codeRead_) return startListening();
  startWanted_ = true;
  if (codeAsked_) return;  // the answer already asked for starts it
  codeAsked_ = true;
  logLine(QStringLiteral("[kumanda] dinlemek için eşleşme kodunun anahtarlıktan okunması bekleniyor"));
  keychainLookupInBackground(kCodeKey, [this, alive = std::weak_ptr<bool>(alive_)](Result<std::optional<QString>> stored) {
    onMain([this, alive, stored = std::move(stored)] {
      if (alive.expired()) return;
      codeAsked_ = false;
      // The pairing sheet read it on this thread meanwhile, or a renewal made one: that is newer.
      if (!codeRead_) {
        takeStoredCode(stored);
        emit codeChanged();
      }
      if (std::exchange(startWanted_, false)) startListening();
    });
  });
}

void RemoteServer::stopListening() {
  startWanted_ = false;
  delete std::exchange(timer_, nullptr);
  if (advertiser_) advertiser_->withdraw();
  QSslServer* server = std::exchange(listener_, nullptr);
  if (server) server->close();
  key_.clear();
  // The list is emptied first: a socket's own signals during the abort find nobody.
  const std::vector<PeerRef> closing = std::exchange(peers_, {});
  for (const PeerRef& p : closing) {
    if (p->conn) {
      disconnect(p->conn, nullptr, this, nullptr);
      p->conn->abort();
    }
    if (p->ready) remember(p->name);
    // A phone cut off here must not leave a moment held on air.
    releaseHolds(*p);
  }
  if (server) server->deleteLater();  // its sockets go with it
  syncPeerFields();
  assign(listening_, false, &RemoteServer::listeningChanged);
}

void RemoteServer::renewCode() {
  setCode(makeCode());
  codeUnsaved_ = false;
  keychainStoreInBackground(code_, kCodeKey);
  // The only revocation there is: every connection is cut and every phone
  // forgotten (after the stop, which would remember the connected ones), so
  // phones of the old code must pair again.
  if (enabled_) stopListening();
  if (!known_.empty()) {
    known_.clear();
    emit knownChanged();
  }
  saveKnown();
  if (enabled_) startListening();
}

void RemoteServer::setCode(const QString& code) {
  settleCode();
  assign(code_, code, &RemoteServer::codeChanged);
}

void RemoteServer::accept(QSslSocket* socket) {
  if (socket->property(kRefusedProperty).toBool() || socket->state() != QAbstractSocket::ConnectedState) return;
  auto peer = std::make_shared<Peer>();
  peer->conn = socket;
  peer->address = socket->peerAddress();
  peer->name = localized("Cihaz");
  peer->holder = QStringLiteral("kumanda:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                 QLatin1Char(':');
  peer->accepted = MediaClock::now();
  peers_.push_back(peer);
  assign(connecting_, true, &RemoteServer::connectingChanged);

  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  const int idle = 10;
  (void)::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);

  const std::weak_ptr<Peer> weak = peer;
  connect(socket, &QSslSocket::readyRead, this, [this, weak] { received(weak); });
  // A refused handshake is the listener's to report, as it is for the ones refused before this.
  connect(socket, &QSslSocket::errorOccurred, this, [this, weak](QAbstractSocket::SocketError e) {
    if (const PeerRef p = weak.lock(); p && !isTlsError(e)) dropPeer(p);
  });
  connect(socket, &QSslSocket::disconnected, this, [this, weak] {
    if (const PeerRef p = weak.lock()) dropPeer(p);
  });

  // A flood of half-open connections must not hold the process: past the
  // limit the oldest connection that has not said hello goes.
  int unready = 0;
  for (const PeerRef& p : peers_) unready += p->ready ? 0 : 1;
  if (unready > kMostUnready) {
    const auto oldest = std::find_if(peers_.begin(), peers_.end(), [](const PeerRef& p) { return !p->ready; });
    dropPeer(*oldest);
  }
}

void RemoteServer::handshakeFailed(QSslSocket* socket) {
  if (socket->property(kRefusedProperty).toBool()) return;
  socket->setProperty(kRefusedProperty, true);
  const QVariant sent = socket->property(kAlertProperty);
  const auto alert = sent.isValid() ? std::optional(QSsl::AlertType(sent.toInt())) : std::nullopt;
  if (alert && meansWrongCode(*alert)) {
    ++refusals_;
    emit refusalsChanged();
    refusalLog_.refused(socket->peerAddress(), QStringLiteral("[kumanda] bağlantı reddedildi: kod tutmuyor"));
  } else if (alert == QSsl::AlertType::ProtocolVersion) {
    refusalLog_.refused(socket->peerAddress(),
                        QStringLiteral("[kumanda] bağlantı reddedildi: desteklenmeyen TLS sürümü (yalnızca TLS 1.2)"));
  } else {
    refusalLog_.refused(socket->peerAddress(),
                        QStringLiteral("[kumanda] bağlantı reddedildi: TLS el sıkışması olmadı (") +
                            socket->errorString() + QLatin1Char(')'));
  }
  const auto it = std::find_if(peers_.begin(), peers_.end(), [&](const PeerRef& p) { return p->conn == socket; });
  if (it == peers_.end()) return;
  const PeerRef peer = *it;
  peers_.erase(it);
  // No abort here: the TLS layer sends its alert and closes once this
  // signal returns, so the phone learns why instead of seeing a dropped line.
  disconnect(socket, nullptr, this, nullptr);
  socket->deleteLater();
  syncPeerFields();
  releaseHolds(*peer);
}

void RemoteServer::received(const std::weak_ptr<Peer>& weak) {
  const PeerRef peer = weak.lock();
  const auto present = [&] { return std::find(peers_.begin(), peers_.end(), peer) != peers_.end(); };
  while (peer && present() && peer->conn) {
    const QByteArray bytes = peer->conn->read(kMostBytesPerRead);
    if (bytes.isEmpty()) return;
    for (const RemoteMessage& message : peer->lines.append(bytes)) {
      handleMessage(message, peer);
      if (!present()) return;
    }
  }
}

void RemoteServer::dropPeer(PeerRef peer, const char* why) {
  const auto it = std::find(peers_.begin(), peers_.end(), peer);
  if (it == peers_.end()) return;
  if (!peer->ready) refusalLog_.refused(peer->address, QString::fromUtf8(why));
  peers_.erase(it);
  if (QSslSocket* socket = peer->conn) {
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
  }
  syncPeerFields();
  if (peer->ready) {
    logLine(QStringLiteral("[kumanda] ayrıldı: ") + peer->name);
    remember(peer->name);
  }
  releaseHolds(*peer);
}

void RemoteServer::releaseHolds(const Peer& peer) {
  if (services_) services_->releaseHolder(peer.holder, MediaClock::now());
}

void RemoteServer::helloTimedOut(const PeerRef& peer) {
  if (std::find(peers_.begin(), peers_.end(), peer) == peers_.end() || peer->ready) return;
  const bool encrypted = peer->conn && peer->conn->isEncrypted();
  dropPeer(peer, encrypted ? "[kumanda] bağlantı kapatıldı: şifreli kanal kuruldu, merhaba gelmedi"
                           : "[kumanda] bağlantı kapatıldı: el sıkışma tamamlanmadı");
}

void RemoteServer::checkHelloTimers() {
  // Read on the media clock, so tests move it instead of waiting.
  const double now = MediaClock::now();
  std::vector<PeerRef> late;
  for (const PeerRef& p : peers_)
    if (!p->ready && now - p->accepted >= kHelloSeconds) late.push_back(p);
  for (const PeerRef& p : late) helloTimedOut(p);
}

void RemoteServer::syncPeerFields() {
  QStringList names;
  bool unready = false;
  for (const PeerRef& p : peers_) {
    if (p->ready) names << p->name;
    else unready = true;
  }
  assign(devices_, names, &RemoteServer::devicesChanged);
  assign(connecting_, unready, &RemoteServer::connectingChanged);
}

void RemoteServer::remember(const QString& name) {
  known_.erase(std::remove_if(known_.begin(), known_.end(), [&](const Known& k) { return k.name == name; }),
               known_.end());
  known_.insert(known_.begin(), Known{name, QDateTime::currentDateTimeUtc()});
  if (known_.size() > kMostKnown) known_.resize(kMostKnown);
  emit knownChanged();
  saveKnown();
}

void RemoteServer::saveKnown() {
  QJsonArray array;
  for (const Known& k : known_)
    array.append(QJsonObject{{QStringLiteral("name"), k.name},
                             {QStringLiteral("seen"), double(k.seen.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset}});
  if (!writeSetting(*defaults_, keys::remoteKnown, array)) removeSetting(*defaults_, keys::remoteKnown);
}

void RemoteServer::noteJoin(const QString& name) {
  assign(connecting_, false, &RemoteServer::connectingChanged);
  const bool isNew = std::none_of(known_.begin(), known_.end(), [&](const Known& k) { return k.name == name; });
  assign(lastJoinedNew_, isNew, &RemoteServer::lastJoinedNewChanged);
  remember(name);
  assign(lastJoined_, name, &RemoteServer::lastJoinedChanged);
  ++joins_;
  emit joinsChanged();
  devices_.append(name);
  emit devicesChanged();
}

void RemoteServer::noteLeave(const QString& name) {
  if (devices_.removeAll(name) > 0) emit devicesChanged();
  remember(name);
}

void RemoteServer::noteConnecting(bool on) { assign(connecting_, on, &RemoteServer::connectingChanged); }

void RemoteServer::noteRefusal() {
  assign(connecting_, false, &RemoteServer::connectingChanged);
  ++refusals_;
  emit refusalsChanged();
}

}  // namespace pellavo
