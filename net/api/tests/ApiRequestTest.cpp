/*
 * Runs the API's request, stream, exchange and upload calls against loopback servers and checks
 * both sides: the result handed to the caller and the raw request the server recorded. Canned
 * replies are routed by path first, then the call's task is run to its end, usually through
 * finish. Failures are told apart by code: "transport" when no usable reply came, "too-large" past
 * the body cap, and HTTP failures that API::Failure::from can read back. The list of recorded
 * requests only grows, so its size shows whether a call sent anything.
 */
#include "test/support/OversizedServer.h"
#include "test/support/LoopbackPorts.h"
#include "net/api/Api.h"
#include "net/api/ApiStream.h"
#include "net/api/WebClient.h"
#include "net/api/tests/LocalHttpServer.h"
#include "support/Localized.h"
#include "test/support/FinishTask.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QThread>
#include <QTimer>

#include <cmath>

using namespace pellavo;
using pellavo::testing::CannedReply;
using pellavo::testing::LocalHttpServer;
using pellavo::testing::RecordedRequest;

namespace {

using test::finish;

Result<QJsonValue> get(const QUrl& url, std::optional<QString> bearer = std::nullopt, API::Headers headers = {}) {
  return finish(API::request(QStringLiteral("GET"), url, std::move(bearer), std::nullopt, std::move(headers)));
}

// Held bound for the process's life, so the refusal is never another program's server.
QUrl closedPort() {
  static const test::RefusingPort refusing;
  return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(refusing.port()));
}

// A JSON string of exactly `totalBytes` bytes: the two quotes are part of the count, so it must be
// at least 2, and the decoded text is `totalBytes` - 2 characters long.
QByteArray jsonText(qint64 totalBytes) { return '"' + QByteArray(totalBytes - 2, 'a') + '"'; }

}  // namespace

TEST(ApiRequest, ErrorRepliesTable) {
  LocalHttpServer server;
  // An HTML page whose byte 160 falls inside "ş": the cut character is replaced, not dropped.
  const QByteArray htmlStart = "<html><head><title>500</title></head><body><p>";
  // The opening tags take 46 bytes and the fill 113, so "ş" (C5 9F) sits at offsets 159 and 160; a
  // message cut after 160 bytes keeps C5 alone, which decodes to U+FFFD.
  const QByteArray htmlFill(159 - htmlStart.size(), 'x');
  const QByteArray html = htmlStart + htmlFill + "şimdi olmaz</p></body></html>";

  // `message` is the text before the status is added, and `reason` is the one a reply gives in its
  // `errors` entries, present only when it is a string: the number 5 yields none.
  struct Case {
    int status;
    QByteArray body;
    QString message;
    std::optional<QString> reason;
  };
  // A reply without a message of a known shape falls back to its own text: {"error":{"code":403}}
  // and the bare string "Bakımda" come back as sent, quotes included. That fallback keeps markup,
  // as the HTML page shows, whereas a message found in the JSON loses its tags.
  const QList<Case> cases = {
      {404, "", "", std::nullopt},
      {400,
       R"({"error":{"code":400,"message":"Kota <b>aşıldı</b>","errors":[{"reason":"quotaExceeded","message":"x"}]}})",
       "Kota aşıldı", QStringLiteral("quotaExceeded")},
      {400, R"({"error":{"message":"Bozuk","errors":[{"reason":5}]}})", "Bozuk", std::nullopt},
      {401, R"({"error":"invalid_grant","error_description":""})", "", std::nullopt},
      {401, R"({"error":"invalid_grant","message":"Süresi doldu"})", "Süresi doldu", std::nullopt},
      {401, R"({"error":"invalid_grant"})", "invalid_grant", std::nullopt},
      {500, html, QString::fromLatin1(htmlStart + htmlFill) + QChar(0xFFFD), std::nullopt},
      {422, R"({"errors":[{"detail":"Başlık çok uzun"}]})", "Başlık çok uzun", std::nullopt},
      {409, R"({"title":"Çakışma","detail":"Yayın zaten var"})", "Yayın zaten var", std::nullopt},
      {409, R"({"title":"Çakışma"})", "Çakışma", std::nullopt},
      {403, R"({"error":{"code":403}})", R"({"error":{"code":403}})", std::nullopt},
      {503, R"("Bakımda")", R"("Bakımda")", std::nullopt},
      {304, "", "", std::nullopt},
  };
  for (int i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const QByteArray path = "/e" + QByteArray::number(i);
    server.route(path, CannedReply{c.status, c.body, {{"Content-Type", "application/json"}}});
    const auto result = get(server.url(QString::fromLatin1(path)), QStringLiteral("tok"));
    ASSERT_FALSE(result.ok()) << i;
    const Failure& f = result.failure();
    // An empty message still gets the suffix with its leading space, so the 404 case reads "
    // (404)".
    EXPECT_EQ(f.message, c.message + QStringLiteral(" (%1)").arg(c.status)) << i;
    EXPECT_EQ(f.status, c.status) << i;
    const auto http = API::Failure::from(f);
    ASSERT_TRUE(http.has_value()) << i;
    EXPECT_EQ(*http, (API::Failure{c.status, c.message, c.reason})) << i;
  }
}

