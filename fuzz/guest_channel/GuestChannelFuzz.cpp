// What a guest's page sends on its data channel: one text message, read as a
// JSON object under the size limit.

#include "guests/rtc/RtcText.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto message = rtc::readChannelMessage(bytes)) (void)message->value(QLatin1String("t"));
  return 0;
}
