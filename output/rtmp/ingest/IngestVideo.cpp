/*
 * Turns FLV video bodies into Annex B by replacing each length prefix with a start code. `handle`
 * reads the tag header, sets the codec and passes the rest to `config` or `frame`. A configuration
 * record must come before the frames it describes, because it sets the length-prefix width that
 * `frame` uses; until then the width is 4. Bodies that are too short or of another kind give no
 * delivery.
 */
#include "output/rtmp/ingest/IngestVideo.h"

#include "support/ByteOrder.h"

#include <cstring>

namespace pellavo::rtmp {
namespace {

constexpr char kStartCode[] = {0, 0, 0, 1};

int32_t readS24(const uint8_t* p) {
  const int32_t v = static_cast<int32_t>(bigEndian::readU24(p));
  // Sign-extends 24 bits: 0xFFFFFF becomes -1.
  return (v & 0x800000) ? v - 0x1000000 : v;
}

// Appends `count` parameter sets (2-byte length, bytes) from data[pos...];
// false when one runs past the end.
bool appendParameterSets(QByteArray& out, const uint8_t* data, size_t size, size_t& pos, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    // `pos` never passes `size`, so these subtractions can't wrap.
    if (size - pos < 2) return false;
    const size_t len = bigEndian::readU16(data + pos);
    pos += 2;
    if (size - pos < len) return false;
    out.append(kStartCode, 4);
    out.append(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(len));
    pos += len;
  }
  return true;
}

}  // namespace

QByteArray IngestVideo::toAnnexB(const uint8_t* data, size_t size, int nalLength) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(size + 16));
  size_t pos = 0;
  const size_t width = static_cast<size_t>(nalLength);
  while (size - pos >= width) {
    size_t len = 0;
    for (size_t i = 0; i < width; ++i) len = (len << 8) | data[pos + i];
    // The loop condition guarantees room for the prefix, so the subtraction can't wrap. Units
    // already converted are kept.
    if (len == 0 || size - pos - width < len) break;
    out.append(kStartCode, 4);
    out.append(reinterpret_cast<const char*>(data + pos + width), static_cast<qsizetype>(len));
    pos += width + len;
  }
  return out;
}

std::optional<IngestDelivery> IngestVideo::handle(uint32_t ts, const uint8_t* p, size_t size) {
  if (size < 5) return std::nullopt;
  const uint8_t b0 = p[0];
  if (!(b0 & 0x80)) {
    const uint8_t codecId = b0 & 0x0F;
    if (codecId == 7) codec_ = FeedCodec::h264;
    else if (codecId == 12) codec_ = FeedCodec::hevc;
    else return std::nullopt;
    switch (p[1]) {
      case 0: return config(p + 5, size - 5);
      // The signed offset turns decode time into presentation time; 64 bits let the sum go below
      // zero or past 32 bits.
      case 1: return frame(int64_t(ts) + readS24(p + 2), p + 5, size - 5);
      default: return std::nullopt;
    }
  }
  codec_ = std::memcmp(p + 1, "hvc1", 4) == 0 ? FeedCodec::hevc : FeedCodec::h264;
  switch (b0 & 0x0F) {
    case 0: return config(p + 5, size - 5);
    // Three offset bytes follow the four-byte codec tag, so data starts at 8; packet type 3 has
    // none and uses `ts` unchanged.
    case 1:
      if (size <= 8) return std::nullopt;
      return frame(int64_t(ts) + readS24(p + 5), p + 8, size - 8);
    case 3: return frame(ts, p + 5, size - 5);
    default: return std::nullopt;
  }
}

std::optional<IngestDelivery> IngestVideo::config(const uint8_t* d, size_t size) {
  QByteArray out;
  size_t pos;
  if (codec_ == FeedCodec::hevc) {
    if (size < 23) return std::nullopt;
    // The low two bits hold the width minus one: 3 means four-byte lengths.
    nalLength_ = (d[21] & 3) + 1;
    const unsigned arrays = d[22];
    pos = 23;
    for (unsigned a = 0; a < arrays; ++a) {
      if (size - pos < 3) return std::nullopt;
      const unsigned count = bigEndian::readU16(d + pos + 1);
      pos += 3;
      if (!appendParameterSets(out, d, size, pos, count)) return std::nullopt;
    }
  } else {
    if (size < 7) return std::nullopt;
    nalLength_ = (d[4] & 3) + 1;
    pos = 6;
    if (!appendParameterSets(out, d, size, pos, d[5] & 0x1F)) return std::nullopt;
    // A record that ends after its first group of sets is accepted.
    if (pos < size) {
      const unsigned pps = d[pos++];
      if (!appendParameterSets(out, d, size, pos, pps)) return std::nullopt;
    }
  }
  params_ = out;
  return IngestDelivery{out, std::nullopt, codec_};
}

std::optional<IngestDelivery> IngestVideo::frame(int64_t pts, const uint8_t* data, size_t size) {
  QByteArray out = toAnnexB(data, size, nalLength_);
  // Without one whole unit, nothing is delivered or counted.
  if (out.isEmpty()) return std::nullopt;
  ++frames_;
  return IngestDelivery{std::move(out), pts, codec_};
}

}  // namespace pellavo::rtmp
