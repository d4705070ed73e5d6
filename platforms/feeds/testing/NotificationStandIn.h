#pragma once
// A private D-Bus session bus (a dbus-daemon the stand-in starts and stops by
// its PID) with a stand-in desktop notification service on it, which records
// what it was asked to show and close and can report a click on an action.
// The service answers on its own thread, so blocking calls from the tested
// code's thread get their reply.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace pellavo::testing {

struct ShownNotification {
  uint id = 0;
  QString app;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
};

class NotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  QList<ShownNotification> shown() const;
  QList<uint> closed() const;

 public slots:
  uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int timeout);
  void CloseNotification(uint id);
  QStringList GetCapabilities();
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

 private:
  mutable std::mutex lock_;
  QList<ShownNotification> shown_;
  QList<uint> closed_;
  uint next_ = 1;
};

class NotificationStandIn {
 public:
  NotificationStandIn();
  ~NotificationStandIn();

  bool ready() const { return ready_; }
  // A client connection to the private bus, for the code under test.
  QDBusConnection clientBus() const;

  QList<ShownNotification> shown() const { return service_->shown(); }
  QList<uint> closed() const { return service_->closed(); }
  // The user clicked `action` of notification `id`.
  void invokeAction(uint id, const QString& action);

 private:
  QProcess daemon_;
  QString address_;
  bool ready_ = false;
  QThread thread_;
  std::unique_ptr<NotificationService> service_;
};

}  // namespace pellavo::testing
