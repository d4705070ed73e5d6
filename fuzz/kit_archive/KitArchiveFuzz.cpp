// Kit package archives come from the store and from other people: any bytes.
// Reading must never crash, never give a member the classification refuses
// or a member over its limit, and never more than the unpacked total.

#include "kits/overlays/archive/KitArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace ka = pellavo::KitArchive;
  const auto result = ka::read(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!result) return 0;
  int64_t total = 0;
  bool manifest = false;
  for (const ka::Entry& e : *result) {
    const ka::Classification c = ka::classify(e.name);
    if (c.rejected || e.data.size() > c.limit) std::abort();
    if (e.name.contains(QLatin1String("..")) || e.name.startsWith(QLatin1Char('/'))) std::abort();
    total += e.data.size();
    manifest = manifest || e.name == QLatin1String("manifest.json");
  }
  if (!manifest || total > ka::kMaxUnpackedBytes || result->size() > size_t(ka::kMaxMembers)) std::abort();
  return 0;
}
