#include "test/support/HarnessEnvironment.h"

#include <QDir>

namespace pellavo::test {

QProcessEnvironment harnessEnvironment(const QString& home, const QString& bench, const QString& options) {
  const QDir dir(home);
  QProcessEnvironment env;
  env.insert("PATH", qEnvironmentVariable("PATH"));
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_DATA_HOME", dir.filePath("data"));
  env.insert("XDG_STATE_HOME", dir.filePath("state"));
  env.insert("XDG_RUNTIME_DIR", home);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsSet("PELLAVO_RESOURCES"))
    env.insert("PELLAVO_RESOURCES", qEnvironmentVariable("PELLAVO_RESOURCES"));
  env.insert("PELLAVO_BENCH", bench);
  env.insert("PELLAVO_KEYCHAIN", "off");
  env.insert("PELLAVO_UIDO", options);
  return env;
}

}  // namespace pellavo::test
