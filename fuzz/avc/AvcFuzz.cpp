// H.264 byte formats from outside: Annex B access units, parameter sets and
// length-prefixed payloads must never be read past their end.

#include "output/encoder/AvcConfig.h"

#include <cstddef>
#include <cstdint>

using namespace pellavo::avc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const AccessUnit unit = convertAnnexB(data, size);
  for (const QByteArray& sps : unit.sps) (void)parseSps(reinterpret_cast<const uint8_t*>(sps.constData()), sps.size());
  (void)buildAvcC(unit.sps, unit.pps);
  // What was converted reads back as the same units.
  const auto units = splitLengthPrefixed(reinterpret_cast<const uint8_t*>(unit.payload.constData()),
                                         static_cast<size_t>(unit.payload.size()));
  if (!units) __builtin_trap();
  for (int lengthSize : {1, 2, 4}) (void)splitLengthPrefixed(data, size, lengthSize);
  if (size > 0) (void)parseSps(data, size);
  return 0;
}
