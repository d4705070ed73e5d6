// Page documents come from packages and from the outside agent. Read without
// a draft, every field reader runs (version, texts, symbol, tint, source,
// images, script, labels) and must end with findings, never a crash; no
// script is run and no file is opened.

#include "kits/page/PageItem.h"
#include "support/JsonFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto json = pellavo::decodeJson(bytes);
  if (!json) return 0;
  pellavo::KitReport report;
  const auto item = pellavo::PageItem::parse(*json, QStringLiteral("kit:fuzz/p"), nullptr, report);
  // Without a draft the script cannot be read, so no item ever comes out.
  if (item || report.errors().empty()) std::abort();
  return 0;
}
