// Manifests come from drafts, store downloads and review submissions. Whatever
// the reader accepts must write, read back equal and write again to the same
// bytes; nothing it refuses may crash it.

#include "kits/library/KitManifest.h"
#include "support/JsonFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto manifest = pellavo::KitManifest::decode(bytes);
  if (!manifest) return 0;
  auto written = pellavo::encodeJson(manifest->toJson());
  if (!written) return 0;  // a number the parser took as infinite: refused, never written
  const auto again = pellavo::KitManifest::decode(*written);
  if (!again || !(*again == *manifest)) std::abort();
  if (pellavo::encodeJson(again->toJson()).value() != *written) std::abort();
  return 0;
}
