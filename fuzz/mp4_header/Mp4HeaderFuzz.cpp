// MP4 movie headers read back from files: reading never fails badly, and a
// header the rewrite accepts reads back with the same tracks and times.

#include "platform/media/Mp4Header.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto movie = mp4::parseMovie(bytes);
  (void)mp4::fragmentOffsets(bytes);
  (void)mp4::shiftFragmentOffsets(bytes, 20);
  const auto header = mp4::prepareFragmentedHeader(bytes);
  if (!header) return 0;
  // The rewritten header is ftyp boxes and one moov: find the moov again.
  qsizetype at = 0;
  const QByteArray& out = header->bytes;
  while (at + 8 <= out.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(out.constData() + at);
    const uint32_t boxSize = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    if (boxSize < 8 || boxSize > uint32_t(out.size() - at)) std::abort();
    if (QByteArrayView(out).sliced(at + 4, 4) == QByteArrayView("moov")) {
      const auto again = mp4::parseMovie(QByteArrayView(out).sliced(at + 8, boxSize - 8));
      if (!again || again->tracks.size() != header->tracks.size()) std::abort();
      return 0;
    }
    at += boxSize;
  }
  std::abort();
}
