// Screen capture on Wayland as the studio meets it: the desktop portal's
// screen cast over a private session bus (a stand-in portal answering like
// the desktop's, on its own thread) and a real PipeWire stream (a test
// picture on the private PipeWire of pipewire-session.sh), read into
// the frame store through the secret guard.

#include "camera-extension/PipeWireOutput.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "sources/screen/capture/PortalScreenCapture.h"
#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/screen/guard/SecretGuard.h"
#include "sources/screen/picker/ScreenPickerView.h"
#include "engine/frames/FrameStore.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

// One entry of Start's "streams": the node and its properties.
struct CastEntry {
  uint node = 0;
  QVariantMap props;
};
Q_DECLARE_METATYPE(CastEntry)

QDBusArgument& operator<<(QDBusArgument& arg, const CastEntry& entry) {
  arg.beginStructure();
  arg << entry.node << entry.props;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, CastEntry& entry) {
  arg.beginStructure();
  arg >> entry.node >> entry.props;
  arg.endStructure();
  return arg;
}

namespace pellavo::screen {
namespace {

const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// A test that crashes takes its helpers along: one left running would keep
// the test's output open, and the harness would wait for it until its timeout.
void endsWithTheTest(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// org.freedesktop.portal.Session.Close of every session object.
class StandInSessions : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
 public:
  std::mutex lock;
  QStringList closed;
 public slots:
  void Close() {
    std::lock_guard hold(lock);
    closed.append(message().path());
  }
};

// Answers like the desktop's portal: each call returns its Request object
// and the answer follows as that object's Response signal.
class StandInPortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
  Q_PROPERTY(uint AvailableSourceTypes READ availableSourceTypes)
  Q_PROPERTY(uint AvailableCursorModes READ availableCursorModes)
 public:
  explicit StandInPortal(QDBusConnection bus) : bus_(std::move(bus)) {}
  std::atomic<uint> sourceTypes = 3;  // monitor | window
  std::atomic<uint> cursorModes = 7;  // hidden | embedded | metadata
  uint availableSourceTypes() const { return sourceTypes; }
  uint availableCursorModes() const { return cursorModes; }
  // Set by the test before a call; read after its answer.
  std::mutex lock;
  uint node = 0;
  bool refuseStart = false;  // the user closes the desktop's dialog
  QSize size{320, 240};      // what Start reports of the picture
  QVariantMap selected;      // SelectSources' options, last call
  int tokens = 0;
  StandInSessions sessions;

 public slots:
  QDBusObjectPath CreateSession(const QVariantMap& options) {
    const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                .arg(caller(), options.value(QStringLiteral("session_handle_token")).toString());
    bus_.registerObject(session, QStringLiteral("org.freedesktop.portal.Session"), &sessions,
                        QDBusConnection::ExportAllSlots);
    return answer(options, 0, {{QStringLiteral("session_handle"), session}});
  }
  QDBusObjectPath SelectSources(const QDBusObjectPath&, const QVariantMap& options) {
    {
      std::lock_guard hold(lock);
      selected = options;
    }
    return answer(options, 0, {});
  }
  QDBusObjectPath Start(const QDBusObjectPath&, const QString&, const QVariantMap& options) {
    std::lock_guard hold(lock);
    if (refuseStart) return answer(options, 1, {});
    const QList<CastEntry> streams{CastEntry{
        node, {{QStringLiteral("size"), size}, {QStringLiteral("source_type"), 1u}}}};
    return answer(options, 0,
                  {{QStringLiteral("streams"), QVariant::fromValue(streams)},
                   {QStringLiteral("restore_token"), QStringLiteral("token-%1").arg(++tokens)}});
  }
  QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath&, const QVariantMap&) {
    // The daemon's own socket; a real portal hands out a restricted one.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/pipewire-0";
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(fd);
      sendErrorReply(QDBusError::Failed, QStringLiteral("no pipewire"));
      return {};
    }
    QDBusUnixFileDescriptor out(fd);
    ::close(fd);
    return out;
  }

 private:
  QString caller() const {
    QString s = message().service().mid(1);
    return s.replace(QLatin1Char('.'), QLatin1Char('_'));
  }
  QDBusObjectPath answer(const QVariantMap& options, uint code, const QVariantMap& results) {
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(caller(), options.value(QStringLiteral("handle_token")).toString());
    // After the method's own reply, as the desktop's portal answers.
    QTimer::singleShot(0, this, [this, path, code, results] {
      QDBusMessage response = QDBusMessage::createSignal(path, kRequest, QStringLiteral("Response"));
      response << code << results;
      bus_.send(response);
    });
    return QDBusObjectPath(path);
  }

  QDBusConnection bus_;
};

