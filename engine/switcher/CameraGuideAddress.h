#pragma once
// The machine's IPv4 address as the set-up guide of network cameras shows it
// (their SRT and RTMP addresses point here).

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

// The first address of an interface that is up, running and not loopback,
// preferring one that is not link-local (169.254.x.x); none without any.
std::optional<QString> localIPv4Address();

// The rule on a list of (interface name, dotted address) in system order.
std::optional<QString> pickIPv4Address(const std::vector<std::pair<QString, QString>>& addresses);

}  // namespace pellavo
