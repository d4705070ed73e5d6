/*
 * Drives the ingest server over loopback sockets and checks the replies, what the sinks receive,
 * which sessions are closed and what is logged. The fixture starts a new server for each of its
 * tests; clients bind to different 127.0.0.x addresses to act as separate hosts. The server works
 * on its own queue, so tests wait for a reply, a close, a log line or a session count before going
 * on. Tests of ages and intervals create a FakeMediaClock before their clients connect and move it
 * by hand.
 */
#include "TestClient.h"

#include "output/rtmp/chunk/Handshake.h"
#include "output/rtmp/ingest/RTMPServer.h"
#include "output/rtmp/testing/IngestServer.h"
#include "test/support/LogCapture.h"
#include "platform/MediaClock.h"
#include "platform/keychain/Keychain.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellavo {
namespace {

using AMF0::Value;
using test::LogCapture;
using testing::TestClient;

// One sink call, copied so that it can be examined after the callback has returned.
struct Delivered {
  QByteArray annexB;
  std::optional<int64_t> pts;
  RTMPServer::Codec codec;
};

// What a registered sink received, with a bounded wait.
struct SinkLog {
  // Guards `items`, which the server's queue fills while the test thread waits.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Delivered> items;

  RTMPServer::Sink sink() {
    return [this](const QByteArray& b, std::optional<int64_t> pts, RTMPServer::Codec c) {
      std::lock_guard g(lock);
      items.push_back({b, pts, c});
      changed.notify_all();
    };
  }
  // Deliveries made before the call count too, because the predicate looks at the total. Returns
  // false when the time runs out.
  bool waitForCount(size_t n, double seconds = 5) {
    std::unique_lock g(lock);
    return changed.wait_for(g, std::chrono::duration<double>(seconds), [&] { return items.size() >= n; });
  }
};

class RTMPServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = testing::startIngestServer();
    ASSERT_TRUE(server);
  }

  // The source address is what the server's per-address limits see. Linux lets a socket bind to
  // any 127.x.x.x address without setup. EXPECT is used because ASSERT cannot appear in a function
  // that returns a value.
  std::unique_ptr<TestClient> client(const QString& source = "127.0.0.1") {
    auto c = std::make_unique<TestClient>();
    EXPECT_TRUE(c->connect(server->port(), source));
    return c;
  }

  std::unique_ptr<RTMPServer> server;
};

TEST(RTMPServerKeys, MakesAndKeepsStreamKeys) {
  const QString key = RTMPServer::streamKey("pocket");
  // The random part never contains l, o, 0 or 1.
  EXPECT_TRUE(QRegularExpression("^pocket-[abcdefghijkmnpqrstuvwxyz23456789]{16}$").match(key).hasMatch()) << key.toStdString();
  EXPECT_EQ(keychainRead("rtmp.key.pocket"), key);
  EXPECT_EQ(RTMPServer::streamKey("pocket"), key);
  EXPECT_NE(RTMPServer::streamKey("gopro"), key);
  // Stored values that must be replaced: another camera's name, a tail that is too short, and no
  // "-" after the name.
  for (const char* damaged : {"other-abcdefghijkmnpqr", "pocket-short", "pocketabcdefghijkmnpqrs"}) {
    keychainWrite(QString(damaged), "rtmp.key.pocket");
    const QString fresh = RTMPServer::streamKey("pocket");
    EXPECT_NE(fresh, damaged);
    EXPECT_TRUE(fresh.startsWith("pocket-"));
    // "pocket-" is 7 characters, followed by the 16 random ones.
    EXPECT_EQ(fresh.size(), 7 + 16);
  }
  // A longer tail, even with dashes of its own, is kept: 16 characters is a minimum for a stored
  // key.
  keychainWrite(QString("pocket-anything-longer-than-16"), "rtmp.key.pocket");
  EXPECT_EQ(RTMPServer::streamKey("pocket"), "pocket-anything-longer-than-16");
  EXPECT_EQ(RTMPServer::keyName("pocket-abc-def"), "pocket");
  EXPECT_EQ(RTMPServer::keyName("nodash"), "nodash");
}