// A private session bus and the stand-in on it, answering on its own thread.
struct PortalWorld {
  QProcess daemon;
  QString address;
  std::unique_ptr<StandInPortal> portal;
  QThread thread;

  PortalWorld() {
    qDBusRegisterMetaType<CastEntry>();
    qDBusRegisterMetaType<QList<CastEntry>>();
    endsWithTheTest(daemon);
    // Its socket in the test's own temporary folder: the stock session
    // configuration's is in the system's, where a bus ended with its test leaves it.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--address=unix:tmpdir=") + QDir::tempPath(),
                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000)) return;
    const QDeadlineTimer deadline(10000);
    while (!daemon.canReadLine() && daemon.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    if (!daemon.canReadLine()) return;
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    QDBusConnection side = QDBusConnection::connectToBus(address, QStringLiteral("portal-service"));
    portal = std::make_unique<StandInPortal>(side);
    side.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get(),
                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    side.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    thread.start();
    portal->sessions.moveToThread(&thread);
    portal->moveToThread(&thread);
  }
  ~PortalWorld() {
    if (portal) {
      // Handed back by its own thread, which may be busy: waited for, not blocked on.
      std::atomic<bool> back{false};
      QMetaObject::invokeMethod(portal.get(), [this, &back] {
        portal->sessions.moveToThread(QCoreApplication::instance()->thread());
        portal->moveToThread(QCoreApplication::instance()->thread());
        back = true;
      }, Qt::QueuedConnection);
      if (!test::waitUntil([&] { return back.load(); }, 10))
        qFatal("the stand-in portal's thread did not hand it back within 10 s");
    }
    thread.quit();
    if (!thread.wait(QDeadlineTimer(10000))) qFatal("the stand-in portal's thread did not end within 10 s");
    portal.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) daemon.kill();
  }
  QDBusConnection client() { return QDBusConnection::connectToBus(address, QStringLiteral("portal-client")); }
  void set(uint node, bool refuse, QSize size = {320, 240}) {
    std::lock_guard hold(portal->lock);
    portal->node = node;
    portal->refuseStart = refuse;
    portal->size = size;
  }
  QVariantMap selected() {
    std::lock_guard hold(portal->lock);
    return portal->selected;
  }
  QStringList closed() {
    std::lock_guard hold(portal->sessions.lock);
    return portal->sessions.closed;
  }
};

