#pragma once
// H.264 byte formats: Annex B streams (start codes) as an encoder or a camera
// writes them, the length-prefixed form that FLV and MP4 carry, and the avcC
// decoder configuration record built from the parameter sets. Every function
// takes bytes from outside and never reads past them.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::avc {

enum NalType : int {
  kNalSlice = 1,
  kNalIdr = 5,
  kNalSei = 6,
  kNalSps = 7,
  kNalPps = 8,
  kNalAud = 9,
};

struct NalUnit {
  const uint8_t* data = nullptr;  // first byte is the NAL header
  size_t size = 0;
  int type() const { return size > 0 ? data[0] & 0x1f : -1; }
};

// The NAL units between 3- or 4-byte start codes; empty units are skipped and
// the zero bytes before a start code belong to no unit.
std::vector<NalUnit> splitAnnexB(const uint8_t* data, size_t size);

// What the avcC record needs from a sequence parameter set.
struct SpsInfo {
  int profile = 0;
  int compatibility = 0;
  int level = 0;
  int chromaFormat = 1;
  int bitDepthLuma = 8;
  int bitDepthChroma = 8;
  bool operator==(const SpsInfo&) const = default;
};
std::optional<SpsInfo> parseSps(const uint8_t* nal, size_t size);

// An AVCDecoderConfigurationRecord with 4-byte NAL lengths. None when there is
// no readable SPS, no PPS, or a parameter set too long for the record.
std::optional<QByteArray> buildAvcC(const std::vector<QByteArray>& sps, const std::vector<QByteArray>& pps);

// One access unit of an Annex B stream taken apart.
struct AccessUnit {
  std::vector<QByteArray> sps;
  std::vector<QByteArray> pps;
  // The other NAL units (slices, SEI), each behind a 4-byte big-endian length;
  // parameter sets and delimiters are left out, they travel in the avcC record.
  QByteArray payload;
  bool hasIdr = false;
};
AccessUnit convertAnnexB(const uint8_t* data, size_t size);
inline AccessUnit convertAnnexB(const QByteArray& bytes) {
  return convertAnnexB(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

// NAL units of a length-prefixed payload (`lengthSize` 1, 2 or 4); none when a
// length runs past the end.
std::optional<std::vector<NalUnit>> splitLengthPrefixed(const uint8_t* data, size_t size, int lengthSize = 4);

}  // namespace pellavo::avc
