// The virtual camera as a user meets it: the real helper on a private
// PipeWire (started by pipewire-session.sh), read back by the ffmpeg tool
// through pw-v4l2 like any V4L2 program.

#include "app/vcam/VirtualCamera.h"

#include "camera-extension/CameraPaths.h"
#include "platform/SerialQueue.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

std::array<int, 3> pixel(const QByteArray& frame, int x, int y) {
  const auto* p = reinterpret_cast<const uint8_t*>(frame.constData()) + (size_t(y) * 1920 + size_t(x)) * 4;
  return {p[0], p[1], p[2]};
}

// Reads `frames` pictures from the camera into a file: through pw-v4l2 and
// the ffmpeg tool as a V4L2 program does, or through GStreamer's PipeWire
// source as programs on the PipeWire camera path do (explicit caps: without
// them one run here hung), keeping the last picture only. A watcher reads on
// the PipeWire path until it is ended and keeps nothing.
struct Reader {
  enum class Path { v4l2, pipewire, watch };
  Reader(Path path, int frames = 0) : path(path) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (path == Path::v4l2) {
      process.start(QStringLiteral("pw-v4l2"),
                    {QStringLiteral("ffmpeg"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("v4l2"), QStringLiteral("-i"), QStringLiteral("/dev/video0"),
                     QStringLiteral("-frames:v"), QString::number(frames), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-y"), out()});
    } else {
      QStringList pipeline{QStringLiteral("-q"), QStringLiteral("pipewiresrc"), QStringLiteral("target-object=pellavo-camera")};
      if (path == Path::pipewire) pipeline << QStringLiteral("num-buffers=%1").arg(frames);
      pipeline << QStringLiteral("!") << QStringLiteral("video/x-raw,format=BGRx,width=1920,height=1080") << QStringLiteral("!");
      if (path == Path::pipewire)
        pipeline << QStringLiteral("multifilesink") << QStringLiteral("max-files=1")
                 << QStringLiteral("location=") + dir.path() + QStringLiteral("/frame-%06d.raw");
      else
        pipeline << QStringLiteral("fakesink");
      process.start(QStringLiteral("gst-launch-1.0"), pipeline);
    }
  }
  ~Reader() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
  QString out() const { return dir.path() + QStringLiteral("/out.raw"); }
  bool finished() { return test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30); }
  QByteArray lastFrame() {
    QString file = out();
    if (path == Path::pipewire) {
      const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("frame-*.raw")}, QDir::Files, QDir::Name);
      if (kept.isEmpty()) return {};
      file = dir.filePath(kept.last());
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    const qsizetype size = 1920 * 1080 * 4;
    return all.size() >= size ? all.right(size) : QByteArray();
  }
  Path path;
  QTemporaryDir dir;
  QProcess process;
};

// The real helper and the studio's camera controller bound to it, fed a
// solid picture 30 times a second as the frame engine would.
struct FedCamera {
  explicit FedCamera(const QProcessEnvironment& env) {
    QProcess version;
    version.start(QStringLiteral(PELLAVO_CAMERA), {QStringLiteral("--version")});
    version.waitForFinished(10000);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(PELLAVO_CAMERA), {});
    folder = *camera::runtimeFolder();
    setup.helperPath = QStringLiteral(PELLAVO_CAMERA);
    setup.folder = folder;
    setup.logPath = scratch.path() + QStringLiteral("/camera.log");
    setup.expectedVersion = QString::fromLatin1(version.readAllStandardOutput().trimmed());
    setup.store = &store;
    setup.defaults = &defaults;
    setup.snapshotOptions = QHash<QString, QString>();
    solid = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
    for (int y = 0; y < 1080; ++y)
      for (int x = 0; x < 1920; ++x) {
        uint8_t* p = solid->row(y) + x * 4;
        p[0] = 200, p[1] = 40, p[2] = 90, p[3] = 255;
      }
  }
  ~FedCamera() {
    feeding = false;
    engine.sync([] {});
  }
  bool start() {
    if (!helper.waitForStarted(5000) ||
        !test::waitUntil([&] { return QFile::exists(camera::socketPath(folder)); }))
      return false;
    controller = std::make_unique<VirtualCamera>(setup);
    controller->probe();
    if (controller->state() != VirtualCamera::State::sending) return false;
    engine.every(1.0 / 30.0, [this] {
      if (feeding) store.put(solid, sourceid::vcam);
    });
    return true;
  }

  QProcess helper;
  QString folder;
  QTemporaryDir scratch;
  FrameStore store;
  Defaults defaults{scratch.path() + QStringLiteral("/defaults.json"), {}};
  VirtualCamera::Setup setup;
  PixelBufferRef solid;
  std::atomic<bool> feeding{true};
  SerialQueue engine{"engine"};
  std::unique_ptr<VirtualCamera> controller;
};

}  // namespace

