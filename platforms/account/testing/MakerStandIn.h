#pragma once
// A local stand-in of the maker's service on 127.0.0.1: the account routes
// with their JSON shapes, the PKCE check of the sign-in, the token relays and
// a release long-poll that holds its request until the test answers it. It
// records every request with its headers.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <optional>

namespace pellavo::testing {

struct StandInReply {
  int status = 200;
  QByteArray body;
  QByteArray location{};  // a redirect's target
  QByteArray contentType = "application/json";
};

struct StandInRequest {
  QByteArray method;
  QByteArray path;   // without the query
  QByteArray query;  // without "?"
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  QByteArray header(const QByteArray& name) const;
  bool hasHeader(const QByteArray& name) const { return !header(name).isNull(); }

  // The first whole request in `buffer`, which it then leaves empty; none
  // while the head or the body is still incomplete.
  static std::optional<StandInRequest> take(QByteArray& buffer);
};

class MakerStandIn : public QObject {
 public:
  MakerStandIn();
  QUrl base() const;
  QUrl url(const QString& path) const;

  // Check-in replies, one per request; the last one repeats.
  void setHello(QList<StandInReply> replies);
  // The sign-in: what start answers and what the status poll says.
  QString signInPage = QStringLiteral("https://pellavo.example/giris");
  double expiresIn = 600;
  std::optional<double> interval;
  QString pollStatus = QStringLiteral("pending");
  QByteArray userJson = R"({"id":"u1","email":"deniz@example.com","name":"Deniz"})";
  QString sessionToken = QStringLiteral("oturum-1");
  // The one-time code the browser would bring back for the open request.
  QString issuedCode = QStringLiteral("kod-1");
  QString lastRequest() const { return lastRequest_; }

  // Release-wait replies; a request finds the next one, or waits for answerRelease().
  void queueRelease(StandInReply reply);
  int heldReleaseRequests() const;

  // An identity provider's authorization page: "/authorize" sends the browser
  // back to its redirect_uri with this code (or with the error) and the state.
  QString authorizationCode = QStringLiteral("kod");
  QString authorizationError;

  // Any other path: a canned reply.
  void route(const QByteArray& path, StandInReply reply) { routes_.insert(path, std::move(reply)); }

  // Services built on this one: `handle` may answer a request first (true
  // when it did); `upgrade` takes over a connection whose first line
  // `upgrades` accepts (a WebSocket handshake) before any byte is read.
  std::function<bool(QTcpSocket*, const StandInRequest&)> handle;
  std::function<bool(const QByteArray& firstLine)> upgrades;
  std::function<void(QTcpSocket*)> upgrade;
  static void write(QTcpSocket* socket, const StandInReply& reply);

  const QList<StandInRequest>& requests() const { return requests_; }
  int count(const QByteArray& path) const;

 private:
  void accept();
  void serve(QTcpSocket* socket, const StandInRequest& request);
  StandInReply signIn(const StandInRequest& request);

  QTcpServer server_;
  QList<StandInReply> hello_{{200, "{}"}};
  int helloServed_ = 0;
  QList<StandInReply> releases_;
  QList<QPointer<QTcpSocket>> held_;
  QHash<QByteArray, StandInReply> routes_;
  QList<StandInRequest> requests_;
  QString lastRequest_;
  QString challenge_;
  int requestNumber_ = 0;
};

}  // namespace pellavo::testing
