/*
 * Takes H.264 byte streams apart and rebuilds them for containers that use length prefixes.
 * convertAnnexB() splits a stream at its start codes, sets the parameter sets aside and puts a
 * length before the other units; buildAvcC() then turns those parameter sets into the decoder
 * record, reading profile and sample format through parseSps(). The splitting functions return
 * views into the caller's bytes, which must stay alive as long as the units are used, while
 * AccessUnit and the record own copies. Malformed SPS data or lengths give no result instead of a
 * partial one.
 */
#include "output/encoder/AvcConfig.h"

#include "support/ByteOrder.h"

#include <limits>

namespace pellavo::avc {

std::vector<NalUnit> splitAnnexB(const uint8_t* data, size_t size) {
  std::vector<NalUnit> units;
  if (!data) return units;
  // Positions just after each start code.
  size_t i = 0;
  // Means that no start code has been seen yet, so bytes before the first one belong to no unit.
  size_t start = SIZE_MAX;
  while (i + 2 < size) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      if (start != SIZE_MAX) {
        // A 4-byte start code 00 00 00 01 is matched at its second byte, which leaves its first
        // zero at the end of the previous unit. Trimming is harmless to the data, since a NAL unit
        // never ends in a zero byte.
        size_t end = i;
        while (end > start && data[end - 1] == 0) --end;  // zero bytes before a start code
        if (end > start) units.push_back({data + start, end - start});
      }
      i += 3;
      start = i;
      continue;
    }
    ++i;
  }
  // The last unit has no start code behind it and runs to the end of the data.
  if (start != SIZE_MAX && start < size) {
    size_t end = size;
    while (end > start && data[end - 1] == 0) --end;
    if (end > start) units.push_back({data + start, end - start});
  }
  return units;
}

namespace {

// Reads bits of a NAL unit's payload with emulation-prevention bytes removed.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  std::optional<uint32_t> bits(int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) {
      auto b = bit();
      if (!b) return std::nullopt;
      v = (v << 1) | *b;
    }
    return v;
  }

  // Exp-Golomb code; none when it is longer than 31 bits or runs out.
  std::optional<uint32_t> ue() {
    // Counts zeros up to the first 1, then reads that many bits more. 00101 has two zeros and the
    // rest 01, so the value is 4 - 1 + 1 = 4.
    int zeros = 0;
    for (;;) {
      auto b = bit();
      if (!b) return std::nullopt;
      if (*b) break;
      // With 31 zeros the largest value is 2^31 - 1 + 2^31 - 1 = 2^32 - 2, which still fits the
      // result.
      if (++zeros > 31) return std::nullopt;
    }
    auto rest = bits(zeros);
    if (!rest) return std::nullopt;
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + *rest);
  }

 private:
  // Bits come highest first, and a new byte is fetched only when the previous one is used up.
  std::optional<uint32_t> bit() {
    if (bitPos_ == 0) {
      if (!nextByte()) return std::nullopt;
    }
    const uint32_t b = (current_ >> (7 - bitPos_)) & 1;
    bitPos_ = (bitPos_ + 1) % 8;
    return b;
  }

  bool nextByte() {
    if (pos_ >= size_) return false;
    // 00 00 03 → the 03 is an emulation-prevention byte, not data.
    if (zeros_ >= 2 && data_[pos_] == 3) {
      ++pos_;
      // The run of zeros starts afresh after a removed byte: 00 00 03 00 gives 00 00 00 with a
      // count of one, not three.
      zeros_ = 0;
      if (pos_ >= size_) return false;
    }
    current_ = data_[pos_++];
    zeros_ = current_ == 0 ? zeros_ + 1 : 0;
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  int zeros_ = 0;
  uint8_t current_ = 0;
  int bitPos_ = 0;
};

