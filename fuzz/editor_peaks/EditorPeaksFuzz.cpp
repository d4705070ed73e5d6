// A project's ".editor/tepe-*.bin" files come from disk, where anyone with the
// folder may have put them. Whatever the reader takes must have the header
// asked for and give back the peaks a fresh write of them would hold.

#include "editor/caches/EditorPeaks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  pellavo::EditorPeaks::Header want;
  if (size >= 28) {
    // The header the file itself claims, so that the peaks are read too.
    std::memcpy(&want.size, bytes + 4, 8);
    std::memcpy(&want.modified, bytes + 12, 8);
    std::memcpy(&want.perSecond, bytes + 20, 8);
  }
  std::vector<float> peaks;
  if (!pellavo::EditorPeaks::decode(bytes, qint64(size), want, peaks)) return 0;
  if (peaks.size() != (size - 28) / 4) std::abort();
  const QByteArray again = pellavo::EditorPeaks::encode(want.size, want.modified, want.perSecond, peaks);
  if (again.size() != qsizetype(28 + 4 * peaks.size()) || std::memcmp(again.constData(), bytes, size_t(again.size())) != 0)
    std::abort();
  return 0;
}