TEST_F(RTMPServerTest, AnswersAPublishingClientAndDeliversVideo) {
  LogCapture log;
  SinkLog sink;
  server->registerSink("cam-abcdefghijkmnpqr", sink.sink());
  auto c = client();
  ASSERT_TRUE(c->handshake());
  // In the RTMP handshake S2 echoes C1.
  EXPECT_EQ(c->s2, c->c1);
  EXPECT_EQ(c->s1.left(8), QByteArray(8, '\0'));

  c->command({"connect", 1, Value::object({{"app", "live"}})});
  // These three must precede the connect result, in this order, on chunk stream 2, which RTMP
  // reserves for control messages.
  const uint8_t order[] = {rtmp::kWindowAckSize, rtmp::kSetPeerBandwidth, rtmp::kSetChunkSize};
  for (uint8_t type : order) {
    auto m = c->next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, type);
    EXPECT_EQ(m->chunkStreamId, 2u);
  }
  auto reply = c->nextCommand();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, (std::vector<Value>{"_result", 1, Value::object({{"fmsVer", "FMS/3,0,1,123"}, {"capabilities", 31}}),
                                        Value::object({{"level", "status"},
                                                       {"code", "NetConnection.Connect.Success"},
                                                       {"description", "Connection succeeded."},
                                                       {"objectEncoding", 0}})}));
  c->command({"releaseStream", 2, Value::null(), "cam-abcdefghijkmnpqr"});
  EXPECT_EQ(*c->nextCommand(), (std::vector<Value>{"_result", 2, Value::null(), Value::undefined()}));
  c->command({"createStream", 4, Value::null()});
  EXPECT_EQ(*c->nextCommand(), (std::vector<Value>{"_result", 4, Value::null(), 1}));

  // The query is cut off before the key is looked up, and the description in the reply shows the
  // name without it.
  c->command({"publish", 5, Value::null(), "cam-abcdefghijkmnpqr?token=1", "live"}, 8, 1);
  auto begin = c->next();
  ASSERT_TRUE(begin);
  EXPECT_EQ(begin->type, rtmp::kUserControl);
  EXPECT_EQ(begin->payload, rtmp::userControlPayload(rtmp::kStreamBegin, 1));
  reply = c->nextCommand();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[3], Value::object({{"level", "status"},
                                        {"code", "NetStream.Publish.Start"},
                                        {"description", "Publishing cam-abcdefghijkmnpqr."}}));
  // The line break pins the end of the line, so text after the camera name would make this fail.
  EXPECT_TRUE(log.waitFor("[rtmp] yayın başladı: cam\n"));

  // An AVC configuration record: FF declares 4-byte NAL lengths, E1 one SPS, 0004 its length
  // before 676400AA, then one PPS of length 0002, 6801.
  const QByteArray avcC = QByteArray::fromHex("0164001FFFE10004676400AA0100026801");
  // Metadata and audio go first on purpose: if either reached the sink, items[0] below would not
  // be the parameter sets.
  c->send(rtmp::kData, 5, 1, 0, AMF0::encode({"@setDataFrame", "onMetaData"}));
  c->send(rtmp::kAudio, 4, 1, 0, QByteArray::fromHex("AF00"));
  c->send(rtmp::kVideo, 6, 1, 0, QByteArray::fromHex("1700000000") + avcC);
  // 17 is an H.264 key frame, 01 coded data and 000042 a composition offset of 66, so 1000 becomes
  // 1066. The length 00000002 covers "AB" and is replaced by a start code.
  c->send(rtmp::kVideo, 6, 1, 1000, QByteArray::fromHex("1701000042") + QByteArray::fromHex("00000002") + "AB");
  ASSERT_TRUE(sink.waitForCount(2));
  EXPECT_FALSE(sink.items[0].pts);
  EXPECT_EQ(sink.items[0].annexB, QByteArray::fromHex("00000001676400AA000000016801"));
  EXPECT_EQ(*sink.items[1].pts, 1066);
  EXPECT_EQ(sink.items[1].annexB, QByteArray::fromHex("00000001") + "AB");
  EXPECT_TRUE(log.waitFor("[rtmp] cam: H.264 yapılandırması alındı"));
  c.reset();
  // The parameter sets are not counted as a frame, hence 1.
  EXPECT_TRUE(log.waitFor("[rtmp] yayın bitti: cam (1 kare)"));
  EXPECT_FALSE(log.contains("abcdefghijkmnpqr"));  // never the whole key
}

