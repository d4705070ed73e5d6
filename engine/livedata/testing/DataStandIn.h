#pragma once
// A local HTTP/1.1 server on 127.0.0.1 that answers GETs by path with what
// the test sets, counts the requests of each path and keeps their headers.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <functional>

namespace pellavo::testing {

struct DataReply {
  int status = 200;
  QByteArray body;
  QByteArray type = "application/json";
  bool held = false;  // answered only at release()
};

struct DataRequest {
  QByteArray path;
  QHash<QByteArray, QByteArray> headers;  // names in lower case
};

class DataStandIn : public QObject {
 public:
  DataStandIn();
  // "http://127.0.0.1:port" + path
  QString url(const QByteArray& path) const;
  // An unset path answers 404 with an empty body.
  void reply(const QByteArray& path, DataReply reply) { replies_.insert(path, std::move(reply)); }
  int count(const QByteArray& path) const;
  // Sends the replies held so far.
  void release();
  const QList<DataRequest>& requests() const { return requests_; }

 private:
  void accept();
  QTcpServer server_;
  QHash<QByteArray, DataReply> replies_;
  QList<DataRequest> requests_;
  QList<std::function<void()>> held_;
};

}  // namespace pellavo::testing
