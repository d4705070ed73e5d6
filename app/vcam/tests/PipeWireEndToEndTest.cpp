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
// them one run here hung).
struct Reader {
  enum class Path { v4l2, pipewire };
  Reader(Path path, int frames) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (path == Path::v4l2) {
      process.start(QStringLiteral("pw-v4l2"),
                    {QStringLiteral("ffmpeg"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("v4l2"), QStringLiteral("-i"), QStringLiteral("/dev/video0"),
                     QStringLiteral("-frames:v"), QString::number(frames), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-y"), out()});
    } else {
      process.start(QStringLiteral("gst-launch-1.0"),
                    {QStringLiteral("-q"), QStringLiteral("pipewiresrc"), QStringLiteral("target-object=pellavo-camera"),
                     QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("!"),
                     QStringLiteral("video/x-raw,format=BGRx,width=1920,height=1080"), QStringLiteral("!"),
                     QStringLiteral("filesink"), QStringLiteral("location=") + out()});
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
    QFile f(out());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    const qsizetype size = 1920 * 1080 * 4;
    return all.size() >= size ? all.right(size) : QByteArray();
  }
  QTemporaryDir dir;
  QProcess process;
};

}  // namespace

TEST(PipeWireCamera, PicturesReachAV4l2ReaderAndTheRateFollowsIt) {
  ASSERT_FALSE(qgetenv("PELLAVO_PIPEWIRE_BUS").isEmpty()) << "run through pipewire-session.sh";
  QProcess version;
  version.start(QStringLiteral(PELLAVO_CAMERA), {QStringLiteral("--version")});
  ASSERT_TRUE(version.waitForFinished(10000));
  const QString expected = QString::fromLatin1(version.readAllStandardOutput().trimmed());

  // Started here, so that its exit status can be read; the studio keeps a helper of its own version.
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QStringLiteral(PELLAVO_CAMERA), {});
  ASSERT_TRUE(helper.waitForStarted(5000));
  const QString folder = *camera::runtimeFolder();
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(camera::socketPath(folder)); }));

  QTemporaryDir scratch;
  FrameStore store;
  Defaults defaults(scratch.path() + QStringLiteral("/defaults.json"), {});
  VirtualCamera::Setup setup;
  setup.helperPath = QStringLiteral(PELLAVO_CAMERA);
  setup.folder = folder;
  setup.logPath = scratch.path() + QStringLiteral("/camera.log");
  setup.expectedVersion = expected;
  setup.store = &store;
  setup.defaults = &defaults;
  setup.snapshotOptions = QHash<QString, QString>();
  VirtualCamera camera(setup);
  camera.probe();
  ASSERT_EQ(camera.state(), VirtualCamera::State::sending);

  // The frame engine's part: a fresh solid picture under "__vcam__" 30 times a second.
  PixelBufferRef solid = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      uint8_t* p = solid->row(y) + x * 4;
      p[0] = 200, p[1] = 40, p[2] = 90, p[3] = 255;
    }
  SerialQueue engine("engine");
  std::atomic<bool> feeding{true};
  engine.every(1.0 / 30.0, [&] {
    if (feeding) store.put(solid, sourceid::vcam);
  });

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
