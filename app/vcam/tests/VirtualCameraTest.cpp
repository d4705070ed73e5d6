#include "app/vcam/VirtualCamera.h"
#include "app/vcam/VirtualCameraServices.h"

#include "camera-extension/CameraPaths.h"
#include "camera-extension/PacketSocket.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

using namespace pellavo;
using State = VirtualCamera::State;

namespace {

// A zombie counts as ended: it holds no lock and no socket any more, and the
// detached helper's adoptive parent may reap it only seconds later.
bool alive(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype name = text.lastIndexOf(')');  // the state follows the command name
  return name < 0 || text.mid(name + 2, 1) != "Z";
}

// A private runtime folder, the controller, and the fake helpers it starts
// (ended by PID at the end).
struct CameraFixture {
  CameraFixture() {
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    for (const char* name : {"PELLAVO_FAKE_CAMERA_MUTE", "PELLAVO_FAKE_CAMERA_STUBBORN", "PELLAVO_FAKE_CAMERA_LATE",
                             "PELLAVO_FAKE_CAMERA_OUTPUTS"})
      qunsetenv(name);
    qputenv("PELLAVO_FAKE_CAMERA_VERSION", "test/1");
    folder = *camera::runtimeFolder();
  }
  ~CameraFixture() {
    // The controller goes first, so that nothing of it runs while its helper is ended.
    const auto pid = camera ? camera->helperPid() : std::nullopt;
    camera.reset();
    if (pid) {
      kill(*pid, SIGKILL);
      test::waitUntil([&] { return !alive(*pid); }, 5);
    }
    for (auto& p : own) {
      p->kill();
      p->waitForFinished(5000);
    }
  }
  VirtualCamera& make(VirtualCamera::Setup setup = {}) {
    if (setup.helperPath.isEmpty()) setup.helperPath = QStringLiteral(PELLAVO_FAKE_CAMERA);
    setup.folder = folder;
    setup.logPath = runtime.path() + QStringLiteral("/camera.log");
    setup.expectedVersion = QStringLiteral("test/1");
    setup.store = &store;
    setup.defaults = &defaults;
    if (!setup.snapshotOptions) setup.snapshotOptions = QHash<QString, QString>();
    camera = std::make_unique<VirtualCamera>(setup);
    return *camera;
  }
  // A helper the test starts itself, as one left from an earlier studio;
  // returned once it holds the lock and, unless mute, listens.
  QProcess& startOwn(const QString& version, bool mute = false, bool stubborn = false, bool late = false) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLAVO_FAKE_CAMERA_VERSION"), version);
    if (mute) env.insert(QStringLiteral("PELLAVO_FAKE_CAMERA_MUTE"), QStringLiteral("1"));
    if (stubborn) env.insert(QStringLiteral("PELLAVO_FAKE_CAMERA_STUBBORN"), QStringLiteral("1"));
    if (late) env.insert(QStringLiteral("PELLAVO_FAKE_CAMERA_LATE"), QStringLiteral("1"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QStringLiteral(PELLAVO_FAKE_CAMERA), {});
    EXPECT_TRUE(p->waitForStarted(5000));
    const QString lock = camera::lockPath(folder);
    const QString socket = camera::socketPath(folder);
    // The socket exists from bind() on, but is refused until listen().
    auto listening = [&] {
      const int fd = camera::connectTo(socket);
      if (fd >= 0) close(fd);
      return fd >= 0;
    };
    EXPECT_TRUE(test::waitUntil([&] {
      QFile f(lock);
      return f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toLongLong() == p->processId() &&
             (mute || listening());
    }));
    own.push_back(std::move(p));
    return *own.back();
  }
  bool waitFor(State state, double seconds = 10) {
    return test::waitUntil([&] { return camera->state() == state; }, seconds);
  }

  QTemporaryDir runtime;
  QString folder;
  FrameStore store;
  Defaults defaults{runtime.path() + QStringLiteral("/defaults.json"), {}};
  std::unique_ptr<VirtualCamera> camera;
  std::vector<std::unique_ptr<QProcess>> own;
};

}  // namespace

TEST(VirtualCameraTest, NothingAnswersSoItStartsTheHelperAndSends) {
  CameraFixture f;
  VirtualCamera& camera = f.make();
  std::vector<State> states;
  QObject::connect(&camera, &VirtualCamera::stateChanged, [&] { states.push_back(camera.state()); });
  camera.probe();
  ASSERT_TRUE(f.waitFor(State::sending));
  EXPECT_EQ(states, (std::vector<State>{State::installing, State::sending}));
  const auto pid = camera.helperPid();
  ASSERT_TRUE(pid);
  EXPECT_TRUE(camera.feeder().bound());
  EXPECT_EQ(camera.clientWatching(), std::optional<bool>(false));
  VirtualCameraServices services(camera);
  EXPECT_TRUE(services.virtualCameraSending());
  EXPECT_EQ(services.virtualCameraWatched(), WatchState::no);
}

