/*
 * Runs a UDP listener whose single thread alternates between receiving a datagram and timekeeping.
 * handlePacket() sorts each datagram by its top bit: data passes a sequence check on its way to
 * onData, control packets drive the handshake, liveness and the session's end. Induction stores
 * nothing about a caller; a conclusion that brings back the right cookie sets the peer, the
 * expected sequence number and the timers tick() reads. Those fields have no lock, so while the
 * thread runs, handlePacket() and tick() must not be called from another one.
 */
#include "sources/srt/SRTServer.h"

#include "platform/MediaClock.h"
#include "support/ByteOrder.h"
#include "support/LogLine.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace pellavo {

using namespace bigEndian;

namespace {

constexpr uint16_t kHandshake = 0, kKeepAlive = 1, kAck = 2, kShutdown = 5, kAckAck = 6;
constexpr uint32_t kInduction = 1, kConclusion = 0xFFFFFFFF;

uint64_t randomU64() {
  uint64_t value = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) value = 0;
  return value;
}

// The key of this run's cookie hash, drawn once per process.
const unsigned char* runKey() {
  static unsigned char key[16];
  static std::once_flag drawn;
  std::call_once(drawn, [] {
    if (RAND_bytes(key, sizeof key) != 1)
      for (unsigned char& b : key) b = static_cast<unsigned char>(randomU64());
  });
  return key;
}

uint64_t sipHash(const unsigned char* data, size_t size) {
  uint64_t out = 0;
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
  if (ctx) {
    // Asks for 8 bytes, as OpenSSL's SipHash gives 16 by default and the result has to fit a
    // uint64_t.
    size_t outSize = 8;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &outSize), OSSL_PARAM_construct_end()};
    unsigned char digest[16];
    size_t written = 0;
    if (EVP_MAC_init(ctx, runKey(), 16, params) == 1 && EVP_MAC_update(ctx, data, size) == 1 &&
        EVP_MAC_final(ctx, digest, &written, sizeof digest) == 1 && written >= 8)
      std::memcpy(&out, digest, 8);
  }
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  return out;
}

void srtSetTimeout(int fd, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

}  // namespace

SRTServer::SRTServer(uint16_t port) : port_(port), t0_(MediaClock::now()) {
  // The remainder lies in 0 to 0x3FFFFFFE, so the id lies in 1 to 0x3FFFFFFF and is never 0.
  mySocket_ = static_cast<uint32_t>(randomU64() % 0x3FFFFFFF) + 1;
  do cookieSecret_ = randomU64();
  while (cookieSecret_ == 0);
}

SRTServer::~SRTServer() { stop(); }

Result<void> SRTServer::start() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return Failure{QStringLiteral("SRT"), QStringLiteral("posix"), QStringLiteral("socket failed"), EIO, std::nullopt};
  const int one = 1;
  const int buffer = 8 * 1024 * 1024;
  (void)setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  (void)setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  srtSetTimeout(fd_, 500);
  fastTimeout_ = false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
    return Failure{QStringLiteral("SRT"), QStringLiteral("posix"), QStringLiteral("bind failed"), EADDRINUSE, std::nullopt};
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) == 0) boundPort_ = ntohs(bound.sin_port);
  // Set before the thread exists, or receiveLoop() could find it false and return at once.
  running_ = true;
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "srt");
    receiveLoop();
  });
  logLine(QStringLiteral("[srt] ") + QString::number(boundPort_.load()) + QStringLiteral(" portunda dinleniyor"));
  return success();
}

void SRTServer::stop() {
  // Makes a second call, or one after a failed start, do nothing. Must not be called from onData
  // or onState: the thread would then be joining itself.
  if (!thread_.joinable()) return;
  running_ = false;
  // Wakes a receive that is waiting; the descriptor stays ours until the thread is gone.
  (void)::shutdown(fd_, SHUT_RDWR);
  thread_.join();
  ::close(fd_);
  fd_ = -1;
}

void SRTServer::receiveLoop() {
  uint8_t buffer[2048];
  while (running_) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    const double now = MediaClock::now();
    if (!running_) break;
    // A receive that timed out returns -1 and skips this step but still reaches tick(), so ACKs
    // and time-outs go on while nothing arrives.
    if (got >= 16) handlePacket(buffer, static_cast<size_t>(got), from, now);
    tick(now);
  }
}

