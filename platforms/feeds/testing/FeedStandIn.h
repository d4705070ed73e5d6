#pragma once
// A local HTTP/1.1 stand-in of the platforms' web APIs on 127.0.0.1: answers
// each "METHOD /path" through a handler the test sets, records every request,
// and can hold a reply open as a stream that the test writes to piece by piece.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace pellavo::testing {

struct FeedReply {
  int status = 200;
  QByteArray body = "{}";
  bool stream = false;  // keep the connection and send the body as the first piece of a stream
};

struct FeedRequest {
  QByteArray method;
  QByteArray path;
  QUrlQuery query;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  QByteArray header(const QByteArray& name) const;
  QJsonObject json() const;
};

class FeedStandIn : public QObject {
 public:
  using Handler = std::function<FeedReply(const FeedRequest&)>;

  FeedStandIn();
  QUrl base() const;
  QUrl url(const QString& path) const;

  // "GET /helix/users"; a route without a handler answers 404.
  void on(const QByteArray& methodAndPath, Handler handler) { handlers_.insert(methodAndPath, std::move(handler)); }
  void reply(const QByteArray& methodAndPath, int status, QByteArray body) {
    on(methodAndPath, [status, body](const FeedRequest&) { return FeedReply{status, body}; });
  }

  const QList<FeedRequest>& requests() const { return requests_; }
  int count(const QByteArray& methodAndPath) const;

  // The open streams, oldest first; writes go out as HTTP chunks.
  int openStreams() const;
  void write(QByteArray bytes);
  void endStream();

 private:
  void accept();
  void serve(QTcpSocket* socket, const FeedRequest& request);

  QTcpServer server_;
  QHash<QByteArray, Handler> handlers_;
  QList<FeedRequest> requests_;
  QList<QPointer<QTcpSocket>> streams_;
};

}  // namespace pellavo::testing
