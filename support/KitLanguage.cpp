#include "support/KitLanguage.h"

#include "support/Localized.h"

#include <mutex>
#include <optional>

namespace pellavo {
namespace {
// Process-wide: the lock of this file's own cache.
std::mutex gLock;
// Process-wide: the kit language chosen for the process's command line.
std::optional<QString>& chosen() {
  static std::optional<QString> value;
  return value;
}
}  // namespace

QString kitLanguage() {
  {
    std::lock_guard lock(gLock);
    if (chosen()) return *chosen();
  }
  // Outside the lock: the running language may read the settings the first time.
  return runningLanguage();
}

void setKitLanguage(const QString& code) {
  std::lock_guard lock(gLock);
  chosen() = code;
}

namespace forTesting {
void followInterfaceLanguage() {
  std::lock_guard lock(gLock);
  chosen().reset();
}
}  // namespace forTesting

}  // namespace pellavo