TEST(ApiRequest, SuccessBodiesTable) {
  LocalHttpServer server;
  struct Case {
    int status;
    QByteArray body;
    QJsonValue expected;
  };
  // A success status decides: a missing or malformed body becomes an empty object and does not
  // fail the call, while a valid `null` stays null and bare strings, numbers and arrays pass
  // through.
  const QList<Case> cases = {
      {204, "", QJsonObject()},
      {200, "", QJsonObject()},
      {200, R"("merhaba")", QJsonValue("merhaba")},
      {200, "42", QJsonValue(42)},
      {200, "null", QJsonValue(QJsonValue::Null)},
      {200, "{bozuk", QJsonObject()},
      {200, "1,2", QJsonObject()},
      {200, R"([1,"iki"])", QJsonArray{1, "iki"}},
      {201, R"({"id":"x"})", QJsonObject{{"id", "x"}}},
  };
  for (int i = 0; i < cases.size(); ++i) {
    const QByteArray path = "/s" + QByteArray::number(i);
    server.route(path, CannedReply{cases[i].status, cases[i].body, {}});
    const auto result = get(server.url(QString::fromLatin1(path)));
    // The streamed text is evaluated only when the assertion fails, so failure() is not asked of a
    // success.
    ASSERT_TRUE(result.ok()) << i << " " << result.failure().message.toStdString();
    EXPECT_EQ(*result, cases[i].expected) << i;
  }
  // A reply that is not HTTP has status 0 and counts as a success.
  const auto data = get(QUrl(QStringLiteral("data:application/json,%7B%22a%22%3A1%7D")));
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(*data, QJsonValue(QJsonObject{{"a", 1}}));
}

TEST(ApiRequest, RequestHeadersAndBody) {
  LocalHttpServer server;
  server.route("/r", CannedReply{200, "{}", {}});
  const QJsonObject body{{"b", 1}, {"a", QJsonArray{1, "ş"}}};
  // Returns a copy of the record just made, which stays valid when later calls make the server's
  // list grow.
  auto run = [&](std::optional<QString> bearer, std::optional<QJsonValue> json, API::Headers headers) {
    const auto result = finish(API::request(QStringLiteral("POST"), server.url("/r"), bearer, json, headers));
    EXPECT_TRUE(result.ok());
    return server.requests().last();
  };

  RecordedRequest r = run(QStringLiteral("tok"), body, {{"X-Trace", "7"}});
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.header("Authorization"), "Bearer tok");
  EXPECT_EQ(r.header("Accept"), "application/json");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.header("X-Trace"), "7");
  // QJsonObject keeps its keys sorted, so `b` given first is still sent after `a`; "ş" travels as
  // UTF-8 and not as an escape.
  EXPECT_EQ(r.body, QStringLiteral(R"({"a":[1,"ş"],"b":1})").toUtf8());

  // Extra headers replace Accept and Authorization (any case), never the JSON Content-Type.
  r = run(QStringLiteral("tok"), body,
          {{"accept", "text/plain"}, {"authorization", "token özel"}, {"CONTENT-TYPE", "text/plain"}});
  EXPECT_EQ(r.header("Accept"), "text/plain");
  EXPECT_EQ(r.header("Authorization"), QStringLiteral("token özel").toUtf8());
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  // A set drops repeats, so equal counts mean that no header line was sent twice word for word.
  EXPECT_EQ(r.headLines.count(), QSet<QByteArray>(r.headLines.begin(), r.headLines.end()).count());

  // No bearer, no body: neither header is sent; an empty bearer still is.
  r = run(std::nullopt, std::nullopt, {});
  EXPECT_FALSE(r.hasHeader("Authorization"));
  EXPECT_FALSE(r.hasHeader("Content-Type"));
  EXPECT_TRUE(r.body.isEmpty());
  // QString() is a bearer that is present but empty, unlike nullopt; header() trims the value, so
  // a trailing space would not show.
  r = run(QString(), std::nullopt, {});
  EXPECT_EQ(r.header("Authorization"), "Bearer");

  // A body that cannot be written fails before anything is sent.
  const qsizetype before = server.requests().size();
  const auto bad = finish(API::request(QStringLiteral("POST"), server.url("/r"), std::nullopt,
                                       QJsonObject{{"x", std::nan("")}}, {}));
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(server.requests().size(), before);
}

