// The studio's wiring over a desktop's own servers, each in a process of its
// own started on a private one: on an X server the screens are captured, the
// guard reads the window manager's list and the studio's windows are raised;
// under Wayland the screen picker asks the desktop's portal; on a sound
// server the virtual microphone is made and the video editor plays where the
// studio's monitor plays, and the guests' recordings end with the event loop.

#include "app/content/StudioContent.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/Neighbours.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/ScreensWiring.h"
#include "audio/devices/AudioDevice.h"
#include "audio/devices/PulseServer.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "audio/engine/AudioCenter.h"
#include "audio/engine/AudioChannel.h"
#include "editor/window/VideoEditorWindows.h"
#include "guests/model/Guest.h"
#include "guests/model/GuestCenter.h"
#include "guests/model/GuestDoor.h"
#include "guests/model/GuestRecordings.h"
#include "guests/model/GuestStaging.h"
#include "live/golive/LiveBroadcast.h"
#include "live/golive/LiveCenter.h"
#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/screen/capture/X11WindowList.h"
#include "sources/screen/guard/SecretGuard.h"
#include "sources/screen/picker/ScreenPickerView.h"
#include "store/review/ReviewCenter.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "test/support/ChildRun.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace pellavo::test {
namespace {

// A private Xvfb, stopped by its PID (and killed with the test).
class XServer {
 public:
  ~XServer() {
    server_.kill();
    server_.waitForFinished(5000);
  }
  // The display's name, or an empty one when the server did not start.
  QByteArray start() {
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1280x720x24")});
    if (!server_.waitForStarted(5000)) return {};
    QByteArray number;
    while (!number.contains('\n') && server_.waitForReadyRead(10000)) number += server_.readAllStandardOutput();
    return number.contains('\n') ? ':' + number.trimmed() : QByteArray();
  }

 private:
  QProcess server_;
};

// Shown, and drawn by the X server.
bool showOnScreen(QWidget& w, const QRect& where) {
  w.setGeometry(where);
  w.show();
  return waitUntil([&w] { return w.windowHandle() && w.windowHandle()->isExposed(); });
}

QWidget* topAt(const QPoint& p) { return QApplication::topLevelAt(p); }

// A private headless Weston in a folder of its own (its kiosk shell starts no
// helper clients), stopped by its PID (and killed with the test).
class WaylandServer {
 public:
  ~WaylandServer() {
    server_.kill();
    server_.waitForFinished(5000);
  }
  // The socket's path, or an empty one when the server did not start.
  QString start() {
    if (!folder_.isValid()) return {};
    QFile config(folder_.filePath(QStringLiteral("weston.ini")));
    if (!config.open(QIODevice::WriteOnly)) return {};
    config.write("[core]\nshell=kiosk-shell.so\n[input-method]\npath=\n");
    config.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
    server_.setProcessEnvironment(env);
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    server_.start(QStringLiteral("weston"), {QStringLiteral("--config=") + config.fileName(),
                                             QStringLiteral("--backend=headless-backend.so"),
                                             QStringLiteral("--socket=wayland-pellavo")});
    if (!server_.waitForStarted(5000)) return {};
    const QString socket = folder_.filePath(QStringLiteral("wayland-pellavo"));
    // The server is listening once its socket is there.
    if (!waitUntil([&] { return QFileInfo(socket).exists() || server_.state() == QProcess::NotRunning; })) return {};
    return server_.state() == QProcess::Running ? socket : QString();
  }

