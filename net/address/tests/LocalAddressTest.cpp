/*
 * Runs the address rule over small routing tables built as text and one shared set of interfaces,
 * so nothing depends on the machine running the test.
 */
#include "net/address/LocalAddress.h"

#include <gtest/gtest.h>

namespace pellavo::net {
namespace {

// The parser skips the first line unread, so a table without this header would lose its first
// route.
const char* kHeader = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";

// The defaults describe a default route that is up: mask 0, and flags with the lowest bit set.
// "0002" lacks that bit.
QString route(const char* iface, const char* destination, int metric, const char* mask = "00000000",
              const char* flags = "0003") {
  return QString("%1\t%2\t0101A8C0\t%3\t0\t0\t%4\t%5\t0\t0\t0\n").arg(iface, destination, flags).arg(metric).arg(mask);
}

TEST(LocalAddress, TakesTheDefaultRouteSkippingContainersAndBridges) {
  const std::vector<NetInterface> interfaces = {
      {"lo", "127.0.0.1", true, true, false},
      {"docker0", "172.17.0.1", true, false, false},
      {"br0", "192.168.5.1", true, false, true},
      {"eth1", "169.254.3.3", true, false, false},
      {"eth1", "10.0.0.7", true, false, false},
      {"wlan0", "192.168.1.20", true, false, false},
      {"eth2", "10.9.9.9", false, false, false},
  };
  struct Case {
    const char* name;
    QString table;
    std::optional<QString> address;
  };
  const std::vector<Case> cases = {
      {"lowest metric wins", route("wlan0", "00000000", 600) + route("eth1", "00000000", 100), "10.0.0.7"},
      {"container route skipped", route("docker0", "00000000", 0) + route("wlan0", "00000000", 600), "192.168.1.20"},
      {"bridge skipped", route("br0", "00000000", 0) + route("wlan0", "00000000", 600), "192.168.1.20"},
      {"interface down", route("eth2", "00000000", 0), std::nullopt},
      {"no default route", route("wlan0", "0001A8C0", 0, "00FFFFFF"), std::nullopt},
      {"route not up", route("wlan0", "00000000", 0, "00000000", "0002"), std::nullopt},
      {"empty table", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chooseLocalAddress(kHeader + c.table, interfaces), c.address);
  }
  EXPECT_TRUE(isContainerOrBridgeName("veth12ab"));
  EXPECT_FALSE(isContainerOrBridgeName("enp3s0"));
}

}  // namespace
}  // namespace pellavo::net
