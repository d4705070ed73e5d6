#pragma once
// A Bluetooth stack of the tests' own: scripted peripherals whose connect and
// discovery are answered at once or never, a record of every read, write and
// notification request, and events the test hands to the hub on its queue.

#include "sources/ble/BleBackend.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace pellavo::test {

class FakeBleBackend final : public BleBackend {
 public:
  struct Peripheral {
    bool answersConnect = true;
    bool answersDiscovery = true;
    std::vector<QStringList> services;  // the characteristics of each service
    int maxWrite = 20;
    bool connected = false;
    bool discovered = false;
  };
  struct Write {
    QString characteristic;
    QByteArray chunk;
    bool withResponse;
  };

  std::map<QString, Peripheral> peripherals;
  // Calls made, in order ("connect <id>", "cancel <id>", "read <key>", "notify <key>", "scan").
  QStringList calls;
  std::vector<Write> writes;
  BleEvents* events = nullptr;
  // A scripted peripheral's answer to each chunk written (on the hub's queue).
  std::function<void(const QString& id, const QString& characteristic, const QByteArray& chunk)> onWrite;
  // And to each read (on the hub's queue): answer with events->valueUpdated, or not at all.
  std::function<void(const QString& id, const QString& characteristic)> onRead;

  void setEvents(BleEvents* e, Post) override { events = e; }
  void startScan() override { calls << QStringLiteral("scan"); }
  bool isConnected(const QString& id) override { return peripherals[id].connected; }
  bool fullyDiscovered(const QString& id) override { return peripherals[id].discovered; }
  void connect(const QString& id) override {
    calls << QStringLiteral("connect ") + id;
    Peripheral& p = peripherals[id];
    if (!p.answersConnect) return;
    p.connected = true;
    events->connected(id);
  }
  void cancelConnection(const QString& id) override {
    calls << QStringLiteral("cancel ") + id;
    peripherals[id].connected = false;
  }
  void discoverAll(const QString& id) override {
    Peripheral& p = peripherals[id];
    if (!p.answersDiscovery) return;
    events->servicesDiscovered(id, static_cast<int>(p.services.size()));
    for (size_t i = 0; i < p.services.size(); ++i) events->characteristicsDiscovered(id);
    p.discovered = !p.services.empty();
  }
  bool hasCharacteristic(const QString& id, const QString& characteristic) override {
    auto it = peripherals.find(id);
    if (it == peripherals.end() || !it->second.discovered) return false;
    for (const QStringList& chars : it->second.services)
      if (chars.contains(characteristic)) return true;
    return false;
  }
  void read(const QString& id, const QString& characteristic) override {
    calls << QStringLiteral("read ") + id + QLatin1Char('/') + characteristic;
    if (onRead) onRead(id, characteristic);
  }
  void write(const QString& id, const QString& characteristic, const QByteArray& chunk, bool withResponse) override {
    writes.push_back({characteristic, chunk, withResponse});
    if (onWrite) onWrite(id, characteristic, chunk);
  }
  int maxWriteLength(const QString& id, bool) override { return peripherals[id].maxWrite; }
  void enableNotifications(const QString& id, const QString& characteristic) override {
    calls << QStringLiteral("notify ") + id + QLatin1Char('/') + characteristic;
  }
};

}  // namespace pellavo::test
