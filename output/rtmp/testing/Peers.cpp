/*
 * Starts outside programs as peers for tests, finds ports for them, and waits until they are
 * ready. nginx gets a generated configuration in a temporary folder, and its start is reported as
 * a success only when its own process holds the listening sockets. Readiness is read from the
 * kernel's socket tables in /proc where a connection would disturb the peer or could not tell
 * whose listener answered. Programs are run through QProcess with a parent-death signal, and
 * long-running ones are also stopped by their owner's destructor.
 */
#include "output/rtmp/testing/Peers.h"

#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <sys/prctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace pellavo::testing {

namespace {
// A peer dies with the test process, even when the test is killed.
void dieWithParent(QProcess& process) {
  // The modifier runs in the child between fork and exec, so it must be set before start() and
  // should do no more than simple system calls. Linux ties the signal to the thread that forked,
  // so start peers from a thread that outlives them.
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
// Asks a peer to end, and kills it when it has not ended within 5 seconds.
void stopPeer(QProcess& process) {
  // This check also protects the test itself: processId() is 0 when nothing runs, and kill(0,
  // SIGTERM) would signal the test's whole process group.
  if (process.state() == QProcess::NotRunning) return;
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

// A TCP socket bound, but not listening, to a port of 127.0.0.1 the system
// picked; that port goes to `port`.
int bindLoopback(uint16_t& port) {
  // The zeroed sin_port asks the system for a port, and getsockname reads back which one it gave.
  // The caller owns the returned descriptor and must close it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}
}  // namespace

// The socket never listened or connected, so closing it frees the port at once. Nothing reserves
// it afterwards: another process can take it before the caller's program does, which is why
// listensOn exists.
uint16_t freePort() {
  uint16_t port = 0;
  ::close(bindLoopback(port));
  return port;
}

uint16_t freePortRun(int count) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const uint16_t first = freePort();
    // The whole run must fit below 65536: for a count of 3, a first port of 65533 passes (last
    // 65535) and 65534 is tried again.
    if (first == 0 || first + count - 1 > 65535) continue;
    bool free = true;
    // The first port was already bound by freePort, so the probe starts at the next one: 40000
    // with a count of 3 tries 40001 and 40002. One taken port drops the whole run and a new first
    // port is picked.
    for (int i = 1; i < count && free; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(first + i));
      free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(fd);
    }
    if (free) return first;
  }
  return 0;
}

bool waitForPort(uint16_t port, double seconds) {
  return pellavo::test::waitUntil(
      [port] {
        // Each try needs a new socket, since one whose connect failed cannot be relied on for
        // another. A success is a real connection that the peer sees open and close.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
      },
      seconds);
}

bool waitForListener(uint16_t port, double seconds) {
  // The tables write ports as four upper-case hex digits, so 1935 becomes ":078F ". The space,
  // also added to the field below, marks the end of the port.
  const QByteArray wanted = QString(":%1 ").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
  return pellavo::test::waitUntil(
      [&wanted] {
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
          QFile f(table);
          if (!f.open(QIODevice::ReadOnly)) continue;
          for (const QByteArray& line : f.readAll().split('\n')) {
            // simplified() folds the column padding into single spaces, which keeps the field
            // numbers stable. Only the port is compared, so a listener on another local address
            // counts too. The heading line drops out because its state field is not 0A.
            const QList<QByteArray> fields = line.simplified().split(' ');
            // local_address is field 1, st (0A = LISTEN) field 3.
            if (fields.size() > 3 && (fields[1] + ' ').toUpper().endsWith(wanted) && fields[3] == "0A") return true;
          }
        }
        return false;
      },
      seconds);
}

// Works in two steps: the socket tables give the inodes of the sockets listening on the port, then
// the descriptors of `pid` are searched for one of them. Only that process is looked at, not its
// children. A descriptor folder that cannot be read gives false.
bool listensOn(qint64 pid, uint16_t port) {
  if (pid <= 0) return false;
  const QByteArray wanted = QString(":%1 ").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
  QSet<QByteArray> sockets;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile f(table);
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      // local_address is field 1, st (0A = LISTEN) field 3, the socket's inode field 9.
      if (fields.size() > 9 && (fields[1] + ' ').toUpper().endsWith(wanted) && fields[3] == "0A")
        sockets.insert("socket:[" + fields[9] + "]");
    }
  }
  if (sockets.isEmpty()) return false;
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  // The entries are links to sockets, pipes and devices as well as files; without QDir::System the
  // sockets would be left out of the list.
  for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    char target[64];
    const ssize_t n = ::readlink(QFile::encodeName(fds + '/' + fd).constData(), target, sizeof target);
    // readlink writes no terminating zero, so the length must come from `n`. An inode of 51234
    // shows up here as "socket:[51234]".
    if (n > 0 && sockets.contains(QByteArray(target, static_cast<qsizetype>(n)))) return true;
  }
  return false;
}

