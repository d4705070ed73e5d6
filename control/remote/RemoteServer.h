#pragma once
// The studio's end of the companion phone app, and the remote-control model
// that both outside controllers share.
//
// The model: the catalogue of what can be pressed or turned, the snapshot of
// what is on, and the executor of actions, knob turns, platform switches and
// stream settings (the local control API is another transport over it).
//
// The phone server: a pairing code kept in the keychain, from which both ends
// derive a TLS pre-shared key, so a phone with the wrong code never finishes
// the handshake; a listener announced on the local network; the phones that
// connected ("peers"), their newline-delimited JSON messages and the pushes
// of what changed every 0.1 s. Main thread only.

#include "control/remote/RemoteMessage.h"
#include "control/remote/RemoteRecords.h"
#include "control/remote/RemoteServices.h"
#include "net/refusals/RefusalLog.h"
#include "support/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSslServer;
class QSslSocket;
class QTimer;

namespace pellavo {

class Defaults;
class PictureScaler;
class Switcher;
namespace net {
class ServiceAdvertiser;
}

class RemoteServer : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
  Q_PROPERTY(QStringList devices READ devices NOTIFY devicesChanged)
  Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
  Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
  Q_PROPERTY(int joins READ joins NOTIFY joinsChanged)
  Q_PROPERTY(QString lastJoined READ lastJoined NOTIFY lastJoinedChanged)
  Q_PROPERTY(int refusals READ refusals NOTIFY refusalsChanged)
  Q_PROPERTY(bool lastJoinedNew READ lastJoinedNew NOTIFY lastJoinedNewChanged)
  Q_PROPERTY(bool everPaired READ everPaired NOTIFY everPairedChanged)
  Q_PROPERTY(bool inviteHidden READ inviteHidden WRITE setInviteHidden NOTIFY inviteHiddenChanged)

 public:
  // ---- Pairing code and secure channel.
  static const QString pairingAlphabet;
  // The message the pre-shared key authenticates; the phone app holds the same 19 bytes.
  static constexpr char kProtocolLabel[] = "pellavo-kumanda-psk";
  static constexpr char kIdentity[] = "pellavo";
  static constexpr char kServiceType[] = "_pellavo-remote._tcp";

  static QString makeCode();
  static QString normalizeCode(const QString& text);
  static QString displayCode(const QString& code);
  struct TlsParameters {
    QByteArray identity;
    QByteArray key;  // 32 bytes; a secret like the code itself
    QSslConfiguration ssl;
    int keepAliveIdleSeconds = 10;
    bool noDelay = true;
  };
  static TlsParameters tlsParameters(const QString& code);

  struct Known {
    QString name;
    QDateTime seen;
    bool operator==(const Known&) const = default;
  };

  // `defaults` holds the pairings and the remote's settings.
  explicit RemoteServer(RemoteServices* services, Defaults& defaults, QObject* parent = nullptr);
  ~RemoteServer() override;

  // The studio's is one of its models; the application gives it its services.
  void setServices(RemoteServices* services) { services_ = services; }
  RemoteServices* services() const { return services_; }
  Defaults& defaults() const { return *defaults_; }
  // The studio, set by the start task; the model offers nothing without it.
  QPointer<Switcher> sw;

  // ---- Settings and observed state.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool inviteHidden() const { return inviteHidden_; }
  void setInviteHidden(bool hidden);
  // Never logged or shown outside the pairing sheet.
  QString code() const {
    settleCode();
    return code_;
  }
  QStringList devices() const { return devices_; }
  std::optional<QString> error() const { return error_; }
  bool listening() const { return listening_; }
  bool connecting() const { return connecting_; }
  int joins() const { return joins_; }
  QString lastJoined() const { return lastJoined_; }
  int refusals() const { return refusals_; }
  const std::vector<Known>& known() const { return known_; }
  bool lastJoinedNew() const { return lastJoinedNew_; }
  bool everPaired() const { return everPaired_; }
  // Media-clock time of the latest thumbnail a phone asked for; the cameras stay awake while it is recent.
  double lastThumb() const { return lastThumb_; }
  // The listener's port; 0 while none.
  uint16_t port() const;

  // ---- The listener and its peers.
  // Listens at once; a code not yet read is read here, on this thread.
  void startListening();
  // The studio's own start: a code not yet read is read on the keychain's
  // reader thread, and the server listens once it is known, so a locked
  // keychain holds the phones back, not the window. A stop before the answer
  // keeps the server off.
  void startListeningOnceCodeRead();
  void stopListening();
  void renewCode();
  QString pairingURL() const;
  static QString pairingURL(const QString& code, const QString& name);
  void saveKnown();
  void remember(const QString& name);
  void noteJoin(const QString& name);
  void noteLeave(const QString& name);
  void noteRefusal();
  // A phone in the middle of its handshake; observers hear only a change.
  void noteConnecting(bool on);