TEST(ApiRequest, TransportFailureKeepsTheTransportError) {
  const auto result = get(closedPort(), QStringLiteral("tok"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().code, QStringLiteral("transport"));
  EXPECT_EQ(result.failure().status, 0);
  // Qt's English error text is the detail for the log, never the user's message.
  EXPECT_EQ(result.failure().message, localized("Sunucuya ulaşılamadı"));
  EXPECT_TRUE(result.failure().detail.contains(QStringLiteral("ConnectionRefusedError")))
      << result.failure().detail.toStdString();
  EXPECT_FALSE(API::Failure::from(result.failure()).has_value());
}

// A success status whose body cannot be decoded is not a success.
TEST(ApiRequest, UndecodableSuccessBodyIsATransportFailure) {
  LocalHttpServer server;
  server.route("/gz", CannedReply{200, "not gzip at all", {{"Content-Encoding", "gzip"}}});
  const auto result = get(server.url("/gz"), QStringLiteral("tok"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().code, QStringLiteral("transport"));
}

// Header text from outside must not be able to end its line and start headers of its own.
TEST(ApiRequest, ControlCharactersCannotInjectHeaders) {
  LocalHttpServer server;
  server.route("/h", CannedReply{200, "{}", {}});
  // The bearer, a header value and a header name each carry their own marker, so a failing line
  // names the input that got through. The last header's name is control characters alone, which
  // leaves it empty once they are removed, and the request must still succeed.
  const auto result = get(server.url("/h"), QStringLiteral("tok\r\nX-Injected-A: 1"),
                          {{"X-Trace", "a\r\nX-Injected-B: 2"}, {"X-Name\r\nX-Injected-C", "3"}, {"\r\n", "x"}});
  ASSERT_TRUE(result.ok());

  server.route("/u", CannedReply{200, "", {}});
  const auto upload = finish(uploadWithBearer(server.url("/u"), QStringLiteral("t\nX-Injected-D: 4"), "bytes",
                                              QStringLiteral("image/jpeg\r\nX-Injected-E: 5")));
  ASSERT_TRUE(upload.ok());

  ASSERT_EQ(server.requests().size(), 2);
  // Lower-cased because header names ignore case. A stripped name such as X-NameX-Injected-C
  // contains the marker but does not begin with it, so only a line started by injected text fails.
  for (const RecordedRequest& r : server.requests())
    for (const QByteArray& line : r.headLines) EXPECT_FALSE(line.toLower().startsWith("x-injected")) << line.constData();
  const RecordedRequest& r = server.requests().at(0);
  EXPECT_EQ(r.header("Authorization"), "Bearer tokX-Injected-A: 1");
  EXPECT_EQ(r.header("X-Trace"), "aX-Injected-B: 2");
  EXPECT_EQ(r.header("X-NameX-Injected-C"), "3");
  EXPECT_EQ(server.requests().at(1).header("Content-Type"), "image/jpegX-Injected-E: 5");
}

TEST(ApiRequest, RedirectsKeepTokensAtTheirOrigin) {
  LocalHttpServer home;
  LocalHttpServer other;  // another port is another origin
  home.route("/away", CannedReply{302, "", {{"Location", other.origin() + "/landing"}}});
  home.route("/near", CannedReply{302, "", {{"Location", "/landing"}}});
  home.route("/landing", CannedReply{200, R"({"yer":"ev"})", {}});
  other.route("/landing", CannedReply{200, R"({"yer":"öteki"})", {}});

  struct Case {
    const char* name;
    const char* path;
    std::optional<QString> bearer;
    API::Headers headers;
    std::optional<QString> landedAt;  // none: the call fails without reaching the other origin
  };
  // A bearer and an Authorization header passed by the caller have to be treated alike: either one
  // stops a redirect to the other port, while a call with neither follows it.
  const Case cases[] = {
      {"bearer, other origin", "/away", QStringLiteral("tok"), {}, std::nullopt},
      {"Authorization header, other origin", "/away", std::nullopt, {{"Authorization", "Basic eDp5"}}, std::nullopt},
      {"bearer, same origin", "/near", QStringLiteral("tok"), {}, QStringLiteral("ev")},
      {"no token, other origin", "/away", std::nullopt, {}, QStringLiteral("öteki")},
  };
  for (const Case& c : cases) {
    const qsizetype otherBefore = other.requests().size();
    const auto result = get(home.url(QString::fromLatin1(c.path)), c.bearer, c.headers);
    if (!c.landedAt) {
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.failure().code, QStringLiteral("transport")) << c.name;
      EXPECT_EQ(other.requests().size(), otherBefore) << c.name;
      continue;
    }
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(result->toObject().value("yer").toString(), *c.landedAt) << c.name;
  }
  // Only the same-origin case reached /landing at home, so the first match is its request. The
  // iterator points into the server's list and is used before the next call makes that list grow.
  const auto landed = std::find_if(home.requests().begin(), home.requests().end(),
                                   [](const RecordedRequest& r) { return r.path == "/landing"; });
  ASSERT_NE(landed, home.requests().end());
  EXPECT_EQ(landed->header("Authorization"), "Bearer tok");
  // The single request here is that of the call without a token; every later check of this count
  // expects it to stay at 1.
  ASSERT_EQ(other.requests().size(), 1);
  EXPECT_FALSE(other.requests().first().hasHeader("Authorization"));

  // A form post whose body holds a secret stays at its origin too.
  const auto form = finish(API::exchange(QStringLiteral("POST"), home.url("/away"),
                                         {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}},
                                         QByteArray("token=gizli"), 0, true));
  EXPECT_FALSE(form.ok());
  EXPECT_EQ(other.requests().size(), 1);

  // So does a streamed reply read with a token.
  QByteArray streamed;
  const auto collect = [&](int, QByteArrayView bytes) {
    streamed += bytes.toByteArray();
    return true;
  };
  const API::Headers bearer{{QStringLiteral("Authorization"), QStringLiteral("Bearer tok")}};
  // Both stream calls append to `streamed`, so the exact comparison after the second also shows
  // that the refused one delivered no bytes of its own.
  EXPECT_FALSE(finish(API::stream(QStringLiteral("GET"), home.url("/away"), bearer, collect, 0)).ok());
  EXPECT_EQ(other.requests().size(), 1);
  const auto near = finish(API::stream(QStringLiteral("GET"), home.url("/near"), bearer, collect, 0));
  ASSERT_TRUE(near.ok());
  EXPECT_EQ(*near, 200);
  EXPECT_EQ(streamed, R"({"yer":"ev"})");

  const auto upload = finish(uploadWithBearer(home.url("/away"), QStringLiteral("tok"), "x", QStringLiteral("image/jpeg")));
  EXPECT_FALSE(upload.ok());
  EXPECT_EQ(other.requests().size(), 1);
}

