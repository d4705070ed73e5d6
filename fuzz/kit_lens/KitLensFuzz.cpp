// Lens documents come from packages and from the outside agent. Read without
// a draft, every field reader runs (version, texts, symbol, tint, "p",
// images, settings, blurs, track) and must end with findings, never a crash;
// no shader is compiled and no file is opened.

#include "kits/lens/KitLensItem.h"
#include "support/JsonFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto json = pellavo::decodeJson(bytes);
  if (!json) return 0;
  auto report = std::make_shared<pellavo::KitReport>();
  const auto item = pellavo::KitLensItem::parse(*json, QStringLiteral("kit:fuzz/l"), nullptr, report);
  // Without a draft the shader cannot be read, so no item ever comes out.
  if (item || report->errors().empty()) std::abort();
  return 0;
}