  // The address the listener binds: every address (the phones are on the
  // local network); tests bind the loopback address.
  QHostAddress listenAddress = QHostAddress::Any;
  // Announces the listener; none makes the Avahi announcer on first listen.
  void setAdvertiser(std::unique_ptr<net::ServiceAdvertiser> advertiser);

  // ---- Messages and pushes.
  void pushUpdates(bool force);
  void press(const RemoteDial& dial);
  std::optional<QByteArray> thumbnail(const QString& id, bool wake);
  std::map<QString, double> levels() const;

  // ---- The model.
  // Called after every action, knob turn and platform switch that reaches the
  // end, after the phones' own push (the control API pushes there).
  std::function<void()> pushHook;

  RemoteCatalog buildCatalog() const;
  RemoteState snapshotState() const;
  // (scene index, layer index) of the program scene's camera layer.
  std::optional<std::pair<int, int>> programCameraLayer() const;

  void perform(const RemoteAction& action);
  void turnDial(const QString& kind, const std::optional<QString>& target, double delta);
  void setPlatform(const QString& platformID, bool on);
  void applyLiveSetting(const QString& id, const std::optional<QString>& text, const std::optional<bool>& flag);

  static QString percentText(double fraction);
  static QString decibelText(double db);
  // This computer's name for the catalogue, the welcome (its "mac" field, named so for the clients that
  // read it) and the announcement; "Linux" when there is none.
  static QString hostName();
  // The first `count` user-perceived characters of the text.
  static QString graphemePrefix(const QString& text, int count);

  static constexpr double kHelloSeconds = 6;
  static constexpr int kMostUnready = 16;
  static constexpr qint64 kMostUnsent = 16 * 1024 * 1024;

 signals:
  void enabledChanged();
  void codeChanged();
  void devicesChanged();
  void errorChanged();
  void listeningChanged();
  void connectingChanged();
  void joinsChanged();
  void lastJoinedChanged();
  void refusalsChanged();
  void knownChanged();
  void lastJoinedNewChanged();
  void everPairedChanged();
  void inviteHiddenChanged();

 private:
  struct Peer;
  using PeerRef = std::shared_ptr<Peer>;

  Switcher* studio() const;
  void push();
  void performChat(const RemoteAction& action);
  bool changeCameraLayer(const RemoteAction& action);

  // Listener and peers.
  void accept(QSslSocket* socket);
  void received(const std::weak_ptr<Peer>& peer);
  // By value: callers may pass an element of `peers_`, which the drop erases.
  // `why` is logged for a peer that had not said hello.
  void dropPeer(PeerRef peer, const char* why = "[kumanda] bağlantı el sıkışmadan kapandı");
  // The TLS layer refused the socket and is sending its alert.
  void handshakeFailed(QSslSocket* socket);
  void helloTimedOut(const PeerRef& peer);
  void checkHelloTimers();
  void syncPeerFields();
  void setCode(const QString& code);
  void loadStored();
  void releaseHolds(const Peer& peer);

  // Messages.
  void handleMessage(const RemoteMessage& message, const PeerRef& peer);
  void hello(const RemoteMessage& message, const PeerRef& peer);
  void sendThumbnails(const QStringList& ids, const PeerRef& peer);
  // False when the peer was dropped meanwhile.
  bool send(const RemoteMessage& message, const PeerRef& peer);

  template <class T, class Signal>
  void assign(T& field, const T& value, Signal signal) {
    if (field == value) return;
    field = value;
    emit(this->*signal)();
  }

  RemoteServices* services_ = nullptr;
  Defaults* defaults_;

  bool enabled_ = false;
  void settleCode() const;
  void takeStoredCode(const Result<std::optional<QString>>& stored) const;
  bool startWanted_ = false;  // asked to listen once the code is read; a stop clears it
  bool codeAsked_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  mutable bool codeRead_ = false;
  mutable QString code_;
  mutable bool codeUnsaved_ = false;  // made this run, not yet in the keychain
  QStringList devices_;
  std::optional<QString> error_;
  bool listening_ = false;
  bool connecting_ = false;
  int joins_ = 0;
  QString lastJoined_;
  int refusals_ = 0;
  std::vector<Known> known_;
  bool lastJoinedNew_ = false;
  bool everPaired_ = false;
  bool inviteHidden_ = false;

  net::RefusalLog refusalLog_;
  QSslServer* listener_ = nullptr;
  QByteArray key_;  // the pre-shared key of the running listener
  std::unique_ptr<net::ServiceAdvertiser> advertiser_;
  std::vector<PeerRef> peers_;
  QTimer* timer_ = nullptr;
  int64_t tick_ = 0;
  RemoteCatalog catalog_;
  std::unique_ptr<PictureScaler> scaler_;
  double lastThumb_ = -100;
};

}  // namespace pellavo