void SRTServer::tick(double now) {
  // The receive time-out limits how late tick() can run. While connected it is 10 ms, to keep up
  // the ACKs without incoming packets; otherwise 500 ms is enough. The socket option is set only
  // when the state has changed.
  if (connected_ != fastTimeout_ && fd_ >= 0) {
    fastTimeout_ = connected_;
    srtSetTimeout(fd_, connected_ ? 10 : 500);
  }
  if (!connected_) return;
  if (now - lastAck_ > 0.01) {
    lastAck_ = now;
    sendAck();
  }
  // Hearing nothing from the peer for 5 s ends the session here. A caller that sends only
  // keep-alives passes this test and meets the 8 s data limit below, which counts from the
  // connection until data has come.
  if (now - lastRecv_ > 5) {
    connected_ = false;
    nextSeq_.reset();
    refusedLogged_ = false;
    logLine(QStringLiteral("[srt] yayın bitti: zaman aşımı (") + QString::number(packets_) + QStringLiteral(" paket)"));
    if (onState) onState(false);
  } else if (now - std::max(lastData_, connectedAt_) > 8) {
    sendTo(controlPacket(kShutdown, 0, peerSocket_, QByteArray(4, '\0')), peer_);
    endSession("veri gelmedi, yeniden bağlanması istendi");
  }
}

bool SRTServer::fromPeer(const sockaddr_in& from) const {
  return from.sin_addr.s_addr == peer_.sin_addr.s_addr && from.sin_port == peer_.sin_port;
}

void SRTServer::handlePacket(const uint8_t* bytes, size_t size, const sockaddr_in& from, double now) {
  if (size < 16) return;
  const uint32_t word0 = readU32(bytes);
  if (!(word0 & 0x80000000u)) {
    if (!connected_ || !fromPeer(from)) return;
    lastRecv_ = now;
    lastData_ = now;
    const uint32_t seq = word0 & 0x7FFFFFFFu;
    // Sequence numbers have 31 bits, so bit 30 of the difference tells behind from ahead, also
    // across the wrap. With 14 expected, 12 gives 0xFFFFFFFE and is dropped. With 12 expected, 13
    // gives 1 and is taken, and the gap is skipped for good.
    if (nextSeq_ && ((seq - *nextSeq_) & 0x40000000u)) return;  // late or repeated
    nextSeq_ = (seq + 1) & 0x7FFFFFFFu;
    ++packets_;
    if (onData) onData(QByteArray(reinterpret_cast<const char*>(bytes) + 16, static_cast<qsizetype>(size - 16)));
    return;
  }
  const uint16_t type = static_cast<uint16_t>((word0 >> 16) & 0x7FFF);
  if (type == kHandshake) {
    handleHandshake(bytes, size, from, now);
  } else if (type == kKeepAlive || type == kAckAck) {
    if (fromPeer(from)) lastRecv_ = now;
  } else if (type == kShutdown) {
    if (fromPeer(from)) endSession("yayıncı kapattı");
  }
}

// Computed from the secret, address and port, so nothing has to be kept between induction and
// conclusion. The fields are copied one by one to leave out the rest of the sockaddr_in. The
// lowest bit is set so that a cookie is never 0.
uint32_t SRTServer::cookie(const sockaddr_in& from) const {
  unsigned char input[14];
  std::memcpy(input, &cookieSecret_, 8);
  std::memcpy(input + 8, &from.sin_addr.s_addr, 4);  // network order as received
  std::memcpy(input + 12, &from.sin_port, 2);
  return static_cast<uint32_t>(sipHash(input, sizeof input)) | 1u;
}

