/*
 * Drives the listener over real loopback sockets, with packets built by hand and a media clock
 * that the tests move forward themselves, so time-outs of several seconds pass without waiting.
 * Caller plays the publisher, and Listener owns the server and records what its callbacks deliver
 * on the server's thread. As that thread runs beside the test, results are awaited, and a reply to
 * a later packet serves as proof that an earlier one was handled. The last test instead lets
 * ffmpeg push a real stream through demuxer and decoder.
 */
#include "sources/srt/SRTServer.h"

#include "platform/MediaClock.h"
#include "sources/feeds/TSDemuxer.h"
#include "sources/feeds/VideoDecoder.h"
#include "engine/frames/FrameStore.h"
#include "support/ByteOrder.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QProcess>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace pellavo {
namespace {

using namespace bigEndian;

// The 16 bytes every packet starts with. The last two words, timestamp and destination, stay 0
// because the server does not read them.
QByteArray header(uint32_t word0, uint32_t word1 = 0) {
  QByteArray out;
  appendU32(out, word0);
  appendU32(out, word1);
  appendU32(out, 0);
  appendU32(out, 0);
  return out;
}

// A handshake of `type` with `cookie`; `isn` its initial sequence number.
QByteArray handshake(uint32_t type, uint32_t cookie, uint32_t isn = 10, const QByteArray& extensions = {}) {
  QByteArray out = header(0x80000000u);
  appendU32(out, 4);  // version the caller speaks first
  appendU32(out, 2);
  appendU32(out, isn);
  appendU32(out, 1500);
  appendU32(out, 8192);
  appendU32(out, type);
  appendU32(out, 0x1234);  // the caller's socket id
  appendU32(out, cookie);
  // Eight words and these 16 bytes make the 48-byte handshake body; with the header that is 64,
  // the least the server accepts.
  out += QByteArray(16, '\0');
  return out + extensions;
}

// The length field counts 4-byte words after the block's own header: version, flags and the two
// delays make 3.
QByteArray hsreq(uint32_t flags, uint16_t receiverDelay, uint16_t senderDelay) {
  QByteArray out;
  appendU16(out, 1);
  appendU16(out, 3);
  appendU32(out, 0x00010500);
  appendU32(out, flags);
  appendU16(out, receiverDelay);
  appendU16(out, senderDelay);
  return out;
}

// Block type 3 alone makes the server refuse, so the one content word can be 0.
QByteArray kmreq() {
  QByteArray out;
  appendU16(out, 3);
  appendU16(out, 1);
  appendU32(out, 0);
  return out;
}

// 188 bytes is the size of one transport stream packet and 'G' its sync byte; the server itself
// does not look at the payload.
QByteArray dataPacket(uint32_t seq) { return header(seq & 0x7FFFFFFFu) + QByteArray(188, 'G'); }
QByteArray control(uint16_t type) { return header(0x80000000u | (uint32_t(type) << 16)) + QByteArray(4, '\0'); }

uint32_t word(const QByteArray& bytes, int at) { return readU32(reinterpret_cast<const uint8_t*>(bytes.constData()) + at); }

// One caller on its own loopback address.
struct Caller {
  explicit Caller(uint16_t serverPort, const char* address = "127.0.0.1") : port(serverPort) {
    socket.bind(QHostAddress(QString::fromLatin1(address)), 0);
  }
  void send(const QByteArray& bytes) { socket.writeDatagram(bytes, QHostAddress::LocalHost, port); }
  // The next datagram that is not an ACK, or none within `seconds`.
  std::optional<QByteArray> next(double seconds = 3, bool skipAcks = true) {
    QByteArray got;
    const bool arrived = test::waitUntil([&] {
      while (socket.hasPendingDatagrams()) {
        QByteArray d(static_cast<int>(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(d.data(), d.size());
        // 0x8002 is the control bit with type 2, an ACK. ACKs come at their own pace and would
        // otherwise be taken for the awaited reply.
        if (skipAcks && d.size() >= 4 && (word(d, 0) >> 16) == (0x8000u | 2)) continue;
        got = d;
        return true;
      }
      return false;
    }, seconds);
    if (!arrived) return std::nullopt;
    return got;
  }
  std::optional<QByteArray> nextAck(double seconds = 3) {
    QByteArray got;
    if (!test::waitUntil([&] {
          while (socket.hasPendingDatagrams()) {
            QByteArray d(static_cast<int>(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(d.data(), d.size());
            if (d.size() >= 4 && (word(d, 0) >> 16) == (0x8000u | 2)) {
              got = d;
              return true;
            }
          }
          return false;
        }, seconds))
      return std::nullopt;
    return got;
  }
  sockaddr_in address() const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // toIPv4Address() gives host order, while cookie() hashes the address as it lies in a
    // sockaddr_in.
    a.sin_addr.s_addr = htonl(socket.localAddress().toIPv4Address());
    a.sin_port = htons(socket.localPort());
    return a;
  }
  QUdpSocket socket;
  uint16_t port;
};

// A started listener on a free port with its deliveries and states kept.
struct Listener {
  Listener() {
    // The callbacks are set before start() and run on the server's thread, hence the lock around
    // both vectors.
    server.onData = [this](const QByteArray& payload) {
      std::lock_guard guard(lock);
      payloads.push_back(payload);
    };
    server.onState = [this](bool on) {
      std::lock_guard guard(lock);
      states.push_back(on);
    };
    // An ASSERT cannot stand in a constructor, because it returns a value-less result from the
    // function.
    EXPECT_TRUE(server.start());
  }
  // Connects `caller` through induction and conclusion; the conclusion answer.
  QByteArray connect(Caller& caller, uint32_t isn = 10, const QByteArray& extensions = {}) {
    caller.send(handshake(1, 0, isn));
    const auto induction = caller.next();
    EXPECT_TRUE(induction);
    // The cookie is the eighth word of the handshake body, at 28 after the 16-byte header. Without
    // an induction answer 0 is sent, which no cookie equals, so the conclusion fails too.
    caller.send(handshake(0xFFFFFFFF, induction ? word(*induction, 16 + 28) : 0, isn, extensions));
    const auto conclusion = caller.next();
    EXPECT_TRUE(conclusion);
    return conclusion.value_or(QByteArray());
  }
  size_t delivered() {
    std::lock_guard guard(lock);
    return payloads.size();
  }
  std::vector<bool> stateLog() {
    std::lock_guard guard(lock);
    return states;
  }
  // Declared before the server, whose constructor already reads the clock.
  FakeMediaClock clock{500};
  SRTServer server{0};
  std::mutex lock;
  std::vector<QByteArray> payloads;
  std::vector<bool> states;
};

TEST(SRTServer, InductionAnswersWithTheListenersIdAndAStableCookiePerSource) {
  Listener l;
  Caller a(l.server.boundPort());
  Caller b(l.server.boundPort());
  a.send(handshake(1, 0));
  const auto first = a.next();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 64);
  EXPECT_EQ(word(*first, 0), 0x80000000u);
  EXPECT_EQ(word(*first, 12), 0x1234u);  // to the caller's socket
  EXPECT_EQ(word(*first, 16), 5u);
  // One word covers two 16-bit fields, 0 and 0x4A17.
  EXPECT_EQ(word(*first, 20), 0x4A17u);
  EXPECT_EQ(word(*first, 16 + 20), 1u);
  EXPECT_EQ(word(*first, 16 + 24), l.server.socketID());
  const uint32_t cookie = word(*first, 16 + 28);
  EXPECT_EQ(cookie & 1, 1u);
  EXPECT_EQ(cookie, l.server.cookie(a.address()));
  a.send(handshake(1, 0));
  EXPECT_EQ(word(*a.next(), 16 + 28), cookie);
  b.send(handshake(1, 0));
  // Both callers share an address and differ only in their port, so this shows that the port goes
  // into the cookie.
  EXPECT_NE(word(*b.next(), 16 + 28), cookie);
  // A conclusion carrying another source's cookie is not answered.
  b.send(handshake(0xFFFFFFFF, cookie));
  EXPECT_FALSE(b.next(0.3));
  EXPECT_TRUE(l.stateLog().empty());
}

TEST(SRTServer, ConclusionSettlesLatencyAndFlags) {
  struct Case {
    QByteArray extensions;
    uint32_t flags;
    uint32_t latency;
  } cases[] = {
      {{}, 0x2B, 120},
      {hsreq(0xFF, 200, 80), 0x3B, 200},
      {hsreq(0x03, 60, 300), 0x03, 300},
  };
  // Without extensions the defaults 0x2B and 120 ms hold. In the second case 0xFF is masked to
  // 0x3B and the receiver delay of 200 wins over 80; in the third the sender delay of 300 wins
  // over 60.
  for (const Case& c : cases) {
    test::LogCapture log;
    Listener l;
    Caller a(l.server.boundPort());
    const QByteArray reply = l.connect(a, 10, c.extensions);
    // 16 header bytes, 48 of handshake and a 16-byte extension block.
    ASSERT_EQ(reply.size(), 80);
    EXPECT_EQ(word(reply, 16 + 20), 0xFFFFFFFFu);
    EXPECT_EQ(word(reply, 20), 1u);  // extension field
    EXPECT_EQ(word(reply, 64), 0x00020003u);
    EXPECT_EQ(word(reply, 68), 0x00010500u);
    EXPECT_EQ(word(reply, 72), c.flags);
    EXPECT_EQ(word(reply, 76), (c.latency << 16) | c.latency);
    EXPECT_TRUE(log.waitFor(QStringLiteral("[srt] yayıncı bağlandı (gecikme %1 ms)").arg(c.latency)));
    // The server says so in the log before it tells its owner, on its own thread.
    EXPECT_TRUE(test::waitUntil([&] { return l.stateLog() == std::vector<bool>{true}; })) << c.latency;
  }
}

TEST(SRTServer, EncryptedCallerIsRefusedEveryTime) {
  test::LogCapture log;
  Listener l;
  Caller a(l.server.boundPort());
  a.send(handshake(1, 0));
  const uint32_t cookie = word(*a.next(), 16 + 28);
  // The block of type 3 comes second, so the server has to step over the first to find it. One
  // cookie serves both attempts, as it depends only on the source and the server's secret.
  for (int i = 0; i < 2; ++i) a.send(handshake(0xFFFFFFFF, cookie, 10, hsreq(0x3B, 120, 120) + kmreq()));
  const QString line = QStringLiteral("[srt] şifreli yayın desteklenmiyor (kamerada Encryption: None olmalı)");
  EXPECT_TRUE(test::waitUntil([&] { return log.count(line) == 2; }));
  EXPECT_FALSE(a.next(0.2));
  EXPECT_TRUE(l.stateLog().empty());
}

TEST(SRTServer, SequenceDropsLatePacketsAndWraps) {
  {
    Listener l;
    Caller a(l.server.boundPort());
    l.connect(a, 10);
    // After 11 the server expects 12. 13 is ahead, so it is delivered and 14 is expected next; 12
    // is then behind and dropped, which leaves three deliveries and an ACK of 14.
    for (uint32_t seq : {10u, 11u, 13u, 12u}) a.send(dataPacket(seq));
    ASSERT_TRUE(test::waitUntil([&] { return l.delivered() == 3; }));
    // Moves past the 10 ms ACK interval, so another ACK falls due.
    l.clock.advance(0.02);
    std::optional<QByteArray> ack;
    // ACKs sent before the last packet may still be queued; the newest one counts.
    ASSERT_TRUE(test::waitUntil([&] {
      if (auto got = a.nextAck(0.05)) ack = got;
      return ack && word(*ack, 16) == 14u;
    }));
    EXPECT_EQ(ack->size(), 44);
    EXPECT_EQ(l.delivered(), 3u);
  }
  {
    Listener l;
    Caller a(l.server.boundPort());
    // Starts at the highest 31-bit number, so the next one expected wraps to 0, and the packets
    // after the wrap must not count as late.
    l.connect(a, 0x7FFFFFFF);
    for (uint32_t seq : {0x7FFFFFFFu, 0u, 1u}) a.send(dataPacket(seq));
    EXPECT_TRUE(test::waitUntil([&] { return l.delivered() == 3; }));
  }
}

TEST(SRTServer, ConnectionsEnd) {
  {  // keep-alives but no data for 8 s: asked to call again
    test::LogCapture log;
    Listener l;
    Caller a(l.server.boundPort());
    l.connect(a);
    // Each step stays below the 5 s silence limit, and together they make 7.5 s, still below the 8
    // s data limit. The keep-alives renew only the first of the two.
    for (double step : {4.0, 3.5}) {
      l.clock.advance(step);
      a.send(control(1));
      // An induction answered after it shows the keep-alive was taken.
      a.send(handshake(1, 0));
      ASSERT_TRUE(a.next());
    }
    EXPECT_FALSE(log.contains(QStringLiteral("[srt] yayın bitti")));
    // Now 8.1 s have passed since the connection without data but only 0.6 s since the last
    // keep-alive, so the data limit is the one that ends the session.
    l.clock.advance(0.6);
    const auto shutdown = a.next(3);
    ASSERT_TRUE(shutdown);
    EXPECT_EQ(word(*shutdown, 0), 0x80050000u);
    // 16 header bytes and a body of 4 zero bytes.
    EXPECT_EQ(shutdown->size(), 20);
    EXPECT_TRUE(log.waitFor(QStringLiteral("[srt] yayın bitti: veri gelmedi, yeniden bağlanması istendi (0 paket)")));
    EXPECT_TRUE(test::waitUntil([&] { return l.stateLog() == std::vector<bool>{true, false}; }));
  }
  {  // silence for 5 s
    test::LogCapture log;
    Listener l;
    Caller a(l.server.boundPort());
    l.connect(a);
    a.send(dataPacket(10));
    ASSERT_TRUE(test::waitUntil([&] { return l.delivered() == 1; }));
    // Past the 5 s silence limit but short of the 8 s data limit, so the log line must name the
    // time-out.
    l.clock.advance(5.1);
    EXPECT_TRUE(log.waitFor(QStringLiteral("[srt] yayın bitti: zaman aşımı (1 paket)")));
  }
  {  // the publisher says goodbye
    test::LogCapture log;
    Listener l;
    Caller a(l.server.boundPort());
    l.connect(a);
    a.send(control(5));
    EXPECT_TRUE(log.waitFor(QStringLiteral("[srt] yayın bitti: yayıncı kapattı (0 paket)")));
  }
}

TEST(SRTServer, SecondCallerWaitsUntilTheFirstFallsSilent) {
  test::LogCapture log;
  Listener l;
  Caller a(l.server.boundPort());
  // A second address is needed, since a caller from the peer's own address would be let in.
  Caller b(l.server.boundPort(), "127.0.0.2");
  l.connect(a);
  a.send(dataPacket(10));
  ASSERT_TRUE(test::waitUntil([&] { return l.delivered() == 1; }));
  // Asked from the server directly, so the second caller can skip induction, which would be
  // refused as well.
  const uint32_t cookieB = l.server.cookie(b.address());
  for (int i = 0; i < 2; ++i) b.send(handshake(0xFFFFFFFF, cookieB));
  EXPECT_FALSE(b.next(0.3));
  const QString refused = QStringLiteral("[srt] başka bir adresten bağlantı isteği yok sayıldı (yayıncı bağlı)");
  EXPECT_EQ(log.count(refused), 1);
  // More than the 2 s that shield the first publisher, but less than the 5 s that would end its
  // session. The take-over therefore happens while still connected.
  l.clock.advance(2.1);
  b.send(handshake(0xFFFFFFFF, cookieB, 50));
  const auto reply = b.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->size(), 80);
  b.send(dataPacket(50));
  a.send(dataPacket(11));  // the old publisher is no longer heard
  EXPECT_TRUE(test::waitUntil([&] { return l.delivered() == 2; }));
  b.send(handshake(1, 0));  // answered only once the stale packet before it was handled
  ASSERT_TRUE(b.next());
  EXPECT_EQ(l.delivered(), 2u);
  EXPECT_EQ(l.stateLog(), std::vector<bool>{true});  // a take-over is not a new connection
}

TEST(SRTServer, FailedBindClosesTheSocket) {
  // The holder does not set SO_REUSEADDR. Linux lets two UDP sockets share a port through that
  // option only when both set it, so the server's bind fails although it sets its own.
  const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  socklen_t length = sizeof any;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&any), &length);
  SRTServer server(ntohs(any.sin_port));
  const Result<void> started = server.start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.failure().status, EADDRINUSE);
  EXPECT_EQ(server.fd(), -1);
  ::close(holder);
}

