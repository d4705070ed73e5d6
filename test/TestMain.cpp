// The main of every test binary: private XDG folders (the runtime folder
// included) so that nothing touches the real home, the offscreen platform,
// the in-memory keychain unless a test asks for the real one, and an
// application object for Qt. Under CTest the binary runs inside
// test/private-folders.sh, whose temporary folder holds this home and goes
// even when the binary does not end by itself; run by hand, the home is
// removed at exit.

#include "support/Defaults.h"
#include "support/LanguageSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#ifdef PELLAVO_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A test binary that a test starts again (a death test's child, a child
  // the test kills) makes its home inside its parent's, which goes with the
  // parent's: a child that ends without unwinding cannot remove its own.
  const QString parentHome = qEnvironmentVariable("PELLAVO_TEST_HOME");
  const QString base = !parentHome.isEmpty() && QDir(parentHome).exists() ? parentHome : QDir::tempPath();
  QTemporaryDir home(base + QStringLiteral("/pellavo-test-XXXXXX"));
  if (!home.isValid()) return 2;
  setenv("PELLAVO_TEST_HOME", QFile::encodeName(home.path()).constData(), 1);
  // Removed after the process-wide objects are destroyed, not before: their
  // last writes (the settings' file) would make the folder again.
  home.setAutoRemove(false);
  // Only by this process: a fast death test's forked child exits through here too.
  static const std::string homePath = QFile::encodeName(home.path()).toStdString();
  static const pid_t owner = getpid();
  std::atexit([] {
    if (getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(homePath, ignored);
  });
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    const QString dir = home.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
    QDir().mkpath(dir);
    setenv(name, QFile::encodeName(dir).constData(), 1);
  }
  // A private runtime folder too: a studio a test starts leaves its camera
  // helper running, which ends only when this folder goes with the home.
  // A wrapper that made one for the run (a private PipeWire's) names it.
  const QByteArray runtime = qEnvironmentVariableIsSet("PELLAVO_TEST_RUNTIME")
                                 ? qgetenv("PELLAVO_TEST_RUNTIME")
                                 : QFile::encodeName(home.path() + QStringLiteral("/runtime"));
  QDir().mkpath(QFile::decodeName(runtime));
  QFile::setPermissions(QFile::decodeName(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
  // Without a session bus address, libdbus in a process on a test's X server
  // starts a bus through dbus-launch, which outlives the run; an address that
  // leads nowhere stands in, unless the run has a bus of its own.
  setenv("DBUS_SESSION_BUS_ADDRESS", (QByteArray("unix:path=") + runtime + "/no-session-bus").constData(), 0);
  // Models from the hub are fetched once into the user's own cache, which outlives every run's home.
  const QByteArray realHome = qgetenv("HOME");
  if (!realHome.isEmpty()) setenv("PELLAVO_TEST_MODELS", (realHome + "/.cache/pellavo/test-models").constData(), 0);
  setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("PELLAVO_KEYCHAIN", "off", 0);
  // The desktop's language would otherwise choose the interface language of
  // every test that does not set one.
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  TestApp app(argc, argv);
  // The test home's settings, which every test that chooses a language writes.
  pellavo::keepLanguageIn(pellavo::Defaults::shared());
  return RUN_ALL_TESTS();
}