bool haveProgram(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// A tool that does not start, runs out of time or crashes gives the same exit code, -1. After a
// time-out `err` holds what the tool had written so far and `out` stays empty; when it did not
// start, both are empty.
ToolResult runTool(const QString& program, const QStringList& arguments, double seconds) {
  QProcess p;
  dieWithParent(p);
  p.start(program, arguments);
  ToolResult r;
  if (!p.waitForStarted(10'000)) return r;
  // QProcess takes -1 as no limit; otherwise seconds become milliseconds, 0.5 giving 500. It also
  // drains the tool's pipes while it waits, so long output does not block the tool.
  if (!p.waitForFinished(seconds < 0 ? -1 : static_cast<int>(seconds * 1000))) {
    p.kill();
    p.waitForFinished(5000);
    r.err = p.readAllStandardError();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

namespace {
const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
const char* kStreamModule = "/usr/lib/nginx/modules/ngx_stream_module.so";
}  // namespace

// Covers plain RTMP only; start() checks for the stream module itself when a TLS front is asked
// for.
bool NginxRtmp::available() { return haveProgram("nginx") && QFile::exists(kRtmpModule); }

std::unique_ptr<NginxRtmp> NginxRtmp::start(NginxOptions options, QString* why) {
  auto fail = [why](const QString& reason) -> std::unique_ptr<NginxRtmp> {
    if (why) *why = reason;
    return nullptr;
  };
  if (!available()) return fail("nginx with the RTMP module is not installed");
  if (options.tlsFront && !QFile::exists(kStreamModule)) return fail("the nginx stream module is not installed");
  // From here on each failure return destroys `n`, which stops nginx if it runs and then removes
  // the folder, so `fail` has nothing to clean up. Read the error log into the reason before that
  // happens.
  std::unique_ptr<NginxRtmp> n(new NginxRtmp);
  const QString dir = n->dir_.path();
  QDir(dir).mkpath("rec");
  QDir(dir).mkpath("rec2");
  QDir(dir).mkpath("logs");
  n->rtmpPort = options.rtmpPort ? options.rtmpPort : freePort();
  QString conf = QString("load_module %1;\n").arg(kRtmpModule);
  if (options.tlsFront) conf += QString("load_module %1;\n").arg(kStreamModule);
  // With no daemon and no master, nginx stays the single process that QProcess started. Its pid is
  // then the one that owns the listeners, as listensOn needs, and the one to stop. The last marker
  // appears twice, so both applications get the same publish rules.
  conf += QString(
              "daemon off;\nmaster_process off;\nerror_log %1/error.log info;\npid %1/nginx.pid;\n"
              "events { worker_connections 256; }\n"
              "rtmp { server { listen 127.0.0.1:%2; application live { live on; record all; record_path %1/rec; %3} "
              "application live2 { live on; record all; record_path %1/rec2; %3} } }\n")
              .arg(dir)
              .arg(n->rtmpPort)
              .arg((options.denyPublish ? QString("deny publish all; ") : QString()) +
                   (options.onPublish.isEmpty() ? QString() : "on_publish " + options.onPublish + "; "));
  // The front ends TLS and passes the plain stream to the RTMP port, so both ways in reach the
  // same applications. The key and certificate must exist before nginx starts, because the
  // configuration names them. sni.log records the server name each client asked for.
  if (options.tlsFront) {
    n->tlsPort = freePort();
    n->certificate = dir + "/cert.pem";
    const auto made = runTool("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                          "-nodes", "-keyout", dir + "/key.pem", "-out", n->certificate, "-days", "2",
                                          "-subj", "/CN=localhost", "-addext",
                                          "subjectAltName=DNS:localhost"});
    if (made.exitCode != 0) return fail("openssl could not make a certificate: " + QString::fromUtf8(made.err));
    conf += QString(
                "stream { log_format sni '$ssl_server_name'; server { listen 127.0.0.1:%1 ssl; "
                "ssl_certificate %2/cert.pem; ssl_certificate_key %2/key.pem; access_log %2/sni.log sni; "
                "proxy_pass 127.0.0.1:%3; } }\n")
                .arg(n->tlsPort)
                .arg(dir)
                .arg(n->rtmpPort);
  }
  QFile f(dir + "/nginx.conf");
  if (!f.open(QIODevice::WriteOnly)) return fail("cannot write nginx.conf");
  f.write(conf.toUtf8());
  f.close();
  // What nginx writes to stderr goes straight to the test's own, so it cannot be read back from
  // the process; the failure text uses the log file.
  n->process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  dieWithParent(n->process_);
  n->process_.start("nginx", {"-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log"});
  if (!n->process_.waitForStarted(10'000)) return fail("nginx did not start");
  // Its own listeners, not another process's that took a port first: nginx
  // then ends, and the failure says so at once.
  const auto listening = [&n, &options] {
    return listensOn(n->pid(), n->rtmpPort) && (!options.tlsFront || listensOn(n->pid(), n->tlsPort));
  };
  (void)pellavo::test::waitUntil([&] { return n->process_.state() != QProcess::Running || listening(); });
  // The wait ends when nginx listens, when it exits or when time runs out, so the state is looked
  // at again to tell these apart. Without a TLS front the second port in the message is 0.
  if (n->process_.state() != QProcess::Running || !listening())
    return fail(QStringLiteral("nginx did not listen on ports %1 and %2 (another program may hold one): ")
                    .arg(n->rtmpPort)
                    .arg(n->tlsPort) +
                n->errorLog());
  return n;
}

QString NginxRtmp::errorLog() const {
  QFile f(dir_.path() + "/error.log");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Stopping comes first: the members go after this body, and nginx would otherwise still be writing
// into a folder being removed.
NginxRtmp::~NginxRtmp() { stopPeer(process_); }

bool Tool::start(const QString& program, const QStringList& arguments) {
  dieWithParent(process_);
  process_.start(program, arguments);
  return process_.waitForStarted(10'000);
}

bool Tool::waitForExit(double seconds) {
  // A tool that has already ended, or was never started, counts as exited; waitForFinished alone
  // would return false for it.
  return process_.state() == QProcess::NotRunning || process_.waitForFinished(static_cast<int>(seconds * 1000));
}

bool Tool::waitForListening(uint16_t port, double seconds) {
  (void)pellavo::test::waitUntil([&] { return process_.state() != QProcess::Running || listensOn(pid(), port); }, seconds);
  // The wait above also ends when the tool exits, so its result is ignored and both conditions are
  // tested afresh.
  return process_.state() == QProcess::Running && listensOn(pid(), port);
}

// Can be called again, and the destructor does so: stopPeer returns at once when nothing runs.
void Tool::terminate() { stopPeer(process_); }

Tool::~Tool() { terminate(); }

bool makeTestFlv(const QString& path, double seconds, const QString& size, int fps, int videoKbps,
                 const QStringList& extra, QString* why) {
  // Both sources are endless, so -t after the inputs sets the length. A -g equal to the frame rate
  // puts a keyframe at least once a second. The rate buffer holds two seconds of video: 2500
  // kbit/s gives a -bufsize of 5000k.
  QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i", QString("testsrc=size=%1:rate=%2").arg(size).arg(fps),
                      "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", QString::number(seconds),
                      "-c:v", "libx264", "-preset", "veryfast", "-b:v", QString("%1k").arg(videoKbps),
                      "-maxrate", QString("%1k").arg(videoKbps), "-bufsize", QString("%1k").arg(videoKbps * 2),
                      "-g", QString::number(fps), "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "160k",
                      "-ar", "48000", "-ac", "2"};
  // ffmpeg applies options to the output file that follows them, so `extra` has to come before the
  // path.
  args += extra;
  args += {"-f", "flv", path};
  const auto r = runTool("ffmpeg", args, 120);
  if (r.exitCode != 0 && why) *why = QString::fromUtf8(r.err);
  return r.exitCode == 0;
}

}  // namespace pellavo::testing