TEST(VirtualCameraTest, AHelperOfTheSameVersionIsKept) {
  CameraFixture f;
  QProcess& running = f.startOwn(QStringLiteral("test/1"));
  VirtualCamera& camera = f.make();
  camera.probe();
  EXPECT_EQ(camera.state(), State::sending);
  EXPECT_EQ(camera.helperPid(), std::optional<pid_t>(running.processId()));
}

TEST(VirtualCameraTest, AHelperOfAnotherVersionIsAskedToQuitAndReplaced) {
  struct Case {
    const char* version;
    bool late;  // greets only after the launch check gave up on it, as on a loaded machine
  };
  for (const Case& c : {Case{"test/2", false}, Case{"test/0", false}, Case{"test/0", true}}) {
    const std::string name = std::string(c.version) + (c.late ? " late" : "");
    CameraFixture f;
    QProcess& old = f.startOwn(QString::fromLatin1(c.version), false, false, c.late);
    VirtualCamera& camera = f.make();
    camera.probe();
    if (c.late) {
      EXPECT_EQ(camera.state(), State::installing);
      ASSERT_EQ(kill(pid_t(old.processId()), SIGUSR1), 0);
    }
    ASSERT_TRUE(test::waitUntil([&] { return old.state() == QProcess::NotRunning; })) << name;
    EXPECT_EQ(old.exitStatus(), QProcess::NormalExit) << name;
    EXPECT_EQ(old.exitCode(), 0) << name;
    ASSERT_TRUE(f.waitFor(State::sending)) << name;
    const auto pid = camera.helperPid();
    ASSERT_TRUE(pid) << name;
    EXPECT_NE(*pid, old.processId()) << name;
  }
}

TEST(VirtualCameraTest, AHelperThatDoesNotAnswerIsStuckUntilRepaired) {
  for (bool stubborn : {false, true}) {  // SIGTERM enough, or SIGKILL after the wait
    CameraFixture f;
    QProcess& mute = f.startOwn(QStringLiteral("test/1"), true, stubborn);
    VirtualCamera::Setup setup;
    setup.startWait = 1.0;
    setup.termWait = 0.3;
    VirtualCamera& camera = f.make(setup);
    camera.probe();
    ASSERT_TRUE(f.waitFor(State::stuck)) << stubborn;
    EXPECT_FALSE(camera.repairedRecently());
    camera.repair();
    EXPECT_EQ(camera.state(), State::repairing);
    EXPECT_TRUE(test::waitUntil([&] { return mute.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(f.waitFor(State::sending)) << stubborn;
    EXPECT_TRUE(camera.repairedRecently());
    EXPECT_NE(camera.helperPid(), std::optional<pid_t>(mute.processId()));
  }
}

TEST(VirtualCameraTest, RepairOnlyActsWhenStuckOrNeedingARestart) {
  CameraFixture f;
  f.startOwn(QStringLiteral("test/1"));
  VirtualCamera& camera = f.make();
  camera.probe();
  ASSERT_EQ(camera.state(), State::sending);
  const auto pid = camera.helperPid();
  camera.repair();
  EXPECT_EQ(camera.state(), State::sending);
  EXPECT_EQ(camera.helperPid(), pid);
}

TEST(VirtualCameraTest, FailuresNameWhatIsMissing) {
  {
    CameraFixture f;  // no helper binary: no process at all
    VirtualCamera::Setup setup;
    setup.helperPath = f.runtime.path() + QStringLiteral("/missing/pellavo-camera");
    setup.startWait = 0.5;
    VirtualCamera& camera = f.make(setup);
    camera.probe();
    ASSERT_TRUE(f.waitFor(State::failed));
    EXPECT_EQ(camera.failureText(), localized("kurulamadı"));
  }
  {
    CameraFixture f;  // a helper without any output
    qputenv("PELLAVO_FAKE_CAMERA_OUTPUTS", "00");
    VirtualCamera& camera = f.make();
    camera.probe();
    ASSERT_TRUE(f.waitFor(State::failed));
    EXPECT_TRUE(camera.failureText().contains(QStringLiteral("PipeWire")));
    EXPECT_TRUE(camera.failureText().contains(QStringLiteral("v4l2loopback")));
  }
}

TEST(VirtualCameraTest, TheHelperGoingAwayIsNoticedAndDiagnosed) {
  CameraFixture f;
  QProcess& running = f.startOwn(QStringLiteral("test/1"));
  VirtualCamera& camera = f.make();
  camera.probe();
  ASSERT_EQ(camera.state(), State::sending);
  f.store.put(PixelBuffer::make(1920, 1080, PixelFormat::bgra), QStringLiteral("__vcam__"));
  camera.feeder().startTimer();
  running.kill();
  ASSERT_TRUE(test::waitUntil([&] { return !camera.feeder().bound(); }));
  ASSERT_TRUE(f.waitFor(State::failed, 10));
  EXPECT_EQ(camera.failureText(), localized("kurulamadı"));
}

TEST(VirtualCameraTest, SnapshotStateNamesOnlyTheStatesWithoutALinuxCause) {
  struct Case {
    const char* value;
    State state;
  };
  for (const Case& c : {Case{"stuck", State::stuck}, Case{"disabled", State::disabled},
                        Case{"needsApproval", State::needsApproval}, Case{"needsRelaunch", State::needsRelaunch},
                        Case{"ready", State::needsRestart}, Case{"sending", State::needsRestart},
                        Case{"", State::needsRestart}}) {
    CameraFixture f;
    VirtualCamera::Setup setup;
    setup.snapshotOptions = QHash<QString, QString>{{QStringLiteral("vcamstate"), QString::fromUtf8(c.value)}};
    VirtualCamera& camera = f.make(setup);
    camera.probe();
    EXPECT_EQ(camera.state(), c.state) << c.value;
    EXPECT_FALSE(camera.helperPid());  // nothing was started
  }
}

TEST(VirtualCameraTest, RepairedRecentlyMeansWithinTheLastHalfHourNotInTheFuture) {
  struct Case {
    double secondsAgo;
    bool recent;
  };
  CameraFixture f;
  VirtualCamera& camera = f.make();
  for (const Case& c : {Case{0, true}, Case{1799, true}, Case{1800, false}, Case{4000, false}, Case{-60, false}}) {
    const QDateTime at = QDateTime::currentDateTimeUtc().addMSecs(-qint64(c.secondsAgo * 1000));
    (void)f.defaults.set(QStringLiteral("vcam.repairedAt"), at.toString(Qt::ISODateWithMs));
    EXPECT_EQ(camera.repairedRecently(), c.recent) << c.secondsAgo;
  }
  (void)f.defaults.set(QStringLiteral("vcam.repairedAt"), QStringLiteral("gestern"));
  EXPECT_FALSE(camera.repairedRecently());
  f.defaults.remove(QStringLiteral("vcam.repairedAt"));
  EXPECT_FALSE(camera.repairedRecently());
}

TEST(VirtualCameraTest, TheRealHelperEndsWhenItsSocketIsRemoved) {
  CameraFixture f;
  QProcess helper;
  helper.start(QStringLiteral(PELLAVO_CAMERA), {});
  ASSERT_TRUE(helper.waitForStarted(5000));
  const QString socket = camera::socketPath(f.folder);
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(socket); }));
  // A second one finds the lock taken and leaves at once.
  QProcess second;
  second.start(QStringLiteral(PELLAVO_CAMERA), {});
  ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }));
  EXPECT_EQ(second.exitCode(), 2);
  ASSERT_TRUE(QFile::remove(socket));
  ASSERT_TRUE(test::waitUntil([&] { return helper.state() == QProcess::NotRunning; }));
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
}

