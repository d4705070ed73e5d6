// AMF0 bodies from the network: decoding never fails, and what it returns
// encodes to bytes that decode to the same encoding again.

#include "output/rtmp/amf0/AMF0.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  const auto values = AMF0::decode(data, size);
  const QByteArray once = AMF0::encode(values);
  const QByteArray twice = AMF0::encode(AMF0::decode(once));
  if (once != twice) std::abort();
  return 0;
}
