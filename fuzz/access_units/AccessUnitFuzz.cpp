// A network camera's bare H.264 or HEVC stream: any bytes, cut into chunks
// anywhere, must give access units that are whole Annex-B streams and never
// grow past the cap.

#include "sources/cameras/AccessUnitAssembler.h"

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the codec (lowest bit) and the chunk length.
  const FeedCodec codec = (data[0] & 1) ? FeedCodec::hevc : FeedCodec::h264;
  const size_t chunk = 1 + (data[0] >> 1) * 5;
  ++data;
  --size;
  static const QByteArray startCode("\0\0\0\1", 4);
  AccessUnitAssembler assembler(codec);
  assembler.onAccessUnit = [](const QByteArray& unit) {
    if (unit.size() <= startCode.size() || !unit.startsWith(startCode)) __builtin_trap();
    if (unit.size() > AccessUnitAssembler::kMaxUnitBytes) __builtin_trap();
  };
  for (size_t at = 0; at < size; at += chunk) {
    const size_t length = std::min(chunk, size - at);
    assembler.feed(QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length)));
    if (assembler.collected().size() > AccessUnitAssembler::kMaxUnitBytes) __builtin_trap();
  }
  return 0;
}
