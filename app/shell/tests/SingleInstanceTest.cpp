/*
 * Checks the claim on a per-folder socket: the first claimant serves, and a later one hands its
 * addresses over and ends. The first tests run SingleInstance inside the test process, with the
 * second claimant on a worker thread while this thread polls, because the server can only answer
 * while this thread handles events. Others set up a stale socket, a foreign folder or a different
 * user to see when a claim is refused or taken over. The last two start real studio processes that
 * share one home folder, and follow them through their standard error and log file.
 */
#include "app/shell/SingleInstance.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pellavo;
using pellavo::test::waitUntil;

namespace {

// A claim from another thread: the server answers on this thread's events.
std::future<SingleInstance::Claim> claimElsewhere(const QString& folder, QStringList addresses) {
  // The client is built and used wholly on the worker thread. The caller must keep its own events
  // running until the future is ready; a plain get() would block the thread the server answers on.
  return std::async(std::launch::async, [folder, addresses] {
    SingleInstance client(folder);
    return client.claim(addresses);
  });
}

template <class T>
bool ready(std::future<T>& f) {
  // A zero timeout only asks for the state, so this can be polled from waitUntil without blocking.
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

mode_t modeOf(const QString& path) {
  // lstat reports on a symbolic link itself, not on its target. The struct starts zeroed, so a
  // path that is not there gives mode 0 and fails a comparison with 0700.
  struct stat info {};
  ::lstat(QFile::encodeName(path).constData(), &info);
  return info.st_mode & 0777;
}

}  // namespace

TEST(SingleInstance, SecondClaimHandsItsAddressesToTheFirst) {
  QTemporaryDir dir;
  // The folder does not exist yet, so the claim has to create it, and with mode 0700.
  const QString folder = dir.path() + QStringLiteral("/pellavo");
  SingleInstance server(folder);
  ASSERT_EQ(server.claim({}), SingleInstance::Claim::serving);
  EXPECT_EQ(modeOf(folder), 0700u);
  QSignalSpy arrived(&server, &SingleInstance::addressesArrived);

  auto links = claimElsewhere(folder, {"pellavo://review/a", "pellavo://auth?code=b"});
  ASSERT_TRUE(waitUntil([&] { return ready(links); }));
  EXPECT_EQ(links.get(), SingleInstance::Claim::handedOff);
  // The client's result and the server's signal come on different threads, so a finished hand-over
  // does not prove that the signal has been seen; it gets its own wait.
  ASSERT_TRUE(waitUntil([&] { return arrived.size() == 1; }));
  EXPECT_EQ(arrived.at(0).at(0).toStringList(), (QStringList{"pellavo://review/a", "pellavo://auth?code=b"}));

  // A claim without addresses must still raise the signal, with an empty list, so that a plain
  // second start is noticed too.
  auto activate = claimElsewhere(folder, {});
  ASSERT_TRUE(waitUntil([&] { return ready(activate); }));
  EXPECT_EQ(activate.get(), SingleInstance::Claim::handedOff);
  ASSERT_TRUE(waitUntil([&] { return arrived.size() == 2; }));
  EXPECT_TRUE(arrived.at(1).at(0).toStringList().isEmpty());
}

TEST(SingleInstance, FolderMustBeOursAndPrivate) {
  QTemporaryDir dir;
  const QString loose = dir.path() + QStringLiteral("/loose");
  // mkdir's mode is cut down by the umask; the chmod after it makes the folder 0755 whatever the
  // umask is.
  ASSERT_EQ(::mkdir(QFile::encodeName(loose).constData(), 0755), 0);
  ::chmod(QFile::encodeName(loose).constData(), 0755);
  SingleInstance tightened(loose);
  EXPECT_EQ(tightened.claim({}), SingleInstance::Claim::serving);
  EXPECT_EQ(modeOf(loose), 0700u);

  // The link's target is by now a private folder with a live server. Following the link would
  // therefore give handedOff, so alone shows that the link itself was refused.
  const QString link = dir.path() + QStringLiteral("/link");
  ASSERT_TRUE(QFile::link(loose, link));
  SingleInstance viaLink(link);
  EXPECT_EQ(viaLink.claim({}), SingleInstance::Claim::alone);

  const QString file = dir.path() + QStringLiteral("/file");
  // The temporary QFile closes at the end of the statement and leaves an empty regular file where
  // a folder is expected.
  QFile(file).open(QIODevice::WriteOnly);
  SingleInstance onFile(file);
  EXPECT_EQ(onFile.claim({}), SingleInstance::Claim::alone);
}

TEST(SingleInstance, StaleSocketIsTakenOver) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/pellavo");
  ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
  // A socket file whose process is gone: bound, never listening, closed.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Zeroed first, because the copy below leaves out the path's terminating null byte.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(folder + QStringLiteral("/studio.sock"));
  std::memcpy(address.sun_path, path.constData(), path.size());
  // bind creates the socket file and close does not remove it, so the claim below meets a file
  // that nobody answers on.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);

