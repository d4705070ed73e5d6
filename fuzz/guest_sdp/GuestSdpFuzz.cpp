// A guest browser's session description as the host reads it: the
// fingerprint line, the payload types, the Opus line of an answer and the
// words of a candidate line.

#include "guests/rtc/RtcText.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString sdp = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)rtc::fingerprintLine(sdp);
  (void)rtc::offerPayloads(sdp);
  const QString rewritten = rtc::rewriteOpus(sdp);
  // The rewrite is stable: a second pass changes nothing.
  if (rtc::rewriteOpus(rewritten) != rewritten) __builtin_trap();
  (void)rtc::candidateAddress(sdp);
  (void)rtc::candidateType(sdp);
  return 0;
}
