// Store pictures come from any picture server the catalogue names: decode
// them in every variant and check that what comes back keeps to its bounds.

#include "store/views/media/StoreThumbs.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  constexpr int kLargest = 64;
  for (int variant = 0; variant < 4; ++variant) {
    const auto picture = pellavo::StoreThumbs::decode(bytes, variant & 1, variant & 2, kLargest);
    if (!picture) continue;
    if (picture->isNull() || picture->width() < 1 || picture->height() < 1) std::abort();
    if (picture->width() > kLargest || picture->height() > kLargest) std::abort();
    if ((variant & 2) && picture->width() != picture->height()) std::abort();
  }
  return 0;
}
