#include "camera-extension/PacketSocket.h"
#include "camera-extension/SinkServer.h"

#include "platform/MediaClock.h"
#include "test/support/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <vector>
#include <QScopeGuard>
#include <QDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

using namespace pellavo;
using namespace pellavo::camera;

namespace {

struct ServerFixture {
  ServerFixture() {
    CameraCore::Services hooks;
    hooks.exit = [this](int status) { exitStatus = status; };
    core = std::make_unique<CameraCore>(queue, std::vector<std::unique_ptr<CameraOutput>>{}, hooks);
    server = std::make_unique<SinkServer>(*core, queue, message::Hello{"9.9/9", int64_t(getpid()), kDeviceUuid});
    EXPECT_TRUE(server->start(socket()));
  }
  ~ServerFixture() {
    server.reset();
    queue.sync([] {});
  }
  QString socket() const { return dir.path() + QStringLiteral("/camera.sock"); }
  // Connects and reads the greeting; the socket.
  int connectAndGreet() {
    const int fd = connectTo(socket());
    EXPECT_GE(fd, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(waitReadable(fd, test::kTestLimitMs / 1000.0));
      bool closed = false;
      auto packet = receivePacket(fd, &closed);
      EXPECT_TRUE(packet);
      if (packet) greeting.push_back(*parseMessage(std::string_view(packet->bytes.constData(), size_t(packet->bytes.size()))));
    }
    return fd;
  }
  std::optional<Message> next(int fd) {
    if (!waitReadable(fd, test::kTestLimitMs / 1000.0)) return std::nullopt;
    bool closed = false;
    auto packet = receivePacket(fd, &closed);
    if (!packet) return std::nullopt;
    return parseMessage(std::string_view(packet->bytes.constData(), size_t(packet->bytes.size())));
  }
  const uint8_t* shown() {
    return queue.sync([&] { return core->current(MediaClock::now()).data; });
  }

  QTemporaryDir dir;
  SerialQueue queue{"pellavo.camera"};
  std::atomic<int> exitStatus{-1};
  std::unique_ptr<CameraCore> core;
  std::unique_ptr<SinkServer> server;
  std::vector<Message> greeting;
};

}  // namespace

TEST(SinkServerTest, GreetsThenTakesCheckedFramesFromTheConnectionThatSentTheMemory) {
  ServerFixture f;
  const int fd = f.connectAndGreet();
  ASSERT_EQ(f.greeting.size(), 3u);
  EXPECT_EQ(std::get<message::Hello>(f.greeting[0]).version, QStringLiteral("9.9/9"));
  EXPECT_EQ(f.greeting[1], Message(message::Clients{false}));
  EXPECT_EQ(f.greeting[2], Message(message::Outputs{false, false}));

  auto memory = *SinkMemory::create();
  memory->writableSlot(1)[0] = 77;
  ASSERT_TRUE(sendPacket(fd, encodeMessage(standardLayout()), memory->fd()));
  ASSERT_TRUE(sendPacket(fd, encodeMessage(message::Frame{1, 0, kWidth, kHeight, kStride})));
  EXPECT_EQ(f.next(fd), Message(message::Ack{1}));
  EXPECT_EQ(f.shown()[0], 77);

  // Out of its slot: refused, nothing acknowledged, the old picture stays.
  ASSERT_TRUE(sendPacket(fd, encodeMessage(message::Frame{3, 0, kWidth, kHeight, kStride})));
  ASSERT_TRUE(sendPacket(fd, encodeMessage(message::Frame{2, 0, kWidth, kHeight, kStride})));
  EXPECT_EQ(f.next(fd), Message(message::Ack{2}));

  // A second connection cannot feed, only the one that sent the memory.
  const int other = f.connectAndGreet();
  ASSERT_TRUE(sendPacket(other, encodeMessage(message::Frame{0, 0, kWidth, kHeight, kStride})));
  ASSERT_TRUE(sendPacket(other, encodeMessage(message::Stop{})));
  ASSERT_TRUE(sendPacket(fd, encodeMessage(message::Frame{1, 0, kWidth, kHeight, kStride})));
  EXPECT_EQ(f.next(fd), Message(message::Ack{1}));
  EXPECT_EQ(f.shown()[0], 77);

  // The feeder leaving shows the placeholder.
  close(fd);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown() == f.core->placeholder().data(); }));
  close(other);
}

