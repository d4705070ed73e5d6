#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the request tests: answers canned
// replies by path, records every request it got (head lines kept raw) and
// closes each connection after one reply.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

namespace pellavo::testing {

struct CannedReply {
  int status = 200;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  bool sendLength = true;  // without a length the body ends when the connection closes
};

struct RecordedRequest {
  QByteArray method;
  QByteArray path;
  QList<QByteArray> headLines;  // every line after the request line, as received
  QByteArray body;

  // The value of the first header of that name (any case), or a null array.
  QByteArray header(const QByteArray& name) const;
  bool hasHeader(const QByteArray& name) const { return !header(name).isNull(); }
};

class LocalHttpServer : public QObject {
 public:
  LocalHttpServer();

  QUrl url(const QString& path) const;
  QByteArray origin() const;
  void route(const QByteArray& path, CannedReply reply) { routes_.insert(path, std::move(reply)); }

  const QList<RecordedRequest>& requests() const { return requests_; }

 private:
  void accept();

  QTcpServer server_;
  QHash<QByteArray, CannedReply> routes_;
  QList<RecordedRequest> requests_;
};

}  // namespace pellavo::testing
