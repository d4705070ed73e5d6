// Datagrams from anyone on the network reach the listener's packet handler:
// a run of them, from a few sources at moving times, must never read outside
// a datagram or crash. Each record: source (1 byte), time step (1 byte,
// tenths of a second), length (2 bytes), datagram.

#include "sources/srt/SRTServer.h"

#include <arpa/inet.h>

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pellavo::SRTServer server(0);  // never started: nothing is sent
  double now = 100;
  size_t at = 0;
  while (at + 4 <= size) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000001u + (data[at] & 3u));
    from.sin_port = htons(static_cast<uint16_t>(5000 + (data[at] >> 6)));
    now += data[at + 1] / 10.0;
    const size_t length = std::min<size_t>((size_t(data[at + 2]) << 8) | data[at + 3], size - at - 4);
    at += 4;
    // A copy of exactly the datagram, so reads past it are caught.
    std::vector<uint8_t> datagram(data + at, data + at + length);
    server.handlePacket(datagram.data(), datagram.size(), from, now);
    server.tick(now);
    at += length;
  }
  return 0;
}
