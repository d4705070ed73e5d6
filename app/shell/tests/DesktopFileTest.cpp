/*
 * Checks the desktop entry that registers the program for the pellavo scheme, using the real
 * command line tools. One test validates the file and its key lines; the other installs a copy in
 * a temporary home and asks xdg-mime who handles the scheme. Both skip when their tool is not
 * installed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString kDesktopFile = QStringLiteral(PELLAVO_SOURCE_DIR "/resources/pellavo.desktop");

struct ToolRun {
  int status;
  QByteArray out;
};

// Status -1 stands for a tool that did not start, ran past 30 seconds or crashed, since an exit
// code means something only after a normal exit. Error output is merged into `out`, so a failed
// expectation can print it.
ToolRun run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(30000)) return {-1, {}};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

}  // namespace

TEST(DesktopFile, ValidatesAndHandlesTheScheme) {
  if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) GTEST_SKIP() << "desktop-file-utils missing";
  const ToolRun check = run(QStringLiteral("desktop-file-validate"), {kDesktopFile});
  EXPECT_EQ(check.status, 0) << check.out.toStdString();
  EXPECT_TRUE(check.out.trimmed().isEmpty()) << check.out.toStdString();  // no hints either

  QFile file(kDesktopFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The line feeds on both sides demand the whole line, so a longer value or a key with a prefix
  // does not match.
  EXPECT_TRUE(text.contains("\nExec=pellavo %u\n"));
  EXPECT_TRUE(text.contains("\nMimeType=x-scheme-handler/pellavo;\n"));
}

TEST(DesktopFile, XdgMimeNamesItInPrivateFolders) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "xdg-utils missing";
  QTemporaryDir home;
  const QString data = home.path() + QStringLiteral("/data");
  const QString config = home.path() + QStringLiteral("/config");
  // QFile::copy does not create missing folders, so the target has to exist first.
  QDir().mkpath(data + QStringLiteral("/applications"));
  QDir().mkpath(config);
  ASSERT_TRUE(QFile::copy(kDesktopFile, data + QStringLiteral("/applications/pellavo.desktop")));
  // Home and the XDG folders all point into the temporary folder, so the test neither changes the
  // user's own associations nor finds entries installed on the system.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), data);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
  env.insert(QStringLiteral("XDG_DATA_DIRS"), data);
  env.insert(QStringLiteral("XDG_CONFIG_DIRS"), config);
  // xdg-mime looks at these variables to detect the desktop and may then call that desktop's own
  // tools; without them it takes its generic path.
  env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
  env.remove(QStringLiteral("DESKTOP_SESSION"));
  env.remove(QStringLiteral("KDE_FULL_SESSION"));
  env.remove(QStringLiteral("GNOME_DESKTOP_SESSION_ID"));

  const ToolRun set = run(QStringLiteral("xdg-mime"), {"default", "pellavo.desktop", "x-scheme-handler/pellavo"}, env);
  ASSERT_EQ(set.status, 0) << set.out.toStdString();
  const ToolRun query = run(QStringLiteral("xdg-mime"), {"query", "default", "x-scheme-handler/pellavo"}, env);
  EXPECT_EQ(query.status, 0);
  EXPECT_EQ(query.out.trimmed(), QByteArray("pellavo.desktop"));
}