TEST_F(RTMPServerTest, RefusesNamesWithoutASink) {
  server->registerSink("cam-abcdefghijkmnpqr", [](auto&&...) {});
  struct Case {
    const char* name;
    QString publish;
    QString code;
    QString log;
  };
  // An empty `publish` stands for a command sent without any name, and an empty `log` for a
  // session that stays open.
  const Case cases[] = {
      {"name without its random part", "cam", "NetStream.Publish.BadName", "bilinmeyen yayın anahtarı"},
      {"no name asks for live", "", "NetStream.Publish.BadName", "bilinmeyen yayın anahtarı"},
      {"query first keeps what follows", "?cam-abcdefghijkmnpqr", "NetStream.Publish.Start", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto k = client();
    ASSERT_TRUE(k->setUp());
    if (c.publish.isEmpty()) {
      // With three values there is no name to read, so the server falls back to "live", which has
      // no sink yet.
      k->command({"publish", 5, Value::null()}, 8, 1);
      auto reply = k->nextCommand();
      ASSERT_TRUE(reply);
      EXPECT_EQ(AMF0::stringField(*(*reply)[3].asObject(), "code"), c.code);
      EXPECT_EQ(AMF0::stringField(*(*reply)[3].asObject(), "description"), "Unknown stream key.");
    } else {
      EXPECT_EQ(k->publish(c.publish), c.code);
    }
    if (!c.log.isEmpty()) {
      EXPECT_TRUE(k->closedByServer());
      EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: " + c.log));
    }
  }
  // "live" is accepted once a sink is registered under it; a second publish is refused.
  server->registerSink("live", [](auto&&...) {});
  LogCapture log;
  auto k = client();
  ASSERT_TRUE(k->setUp());
  k->command({"publish", 5, Value::null()}, 8, 1);
  k->next();  // StreamBegin
  auto reply = k->nextCommand();
  ASSERT_TRUE(reply);
  EXPECT_EQ(AMF0::stringField(*(*reply)[3].asObject(), "code"), "NetStream.Publish.Start");
  // The key is valid, but this session already publishes; the second request costs it the
  // connection.
  EXPECT_EQ(k->publish("live"), "NetStream.Publish.BadName");
  EXPECT_TRUE(k->closedByServer());
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: ikinci yayın isteği"));
}

// Both clients hold the same valid key. The newer is accepted and the older closed, so a camera
// that reconnects need not wait for its stale connection to end.
TEST_F(RTMPServerTest, NewestPublisherOfAKeyWins) {
  LogCapture log;
  server->registerSink("cam-x", [](auto&&...) {});
  auto first = client();
  ASSERT_TRUE(first->setUp());
  ASSERT_EQ(first->publish("cam-x"), "NetStream.Publish.Start");
  auto second = client();
  ASSERT_TRUE(second->setUp());
  ASSERT_EQ(second->publish("cam-x"), "NetStream.Publish.Start");
  EXPECT_TRUE(first->closedByServer());
  EXPECT_TRUE(log.waitFor("[rtmp] aynı anahtara yeni yayıncı bağlandı, eski bağlantı kapatılıyor"));
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: yerine yenisi geldi"));
}

TEST_F(RTMPServerTest, RemovingAKeyClosesItsSession) {
  LogCapture log;
  server->registerSink("cam-x", [](auto&&...) {});
  auto k = client();
  ASSERT_TRUE(k->setUp());
  ASSERT_EQ(k->publish("cam-x"), "NetStream.Publish.Start");
  server->removeKey("cam-x");
  EXPECT_TRUE(k->closedByServer());
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: kamera durduruldu"));
  // "cam" is the part before the dash, and no video was sent, so the count is 0.
  EXPECT_TRUE(log.waitFor("[rtmp] yayın bitti: cam (0 kare)"));
  // Removing the key also bars later publishers, not just the one that was connected.
  auto again = client();
  ASSERT_TRUE(again->setUp());
  EXPECT_EQ(again->publish("cam-x"), "NetStream.Publish.BadName");
}

// One client sends nothing, one completes connect and createStream, and one publishes. The
// deadline is for publishing, so a finished handshake does not extend it.
TEST_F(RTMPServerTest, ClosesSessionsThatNeverPublishAfter15Seconds) {
  FakeMediaClock clock;
  LogCapture log;
  server->registerSink("cam-x", [](auto&&...) {});
  auto silent = client();
  auto idle = client();
  ASSERT_TRUE(idle->setUp());
  auto publishing = client();
  ASSERT_TRUE(publishing->setUp());
  ASSERT_EQ(publishing->publish("cam-x"), "NetStream.Publish.Start");
  EXPECT_EQ(server->sessionCount(), 3u);
  // Exactly kPublishWindow: a session is closed on reaching 15 seconds, not after passing them.
  clock.advance(15);
  EXPECT_TRUE(silent->closedByServer());
  EXPECT_TRUE(idle->closedByServer());
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: yayın başlamadı"));
  EXPECT_EQ(log.count("yayın başlamadı"), 2);
  EXPECT_TRUE(test::waitUntil([&] { return server->sessionCount() == 1; }));
}

TEST_F(RTMPServerTest, CapsSessionsPerAddressThenOverall) {
  LogCapture log;
  // Four hosts with four publishing cameras each fill the server.
  std::vector<std::unique_ptr<TestClient>> clients;
  // 4 x 4 = 16 reaches both limits at once, four per address and sixteen overall. Every client
  // needs its own key, because a second publisher of a key would close the first.
  for (int host = 1; host <= 4; ++host) {
    for (int i = 0; i < 4; ++i) {
      const QString key = QString("cam%1%2-x").arg(host).arg(i);
      server->registerSink(key, [](auto&&...) {});
      clients.push_back(client(QString("127.0.0.%1").arg(host)));
      ASSERT_TRUE(clients.back()->setUp());
      ASSERT_EQ(clients.back()->publish(key), "NetStream.Publish.Start");
    }
  }
  // A fifth connection from a host that already has four is refused.
  auto fifth = client("127.0.0.1");
  EXPECT_TRUE(fifth->closedByServer());
  // The 17th from a new host is refused: nobody can be evicted.
  auto seventeenth = client("127.0.0.5");
  EXPECT_TRUE(seventeenth->closedByServer());
  EXPECT_EQ(server->sessionCount(), 16u);
}

// The first refusal is logged at once. The next 30 and the one at 9.9 seconds are only counted,
// and at 10.0 a single line reports 31.
TEST_F(RTMPServerTest, LogsRefusalsOnceATenSecondsWithTheirCount) {
  FakeMediaClock clock;
  LogCapture log;
  std::vector<std::unique_ptr<TestClient>> held;
  // Four sessions fill the address's share. The test ends at 10 seconds, before the 15-second
  // publish deadline would free their slots.
  for (int i = 0; i < 4; ++i) {
    held.push_back(client());
    ASSERT_TRUE(held.back()->handshake());
  }
  auto refuseSome = [&](int n) {
    for (int i = 0; i < n; ++i) EXPECT_TRUE(client()->closedByServer());
  };
  refuseSome(1);
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı reddedildi (1): aynı adresten çok fazla bağlantı\n"));
  refuseSome(30);
  clock.advance(9.9);
  refuseSome(1);
  // Nothing more until ten seconds have passed since the line; then one line
  // holds them all.
  EXPECT_EQ(log.count("bağlantı reddedildi"), 1);
  // No connection arrives here, so the line must come from the server's own timer and not from a
  // further refusal.
  clock.advance(0.1);
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı reddedildi (31): aynı adresten çok fazla bağlantı\n"));
  EXPECT_EQ(log.count("bağlantı reddedildi"), 2);
}

TEST_F(RTMPServerTest, EvictsOnlySessionsThatHeldASlotWithoutPublishing) {
  FakeMediaClock clock;
  LogCapture log;
  // Fifteen sessions that sent connect for "live" and one that only shook hands.
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int host = 1; host <= 4; ++host) {
    for (int i = 0; i < 4; ++i) {
      clients.push_back(client(QString("127.0.0.%1").arg(host)));
      if (host == 4 && i == 3) ASSERT_TRUE(clients.back()->handshake());
      else ASSERT_TRUE(clients.back()->setUp());
    }
  }
  // While they are new they may be cameras on their way: nobody makes room.
  EXPECT_TRUE(client("127.0.0.5")->closedByServer());
  EXPECT_EQ(log.count("yer açıldı"), 0);

  // Five seconds without a publish, and any of them may go, connect or not:
  // the oldest of an address holding the most.
  clock.advance(5);
  auto newcomer = client("127.0.0.5");
  ASSERT_TRUE(newcomer->handshake());
  // All four addresses hold four sessions, so the choice falls on the oldest of them all, the
  // first from 127.0.0.1.
  EXPECT_TRUE(clients.front()->closedByServer());
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: yer açıldı (çok fazla bağlantı)"));
  // An address with a session still waiting to publish makes no room for another.
  EXPECT_TRUE(client("127.0.0.5")->closedByServer());
  EXPECT_TRUE(client("127.0.0.1")->closedByServer());
  EXPECT_EQ(log.count("yer açıldı"), 1);
  // The newcomer is new: the next one from elsewhere takes an old one's place.
  auto another = client("127.0.0.6");
  ASSERT_TRUE(another->handshake());
  EXPECT_TRUE(clients[4]->closedByServer());  // the oldest of 127.0.0.2, which held four
  // Waits 0.2 seconds for a close that must not come.
  EXPECT_FALSE(newcomer->closedByServer(0.2));

  // An address makes room at most four times in ten seconds.
  std::vector<std::unique_ptr<TestClient>> fromSeven;
  for (int i = 0; i < 4; ++i) {
    fromSeven.push_back(client("127.0.0.7"));
    ASSERT_TRUE(fromSeven.back()->handshake()) << i;
    fromSeven.pop_back();  // gone, so the address never holds a waiting session
    ASSERT_TRUE(test::waitUntil([&] { return server->sessionCount() == 15; })) << i;
    auto filler = client(QString("127.0.0.%1").arg(8 + i));  // fills the slot again without evicting
    ASSERT_TRUE(filler->handshake());
    clients.push_back(std::move(filler));
  }
  // The address has no session open now, so its used-up allowance is what refuses it; the clock
  // has not moved since the first eviction.
  EXPECT_TRUE(client("127.0.0.7")->closedByServer());
  EXPECT_EQ(log.count("yer açıldı"), 6);
}

