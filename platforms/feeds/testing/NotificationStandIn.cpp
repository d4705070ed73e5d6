/*
 * Runs a private message bus and answers the desktop notification interface on it from a separate
 * thread. The constructor starts the daemon, reads the bus address from its output, connects and
 * registers the service; if a step fails, ready() stays false. Notify and CloseNotification fill
 * lists that the test reads as copies, with lock_ guarding both sides.
 */
#include "platforms/feeds/testing/NotificationStandIn.h"

#include <QDir>
#include <QDBusMessage>

namespace pellavo::testing {

namespace {

const QString kServiceConnection = QStringLiteral("plan-notification-service");
const QString kClientConnection = QStringLiteral("plan-notification-client");

}  // namespace

QList<ShownNotification> NotificationService::shown() const {
  std::lock_guard guard(lock_);
  return shown_;
}

QList<uint> NotificationService::closed() const {
  std::lock_guard guard(lock_);
  return closed_;
}

uint NotificationService::Notify(const QString& app, uint replaces, const QString&, const QString& summary,
                                 const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
  std::lock_guard guard(lock_);
  // With replaces 0 the ids run 1, 2, 3; with replaces 1 the id 1 is returned again, and the call
  // is still added as a new record.
  const uint id = replaces ? replaces : next_++;
  shown_.append(ShownNotification{id, app, summary, body, actions, hints});
  return id;
}

void NotificationService::CloseNotification(uint id) {
  std::lock_guard guard(lock_);
  closed_.append(id);
}

QStringList NotificationService::GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

QString NotificationService::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
  vendor = QStringLiteral("Pellavo");
  version = QStringLiteral("1");
  specVersion = QStringLiteral("1.2");
  return QStringLiteral("stand-in");
}

NotificationStandIn::NotificationStandIn() : service_(std::make_unique<NotificationService>()) {
  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  // Its socket in the test's own temporary folder: the stock session
  // configuration's is in the system's, where a bus ended with its test leaves it.
  daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--address=unix:tmpdir=") + QDir::tempPath(),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  daemon_.start();
  if (!daemon_.waitForStarted(10'000)) return;
  // Ends when the address line is complete, when ten seconds pass without output, or when the
  // daemon exits.
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10'000)) {
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  if (address_.isEmpty()) return;
  QDBusConnection bus = QDBusConnection::connectToBus(address_, kServiceConnection);
  if (!bus.isConnected()) return;
  thread_.start();
  // Moved before it is registered, so that calls are delivered on thread_ from the first one.
  service_->moveToThread(&thread_);
  ready_ = bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), service_.get(),
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

NotificationStandIn::~NotificationStandIn() {
  QDBusConnection::disconnectFromBus(kClientConnection);
  QDBusConnection::disconnectFromBus(kServiceConnection);
  thread_.quit();
  thread_.wait();
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.kill();
    daemon_.waitForFinished(10'000);
  }
}

QDBusConnection NotificationStandIn::clientBus() const { return QDBusConnection::connectToBus(address_, kClientConnection); }

void NotificationStandIn::invokeAction(uint id, const QString& action) {
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                   QStringLiteral("org.freedesktop.Notifications"),
                                                   QStringLiteral("ActionInvoked"));
  signal << id << action;
  // Finds the service's connection by name, so the signal comes from the owner of the notification
  // name.
  QDBusConnection(kServiceConnection).send(signal);
}

}  // namespace pellavo::testing
