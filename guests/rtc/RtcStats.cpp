/*
 * Condenses one WebRTC statistics report into a GuestPeerStats. Entries refer to one another by
 * id, so the pass walks the report once and looks up the candidate pair, its candidates and the
 * codec from the entry that names them. Byte totals are taken as reported, while loss and
 * jitter-buffer delay are differences against StatsMemory. The passes of one connection must
 * therefore share one memory, in order.
 */
#include "guests/rtc/RtcStats.h"

#include <algorithm>

namespace pellavo::rtc {

namespace {

// A string or boolean gives nullopt even if it could convert, so a mistyped value counts as
// missing.
std::optional<double> number(const QVariantMap& values, const char* key) {
  const QVariant v = values.value(QLatin1String(key));
  if (!v.isValid()) return std::nullopt;
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return v.toDouble();
    default: return std::nullopt;
  }
}

int64_t whole(const QVariantMap& values, const char* key) {
  return static_cast<int64_t>(number(values, key).value_or(0));
}

QString text(const QVariantMap& values, const char* key) {
  const QVariant v = values.value(QLatin1String(key));
  return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

}  // namespace

GuestPeerStats readStats(const QList<StatsEntry>& report, StatsMemory& memory) {
  GuestPeerStats s;
  // The pointer leads into report. An empty id finds nothing, so a missing reference cannot match
  // an entry that has no id.
  const auto find = [&report](const QString& id) -> const StatsEntry* {
    if (id.isEmpty()) return nullptr;
    for (const StatsEntry& e : report)
      if (e.id == id) return &e;
    return nullptr;
  };
  int64_t lost = 0;
  int64_t received = 0;
  bool tookWidth = false;
  for (const StatsEntry& e : report) {
    if (e.type == QLatin1String("transport")) {
      const StatsEntry* pair = find(text(e.values, "selectedCandidatePairId"));
      if (!pair) continue;
      s.rtt = number(pair->values, "currentRoundTripTime");
      s.bytesIn = whole(pair->values, "bytesReceived");
      s.bytesOut = whole(pair->values, "bytesSent");
      s.available = number(pair->values, "availableOutgoingBitrate");
      const auto typeOf = [&](const char* key) {
        const StatsEntry* c = find(text(pair->values, key));
        return c ? text(c->values, "candidateType") : QString();
      };
      const QString local = typeOf("localCandidateId");
      const QString remote = typeOf("remoteCandidateId");
      s.relay = local == QLatin1String("relay") || remote == QLatin1String("relay");
      s.direct = local + QLatin1Char('/') + remote;
    } else if (e.type == QLatin1String("inbound-rtp")) {
      lost += whole(e.values, "packetsLost");
      received += whole(e.values, "packetsReceived");
      const QString kind = text(e.values, "kind");
      if (kind == QLatin1String("video") && number(e.values, "frameWidth").value_or(0) > 0) {
        // The first stream with a picture supplies the figures until one with mid "1" replaces
        // them.
        if (!tookWidth || text(e.values, "mid") == QLatin1String("1")) {
          tookWidth = true;
          s.width = whole(e.values, "frameWidth");
          s.height = whole(e.values, "frameHeight");
          s.fpsIn = number(e.values, "framesPerSecond").value_or(0);
          const StatsEntry* codec = find(text(e.values, "codecId"));
          s.codec = codec ? text(codec->values, "mimeType").remove(QStringLiteral("video/")) : QString();
        }
      } else if (kind == QLatin1String("audio")) {
        const auto d = number(e.values, "jitterBufferDelay");
        const auto c = number(e.values, "jitterBufferEmittedCount");
        if (d && c) {
          // Mean delay since the previous pass: 12.0 → 12.6 s over a count of 1000 → 1030 gives
          // 0.6 / 30 * 1000 = 20 ms. The count must have grown, or this would divide by zero.
          if (*c > memory.lastJBCount) s.jitterBufferMs = (*d - memory.lastJBDelay) / (*c - memory.lastJBCount) * 1000;
          memory.lastJBDelay = *d;
          memory.lastJBCount = *c;
        }
      }
    }
  }
  // A counter that fell counts as no change, not as negative loss.
  const int64_t newLost = std::max<int64_t>(0, lost - memory.lastLost);
  const int64_t newReceived = std::max<int64_t>(0, received - memory.lastPackets);
  // Lost 10 → 15 and received 1000 → 1095 give 5 / 100 = 0.05.
  s.lossIn = newLost + newReceived > 0 ? static_cast<double>(newLost) / static_cast<double>(newLost + newReceived) : 0;
  memory.lastLost = lost;
  memory.lastPackets = received;
  return s;
}

}  // namespace pellavo::rtc
