/*
 * Tests the BLE conversions against tables of known pairs, then runs the real Qt backend, first
 * alone and then under the hub. The conversion tests need no Bluetooth hardware; the other two ask
 * the machine for an adapter and adjust to the answer. The backend reports through an executor
 * that posts to a serial queue, so the test thread waits outside that queue and reads what arrived
 * through a locked recorder. At the end the backend is detached and the queue drained before
 * anything is destroyed.
 */
#include "sources/ble/QtBleBackend.h"

#include "sources/ble/BLEHub.h"

#include "platform/SerialQueue.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include "support/Localized.h"

#include <QBluetoothLocalDevice>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace pellavo {
namespace {

TEST(BleConversions, UuidShortFormsBothWays) {
  const struct {
    QBluetoothUuid uuid;
    QString text;
  } cases[] = {
      {QBluetoothUuid(quint16(0xFE2C)), QStringLiteral("FE2C")},
      {QBluetoothUuid(quint16(0x2902)), QStringLiteral("2902")},
      {QBluetoothUuid(quint16(0x000D)), QStringLiteral("000D")},  // leading zeros kept
      {QBluetoothUuid(quint32(0x1234ABCD)), QStringLiteral("1234ABCD")},
      {QBluetoothUuid(QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e")),
       QStringLiteral("6E400001-B5A3-F393-E0A9-E50E24DCCA9E")},
  };
  // Both directions are checked on each row, so these texts must be in the exact form bleShortUuid
  // writes: upper case and without braces.
  for (const auto& c : cases) {
    EXPECT_EQ(bleShortUuid(c.uuid), c.text);
    EXPECT_EQ(bleUuidFromShort(c.text), c.uuid) << c.text.toStdString();
  }

  // Texts that are only read. Their spelling differs from the written form or is no UUID at all,
  // so a round trip would not give the same text back.
  const struct {
    QString text;
    QBluetoothUuid uuid;  // null: not a UUID
  } read[] = {
      {QStringLiteral("fff4"), QBluetoothUuid(quint16(0xFFF4))},
      {QStringLiteral(" CC10 "), QBluetoothUuid(quint16(0xCC10))},
      // The full text of a 16-bit UUID is the same UUID, and its short form is the 16-bit one.
      {QStringLiteral("{0000be80-0000-1000-8000-00805f9b34fb}"), QBluetoothUuid(quint16(0xBE80))},
      {QStringLiteral("0000BE80-0000-1000-8000-00805F9B34FB"), QBluetoothUuid(quint16(0xBE80))},
      {QStringLiteral("FE2"), {}},
      {QStringLiteral("GG00"), {}},
      {QStringLiteral("12345"), {}},
      {QString(), {}},
      {QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9"), {}},
  };
  for (const auto& c : read) EXPECT_EQ(bleUuidFromShort(c.text), c.uuid) << c.text.toStdString();
  EXPECT_EQ(bleShortUuid(bleUuidFromShort(QStringLiteral("0000be80-0000-1000-8000-00805f9b34fb"))), QStringLiteral("BE80"));
}

// The company number goes in front of the data with its low byte first: 0x08AA with data 20 00
// becomes AA 08 20 00. No entry at all gives no value, which differs from an empty array. With two
// companies only one entry is used, and the last row expects the lower number, 0x0006, although
// 0x0075 was inserted first.
TEST(BleConversions, ManufacturerBytesStartWithTheCompanyLittleEndian) {
  auto data = [](std::initializer_list<std::pair<quint16, QByteArray>> entries) {
    QMultiHash<quint16, QByteArray> hash;
    for (const auto& [company, bytes] : entries) hash.insert(company, bytes);
    return hash;
  };
  const struct {
    QMultiHash<quint16, QByteArray> data;
    std::optional<QByteArray> bytes;
  } cases[] = {
      {{}, std::nullopt},
      {data({{0x08AA, QByteArray::fromHex("2000")}}), QByteArray::fromHex("AA082000")},
      {data({{0x012D, QByteArray::fromHex("0300")}}), QByteArray::fromHex("2D010300")},
      {data({{0x012D, {}}}), QByteArray::fromHex("2D01")},  // a company with no data is still advertised
      {data({{0x0075, QByteArray::fromHex("FF")}, {0x0006, QByteArray::fromHex("01")}}), QByteArray::fromHex("060001")},
  };
  for (const auto& c : cases) EXPECT_EQ(bleManufacturerBytes(c.data), c.bytes);
}

// Refusal outranks the other two facts, and a missing adapter outranks its power flag, so powered
// without present still means no adapter.
TEST(BleConversions, AdapterFactsGiveTheState) {
  const struct {
    BleAdapterFacts facts;
    BleState state;
  } cases[] = {
      {{false, false, false}, BleState::noAdapter},
      {{false, true, false}, BleState::noAdapter},
      {{true, false, false}, BleState::poweredOff},
      {{true, true, false}, BleState::poweredOn},
      {{true, true, true}, BleState::refused},
      {{false, false, true}, BleState::refused},  // refused before any adapter could be seen
  };
  for (const auto& c : cases)
    EXPECT_EQ(bleStateFor(c.facts), c.state) << c.facts.present << c.facts.powered << c.facts.refused;

  // Access denied, not authorized and not permitted count as a refusal. An adapter that is merely
  // not ready must not, nor may an empty text.
  EXPECT_TRUE(bleRefusalText(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied: Rejected send message")));
  EXPECT_TRUE(bleRefusalText(QStringLiteral("org.bluez.Error.NotAuthorized")));
  EXPECT_TRUE(bleRefusalText(QStringLiteral("org.bluez.Error.NotPermitted")));
  EXPECT_FALSE(bleRefusalText(QStringLiteral("org.bluez.Error.NotReady")));
  EXPECT_FALSE(bleRefusalText(QString()));
}

// An ATT write spends 3 bytes of the MTU on its header, so 185 leaves 182. The result is held
// between 20 and 512: an unknown MTU of -1 or 0 gives 20, and 517 gives 512 rather than 514.
TEST(BleConversions, MtuGivesTheWriteLength) {
  const struct {
    int mtu;
    int length;
  } cases[] = {{-1, 20}, {0, 20}, {23, 20}, {24, 21}, {185, 182}, {247, 244}, {515, 512}, {517, 512}};
  for (const auto& c : cases) EXPECT_EQ(bleWriteLength(c.mtu), c.length) << c.mtu;
}

// What the real stack hands the hub, recorded on a queue of the test's own.
struct Recorder final : BleEvents {
  void stateChanged(BleState state) override { add([&] { states.push_back(state); }); }
  void advertised(const BleSeen&) override {}
  void connected(const QString& id) override { add([&] { events << QStringLiteral("connected ") + id; }); }
  void connectFailed(const QString& id) override { add([&] { events << QStringLiteral("failed ") + id; }); }
  void disconnected(const QString& id) override { add([&] { events << QStringLiteral("disconnected ") + id; }); }
  void servicesDiscovered(const QString& id, int) override { add([&] { events << QStringLiteral("services ") + id; }); }
  void characteristicsDiscovered(const QString& id) override { add([&] { events << QStringLiteral("chars ") + id; }); }
  void valueUpdated(const QString& id, const QString& characteristic, const std::optional<QByteArray>& value,
                    bool error) override {
    // Both flags print as 0 or 1, so "value <id>/CC10 0 1" reads as no value, with an error.
    add([&] { events << QStringLiteral("value %1/%2 %3 %4").arg(id, characteristic).arg(value.has_value()).arg(error); });
  }
  // Runs the recording step with the lock held, because events arrive on the queue while the test
  // thread polls. The step must not call the copy functions: the mutex is not recursive and would
  // deadlock.
  template <class F>
  void add(F&& f) {
    std::lock_guard guard(lock);
    f();
  }
  std::vector<BleState> copyStates() {
    std::lock_guard guard(lock);
    return states;
  }
  QStringList copyEvents() {
    std::lock_guard guard(lock);
    return events;
  }
  std::mutex lock;
  std::vector<BleState> states;
  QStringList events;
};

// Asks Qt directly instead of the backend, so the expected state does not come from the code under
// test.
bool hasAdapter() { return !QBluetoothLocalDevice::allDevices().isEmpty(); }

TEST(QtBleBackend, ReportsOneStateAndAnswersEveryCall) {
  test::LogCapture log;
  // Declared before the queue and the backend, so it is destroyed after both of them.
  Recorder recorder;
  SerialQueue ble("ble");
  auto backend = std::make_unique<QtBleBackend>();
  // Whatever the backend reports becomes a job on the same queue. The wait below therefore has to
  // stay outside ble.sync, or it would hold up the very job it waits for.
  ble.sync([&] { backend->setEvents(&recorder, [&ble](std::function<void()> work) { ble.async(std::move(work)); }); });
  ASSERT_TRUE(test::waitUntil([&] { return !recorder.copyStates().empty(); }));

  // A peripheral never seen, asked for everything the hub can ask.
  const QString id = QStringLiteral("C4:DE:E2:11:22:33");
  // All calls run as one job, so no answer posted to the queue can be recorded between them.
  ble.sync([&] {
    backend->startScan();
    backend->connect(id);
    backend->discoverAll(id);
    backend->read(id, QStringLiteral("CC10"));
    backend->write(id, QStringLiteral("FFF5"), QByteArray(40, 'x'), true);
    backend->enableNotifications(id, QStringLiteral("FFF4"));
    backend->cancelConnection(id);
    EXPECT_FALSE(backend->isConnected(id));
    EXPECT_FALSE(backend->fullyDiscovered(id));
    EXPECT_FALSE(backend->hasCharacteristic(id, QStringLiteral("CC10")));
    // Without a connection there is no negotiated MTU, so both kinds of write fall back to the
    // minimum of 20.
    EXPECT_EQ(backend->maxWriteLength(id, true), 20);
    EXPECT_EQ(backend->maxWriteLength(id, false), 20);
  });
  // The stack's thread answers in order, so once the read has its answer
  // every state it would report for the calls above is in as well.
  const QString readAnswer = QStringLiteral("value %1/CC10 0 1").arg(id);
  ASSERT_TRUE(test::waitUntil([&] { return recorder.copyEvents().contains(readAnswer); }));
  // An empty job returns only after the jobs queued before it, so events posted ahead of it are
  // recorded by now.
  ble.sync([] {});
  // An exact match: only the connect and the read are answered for an unknown peripheral. The
  // discovery, write, notification and cancel calls must leave no event.
  EXPECT_EQ(recorder.copyEvents(), (QStringList{QStringLiteral("failed ") + id, readAnswer}));

  const std::vector<BleState> states = recorder.copyStates();
  // Starting the scan must not report the same state a second time.
  ASSERT_EQ(states.size(), 1u);
  if (hasAdapter())
    EXPECT_TRUE(states[0] == BleState::poweredOn || states[0] == BleState::poweredOff) << static_cast<int>(states[0]);
  else
    EXPECT_EQ(states[0], BleState::noAdapter);

  // The order matters: detach on the queue, let jobs already posted finish while the recorder is
  // still attached to them, and only then destroy the backend.
  ble.sync([&] { backend->setEvents(nullptr, {}); });
  ble.sync([] {});
  backend.reset();
  EXPECT_EQ(log.count(QStringLiteral("[ble]")), 0);  // the stack itself logs only failures of a scan
}

TEST(QtBleBackend, HubOverTheRealStackSaysWhyThereIsNoBluetooth) {
  if (hasAdapter()) GTEST_SKIP() << "this computer has a Bluetooth adapter";
  BLEHub hub(std::make_unique<QtBleBackend>());
  ASSERT_TRUE(test::waitUntil([&] { return hub.problem().has_value(); }));
  EXPECT_EQ(hub.problem(), localized("Bu bilgisayarda Bluetooth yok"));
  // Optional, so that a callback that never ran is told apart from one that answered false. It is
  // read right after connect returns, with no wait, so the answer has to come inside the call.
  std::optional<bool> connected;
  hub.connect(QStringLiteral("C4:DE:E2:11:22:33"), 5, [&](bool ok) { connected = ok; });
  EXPECT_EQ(connected, false);  // never seen: at once
  EXPECT_TRUE(hub.seen().isEmpty());
}

}  // namespace
}  // namespace pellavo
