#pragma once
// ServiceAdvertiser over the Avahi daemon's D-Bus interface (no client
// library: the daemon runs on every desktop that browses the network). Every
// call is asynchronous, so a slow or hung bus never holds up the caller.

#include "net/advertise/ServiceAdvertiser.h"

#include <QDBusConnection>
#include <QObject>

namespace pellavo::net {

class AvahiAdvertiser final : public QObject, public ServiceAdvertiser {
  Q_OBJECT

 public:
  // The bus is the system bus in the studio; tests hand a private one.
  explicit AvahiAdvertiser(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
  ~AvahiAdvertiser() override;

  void advertise(const QString& name, const QString& type, uint16_t port,
                 std::function<void(const QString& reason)> failed) override;
  void withdraw() override;

  // The name announced last (after collisions), for tests and logs.
  QString announcedName() const { return name_; }

 private slots:
  void groupStateChanged(int state, const QString& error);

 private:
  void makeGroup();
  void addService();
  void takeAlternativeName();
  void fail(const QString& reason);
  void freeGroup();

  QDBusConnection bus_;
  QString group_;  // object path of our entry group; empty while none
  QString name_;
  QString type_;
  uint16_t port_ = 0;
  std::function<void(const QString&)> failed_;
  int generation_ = 0;  // replies of an older advertise() or withdraw() are dropped
  int renames_ = 0;
};

}  // namespace pellavo::net