// The resident memory of this process, in bytes.
int64_t residentBytes() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // The kernel reports kB: "VmRSS: 2048 kB" gives 2048 x 1024 = 2,097,152. Returns 0 when the file
  // or the line is missing.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
  return 0;
}

TEST_F(RTMPServerTest, ClosesASessionThatNeverReadsItsReplies) {
  LogCapture log;
  auto c = client();
  // Handshake and commands, never reading a byte of what comes back.
  ASSERT_TRUE(c->sendRaw(rtmp::makeC0C1(1) + QByteArray(rtmp::kHandshakeSize, 'c')));
  // A batch of at least 1 MiB of connect commands. Every command draws four replies, so the
  // server's send queue grows quickly once the socket buffers are full.
  QByteArray connects;
  const QByteArray one = rtmp::makeChunks(rtmp::kCommand, 3, 0, 0, AMF0::encode({"connect", 1, Value::object({{"app", "x"}})}));
  while (connects.size() < (1 << 20)) connects += one;
  // Taken after the batch is built, so that the batch does not count as growth. Client and server
  // share this process, so the figure covers both.
  const int64_t before = residentBytes();
  int64_t peak = before;
  int64_t sent = 0;
  // Unchecked, the replies to 64 MiB of commands would hold well over 64 MB.
  while (sent < (64 << 20) && c->sendRaw(connects)) {
    sent += connects.size();
    peak = std::max(peak, residentBytes());
  }
  // Staying below 64 MiB shows that the loop ended because a send failed, which means the server
  // had closed the connection.
  EXPECT_LT(sent, 64 << 20) << "the server never closed the connection";
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: gönderme kuyruğu sınırı aşıldı (yanıtlar okunmuyor)"));
  EXPECT_TRUE(test::waitUntil([&] { return server->sessionCount() == 0; }));
  EXPECT_EQ(log.count("gönderme kuyruğu"), 1);
  const double grownMB = double(peak - before) / 1e6;
  EXPECT_LT(grownMB, 64);
  RecordProperty("ingestMemoryGrowthMB", QString::number(grownMB, 'f', 1).toStdString());
  std::printf("ingest memory under a client that never reads: +%.1f MB after %.1f MB of commands\n", grownMB,
              double(sent) / 1e6);
}

