#pragma once
// The HTTP side shared by the platform stand-ins: a server on 127.0.0.1 that
// records every request, answers from replies a test queued for a route
// first and from the platform's own behaviour otherwise, and can hold a reply
// open to stream its body piece by piece.

#include "platforms/account/testing/MakerStandIn.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace pellavo::testing {

class PlatformStandIn : public QObject {
 public:
  PlatformStandIn();
  ~PlatformStandIn() override;

  QUrl base() const;

  // The next request of `method` to `path` gets `reply` (once, in order).
  void queue(const QByteArray& method, const QByteArray& path, StandInReply reply);

  const QList<StandInRequest>& requests() const { return requests_; }
  QList<StandInRequest> requestsTo(const QByteArray& method, const QByteArray& path) const;
  // The decoded query of a request ("+" stays a plus, "%2B" becomes one).
  static QUrlQuery query(const StandInRequest& request);
  static QJsonObject json(const StandInRequest& request);

  // The token the platform accepts; other bearers get its 401 reply.
  QString validToken = QStringLiteral("erisim-1");

  // Streams: a route answered with stream() stays open until ended.
  bool streaming() const { return !stream_.isNull(); }
  void streamWrite(const QByteArray& bytes);
  void streamEnd();

 protected:
  // The platform's own answer; none: 404 in the platform's error shape.
  virtual std::optional<StandInReply> answer(const StandInRequest& request) = 0;
  virtual StandInReply notFound(const StandInRequest& request) const;
  virtual StandInReply unauthorized() const;
  // Whether a request must carry the valid bearer.
  virtual bool needsToken(const StandInRequest& request) const;
  // Answers by holding the connection open for streamWrite().
  void startStream(int status);
  bool holdStream_ = false;
  int streamStatus_ = 200;

 private:
  void accept();
  void serve(QTcpSocket* socket, const StandInRequest& request);

  QTcpServer server_;
  QHash<QByteArray, QList<StandInReply>> queued_;
  QList<StandInRequest> requests_;
  QPointer<QTcpSocket> stream_;
};

// "HTTP/1.1 <status>" with a JSON body and a length.
QByteArray jsonBody(const QJsonObject& object);

}  // namespace pellavo::testing