// A test picture on the private PipeWire: a solid colour as a video source
// node, driven at 30 pictures a second as a desktop drives its cast. Each has
// a name of its own: the node of the one before may linger in the graph for a
// moment after it ended, and is not this one. It is the camera helper's own
// node, which fills a picture only under its loop's lock and so never writes
// into one the graph is taking away as a cast is linked or unlinked
// (GStreamer's pipewiresink does: under load its test picture crashed there
// and spun until the test's time ran out).
struct TestPicture {
  QString name = QStringLiteral("pellavo-test-screen-%1").arg(++made);
  uint node = 0;
  static inline std::atomic<int> made = 0;
  explicit TestPicture(QSize size = {320, 240})
      : output_(std::make_unique<camera::PipeWireOutput>(
            camera::PipeWireOutput::Node{name.toUtf8(), name.toUtf8(), size.width(), size.height()})),
        pixels_(size_t(size.width()) * size_t(size.height()), 0xFF3366CCu) {
    if (!output_->open({})) return;
    writer_ = std::thread([this, width = size.width()] {
      auto next = std::chrono::steady_clock::now();
      while (!stop_) {
        if (output_->wants(0))
          output_->write({reinterpret_cast<const uint8_t*>(pixels_.data()), width * 4}, 0);
        next += std::chrono::microseconds(33'333);
        std::this_thread::sleep_until(next);
      }
    });
    test::waitUntil([this] { return (node = find(name)) != 0; }, 30);
  }
  ~TestPicture() { end(); }
  // The desktop ends the cast: the node leaves the graph.
  void end() {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
    output_.reset();
  }
  static uint find(const QString& name) {
    QProcess dump;
    endsWithTheTest(dump);
    dump.start(QStringLiteral("pw-dump"), {});
    if (!dump.waitForFinished(10000)) return 0;
    for (const QJsonValue& o : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
      const QJsonObject props = o[QLatin1String("info")][QLatin1String("props")].toObject();
      if (props[QLatin1String("node.name")].toString() == name)
        return uint(o[QLatin1String("id")].toInt());
    }
    return 0;
  }

 private:
  std::unique_ptr<camera::PipeWireOutput> output_;
  std::vector<uint32_t> pixels_;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

struct Answer {
  bool came = false;
  std::optional<PortalSession> session;
  ScreenCastPortal::Failure failure = ScreenCastPortal::Failure::none;
};

ScreenCastPortal::Done into(Answer& answer) {
  return [&answer](std::optional<PortalSession> session, ScreenCastPortal::Failure failure, QString) {
    answer.came = true;
    answer.session = std::move(session);
    answer.failure = failure;
  };
}

bool onPipeWire() { return !qEnvironmentVariableIsEmpty("PELLAVO_PIPEWIRE_BUS"); }

TEST(PortalCapture, TheHandshakeAsksForOneSourceAndRestoresWithItsToken) {
  ASSERT_TRUE(onPipeWire()) << "run through pipewire-session.sh";
  PortalWorld world;
  ASSERT_FALSE(world.address.isEmpty()) << "dbus-daemon did not start";
  ScreenCastPortal portal(world.client());

  // The user closes the desktop's dialog.
  world.set(42, true);
  Answer refused;
  portal.select(std::nullopt, into(refused));
  ASSERT_TRUE(test::waitUntil([&] { return refused.came; }));
  EXPECT_FALSE(refused.session);
  EXPECT_EQ(refused.failure, ScreenCastPortal::Failure::refused);
  EXPECT_TRUE(test::waitUntil([&] { return world.closed().size() == 1; }));  // its session is not kept

  world.set(42, false);
  Answer chosen;
  portal.select(std::nullopt, into(chosen));
  ASSERT_TRUE(test::waitUntil([&] { return chosen.came; }));
  ASSERT_TRUE(chosen.session);
  const QVariantMap asked = world.selected();
  EXPECT_EQ(asked.value(QStringLiteral("types")).toUInt(), 3u);  // a display or a window
  EXPECT_EQ(asked.value(QStringLiteral("cursor_mode")).toUInt(), 2u);  // pointer drawn in
  EXPECT_EQ(asked.value(QStringLiteral("persist_mode")).toUInt(), 2u);
  EXPECT_FALSE(asked.contains(QStringLiteral("restore_token")));
  ASSERT_EQ(chosen.session->streams.size(), 1u);
  EXPECT_EQ(chosen.session->streams[0].node, 42u);
  EXPECT_EQ(chosen.session->streams[0].size, QSize(320, 240));
  EXPECT_FALSE(chosen.session->streams[0].window);
  EXPECT_EQ(chosen.session->restoreToken, QStringLiteral("token-1"));
  EXPECT_GE(chosen.session->fd, 0);
  ::close(chosen.session->fd);

  // A desktop that offers only displays and no drawn-in pointer is asked for just that.
  world.portal->sourceTypes = 1;
  world.portal->cursorModes = 1;
  Answer narrow;
  portal.select(std::nullopt, into(narrow));
  ASSERT_TRUE(test::waitUntil([&] { return narrow.came; }));
  ASSERT_TRUE(narrow.session);
  EXPECT_EQ(world.selected().value(QStringLiteral("types")).toUInt(), 1u);
  EXPECT_EQ(world.selected().value(QStringLiteral("cursor_mode")).toUInt(), 1u);
  ::close(narrow.session->fd);
  world.portal->sourceTypes = 3;
  world.portal->cursorModes = 7;

  Answer restored;
  portal.select(QStringLiteral("token-1"), into(restored));
  ASSERT_TRUE(test::waitUntil([&] { return restored.came; }));
  ASSERT_TRUE(restored.session);
  EXPECT_EQ(world.selected().value(QStringLiteral("restore_token")).toString(), QStringLiteral("token-1"));
  EXPECT_EQ(restored.session->restoreToken, QStringLiteral("token-3"));
  ::close(restored.session->fd);
  portal.close(restored.session->handle);
  EXPECT_TRUE(test::waitUntil([&] { return world.closed().contains(restored.session->handle); }));
}

uint32_t pixel(const PixelBuffer& frame, int x, int y) {
  const uint8_t* p = const_cast<PixelBuffer&>(frame).row(y) + x * 4;
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// A desktop wider than a capture may be arrives reduced, aspect kept, left
// still left; padding bytes become opaque alpha; rows may carry slack.
TEST(PortalCapture, WideCastPicturesAreReducedToTheCaptureWidth) {
  struct Case {
    int width, height, slack;
    QSize handedOn;
  };
  const Case cases[] = {
      {5120, 1440, 0, {3840, 1080}},
      {3840, 2160, 64, {3840, 2160}},  // at the cap: copied as it is
      {4000, 3, 64, {3840, 3}},
      {7680, 1, 0, {3840, 2}},  // never under two pixels
      {320, 240, 32, {320, 240}},
  };
  CastPicture picture;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const int stride = c.width * 4 + c.slack;
    std::vector<uint8_t> pixels(size_t(stride) * size_t(c.height), 0x77);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        uint8_t* p = pixels.data() + size_t(y) * size_t(stride) + size_t(x) * 4;
        const bool left = x < c.width / 2;  // left half 0x3366CC, right half 0xCC6633; padding 0
        p[0] = left ? 0xCC : 0x33;
        p[1] = 0x66;
        p[2] = left ? 0x33 : 0xCC;
        p[3] = 0;
      }
    const PixelBufferRef out = picture.take(pixels.data(), c.width, c.height, stride, true);
    ASSERT_TRUE(out);
    EXPECT_EQ(QSize(out->width(), out->height()), c.handedOn);
    EXPECT_EQ(captureSize(QSizeF(c.width, c.height), 1.0), c.handedOn);  // what the plan says
    for (int y : {0, out->height() - 1}) {
      EXPECT_EQ(pixel(*out, 4, y), 0xFF3366CCu);
      EXPECT_EQ(pixel(*out, out->width() - 5, y), 0xFFCC6633u);
    }
  }
  EXPECT_FALSE(picture.take(nullptr, 20000, 10, 80000, true));  // beyond what a picture may be
}

// A cast wider than a capture may be: its plan and its pictures both come at the capped size.
TEST(PortalCapture, AWideCastIsPlannedAndDeliveredAtTheCappedSize) {
  ASSERT_TRUE(onPipeWire()) << "run through pipewire-session.sh";
  PortalWorld world;
  ASSERT_FALSE(world.address.isEmpty()) << "dbus-daemon did not start";
  TestPicture picture(QSize(4000, 200));
  ASSERT_NE(picture.node, 0u) << "the test picture did not appear on PipeWire";
  world.set(picture.node, false, QSize(4000, 200));
  PortalScreenCapture capture(world.client());
  std::optional<ScreenSource> chosen;
  capture.choose([&](std::optional<ScreenSource> source, QString) {
    chosen = std::move(source);
    return true;
  });
  ASSERT_TRUE(test::waitUntil([&] { return chosen.has_value(); }));
  std::optional<CapturePlan> plan;
  capture.open(*chosen, [&](std::optional<CapturePlan> opened, QString) { plan = std::move(opened); });
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->size, QSize(3840, 192));
  PixelBufferRef frame;
  ASSERT_TRUE(test::waitUntil([&] { return (frame = capture.grab(*plan, true)) != nullptr; })) << "no picture came";
  EXPECT_EQ(QSize(frame->width(), frame->height()), plan->size);
  EXPECT_EQ(pixel(*frame, 1920, 96), 0xFF3366CCu);
  capture.close(*plan);
}

