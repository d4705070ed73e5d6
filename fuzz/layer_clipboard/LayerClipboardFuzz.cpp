// The layer clipboard's own type may come from another running copy of the
// studio, or from any program that claims the type. Whatever the reader
// accepts must write and read back to the same layers and groups.

#include "engine/sceneedits/LayerClipboard.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  const auto payload = LayerClipboard::decode(QByteArray(reinterpret_cast<const char*>(data), int(size)));
  if (!payload) return 0;
  const auto bytes = LayerClipboard::encode(*payload);
  if (!bytes) return 0;  // a number read as infinite is refused, never written
  const auto again = LayerClipboard::decode(*bytes);
  if (!again || !(*again == *payload)) std::abort();
  return 0;
}
