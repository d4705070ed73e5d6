/*
 * Finds the machine's address in two parts, gathering and choosing. localAddress() reads the
 * kernel's IPv4 routing table and the list of interface addresses, then hands both to
 * chooseLocalAddress(), which works only on its arguments and so can be tested with made-up
 * tables. If either source cannot be read, the result is empty, just as when no route qualifies.
 */
#include "net/address/LocalAddress.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace pellavo::net {

// Matches by prefix, so "veth12ab" counts. "br-" needs its dash: a bridge named "br0" passes here
// and is caught by NetInterface::bridge instead.
bool isContainerOrBridgeName(const QString& name) {
  static const char* const prefixes[] = {"docker", "br-",  "veth", "virbr", "lxcbr", "lxdbr", "cni",
                                         "flannel", "cali", "podman", "vnet", "kube", "weave", "vmnet"};
  for (const char* p : prefixes)
    if (name.startsWith(QLatin1String(p))) return true;
  return false;
}

std::optional<QString> chooseLocalAddress(const QString& routeTable, const std::vector<NetInterface>& interfaces) {
  struct Route {
    QString iface;
    uint32_t metric;
  };
  std::vector<Route> defaults;
  const QStringList lines = routeTable.split(QLatin1Char('\n'));
  for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line names the columns
    const QStringList f = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The mask is the eighth field; shorter lines, such as the empty one after the last newline,
    // are dropped.
    if (f.size() < 8) continue;
    bool ok = false;
    const uint32_t destination = f[1].toUInt(&ok, 16);
    const uint32_t flags = f[3].toUInt(nullptr, 16);
    const uint32_t mask = f.size() > 7 ? f[7].toUInt(nullptr, 16) : 0;
    // A default route has destination 0 and mask 0. The ok check matters because text that is not
    // hexadecimal also converts to 0.
    if (!ok || destination != 0 || mask != 0 || !(flags & 0x1)) continue;  // RTF_UP
    defaults.push_back({f[0], f[6].toUInt()});
  }
  // Routes with equal metrics keep their order in the table.
  std::stable_sort(defaults.begin(), defaults.end(), [](const Route& a, const Route& b) { return a.metric < b.metric; });
  for (const Route& r : defaults) {
    if (isContainerOrBridgeName(r.iface)) continue;
    // An interface appears once per address, so a link-local entry is passed over and a later one
    // of the same name can still match. If none does, the next route is tried.
    for (const NetInterface& n : interfaces) {
      if (n.name != r.iface || !n.up || n.loopback || n.bridge || n.ipv4.isEmpty()) continue;
      if (n.ipv4.startsWith(QLatin1String("169.254."))) continue;
      return n.ipv4;
    }
  }
  return std::nullopt;
}

std::optional<QString> localAddress() {
  QFile routes(QStringLiteral("/proc/net/route"));
  if (!routes.open(QIODevice::ReadOnly)) return std::nullopt;
  const QString table = QString::fromLatin1(routes.readAll());
  std::vector<NetInterface> interfaces;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An entry can come without an address, so the pointer is checked before the family.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    NetInterface n;
    n.name = QString::fromLocal8Bit(a->ifa_name);
    n.ipv4 = QString::fromLatin1(text);
    n.up = a->ifa_flags & IFF_UP;
    n.loopback = a->ifa_flags & IFF_LOOPBACK;
    // Linux shows a "bridge" directory in sysfs for bridge devices, whatever their name.
    n.bridge = QDir(QStringLiteral("/sys/class/net/") + n.name + QStringLiteral("/bridge")).exists();
    interfaces.push_back(n);
  }
  freeifaddrs(list);
  return chooseLocalAddress(table, interfaces);
}

}  // namespace pellavo::net
