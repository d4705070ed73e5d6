#include "test/support/HarnessEnvironment.h"

#include <QDir>
#include <QFile>

namespace pellavo::test {

QProcessEnvironment harnessEnvironment(const QString& home, const QString& bench, const QString& options) {
  const QDir dir(home);
  QProcessEnvironment env;
  env.insert("PATH", qEnvironmentVariable("PATH"));
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_DATA_HOME", dir.filePath("data"));
  env.insert("XDG_STATE_HOME", dir.filePath("state"));
  // A runtime folder that others may read, or none, sends Qt to
  // $TMPDIR/runtime-<user>, the system's folder when TMPDIR is unset: the
  // home is the user's alone and the temporary folder the caller's own.
  QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert("XDG_RUNTIME_DIR", home);
  env.insert("TMPDIR", qEnvironmentVariableIsEmpty("TMPDIR") ? home : qEnvironmentVariable("TMPDIR"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // A session bus address that leads nowhere: with none at all, a studio on a
  // test's X server has libdbus start a bus through dbus-launch, which
  // outlives the test. A test that wants a bus puts its own address here.
  env.insert("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + dir.filePath("no-session-bus"));
  if (qEnvironmentVariableIsSet("PELLAVO_RESOURCES"))
    env.insert("PELLAVO_RESOURCES", qEnvironmentVariable("PELLAVO_RESOURCES"));
  env.insert("PELLAVO_BENCH", bench);
  env.insert("PELLAVO_KEYCHAIN", "off");
  env.insert("PELLAVO_UIDO", options);
  return env;
}

}  // namespace pellavo::test