// The desktop keeps sending while a cast ends: ending it mid-stream, however
// far its reading of the last picture got, is clean every time.
TEST(PortalCapture, ACastEndsCleanlyWhilePicturesKeepComing) {
  ASSERT_TRUE(onPipeWire()) << "run through pipewire-session.sh";
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // A stream of its own for each cast, as the desktop gives one.
    TestPicture picture(QSize(4000, 200));  // reduced as it comes: the longest reading of a picture
    ASSERT_NE(picture.node, 0u) << "the test picture did not appear on PipeWire";
    auto frames = std::make_unique<PipeWireFrames>(-1, picture.node);
    ASSERT_TRUE(test::waitUntil([&] { return frames->latest().second >= 2 || !frames->ok(); }))
        << "no pictures came";
    ASSERT_TRUE(frames->ok()) << frames->error().toStdString();
    frames.reset();
  }
}

// The studio's road of a Wayland screen: the picker's one card opens the
// desktop's dialog, the picked source is added, its cast's pictures pass
// the guard into the frame store; the next start restores it by token.
TEST(PortalCapture, APickedCastReachesTheFrameStoreThroughTheGuard) {
  ASSERT_TRUE(onPipeWire()) << "run through pipewire-session.sh";
  PortalWorld world;
  ASSERT_FALSE(world.address.isEmpty()) << "dbus-daemon did not start";
  TestPicture picture;
  ASSERT_NE(picture.node, 0u) << "the test picture did not appear on PipeWire";
  world.set(picture.node, false);

  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  FrameStore store;
  SecretGuard::Services g;
  g.defaults = &defaults;
  g.store = &store;
  g.keychain = [](const QString&) { return std::optional<QString>(); };
  g.recognize = [](const PixelBufferRef&, std::optional<RectF>) { return std::vector<SecretScanner::Line>(); };
  SecretGuard guard(std::move(g));

  auto capture = std::make_shared<PortalScreenCapture>(world.client());
  ScreenSources::Services ss;
  ss.defaults = &defaults;
  ss.filePath = dir.filePath(QStringLiteral("screens.json"));
  ScreenStreams* streamsRef = nullptr;
  ss.start = [&](const ScreenSource& s) { streamsRef->start(s); };
  ScreenSources sources(std::move(ss));
  capture->onToken = [&](const QString& id, const QString& token) { sources.setPortalToken(id, token); };
  ScreenStreams::Services services;
  services.capture = capture;
  services.sources = &sources;
  services.attach = [&](const QString& id, std::optional<uint32_t> d, std::optional<uint32_t> w) {
    guard.attach(id, GuardContext{d, w});
  };
  services.submit = [&](const QString& id, PixelBufferRef frame) { guard.submit(id, std::move(frame)); };
  services.touch = [&](const QString& id) { store.touch(id); };
  ScreenStreams streams(std::move(services));
  streamsRef = &streams;

  ScreenPickerView::Services pickerServices;
  pickerServices.choose = [capture](ScreenPickerView::Services::Chosen done) { capture->choose(std::move(done)); };
  {
    // The sheet closes while the desktop's dialog is up: the chosen cast is not left running.
    auto* gone = new ScreenPickerView(pickerServices, [](const ScreenSource&) { ADD_FAILURE() << "picked"; });
    gone->chooseOnDesktop();
    delete gone;
    EXPECT_TRUE(test::waitUntil([&] { return world.closed().size() == 1; }));
  }
  std::optional<ScreenSource> picked;
  ScreenPickerView picker(pickerServices, [&](const ScreenSource& s) { picked = s; });
  ASSERT_EQ(picker.cards().size(), 1u);
  EXPECT_EQ(picker.cards()[0]->item().title, localized("Ekran veya pencere seç…"));
  picker.chooseOnDesktop();
  ASSERT_TRUE(test::waitUntil([&] { return picked.has_value(); }));
  EXPECT_EQ(picked->kind, ScreenSource::Kind::display);
  EXPECT_EQ(picked->contentSize, QSizeF(320, 240));
  EXPECT_EQ(picked->portalToken, QStringLiteral("token-2"));

  sources.add(*picked);
  const QString id = picked->id;
  ASSERT_TRUE(test::waitUntil([&] { return store.latest(id).has_value(); })) << "no picture reached the store";
  const PixelBufferRef stored = store.latest(id)->buffer;
  ASSERT_EQ(stored->width(), 320);
  ASSERT_EQ(stored->height(), 240);
  EXPECT_EQ(pixel(*stored, 160, 120), 0xFF3366CCu);
  EXPECT_EQ(streams.stream(id)->plan.size, QSize(320, 240));  // the plan and its pictures agree
  EXPECT_TRUE(streams.stream(id)->cursor);                     // the desktop draws the pointer in
  {
    QFile file(dir.filePath(QStringLiteral("screens.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"portalToken\":\"token-2\""));
  }

  // No scene uses it: the cast ends on the desktop too.
  streams.sync({});
  EXPECT_FALSE(streams.running(id));
  EXPECT_TRUE(test::waitUntil([&] { return world.closed().size() == 2; }));

  // Used again: restored with its token, no dialog, and the new token kept. This desktop can
  // only hide the pointer, and no pass of the tracker claims otherwise for the running cast.
  world.portal->cursorModes = 1;
  streams.sync({id});
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(id); }));
  world.portal->cursorModes = 7;
  EXPECT_FALSE(streams.stream(id)->cursor);
  streams.track();
  EXPECT_FALSE(streams.stream(id)->cursor);
  EXPECT_EQ(world.selected().value(QStringLiteral("restore_token")).toString(), QStringLiteral("token-2"));
  EXPECT_EQ(sources.sources()[0].portalToken, QStringLiteral("token-3"));
  const double before = store.latest(id)->time;
  EXPECT_TRUE(test::waitUntil([&] { return store.latest(id)->time > before; }));

  // The picture goes away (the desktop ends the cast): nothing more is read or re-stamped.
  const CapturePlan plan = streams.stream(id)->plan;
  ASSERT_TRUE(capture->grab(plan, false));
  picture.end();
  EXPECT_TRUE(test::waitUntil([&] { return capture->changeSince(&plan, plan, false) == ScreenCapture::Change::unknown &&
                                           !capture->grab(plan, false); }));
}

