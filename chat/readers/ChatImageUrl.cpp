#include "chat/readers/ChatImageUrl.h"

#include <QHostAddress>

namespace pellavo {

std::optional<QUrl> safeChatImageUrl(const QUrl& url) {
  if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return std::nullopt;
  const QString host = url.host().toLower();
  if (host.isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
  if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return std::nullopt;
  const QHostAddress address(host);
  if (!address.isNull()) {
    // A literal address inside this machine or its networks is never fetched.
    const bool privateV4 = address.isInSubnet(QHostAddress(QStringLiteral("100.64.0.0")), 10);
    if (privateV4 || address.isLoopback() || address.isLinkLocal() || address.isSiteLocal() || address.isUniqueLocalUnicast() ||
        address.isMulticast() || address.isBroadcast() ||
        address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6))
      return std::nullopt;
  }
  return url;
}

}  // namespace pellavo