// The real helper outlives no studio for long: once the studio that fed it
// has sent its "closed" still and gone, with nobody watching, it ends after
// its linger (a minute; shortened here) by itself.
TEST(VirtualCameraTest, TheRealHelperEndsAfterTheStudioWhenNobodyWatches) {
  CameraFixture f;
  QProcess helper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PELLAVO_CAMERA_LINGER"), QStringLiteral("1"));
  // No sound server: no PipeWire camera, so no program can watch.
  env.insert(QStringLiteral("PIPEWIRE_REMOTE"), QStringLiteral("pellavo-none"));
  helper.setProcessEnvironment(env);
  helper.start(QStringLiteral(PELLAVO_CAMERA), {});
  ASSERT_TRUE(helper.waitForStarted(5000));
  const QString socket = camera::socketPath(f.folder);
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(socket); }));
  Feeder feeder(f.store);
  ASSERT_TRUE(test::waitUntil([&] { return feeder.connect(socket, true).ok(); }));
  std::vector<uint8_t> still(camera::kSlotBytes, 60);
  EXPECT_TRUE(feeder.sendClosingStill(still.data(), camera::kStride));
  feeder.stop();
  feeder.unbind();
  ASSERT_TRUE(helper.waitForFinished(-1));
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(socket));
}

// The shared camera lives to the end of the process; when the application
// quits, its feeder must stop reading the frame store, which exit() destroys.
TEST(VirtualCameraTest, QuittingStopsTheFeederAndLetsTheHelperGo) {
  CameraFixture f;
  f.startOwn(QStringLiteral("test/1"));
  VirtualCamera& camera = f.make();
  camera.probe();
  ASSERT_EQ(camera.state(), State::sending);
  Feeder& feeder = camera.feeder();
  auto put = [&] { f.store.put(PixelBuffer::make(1920, 1080, PixelFormat::bgra), QStringLiteral("__vcam__")); };
  put();
  ASSERT_TRUE(test::waitUntil([&] { return feeder.framesSent() > 0; }));

  // The event loop ends as the studio's does: aboutToQuit, then exec() returns.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_FALSE(feeder.bound());

  // Fresh pictures keep coming (the frame engine may still run), but nothing
  // is sent and no tick reads the store any more; a restart is refused.
  const int sent = feeder.framesSent();
  feeder.startTimer();
  for (int i = 0; i < 10; ++i) {
    put();
    feeder.queue().sync([] {});
    QThread::msleep(20);
  }
  EXPECT_EQ(feeder.framesSent(), sent);
  EXPECT_FALSE(camera.feeder().bound());
}