 private:
  QTemporaryDir folder_;
  QProcess server_;
};

TEST(StudioOnX11, TheScreensAreCapturedAndTheWindowsRaised) {
  if (!qEnvironmentVariableIsSet("PELLAVO_X11_CHILD")) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "Xvfb missing";
    XServer x;
    const QByteArray display = x.start();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const ChildRun run = runTestsInChild("StudioOnX11.*", env, QStringLiteral("PELLAVO_X11_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  wireStudioOnce();

  // The guard looks for password managers in the window manager's list.
  EXPECT_NE(dynamic_cast<screen::X11WindowList*>(wiredModels().guard().services().windows.get()), nullptr);
  // The screens' streams and the picker capture the X server's screen.
  ASSERT_NE(test::wiredModels().held().screens.streams.get(), nullptr);
  EXPECT_NE(test::wiredModels().held().screens.streams->services().capture, nullptr);
  EXPECT_NE(screenPickerServices(test::wiredModels().held().screens).capture, nullptr);

  // The scene editor's picker lists what it captured, and lists it again
  // when the studio's own windows are let in or left out.
  QWidget parent;
  ASSERT_TRUE(showOnScreen(parent, QRect(0, 0, 640, 480)));
  test::wiredModels().sceneEditor.views.screens->pick(&parent, {});
  auto* picker = parent.findChild<screen::ScreenPickerView*>();
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(waitUntil([picker] { return !picker->cards().empty(); }));
  const std::vector<screen::ScreenPickCard*> listed = picker->cards();
  ScreenShareServices& share = *test::wiredModels().held().contents.settings.screenShare;
  const bool includeSelf = share.includeSelf();
  share.setIncludeSelf(!includeSelf);
  EXPECT_NE(picker->cards(), listed);
  share.setIncludeSelf(includeSelf);
  picker->close();
  parent.hide();

  // A review link brings the studio's main window up over the others, and
  // to the front; with no main window shown, the active window comes up.
  const auto raise = wiredModels().review.services().raiseMainWindow;
  ASSERT_TRUE(raise);
  const QPoint overlap(300, 300);
  const struct {
    const char* name;
    bool named;
  } cases[] = {{"the main window", true}, {"the active window", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget below;
    if (c.named) below.setObjectName(QStringLiteral("main"));
    QWidget above;
    ASSERT_TRUE(showOnScreen(below, QRect(100, 100, 400, 400)));
    ASSERT_TRUE(showOnScreen(above, QRect(200, 200, 400, 400)));
    ASSERT_TRUE(waitUntil([&] { return topAt(overlap) == &above; }));
    // Only the main window is made active by the raise; the other case starts active.
    QWidget& active = c.named ? above : below;
    active.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &active; }));
    raise();
    EXPECT_TRUE(waitUntil([&] { return topAt(overlap) == &below; }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &below; }));
  }
}

