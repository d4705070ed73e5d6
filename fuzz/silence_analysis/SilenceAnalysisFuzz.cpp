// Silence analysis caches come from disk and may be damaged or old. Whatever
// the reader accepts must write and read back equal.

#include "speech/silencecut/SilenceCutJson.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto analysis = pellavo::silencecutjson::decodeAnalysis(bytes);
  if (!analysis) return 0;
  // JSON has no NaN; a value the parser turned into one cannot compare equal.
  auto finite = [](double x) { return std::isfinite(x); };
  if (!finite(analysis->duration) || !finite(analysis->noiseFloor) || !finite(analysis->threshold)) return 0;
  auto again = pellavo::silencecutjson::decodeAnalysis(pellavo::silencecutjson::encode(*analysis));
  if (!again) std::abort();
  if (pellavo::silencecutjson::encode(*again) != pellavo::silencecutjson::encode(*analysis)) std::abort();
  return 0;
}
