#pragma once
// The Bluetooth stack of a computer without one: the hub learns at once that
// there is no adapter, so drivers see no peripherals and the cards say why.

#include "sources/ble/BleBackend.h"

namespace pellavo {

class NoBluetooth final : public BleBackend {
 public:
  void setEvents(BleEvents* events) override {
    if (events) events->stateChanged(BleState::noAdapter);
  }
  void startScan() override {}
  bool isConnected(const QString&) override { return false; }
  bool fullyDiscovered(const QString&) override { return false; }
  void connect(const QString&) override {}
  void cancelConnection(const QString&) override {}
  void discoverAll(const QString&) override {}
  bool hasCharacteristic(const QString&, const QString&) override { return false; }
  void read(const QString&, const QString&) override {}
  void write(const QString&, const QString&, const QByteArray&, bool) override {}
  int maxWriteLength(const QString&, bool) override { return 20; }
  void enableNotifications(const QString&, const QString&) override {}
};

}  // namespace pellavo