// Keeps up to eight connections from `address` open, each past the handshake,
// with `connect` for "live" when `connects`, and never further, opening a new
// one as soon as one is closed.
void flood(uint16_t port, const QString& address, bool connects, const std::atomic<bool>& stop) {
  // Handshake and command go out in one piece without waiting for the server's half.
  QByteArray hello = rtmp::makeC0C1(7) + QByteArray(rtmp::kHandshakeSize, 'f');
  if (connects)
    hello += rtmp::makeChunks(rtmp::kCommand, 3, 0, 0, AMF0::encode({"connect", 1, Value::object({{"app", "live"}})}));
  std::vector<int> open;
  while (!stop) {
    // Eight is twice what the server allows one address, so connections beyond the fourth keep
    // being refused and reopened.
    if (open.size() < 8) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in from{}, to{};
      from.sin_family = to.sin_family = AF_INET;
      inet_pton(AF_INET, address.toLatin1().constData(), &from.sin_addr);
      to.sin_port = htons(port);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // The source port is left at zero, so the system picks one. MSG_NOSIGNAL turns a send on a
      // closed connection into an error; otherwise SIGPIPE would end the test process.
      if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
          ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
          ::send(fd, hello.constData(), hello.size(), MSG_NOSIGNAL) == hello.size())
        open.push_back(fd);
      else
        ::close(fd);
    }
    std::vector<pollfd> fds;
    for (int fd : open) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 10);
    // Walks the `fds` copy, so erasing from `open` inside the loop is harmless. Received replies
    // are read and thrown away.
    for (const pollfd& p : fds) {
      if (!p.revents) continue;
      char buf[8192];
      const ssize_t n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
      // Zero is an orderly close by the server. EAGAIN just means that nothing can be read yet.
      if (n == 0 || (n < 0 && errno != EAGAIN)) {
        ::close(p.fd);
        std::erase(open, p.fd);
      }
    }
  }
  for (int fd : open) ::close(fd);
}

