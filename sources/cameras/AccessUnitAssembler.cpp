/*
 * Sorts the NAL units of each chunk by their header bits and appends them to one buffer. A first
 * slice or an opener arriving after slice data sends the buffer out before it is added itself.
 * Growth past the cap empties the buffer and skips units until another picture begins.
 */
#include "sources/cameras/AccessUnitAssembler.h"

#include "sources/feeds/VideoDecoder.h"
#include "support/LogLine.h"

namespace pellavo {

namespace {

enum class Role { other, slice, firstSlice, opener };

Role roleOf(FeedCodec codec, const QByteArray& unit) {
  const auto byte = [&](int i) { return static_cast<uint8_t>(unit[i]); };
  if (codec == FeedCodec::h264) {
    const int type = byte(0) & 0x1F;
    // first_mb_in_slice is Exp-Golomb coded, where a leading 1 bit means zero, so a set top bit
    // marks the picture's first slice.
    if (type >= 1 && type <= 5) return unit.size() >= 2 && (byte(1) & 0x80) ? Role::firstSlice : Role::slice;
    if (type >= 6 && type <= 9) return Role::opener;
    return Role::other;
  }
  const int type = (byte(0) >> 1) & 0x3F;
  // HEVC has a two-byte header, so its first-slice flag is the top bit of the third byte.
  if (type <= 31) return unit.size() >= 3 && (byte(2) & 0x80) ? Role::firstSlice : Role::slice;
  if ((type >= 32 && type <= 35) || type == 39) return Role::opener;
  return Role::other;
}

}  // namespace

void AccessUnitAssembler::feed(const QByteArray& chunk) {
  static const QByteArray startCode("\0\0\0\1", 4);
  for (const QByteArray& unit : VideoDecoder::nalUnits(chunk)) {
    if (unit.isEmpty()) continue;
    const Role role = roleOf(codec_, unit);
    if (dropping_) {
      // Only a picture's beginning ends the skip: its parameter sets may have been lost with the rest.
      if (role != Role::firstSlice && role != Role::opener) continue;
      dropping_ = false;
    }
    if ((role == Role::firstSlice || role == Role::opener) && hasVCL_) flush();
    if (role == Role::slice || role == Role::firstSlice) hasVCL_ = true;
    // Checked before appending, so the buffer never exceeds the cap.
    if (au_.size() + startCode.size() + unit.size() > kMaxUnitBytes) {
      logLine(QStringLiteral("[kamera] erişim birimi %1 MiB'ı aştı; bir sonraki kareye kadar atlanıyor")
                  .arg(kMaxUnitBytes / (1024 * 1024)));
      au_.clear();
      hasVCL_ = false;
      dropping_ = true;
      continue;
    }
    au_ += startCode;
    au_ += unit;
  }
}

void AccessUnitAssembler::flush() {
  if (hasVCL_ && !au_.isEmpty() && onAccessUnit) onAccessUnit(au_);
  au_.clear();
  hasVCL_ = false;
}

}  // namespace pellavo
