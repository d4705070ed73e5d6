#pragma once
// The address other machines on the network reach this one at: the source
// address of the default route. Container and bridge interfaces (docker*,
// veth*, virbr*, br-*, …) are never chosen, as a camera or a phone cannot
// reach them.

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::net {

// One network interface with an IPv4 address, as the address rule sees it.
struct NetInterface {
  QString name;
  QString ipv4;
  bool up = true;
  bool loopback = false;
  bool bridge = false;
};

// The rule over a routing table in the form of /proc/net/route and the
// interfaces' addresses: the lowest-metric default route that is up, through
// an interface that is up, not loopback, not a bridge and not link-local.
std::optional<QString> chooseLocalAddress(const QString& routeTable, const std::vector<NetInterface>& interfaces);
bool isContainerOrBridgeName(const QString& name);

// The rule on this machine's routing table and interfaces; none when there
// is no usable default route.
std::optional<QString> localAddress();

}  // namespace pellavo::net
