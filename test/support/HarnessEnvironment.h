#pragma once
// The environment of the real studio binary run under the snapshot harness
// by a test: a private home (its XDG folders below it), the offscreen
// platform, the bench folder, no keychain, and the harness's options.

#include <QProcessEnvironment>
#include <QString>

namespace pellavo::test {

QProcessEnvironment harnessEnvironment(const QString& home, const QString& bench, const QString& options);

}  // namespace pellavo::test