TEST_F(RTMPServerTest, CamerasGetThroughAFlood) {
  struct Case {
    const char* name;
    int addresses;
    bool connects;  // the flood's sessions also send connect for "live", never a key
  };
  const Case cases[] = {{"handshakes from five addresses", 5, false}, {"keyless connects from four hosts", 4, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A server per case, so that no sessions, eviction counts or refusal counts carry over from
    // the previous one.
    auto ingest = testing::startIngestServer();
    ASSERT_TRUE(ingest);
    FakeMediaClock clock;
    LogCapture log;
    std::atomic<bool> stop{false};
    std::vector<std::thread> flooders;
    for (int a = 1; a <= k.addresses; ++a)
      flooders.emplace_back(flood, ingest->port(), QString("127.0.0.%1").arg(a), k.connects, std::cref(stop));
    // Five addresses would hold 20 slots at four each but are cut to 16; four addresses reach
    // exactly 16.
    ASSERT_TRUE(test::waitUntil([&] { return ingest->sessionCount() == 16; }));
    // The flood has held every slot for a while without publishing.
    clock.advance(5);
    const auto started = std::chrono::steady_clock::now();

    // Ten cameras, each on its own address, each taking its time between steps.
    std::atomic<int> live{0};
    std::vector<std::unique_ptr<TestClient>> cameras(10);
    std::vector<std::thread> threads;
    for (int i = 0; i < 10; ++i) {
      const QString key = QString("cam%1-x").arg(i);
      ingest->registerSink(key, [](auto&&...) {});
      // `i` and `key` are copied because the loop moves on while the thread runs. Each thread
      // writes its own element of the presized `cameras`, so no lock is needed.
      threads.emplace_back([&, i, key] {
        // The pauses are the slow camera itself, not a wait for another thread.
        const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
        auto c = std::make_unique<TestClient>();
        if (!c->connect(ingest->port(), QString("127.0.0.%1").arg(20 + i))) return;
        pause();
        if (!c->handshake()) return;
        pause();
        c->command({"connect", 1, Value::object({{"app", "live"}})});
        if (!c->nextCommand()) return;
        pause();
        c->command({"createStream", 4, Value::null()});
        if (!c->nextCommand()) return;
        pause();
        if (c->publish(key) == "NetStream.Publish.Start") ++live;
        cameras[i] = std::move(c);  // stays on the air while the flood goes on
      });
    }
    // The cameras are joined before `stop` is set, so the flood lasts until the last of them has
    // finished.
    for (auto& t : threads) t.join();
    stop = true;
    for (auto& t : flooders) t.join();
    EXPECT_EQ(live.load(), 10);
    std::printf("cameras in through a flood of %s: %d of 10\n", k.name, live.load());
    // However many were refused, one line per ten seconds at most.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LE(log.count("bağlantı reddedildi"), 2 + int(seconds / 10));
    cameras.clear();
  }
}

TEST_F(RTMPServerTest, EvictsTheOldestSessionThatHasNotPublished) {
  FakeMediaClock clock;
  LogCapture log;
  std::vector<std::unique_ptr<TestClient>> clients;
  // The fake clock stands still while these connect, so their ages are equal and the first to
  // connect must still be taken as the oldest.
  for (int host = 1; host <= 4; ++host) {
    for (int i = 0; i < 4; ++i) {
      clients.push_back(client(QString("127.0.0.%1").arg(host)));
      ASSERT_TRUE(clients.back()->handshake());  // the server has the session before the next one
    }
  }
  clock.advance(5);
  auto newcomer = client("127.0.0.5");
  ASSERT_TRUE(newcomer->handshake());
  EXPECT_TRUE(clients.front()->closedByServer());
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: yer açıldı (çok fazla bağlantı)"));
  // One session left and one came in, so the server is still full.
  EXPECT_EQ(server->sessionCount(), 16u);
}

TEST_F(RTMPServerTest, ClosesSessionsThatBreakTheReadersLimits) {
  struct Case {
    const char* name;
    std::function<void(TestClient&)> send;
    QString log;
  };
  // The first case uses chunk stream ids 3 to 35, 33 in all. In the second, 400001 is the length
  // field, 4,194,305, one byte over 4 MiB; a single payload byte follows, so the header alone must
  // trigger the refusal.
  const std::vector<Case> cases = {
      {"33 chunk streams",
       [](TestClient& c) {
         for (uint32_t id = 3; id < 3 + 33; ++id) c.send(rtmp::kAudio, id, 1, 0, "x");
       },
       "çok fazla chunk akışı"},
      {"message over 4 MiB", [](TestClient& c) { c.sendRaw(QByteArray::fromHex("06000000400001090100000000")); },
       "mesaj çok büyük (4194305 bayt)"},
      {"chunk size 0", [](TestClient& c) { c.send(rtmp::kSetChunkSize, 2, 0, 0, rtmp::u32Payload(0)); },
       "geçersiz chunk boyutu (0)"},
      {"chunk size over 16,777,215", [](TestClient& c) { c.send(rtmp::kSetChunkSize, 2, 0, 0, rtmp::u32Payload(16'777'216)); },
       "geçersiz chunk boyutu (16777216)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto k = client();
    ASSERT_TRUE(k->handshake());
    // Nothing has been published or even connected yet: the limits apply from the first chunk
    // after the handshake.
    c.send(*k);
    EXPECT_TRUE(k->closedByServer());
    EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: " + c.log));
  }
}

// start() reports nothing to its caller, so a port that is taken shows up in the log. The
// fixture's server already listens on this one.
TEST_F(RTMPServerTest, ReportsAPortInUse) {
  LogCapture log;
  RTMPServer second({server->port(), "127.0.0.1"});
  second.start();
  EXPECT_TRUE(log.waitFor(QString(" (%1 portu kullanımda mı?)").arg(server->port())));
  EXPECT_TRUE(log.contains("[rtmp] dinlenemiyor: "));
}

}  // namespace
}  // namespace pellavo
