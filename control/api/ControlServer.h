#pragma once
// The local control API: scripts and tools on this machine drive the studio
// over a WebSocket on 127.0.0.1, after a hello with the token. It is another
// transport over the remote-control model (catalogue, state snapshot,
// actions and dials of RemoteServer), never a copy of it. Main thread only.
//
// Every connection is checked before the WebSocket upgrade: it must come
// from a process of our own user and carry no Origin header (a web page in a
// browser must never reach the studio, whatever the token).

#include "control/remote/RemoteRecords.h"
#include "net/refusals/RefusalLog.h"
#include "support/Result.h"
#include "support/UnsetNames.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace pellavo {

class Defaults;
class RemoteServer;
class Switcher;
struct ChatMessage;

// What the control API needs of the studio beyond the remote model's own
// services: the chat window, guest seats and the installed interactions.
// The application fills it from its services; the defaults offer nothing.
class ControlServices {
 public:
  virtual ~ControlServices() = default;
  // The merged chat, oldest first.
  virtual QList<ChatMessage> chatMessages();
  // Seats (1…4) that hold a guest now.
  virtual QList<int> guestSeats() { return {}; }
  struct Interaction {
    QString id;
    QString title;
    QStringList actions;  // ids of its actions
    bool running = false;
  };
  virtual std::vector<Interaction> interactions() { return {}; }

  // The methods still at the defaults above, for the start-up wiring check:
  // the studio's class answers unsetMethods<itself>().
  virtual QStringList unset() const { return unsetMethods<ControlServices>(); }
  template <class Filled>
  static QStringList unsetMethods() {
    using S = ControlServices;
    return unsetNames({{"chatMessages", overrides(&Filled::chatMessages, &S::chatMessages)},
                       {"guestSeats", overrides(&Filled::guestSeats, &S::guestSeats)},
                       {"interactions", overrides(&Filled::interactions, &S::interactions)}});
  }
};