TEST(ApiRequest, ReplyBodiesAreCapped) {
  LocalHttpServer server;
  const qint64 limit = API::kReplyBodyLimit;
  // With a length the excess can be seen in the headers; without one it shows only as the body is
  // read, so both ways need the cap.
  for (const bool sendLength : {true, false}) {
    server.route("/fits", CannedReply{200, jsonText(limit), {}, sendLength});
    server.route("/over", CannedReply{200, jsonText(limit + 1), {}, sendLength});
    const auto fits = get(server.url("/fits"));
    ASSERT_TRUE(fits.ok()) << sendLength;
    EXPECT_EQ(fits->toString().size(), limit - 2);
    const auto over = get(server.url("/over"));
    ASSERT_FALSE(over.ok()) << sendLength;
    EXPECT_EQ(over.failure().code, QStringLiteral("too-large")) << sendLength;
  }

  // A length announced past the limit is refused as soon as it arrives: the
  // server below never sends the body it announces.
  test::OversizedServer held(limit + 1);
  const auto announced = get(QUrl(held.url("/duyuru")));
  ASSERT_FALSE(announced.ok());
  EXPECT_EQ(announced.failure().code, QStringLiteral("too-large"));

  // An upload is judged by its status; the oversized reply body is never read.
  server.route("/up-ok", CannedReply{200, jsonText(limit + 1), {}, false});
  server.route("/up-bad", CannedReply{500, jsonText(limit + 1), {}, true});
  EXPECT_TRUE(finish(uploadWithBearer(server.url("/up-ok"), "t", "x", "image/jpeg")).ok());
  const auto bad = finish(uploadWithBearer(server.url("/up-bad"), "t", "x", "image/jpeg"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.failure().message, localized("yükleme başarısız") + " (500)");
}

TEST(UploadWithBearer, SendsBytesAndReportsFailures) {
  LocalHttpServer server;
  server.route("/ok", CannedReply{201, "ignored, not JSON", {}});
  server.route("/denied", CannedReply{403, R"({"error":{"message":"<b>Yasak</b> dosya"}})", {}});
  server.route("/text", CannedReply{500, R"("bare text is no document here")", {}});
  server.route("/html", CannedReply{502, "<html>Bad gateway</html>", {}});

  // The explicit 12 is needed because the fourth byte is NUL, at which QByteArray(const char*)
  // would stop after 3 bytes; the data also holds CR LF, which must reach the server unchanged.
  const QByteArray jpeg("\xFF\xD8\xFF\0binary\r\n", 12);
  // The reply body of a successful upload is not parsed: "/ok" answers with text that is not JSON
  // and still succeeds.
  const auto ok = finish(uploadWithBearer(server.url("/ok"), QStringLiteral("tok"), jpeg, QStringLiteral("image/jpeg")));
  ASSERT_TRUE(ok.ok());
  // A reference into the server's list, so it is checked in full before the next upload can make
  // that list grow.
  const RecordedRequest& r = server.requests().last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.header("Authorization"), "Bearer tok");
  EXPECT_EQ(r.header("Content-Type"), "image/jpeg");
  EXPECT_FALSE(r.hasHeader("Accept"));
  EXPECT_EQ(r.body, jpeg);

  const auto denied = finish(uploadWithBearer(server.url("/denied"), "tok", jpeg, "image/jpeg"));
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.failure().message, QStringLiteral("Yasak dosya (403)"));
  EXPECT_EQ(API::Failure::from(denied.failure()), (API::Failure{403, "Yasak dosya", std::nullopt}));

  // Neither a bare JSON string nor an HTML page provides a message, so both get the generic text;
  // unlike API::request, an upload does not fall back to the body.
  for (const char* path : {"/text", "/html"}) {
    const auto failed = finish(uploadWithBearer(server.url(path), "tok", jpeg, "image/jpeg"));
    ASSERT_FALSE(failed.ok()) << path;
    EXPECT_TRUE(failed.failure().message.startsWith(localized("yükleme başarısız") + " (5")) << path;
  }

  const auto refused = finish(uploadWithBearer(closedPort(), "tok", jpeg, "image/jpeg"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().code, QStringLiteral("transport"));
}

