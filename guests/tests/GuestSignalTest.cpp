/*
 * Exercises a guest room connection from its first attempt to its closing, against the fixture's
 * service and a clock that the tests move by hand. make() builds a signal whose two callbacks fill
 * messages and states, and run() starts its connecting loop. Socket traffic needs real waiting, so
 * the tests poll for it with waitUntil(), whereas pings and retries fall due when the clock is
 * advanced. A retry is therefore first awaited as a pending delay, and the clock is moved after
 * that.
 */
#include "guests/tests/GuestFixture.h"
#include "test/support/LoopbackPorts.h"

using namespace pellavo;
using namespace pellavo::test;

namespace {

class GuestSignalTest : public GuestFixture {
 protected:
  // Dereferences account, so makeAccount() has to come first. The callbacks write into the
  // fixture's lists through this, so the signal must not outlive the fixture.
  std::unique_ptr<GuestSignal> make(QString room = QStringLiteral("oda-1")) {
    return std::make_unique<GuestSignal>(
        room, *account, clock, [this](const QJsonObject& m) { messages.append(m); },
        [this](bool up) { states.append(up); });
  }
  // Polls because the delay is registered only after the socket work before it is done. The
  // tolerance is there because the waits are products of doubles, which need not equal the written
  // decimals exactly.
  bool waitForDelay(double seconds) {
    return waitUntil([&] { return clock.nextDelay() && std::abs(*clock.nextDelay() - seconds) < 1e-6; });
  }
  // Held bound for the process's life, so the refusal is never another program's server.
  static QUrl closedPort() {
    static const test::RefusingPort refusing;
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(refusing.port()));
  }
  QList<QJsonObject> messages;
  QList<bool> states;
};

}  // namespace

TEST_F(GuestSignalTest, RetriesWithGrowingWaitsAndStartsOverAfterALongSession) {
  storeLogin();
  makeAccount();
  auto signal = make();
  signal->run();
  ASSERT_TRUE(waitUntil([&] { return signal->connected(); }));
  EXPECT_EQ(states, QList<bool>{true});
  clock.advance(25);  // a session of 25 s (its ping is answered)
  QCoreApplication::processEvents();
  LogCapture log;
  // The token changes before the room is dropped; in the other order a quick attempt could still
  // get in.
  service.maker().sessionToken = QStringLiteral("başka");  // from now on every attempt is refused
  service.dropRoom(QStringLiteral("oda-1"));
  ASSERT_TRUE(waitForDelay(1.0));
  EXPECT_EQ(states, (QList<bool>{true, false}));
  EXPECT_TRUE(log.contains(QStringLiteral("[konuk] oda bağlantısı koptu: ")));
  // Each wait is 1.8 times the one before: 1.0, 1.8, 3.24, 5.832, 10.4976.
  for (double next : {1.8, 3.24, 5.832, 10.4976}) {
    clock.advance(*clock.nextDelay());
    ASSERT_TRUE(waitForDelay(next)) << next;
  }
  EXPECT_EQ(states, (QList<bool>{true, false}));  // refused attempts never came up
}

TEST_F(GuestSignalTest, SignedOutAttemptsOnlyWait) {
  makeAccount();
  auto signal = make();
  LogCapture log;
  signal->run();
  // Without a stored login the first wait is 5 s rather than the 1 s that follows a dropped
  // connection.
  ASSERT_TRUE(waitForDelay(5.0));
  clock.advance(5);
  ASSERT_TRUE(waitForDelay(1.0));
  EXPECT_EQ(service.connections(QStringLiteral("oda-1")), 0);
  EXPECT_FALSE(log.contains(QStringLiteral("[konuk]")));
}