  SingleInstance server(folder);
  EXPECT_EQ(server.claim({}), SingleInstance::Claim::serving);
}

TEST(SingleInstance, PeerOfAnotherUserIsRefused) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/pellavo");
  // The second argument is the user id the server takes as its own. One above the real id makes
  // our own client, which connects with the real id, look like a stranger.
  SingleInstance server(folder, ::geteuid() + 1);  // as if we were someone else
  ASSERT_EQ(server.claim({}), SingleInstance::Claim::serving);
  QSignalSpy arrived(&server, &SingleInstance::addressesArrived);
  // The path is read here, before the worker starts, so the worker never touches the server
  // object.
  auto attempt = std::async(std::launch::async, [path = server.socketPath()] {
    QLocalSocket socket;
    socket.connectToServer(path);
    // A failed connection returns a text of its own; otherwise it would look the same as the empty
    // answer the test expects.
    if (!socket.waitForConnected(5000)) return QByteArray("no connection");
    // A whole request, one address line and then the end line, so a refusal cannot be put down to
    // incomplete input.
    socket.write("pellavo://review/x\nend\n");
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    while (socket.waitForReadyRead(5000)) answer += socket.readAll();
    return answer;  // empty once the server hangs up
  });
  ASSERT_TRUE(waitUntil([&] { return ready(attempt); }));
  EXPECT_EQ(attempt.get(), QByteArray());
  // Gives a signal still waiting in the queue its chance to arrive before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(arrived.size(), 0);
}

TEST(SingleInstance, AnotherUserCannotReachTheSocket) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  QTemporaryDir dir;
  // The temporary directory is opened up to others below, so that the refusal has to come from the
  // socket's folder and not from its parent.
  const QString folder = dir.path() + QStringLiteral("/pellavo");
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  SingleInstance server(folder);
  ASSERT_EQ(server.claim({}), SingleInstance::Claim::serving);
  // Encoded before the fork, so that the child already has the bytes and goes on to make plain
  // system calls.
  const QByteArray path = QFile::encodeName(server.socketPath());
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since after setuid the process may no longer change it. The exit
    // status tells the parent what happened: 0 for EACCES, 1 for a connection that worked, 2 for
    // another error, 3 when the user could not be changed. _exit keeps the child from running the
    // test program's exit handlers.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::_exit(r == 0 ? 1 : (errno == EACCES ? 0 : 2));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SingleInstance, WaitForProcessEnd) {
  QProcess sleeper;
  sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(sleeper.waitForStarted());
  const pid_t pid = static_cast<pid_t>(sleeper.processId());
  EXPECT_FALSE(waitForProcessEnd(pid, 0.1));  // still running at the deadline
  // The wait may begin before or after the kill; both orders must give true well inside the 30
  // seconds.
  auto ended = std::async(std::launch::async, [pid] { return waitForProcessEnd(pid, 30); });
  sleeper.kill();
  EXPECT_TRUE(ended.get());
  sleeper.waitForFinished();
}

namespace {

// One real studio process with private folders; its standard error is kept.
class Studio {
 public:
  // Processes given the same home share their runtime folder and so compete for one socket.
  Studio(const QString& home, QStringList args, const QMap<QString, QString>& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The folder is the variable's name in lower case: XDG_STATE_HOME becomes home/xdg_state_home.
    // The tests create the folders under these names beforehand, so both spellings must stay in
    // step.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      env.insert(QString::fromLatin1(name), home + QLatin1Char('/') + QString::fromLatin1(name).toLower());
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));
    // Removes an inherited value before extra is applied, so a process only waits for a
    // predecessor when its test asks for that.
    env.remove(QStringLiteral("PELLAVO_RELAUNCH_OF"));
    for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    // Connected before the start so that no early output is missed. err grows only while this
    // thread handles events or waits on the process.
    QObject::connect(&process, &QProcess::readyReadStandardError, [this] { err += process.readAllStandardError(); });
    process.start(QStringLiteral(PELLAVO_BINARY), args);
  }
  // Kills instead of asking, so the studio gets no chance to clean up, then waits until the
  // process is gone.
  ~Studio() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }
  // Searches everything received since the start, so once a text is found the answer stays true.
  bool logged(const char* text) const { return err.contains(text); }
  QProcess process;
  QByteArray err;
};

}  // namespace