TEST(PipeWireCamera, PicturesReachAV4l2ReaderAndTheRateFollowsIt) {
  ASSERT_FALSE(qgetenv("PELLAVO_PIPEWIRE_BUS").isEmpty()) << "run through pipewire-session.sh";
  // The helper is started here, so that its exit status can be read; the studio keeps a helper of its own version.
  FedCamera fed(QProcessEnvironment::systemEnvironment());
  ASSERT_TRUE(fed.start());
  QProcess& helper = fed.helper;
  VirtualCamera& camera = *fed.controller;
  std::atomic<bool>& feeding = fed.feeding;
  FrameStore& store = fed.store;
  const QString& folder = fed.folder;

  // Nobody watches yet: the helper says so and the feeder idles.
  ASSERT_TRUE(test::waitUntil([&] { return camera.clientWatching() == std::optional<bool>(false); }));
  ASSERT_TRUE(test::waitUntil([&] { return !camera.feeder().fullRate(); }));

  {
    Reader reader(Reader::Path::v4l2, 90);
    bool watchedSeen = false, fullSeen = false;
    ASSERT_TRUE(test::waitUntil([&] {
      watchedSeen = watchedSeen || camera.clientWatching() == std::optional<bool>(true);
      fullSeen = fullSeen || (watchedSeen && camera.feeder().fullRate());
      return reader.process.state() == QProcess::NotRunning;
    }));
    EXPECT_EQ(reader.process.exitCode(), 0);
    EXPECT_TRUE(watchedSeen);
    EXPECT_TRUE(fullSeen);
    const QByteArray frame = reader.lastFrame();
    ASSERT_FALSE(frame.isEmpty());
    for (auto [x, y] : {std::pair{0, 0}, std::pair{960, 540}, std::pair{1919, 1079}})
      EXPECT_EQ(pixel(frame, x, y), (std::array<int, 3>{200, 40, 90})) << x << ',' << y;
  }
  // The reader has gone: back to "nobody" and the idle rate.
  ASSERT_TRUE(test::waitUntil([&] { return camera.clientWatching() == std::optional<bool>(false); }));
  ASSERT_TRUE(test::waitUntil([&] { return !camera.feeder().fullRate(); }));

  // No picture for over a second: the placeholder. (Here pw-v4l2 of PipeWire
  // 0.3.65 gives a second V4L2 reader of the node no pictures, whether the
  // node drives the graph or not, while PipeWire readers still get them; so
  // this reader takes the PipeWire path.)
  feeding = false;
  store.remove(sourceid::vcam);
  {
    Reader reader(Reader::Path::pipewire, 60);
    ASSERT_TRUE(reader.finished());
    EXPECT_EQ(reader.process.exitCode(), 0);
    const QByteArray frame = reader.lastFrame();
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_EQ(pixel(frame, 0, 0), (std::array<int, 3>{24, 24, 24}));
    EXPECT_EQ(pixel(frame, 960, 540), (std::array<int, 3>{140, 140, 140}));
  }

  // "quit 1" ends the helper with status 0.
  EXPECT_TRUE(camera.feeder().requestQuit(camera::socketPath(folder)));
  ASSERT_TRUE(test::waitUntil([&] { return helper.state() == QProcess::NotRunning; }));
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
}

// The studio quits while a program watches: that program, and one that opens
// the camera afterwards, see the still "closed" picture (a headless studio's
// is its greys alone, without the placeholder's bar), the helper stays as
// long as anybody watches, a program that opens the camera again within the
// linger after the last one went keeps the same helper, and the helper ends
// by itself the linger after the last reader goes.
TEST(PipeWireCamera, AfterTheQuitReadersSeeTheClosedStillAndTheHelperEndsItsLingerAfterTheLastGoes) {
  ASSERT_FALSE(qgetenv("PELLAVO_PIPEWIRE_BUS").isEmpty()) << "run through pipewire-session.sh";
  // Long enough for a reader to open the camera again on a loaded machine.
  constexpr int lingerSeconds = 10;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PELLAVO_CAMERA_LINGER"), QString::number(lingerSeconds));
  FedCamera fed(env);
  ASSERT_TRUE(fed.start());
  const qint64 helperPid = fed.helper.processId();
  const std::array<int, 3> closed{24, 24, 24};

  auto watcher = std::make_unique<Reader>(Reader::Path::watch);
  ASSERT_TRUE(test::waitUntil([&] { return fed.controller->clientWatching() == std::optional<bool>(true); }));
  // The studio's quit: its feeder stops, the still is sent and the studio lets go.
  fed.controller->shutDown();
  fed.feeding = false;
  EXPECT_FALSE(fed.controller->feeder().bound());

  {
    // Past the linger, while the watcher still watches: the helper serves on.
    Reader late(Reader::Path::pipewire, (lingerSeconds + 2) * 30);
    ASSERT_TRUE(late.finished());
    EXPECT_EQ(late.process.exitCode(), 0);
    const QByteArray frame = late.lastFrame();
    ASSERT_FALSE(frame.isEmpty());
    for (auto [x, y] : {std::pair{0, 0}, std::pair{960, 540}, std::pair{1919, 1079}})
      EXPECT_EQ(pixel(frame, x, y), closed) << x << ',' << y;
  }
  ASSERT_EQ(fed.helper.state(), QProcess::Running);

  // The last watcher goes; another program opens the camera at once and keeps it.
  watcher.reset();
  QElapsedTimer sinceTheLastWent;
  {
    Reader again(Reader::Path::pipewire, 30);
    ASSERT_TRUE(again.finished());
    EXPECT_EQ(again.process.exitCode(), 0);
    sinceTheLastWent.start();
    const QByteArray frame = again.lastFrame();
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_EQ(pixel(frame, 960, 540), closed);
  }
  ASSERT_EQ(fed.helper.state(), QProcess::Running);
  QFile lock(camera::lockPath(fed.folder));
  ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
  EXPECT_EQ(lock.readAll().trimmed().toLongLong(), helperPid);

  // Nobody watches any more: it ends by itself, no sooner than its linger.
  ASSERT_TRUE(test::waitUntil([&] { return fed.helper.state() == QProcess::NotRunning; }));
  EXPECT_GE(sinceTheLastWent.elapsed(), (lingerSeconds - 1) * 1000);
  EXPECT_EQ(fed.helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(fed.helper.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(camera::socketPath(fed.folder)));
}
