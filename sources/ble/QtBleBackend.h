#pragma once
// The hub's Bluetooth stack on Linux: QtBluetooth over BlueZ. Qt's Bluetooth
// objects live on a thread of this backend's own ("ble.qt") that runs an event
// loop; calls from the hub's queue are posted there, and what happens there is
// posted back to the hub's queue. The facts the hub asks about synchronously
// (connected, discovered, characteristics, write length) are mirrored on the
// hub's queue by the same posts that carry the events, so an answer never
// needs the other thread and always agrees with the events already delivered.

#include "sources/ble/BleBackend.h"

#include <QBluetoothUuid>
#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QSet>

#include <memory>
#include <mutex>

class QThread;

namespace pellavo {

// The form in which the hub and the drivers name a UUID: four upper-case hex
// digits for a 16-bit UUID on the Bluetooth base, eight for a 32-bit one, the
// full hyphenated upper-case text otherwise.
QString bleShortUuid(const QBluetoothUuid& uuid);
// Reads that form back (case and braces do not matter); a null UUID when the
// text is none of them.
QBluetoothUuid bleUuidFromShort(const QString& text);

// An advertisement's manufacturer data as the hub keeps it: the company id in
// two bytes little-endian, then the data. Of several companies the lowest id
// is taken, so the same advertisement always gives the same bytes.
std::optional<QByteArray> bleManufacturerBytes(const QMultiHash<quint16, QByteArray>& data);

// What the backend knows of the adapter.
struct BleAdapterFacts {
  bool present = false;  // an adapter was found and answers
  bool powered = false;
  bool refused = false;  // the stack or D-Bus refused us access
};
BleState bleStateFor(const BleAdapterFacts& facts);
// True when a stack error's text says that access was refused (BlueZ and
// D-Bus name these AccessDenied, NotAuthorized or NotPermitted).
bool bleRefusalText(const QString& error);

// The largest write on a link of this ATT MTU: MTU - 3, at least 20 (also
// while the MTU is unknown), at most the 512 bytes an attribute may hold.
int bleWriteLength(int mtu);

class QtBleWorker;

class QtBleBackend final : public BleBackend {
 public:
  QtBleBackend();
  ~QtBleBackend() override;
  QtBleBackend(const QtBleBackend&) = delete;
  QtBleBackend& operator=(const QtBleBackend&) = delete;

  void setEvents(BleEvents* events, Post post) override;
  void startScan() override;
  bool isConnected(const QString& id) override;
  bool fullyDiscovered(const QString& id) override;
  void connect(const QString& id) override;
  void cancelConnection(const QString& id) override;
  void discoverAll(const QString& id) override;
  bool hasCharacteristic(const QString& id, const QString& characteristic) override;
  void read(const QString& id, const QString& characteristic) override;
  void write(const QString& id, const QString& characteristic, const QByteArray& chunk, bool withResponse) override;
  int maxWriteLength(const QString& id, bool withResponse) override;
  void enableNotifications(const QString& id, const QString& characteristic) override;

 private:
  friend class QtBleWorker;

  // What the hub's queue knows of one peripheral's link.
  struct Services {
    bool connected = false;
    int services = -1;  // none discovered yet
    int detailed = 0;   // services whose characteristics are known
    QSet<QString> characteristics;  // short forms
    int mtu = 0;
  };

  // From the Qt thread: runs `work` on the hub's queue, unless the hub has let go.
  void toHub(std::function<void(BleEvents&)> work);
  template <class F>
  void onQt(F&& work);

  std::unique_ptr<QThread> thread_;
  QtBleWorker* worker_ = nullptr;  // lives on thread_
  std::mutex postLock_;  // guards post_; held while posting, so no post outlives setEvents(nullptr)
  Post post_;
  // Touched on the hub's queue only.
  BleEvents* events_ = nullptr;
  QHash<QString, Services> links_;
};

}  // namespace pellavo
