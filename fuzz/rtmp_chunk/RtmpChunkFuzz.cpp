// The chunk-stream reader with the limits both endpoints use, fed in pieces
// whose sizes the input chooses, following Set Chunk Size as the server does.

#include "output/rtmp/chunk/ChunkStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo::rtmp;
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 64;
  ++data;
  --size;
  ChunkLimits limits;
  ChunkReader reader(limits);
  ByteQueue in;
  bool failed = false;
  for (size_t offset = 0; offset < size && !failed; offset += piece) {
    const size_t n = std::min(piece, size - offset);
    in.append(data + offset, n);
    for (;;) {
      const auto step = reader.parse(in, [&](Message& m) {
        if (m.type == kSetChunkSize && m.payload.size() >= 4) {
          const uint32_t v = readU32(reinterpret_cast<const uint8_t*>(m.payload.constData())) & 0x7FFFFFFF;
          if (v >= 1 && v <= 16'777'215) reader.setChunkSize(v);
        }
        if (m.payload.size() > qsizetype(limits.maxMessageLength)) std::abort();
      });
      if (reader.partialBytes() < 0 || reader.streamCount() > limits.maxChunkStreams ||
          reader.partialCount() > limits.maxPartialMessages)
        std::abort();
      if (step == ChunkReader::Step::failed) {
        failed = true;
        break;
      }
      if (step == ChunkReader::Step::needMore) break;
    }
  }
  return 0;
}
