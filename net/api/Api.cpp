#include "net/api/Api.h"

#include "net/api/JsonPath.h"
#include "net/api/WebClient.h"
#include "net/api/WebHelpers.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QCoroNetworkReply>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <memory>

namespace pellavo {

namespace {

constexpr char kTooLargeProperty[] = "pellavoReplyTooLarge";

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

// What came back from one transfer.
struct Transfer {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString errorText;
  std::optional<int> status;  // present for an HTTP reply
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  bool tooLarge = false;
};

void abortWhenTooLarge(QNetworkReply* reply, qint64 size, qint64 limit) {
  if (size <= limit || reply->property(kTooLargeProperty).toBool()) return;
  reply->setProperty(kTooLargeProperty, true);
  reply->abort();
}

// The usual verbs through their own calls: custom verbs only reach HTTP, and a
// reply that is not HTTP (status 0) counts as an answer too.
QNetworkReply* start(QNetworkAccessManager& client, const QNetworkRequest& request, const QByteArray& method,
                     const std::optional<QByteArray>& body) {
  if (!body) {
    if (method == "GET") return client.get(request);
    if (method == "HEAD") return client.head(request);
    if (method == "DELETE") return client.deleteResource(request);
    return client.sendCustomRequest(request, method);
  }
  if (method == "POST") return client.post(request, *body);
  if (method == "PUT") return client.put(request, *body);
  return client.sendCustomRequest(request, method, *body);
}

QCoro::Task<Transfer> send(QNetworkRequest request, QByteArray method, std::optional<QByteArray> body,
                           qint64 limit = API::kReplyBodyLimit) {
  std::unique_ptr<QNetworkReply, DeleteLater> reply(start(sharedWebClient(), request, method, body));
  QNetworkReply* r = reply.get();
  // Judged by the bytes actually buffered (after decompression), and by the
  // announced length of a reply that carries a body before any of it is read.
  QObject::connect(r, &QIODevice::readyRead, r, [r, limit] { abortWhenTooLarge(r, r->bytesAvailable(), limit); });
  QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, limit] {
    if (announcesMoreThan(*r, limit)) abortWhenTooLarge(r, limit + 1, limit);
  });
  co_await r;

  Transfer t;
  t.error = r->error();
  t.errorText = r->errorString();
  const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) t.status = status.toInt();
  t.headers = r->rawHeaderPairs();
  t.tooLarge = r->property(kTooLargeProperty).toBool();
  if (!t.tooLarge) {
    t.body = r->readAll();
    if (t.body.size() > limit) {
      t.tooLarge = true;
      t.body.clear();
    }
  }
  co_return t;
}

// Connection-level errors (below 200) mean no complete HTTP answer, even when
// a status line arrived (a dropped connection, a time-out, a refused
// redirect). Content and server errors carry an HTTP status and are judged by it.
bool isTransportFailure(const Transfer& t) {
  if (t.error == QNetworkReply::NoError) return false;
  // Qt's content errors mirror an HTTP failure status, which the caller judges.
  // With a success status the error is the transfer's own (a body that would
  // not decompress, say): reading it as an empty success would hide it.
  return t.error < QNetworkReply::ContentAccessDenied || !t.status || *t.status < 300;
}

Failure transportFailure(const Transfer& t) {
  const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(t.error);
  // Qt's text is English and technical: it goes to the log, not to the user.
  return makeFailure(localized("Sunucuya ulaşılamadı"), QStringLiteral("transport"),
                     t.errorText + QStringLiteral(" [") + QString::fromLatin1(name ? name : "?") + QLatin1Char(']'), 0);
}

Failure tooLargeFailure(const Transfer& t, qint64 limit = API::kReplyBodyLimit) {
  return makeFailure(localized("Sunucunun yanıtı çok büyük"), QStringLiteral("too-large"),
                     QStringLiteral("reply body over %1 bytes").arg(limit), t.status.value_or(0));
}

std::optional<QString> withoutMarkup(std::optional<QString> text) {
  static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
  if (text) text->remove(tag);
  return text;
}

bool isAuthorizationHeader(const QByteArray& name) {
  return name.compare("Authorization", Qt::CaseInsensitive) == 0;
}

}  // namespace

