// Bytes from a phone, in chunks of any size: framing never crashes, and every
// decoded message that can be written reads back to the same line.

#include "control/remote/RemoteMessage.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  if (size == 0) return 0;
  const size_t chunk = size_t(data[0]) + 1;  // the first byte picks the chunk size
  RemoteLines lines;
  for (size_t at = 1; at < size; at += chunk) {
    const size_t n = std::min(chunk, size - at);
    for (const RemoteMessage& m : lines.append(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(n)))) {
      const auto once = m.encodedLine();
      if (!once) continue;
      RemoteLines again;
      const auto back = again.append(*once);
      if (back.size() != 1) std::abort();
      const auto twice = back[0].encodedLine();
      if (!twice || *twice != *once) std::abort();
    }
  }
  return 0;
}
