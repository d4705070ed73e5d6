// "screens.json" is a file anyone may edit: reading takes any bytes, and a
// list it accepts must write back to bytes that read as the same list.

#include "sources/screen/capture/ScreenSource.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto sources = pellavo::screen::decodeScreenSources(bytes);
  if (!sources) return 0;
  // A size JSON cannot write back (out of range of a double) is the one thing that may not round-trip.
  for (const auto& s : *sources)
    for (const auto& size : {s.contentSize, s.displaySize})
      if (size && !(std::isfinite(size->width()) && std::isfinite(size->height()))) return 0;
  const auto again = pellavo::screen::decodeScreenSources(pellavo::screen::encodeScreenSources(*sources));
  if (!again || again->size() != sources->size()) std::abort();
  for (size_t i = 0; i < sources->size(); ++i)
    if ((*again)[i].id != (*sources)[i].id || (*again)[i].portalToken != (*sources)[i].portalToken) std::abort();
  return 0;
}