TEST(SingleInstance, TwoProcessesAndARelaunch) {
  QTemporaryDir home;
  for (const char* name : {"xdg_runtime_dir", "xdg_config_home", "xdg_state_home", "xdg_data_home", "xdg_cache_home"})
    QDir().mkpath(home.path() + QLatin1Char('/') + QString::fromLatin1(name));
  ::chmod(QFile::encodeName(home.path() + QStringLiteral("/xdg_runtime_dir")).constData(), 0700);

  auto a = std::make_unique<Studio>(home.path(), QStringList{});
  ASSERT_TRUE(waitUntil([&] { return a->logged("[adres] bağlantılar dinleniyor"); })) << a->err.toStdString();

  // A fresh random id, so finding it in the first studio's output could only mean that the address
  // was logged in full.
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  {
    Studio link(home.path(), {QStringLiteral("pellavo://review/") + id});
    ASSERT_TRUE(link.process.waitForFinished(30000));
    EXPECT_EQ(link.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(link.process.exitCode(), 0);
  }
  ASSERT_TRUE(waitUntil([&] { return a->logged("[adres] pellavo://review"); }));
  EXPECT_FALSE(a->err.contains(id.toUtf8()));  // only scheme and host are logged

  // The successor waits for the studio it replaces before it takes the socket.
  Studio successor(home.path(), {},
                   {{QStringLiteral("PELLAVO_RELAUNCH_OF"), QString::number(a->process.processId())}});
  ASSERT_TRUE(waitUntil([&] { return successor.logged("[adres] önceki süreç bekleniyor"); }));
  // This proves something only because the first studio is still alive here.
  EXPECT_FALSE(successor.logged("[adres] bağlantılar dinleniyor"));
  a.reset();  // killed by PID: its socket file stays behind
  ASSERT_TRUE(waitUntil([&] { return successor.logged("[adres] bağlantılar dinleniyor"); })) << successor.err.toStdString();

  // A new link process has to reach the successor now, which shows that it really serves and did
  // not merely log so.
  Studio link(home.path(), {QStringLiteral("pellavo://auth?code=x")});
  ASSERT_TRUE(link.process.waitForFinished(30000));
  EXPECT_EQ(link.process.exitCode(), 0);
  ASSERT_TRUE(waitUntil([&] { return successor.logged("[adres] pellavo://auth"); }));
}

// A link process that hands its address over and ends must leave the log of
// the studio that runs alone: it once rotated the file, and deleted it after
// five hand-overs while the studio still wrote it.
TEST(SingleInstance, HandOversLeaveTheRunningStudiosLogAlone) {
  QTemporaryDir home;
  for (const char* name : {"xdg_runtime_dir", "xdg_config_home", "xdg_state_home", "xdg_data_home", "xdg_cache_home"})
    QDir().mkpath(home.path() + QLatin1Char('/') + QString::fromLatin1(name));
  ::chmod(QFile::encodeName(home.path() + QStringLiteral("/xdg_runtime_dir")).constData(), 0700);
  const QDir logs(home.path() + QStringLiteral("/xdg_state_home/Pellavo/logs"));

  Studio primary(home.path(), {});
  ASSERT_TRUE(waitUntil([&] { return primary.logged("[adres] bağlantılar dinleniyor"); })) << primary.err.toStdString();
  const QString log = logs.filePath(QStringLiteral("Pellavo.log"));
  // Opened once the studio holds the socket.
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(log); }));
  // The inode taken here identifies the file itself, so a later file under the same name can be
  // told apart.
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &before), 0);

  // Six rounds go one past the five hand-overs after which the file was once deleted.
  for (int n = 1; n <= 6; ++n) {
    Studio link(home.path(), {QStringLiteral("pellavo://review/%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))});
    ASSERT_TRUE(link.process.waitForFinished(30000));
    EXPECT_EQ(link.process.exitCode(), 0);
    // The link process still says what it did, on standard error only.
    EXPECT_TRUE(link.logged("[adres] çalışan stüdyoya verildi")) << link.err.toStdString();
    // Waiting for exactly n entries keeps the rounds apart and would also catch an address that is
    // delivered twice.
    ASSERT_TRUE(waitUntil([&] { return primary.err.count("[adres] pellavo://review") == n; })) << n;
  }

  // No older file was made, and the path is still the very file the studio has open.
  EXPECT_EQ(logs.entryList({QStringLiteral("Pellavo.önceki*")}, QDir::Files), QStringList{});
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  const QString fds = QStringLiteral("/proc/%1/fd").arg(primary.process.processId());
  bool writing = false;
  // Each entry is a link to something the studio has open. stat follows it, and inode and device
  // must both match, as inode numbers are unique only within one device.
  for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    struct stat target {};
    if (::stat(QFile::encodeName(fd.absoluteFilePath()).constData(), &target) == 0 && target.st_ino == after.st_ino &&
        target.st_dev == after.st_dev)
      writing = true;
  }
  EXPECT_TRUE(writing);
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  // One entry for each round proves that the studio kept writing to this file throughout.
  EXPECT_EQ(written.count("[adres] pellavo://review"), 6);
  EXPECT_FALSE(written.contains("[adres] çalışan stüdyoya verildi"));
}
