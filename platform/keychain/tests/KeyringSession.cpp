/*
 * Builds a private D-Bus session in a temporary folder, with or without a gnome-keyring daemon,
 * and takes it down again. The bus starts first, because the address it prints is what the
 * keyring, our own connection and later child processes use. The keyring counts as ready once it
 * owns the Secret Service name and has a default collection. applyTo() hands on the address and
 * runtime folder, so it needs a started bus.
 */
#include "platform/keychain/tests/KeyringSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <sys/stat.h>

namespace pellavo::testing {

namespace {

// Qt keeps connections by name for the whole process; the destructor closes by this name what
// startKeyring() opened.
constexpr char kBusName[] = "pellavo-keyring-test";

// A short write counts as failure. The file closes on return, before the caller lets a daemon read
// it.
bool writeFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// The default collection exists once the keyring has made and unlocked "login".
bool defaultCollectionReady(QDBusConnection& bus) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
  call << QStringLiteral("default");
  // An error or a timeout after two seconds gives an invalid reply, which counts as "not ready
  // yet" so that the caller asks again. The path "/" is the service's way of saying that the alias
  // points to no collection.
  const QDBusReply<QDBusObjectPath> reply = bus.call(call, QDBus::Block, 2000);
  return reply.isValid() && reply.value().path() != QLatin1String("/");
}

// SIGTERM to the PID, then SIGKILL; waiting reaps the child.
void stop(QProcess& process) {
  // A process that was never started ends here, so the destructor can run after a start() that
  // failed halfway.
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

}  // namespace

// Takes things down in reverse order: the keyring while its bus still runs, then our connection,
// and the bus last.
KeyringSession::~KeyringSession() {
  stop(keyring_);
  QDBusConnection::disconnectFromBus(QString::fromLatin1(kBusName));
  stop(bus_);
}

// The reason is written through the pointer without a check, so why must not be null.
bool KeyringSession::start(QString* why, bool withKeyring) {
  if (!dir_.isValid()) {
    *why = QStringLiteral("no temporary folder");
    return false;
  }
  if (!startBus(why)) return false;
  return !withKeyring || startKeyring(why);
}

void KeyringSession::applyTo(QProcessEnvironment& env) const {
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_);
  // A desktop name could steer the keychain library toward another wallet.
  for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
    env.remove(QString::fromLatin1(name));
}

bool KeyringSession::startBus(QString* why) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) {
    *why = QStringLiteral("dbus-daemon is not installed");
    return false;
  }
  runtimeDir_ = dir_.filePath(QStringLiteral("run"));
  // Has to exist before the daemon starts, which makes its socket in it. It also serves as
  // XDG_RUNTIME_DIR, which by convention is open to its owner alone.
  QDir().mkpath(runtimeDir_);
  ::chmod(QFile::encodeName(runtimeDir_).constData(), 0700);
  // Our own configuration: a socket in our folder and no service files, so
  // nothing on the machine gets started on demand.
  const QByteArray config =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <listen>unix:dir=" + QFile::encodeName(runtimeDir_) + "</listen>\n"
      "  <auth>EXTERNAL</auth>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";
  const QString configPath = dir_.filePath(QStringLiteral("bus.conf"));
  if (!writeFile(configPath, config)) {
    *why = QStringLiteral("cannot write the bus configuration");
    return false;
  }
  // In the foreground, as our child, so that stopping it also reaps it.
  bus_.setProcessChannelMode(QProcess::SeparateChannels);
  // The address goes to standard output and errors to the other channel, so the first line read
  // below is the address.
  bus_.start(daemon, {QStringLiteral("--config-file=") + configPath, QStringLiteral("--print-address=1"),
                      QStringLiteral("--nofork"), QStringLiteral("--nosyslog")});
  if (!bus_.waitForStarted(10'000)) {
    *why = QStringLiteral("dbus-daemon did not start");
    return false;
  }
  const QDeadlineTimer deadline(10'000);
  // Waits for a whole line, as the address may arrive in pieces. The loop also ends when time runs
  // out or the daemon exits, hence the second canReadLine() after it.
  while (!bus_.canReadLine() && !deadline.hasExpired() && bus_.state() == QProcess::Running)
    bus_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  if (!bus_.canReadLine()) {
    *why = QStringLiteral("dbus-daemon printed no address: ") + QString::fromLocal8Bit(bus_.readAllStandardError());
    return false;
  }
  address_ = QString::fromLocal8Bit(bus_.readLine().trimmed());
  return !address_.isEmpty();
}

bool KeyringSession::startKeyring(QString* why) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
  if (daemon.isEmpty()) {
    *why = QStringLiteral("gnome-keyring-daemon is not installed");
    return false;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(address_, QString::fromLatin1(kBusName));
  if (!bus.isConnected()) {
    *why = QStringLiteral("cannot reach the test bus: ") + bus.lastError().message();
    return false;
  }

  // Home and XDG folders of its own keep the daemon away from the keyrings of the user running the
  // tests.
  const QString home = dir_.filePath(QStringLiteral("home"));
  QDir().mkpath(home);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Puts the daemon on the private bus; this works because startBus() has already filled in the
  // address.
  applyTo(env);
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
  keyring_.setProcessEnvironment(env);
  keyring_.setProcessChannelMode(QProcess::ForwardedErrorChannel);

  // The watcher is connected before the daemon starts, so that a quick registration is not missed.
  QEventLoop loop;
  QDBusServiceWatcher watcher(QStringLiteral("org.freedesktop.secrets"), bus,
                              QDBusServiceWatcher::WatchForRegistration);
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
  // A daemon that exits early ends the wait at once instead of using up the full time.
  QObject::connect(&keyring_, &QProcess::finished, &loop, &QEventLoop::quit);
  keyring_.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                          QStringLiteral("--components=secrets")});
  if (!keyring_.waitForStarted(10'000)) {
    *why = QStringLiteral("gnome-keyring-daemon did not start");
    return false;
  }
  // The login password, empty; the line end tells the daemon it is complete.
  keyring_.write("\n");
  // Closing the channel gives the daemon the end of its input.
  keyring_.closeWriteChannel();

  QTimer::singleShot(15'000, &loop, &QEventLoop::quit);
  // Asks first, because the name may already be taken, and waits only if it is not. The loop ends
  // on registration, on the daemon's exit or after 15 seconds.
  if (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) loop.exec();
  // The loop does not tell which of the three ended it, so the bus is asked again.
  if (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
    *why = QStringLiteral("gnome-keyring-daemon did not offer the Secret Service");
    return false;
  }
  // The daemon unlocks "login" as it starts; give it a bounded moment.
  const QDeadlineTimer deadline(10'000);
  // The deadline is looked at between calls, and a call may block for two seconds, so the wait can
  // run somewhat past ten seconds.
  while (!defaultCollectionReady(bus)) {
    if (deadline.hasExpired()) {
      *why = QStringLiteral("gnome-keyring has no unlocked default collection");
      return false;
    }
    // Pauses in an event loop rather than sleeping, so that process and bus events are still
    // handled.
    QEventLoop pause;
    QTimer::singleShot(50, &pause, &QEventLoop::quit);
    pause.exec();
  }
  return true;
}

}  // namespace pellavo::testing
