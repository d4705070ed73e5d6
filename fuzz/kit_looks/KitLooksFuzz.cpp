// Look kits come from packages and from the outside agent: the .cube text of
// a LUT asset and the look document. The first byte picks which reader gets
// the rest. The cube reader must give a complete cube or a message; a parsed
// look's grade must give colours within 0…1 anywhere.

#include "kits/looks/KitLook.h"
#include "support/JsonFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  if (data[0] & 1) {
    const auto cube = pellavo::KitLookCube::read(bytes);
    if (const auto* c = std::get_if<pellavo::KitLookCube>(&cube)) {
      const size_t n = size_t(c->n);
      if (c->n < 2 || c->n > 65 || c->data.size() != 3 * n * n * n) std::abort();
      (void)c->sample({0.3f, 0.6f, 0.9f});
      (void)c->sample({NAN, -1, 2});
    }
    return 0;
  }
  auto json = pellavo::decodeJson(bytes);
  if (!json) return 0;
  // A lookup that finds nothing: lut steps report the missing file instead of only warning.
  const pellavo::KitAssetLookup none = [](const QString&) { return std::optional<QString>(); };
  pellavo::KitReport report;
  auto parsed = pellavo::KitLook::parse(*json, QStringLiteral("kit:fuzz/look"), (data[0] & 2) ? &none : nullptr, report);
  (void)report.summary();
  if (parsed) {
    for (float v : {0.0f, 0.37f, 1.0f, NAN, -3.0f, 9.0f}) {
      const pellavo::LookRGB out = parsed->look.grade({v, 1 - v, v * 0.5f});
      for (float c : out)
        if (!(c >= 0 && c <= 1)) std::abort();
    }
  }
  return 0;
}