// The studio's quit as it says it: its last picture with "closed", or, when
// that could not be sent, no still; then "stop" and the connection's end.
// Either way the studio has left: the still (or the placeholder) shows and
// the end counts down while nobody watches. The last picture's
// acknowledgement is still unread as the studio closes, as when a studio
// quits between two reads.
TEST(SinkServerTest, TheFeedersStopIsTheStudioLeavingWithItsStillKept) {
  struct Case {
    const char* name;
    bool still;
  };
  for (const Case& c : {Case{"with its still", true}, Case{"without one", false}}) {
    SCOPED_TRACE(c.name);
    ServerFixture f;
    const int fd = f.connectAndGreet();
    auto memory = *SinkMemory::create();
    memory->writableSlot(0)[0] = 77;
    memory->writableSlot(1)[0] = 55;
    ASSERT_TRUE(sendPacket(fd, encodeMessage(standardLayout()), memory->fd()));
    ASSERT_TRUE(sendPacket(fd, encodeMessage(message::Frame{0, 0, kWidth, kHeight, kStride})));
    EXPECT_EQ(f.next(fd), Message(message::Ack{0}));
    EXPECT_FALSE(f.queue.sync([&] { return f.core->lingering(); }));
    ASSERT_TRUE(sendPacket(fd, encodeMessage(message::Frame{1, 0, kWidth, kHeight, kStride})));
    ASSERT_TRUE(waitReadable(fd, test::kTestLimitMs / 1000.0));
    if (c.still) ASSERT_TRUE(sendPacket(fd, encodeMessage(message::Closed{})));
    ASSERT_TRUE(sendPacket(fd, encodeMessage(message::Stop{})));
    close(fd);
    ASSERT_TRUE(test::waitUntil([&] { return f.queue.sync([&] { return f.core->lingering(); }); }));
    if (c.still) EXPECT_EQ(f.shown()[0], 55);
    else EXPECT_EQ(f.shown(), f.core->placeholder().data());
  }
}

TEST(SinkServerTest, AnotherUserIsTurnedAwayBeforeItCanSayAnything) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ServerFixture f;
  // Opened up for this test only, so that another user reaches the socket at
  // all: the folder and the socket, and passage through the folders above it
  // (a test's private folders are its user's alone), given back at the end.
  ASSERT_EQ(chmod(f.dir.path().toUtf8().constData(), 0777), 0);
  ASSERT_EQ(chmod(f.socket().toUtf8().constData(), 0666), 0);
  std::vector<std::pair<QByteArray, mode_t>> opened;
  for (QDir up(f.dir.path()); up.cdUp() && !up.isRoot();) {
    const QByteArray folder = QFile::encodeName(up.absolutePath());
    struct stat info{};
    if (stat(folder.constData(), &info) != 0 || info.st_uid != geteuid() || (info.st_mode & S_IXOTH)) continue;
    if (chmod(folder.constData(), (info.st_mode & 07777) | S_IXOTH) == 0) opened.emplace_back(folder, info.st_mode & 07777);
  }
  const auto closeAgain = qScopeGuard([&opened] {
    for (const auto& [folder, mode] : opened) chmod(folder.constData(), mode);
  });
  const QByteArray path = f.socket().toUtf8();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Async-signal-safe calls only: connect as "nobody", send "quit 1", report what came back.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path, path.constData(), size_t(path.size()));
    if (connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0) _exit(11);
    send(fd, "quit 1", 6, MSG_NOSIGNAL);
    char reply[300];
    const ssize_t n = recv(fd, reply, sizeof(reply), 0);
    _exit(n <= 0 ? 0 : 12);  // closed without a greeting
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  FakeMediaClock clock;
  clock.advance(1.0);
  f.queue.sync([] {});
  EXPECT_EQ(f.exitStatus.load(), -1);  // the quit was never read
}

TEST(SinkServerTest, QuitFromOurOwnUserEndsTheHelper) {
  ServerFixture f;
  FakeMediaClock clock;
  const int fd = f.connectAndGreet();
  ASSERT_TRUE(sendPacket(fd, encodeMessage(message::Quit{"1"})));
  ASSERT_TRUE(test::waitUntil([&] {
    clock.advance(0.01);
    f.queue.sync([] {});
    return f.exitStatus.load() == 0;
  }));
  close(fd);
}
