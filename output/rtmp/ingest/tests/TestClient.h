#pragma once
// A blocking RTMP client for the server tests, built from the chunk writer and
// reader, that can connect from any 127.x.y.z source address.

#include "output/rtmp/amf0/AMF0.h"
#include "output/rtmp/chunk/ChunkStream.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::testing {

class TestClient {
 public:
  ~TestClient();
  bool connect(uint16_t port, const QString& source = "127.0.0.1");
  bool handshake();
  // False once the connection refuses more (closed or reset by the server).
  bool sendRaw(const QByteArray& bytes);
  void send(uint8_t type, uint32_t csid, uint32_t msid, uint32_t ts, const QByteArray& payload);
  void command(const std::vector<AMF0::Value>& values, uint32_t csid = 3, uint32_t msid = 0);
  // Handshake, connect and createStream.
  bool setUp();
  // publish with `name`; the status code of the reply ("" when none came).
  QString publish(const QString& name);
  // The next message from the server, within `seconds`.
  std::optional<rtmp::Message> next(double seconds = 5);
  // The next command reply's values.
  std::optional<std::vector<AMF0::Value>> nextCommand(double seconds = 5);
  // True when the server closed the connection within `seconds`.
  bool closedByServer(double seconds = 5);
  QByteArray s1, s2;
  QByteArray c1;

 private:
  bool readExactly(char* out, size_t n, double seconds);
  int fd_ = -1;
  rtmp::ByteQueue in_;
  rtmp::ChunkReader reader_;
  std::vector<rtmp::Message> ready_;
};

}  // namespace pellavo::testing
