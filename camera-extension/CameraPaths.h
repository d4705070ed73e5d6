#pragma once
// Where the studio and the camera helper meet: a private folder under the
// user's runtime folder holding the helper's lock and its socket.

#include "support/Result.h"

#include <QString>

namespace pellavo::camera {

// $XDG_RUNTIME_DIR/pellavo (or /tmp/pellavo-<uid> without one), made 0700.
// Refused when it exists as something else, belongs to another user or is
// open to others: a socket there decides who may stop the camera.
Result<QString> runtimeFolder();
inline QString lockPath(const QString& folder) { return folder + QStringLiteral("/camera.lock"); }
inline QString socketPath(const QString& folder) { return folder + QStringLiteral("/camera.sock"); }

}  // namespace pellavo::camera
