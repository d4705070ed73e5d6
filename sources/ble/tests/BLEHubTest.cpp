/*
 * Drives the hub against a scripted Bluetooth stack and a clock moved by hand, so time-outs are
 * reached without waiting for them. Each test builds a fresh run with one advertised camera,
 * issues calls as a driver would, and injects stack events on the hub's queue. They check that
 * connects and reads end as expected, how writes are cut up, which handlers are called, and what
 * the adapter state leads to. The last test checks the Modbus checksum against fixed values.
 */
#include "sources/ble/BLEHub.h"
#include "sources/ble/testing/FakeBleBackend.h"

#include "platform/MediaClock.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include "support/Localized.h"

#include <gtest/gtest.h>

#include <atomic>

namespace pellavo {
namespace {

const QString kCam = QStringLiteral("C4:DE:E2:11:22:33");
// Never advertised in any test, so it stands for a peripheral the hub does not know.
const QString kOther = QStringLiteral("D0:11:22:33:44:55");

// A hub over the fake stack with one camera advertising.
struct HubRun {
  HubRun() {
    auto backend = std::make_unique<test::FakeBleBackend>();
    // Taken before the hub receives ownership; the pointer is good for as long as the hub is.
    fake = backend.get();
    fake->peripherals[kCam].services = {{QStringLiteral("fff1"), QStringLiteral("fff2")}, {QStringLiteral("2a19")}};
    hub = std::make_unique<BLEHub>(std::move(backend));
    advertise(kCam, QStringLiteral("Osmo"), QByteArray("\xAA\x08\x01", 3));
  }
  void advertise(const QString& id, const QString& name, std::optional<QByteArray> manufacturer) {
    // Events are raised on the hub's queue, where the hub expects its backend to call.
    hub->sync([&] { fake->events->advertised({id, name, -60, {}, manufacturer, QDateTime::currentDateTimeUtc()}); });
  }
  // The result of connect once it arrives; none while it is still pending.
  std::shared_ptr<std::optional<bool>> connect(const QString& id, double timeout = 5) {
    // Shared with the callback, which may come long after this function has returned.
    auto result = std::make_shared<std::optional<bool>>();
    hub->connect(id, timeout, [result](bool ok) { *result = ok; });
    // The empty sync lets the work queued so far finish before the caller looks at the result.
    hub->sync([] {});
    return result;
  }
  std::shared_ptr<std::optional<std::optional<QByteArray>>> read(const QString& characteristic, double timeout = 5) {
    // The outer optional says whether the read has ended, the inner one whether it brought a
    // value.
    auto result = std::make_shared<std::optional<std::optional<QByteArray>>>();
    hub->read(kCam, characteristic, timeout, [result](std::optional<QByteArray> value) { *result = value; });
    hub->sync([] {});
    return result;
  }
  void onBle(std::function<void()> work) { hub->sync(std::move(work)); }

