/*
 * Lets a second process pass its addresses to the first over a local socket. claim() tries to
 * connect before it listens: an answer means the work is handed off, no connection means this
 * process takes the socket. On the serving side accept() checks the peer, read() gathers bytes
 * until a whole message is there, and the addresses leave through a signal. Serving needs a
 * running event loop, while claim() blocks.
 */
#include "app/shell/SingleInstance.h"

#include "support/LogLine.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace pellavo {

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kEnd = QByteArrayLiteral("end");
const QByteArray kOk = QByteArrayLiteral("ok\n");
}  // namespace

QString SingleInstance::defaultFolder() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime + QStringLiteral("/pellavo");
}

SingleInstance::SingleInstance(QString folder, uid_t allowedUid, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), allowedUid_(allowedUid) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

long peerUid(qintptr descriptor) {
  struct ucred cred {};
  socklen_t length = sizeof cred;
  // The kernel supplies these credentials for a connected Unix socket, so they do not depend on
  // anything the peer sends.
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return -1;
  return static_cast<long>(cred.uid);
}

bool SingleInstance::prepareFolder() {
  const QByteArray path = QFile::encodeName(folder_);
  // A folder that already exists is fine here; the checks below decide whether it may be used.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    logLine(QStringLiteral("[adres] klasör kurulamadı: ") + folder_);
    return false;
  }
  // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
  // test.
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    logLine(QStringLiteral("[adres] klasör güvenli değil: ") + folder_);
    return false;
  }
  // 077 covers the group and other bits: a folder found with mode 0755 is tightened to 0700, one
  // with 0700 is left alone.
  if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return false;
  return true;
}

SingleInstance::Claim SingleInstance::claim(const QStringList& addresses, int timeoutMs) {
  if (!prepareFolder()) return Claim::alone;
  {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // The timeout holds for each wait separately, so connecting, writing and reading can together
    // take longer than timeoutMs.
    if (socket.waitForConnected(timeoutMs)) {
      if (peerUid(socket.socketDescriptor()) != static_cast<long>(allowedUid_)) {
        logLine("[adres] soketin sahibi başka bir kullanıcı");
        return Claim::alone;
      }
      QByteArray message;
      // A newline ends an address, so one inside an address becomes a space. Two addresses a and b
      // travel as "a\nb\nend\n", an empty list as "activate\nend\n".
      for (const QString& address : addresses) message += address.toUtf8().replace('\n', ' ') + '\n';
      if (addresses.isEmpty()) message += kActivate + '\n';
      message += kEnd + '\n';
      socket.write(message);
      socket.waitForBytesWritten(timeoutMs);
      QByteArray answer;
      while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs)) answer += socket.readAll();
      if (answer.startsWith(kOk.trimmed())) {
        logLine("[adres] çalışan stüdyoya verildi");
        return Claim::handedOff;
      }
      // A studio that does not answer still holds the socket: leave it be.
      logLine("[adres] çalışan stüdyo yanıt vermedi");
      return Claim::alone;
    }
  }
  // Nobody answers: a socket file left by a process that ended is stale.
  QLocalServer::removeServer(socketPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath())) {
    logLine(QStringLiteral("[adres] dinlenemedi: ") + server_->errorString());
    delete server_;
    server_ = nullptr;
    return Claim::alone;
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
  logLine("[adres] bağlantılar dinleniyor");
  return Claim::serving;
}

void SingleInstance::accept() {
  // One signal can stand for several waiting connections, so the queue is emptied.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (peerUid(socket->socketDescriptor()) != static_cast<long>(allowedUid_)) {
      logLine("[adres] başka bir kullanıcının bağlantısı reddedildi");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    // Bytes may have arrived before readyRead was connected, and no further signal would announce
    // them.
    read(socket);
  }
}

void SingleInstance::read(QLocalSocket* socket) {
  // A message can come in pieces; what has arrived so far is kept on the socket itself and goes
  // with it.
  QByteArray buffer = socket->property("pellavoBuffer").toByteArray() + socket->readAll();
  if (buffer.size() > kMessageLimit) {
    socket->abort();
    return;
  }
  socket->setProperty("pellavoBuffer", buffer);
  const InstanceMessage message = parseInstanceMessage(buffer);
  if (!message.complete) return;
  socket->write(kOk);
  socket->flush();
  socket->disconnectFromServer();
  // Addresses win over "activate" when both came. A message with only "end" is answered but emits
  // nothing.
  if (!message.addresses.isEmpty()) emit addressesArrived(message.addresses);
  else if (message.activate) emit addressesArrived({});
}

InstanceMessage parseInstanceMessage(const QByteArray& bytes) {
  InstanceMessage out;
  // Only whole lines count, up to the one that says "end"; anything after it is ignored.
  qsizetype start = 0;
  for (qsizetype newline = bytes.indexOf('\n'); newline >= 0; start = newline + 1, newline = bytes.indexOf('\n', start)) {
    const QByteArray line = bytes.mid(start, newline - start);
    if (line == kEnd) {
      out.complete = true;
      return out;
    }
    if (line == kActivate) out.activate = true;
    else if (!line.isEmpty()) out.addresses.append(QString::fromUtf8(line));
  }
  // Without a whole "end" line the lines gathered so far are dropped; the caller parses the full
  // buffer again when more arrives.
  return {};
}

bool waitForProcessEnd(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The descriptor stays tied to this process even if its number is reused later, and it becomes
  // readable when the process ends.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    for (;;) {
      // Worked out anew on each turn, so a wait cut short by a signal does not extend the
      // deadline.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r > 0) {
        ::close(fd);
        return true;
      }
      if (r < 0 && errno != EINTR) break;
    }
    ::close(fd);
    return false;
  }
  if (errno == ESRCH) return true;
  // Kernels without process descriptors: look now and then.
  while (std::chrono::steady_clock::now() < deadline) {
    // Signal 0 delivers nothing and only tests for the process; an error other than ESRCH, such as
    // EPERM, means it still exists.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace pellavo
