#pragma once
// One studio per user session. Every link starts a new process; that process
// hands its addresses to the studio already running and ends, or, when none
// runs, keeps the socket and becomes the studio. The socket lives in a folder
// of the user's runtime directory that only its owner may enter, and the
// server checks the peer's user id as well.

#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <unistd.h>

class QLocalServer;
class QLocalSocket;

namespace pellavo {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // $XDG_RUNTIME_DIR/pellavo (the platform's runtime folder when unset).
  static QString defaultFolder();

  explicit SingleInstance(QString folder = defaultFolder(), uid_t allowedUid = ::geteuid(), QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Claim {
    handedOff,  // a running studio took the addresses
    serving,    // this process keeps the socket
    alone,      // the folder is not safe or the socket cannot be set up: run without it
  };
  // An empty list asks the running studio to come to the front.
  Claim claim(const QStringList& addresses, int timeoutMs = 5000);
  QString socketPath() const { return folder_ + QStringLiteral("/studio.sock"); }

  static constexpr qint64 kMessageLimit = 64 * 1024;

 signals:
  // Addresses another process passed on; an empty list means "activate".
  void addressesArrived(const QStringList& addresses);

 private:
  bool prepareFolder();
  void accept();
  void read(QLocalSocket* socket);

  QString folder_;
  uid_t allowedUid_;
  QLocalServer* server_ = nullptr;
};

// What a link process sends: one address per line (or "activate"), then "end".
struct InstanceMessage {
  bool complete = false;  // "end" has arrived
  bool activate = false;
  QStringList addresses;
};
InstanceMessage parseInstanceMessage(const QByteArray& bytes);

// The user id of the process at the other end of a local socket; -1 when unknown.
long peerUid(qintptr socketDescriptor);

// Waits up to `seconds` for the process `pid` to end; true when it has ended.
bool waitForProcessEnd(pid_t pid, double seconds);

}  // namespace pellavo
