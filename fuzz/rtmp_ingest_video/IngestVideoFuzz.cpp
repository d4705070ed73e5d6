// The ingest's handling of video messages from a network encoder: a run of
// messages (2-byte length, then the body) through one session's state, so a
// configuration record's NAL length size applies to the frames after it.

#include "output/rtmp/ingest/IngestVideo.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo::rtmp;
  IngestVideo video;
  size_t pos = 0;
  uint32_t ts = 0;
  while (size - pos >= 2) {
    const size_t len = (size_t(data[pos]) << 8) | data[pos + 1];
    pos += 2;
    const size_t n = std::min(len, size - pos);
    if (auto d = video.handle(ts, data + pos, n)) {
      // Every unit starts with a start code; a frame is never empty.
      if (d->annexB.isEmpty() && !d->isConfig()) std::abort();
      if (!d->annexB.isEmpty() && !d->annexB.startsWith(QByteArray("\0\0\0\1", 4))) std::abort();
    }
    pos += n;
    ts += 33;
  }
  return 0;
}