QCoro::Task<Result<QJsonValue>> API::request(QString method, QUrl url, std::optional<QString> bearer,
                                             std::optional<QJsonValue> body, Headers headers) {
  std::optional<QByteArray> payload;
  if (body) {
    auto encoded = encodeJson(*body, false);
    if (!encoded) co_return encoded.failure();
    payload = std::move(*encoded);
  }

  QNetworkRequest request(url);
  request.setTransferTimeout(kRequestTimeoutMs);
  bool carriesToken = false;
  if (bearer) {
    request.setRawHeader("Authorization", "Bearer " + headerField(*bearer));
    carriesToken = true;
  }
  request.setRawHeader("Accept", "application/json");
  for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
    const QByteArray name = headerField(it.key());
    if (name.isEmpty()) continue;
    request.setRawHeader(name, headerField(it.value()));
    if (isAuthorizationHeader(name)) carriesToken = true;
  }
  if (payload) request.setRawHeader("Content-Type", "application/json");
  // Qt would otherwise repeat the Authorization header to whatever host a redirect names.
  if (carriesToken)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

  const Transfer t = co_await send(std::move(request), method.toLatin1(), std::move(payload));
  if (t.tooLarge) co_return tooLargeFailure(t);
  if (isTransportFailure(t)) co_return transportFailure(t);

  const int status = t.status.value_or(0);
  QJsonValue value = QJsonObject();
  if (!t.body.isEmpty()) {
    auto decoded = decodeJson(t.body, true);
    if (decoded) value = std::move(*decoded);
  }
  if (status < 300) co_return Result<QJsonValue>(std::move(value));

  API::Failure failure{status, {}, std::nullopt};
  if (auto message = withoutMarkup(failureMessage(value))) {
    failure.message = *message;
  } else {
    failure.message = utf8String(t.body.left(160));
  }
  if (auto reason = jsonValue(value, QStringLiteral("error.errors.0.reason")); reason && reason->isString())
    failure.reason = reason->toString();
  co_return failure.toFailure();
}

QCoro::Task<Result<API::Reply>> API::exchange(QString method, QUrl url, Headers headers,
                                              std::optional<QByteArray> body, int timeoutMs, bool carriesSecret,
                                              qint64 bodyLimit) {
  QNetworkRequest request(url);
  request.setTransferTimeout(timeoutMs > 0 ? timeoutMs : kRequestTimeoutMs);
  bool carriesToken = carriesSecret;
  for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
    const QByteArray name = headerField(it.key());
    if (name.isEmpty()) continue;
    request.setRawHeader(name, headerField(it.value()));
    if (isAuthorizationHeader(name)) carriesToken = true;
  }
  if (carriesToken)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  const Transfer t = co_await send(std::move(request), method.toLatin1(), std::move(body), bodyLimit);
  if (t.tooLarge) co_return tooLargeFailure(t, bodyLimit);
  if (isTransportFailure(t)) co_return transportFailure(t);
  co_return Reply{t.status.value_or(0), t.body, t.headers};
}

QCoro::Task<Result<void>> uploadWithBearer(QUrl url, QString token, QByteArray body, QString contentType) {
  QNetworkRequest request(url);
  request.setTransferTimeout(API::kUploadTimeoutMs);
  request.setRawHeader("Authorization", "Bearer " + headerField(token));
  request.setRawHeader("Content-Type", headerField(contentType));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

  const Transfer t = co_await send(std::move(request), QByteArrayLiteral("POST"), std::move(body));
  // An oversized reply body is dropped; the status alone still decides.
  if (!t.tooLarge && isTransportFailure(t)) co_return transportFailure(t);
  if (t.status && *t.status > 299) {
    QJsonValue value = QJsonObject();
    if (auto decoded = decodeJson(t.body, false)) value = std::move(*decoded);
    API::Failure failure{*t.status, {}, std::nullopt};
    failure.message = withoutMarkup(API::failureMessage(value)).value_or(localized("yükleme başarısız"));
    co_return failure.toFailure();
  }
  if (t.tooLarge && !t.status) co_return tooLargeFailure(t);
  co_return success();
}

}  // namespace pellavo
