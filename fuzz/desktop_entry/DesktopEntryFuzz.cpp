// Desktop entries of other programs are read for their icon name: whatever
// they hold, the name found is one non-empty trimmed line.

#include "agent/views/AILogo.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray entry(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<QString> icon = pellavo::AILogo::desktopEntryIcon(entry);
  if (icon && (icon->isEmpty() || icon->contains(QLatin1Char('\n')) || *icon != icon->trimmed())) std::abort();
  return 0;
}
