#pragma once
// A web server on 127.0.0.1 (a free port) that answers every request with
// status 200 and headers announcing a body of `length` bytes, then sends none
// of it and holds the connection: a client that waits for the body before it
// judges the size waits until its own time-out; one that reads the headers
// refuses at once. Serves on the thread that made it.

#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include <cstdint>

namespace pellavo::test {

class OversizedServer {
 public:
  explicit OversizedServer(qint64 length);
  uint16_t port() const { return uint16_t(server_.serverPort()); }
  // "http://127.0.0.1:<port>" followed by `path`.
  QString url(const QString& path) const;
  int requests() const { return requests_; }

 private:
  QTcpServer server_;
  qint64 length_;
  int requests_ = 0;
};

}  // namespace pellavo::test
