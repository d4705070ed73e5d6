/*
 * Lists the IPv4 addresses of the network interfaces that are up and running, then picks one by a
 * rule kept apart from the system query, so that the rule can work on a plain list.
 */
#include "engine/switcher/CameraGuideAddress.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace pellavo {

std::optional<QString> pickIPv4Address(const std::vector<std::pair<QString, QString>>& addresses) {
  for (const auto& [name, address] : addresses)
    if (!address.startsWith(QLatin1String("169.254."))) return address;
  // Only link-local addresses: still better than none on a camera's own network.
  if (!addresses.empty()) return addresses.front().second;
  return std::nullopt;
}

std::optional<QString> localIPv4Address() {
  std::vector<std::pair<QString, QString>> addresses;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    const auto flags = interface.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      const QHostAddress ip = entry.ip();
      // An interface can also carry IPv6 entries, which are left out here.
      if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
        addresses.emplace_back(interface.name(), ip.toString());
    }
  }
  return pickIPv4Address(addresses);
}

}  // namespace pellavo
