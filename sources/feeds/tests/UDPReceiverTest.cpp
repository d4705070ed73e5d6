/*
 * These tests run the receiver over real loopback sockets: datagrams are sent to the port it
 * bound, and the results are read from its data callback, its refusal counter and its log.
 * Delivery happens while the test goes on, so each check first waits for a counter to move. The
 * received datagrams are shared between callback and test and are guarded by a mutex. A second
 * test binds one port twice to see how a failed start is reported.
 */
#include "sources/feeds/UDPReceiver.h"

#include "sources/feeds/tests/FeedTestSupport.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

using namespace pellavo;

namespace {

void sendTo(uint16_t port, const QByteArray& bytes) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::sendto(fd, bytes.constData(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::close(fd);
}

struct Received {
  std::mutex lock;
  std::vector<QByteArray> datagrams;
  size_t count() {
    std::lock_guard g(lock);
    return datagrams.size();
  }
};

}  // namespace

TEST(UDPReceiver, AcceptsOnlyTheCameraAddressOnceItIsKnown) {
  Received got;
  UDPReceiver receiver(0);
  receiver.onData = [&](const QByteArray& b) {
    // Takes the same lock as count(), which the test polls while datagrams may still be arriving.
    std::lock_guard g(got.lock);
    got.datagrams.push_back(b);
  };
  ASSERT_TRUE(receiver.start());
  const uint16_t port = receiver.boundPort();
  // The receiver asked for port 0, which lets the system pick a free one, so the real number has
  // to be read back.
  ASSERT_NE(port, 0);

  struct Step {
    std::optional<QString> allowed;
    bool delivered;
  };
  const Step steps[] = {
      {std::nullopt, false},                      // address not known yet: nobody
      {QStringLiteral("camera.local"), false},    // not a dotted IPv4 address
      {QStringLiteral("::1"), false},
      {QStringLiteral("127.0.0.2"), false},       // another sender than the camera
      {QStringLiteral("127.0.0.1"), true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.allowed.value_or("none").toStdString());
    const size_t before = got.count();
    const int64_t refusedBefore = receiver.refused();
    receiver.address(step.allowed);
    sendTo(port, {});  // a zero-length datagram is neither delivered nor refused
    sendTo(port, "probe");
    // Ends when either counter moves, so a wrong outcome fails at the two expectations below
    // instead of running into the timeout.
    ASSERT_TRUE(test::waitUntil([&] { return got.count() > before || receiver.refused() > refusedBefore; }));
    EXPECT_EQ(got.count(), before + (step.delivered ? 1 : 0));
    EXPECT_EQ(receiver.refused(), refusedBefore + (step.delivered ? 0 : 1));
  }
  {
    std::lock_guard g(got.lock);
    EXPECT_EQ(got.datagrams.back(), QByteArray("probe"));
  }

  // One log line per setting of the allowed sender, however many are refused.
  feedtest::LogCapture log;
  for (int setting = 0; setting < 2; ++setting) {
    receiver.address(QStringLiteral("127.0.0.2"));
    const int64_t refusedBefore = receiver.refused();
    for (int i = 0; i < 3; ++i) sendTo(port, "other");
    // All three refusals must be in before the address is set again, or a late datagram would
    // count towards the next setting.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.refused() == refusedBefore + 3; }));
  }
  EXPECT_EQ(log.text().count("kameradan olmayan veri yok sayıldı"), 2) << log.text().toStdString();

  receiver.stop();
  EXPECT_TRUE(test::waitUntil([&] { return receiver.isClosed(); }));
}

TEST(UDPReceiver, APortThatIsTakenFailsWithAddressInUse) {
  UDPReceiver first(0);
  ASSERT_TRUE(first.start());
  // The first receiver stays bound for the whole test, which is what makes this port taken.
  UDPReceiver second(first.boundPort());
  const auto started = second.start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.failure().status, EADDRINUSE);
  EXPECT_TRUE(second.isClosed());
}
