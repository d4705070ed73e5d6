// Transport streams from the network: any bytes, cut into chunks anywhere,
// must neither read out of bounds nor grow past the per-PES cap; the access
// units handed on must split cleanly.

#include "sources/feeds/TSDemuxer.h"
#include "sources/feeds/VideoDecoder.h"

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the chunk length, so packets split at every offset.
  const size_t chunk = 1 + data[0] * 3;
  ++data;
  --size;
  TSDemuxer demuxer;
  demuxer.onVideo = [](const QByteArray& payload, std::optional<int64_t> pts, FeedCodec) {
    if (payload.isEmpty() || payload.size() > TSDemuxer::kMaxPesBytes) __builtin_trap();
    if (pts && (*pts < 0 || *pts >= (int64_t(1) << 33))) __builtin_trap();
    qsizetype total = 0;
    for (const QByteArray& unit : VideoDecoder::nalUnits(payload)) total += unit.size();
    if (total > payload.size()) __builtin_trap();
  };
  for (size_t at = 0; at < size; at += chunk) {
    demuxer.feed(data + at, std::min(chunk, size - at));
    if (demuxer.carried() >= TSDemuxer::kPacketSize) __builtin_trap();
  }
  return 0;
}