TEST(SRTServer, FfmpegCallerPicturesReachTheFrameStore) {
  test::LogCapture log;
  SRTServer server(0);
  TSDemuxer demux;
  FrameStore store;
  VideoDecoder decoder(QStringLiteral("srt.test"), store);
  demux.onVideo = [&](const QByteArray& unit, std::optional<int64_t> pts, TSDemuxer::Codec codec) { decoder.decode(unit, pts, codec); };
  server.onData = [&](const QByteArray& payload) { demux.feed(payload); };
  ASSERT_TRUE(server.start());
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The source is paced in real time and has a key frame at least every 30 frames, one second, so
  // the decoder soon finds a place to start. The latency in the address is in microseconds: 200000
  // is the 200 ms expected in the log.
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=640x360:rate=30"),
                QStringLiteral("-t"), QStringLiteral("20"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
                QStringLiteral("30"), QStringLiteral("-f"), QStringLiteral("mpegts"),
                QStringLiteral("srt://127.0.0.1:%1?mode=caller&latency=200000").arg(server.boundPort())});
  EXPECT_TRUE(log.waitFor(QStringLiteral("[srt] yayıncı bağlandı (gecikme 200 ms)"), 15));
  EXPECT_TRUE(test::waitUntil([&] { return store.latest(QStringLiteral("srt.test")).has_value(); }));
  ffmpeg.kill();
  ffmpeg.waitForFinished(3000);
  // Needed before the function ends: demuxer, store and decoder are declared after the server and
  // so destroyed before it, while its thread could still be calling them through onData.
  server.stop();
  EXPECT_EQ(server.fd(), -1);
}

}  // namespace
}  // namespace pellavo
