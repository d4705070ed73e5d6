// Background documents come from packages and from the outside agent. Read
// without a draft, every field reader runs (version, texts, symbol, tint,
// the drawing objects, colours and palettes, glyphs, images, settings) and
// must end with findings, never a crash; no shader is compiled and no file
// is opened.

#include "kits/background/KitBackgroundItem.h"
#include "support/JsonFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto json = pellavo::decodeJson(bytes);
  if (!json) return 0;
  auto report = std::make_shared<pellavo::KitReport>();
  const auto item = pellavo::KitBackgroundItem::parse(*json, QStringLiteral("kit:fuzz/b"), nullptr, report);
  // Without a draft no shader or script can be read, so no item ever comes out.
  if (item) std::abort();
  return 0;
}
