/*
 * Plays the publishing side of an RTMP session over a blocking socket, so a test can drive a
 * server step by step. The order is connect(), then setUp(), which does the handshake and the
 * first commands, then publish(). Outgoing messages are cut into chunks and leave through
 * sendRaw(); incoming bytes collect in in_, are parsed by reader_ and wait in ready_ until next()
 * hands them out. handshake() and closedByServer() read the socket directly and bypass that
 * buffer.
 */
#include "TestClient.h"

#include "output/rtmp/chunk/Handshake.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace pellavo::testing {

namespace {
// Waits until `fd` has bytes or its end to read; false once `deadline` has passed.
template <class Deadline>
bool waitReadable(int fd, Deadline deadline) {
  for (;;) {
    // The remaining time is worked out anew on each round, so a poll() cut short by a signal does
    // not extend the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left)) > 0) return true;
  }
}
}  // namespace

TestClient::~TestClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool TestClient::connect(uint16_t port, const QString& source) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.toLatin1().constData(), &from.sin_addr);
  // The source port stays 0, so the system picks a free one; binding fixes only the address the
  // server sees.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

bool TestClient::sendRaw(const QByteArray& bytes) {
  size_t done = 0;
  while (done < size_t(bytes.size())) {
    // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and
    // end the test process instead of returning an error.
    const ssize_t n = ::send(fd_, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool TestClient::readExactly(char* out, size_t n, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  size_t got = 0;
  while (got < n) {
    if (!waitReadable(fd_, deadline)) return false;
    const ssize_t r = ::recv(fd_, out + got, n - got, 0);
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

bool TestClient::handshake() {
  const QByteArray c0c1 = rtmp::makeC0C1(1234);
  c1 = c0c1.mid(1);
  sendRaw(c0c1);
  // One version byte and two blocks of 1536 bytes: 1 + 2 * 1536 = 3073. s1 is bytes 1 to 1536, s2
  // starts at 1537, and sending s1 back completes the handshake.
  QByteArray reply(3073, '\0');
  if (!readExactly(reply.data(), 3073, 5)) return false;
  s1 = reply.mid(1, 1536);
  s2 = reply.mid(1537);
  sendRaw(s1);
  return true;
}

void TestClient::send(uint8_t type, uint32_t csid, uint32_t msid, uint32_t ts, const QByteArray& payload) {
  sendRaw(rtmp::makeChunks(type, csid, msid, ts, payload));
}

void TestClient::command(const std::vector<AMF0::Value>& values, uint32_t csid, uint32_t msid) {
  send(rtmp::kCommand, csid, msid, 0, AMF0::encode(values));
}

std::optional<rtmp::Message> TestClient::next(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (ready_.empty()) {
    // A new chunk size is applied inside the callback, because the chunks that follow in in_ are
    // already cut to it. The message is still queued for the caller.
    while (reader_.parse(in_, [this](rtmp::Message& m) {
      if (m.type == rtmp::kSetChunkSize) reader_.setChunkSize(rtmp::readU32(reinterpret_cast<const uint8_t*>(m.payload.constData())));
      ready_.push_back(m);
    }) == rtmp::ChunkReader::Step::progress) {
    }
    if (!ready_.empty()) break;
    if (!waitReadable(fd_, deadline)) return std::nullopt;
    char buf[65536];
    const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
    if (r <= 0) return std::nullopt;
    in_.append(buf, size_t(r));
  }
  rtmp::Message m = ready_.front();
  ready_.erase(ready_.begin());
  return m;
}

// Other message types are dropped on the way, and `seconds` starts again for each message read.
std::optional<std::vector<AMF0::Value>> TestClient::nextCommand(double seconds) {
  while (auto m = next(seconds))
    if (m->type == rtmp::kCommand) return AMF0::decode(m->payload);
  return std::nullopt;
}

bool TestClient::setUp() {
  if (!handshake()) return false;
  send(rtmp::kSetChunkSize, 2, 0, 0, rtmp::u32Payload(4096));
  command({"connect", 1, AMF0::Value::object({{"app", "live"}})});
  auto reply = nextCommand();
  if (!reply || (*reply)[0] != AMF0::Value("_result")) return false;
  command({"createStream", 4, AMF0::Value::null()});
  reply = nextCommand();
  return reply && (*reply)[0] == AMF0::Value("_result");
}

QString TestClient::publish(const QString& name) {
  command({"publish", 5, AMF0::Value::null(), name, "live"}, 8, 1);
  auto reply = nextCommand();
  if (!reply || reply->size() < 4 || !(*reply)[3].asObject()) return {};
  return AMF0::stringField(*(*reply)[3].asObject(), "code");
}

// Data that arrives before the close is discarded. An orderly end (0) and a reset (negative) both
// count as closed.
bool TestClient::closedByServer(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (!waitReadable(fd_, deadline)) return false;
    char buf[65536];
    const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
    if (r <= 0) return true;
  }
}

}  // namespace pellavo::testing