// Under Wayland the screen picker hands the choice to the desktop's own
// chooser, through the portal.
TEST(StudioOnWayland, ThePickerChoosesThroughTheDesktopsPortal) {
  if (!qEnvironmentVariableIsSet("PELLAVO_WAYLAND_CHILD")) {
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()) GTEST_SKIP() << "weston missing";
    WaylandServer wayland;
    const QString socket = wayland.start();
    ASSERT_FALSE(socket.isEmpty()) << "weston did not start";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    const ChildRun run = runTestsInChild("StudioOnWayland.*", env, QStringLiteral("PELLAVO_WAYLAND_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
  wireStudioOnce();
  EXPECT_TRUE(screenPickerServices(test::wiredModels().held().screens).choose);
  // The portal captures what the desktop's chooser gave: the streams capture through it too.
  ASSERT_NE(test::wiredModels().held().screens.streams.get(), nullptr);
  EXPECT_NE(test::wiredModels().held().screens.streams->services().capture, nullptr);
}

TEST(StudioOnPulse, TheVirtualMicrophoneIsMadeAndTheEditorPlaysOnTheMonitor) {
  if (!qEnvironmentVariableIsSet("PELLAVO_PULSE_CHILD")) {
    QString why;
    const std::unique_ptr<PulseDaemon> daemon = PulseDaemon::start(&why);
    if (!daemon) GTEST_SKIP() << why.toStdString();
    ASSERT_GE(daemon->loadModule(QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=kulaklik rate=48000 channels=2")),
              0);
    // The daemon's start pointed this process's clients at it; the child is pointed the same way.
    const ChildRun run = runTestsInChild("StudioOnPulse.*", QProcessEnvironment::systemEnvironment(),
                                         QStringLiteral("PELLAVO_PULSE_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  wireStudioOnce();
  StudioModels& models = wiredModels();
  wiredParts().neighbours.audio->startWhenReady();
  ASSERT_TRUE(PulseServer::shared().waitForAnswer(10));

  // The settings' microphone row makes the sound server's virtual microphone and hears it come.
  VirtualMicServices& mic = *test::wiredModels().held().contents.settings.microphone;
  ASSERT_FALSE(mic.ready());
  bool told = false;
  QObject::connect(&mic, &VirtualMicServices::readyChanged, &mic, [&told] { told = true; });
  mic.install();
  EXPECT_TRUE(waitUntil([&] { return told && mic.ready(); }));

  // The video editor plays on the studio's monitor device, not the desktop's default one.
  ASSERT_TRUE(waitUntil([] { return findAudioDevice(QStringLiteral("kulaklik")).has_value(); }));
  ASSERT_NE(defaultOutputUID(), QStringLiteral("kulaklik"));
  models.audio.setMonitorUID(QStringLiteral("kulaklik"));
  const auto& sound = models.editorWindows.services().soundDevice;
  ASSERT_TRUE(sound);
  const std::optional<AudioDevice> device = sound();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->uid, QStringLiteral("kulaklik"));
}

// At the end of the studio's event loop the guests' connections end and their
// separate recordings with them: here the host's voice, recorded from a
// microphone of the sound server while a guest let in is live on the air
// with separate recordings on. A process of its own: its loop ends once.
TEST(StudioGuestsAtTheEnd, TheSeparateRecordingsEndWhenTheLoopEnds) {
  if (!qEnvironmentVariableIsSet("PELLAVO_GUESTS_END_CHILD")) {
    QString why;
    const std::unique_ptr<PulseDaemon> daemon = PulseDaemon::start(&why);
    if (!daemon) GTEST_SKIP() << why.toStdString();
    ASSERT_GE(daemon->loadModule(QStringLiteral("module-null-source"),
                                 QStringLiteral("source_name=mikrofon rate=48000 channels=2")),
              0);
    ASSERT_TRUE(daemon->run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mikrofon")}));
    const ChildRun run = runTestsInChild("StudioGuestsAtTheEnd.*", QProcessEnvironment::systemEnvironment(),
                                         QStringLiteral("PELLAVO_GUESTS_END_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  wireStudioOnce();
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.guestsOn());
  wiredParts().neighbours.audio->startWhenReady();
  ASSERT_TRUE(PulseServer::shared().waitForAnswer(10));
  // The host's microphone runs as one of the mixer's channels.
  ASSERT_TRUE(waitUntil([&] {
    const QList<AudioChannel*>& channels = models.audio.channels();
    return std::any_of(channels.begin(), channels.end(),
                       [](const AudioChannel* ch) { return !ch->guest && !ch->isSystem && ch->running() && ch->input; });
  }));
  // The guests attach to the studio's switcher as it is made.
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  GuestCenter& guests = *models.guests;
  ASSERT_TRUE(guests.door().admit(QStringLiteral("konuk-a"), QStringLiteral("oda"), QStringLiteral("Ayşe"),
                                  QStringLiteral("ayse"), {}, {}));
  models.live->broadcast().setPhase(LivePhase::live());
  guests.staging().bringOnStage(*guests.guest(QStringLiteral("konuk-a")), true);
  guests.setIsolate(true);
  ASSERT_TRUE(guests.recordings().hostRecorder());
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_FALSE(guests.recordings().hostRecorder());
}

}  // namespace
}  // namespace pellavo::test
