#include "net/api/ApiStream.h"

#include "net/api/WebClient.h"
#include "support/Localized.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pellavo::API {

Stream::Stream(QUrl url, Headers headers, int timeoutMs, QObject* parent) : QObject(parent) {
  QNetworkRequest request(url);
  request.setTransferTimeout(timeoutMs);
  bool carriesToken = false;
  for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
    const QByteArray name = headerField(it.key());
    if (name.isEmpty()) continue;
    request.setRawHeader(name, headerField(it.value()));
    if (name.compare("Authorization", Qt::CaseInsensitive) == 0) carriesToken = true;
  }
  if (carriesToken)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  reply_ = sharedWebClient().get(request);
  connect(reply_, &QNetworkReply::metaDataChanged, this, &Stream::readHead);
  connect(reply_, &QIODevice::readyRead, this, &Stream::readBody);
  connect(reply_, &QNetworkReply::finished, this, &Stream::end);
}

Stream::~Stream() { abort(); }

void Stream::abort() {
  finished_ = true;
  if (QNetworkReply* reply = reply_) {
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
}

void Stream::readHead() {
  if (headRead_ || !reply_) return;
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return;  // a redirect or an interim head
  headRead_ = true;
  if (onHead) onHead(status.toInt());
}

void Stream::readBody() {
  if (!reply_) return;
  readHead();
  const QByteArray bytes = reply_->readAll();
  if (!bytes.isEmpty() && onBytes) onBytes(bytes);
}

void Stream::end() {
  if (!reply_ || finished_) return;
  readBody();
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  finished_ = true;
  reply->deleteLater();
  std::optional<pellavo::Failure> failure;
  const QNetworkReply::NetworkError error = reply->error();
  // Content errors mirror an HTTP status the caller already judged from the head.
  if (error != QNetworkReply::NoError && (error < QNetworkReply::ContentAccessDenied || !headRead_)) {
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    failure = makeFailure(localized("Sunucuya ulaşılamadı"), QStringLiteral("transport"),
                          reply->errorString() + QStringLiteral(" [") + QString::fromLatin1(name ? name : "?") +
                              QLatin1Char(']'));
  }
  if (!headRead_ && !failure && onHead) {
    headRead_ = true;
    onHead(0);
  }
  if (onEnd) onEnd(failure);
}

}  // namespace pellavo::API
