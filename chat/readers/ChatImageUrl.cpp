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

}  // namespace pellavo