TEST(PortalCapture, TheSheetShowsTheDesktopsCardAndARefusal) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  StudioMotion::setInstant(true);
  QApplication::setFont(gfx::uiFont(13));
  const QString out = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::currentPath();
  for (const auto& [appearance, suffix] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    SCOPED_TRACE(suffix);
    ScreenPickerView::Services::Chosen answer;
    ScreenPickerView::Services services;
    services.choose = [&answer](ScreenPickerView::Services::Chosen done) { answer = std::move(done); };
    bool picked = false;
    ScreenPickerView view(services, [&](const ScreenSource&) { picked = true; });
    setWindowAppearance(&view, appearance);
    view.show();
    EXPECT_EQ(view.state(), ScreenPickerView::State::ready);
    ASSERT_TRUE(gfx::writeWidgetPng(&view, QDir(out).filePath(QStringLiteral("ekran-secici-portal-%1.png").arg(suffix))));
    view.chooseOnDesktop();
    EXPECT_EQ(view.state(), ScreenPickerView::State::loading);  // while the desktop's dialog is up
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer(std::nullopt, QStringLiteral("Start: iptal edildi")));
    EXPECT_EQ(view.state(), ScreenPickerView::State::failed);
    EXPECT_FALSE(picked);
    ASSERT_TRUE(gfx::writeWidgetPng(&view, QDir(out).filePath(QStringLiteral("ekran-secici-portal-izin-%1.png").arg(suffix))));
  }
}

}  // namespace
}  // namespace pellavo::screen

#include "PortalCaptureTest.moc"
