/*
 * Bridges Qt's Bluetooth Low Energy objects to an event-driven hub across two threads. Requests
 * from the hub are queued to a worker that owns the adapter, the scanner and one controller per
 * peripheral; Qt's signals come back as closures run on the hub's queue. Those closures first
 * update a per-link mirror and then raise the event, so synchronous questions are answered without
 * the worker. A peripheral must have been seen in a scan before it can be connected, connected
 * before its services are discovered, and a service's details must be in before its
 * characteristics can be read, written or subscribed to.
 */
#include "sources/ble/QtBleBackend.h"

#include "support/LogLine.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QThread>

#include <algorithm>
#include <deque>
#include <vector>

namespace pellavo {

namespace {

// The Bluetooth base UUID 0000xxxx-0000-1000-8000-00805F9B34FB, whose first
// four bytes a 16- or 32-bit UUID fills.
bool onBase(const QBluetoothUuid& uuid) {
  // The conversion succeeds only when the last twelve bytes are those of the base, so it tests for
  // 16-bit and 32-bit UUIDs alike.
  bool ok = false;
  uuid.toUInt32(&ok);
  return ok;
}

}  // namespace

QString bleShortUuid(const QBluetoothUuid& uuid) {
  if (onBase(uuid)) {
    bool ok = false;
    const quint16 small = uuid.toUInt16(&ok);
    // Zero padding keeps the length at four, which bleUuidFromShort depends on: 0x2A19 gives
    // "2A19" and 0x0001 gives "0001", not "1". A value such as 0x12345678 fails the 16-bit
    // conversion and takes the eight digits below.
    if (ok) return QStringLiteral("%1").arg(small, 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("%1").arg(uuid.toUInt32(), 8, 16, QLatin1Char('0')).toUpper();
  }
  return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QBluetoothUuid bleUuidFromShort(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  // The length alone picks the form: 4 and 8 are hex digits, 36 is the hyphenated text and 38 the
  // same in braces. "0000FFF1" and "FFF1" give the same UUID, since both fill the same four bytes
  // of the base.
  if (t.size() == 4) {
    const uint value = t.toUInt(&ok, 16);
    if (ok) return QBluetoothUuid(static_cast<quint16>(value));
  } else if (t.size() == 8) {
    const uint value = t.toUInt(&ok, 16);
    if (ok) return QBluetoothUuid(static_cast<quint32>(value));
  } else if (t.size() == 36 || t.size() == 38) {
    const QBluetoothUuid uuid(t);
    if (!uuid.isNull()) return uuid;
  }
  return {};
}

std::optional<QByteArray> bleManufacturerBytes(const QMultiHash<quint16, QByteArray>& data) {
  // Keeps "no manufacturer data" apart from empty data, and keeps min_element below from running
  // on an empty list, whose end must not be dereferenced.
  if (data.isEmpty()) return std::nullopt;
  const QList<quint16> ids = data.uniqueKeys();
  const quint16 company = *std::min_element(ids.begin(), ids.end());
  QByteArray bytes;
  // Low byte first: company 0x0102 with data 09 becomes 02 01 09. If one company has several
  // entries, value() takes the one inserted last.
  bytes.append(static_cast<char>(company & 0xFF));
  bytes.append(static_cast<char>(company >> 8));
  bytes.append(data.value(company));
  return bytes;
}

BleState bleStateFor(const BleAdapterFacts& facts) {
  // The order is the priority. A refusal hides the other two facts, so present and powered with
  // refused set still gives refused; powered counts only when an adapter is present.
  if (facts.refused) return BleState::refused;
  if (!facts.present) return BleState::noAdapter;
  return facts.powered ? BleState::poweredOn : BleState::poweredOff;
}

bool bleRefusalText(const QString& error) {
  // Matches anywhere in the text, because the word usually sits inside a longer D-Bus error name
  // or sentence.
  for (const char* word : {"AccessDenied", "NotAuthorized", "NotPermitted", "Permission denied"})
    if (error.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
  return false;
}

// The 3 bytes are the ATT opcode and handle. MTU 23 gives 20, 185 gives 182, 517 gives 514 cut to
// 512, and 0 gives -3 raised to 20.
int bleWriteLength(int mtu) { return std::clamp(mtu - 3, 20, 512); }

// Owns every Qt Bluetooth object; lives on the backend's thread and is only
// touched there.
class QtBleWorker final : public QObject {
 public:
  explicit QtBleWorker(QtBleBackend& backend) : backend_(backend) {}
  // Runs shutdown on whichever thread deletes the worker, so the backend has it deleted on the Qt
  // thread.
  ~QtBleWorker() override { shutdown(); }

  void start();
  void shutdown();
  void startScan();
  void connect(const QString& id);
  void cancel(const QString& id);
  void discoverAll(const QString& id);
  void read(const QString& id, const QString& characteristic);
  void write(const QString& id, const QString& characteristic, const QByteArray& chunk, bool withResponse);
  void enableNotifications(const QString& id, const QString& characteristic);

 private:
  // The service object belongs to its controller; this entry only points at it and goes when the
  // peripheral is dropped or its services are discovered again.
  struct Service {
    QLowEnergyService* service = nullptr;
    bool reported = false;  // its characteristics were handed to the hub
    std::deque<QString> reads;  // characteristics read, oldest first: a read error names none
  };
  // An entry lasts from the connect request until drop(), so one with connected still false is an
  // attempt under way.
  struct Peripheral {
    QLowEnergyController* controller = nullptr;
    bool connected = false;
    bool discovering = false;
    std::vector<Service> services;
  };

  void report(BleState state);
  void adapterChanged();
  void scanFailed(QBluetoothDeviceDiscoveryAgent::Error error);
  void seen(const QBluetoothDeviceInfo& info);
  void servicesFound(const QString& id);
  void serviceDone(const QString& id, QLowEnergyService* service);
  void linkLost(const QString& id);
  void drop(const QString& id);
  Service* serviceOf(const QString& id, QLowEnergyService* service);
  // The first characteristic with this UUID, walking services and their characteristics in order.
  std::pair<Service*, QLowEnergyCharacteristic> find(const QString& id, const QString& characteristic);
  void readFailed(const QString& id, const QString& characteristic);

  QtBleBackend& backend_;
  QBluetoothLocalDevice* adapter_ = nullptr;
  QBluetoothDeviceDiscoveryAgent* agent_ = nullptr;
  BleAdapterFacts facts_;
  std::optional<BleState> reported_;
  QString lastScanError_;
  // The latest advertisement of each address; connect() needs the whole device info, not just the
  // id.
  QHash<QString, QBluetoothDeviceInfo> devices_;
  QHash<QString, Peripheral> peripherals_;
};

void QtBleWorker::report(BleState state) {
  // The optional is empty at first, so the first state is sent whatever it is; after that only
  // changes are.
  if (reported_ == state) return;
  reported_ = state;
  backend_.toHub([state](BleEvents& events) { events.stateChanged(state); });
}

void QtBleWorker::start() {
  // start() is queued on each setEvents with a receiver, so a later one must not make a second
  // adapter object.
  if (adapter_) return;
  // Created here and not in the constructor, because a child object must live on its parent's
  // thread and the worker has been moved by now.
  adapter_ = new QBluetoothLocalDevice(this);
  QObject::connect(adapter_, &QBluetoothLocalDevice::hostModeStateChanged, this, [this] { adapterChanged(); });
  QObject::connect(adapter_, &QBluetoothLocalDevice::errorOccurred, this, [this](QBluetoothLocalDevice::Error error) {
    // Set before adapterChanged so that the state reported for this error already counts the
    // refusal.
    if (error == QBluetoothLocalDevice::MissingPermissionsError) facts_.refused = true;
    adapterChanged();
  });
  // The signals tell only of changes, so the state at the start has to be read once.
  adapterChanged();
}

void QtBleWorker::adapterChanged() {
  // Both facts are read afresh and replace what a scan error may have set, such as powered = false
  // after PoweredOffError.
  facts_.present = adapter_->isValid();
  facts_.powered = facts_.present && adapter_->hostMode() != QBluetoothLocalDevice::HostPoweredOff;
  const BleState state = bleStateFor(facts_);
  // The agent is stopped but kept; startScan can start the same one again.
  if (state != BleState::poweredOn && agent_) agent_->stop();
  report(state);
}

void QtBleWorker::startScan() {
  if (!adapter_ || !facts_.present) return;
  if (!agent_) {
    // Bound to the same adapter address that connect() hands to its controllers, so scanning and
    // connecting use one adapter.
    agent_ = new QBluetoothDeviceDiscoveryAgent(adapter_->address(), this);
    agent_->setLowEnergyDiscoveryTimeout(0);  // until stopped
    QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                     [this](const QBluetoothDeviceInfo& info) { seen(info); });
    // Updates go through the same handler as first sightings, so a changed RSSI or payload reaches
    // the hub as a complete new entry.
    QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                     [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { seen(info); });
    QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                     [this](QBluetoothDeviceDiscoveryAgent::Error error) { scanFailed(error); });
  }
  // Makes repeated scan requests harmless while a scan is running.
  if (!agent_->isActive()) agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

// Turns a scan error into adapter facts and reports the state they give. An error that changes no
// fact ends in report(), which drops the unchanged state.
void QtBleWorker::scanFailed(QBluetoothDeviceDiscoveryAgent::Error error) {
  switch (error) {
    case QBluetoothDeviceDiscoveryAgent::PoweredOffError: facts_.powered = false; break;
    case QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError: facts_.present = false; break;
    case QBluetoothDeviceDiscoveryAgent::MissingPermissionsError: facts_.refused = true; break;
    default:
      // Refusals can also arrive under a general error code, where only the text tells them apart.
      if (bleRefusalText(agent_->errorString())) facts_.refused = true;
      break;
  }
  // Once per distinct failure: a stack that keeps failing must not fill the log.
  if (agent_->errorString() != lastScanError_) {
    lastScanError_ = agent_->errorString();
    logLine(QStringLiteral("[ble] tarama hatası: ") + lastScanError_);
  }
  report(bleStateFor(facts_));
}

void QtBleWorker::seen(const QBluetoothDeviceInfo& info) {
  const QString id = info.address().toString();
  // A null address prints as zeros rather than as empty text, so both checks are needed; otherwise
  // all devices without an address would share one key.
  if (id.isEmpty() || info.address().isNull()) return;
  // Stored before the event is posted, so a connect request that answers the event finds the
  // device.
  devices_.insert(id, info);
  BleSeen entry;
  entry.id = id;
  entry.name = info.name();
  entry.rssi = info.rssi();
  for (const QBluetoothUuid& uuid : info.serviceUuids()) entry.services << bleShortUuid(uuid);
  entry.manufacturer = bleManufacturerBytes(info.manufacturerData());
  entry.time = QDateTime::currentDateTimeUtc();
  backend_.toHub([entry](BleEvents& events) { events.advertised(entry); });
}

// Ends in one of three ways: an id never seen fails at once, an existing controller is reused, and
// otherwise a new controller starts an attempt whose outcome comes through its signals.
void QtBleWorker::connect(const QString& id) {
  auto device = devices_.constFind(id);
  if (device == devices_.constEnd()) {
    backend_.toHub([id](BleEvents& events) { events.connectFailed(id); });
    return;
  }
  // Creates the entry if there is none, which is why the unknown id is turned away first.
  Peripheral& p = peripherals_[id];
  if (p.controller) {
    // A link that is already up answers with another connected event and leaves its mirror alone,
    // so discovered characteristics stay known.
    if (p.connected) backend_.toHub([id](BleEvents& events) { events.connected(id); });
    return;  // an attempt is under way; the hub's time-out ends it
  }
  auto* controller = QLowEnergyController::createCentral(*device, adapter_->address(), this);
  p.controller = controller;
  QObject::connect(controller, &QLowEnergyController::connected, this, [this, id, controller] {
    Peripheral& link = peripherals_[id];
    link.connected = true;
    // Read here, on the controller's own thread; the closure carries only the number to the hub's
    // queue.
    const int mtu = controller->mtu();
    backend_.toHub([this, id, mtu](BleEvents& events) {
      QtBleBackend::Services& l = backend_.links_[id];
      // Clears what an earlier link left behind: services returns to -1, so fullyDiscovered stays
      // false until this link's own discovery is in. The mirror is set before the event so that a
      // handler can ask for the write length at once.
      l = {};
      l.connected = true;
      l.mtu = mtu;
      events.connected(id);
    });
  });
  // The MTU may be negotiated after the link is up. A change from 23 to 517 raises maxWriteLength
  // from 20 to 512.
  QObject::connect(controller, &QLowEnergyController::mtuChanged, this, [this, id](int mtu) {
    backend_.toHub([this, id, mtu](BleEvents&) { backend_.links_[id].mtu = mtu; });
  });
  QObject::connect(controller, &QLowEnergyController::disconnected, this, [this, id] { linkLost(id); });
  QObject::connect(controller, &QLowEnergyController::errorOccurred, this, [this, id](QLowEnergyController::Error) {
    auto it = peripherals_.find(id);
    // A failed attempt; errors on a live link end in disconnected().
    if (it != peripherals_.end() && !it->connected) linkLost(id);
  });
  QObject::connect(controller, &QLowEnergyController::discoveryFinished, this, [this, id] { servicesFound(id); });
  // Comes last, after the signals are hooked up, so no outcome of the attempt can be missed.
  controller->connectToDevice();
}

// The common end of failed attempts and broken links. The first signal to get here erases the
// entry, so a second one for the same loss finds nothing and the hub hears of it once.
void QtBleWorker::linkLost(const QString& id) {
  auto it = peripherals_.find(id);
  if (it == peripherals_.end() || !it->controller) return;
  // Read before drop() erases the entry; it decides between disconnected and connectFailed.
  const bool wasConnected = it->connected;
  drop(id);
  backend_.toHub([this, id, wasConnected](BleEvents& events) {
    // Removed before the event, so a handler that asks isConnected already gets false.
    backend_.links_.remove(id);
    if (wasConnected)
      events.disconnected(id);
    else
      events.connectFailed(id);
  });
}

void QtBleWorker::drop(const QString& id) {
  auto it = peripherals_.find(id);
  if (it == peripherals_.end()) return;
  QLowEnergyController* controller = it->controller;
  peripherals_.erase(it);
  if (!controller) return;
  // Its services are its children; none of them may call back into a link that is gone.
  for (QObject* child : controller->children()) QObject::disconnect(child, nullptr, this, nullptr);
  QObject::disconnect(controller, nullptr, this, nullptr);
  // Deletion is deferred because drop() can run inside one of this controller's own signals, and
  // an object must not be destroyed while it is emitting.
  controller->deleteLater();
}

// A live link is closed through Qt and ends in linkLost, which tells the hub. An unfinished
// attempt is dropped on the spot, and no event follows.
void QtBleWorker::cancel(const QString& id) {
  auto it = peripherals_.find(id);
  if (it == peripherals_.end() || !it->controller) return;
  if (it->connected) {
    it->controller->disconnectFromDevice();  // disconnected() follows
    return;
  }
  drop(id);
  backend_.toHub([this, id](BleEvents&) { backend_.links_.remove(id); });
}

void QtBleWorker::discoverAll(const QString& id) {
  auto it = peripherals_.find(id);
  // A second request during a running discovery is ignored. Once that has finished, a new request
  // rebuilds the service list.
  if (it == peripherals_.end() || !it->connected || it->discovering) return;
  it->discovering = true;
  it->controller->discoverServices();
}

// Replaces the peripheral's service list, tells the hub how many services to expect, then asks
// each for its details. The answers come one by one through serviceDone.
void QtBleWorker::servicesFound(const QString& id) {
  auto it = peripherals_.find(id);
  if (it == peripherals_.end() || !it->controller) return;
  it->discovering = false;
  QLowEnergyController* controller = it->controller;
  for (Service& s : it->services) {
    // Old service objects are silenced first, because they live on until the event loop deletes
    // them.
    QObject::disconnect(s.service, nullptr, this, nullptr);
    s.service->deleteLater();
  }
  it->services.clear();
  // Services for which no object could be made are left out of the count. They could never report
  // details, and fullyDiscovered waits for as many reports as were counted.
  for (const QBluetoothUuid& uuid : controller->services())
    if (QLowEnergyService* service = controller->createServiceObject(uuid, controller)) it->services.push_back(Service{service, false, {}});
  const int count = static_cast<int>(it->services.size());
  // Must be posted before any details are requested. Each serviceDone posts an increment of
  // detailed, and a reset to 0 arriving after one would lose it.
  backend_.toHub([this, id, count](BleEvents& events) {
    QtBleBackend::Services& l = backend_.links_[id];
    l.services = count;
    l.detailed = 0;
    l.characteristics.clear();
    events.servicesDiscovered(id, count);
  });
  // Copies: a service's signals may arrive while this loop still runs the next one's request.
  const std::vector<Service> services = it->services;
  for (const Service& s : services) {
    QLowEnergyService* service = s.service;
    QObject::connect(service, &QLowEnergyService::stateChanged, this, [this, id, service](QLowEnergyService::ServiceState state) {
      if (state == QLowEnergyService::RemoteServiceDiscovered) serviceDone(id, service);
    });
    QObject::connect(service, &QLowEnergyService::errorOccurred, this, [this, id, service](QLowEnergyService::ServiceError error) {
      // Looked up on every signal instead of keeping a pointer, since the vector's elements go
      // when services are found again or the link is dropped.
      Service* known = serviceOf(id, service);
      if (!known) return;
      // The failed read is taken to be the oldest one waiting. Write and descriptor errors neither
      // end a read nor finish the service.
      if (error == QLowEnergyService::CharacteristicReadError && !known->reads.empty()) {
        const QString characteristic = known->reads.front();
        known->reads.pop_front();
        readFailed(id, characteristic);
      } else if (!known->reported && error != QLowEnergyService::CharacteristicWriteError &&
                 error != QLowEnergyService::DescriptorWriteError) {
        serviceDone(id, service);  // a service whose details failed counts as done
      }
    });
    QObject::connect(service, &QLowEnergyService::characteristicRead, this,
                     [this, id, service](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                       const QString characteristic = bleShortUuid(c.uuid());
                       if (Service* known = serviceOf(id, service)) {
                         // The entry is removed by name. If it stayed, a later read error would be
                         // put down to a read that had already been answered.
                         auto at = std::find(known->reads.begin(), known->reads.end(), characteristic);
                         if (at != known->reads.end()) known->reads.erase(at);
                       }
                       backend_.toHub([id, characteristic, value](BleEvents& events) {
                         events.valueUpdated(id, characteristic, value, false);
                       });
                     });
    // Notifications and indications raise the same event as a read but leave the queue of reads
    // alone, as they complete no request on this side.
    QObject::connect(service, &QLowEnergyService::characteristicChanged, this,
                     [this, id](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                       const QString characteristic = bleShortUuid(c.uuid());
                       backend_.toHub([id, characteristic, value](BleEvents& events) {
                         events.valueUpdated(id, characteristic, value, false);
                       });
                     });
    // Finds characteristics and descriptors without reading every value; values are fetched when
    // read() asks for them.
    service->discoverDetails(QLowEnergyService::SkipValueDiscovery);
  }
}

QtBleWorker::Service* QtBleWorker::serviceOf(const QString& id, QLowEnergyService* service) {
  auto it = peripherals_.find(id);
  if (it == peripherals_.end()) return nullptr;
  for (Service& s : it->services)
    if (s.service == service) return &s;
  return nullptr;
}

// Counts each service once, whether its details arrived or failed. With three services of which
// one fails, detailed still reaches 3 and the link counts as fully discovered.
void QtBleWorker::serviceDone(const QString& id, QLowEnergyService* service) {
  Service* known = serviceOf(id, service);
  if (!known || known->reported) return;
  known->reported = true;
  QSet<QString> characteristics;
  for (const QLowEnergyCharacteristic& c : service->characteristics()) characteristics.insert(bleShortUuid(c.uuid()));
  // The mirror grows before the event, so a handler already finds the new characteristics with
  // hasCharacteristic.
  backend_.toHub([this, id, characteristics](BleEvents& events) {
    QtBleBackend::Services& l = backend_.links_[id];
    l.characteristics.unite(characteristics);
    ++l.detailed;
    events.characteristicsDiscovered(id);
  });
}

std::pair<QtBleWorker::Service*, QLowEnergyCharacteristic> QtBleWorker::find(const QString& id, const QString& characteristic) {
  auto it = peripherals_.find(id);
  const QBluetoothUuid uuid = bleUuidFromShort(characteristic);
  if (it == peripherals_.end() || !it->connected || uuid.isNull()) return {nullptr, {}};
  for (Service& s : it->services) {
    // Passes over services whose details are pending or failed. The returned pointer goes into the
    // vector, so callers use it at once and do not keep it.
    if (s.service->state() != QLowEnergyService::RemoteServiceDiscovered) continue;
    for (const QLowEnergyCharacteristic& c : s.service->characteristics())
      if (c.uuid() == uuid) return {&s, c};
  }
  return {nullptr, {}};
}

void QtBleWorker::readFailed(const QString& id, const QString& characteristic) {
  backend_.toHub([id, characteristic](BleEvents& events) { events.valueUpdated(id, characteristic, std::nullopt, true); });
}

void QtBleWorker::read(const QString& id, const QString& characteristic) {
  auto [service, c] = find(id, characteristic);
  if (!service) {
    // Answers at once, so the caller need not wait for a time-out on a read that was never sent.
    readFailed(id, characteristic);
    return;
  }
  // Queued before the request goes out, and in short form, so that the name equals the one
  // characteristicRead looks for even if the caller wrote "0000fff1".
  service->reads.push_back(bleShortUuid(c.uuid()));
  service->service->readCharacteristic(c);
}

void QtBleWorker::write(const QString& id, const QString& characteristic, const QByteArray& chunk, bool withResponse) {
  auto [service, c] = find(id, characteristic);
  if (!service) return;
  service->service->writeCharacteristic(c, chunk,
                                        withResponse ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse);
}

void QtBleWorker::enableNotifications(const QString& id, const QString& characteristic) {
  auto [service, c] = find(id, characteristic);
  if (!service) return;
  const QLowEnergyDescriptor cccd = c.clientCharacteristicConfiguration();
  // Without this descriptor there is nowhere to switch notifications on, so the request ends here.
  if (!cccd.isValid()) return;
  // A characteristic that can only indicate would never send with notifications asked for.
  const bool indicateOnly = !(c.properties() & QLowEnergyCharacteristic::Notify) && (c.properties() & QLowEnergyCharacteristic::Indicate);
  service->service->writeDescriptor(cccd, indicateOnly ? QLowEnergyCharacteristic::CCCDEnableIndication
                                                       : QLowEnergyCharacteristic::CCCDEnableNotification);
}

void QtBleWorker::shutdown() {
  // A copy of the ids, since drop() erases entries while the loop runs.
  const QStringList ids = peripherals_.keys();
  for (const QString& id : ids) {
    // Looked up again after the copy was taken. Closing a link may signal at once and drop the
    // entry through linkLost, and the drop() below then does nothing.
    auto it = peripherals_.find(id);
    if (it != peripherals_.end() && it->controller && it->connected) it->controller->disconnectFromDevice();
    drop(id);
  }
  if (agent_) {
    // Silenced before stop(), so the stopping scan cannot call back into a worker that is being
    // taken down.
    QObject::disconnect(agent_, nullptr, this, nullptr);
    agent_->stop();
    delete agent_;
    agent_ = nullptr;
  }
  if (adapter_) {
    QObject::disconnect(adapter_, nullptr, this, nullptr);
    delete adapter_;
    adapter_ = nullptr;
  }
}

// The backend.

QtBleBackend::QtBleBackend() : thread_(std::make_unique<QThread>()) {
  thread_->setObjectName(QStringLiteral("ble.qt"));
  // Has no parent, because an object with a parent cannot be moved to another thread.
  worker_ = new QtBleWorker(*this);
  worker_->moveToThread(thread_.get());
  thread_->start();
}

QtBleBackend::~QtBleBackend() {
  {
    // Cut off first, so that nothing the worker does while shutting down is posted to the hub with
    // a pointer to this backend.
    std::lock_guard guard(postLock_);
    post_ = nullptr;
  }
  // The worker and every controller it holds end on their own thread, before it stops.
  QtBleWorker* worker = worker_;
  // Waits until the deletion has run, so the thread's event loop must still be running; called
  // from that thread itself it would deadlock. Calls queued earlier run first.
  QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
  worker_ = nullptr;
  thread_->quit();
  thread_->wait();
}

// Runs the work on the worker's thread in the order of the calls, so a connect stays ahead of the
// discovery requested after it. Callers capture their arguments by value because the work outlives
// the call.
template <class F>
void QtBleBackend::onQt(F&& work) {
  QMetaObject::invokeMethod(worker_, std::forward<F>(work), Qt::QueuedConnection);
}

void QtBleBackend::toHub(std::function<void(BleEvents&)> work) {
  std::lock_guard guard(postLock_);
  if (!post_) return;
  post_([this, work = std::move(work)] {
    // Checked again when the closure runs: the hub may have let go after it was queued. Its mirror
    // update is then skipped together with the event.
    if (events_) work(*events_);
  });
}

void QtBleBackend::setEvents(BleEvents* events, Post post) {
  events_ = events;
  {
    std::lock_guard guard(postLock_);
    post_ = events ? std::move(post) : Post{};
  }
  // Comes after post_ is set, so the first state report has somewhere to go.
  if (events) onQt([w = worker_] { w->start(); });
}

void QtBleBackend::startScan() {
  onQt([w = worker_] { w->startScan(); });
}

bool QtBleBackend::isConnected(const QString& id) {
  auto it = links_.constFind(id);
  return it != links_.constEnd() && it->connected;
}

bool QtBleBackend::fullyDiscovered(const QString& id) {
  auto it = links_.constFind(id);
  // An unknown count (-1) and a link without services (0) both give false. With three services the
  // answer turns true at the third characteristicsDiscovered.
  return it != links_.constEnd() && it->connected && it->services > 0 && it->detailed >= it->services;
}

void QtBleBackend::connect(const QString& id) {
  onQt([w = worker_, id] { w->connect(id); });
}

void QtBleBackend::cancelConnection(const QString& id) {
  onQt([w = worker_, id] { w->cancel(id); });
}

void QtBleBackend::discoverAll(const QString& id) {
  onQt([w = worker_, id] { w->discoverAll(id); });
}

bool QtBleBackend::hasCharacteristic(const QString& id, const QString& characteristic) {
  auto it = links_.constFind(id);
  const QBluetoothUuid uuid = bleUuidFromShort(characteristic);
  // The text is brought to the mirror's form first, so "fff1" and "0000FFF1" both look up "FFF1";
  // unreadable text gives a null UUID and false.
  return it != links_.constEnd() && it->connected && !uuid.isNull() && it->characteristics.contains(bleShortUuid(uuid));
}

void QtBleBackend::read(const QString& id, const QString& characteristic) {
  onQt([w = worker_, id, characteristic] { w->read(id, characteristic); });
}

void QtBleBackend::write(const QString& id, const QString& characteristic, const QByteArray& chunk, bool withResponse) {
  onQt([w = worker_, id, characteristic, chunk, withResponse] { w->write(id, characteristic, chunk, withResponse); });
}

int QtBleBackend::maxWriteLength(const QString& id, bool) {
  auto it = links_.constFind(id);
  // An unknown link counts as MTU 0 and gets the minimum of 20. Writes with and without response
  // share one limit.
  return bleWriteLength(it == links_.constEnd() ? 0 : it->mtu);
}

void QtBleBackend::enableNotifications(const QString& id, const QString& characteristic) {
  onQt([w = worker_, id, characteristic] { w->enableNotifications(id, characteristic); });
}

}  // namespace pellavo