void SRTServer::handleHandshake(const uint8_t* bytes, size_t size, const sockaddr_in& from, double now) {
  if (size < 64) return;
  const uint8_t* hs = bytes + 16;
  // Another address is turned away while the peer was heard within 2 s. The port is not compared,
  // so a publisher that restarts on the same address can take over at once. The refusal is logged
  // once per session.
  if (connected_ && from.sin_addr.s_addr != peer_.sin_addr.s_addr && now - lastRecv_ < 2) {
    if (!refusedLogged_) {
      logLine("[srt] başka bir adresten bağlantı isteği yok sayıldı (yayıncı bağlı)");
      refusedLogged_ = true;
    }
    return;
  }
  const uint32_t theirCookie = cookie(from);
  const uint32_t handshakeType = readU32(hs + 20);
  const uint32_t callerSocket = readU32(hs + 24);
  // The reply starts as a copy of the caller's handshake, so fields not overwritten below, such as
  // the initial sequence number, go back unchanged.
  QByteArray body(reinterpret_cast<const char*>(hs), 48);
  char* out = body.data();
  putU32(out, 5);
  if (handshakeType == kInduction) {
    putU16(out + 4, 0);
    putU16(out + 6, 0x4A17);
    putU32(out + 24, mySocket_);
    putU32(out + 28, theirCookie);
    sendTo(controlPacket(kHandshake, 0, callerSocket, body), from);
    return;
  }
  if (handshakeType != kConclusion) return;
  if (readU32(hs + 28) != theirCookie) return;
  uint32_t latency = 120;
  uint32_t flags = 0x2B;
  // Extension blocks follow the 48 handshake bytes, each with a 4-byte header and its length in
  // 4-byte words. A block of 3 words at 48 moves to 64. The larger of both delays wins, but at
  // least 120: 200 and 80 give 200, 60 and 80 give 120.
  for (size_t at = 48; at + 4 <= size - 16;) {
    const uint32_t blockType = readU16(hs + at);
    const size_t words = readU16(hs + at + 2);
    const uint8_t* content = hs + at + 4;
    const size_t left = size - 16 - at - 4;
    if (blockType == 1 && left >= 12) {
      flags = readU32(content + 4) & 0x3B;
      latency = std::max({latency, readU16(content + 8), readU16(content + 10)});
    } else if (blockType == 3) {
      logLine("[srt] şifreli yayın desteklenmiyor (kamerada Encryption: None olmalı)");
      return;
    }
    at += 4 + 4 * words;
  }
  putU16(out + 4, 0);
  putU16(out + 6, 1);
  putU32(out + 20, kConclusion);
  putU32(out + 24, mySocket_);
  putU32(out + 28, theirCookie);
  appendU16(body, 2);
  appendU16(body, 3);
  appendU32(body, 0x00010500);
  appendU32(body, flags);
  appendU16(body, latency);
  appendU16(body, latency);
  const bool wasConnected = connected_;
  peer_ = from;
  peerSocket_ = callerSocket;
  // The first data packet carries the initial sequence number itself, so that is the one expected
  // next.
  nextSeq_ = readU32(hs + 8) & 0x7FFFFFFFu;
  connected_ = true;
  lastRecv_ = now;
  connectedAt_ = now;
  packets_ = 0;
  lastData_ = 0;
  sendTo(controlPacket(kHandshake, 0, callerSocket, body), from);
  // A repeated conclusion or a take-over resets the session above without a second onState(true),
  // so the owner sees true and false in turn.
  if (!wasConnected) {
    logLine(QStringLiteral("[srt] yayıncı bağlandı (gecikme ") + QString::number(latency) + QStringLiteral(" ms)"));
    if (onState) onState(true);
  }
}

void SRTServer::endSession(const char* reason) {
  if (!connected_) return;
  connected_ = false;
  nextSeq_.reset();
  refusedLogged_ = false;
  logLine(QStringLiteral("[srt] yayın bitti: ") + QString::fromUtf8(reason) + QStringLiteral(" (") +
          QString::number(packets_) + QStringLiteral(" paket)"));
  if (onState) onState(false);
}

void SRTServer::sendAck() {
  // The ACK names the next sequence number expected, not the last one received. The figures after
  // it are fixed values, not measurements.
  if (!nextSeq_) return;
  QByteArray body;
  appendU32(body, *nextSeq_);
  appendU32(body, 10000);
  appendU32(body, 5000);
  appendU32(body, 8192);
  appendU32(body, 1000);
  appendU32(body, 10000);
  appendU32(body, 10000000);
  sendTo(controlPacket(kAck, ackNo_, peerSocket_, body), peer_);
  ++ackNo_;
}

QByteArray SRTServer::controlPacket(uint16_t type, uint32_t typeInfo, uint32_t destination, const QByteArray& body) const {
  QByteArray packet;
  appendU32(packet, 0x80000000u | (uint32_t(type) << 16));
  appendU32(packet, typeInfo);
  // Goes through int64_t so that the count wraps after 2^32 microseconds, about 71 minutes;
  // converting a larger double straight to uint32_t would be undefined.
  const auto micros = static_cast<int64_t>((MediaClock::now() - t0_) * 1e6);
  appendU32(packet, static_cast<uint32_t>(micros));
  appendU32(packet, destination);
  packet += body;
  return packet;
}

void SRTServer::sendTo(const QByteArray& packet, const sockaddr_in& to) {
  if (fd_ < 0) return;
  (void)::sendto(fd_, packet.constData(), static_cast<size_t>(packet.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
}

}  // namespace pellavo
