#include "app/updater/UpdateRelease.h"

namespace pellavo::updater {

Release runningRelease(const QString& version, const QString& build) {
  Release r;
  r.version = version;
  r.build = build;
  return r;
}

}  // namespace pellavo::updater
