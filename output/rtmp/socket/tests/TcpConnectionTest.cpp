/*
 * Exercises connections and the listener over real loopback sockets. Handlers run on a serial
 * queue and append short texts to a shared log, while the test thread waits, within a bound, for
 * the exact text it expects. Covered are a transfer with an orderly end, a refused and an occupied
 * port, a stalled write, a name lookup that hangs, and certificate checks against a local TLS
 * server. Since handlers refer to the log on the test's stack, each test lets go of its
 * connections and then drains the queue before the log goes away.
 */
#include "output/rtmp/socket/TcpConnection.h"
#include "output/rtmp/socket/TcpListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "output/rtmp/testing/Peers.h"
#include "test/support/WaitUntil.h"

#include <QTemporaryDir>

#include <netdb.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace pellavo::rtmp {
namespace {

// Collects events from the queue; waits with a bound.
struct Events {
  // Guards both `log` and `received`, which the queue's thread fills while the test thread reads.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<QString> log;
  QByteArray received;

  void add(QString e) {
    std::lock_guard g(lock);
    log.push_back(std::move(e));
    changed.notify_all();
  }
  // Searches the whole log, so an event that came before the wait began still counts. The text
  // must match exactly; false means the time ran out.
  bool waitFor(const QString& e, double seconds = 5) {
    std::unique_lock g(lock);
    return changed.wait_for(g, std::chrono::duration<double>(seconds),
                            [&] { return std::find(log.begin(), log.end(), e) != log.end(); });
  }
};

ConnectOptions to(const QString& host, uint16_t port, double connectTimeout) {
  ConnectOptions o;
  o.host = host;
  o.port = port;
  o.connectTimeout = connectTimeout;
  return o;
}

QString stateName(TransportState s) {
  switch (s) {
    case TransportState::ready: return "ready";
    case TransportState::waiting: return "waiting";
    case TransportState::refused: return "refused";
    case TransportState::untrusted: return "untrusted";
    case TransportState::failed: return "failed";
    case TransportState::cancelled: return "cancelled";
  }
  return {};
}

// Keeps one receive pending by asking again from inside each handler, until the end or an error.
// It logs the running total, so after all 3,000,000 bytes the entry reads "server:3000000" however
// the data was split.
void readAll(std::shared_ptr<Transport> c, Events& ev, const QString& tag) {
  // The handler is stored inside the connection, so a strong reference in it would keep the
  // connection alive and its destructor would never cancel it.
  std::weak_ptr<Transport> weak = c;
  c->receive(65536, [weak, &ev, tag](QByteArray data, bool complete, std::optional<QString> error) {
    {
      std::lock_guard g(ev.lock);
      ev.received += data;
    }
    ev.add(tag + ":" + QString::number(ev.received.size()));
    if (complete || error) {
      ev.add(tag + (error ? ":error" : ":end"));
      return;
    }
    if (auto c = weak.lock()) readAll(c, ev, tag);
  });
}

// Follows one connection through its life: accept, transfer, graceful close, and a send that comes
// too late.
TEST(TcpConnection, CarriesBytesBothWaysAndReportsTheEnd) {
  auto queue = makeSharedQueue("test-tcp");
  QString error;
  // Port 0 lets the system pick a free one, so tests running in parallel do not collide; the
  // client asks port() for it once "listening" is logged.
  auto listener = TcpListener::create(queue, 0, "127.0.0.1", &error);
  ASSERT_TRUE(listener) << error.toStdString();
  Events ev;
  std::shared_ptr<Transport> server;
  listener->start(
      [&](std::shared_ptr<Transport> c, QString peer) {
        server = c;
        ev.add("accepted " + peer);
        // Set before start(), otherwise the ready state could be posted while there is no handler
        // to receive it.
        c->setStateHandler([&](TransportState s, const QString&) { ev.add("server " + stateName(s)); });
        c->start();
        readAll(c, ev, "server");
      },
      [&](TcpListener::State s, const QString& e) { ev.add(s == TcpListener::State::ready ? "listening" : "failed " + e); });
  ASSERT_TRUE(ev.waitFor("listening"));

  auto client = makeTcpConnection(queue, to("127.0.0.1", listener->port(), 5));
  client->setStateHandler([&](TransportState s, const QString&) { ev.add("client " + stateName(s)); });
  client->start();
  ASSERT_TRUE(ev.waitFor("client ready"));
  ASSERT_TRUE(ev.waitFor("accepted 127.0.0.1"));
  // With at most 65,536 bytes per receive this takes at least 46 reads, so it covers repeated
  // receives and data handed over in pieces.
  const QByteArray big(3'000'000, 'x');
  client->send(big, [&](std::optional<QString> e) { ev.add(e ? "sent error" : "sent"); });
  ASSERT_TRUE(ev.waitFor("server:3000000", 10));
  ASSERT_TRUE(ev.waitFor("sent"));
  // The client goes away: the server reads the end of the stream.
  client->cancel();
  ASSERT_TRUE(ev.waitFor("client cancelled"));
  ASSERT_TRUE(ev.waitFor("server:end"));
  // After cancel nothing is sent; the completion says so.
  client->send("late", [&](std::optional<QString> e) { ev.add(e ? "late error" : "late sent"); });
  ASSERT_TRUE(ev.waitFor("late error"));
  listener->cancel();
  // Released on the queue, where the accept handler assigned it. Its destructor cancels the
  // connection, which queues one more notice; the second, empty sync waits for that.
  queue->sync([&] { server.reset(); });
  // The server side's cancelled notice runs while `ev` is still there.
  queue->sync([] {});
}

// Tells two port problems apart: an occupied port fails the listener, and a port on which nothing
// listens refuses the client.
TEST(TcpConnection, RefusedPortIsRefusedAndUsedPortFailsTheListener) {
  auto queue = makeSharedQueue("test-refused");
  QString error;
  auto listener = TcpListener::create(queue, 0, "127.0.0.1", &error);
  Events ev;
  listener->start([](std::shared_ptr<Transport>, QString) {},
                  [&](TcpListener::State s, const QString&) { ev.add(s == TcpListener::State::ready ? "one" : "x"); });
  ASSERT_TRUE(ev.waitFor("one"));
  const uint16_t port = listener->port();
  auto second = TcpListener::create(queue, port, "127.0.0.1", &error);
  // Creating the second listener succeeds although the port is taken, since binding happens only
  // in start(); the conflict arrives as a state.
  ASSERT_TRUE(second);
  second->start([](std::shared_ptr<Transport>, QString) {},
                [&](TcpListener::State s, const QString& e) { ev.add(s == TcpListener::State::failed ? "in use: " + e : "?"); });
  ASSERT_TRUE(ev.waitFor("in use: " + QString::fromLocal8Bit(strerror(EADDRINUSE))));
  listener->cancel();
  listener.reset();
  second.reset();

  // A port held by a socket that does not listen refuses, and no other test
  // running at the same time can take it meanwhile.
  const int held = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // `sin_port` is still 0, so the system chooses the port, and getsockname() below reads it back
  // for the client.
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(held, reinterpret_cast<sockaddr*>(&a), &len);
  auto client = makeTcpConnection(queue, to("127.0.0.1", ntohs(a.sin_port), 5));
  client->setStateHandler([&](TransportState s, const QString& e) { ev.add("client " + stateName(s) + " " + e); });
  client->start();
  // The state must be `refused`, not the general `failed`, and must carry the system's own error
  // text.
  EXPECT_TRUE(ev.waitFor("client refused " + QString::fromLocal8Bit(strerror(ECONNREFUSED))));
  ::close(held);
  // Letting go cancels; that notice runs while `ev` is still there.
  client.reset();
  queue->sync([] {});
}

// Checks that a peer which stops reading makes the connection fail after `writeTimeout`, and that
// the sends still waiting are completed with an error.
TEST(TcpConnection, FailsWhenNothingCanBeWrittenForTheWriteTimeOut) {
  auto queue = makeSharedQueue("test-stall");
  QString error;
  auto listener = TcpListener::create(queue, 0, "127.0.0.1", &error);
  ASSERT_TRUE(listener) << error.toStdString();
  Events ev;
  std::shared_ptr<Transport> server;  // accepted, never read
  // The accepted side is kept but never started, so no thread reads from it and its receive buffer
  // fills up.
  listener->start([&](std::shared_ptr<Transport> c, QString) { server = c; ev.add("accepted"); },
                  [&](TcpListener::State s, const QString&) { ev.add(s == TcpListener::State::ready ? "listening" : "x"); });
  ASSERT_TRUE(ev.waitFor("listening"));
  ConnectOptions options = to("127.0.0.1", listener->port(), 5);
  options.writeTimeout = 0.3;
  auto client = makeTcpConnection(queue, options);
  client->setStateHandler([&](TransportState s, const QString& e) { ev.add("client " + stateName(s) + " " + e); });
  client->start();
  // The trailing space belongs to the text: the handler adds a space and the error, which is empty
  // for ready.
  ASSERT_TRUE(ev.waitFor("client ready "));
  // More than the two sockets' buffers hold: the rest never leaves.
  std::atomic<int> failedSends{0};
  // 64 sends of 1 MiB make 64 MiB. Some of them may complete before the buffers are full, so the
  // test asks only for more than 0 failures, not for an exact count.
  for (int i = 0; i < 64; ++i)
    client->send(QByteArray(1 << 20, 'x'), [&](std::optional<QString> e) { failedSends += e ? 1 : 0; });
  EXPECT_TRUE(ev.waitFor("client failed nothing could be sent for 0.3 s", 10));
  EXPECT_TRUE(pellavo::test::waitUntil([&] { return failedSends.load() > 0; }));
  client.reset();
  listener->cancel();
  queue->sync([&] { server.reset(); });
  queue->sync([] {});
}

// A lookup that hangs must not hold up the connection beyond its connect time-out.
TEST(TcpConnection, GivesUpOnANameLookupThatDoesNotAnswer) {
  auto queue = makeSharedQueue("test-lookup");
  // A resolver that answers only after the test has ended.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  // The 0.3 s allowance applies to the lookup as well; the 5 s wait below leaves ample room for a
  // slow machine.
  ConnectOptions options = to("slow.invalid", 1935, 0.3);
  // Holds the future by value and nothing from the test's stack, because the call may still be
  // running when the test has returned.
  options.lookup = [released](const char*, const char* service, const addrinfo* hints, addrinfo** out) {
    released.wait();
    // Uses the real getaddrinfo() with a numeric address, so the late answer is a list that
    // freeaddrinfo() can release.
    return getaddrinfo("127.0.0.1", service, hints, out);
  };
  Events ev;
  auto client = makeTcpConnection(queue, options);
  client->setStateHandler([&](TransportState s, const QString& e) { ev.add("client " + stateName(s) + " " + e); });
  client->start();
  // The lookup cannot answer before it is released below: only the allowance can end the wait.
  EXPECT_TRUE(ev.waitFor("client waiting name lookup timed out", 5));
  // The abandoned lookup ends on its own thread and frees its answer.
  release->set_value();
  client.reset();
  queue->sync([] {});
}

// Runs one TLS server with a self-signed certificate and connects three times, changing only the
// CA file, to see which state each setup leads to.
TEST(TcpConnection, TellsAnUntrustedCertificateFromOtherFailures) {
  if (!testing::haveProgram("openssl")) GTEST_SKIP() << "openssl missing";
  QTemporaryDir dir;
  const QString cert = dir.path() + "/cert.pem";
  // Being self-signed, the certificate can also serve as its own CA file in the second case. Its
  // alternative name matches the host "localhost" that the client checks.
  const auto made = testing::runTool("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                                 "-nodes", "-keyout", dir.path() + "/key.pem", "-out", cert, "-days", "2",
                                                 "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"});
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  const uint16_t port = testing::freePort();
  testing::Tool server;
  ASSERT_TRUE(server.start("openssl", {"s_server", "-quiet", "-accept", QString("127.0.0.1:%1").arg(port), "-cert", cert,
                                       "-key", dir.path() + "/key.pem"}));
  ASSERT_TRUE(server.waitForListening(port)) << server.errorOutput().constData();
  // `expected` is only a prefix, so the test does not depend on the rest of OpenSSL's wording.
  struct Case {
    const char* name;
    QString caFile;
    QString expected;
  };
  const Case cases[] = {
      {"self-signed", {}, "untrusted self-signed certificate"},
      {"trusted through its CA file", cert, "ready "},
      {"CA file missing", dir.path() + "/none.pem", "untrusted " + dir.path() + "/none.pem: "},
  };
  auto queue = makeSharedQueue("test-tls");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new log for each case, so the first entry is the verdict of this connection.
    Events ev;
    ConnectOptions options = to("localhost", port, 5);
    options.tls.enabled = true;
    options.tls.caFile = c.caFile;
    auto client = makeTcpConnection(queue, options);
    client->setStateHandler([&](TransportState s, const QString& e) { ev.add(stateName(s) + " " + e); });
    client->start();
    EXPECT_TRUE(test::waitUntil([&] {
      std::lock_guard g(ev.lock);
      return !ev.log.empty();
    }));
    {
      std::lock_guard g(ev.lock);
      // Exactly one state so far: an untrusted certificate must not be reported as a second,
      // general failure as well.
      ASSERT_EQ(ev.log.size(), 1u);
      EXPECT_TRUE(ev.log[0].startsWith(c.expected)) << ev.log[0].toStdString();
    }
    // Done before the pass ends, because the cancelled notice still writes to this pass's `ev`.
    client.reset();
    queue->sync([] {});
  }
}

}  // namespace
}  // namespace pellavo::rtmp
