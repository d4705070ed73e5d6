/*
 * Turns the backend's separate events into calls that each end in one callback. Public calls put
 * their work on the serial queue, where the backend's events arrive too, so the waiter maps need
 * no lock; only what callers read directly is kept under one. A connect waits first for the link,
 * then moves to the discovery waiters and ends when the last service has its characteristics. An
 * answer and its time-out both try to take the same waiter, and whichever comes first calls it.
 */
#include "sources/ble/BLEHub.h"

#include "support/Localized.h"
#include "support/LogLine.h"

namespace pellavo {

namespace {

// Removes the waiter before it is called, so it cannot run twice and may register a new one under
// the same key. With no entry the result is an empty function, which callers test for.
template <class Map>
typename Map::mapped_type takeWaiter(Map& waiters, const QString& key) {
  auto it = waiters.find(key);
  if (it == waiters.end()) return {};
  auto waiter = std::move(it->second);
  waiters.erase(it);
  return waiter;
}

}  // namespace

BLEHub::BLEHub(std::unique_ptr<BleBackend> backend) : backend_(std::move(backend)) {
  // The second argument is how a backend with its own thread gets its events onto the queue.
  queue_.async([this] { backend_->setEvents(this, [this](std::function<void()> work) { queue_.async(std::move(work)); }); });
}

BLEHub::~BLEHub() {
  // Waits, so that the backend has let go of this object before any member is destroyed.
  queue_.sync([this] { backend_->setEvents(nullptr, {}); });
}

QHash<QString, BleSeen> BLEHub::seen() const {
  std::lock_guard guard(lock_);
  return seen_;
}

void BLEHub::connect(const QString& id, double timeout, std::function<void(bool)> done) {
  {
    std::lock_guard guard(lock_);
    if (!seen_.contains(id)) {
      done(false);
      return;
    }
  }
  queue_.async([this, id, timeout, done = std::move(done)]() mutable {
    if (backend_->isConnected(id)) {
      discoverWaiters_[id] = std::move(done);  // discover() ends it, at once when all is known
      discover(id);
      return;
    }
    // There is one place per peripheral, so a newer connect ends the older one with false.
    if (auto earlier = takeWaiter(connectWaiters_, id)) earlier(false);
    connectWaiters_[id] = std::move(done);
    backend_->connect(id);
    // This limit covers the link only. Discovery then has its own 10 s, so with a timeout of 5 the
    // answer may take about 15 s.
    queue_.after(timeout, [this, id] {
      if (auto waiter = takeWaiter(connectWaiters_, id)) {
        // Given up at the backend as well, so that a link nobody waits for does not come up later.
        backend_->cancelConnection(id);
        waiter(false);
      }
    });
  });
}

void BLEHub::discover(const QString& id) {
  if (backend_->fullyDiscovered(id)) {
    endDiscover(id, true);
    return;
  }
  backend_->discoverAll(id);
  queue_.after(kDiscoveryTimeout, [this, id] { endDiscover(id, false); });
}

void BLEHub::endConnect(const QString& id, bool ok) {
  auto waiter = takeWaiter(connectWaiters_, id);
  // No waiter means the time-out has already answered; discovery is then not started.
  if (!waiter) return;
  if (!ok) {
    waiter(false);
    return;
  }
  if (auto earlier = takeWaiter(discoverWaiters_, id)) earlier(false);
  discoverWaiters_[id] = std::move(waiter);
  discover(id);
}

void BLEHub::endDiscover(const QString& id, bool ok) {
  if (auto waiter = takeWaiter(discoverWaiters_, id)) waiter(ok);
}

void BLEHub::read(const QString& id, const QString& characteristic, double timeout,
                  std::function<void(std::optional<QByteArray>)> done) {
  queue_.async([this, id, characteristic, timeout, done = std::move(done)]() mutable {
    if (!backend_->hasCharacteristic(id, characteristic)) {
      done(std::nullopt);
      return;
    }
    const QString key = characteristicKey(id, characteristic);
    // Two reads of one characteristic cannot be told apart by their answers, so the older one ends
    // with none.
    if (auto earlier = takeWaiter(readWaiters_, key)) earlier(std::nullopt);
    readWaiters_[key] = std::move(done);
    backend_->read(id, characteristic);
    // Only the waiter is dropped; the backend's read goes on, and a late value still reaches a
    // subscribed handler.
    queue_.after(timeout, [this, key] {
      if (auto waiter = takeWaiter(readWaiters_, key)) waiter(std::nullopt);
    });
  });
}

void BLEHub::write(const QString& id, const QString& characteristic, const QByteArray& data, bool withResponse) {
  queue_.async([this, id, characteristic, data, withResponse] {
    if (!backend_->hasCharacteristic(id, characteristic)) return;
    // 20 bytes is what the smallest Bluetooth LE link carries (MTU 23 less 3). At that size 45
    // bytes go out as 20, 20 and 5; empty data sends nothing.
    const int chunk = std::max(20, backend_->maxWriteLength(id, withResponse));
    for (qsizetype at = 0; at < data.size(); at += chunk) backend_->write(id, characteristic, data.mid(at, chunk), withResponse);
  });
}

void BLEHub::subscribe(const QString& id, const QString& characteristic, std::function<void(const QByteArray&)> handler) {
  queue_.async([this, id, characteristic, handler = std::move(handler)]() mutable {
    if (!backend_->hasCharacteristic(id, characteristic)) return;
    // Stored before notifications are enabled, so the first one finds its handler. A second
    // subscribe replaces the first, and a disconnect removes it, so drivers subscribe again after
    // reconnecting.
    notifyHandlers_[characteristicKey(id, characteristic)] = std::move(handler);
    backend_->enableNotifications(id, characteristic);
  });
}

void BLEHub::dropHandlersOf(const QString& id) {
  // The slash keeps an identifier from matching a longer one that begins with it.
  const QString prefix = id + QLatin1Char('/');
  for (auto it = notifyHandlers_.begin(); it != notifyHandlers_.end();)
    it = it->first.startsWith(prefix) ? notifyHandlers_.erase(it) : std::next(it);
}

void BLEHub::disconnect(const QString& id) {
  queue_.async([this, id] {
    {
      std::lock_guard guard(lock_);
      if (!seen_.contains(id)) return;
    }
    // Dropped first, so no notification reaches a driver while the link is closing.
    dropHandlersOf(id);
    backend_->cancelConnection(id);
  });
}

int BLEHub::onDisconnect(std::function<void(const QString&)> handler) {
  // The lock keeps tokens unique when several threads register. The insertion is queued before the
  // token is returned, so a later removal comes after it.
  std::lock_guard guard(lock_);
  const int token = nextToken_++;
  queue_.async([this, token, handler = std::move(handler)]() mutable { disconnectHandlers_[token] = std::move(handler); });
  return token;
}

void BLEHub::removeDisconnectHandler(int token) {
  queue_.async([this, token] { disconnectHandlers_.erase(token); });
}

std::optional<QString> BLEHub::problem() const {
  std::lock_guard guard(lock_);
  switch (state_) {
    case BleState::noAdapter: return localized("Bu bilgisayarda Bluetooth yok");
    case BleState::refused: return localized("Bluetooth izni gerekli");
    case BleState::poweredOff: return localized("Bluetooth kapalı");
    // The unknown and resetting states give no message either.
    default: return std::nullopt;
  }
}

void BLEHub::stateChanged(BleState state) {
  logLine(QStringLiteral("[ble] durum: ") + QString::number(static_cast<int>(state)));
  {
    std::lock_guard guard(lock_);
    state_ = state;
  }
  // Runs at each change to powered on, so scanning starts again after Bluetooth was switched off
  // and on.
  if (state == BleState::poweredOn) backend_->startScan();
}

void BLEHub::advertised(const BleSeen& seen) {
  std::lock_guard guard(lock_);
  seen_.insert(seen.id, seen);  // the whole entry: what this advertisement lacks is empty
}

void BLEHub::connected(const QString& id) { endConnect(id, true); }
void BLEHub::connectFailed(const QString& id) { endConnect(id, false); }

// Pending reads are not ended here; they run into their own time-out.
void BLEHub::disconnected(const QString& id) {
  dropHandlersOf(id);
  // A copy: a handler may remove itself or another.
  const auto handlers = disconnectHandlers_;
  for (const auto& [token, handler] : handlers)
    if (disconnectHandlers_.count(token)) handler(id);
}

void BLEHub::servicesDiscovered(const QString& id, int count) {
  // Counts the services whose characteristics are still to come. With 3, the calls below leave 2,
  // 1 and 0, and the last ends the wait; with no services at all the connect fails.
  pendingChars_[id] = count;
  if (count == 0) endDiscover(id, false);
}

void BLEHub::characteristicsDiscovered(const QString& id) {
  auto it = pendingChars_.find(id);
  // Without a recorded count the call is taken as the last one.
  const int left = (it == pendingChars_.end() ? 1 : it->second) - 1;
  pendingChars_[id] = left;
  if (left == 0) endDiscover(id, true);
}

void BLEHub::valueUpdated(const QString& id, const QString& characteristic, const std::optional<QByteArray>& value,
                          bool error) {
  const QString key = characteristicKey(id, characteristic);
  // Read answers and notifications arrive alike, so a notification that comes during a read also
  // answers it. The handler gets the value either way.
  if (auto waiter = takeWaiter(readWaiters_, key)) waiter(error ? std::nullopt : value);
  if (value)
    if (auto it = notifyHandlers_.find(key); it != notifyHandlers_.end()) it->second(*value);
}

uint16_t crc16Modbus(const QByteArray& data) {
  uint16_t crc = 0xFFFF;
  for (const char byte : data) {
    // The cast matters: a negative char would be sign-extended and change the high byte of the
    // register too. The text 123456789 gives 0x4B37, and empty data gives 0xFFFF.
    crc ^= static_cast<uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

}  // namespace pellavo
