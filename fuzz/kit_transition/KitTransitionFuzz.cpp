// Transition documents come from packages and from the outside agent. Read
// without a draft, every field reader runs (version, texts, duration, "p",
// the past tracks, sound, video and settings) and must end with findings,
// never a crash; no shader is compiled and no file is opened.

#include "kits/library/KitSetting.h"
#include "kits/transition/KitTransitionItem.h"
#include "support/JsonFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" void FcFini(void);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)pellavo::matchFont(QStringLiteral("Inter-Bold"));
  std::atexit(FcFini);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto json = pellavo::decodeJson(bytes);
  if (!json) return 0;
  auto report = std::make_shared<pellavo::KitReport>();
  const auto item = pellavo::KitTransitionItem::parse(*json, QStringLiteral("kit:fuzz/t"), nullptr, report);
  // Without a draft the shader cannot be read, so no item ever comes out.
  if (item || report->errors().empty()) std::abort();
  return 0;
}
