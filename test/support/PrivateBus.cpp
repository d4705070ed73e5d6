/*
 * Points dbus-run-session at the source tree's bus configuration; "--" ends its own options.
 */
#include "test/support/PrivateBus.h"

namespace pellavo::test {

QStringList privateBusArguments() {
  return {QStringLiteral("--config-file=" PELLAVO_SOURCE_DIR "/test/support/session-bus.conf"), QStringLiteral("--")};
}

}  // namespace pellavo::test
