#pragma once
// What the Bluetooth LE hub needs of a Bluetooth stack. Every call is made on
// the hub's "ble" queue and every event is handed back there, through
// `BleEvents`: a stack that answers on a thread of its own gives its events
// to the `Post` it was handed with the events, which runs them on "ble".
// Peripherals are named by their address text, characteristics
// by their UUID's short form.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellavo {

enum class BleState { unknown, resetting, noAdapter, refused, poweredOff, poweredOn };

struct BleSeen {
  QString id;
  QString name;
  int rssi = 0;
  QStringList services;
  std::optional<QByteArray> manufacturer;  // company id (2 bytes little-endian) first
  QDateTime time;
};

class BleEvents {
 public:
  virtual ~BleEvents() = default;
  virtual void stateChanged(BleState state) = 0;
  virtual void advertised(const BleSeen& seen) = 0;
  virtual void connected(const QString& id) = 0;
  virtual void connectFailed(const QString& id) = 0;
  virtual void disconnected(const QString& id) = 0;
  virtual void servicesDiscovered(const QString& id, int count) = 0;
  virtual void characteristicsDiscovered(const QString& id) = 0;
  // A read answer or a notification; `error` when the stack reported one.
  virtual void valueUpdated(const QString& id, const QString& characteristic, const std::optional<QByteArray>& value,
                            bool error) = 0;
};

class BleBackend {
 public:
  using Post = std::function<void(std::function<void()>)>;
  virtual ~BleBackend() = default;
  // Null events (and an empty post) when the hub lets go: nothing may be
  // posted after this returns.
  virtual void setEvents(BleEvents* events, Post post) = 0;
  virtual void startScan() = 0;
  virtual bool isConnected(const QString& id) = 0;
  // Services are known and every one has its characteristics.
  virtual bool fullyDiscovered(const QString& id) = 0;
  virtual void connect(const QString& id) = 0;
  virtual void cancelConnection(const QString& id) = 0;
  virtual void discoverAll(const QString& id) = 0;
  virtual bool hasCharacteristic(const QString& id, const QString& characteristic) = 0;
  virtual void read(const QString& id, const QString& characteristic) = 0;
  virtual void write(const QString& id, const QString& characteristic, const QByteArray& chunk, bool withResponse) = 0;
  // The link's largest write (MTU - 3 on a real link).
  virtual int maxWriteLength(const QString& id, bool withResponse) = 0;
  virtual void enableNotifications(const QString& id, const QString& characteristic) = 0;
};

}  // namespace pellavo
