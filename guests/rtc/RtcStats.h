#pragma once
// One statistics pass over a guest connection: the engine's report, entries
// named as in the published WebRTC statistics model, condensed into the
// figures the studio shows and reports. The pass keeps its memory (packets
// and jitter-buffer counters of the previous pass) in a small state value.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace pellavo {

struct GuestPeerStats {
  std::optional<double> rtt;  // seconds
  double lossIn = 0;          // 0…1, since the previous pass
  int64_t bytesIn = 0;
  int64_t bytesOut = 0;
  bool relay = false;
  QString direct;  // local type "/" remote type
  double fpsIn = 0;
  int64_t width = 0;
  int64_t height = 0;
  QString codec;
  double jitterBufferMs = 0;
  std::optional<double> available;  // bits per second
  bool operator==(const GuestPeerStats&) const = default;
};

namespace rtc {

struct StatsEntry {
  QString id;
  QString type;  // "transport", "candidate-pair", "inbound-rtp", "codec", …
  QVariantMap values;
};

struct StatsMemory {
  int64_t lastLost = 0;
  int64_t lastPackets = 0;
  double lastJBDelay = 0;
  double lastJBCount = 0;
};

GuestPeerStats readStats(const QList<StatsEntry>& report, StatsMemory& memory);

}  // namespace rtc
}  // namespace pellavo