// Profiles whose SPS carries chroma format and bit depths. The parser and the record builder both
// ask here, so the record gets these bytes exactly when they were read.
bool hasChromaInfo(int profile) {
  switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138:
    case 139: case 134: case 135:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<SpsInfo> parseSps(const uint8_t* nal, size_t size) {
  if (!nal || size < 4 || (nal[0] & 0x1f) != kNalSps) return std::nullopt;
  SpsInfo info;
  info.profile = nal[1];
  info.compatibility = nal[2];
  info.level = nal[3];
  // For other profiles the defaults of SpsInfo hold: 4:2:0 with 8 bits.
  if (!hasChromaInfo(info.profile)) return info;
  BitReader r(nal + 4, size - 4);
  // The fields have variable length, so even the unused id has to be read to reach the chroma
  // format behind it.
  auto id = r.ue();
  auto chroma = r.ue();
  if (!id || !chroma || *id > 31 || *chroma > 3) return std::nullopt;
  info.chromaFormat = static_cast<int>(*chroma);
  if (*chroma == 3 && !r.bits(1)) return std::nullopt;  // separate_colour_plane_flag
  auto luma = r.ue();
  auto chromaDepth = r.ue();
  if (!luma || !chromaDepth || *luma > 6 || *chromaDepth > 6) return std::nullopt;
  info.bitDepthLuma = static_cast<int>(*luma) + 8;
  info.bitDepthChroma = static_cast<int>(*chromaDepth) + 8;
  return info;
}

std::optional<QByteArray> buildAvcC(const std::vector<QByteArray>& sps, const std::vector<QByteArray>& pps) {
  // The record counts SPS in 5 bits and PPS in 8, hence 31 and 255. Two SPS are written below as
  // 0xe0 | 2 = 0xe2, the upper three bits being reserved ones.
  if (sps.empty() || pps.empty() || sps.size() > 31 || pps.size() > 255) return std::nullopt;
  const auto* first = reinterpret_cast<const uint8_t*>(sps.front().constData());
  const auto info = parseSps(first, static_cast<size_t>(sps.front().size()));
  if (!info) return std::nullopt;
  QByteArray out;
  out.append(char(1));  // configurationVersion
  out.append(static_cast<char>(info->profile));
  out.append(static_cast<char>(info->compatibility));
  out.append(static_cast<char>(info->level));
  out.append(static_cast<char>(0xfc | 3));  // 4-byte NAL lengths
  out.append(static_cast<char>(0xe0 | sps.size()));
  for (const QByteArray& s : sps) {
    // Each set is preceded by a 16-bit length, which can't express more than 0xffff.
    if (s.isEmpty() || s.size() > 0xffff) return std::nullopt;
    bigEndian::appendU16(out, static_cast<uint32_t>(s.size()));
    out.append(s);
  }
  out.append(static_cast<char>(pps.size()));
  for (const QByteArray& p : pps) {
    if (p.isEmpty() || p.size() > 0xffff) return std::nullopt;
    bigEndian::appendU16(out, static_cast<uint32_t>(p.size()));
    out.append(p);
  }
  if (hasChromaInfo(info->profile)) {
    out.append(static_cast<char>(0xfc | info->chromaFormat));
    out.append(static_cast<char>(0xf8 | (info->bitDepthLuma - 8)));
    out.append(static_cast<char>(0xf8 | (info->bitDepthChroma - 8)));
    out.append(char(0));  // no SPS extensions
  }
  return out;
}

AccessUnit convertAnnexB(const uint8_t* data, size_t size) {
  AccessUnit unit;
  const auto units = splitAnnexB(data, size);
  // Sized up front: every kept unit grows by exactly its 4-byte length.
  qsizetype total = 0;
  for (const NalUnit& n : units) {
    const int t = n.type();
    if (t != kNalSps && t != kNalPps && t != kNalAud) total += static_cast<qsizetype>(n.size) + 4;
  }
  unit.payload.reserve(total);
  for (const NalUnit& n : units) {
    const int t = n.type();
    // A copy, so the parameter sets stay valid after the encoder's buffer is gone.
    const QByteArray bytes(reinterpret_cast<const char*>(n.data), static_cast<qsizetype>(n.size));
    if (t == kNalSps) {
      unit.sps.push_back(bytes);
    } else if (t == kNalPps) {
      unit.pps.push_back(bytes);
    } else if (t != kNalAud) {
      if (t == kNalIdr) unit.hasIdr = true;
      bigEndian::appendU32(unit.payload, static_cast<uint32_t>(n.size));
      unit.payload.append(bytes);
    }
  }
  return unit;
}

std::optional<std::vector<NalUnit>> splitLengthPrefixed(const uint8_t* data, size_t size, int lengthSize) {
  if (lengthSize != 1 && lengthSize != 2 && lengthSize != 4) return std::nullopt;
  std::vector<NalUnit> units;
  size_t at = 0;
  while (at < size) {
    if (size - at < static_cast<size_t>(lengthSize)) return std::nullopt;
    size_t n = 0;
    for (int k = 0; k < lengthSize; ++k) n = (n << 8) | data[at + k];
    at += static_cast<size_t>(lengthSize);
    // Compared with what is left instead of adding `n` to `at`, which could overflow. With a
    // length size of 2, the bytes 00 03 ask for 3 bytes and fail if only 2 follow.
    if (n > size - at) return std::nullopt;
    if (n > 0) units.push_back({data + at, n});
    at += n;
  }
  return units;
}

}  // namespace pellavo::avc