class ControlServer : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
  Q_PROPERTY(bool allowLive READ allowLive WRITE setAllowLive NOTIFY allowLiveChanged)
  Q_PROPERTY(QStringList clients READ clients NOTIFY clientsChanged)
  Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
  Q_PROPERTY(int refusals READ refusals NOTIFY refusalsChanged)

 public:
  static constexpr uint16_t kDefaultPort = 4477;
  static constexpr double kHelloSeconds = 1.5;
  static constexpr double kRefusedDropSeconds = 0.3;
  // How long a refused client has to answer the close frame.
  static constexpr double kCloseSeconds = 1;
  static constexpr int kMostUnready = 16;
  static constexpr int kMostReady = 8;
  static constexpr int kMaxMessageBytes = 262144;
  static constexpr int kMaxHeadBytes = 8192;
  static constexpr int kTokenLength = 32;
  static constexpr int kMinStoredToken = 16;
  static constexpr int kChatWindow = 150;

  struct Result {
    bool ok = true;
    std::optional<QString> code;
    std::optional<QString> message;
    QJsonObject extra;
    static Result okay(QJsonObject extra = {}) { return {true, std::nullopt, std::nullopt, std::move(extra)}; }
    static Result fail(const QString& code, const QString& message) { return {false, code, message, {}}; }
  };
  static Result notAllowed();

  // What a client may send, as the operations' table holds it: the members
  // it reads, what it answers and which error codes it may give. The
  // operations in the catalogue clients read and the table in the API's
  // documentation are both made from these.
  struct Argument {
    enum class Kind { text, flag, number, list, any };
    const char* member;
    Kind kind;
    // What the member means, in one line, for the people writing tools.
    const char* meaning;
    // "required", a default written as JSON ("\"program\"", "true"), or
    // empty for a member that may be left out.
    const char* rule = "";
  };
  struct Operation {
    const char* op;
    const char* summary;
    std::vector<Argument> arguments;
    const char* answer;  // the reply on success
    std::vector<const char*> errors;
  };
  static std::vector<Operation> operations();
  // The operations as the catalogue carries them under "operations": per
  // operation its "op", "summary", "arguments" (each "name", "type",
  // "required", "meaning" and, where there is one, "default"), "answer" and
  // "errors", in the table's order.
  static QJsonArray operationsJson();
  // The catalogue as clients read it: the remote model's record with the
  // operations beside its groups and knobs.
  static QJsonObject catalogJson(const RemoteCatalog& catalog);
  // The operations as Markdown for the documentation: one table of the
  // operations and one of their members, in the table's order.
  static QString operationsTable();

  struct Resolution {
    enum class Outcome { found, none, ambiguous };
    Outcome outcome = Outcome::none;
    RemoteAction action;
  };

  // Another transport over `remote`'s model; a null `defaults` the user's defaults.
  ControlServer(RemoteServer& remote, Defaults& defaults, QObject* parent = nullptr);
  ~ControlServer() override;

  void setServices(ControlServices* services) { services_ = services; }
  ControlServices* services() const { return services_; }
  // The studio, attached by the start task; without it nothing starts.
  QPointer<Switcher> sw;
  // How long a client may take to say an accepted hello (tests that open many
  // clients on a loaded machine lengthen it).
  double helloSeconds = kHelloSeconds;
  // Each start listens on a port the kernel picks, read back by port() and
  // never stored: tests that run beside other programs set it, so no port is
  // named that another process could take first. The studio never does.
  bool anyFreePort = false;
  // Hands the Stream Deck plug-in the new token after a renewal.
  std::function<void()> relink;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool allowLive() const { return allowLive_; }
  void setAllowLive(bool on);
  // A secret: shown only by the settings pane, never logged.
  QString token() const { return token_; }
  uint16_t port() const { return port_; }
  // Stores "control.port" and, while switched on, listens there instead; a
  // port outside 1024–65535 is refused and changes nothing.
  bool setPort(int port);
  QStringList clients() const { return clients_; }
  bool listening() const { return listening_; }
  std::optional<QString> error() const { return error_; }
  int refusals() const { return refusals_; }

  // Listens at once; a token not yet read is read here, on this thread.
  void start();
  // The studio's own start: a token not yet read is read on the keychain's
  // reader thread, and the server listens once it is known, so a locked
  // keychain holds the tools back, not the window. A stop before the answer
  // keeps the server off.
  void startOnceTokenRead();
  void stop();
  void renewToken();

  static QString makeToken();
  // The port a "control.port" value gives.
  static uint16_t portFrom(const std::optional<int64_t>& stored);
  // Equal texts, compared without leaking where they differ.
  static bool tokenMatches(const QString& expected, const QString& given);
  // The owner of the loopback connection from `peerPort` to `serverPort`,
  // read from the text of /proc/net/tcp; none when no row names it.
  static std::optional<uid_t> connectionOwner(const QByteArray& procNetTcp, uint16_t peerPort, uint16_t serverPort);
  // Whether a request head (up to its blank line) carries an Origin header.
  static bool hasOriginHeader(const QByteArray& head);
  // A request member read as text: strings as they are, numbers in plain decimal.
  static std::optional<QString> textMember(const QJsonValue& v);
  static QJsonObject chatLine(const ChatMessage& m);

  // ---- Requests (what the reading loop hands over), usable without a socket.
  struct Peer;
  using PeerRef = std::shared_ptr<Peer>;
  void handleMessage(const QByteArray& bytes, const PeerRef& peer);
  void pushEvents(bool force);
  RemoteCatalog cachedCatalog(bool force);

  Result runAction(const QJsonObject& request);
  Result hold(const QJsonObject& request, const Peer& peer);
  Result applyDial(const QJsonObject& request);
  Result applySetting(const QJsonObject& request);
  Resolution resolveTarget(const QString& kind, const QString& target);
  static Resolution resolveIn(const RemoteCatalog& catalog, const QString& kind, const QString& target);
  bool isOn(const RemoteAction& action);
  Result toggle(const RemoteAction& action, std::optional<bool> wanted);
  bool liveCamera();

 signals:
  void enabledChanged();
  void allowLiveChanged();
  void tokenChanged();
  void clientsChanged();
  void listeningChanged();
  void errorChanged();
  void refusalsChanged();
  void portChanged();

 private:
  void settleToken();
  void takeStoredToken(const ::pellavo::Result<std::optional<QString>>& stored);
  void acceptTcp();
  void checkHead(QTcpSocket* socket);
  void acceptWebSocket(QWebSocket* socket);
  void dropPeer(PeerRef peer);
  void send(const QJsonObject& object, const Peer& peer);
  void syncClients();
  void releaseHolds(const Peer& peer);
  void closeConnection(const Peer& peer);
  // Tells the client why in a close frame (1008, policy), then lets it go.
  void refuse(PeerRef peer, const QString& reason);
  void hello(const QJsonObject& request, QJsonObject base, const PeerRef& peer);
  void refuseLater(const PeerRef& peer, const QString& reason);
  // What an operation answers: a result record, or a reply of its own
  // (state, catalog, thumb) that is sent as it stands and pushes nothing.
  using Answer = std::variant<Result, QJsonObject>;
  struct Command;
  static const std::vector<Command>& commands();
  Answer operation(const QString& op, const QJsonObject& request, Peer& peer);
  void pushChat(Peer& peer, const QList<ChatMessage>& window);
  void setListening(bool on);
  void setError(const std::optional<QString>& text);

  RemoteServer& remote_;
  Defaults* defaults_;
  ControlServices* services_ = nullptr;

  bool enabled_ = false;
  bool allowLive_ = false;
  QString token_;
  // Asked to start once the token is read; a stop before the answer clears it.
  bool startWanted_ = false;
  bool tokenAsked_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  uint16_t port_ = kDefaultPort;
  QStringList clients_;
  bool listening_ = false;
  std::optional<QString> error_;
  int refusals_ = 0;

  net::RefusalLog refusalLog_;
  QTcpServer* listener_ = nullptr;
  QWebSocketServer* upgrader_ = nullptr;
  std::vector<PeerRef> peers_;
  QTimer* timer_ = nullptr;
  RemoteCatalog catalog_;
  double catalogAt_ = -100;
};

struct ControlServer::Peer {
  QPointer<QWebSocket> conn;
  QString name = QStringLiteral("client");
  bool ready = false;
  QSet<QString> events{QStringLiteral("state"), QStringLiteral("catalog")};
  std::optional<RemoteState> state;
  std::optional<RemoteCatalog> catalog;
  std::optional<QStringList> chat;
  std::map<QString, double> levels;
  QString holder;
  // Refused and about to go: nothing more it sends is answered.
  bool dropPending = false;
};

}  // namespace pellavo
