/*
 * Sends a request and passes the reply body to a callback piece by piece while the coroutine waits
 * for the end. The reader can end the transfer by returning false, and a StreamStop can end it
 * from outside; both abort the reply, and both count as a normal end. Only after those cases are
 * ruled out is the reply's error judged.
 */
#include "net/api/ApiStream.h"

#include "net/api/WebClient.h"
#include "support/Localized.h"

#include <QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pellavo::API {

void StreamStop::stop() {
  // Set before the abort, which can finish the reply and resume the coroutine at once. When no
  // reply exists yet, the flag alone makes stream() return 0 without sending.
  stopped_ = true;
  if (reply_) reply_->abort();
}

QCoro::Task<Result<int>> stream(QString method, QUrl url, Headers headers,
                                std::function<bool(int status, QByteArrayView bytes)> onBytes, int timeoutMs,
                                std::shared_ptr<StreamStop> stop) {
  QNetworkRequest request(url);
  request.setTransferTimeout(timeoutMs > 0 ? timeoutMs : kRequestTimeoutMs);
  bool carriesToken = false;
  for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
    const QByteArray name = headerField(it.key());
    if (name.isEmpty()) continue;
    request.setRawHeader(name, headerField(it.value()));
    if (name.compare("Authorization", Qt::CaseInsensitive) == 0) carriesToken = true;
  }
  if (carriesToken)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  if (stop && stop->stopped()) co_return 0;

  QNetworkAccessManager& client = sharedWebClient();
  QNetworkReply* reply = method == QLatin1String("GET") ? client.get(request) : client.sendCustomRequest(request, method.toLatin1());
  // Deletion is deferred because the coroutine may be resumed from one of the reply's own signals.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });
  if (stop) stop->reply_ = reply;
  bool endedByReader = false;
  // Asked anew for each piece, since the status is unknown until the headers arrive.
  const auto status = [reply] {
    const QVariant s = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return s.isValid() ? s.toInt() : 0;
  };
  const QMetaObject::Connection reading = QObject::connect(reply, &QIODevice::readyRead, reply, [&, reply] {
    // The abort is queued, so more data can be signalled before it runs; the reader must not be
    // called again.
    if (endedByReader) return;
    const QByteArray bytes = reply->readAll();
    if (!onBytes(status(), bytes)) {
      endedByReader = true;
      // Not from inside the reply's own signal: Qt would report the error twice.
      QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
  });
  co_await reply;
  // The lambda refers to locals of this coroutine, while the reply lives on until its deferred
  // deletion. A late signal would otherwise reach variables that are gone.
  QObject::disconnect(reading);
  // Hands over a tail that is still buffered when the reply finishes.
  if (!endedByReader && reply->bytesAvailable() > 0) {
    const QByteArray rest = reply->readAll();
    if (!onBytes(status(), rest)) endedByReader = true;
  }
  const int code = status();
  const bool stopped = endedByReader || (stop && stop->stopped());
  // A deliberate abort also leaves an error on the reply, so it is tested first and not reported
  // as a broken transfer.
  if (stopped || reply->error() == QNetworkReply::NoError) co_return code;
  // An HTTP error status is an answer; the reader has seen its body.
  if (code > 0 && reply->error() >= QNetworkReply::ContentAccessDenied) co_return code;
  const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
  co_return makeFailure(localized("Sunucuya ulaşılamadı"), QStringLiteral("transport"),
                        reply->errorString() + QStringLiteral(" [") + QString::fromLatin1(name ? name : "?") +
                            QLatin1Char(']'),
                        0);
}

}  // namespace pellavo::API