  // Declared before the hub and so destroyed after it.
  FakeMediaClock clock{100};
  test::FakeBleBackend* fake = nullptr;
  std::unique_ptr<BLEHub> hub;
};

TEST(BLEHub, ConnectEndsOnEveryPath) {
  {  // never advertised: false at once, no attempt
    HubRun run;
    std::optional<bool> result;
    run.hub->connect(kOther, 5, [&](bool ok) { result = ok; });
    // Checked without a sync, so the answer has to come before connect returns.
    EXPECT_EQ(result, false);
    EXPECT_FALSE(run.fake->calls.contains(QStringLiteral("connect ") + kOther));
  }
  {  // connects and discovers every service
    HubRun run;
    EXPECT_EQ(*run.connect(kCam), true);
    EXPECT_EQ(*run.connect(kCam), true);  // already connected and known: at once
    EXPECT_EQ(run.fake->calls.count(QStringLiteral("connect ") + kCam), 1);
  }
  {  // the stack never answers: cancelled at the time-out
    HubRun run;
    run.fake->peripherals[kCam].answersConnect = false;
    auto result = run.connect(kCam, 4);
    EXPECT_FALSE(result->has_value());
    // Just past the 4 s given to connect.
    run.clock.advance(4.01);
    ASSERT_TRUE(test::waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, false);
    // The fake records calls on the hub's queue, so the queue is run through before they are
    // looked at.
    run.onBle([] {});
    EXPECT_TRUE(run.fake->calls.contains(QStringLiteral("cancel ") + kCam));
  }
  {  // discovery that never finishes ends after 10 s, the link kept
    HubRun run;
    run.fake->peripherals[kCam].answersDiscovery = false;
    auto result = run.connect(kCam);
    // Well beyond the 5 s connect time-out, which no longer applies once the link is up. Adding
    // 0.2 gives 10.1 s, past the limit for discovery.
    run.clock.advance(9.9);
    run.onBle([] {});
    EXPECT_FALSE(result->has_value());
    run.clock.advance(0.2);
    ASSERT_TRUE(test::waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, false);
    EXPECT_FALSE(run.fake->calls.contains(QStringLiteral("cancel ") + kCam));
  }
  {  // no services: false as soon as the report comes
    HubRun run;
    // The fake then reports 0 services, and no characteristics report will follow to wait for.
    run.fake->peripherals[kCam].services.clear();
    EXPECT_EQ(*run.connect(kCam), false);
  }
}

TEST(BLEHub, ReadsEndOnceAndNotificationsFollowThem) {
  HubRun run;
  ASSERT_EQ(*run.connect(kCam), true);
  // Unknown characteristic: none at once.
  auto unknown = run.read(QStringLiteral("beef"));
  // The read has ended (outer optional set) but brought nothing (inner one empty).
  ASSERT_TRUE(unknown->has_value());
  EXPECT_FALSE(unknown->value());
  // A newer read ends the older with none.
  auto first = run.read(QStringLiteral("fff1"));
  auto second = run.read(QStringLiteral("fff1"));
  ASSERT_TRUE(first->has_value());
  EXPECT_FALSE(first->value());
  EXPECT_FALSE(second->has_value());
  // A notification while the read waits answers it, and reaches the handler too.
  std::vector<QByteArray> notified;
  run.hub->subscribe(kCam, QStringLiteral("fff1"), [&](const QByteArray& v) { notified.push_back(v); });
  run.onBle([&] { run.fake->events->valueUpdated(kCam, QStringLiteral("fff1"), QByteArray("hi"), false); });
  // One value serves both: it ends the waiting read and is passed to the handler.
  EXPECT_EQ(**second, QByteArray("hi"));
  EXPECT_EQ(notified, std::vector<QByteArray>{QByteArray("hi")});
  // An error ends the read with none; the handler still sees the value.
  auto third = run.read(QStringLiteral("fff1"));
  run.onBle([&] { run.fake->events->valueUpdated(kCam, QStringLiteral("fff1"), QByteArray("x"), true); });
  EXPECT_EQ(**third, std::optional<QByteArray>());
  // "hi" and "x": the handler's count grows although the second value came with an error.
  EXPECT_EQ(notified.size(), 2u);
  // A read left unanswered ends at its time-out.
  auto fourth = run.read(QStringLiteral("2a19"), 2);
  run.clock.advance(2.01);
  ASSERT_TRUE(test::waitUntil([&] { return fourth->has_value(); }));
  EXPECT_FALSE(fourth->value());
}

TEST(BLEHub, WritesAreChunkedByTheLinksLargestWrite) {
  // All cases write 50 bytes. A limit of 20 gives 20 + 20 + 10 and 182 takes them in one piece; 8
  // and 0 are cut as for 20, which shows the hub's lower bound.
  struct Case {
    int maxWrite;
    std::vector<int> chunks;
  } cases[] = {{20, {20, 20, 10}}, {182, {50}}, {8, {20, 20, 10}}, {0, {20, 20, 10}}};
  for (const Case& c : cases) {
    HubRun run;
    run.fake->peripherals[kCam].maxWrite = c.maxWrite;
    ASSERT_EQ(*run.connect(kCam), true);
    QByteArray data(50, '\0');
    // Every byte differs, so the joined chunks also prove the order and that none is lost or
    // repeated.
    for (int i = 0; i < 50; ++i) data[i] = static_cast<char>(i);
    run.hub->write(kCam, QStringLiteral("fff2"), data, true);
    // This write and the next must add no chunk, or the sizes would not match the case.
    run.hub->write(kCam, QStringLiteral("fff2"), {}, true);  // nothing to write
    run.hub->write(kOther, QStringLiteral("fff2"), data, true);  // unknown peripheral
    QByteArray joined;
    std::vector<int> sizes;
    run.onBle([&] {
      for (const auto& w : run.fake->writes) {
        sizes.push_back(static_cast<int>(w.chunk.size()));
        joined += w.chunk;
      }
    });
    EXPECT_EQ(sizes, c.chunks) << c.maxWrite;
    EXPECT_EQ(joined, data);
  }
}

TEST(BLEHub, DisconnectDropsThePeripheralsHandlers) {
  HubRun run;
  ASSERT_EQ(*run.connect(kCam), true);
  // oldCalls counts both the replaced handler and the one for an unknown characteristic, so it has
  // to stay 0.
  int oldCalls = 0, newCalls = 0;
  run.hub->subscribe(kCam, QStringLiteral("fff1"), [&](const QByteArray&) { ++oldCalls; });
  run.hub->subscribe(kCam, QStringLiteral("fff1"), [&](const QByteArray&) { ++newCalls; });  // replaces
  run.hub->subscribe(kCam, QStringLiteral("beef"), [&](const QByteArray&) { ++oldCalls; });  // unknown: not kept
  run.onBle([&] { run.fake->events->valueUpdated(kCam, QStringLiteral("fff1"), QByteArray("a"), false); });
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(newCalls, 1);
  QStringList gone;
  // Unlike value handlers, disconnect handlers add up: the first two both run, which gives the id
  // twice.
  const int kept = run.hub->onDisconnect([&](const QString& id) { gone << id; });
  const int twice = run.hub->onDisconnect([&](const QString& id) { gone << id; });
  const int stopped = run.hub->onDisconnect([&](const QString& id) { gone << QStringLiteral("stopped ") + id; });
  run.hub->removeDisconnectHandler(stopped);  // a stopped driver hears nothing more
  run.hub->disconnect(kCam);
  run.onBle([&] {
    // Arrives after the hub has disconnected, so newCalls must stay at 1. The fake's
    // cancelConnection raises no event, so the test sends disconnected itself.
    run.fake->events->valueUpdated(kCam, QStringLiteral("fff1"), QByteArray("late"), false);
    run.fake->events->disconnected(kCam);
  });
  EXPECT_EQ(newCalls, 1);
  EXPECT_EQ(gone, (QStringList{kCam, kCam}));
  EXPECT_TRUE(run.fake->calls.contains(QStringLiteral("cancel ") + kCam));
  (void)kept;
  (void)twice;
  // Unknown ids do nothing.
  const int before = static_cast<int>(run.fake->calls.size());
  run.hub->disconnect(kOther);
  run.onBle([] {});
  // The stack must not be called at all, not even to cancel.
  EXPECT_EQ(run.fake->calls.size(), before);
}

TEST(BLEHub, SeenEntriesAreReplacedWhole) {
  HubRun run;
  EXPECT_EQ(run.hub->seen().value(kCam).manufacturer, QByteArray("\xAA\x08\x01", 3));
  // A later advertisement without name or manufacturer data must blank both; nothing is merged
  // from the first.
  run.advertise(kCam, {}, std::nullopt);
  const BleSeen entry = run.hub->seen().value(kCam);
  EXPECT_EQ(entry.name, QString());
  EXPECT_FALSE(entry.manufacturer);
}

TEST(BLEHub, StateTellsTheProblemAndRestartsTheScan) {
  // Set up before the hub, so that the hub's log lines are captured from the start.
  test::LogCapture log;
  HubRun run;
  struct Case {
    BleState state;
    std::optional<QString> problem;
  } cases[] = {
      {BleState::noAdapter, localized("Bu bilgisayarda Bluetooth yok")},
      {BleState::refused, localized("Bluetooth izni gerekli")},
      {BleState::poweredOff, localized("Bluetooth kapalı")},
      {BleState::poweredOn, std::nullopt},
      {BleState::resetting, std::nullopt},
      {BleState::unknown, std::nullopt},
  };
  for (const Case& c : cases) {
    run.onBle([&] { run.fake->events->stateChanged(c.state); });
    EXPECT_EQ(run.hub->problem(), c.problem) << static_cast<int>(c.state);
  }
  run.onBle([&] { run.fake->events->stateChanged(BleState::poweredOn); });
  // One scan for poweredOn in the table and one for its return after unknown. The exact count also
  // shows that no other state starts a scan.
  EXPECT_EQ(run.fake->calls.count(QStringLiteral("scan")), 2);
  EXPECT_TRUE(log.contains(QStringLiteral("[ble] durum: 4")));
  EXPECT_TRUE(log.contains(QStringLiteral("[ble] durum: 5")));
}

TEST(Crc16Modbus, CheckValues) {
  EXPECT_EQ(crc16Modbus(QByteArray("123456789")), 0x4B37);
  // With no input the checksum is its starting value.
  EXPECT_EQ(crc16Modbus(QByteArray()), 0xFFFF);
  // The length is given because the data holds zero bytes; without it the array would end after
  // the first two.
  EXPECT_EQ(crc16Modbus(QByteArray("\x01\x03\x00\x00\x00\x01", 6)), 0x0A84);
}

}  // namespace
}  // namespace pellavo