TEST_F(GuestSignalTest, TheOutboxKeepsFiveKindsAndGoesOutAfterTheFirstMessage) {
  storeLogin();
  makeAccount();
  // Keeps the service from sending a first message by itself, so the socket can be open while
  // connected() is still false.
  service.autoWelcome = false;
  // Declared before it is assigned because the state callback captures it by reference and sends
  // through it.
  std::unique_ptr<GuestSignal> signal;
  signal = std::make_unique<GuestSignal>(
      QStringLiteral("oda-1"), *account, clock, [this](const QJsonObject& m) { messages.append(m); },
      [&](bool up) {
        states.append(up);
        if (up) signal->send({{"t", "live"}, {"on", false}});
      });
  signal->send({{"t", "sdp"}, {"to", "x"}});
  // n runs from 0 to 60, one more than the outbox holds, so the oldest entry, n = 0, is pushed
  // out.
  for (int i = 0; i < 61; ++i) signal->send({{"t", i % 2 ? "admit" : "usage"}, {"n", i}});
  // A type that is not a string is not queued; if it were, it would push out n = 1 as well.
  signal->send({{"t", 3}});
  ASSERT_EQ(signal->outbox().size(), GuestSignal::kOutboxLimit);
  EXPECT_EQ(signal->outbox().first().value("n").toInt(), 1);
  signal->run();
  ASSERT_TRUE(waitUntil([&] { return service.connections(QStringLiteral("oda-1")) == 1; }));
  EXPECT_FALSE(signal->connected());
  // A binary first message brings the room up though it is not handed on.
  ASSERT_TRUE(waitUntil([&] { return service.connectedRooms().contains(QStringLiteral("oda-1")); }));
  // The text is a JSON array, not an object: it counts as the first message but never reaches the
  // message callback.
  service.sendText(QStringLiteral("oda-1"), QStringLiteral("[1,2]"));
  // 61 is the "live" message plus the 60 queued ones. "live" arrives first because the state
  // callback runs before the outbox is emptied, so entry i holds n = i.
  ASSERT_TRUE(waitUntil([&] { return service.received().size() == 61; }));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(service.received()[0].message.value("t").toString(), QStringLiteral("live"));
  for (int i = 1; i <= 60; ++i) EXPECT_EQ(service.received()[i].message.value("n").toInt(), i);
  EXPECT_TRUE(signal->outbox().isEmpty());
  service.send(QStringLiteral("oda-1"), {{"t", "knock"}, {"from", "g"}});
  ASSERT_TRUE(waitUntil([&] { return messages.size() == 1; }));
}

TEST_F(GuestSignalTest, CloseCode4001EndsReconnecting) {
  storeLogin();
  makeAccount();
  auto signal = make();
  signal->run();
  ASSERT_TRUE(waitUntil([&] { return signal->connected(); }));
  LogCapture log;
  service.closeRoom(QStringLiteral("oda-1"), 4001);
  ASSERT_TRUE(waitUntil([&] { return !signal->running() && !signal->connected(); }));
  EXPECT_EQ(log.count(QStringLiteral("[konuk] oda başka bir yerde açıldı")), 1);
  EXPECT_FALSE(log.contains(QStringLiteral("koptu")));
  EXPECT_EQ(states, (QList<bool>{true, false}));
  clock.advance(60);
  QCoreApplication::processEvents();
  EXPECT_EQ(service.connections(QStringLiteral("oda-1")), 1);
  // Queuing still works after the loop has ended: "admit" is kept, "ice" is not.
  signal->send({{"t", "admit"}});
  signal->send({{"t", "ice"}});
  EXPECT_EQ(signal->outbox().size(), 1);
}

TEST_F(GuestSignalTest, AMissingPongDropsTheSocket) {
  storeLogin();
  makeAccount();
  auto signal = make();
  signal->run();
  ASSERT_TRUE(waitUntil([&] { return signal->connected(); }));
  LogCapture log;
  clock.advance(20);  // the ping goes out
  // No events are processed between the two advances, so a pong could not have been read even if
  // it had arrived.
  clock.advance(20);  // the next period comes before any pong was read
  ASSERT_TRUE(waitUntil([&] { return !signal->connected(); }));
  EXPECT_TRUE(log.waitFor(QStringLiteral("[konuk] oda bağlantısı koptu: ")));
  // The loop goes on: the next attempt comes up again.
  ASSERT_TRUE(waitForDelay(1.0));
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return signal->connected(); }));
  // The service counts connections made, not open ones, so the dropped first one is still
  // included.
  EXPECT_EQ(service.connections(QStringLiteral("oda-1")), 2);
}

TEST_F(GuestSignalTest, ClosingReportsDownOnceAndLogsNothing) {
  storeLogin();
  makeAccount();
  auto signal = make();
  signal->close();
  EXPECT_TRUE(states.isEmpty());
  signal->run();
  ASSERT_TRUE(waitUntil([&] { return signal->connected(); }));
  LogCapture log;
  signal->close();
  // Checked without waiting: close() reports the change before it returns.
  EXPECT_EQ(states, (QList<bool>{true, false}));
  ASSERT_TRUE(waitUntil([&] { return service.connectedRooms().isEmpty(); }));
  // Gives late socket events a chance to log something before the log is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(log.contains(QStringLiteral("[konuk]")));
  EXPECT_FALSE(signal->running());
}