// Each thread sends through its own client; one on a worker thread is
// cleaned up when the thread ends.
TEST(ApiRequest, WorkerThreadUsesItsOwnClient) {
  LocalHttpServer server;
  server.route("/w", CannedReply{200, R"({"iş":"parçacığı"})", {}});
  QNetworkAccessManager* mainClient = &sharedWebClient();
  EXPECT_EQ(mainClient, &sharedWebClient());

  QThread worker;
  worker.start();
  QObject context;
  // Moved to the worker, so the lambda invoked on it is queued to that thread's event loop and
  // sharedWebClient() runs there.
  context.moveToThread(&worker);
  QEventLoop loop;
  // Kept for its address alone: the client is deleted when the worker ends, so it must not be
  // dereferenced after the wait below.
  QNetworkAccessManager* workerClient = nullptr;
  std::optional<Result<QJsonValue>> out;
  const QUrl url = server.url("/w");
  QMetaObject::invokeMethod(&context, [&] {
    workerClient = &sharedWebClient();
    QCoro::connect(API::request(QStringLiteral("GET"), url), &context, [&](Result<QJsonValue> r) {
      out.emplace(std::move(r));
      // The callback runs on the worker while `loop` belongs to the main thread, so quit is queued
      // to it.
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
  });
  // A reply that never comes ends the wait after 30 seconds and fails at the check of `out`
  // instead of hanging the run.
  QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
  // This loop also drives `server`, which lives on the main thread and could not answer the worker
  // otherwise.
  loop.exec();
  worker.quit();
  ASSERT_TRUE(worker.wait(10'000));
  ASSERT_TRUE(out.has_value());
  ASSERT_TRUE(out->ok());
  EXPECT_EQ(out->value().toObject().value(QStringLiteral("iş")).toString(), QStringLiteral("parçacığı"));
  EXPECT_NE(workerClient, mainClient);
}
