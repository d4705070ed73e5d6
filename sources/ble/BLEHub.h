#pragma once
// The studio's one Bluetooth LE central: scans for every advertising
// peripheral, remembers the last advertisement of each, and offers the camera
// drivers connect (with full discovery), read with a time-out, chunked write,
// notifications, disconnect and disconnect handlers on a peripheral named by
// its identifier. All stack work runs on the hub's "ble" queue; results and
// handlers are called there and must pass their work on.

#include "platform/SerialQueue.h"
#include "sources/ble/BleBackend.h"

#include <QHash>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class BLEHub final : private BleEvents {
 public:
  explicit BLEHub(std::unique_ptr<BleBackend> backend);
  ~BLEHub() override;
  BLEHub(const BLEHub&) = delete;
  BLEHub& operator=(const BLEHub&) = delete;

  // A copy of the last advertisement of every peripheral seen.
  QHash<QString, BleSeen> seen() const;

  // Connected and fully discovered, or false (never seen: at once).
  void connect(const QString& id, double timeout, std::function<void(bool)> done);
  // The value, or none on an error, the time-out, a newer read of the same
  // characteristic or an unknown one.
  void read(const QString& id, const QString& characteristic, double timeout,
            std::function<void(std::optional<QByteArray>)> done);
  void write(const QString& id, const QString& characteristic, const QByteArray& data, bool withResponse);
  void subscribe(const QString& id, const QString& characteristic, std::function<void(const QByteArray&)> handler);
  void disconnect(const QString& id);
  // Called with the identifier of each peripheral that disconnects, until
  // the token is given to removeDisconnectHandler (a stopped driver's
  // handler must not run).
  int onDisconnect(std::function<void(const QString&)> handler);
  void removeDisconnectHandler(int token);
  // Why the drivers cannot use Bluetooth now, in the user's language; none when they can.
  std::optional<QString> problem() const;

  static constexpr double kDiscoveryTimeout = 10.0;
  static QString characteristicKey(const QString& id, const QString& characteristic) { return id + QLatin1Char('/') + characteristic; }

  // Runs `work` on "ble" and waits for it: tests use it to order their steps.
  void sync(std::function<void()> work) { queue_.sync(std::move(work)); }

 private:
  void discover(const QString& id);
  void endConnect(const QString& id, bool ok);
  void endDiscover(const QString& id, bool ok);
  void dropHandlersOf(const QString& id);

  // BleEvents, all on "ble".
  void stateChanged(BleState state) override;
  void advertised(const BleSeen& seen) override;
  void connected(const QString& id) override;
  void connectFailed(const QString& id) override;
  void disconnected(const QString& id) override;
  void servicesDiscovered(const QString& id, int count) override;
  void characteristicsDiscovered(const QString& id) override;
  void valueUpdated(const QString& id, const QString& characteristic, const std::optional<QByteArray>& value,
                    bool error) override;

  std::unique_ptr<BleBackend> backend_;
  mutable std::mutex lock_;  // guards seen_ and state_
  QHash<QString, BleSeen> seen_;
  BleState state_ = BleState::unknown;
  // Touched on "ble" only.
  std::map<QString, std::function<void(bool)>> connectWaiters_;
  std::map<QString, std::function<void(bool)>> discoverWaiters_;
  std::map<QString, int> pendingChars_;
  std::map<QString, std::function<void(const QByteArray&)>> notifyHandlers_;
  std::map<QString, std::function<void(std::optional<QByteArray>)>> readWaiters_;
  std::map<int, std::function<void(const QString&)>> disconnectHandlers_;
  int nextToken_ = 1;
  SerialQueue queue_{"ble"};
};

// CRC-16/MODBUS: register 0xFFFF, reflected polynomial 0xA001, no final XOR.
uint16_t crc16Modbus(const QByteArray& data);

}  // namespace pellavo
