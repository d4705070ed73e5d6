/*
 * Runs a private PulseAudio daemon as a child process and the client programs that tests use
 * against it. Starting it waits first for the socket and then for an answer to pactl, and sets
 * PULSE_SERVER for the whole process, so only one daemon at a time can be the current one. Client
 * programs get the same address through their own environment. The destructor stops the daemon,
 * waits until the shared connection has noticed, and removes the variable.
 */
#include "audio/devices/tests/PulseDaemon.h"

#include "audio/devices/PulseServer.h"
#include "test/support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>

#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>

namespace pellavo {

namespace {
// A test that crashes or is killed takes its daemon and clients with it.
void dieWithParent(QProcess& p) {
  // Runs in the child between fork and exec, and the setting survives the exec. Linux sends the
  // signal when the thread that started the child ends, so start children from a thread that
  // outlives them.
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
}  // namespace

std::unique_ptr<PulseDaemon> PulseDaemon::start(QString* why) {
  // Returning null also destroys `d`, whose destructor stops a daemon that had already started.
  const auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return nullptr;
  };
  std::unique_ptr<PulseDaemon> d(new PulseDaemon);
  if (!d->dir_.isValid()) return fail(QStringLiteral("no temporary folder"));
  const QString runtime = d->dir_.path();
  QDir().mkpath(runtime + QStringLiteral("/home"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.insert(QStringLiteral("HOME"), runtime + QStringLiteral("/home"));
  // An address already set in this process must not reach the new daemon.
  env.remove(QStringLiteral("PULSE_SERVER"));
  d->process_.setProcessEnvironment(env);
  dieWithParent(d->process_);
  d->process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  d->process_.setStandardOutputFile(QProcess::nullDevice());
  // With -n the default start-up script is skipped, so only the two modules given by -L are
  // loaded. Without daemonizing, the daemon stays our direct child and its process id is the one
  // to signal; the idle time of -1 keeps it up while no client is connected.
  d->process_.start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--disallow-exit"), QStringLiteral("--realtime=no"),
                     QStringLiteral("--high-priority=no"), QStringLiteral("--log-level=error"),
                     QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1"),
                     QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=desktop rate=48000 channels=2 norewinds=1")});
  if (!d->process_.waitForStarted(5000)) return fail(QStringLiteral("pulseaudio did not start"));

  const QString socket = runtime + QStringLiteral("/pulse/native");
  d->server_ = QStringLiteral("unix:") + socket;
  // The socket appears when the protocol module loads; the daemon answers
  // once its start-up script (the null sink) is done.
  const bool made = test::waitUntil(
      [&] { return QFileInfo::exists(socket) || d->process_.state() != QProcess::Running; }, 10);
  // The wait also ends when the daemon exits early, so the socket is checked once more.
  if (!made || !QFileInfo::exists(socket)) return fail(QStringLiteral("pulseaudio made no socket"));
  setenv("PULSE_SERVER", d->server_.toUtf8().constData(), 1);
  // A connection waits for the start-up script, so this normally answers at the first try.
  if (!test::waitUntil([&] { return d->run(QStringLiteral("pactl"), {QStringLiteral("info")}, nullptr, 2000); }, 10))
    return fail(QStringLiteral("pulseaudio does not answer"));
  return d;
}

bool PulseDaemon::warmUp(int timeoutMs) {
  // The keeper outlives this call, and a second call reuses it instead of adding another stream.
  if (!keeper_) {
    keeper_ = std::make_unique<QProcess>();
    keeper_->setProcessEnvironment(clientEnvironment());
    dieWithParent(*keeper_);
    // Endless zero bytes, which read as float samples of 0.0.
    keeper_->setStandardInputFile(QStringLiteral("/dev/zero"));
    keeper_->start(QStringLiteral("pacat"),
                   {QStringLiteral("--playback"), QStringLiteral("--device=desktop"), QStringLiteral("--latency-msec=10"),
                    QStringLiteral("--raw"), QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                    QStringLiteral("--channels=2")});
    if (!keeper_->waitForStarted(5000)) return false;
  }
  auto listen = launch(QStringLiteral("parec"),
                       {QStringLiteral("--device=desktop.monitor"), QStringLiteral("--latency-msec=10"),
                        QStringLiteral("--raw"), QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                        QStringLiteral("--channels=2")});
  // Flowing in real time, not a burst from the first long block: a 300 ms
  // window carries about 300 ms of sound.
  constexpr qint64 kBytesPerMs = 48 * 8;
  QDeadlineTimer deadline(timeoutMs);
  bool flowing = false;
  while (!flowing && !deadline.hasExpired()) {
    // Drops what piled up before the window, so that only sound arriving within it is counted.
    listen->readAllStandardOutput();
    QElapsedTimer window;
    window.start();
    qint64 bytes = 0;
    while (window.elapsed() < 300 && !deadline.hasExpired()) {
      if (listen->waitForReadyRead(50)) bytes += listen->readAllStandardOutput().size();
    }
    // Uses the time really elapsed, since the last wait can overrun 300 ms. At 48 frames of 8
    // bytes per ms, 300 ms should bring 115200 bytes; more than 57600 and less than 172800 counts
    // as flowing.
    const qint64 expected = window.elapsed() * kBytesPerMs;
    flowing = bytes > expected / 2 && bytes < expected * 3 / 2;
  }
  listen->kill();
  listen->waitForFinished(2000);
  return flowing;
}

PulseDaemon::~PulseDaemon() {
  if (keeper_) {
    keeper_->kill();
    keeper_->waitForFinished(2000);
  }
  // Zero when the daemon never started or has already ended. Passing 0 to kill would signal our
  // whole process group, hence the check. SIGCONT goes first because a daemon stopped by pause()
  // would not act on SIGTERM.
  const qint64 p = pid();
  if (p > 0) {
    ::kill(static_cast<pid_t>(p), SIGCONT);
    ::kill(static_cast<pid_t>(p), SIGTERM);
    if (!process_.waitForFinished(3000)) {
      ::kill(static_cast<pid_t>(p), SIGKILL);
      process_.waitForFinished(3000);
    }
    // The process's one connection has heard that this daemon is gone
    // before a later daemon's test asks it for devices: until then it
    // answers with this daemon's list, and streams opened on it go nowhere.
    (void)test::waitUntil([] { return !PulseServer::shared().connected(); });
  }
  unsetenv("PULSE_SERVER");
}

QProcessEnvironment PulseDaemon::clientEnvironment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PULSE_SERVER"), server_);
  return env;
}

bool PulseDaemon::run(const QString& program, const QStringList& arguments, QByteArray* output, int timeoutMs) const {
  QProcess p;
  p.setProcessEnvironment(clientEnvironment());
  dieWithParent(p);
  p.start(program, arguments);
  // Also false when the program could not be started. `output` is left untouched then, but it is
  // filled when the program ends with an error code.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(1000);
    return false;
  }
  if (output) *output = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::unique_ptr<QProcess> PulseDaemon::launch(const QString& program, const QStringList& arguments) const {
  auto p = std::make_unique<QProcess>();
  p->setProcessEnvironment(clientEnvironment());
  dieWithParent(*p);
  p->start(program, arguments);
  // The result is not passed on: a caller that depends on the program running has to check the
  // returned process, which it owns.
  p->waitForStarted(5000);
  return p;
}

int PulseDaemon::loadModule(const QString& name, const QString& arguments) const {
  QByteArray out;
  QStringList args{QStringLiteral("load-module"), name};
  // Split at spaces, so a single module argument cannot contain one.
  if (!arguments.isEmpty()) args += arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (!run(QStringLiteral("pactl"), args, &out)) return -1;
  bool ok = false;
  // pactl prints the new module's index, so "23\n" becomes 23; text that is not a number gives -1.
  const int index = QString::fromUtf8(out).trimmed().toInt(&ok);
  return ok ? index : -1;
}

bool PulseDaemon::unloadModule(int index) const {
  return run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::number(index)});
}

// SIGSTOP cannot be caught, so the daemon freezes with its connections still open and its clients
// simply get no answers.
void PulseDaemon::pause() { ::kill(static_cast<pid_t>(pid()), SIGSTOP); }
void PulseDaemon::resume() { ::kill(static_cast<pid_t>(pid()), SIGCONT); }

}  // namespace pellavo
