/*
 * Decides whether a picture address may be fetched and downloads it under a size and a time limit.
 * fetchChatImage puts the address through safeChatImageUrl and hands what is kept to fetchCapped,
 * which makes no address check of its own. During the transfer a chunk callback collects the body
 * while a timer watches the total time. Both leave flags in shared storage, and the coroutine
 * reads them once the transfer has ended to choose between the picture and a failure.
 */
#include "chat/readers/ChatImageUrl.h"

#include "net/api/ApiStream.h"
#include "support/Localized.h"

#include <QHostAddress>
#include <QTimer>

#include <memory>

namespace pellavo {

std::optional<QUrl> safeChatImageUrl(const QUrl& url) {
  if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return std::nullopt;
  const QString host = url.host().toLower();
  if (host.isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
  if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return std::nullopt;
  // A host name gives a null address and skips the range checks; only literal IP addresses go
  // through them.
  const QHostAddress address(host);
  if (!address.isNull()) {
    // A literal address inside this machine or its networks is never fetched.
    bool privateV4 = false;
    for (const auto& [net, bits] : {std::pair{"10.0.0.0", 8}, std::pair{"172.16.0.0", 12}, std::pair{"192.168.0.0", 16},
                                    std::pair{"100.64.0.0", 10}, std::pair{"0.0.0.0", 8}})
      privateV4 = privateV4 || address.isInSubnet(QHostAddress(QString::fromLatin1(net)), bits);
    if (privateV4 || address.isLoopback() || address.isLinkLocal() || address.isSiteLocal() || address.isUniqueLocalUnicast() ||
        address.isMulticast() || address.isBroadcast() ||
        address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6))
      return std::nullopt;
  }
  return url;
}

namespace {

// The coroutines below take their texts from these helpers: g++ 12
// miscompiles QStringLiteral inside coroutines.
Failure refused(const QUrl& url) {
  // The detail names scheme and host only; path and query are left out.
  return makeFailure(localized("Resim adresi güvenli değil"), QStringLiteral("refused"),
                     QStringLiteral("picture address refused: ") + url.scheme() + QStringLiteral("://") + url.host());
}
Failure tooLarge(qsizetype limit) {
  return makeFailure(localized("Resim çok büyük"), QStringLiteral("too-large"), QStringLiteral("over %1 bytes").arg(limit));
}
Failure tooSlow(int ms) {
  return makeFailure(localized("Resim zamanında gelmedi"), QStringLiteral("timeout"), QStringLiteral("over %1 ms").arg(ms));
}
Failure badStatus(int status) {
  return makeFailure(localized("Resim alınamadı"), QStringLiteral("http"), QStringLiteral("HTTP %1").arg(status), status);
}
QString getMethod() { return QStringLiteral("GET"); }

}  // namespace

// The parameters are taken by value because a coroutine can outlive its caller's temporaries
// across a suspension.
QCoro::Task<Result<QByteArray>> fetchChatImage(QUrl url, ChatImageLimits limits) {
  const std::optional<QUrl> safe = safeChatImageUrl(url);
  if (!safe) co_return refused(url);
  // A named task: g++ 12 destroys owning temporaries of a co_await twice.
  QCoro::Task<Result<QByteArray>> transfer = fetchCapped(*safe, limits);
  co_return co_await transfer;
}

QCoro::Task<Result<QByteArray>> fetchCapped(QUrl url, ChatImageLimits limits) {
  // The body and flags are shared pointers so that the callbacks' copies keep them alive
  // independently of this coroutine's frame.
  auto body = std::make_shared<QByteArray>();
  auto over = std::make_shared<bool>(false);
  auto late = std::make_shared<bool>(false);
  auto stop = std::make_shared<API::StreamStop>();
  QTimer deadline;
  deadline.setSingleShot(true);
  // The flag is set before the stop, so it already holds when the stopped transfer resumes the
  // coroutine.
  QObject::connect(&deadline, &QTimer::timeout, [stop, late] {
    *late = true;
    stop->stop();
  });
  // The stream gets a timeout 1000 ms longer, 11,000 for the default 10,000, so this timer comes
  // first.
  deadline.start(limits.timeoutMs);
  const qsizetype cap = limits.maxBytes;
  // A named task: g++ 12 destroys owning temporaries of a co_await twice.
  QCoro::Task<Result<int>> transfer = API::stream(getMethod(), url, API::Headers(),
                                     [body, over, cap](int code, QByteArrayView bytes) {
                                       if (code != 200) return false;
                                       // Checked before appending, so the body never exceeds the
                                       // cap. Exactly 2,097,152 bytes pass under the default
                                       // limit; one more sets the flag.
                                       if (body->size() + bytes.size() > cap) {
                                         *over = true;
                                         return false;
                                       }
                                       body->append(bytes);
                                       return true;
                                     },
                                     limits.timeoutMs + 1000, stop);
  auto status = co_await transfer;
  deadline.stop();
  // The order matters: a transfer stopped by the timer may also come back as a failure, and the
  // timeout is the cause to report. Likewise the size flag is read before the status.
  if (*late) co_return tooSlow(limits.timeoutMs);
  if (!status) co_return status.failure();
  if (*over) co_return tooLarge(cap);
  if (*status != 200) co_return badStatus(*status);
  co_return *body;
}

}  // namespace pellavo
