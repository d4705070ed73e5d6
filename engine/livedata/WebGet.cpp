/*
 * Fetches one address and sorts the outcome into body, too large or error text. Two handlers watch
 * the reply while the coroutine waits: one looks at the announced length, the other collects and
 * counts bytes; either may abort the reply after setting the shared tooLarge flag.
 */
#include "engine/livedata/WebGet.h"

#include "net/api/WebClient.h"
#include "support/Localized.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace pellavo {

bool isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

QCoro::Task<WebGetResult> webGet(QUrl url, int timeoutMs, int64_t limit) {
  QNetworkRequest request(url);
  request.setTransferTimeout(timeoutMs);
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Pellavo"));
  std::unique_ptr<QNetworkReply> owned(sharedWebClient().get(request));
  QNetworkReply* reply = owned.get();
  auto body = std::make_shared<QByteArray>();
  auto tooLarge = std::make_shared<bool>(false);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge, limit] {
    // Reaching the limit is already too much: with 25,000,000, an announced 25,000,000 exceeds
    // 24,999,999 and is refused.
    if (*tooLarge || !announcesMoreThan(*reply, limit - 1)) return;
    *tooLarge = true;
    reply->abort();
  });
  // Read as it arrives, so that a body that never ends costs no more than the limit.
  QObject::connect(reply, &QIODevice::readyRead, reply, [reply, body, tooLarge, limit] {
    if (*tooLarge) return;
    body->append(reply->readAll());
    if (body->size() >= limit) {
      *tooLarge = true;
      body->clear();
      reply->abort();
    }
  });
  co_await reply;
  WebGetResult out;
  if (!*tooLarge) {
    // Takes bytes still unread when the reply finished, which count towards the limit too.
    body->append(reply->readAll());
    if (body->size() >= limit) *tooLarge = true;
  }
  out.tooLarge = *tooLarge;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) out.status = status.toInt();
  if (out.tooLarge) {
    out.errorText = localized("Yanıt çok büyük");
  } else if (reply->error() != QNetworkReply::NoError && out.status == 0) {
    out.errorText = reply->errorString();
  } else {
    // An HTTP error status is an answer: its code is judged by the caller.
    out.sent = true;
    out.body = std::move(*body);
  }
  // Handlers go first, then deletion waits for the event loop, because the coroutine may be
  // resuming inside one of the reply's own signals.
  reply->disconnect();
  owned.release()->deleteLater();
  co_return out;
}

}  // namespace pellavo
