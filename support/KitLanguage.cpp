#include "support/KitLanguage.h"

#include <mutex>

namespace pellavo {
namespace {
std::mutex gLock;
QString& current() {
  static QString value = QStringLiteral("tr");
  return value;
}
}  // namespace

QString kitLanguage() {
  std::lock_guard lock(gLock);
  return current();
}

void setKitLanguage(const QString& code) {
  std::lock_guard lock(gLock);
  current() = code;
}

}  // namespace pellavo
