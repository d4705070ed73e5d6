// A take recorded from the running frame engine: a moving synthetic camera on
// the program, a microphone on a private PulseAudio server playing a tone,
// the recording's own encoder, the sources kept apart. The files decode with
// the ffmpeg tool, the reader finds what was logged, and the program drawn
// again from the decision list matches program.mp4.

#include "audio/devices/tests/PulseDaemon.h"
#include "audio/engine/AudioCenter.h"
#include "output/encoder/LiveOutput.h"
#include "output/rtmp/testing/Peers.h"
#include "output/takes/TakeReader.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "engine/compositor/Compositor.h"
#include "engine/frames/FrameStore.h"
#include "engine/recording/RecordCenter.h"
#include "engine/recording/TakeRender.h"
#include "engine/renderer/RendererServices.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace pellavo {
namespace {

using test::waitUntil;
using namespace pellavo::testing;

constexpr int kW = 1280, kH = 720;
const QString kCamera = QStringLiteral("e2e-cam");

// A camera whose picture moves every half second: diagonal bands sliding
// right. A recorder on a busy machine may drop a picture (the log then points
// at the one before it), which this slow pace mostly hides.
class MovingCamera {
 public:
  explicit MovingCamera(FrameStore& store) {
    timer_ = queue_.every(1.0 / 30, [this, &store] {
      PixelBufferRef buffer = PixelBuffer::make(kW, kH, PixelFormat::bgra);
      const int shift = (frame_++ / 15) * 16;
      for (int y = 0; y < kH; ++y) {
        uint8_t* row = buffer->row(y);
        for (int x = 0; x < kW; ++x) {
          const int v = ((x + y + kW - shift % kW) / 40) % 2 ? 200 : 40;
          row[4 * x] = uint8_t(v);
          row[4 * x + 1] = uint8_t((x * 255) / kW);
          row[4 * x + 2] = uint8_t((y * 255) / kH);
          row[4 * x + 3] = 255;
        }
      }
      store.put(buffer, kCamera);
    });
  }
  ~MovingCamera() {
    queue_.cancel(timer_);
    queue_.sync([] {});
  }

 private:
  SerialQueue queue_{"e2e-camera"};
  SerialQueue::TimerId timer_ = 0;
  int frame_ = 0;
};

StudioScene cameraScene() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("uçtan uca");
  Layer camera = Layer::make(QStringLiteral("Kamera"), LayerKind::Source{kCamera}, NRect{0, 0, 1, 1});
  Layer box = Layer::make(QStringLiteral("kutu"), LayerKind::Shape{ShapeStyle{RGBA{0.9, 0.3, 0.1, 1}, std::nullopt}},
                          NRect{0.7, 0.7, 0.2, 0.2});
  scene.layers = {camera, box};
  return scene;
}

int countBoxes(const QByteArray& bytes, const char* type) {
  int n = 0;
  for (qsizetype at = bytes.indexOf(type); at >= 0; at = bytes.indexOf(type, at + 4)) ++n;
  return n;
}

double psnr(const uint8_t* a, const uint8_t* b, size_t bytes) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < bytes; ++i) {
    if (i % 4 == 3) continue;  // alpha
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
    ++n;
  }
  const double mse = sum / double(n);
  return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(TakeEndToEnd, RecordsTheRunningProgramAndDrawsItAgain) {
  if (!haveProgram("ffmpeg") || !haveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg missing";
  QTemporaryDir dir;
  QString why;
  auto pulse = PulseDaemon::start(&why);
  ASSERT_TRUE(pulse) << why.toStdString();
  ASSERT_GE(pulse->loadModule("module-null-sink", "sink_name=mic rate=48000"), 0);
  // The test's own engine, kept to the process's end as the studio keeps its
  // own: the audio threads and the start gate may still reach it meanwhile.
  static AudioCenter* mixer = new AudioCenter(Defaults::shared());
  AudioCenter& audio = *mixer;
  audio.startWhenReady();
  ASSERT_TRUE(waitUntil([&] { return audio.started() && audio.channel("mic.monitor"); }));
  AudioChannel* mic = audio.channel("mic.monitor");
  ChannelSettings on = mic->settings();
  on.enabled = true;
  audio.changeSettings(mic, on);
  ASSERT_TRUE(waitUntil([&] { return mic->running(); }));
  const QString tone = dir.filePath("tone.wav");
  ASSERT_EQ(runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=40:sample_rate=48000",
                               "-ac", "2", tone}).exitCode, 0);
  auto playing = pulse->launch("paplay", {"--device=mic", tone});

  FrameStore store;
  MovingCamera camera(store);
  ASSERT_TRUE(waitUntil([&store] { return store.latest(kCamera).has_value(); }));

  LiveOutput output;  // where the engine finds the recording's encoder
  Compositor::Options options;
  options.output = &output;
  options.store = &store;
  Compositor engine(std::move(options));
  CompositorState state;
  state.program = cameraScene();
  state.renderPreview = false;
  engine.setState(state);
  engine.start();

  std::atomic<int64_t> delivered{0};
  engine.subscribe("e2e", [&delivered](const ProgramFrame&) { ++delivered; });

  RecordServices n;
  n.defaultFolder = [&dir] { return dir.filePath("Pellavo"); };
  n.audioChannels = [&audio] { return runningMixerChannels(audio); };
  n.sound = audio.heldLiveTap();
  n.engine = [&engine] { return &engine; };
  n.output = &output;
  n.frames = &store;
  std::shared_ptr<Take> take;
  n.attachTake = [&take, &n](const std::shared_ptr<Take>& t) {
    take = t;
    return attachTakeToStudio(t, n.engine, n.frames);
  };
  RecordCenter center(n, Defaults::shared());
  center.setKeepSources(true);
  center.startRecording();
  ASSERT_TRUE(center.isRecording()) << center.notice().value_or("").toStdString();
  const QString folder = *center.folder();

  // 25 seconds of program file: three ten-second fragments. The file starts
  // at its first picture, which a busy machine may write seconds after the
  // encoder started, so the seconds are counted from that picture on.
  ASSERT_TRUE(take);
  const std::shared_ptr<LiveEncoder> encoder = output.recording();
  ASSERT_TRUE(encoder);
  EXPECT_TRUE(waitUntil([&] {
    const std::optional<double> first = take->program().firstPTS();
    return first && MediaClock::now() - (encoder->clockStart() + *first) >= 25;
  }));
  center.stop();
  ASSERT_TRUE(waitUntil([&] { return !center.busy(); }));
  engine.unsubscribe("e2e");
  engine.stop();
  playing->kill();
  playing->waitForFinished(5000);
  EXPECT_EQ(center.lastTake(), folder);
  EXPECT_GT(delivered.load(), 0);

  // The files decode cleanly, every time in the file's own time base: the
  // tool otherwise puts its output on the frame rate it guesses from the
  // first pictures, and a machine that managed half the rate in its first
  // seconds would have later neighbours called a repeated time. The
  // source's times follow its camera: its frames are counted instead.
  const auto decode = runTool("ffmpeg", {"-v", "error", "-i", folder + "/program.mp4", "-fps_mode", "passthrough",
                                         "-enc_time_base:v", "-1", "-f", "null", "-"},
                              120);
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_TRUE(decode.err.isEmpty()) << decode.err.constData();
  QFile program(folder + "/program.mp4");
  ASSERT_TRUE(program.open(QIODevice::ReadOnly));
  EXPECT_GE(countBoxes(program.readAll(), "moof"), 3);

  // The reader finds the take as it was logged.
  auto reader = TakeReader::open(folder, false);
  ASSERT_TRUE(reader) << reader.failure().message.toStdString();
  const auto& manifest = (*reader)->manifest();
  EXPECT_TRUE(manifest.finished);
  ASSERT_EQ(manifest.sources.size(), 1u);
  EXPECT_EQ(manifest.sources[0].id, kCamera);
  ASSERT_EQ(manifest.sources[0].segments.size(), 1u);
  const auto counted = runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                           "stream=nb_read_frames", "-of", "csv=p=0", folder + "/sources/1.mov"}, 120);
  EXPECT_EQ(counted.exitCode, 0) << counted.err.constData();
  EXPECT_EQ(counted.out.trimmed().toLongLong(), manifest.sources[0].segments[0].frames);
  // The microphone apart, and the mix in the program, both with sound all through.
  // Every running channel is recorded apart; the microphone is one of them.
  const auto micEntry = std::find_if(manifest.audio.begin(), manifest.audio.end(),
                                     [](const auto& a) { return a.id == "mic.monitor"; });
  ASSERT_NE(micEntry, manifest.audio.end());
  EXPECT_EQ(micEntry->kind, "mic");
  const QString micFile = micEntry->file;
  for (const QString& file : {micFile, QStringLiteral("program.mp4")}) {
    SCOPED_TRACE(file.toStdString());
    const auto sound = runTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                           "stream=codec_name,sample_rate:format=duration", "-of", "compact",
                                           folder + "/" + file});
    EXPECT_EQ(sound.exitCode, 0) << sound.err.constData();
    EXPECT_TRUE(sound.out.contains("codec_name=aac|sample_rate=48000")) << sound.out.constData();
  }
  // The tone, not silence, in the microphone's own file and in the program's
  // mix, which no output device played here.
  for (const QString& file : {micFile, QStringLiteral("program.mp4")}) {
    SCOPED_TRACE(file.toStdString());
    const auto level = runTool("ffmpeg", {"-v", "info", "-nostats", "-i", folder + "/" + file, "-vn", "-af",
                                          "volumedetect", "-f", "null", "-"});
    EXPECT_EQ(level.exitCode, 0);
    const qsizetype at = level.err.indexOf("mean_volume:");
    ASSERT_GE(at, 0) << level.err.constData();
    EXPECT_GT(level.err.mid(at + 12).trimmed().split(' ').value(0).toDouble(), -50.0);
  }
  const auto& frames = (*reader)->waitForFrames();
  // However many frames a busy machine managed; CI judges no rate.
  ASSERT_GT(frames.size(), 60u);
  // The manifest counts the pictures of the file (checked against ffprobe
  // below). The log holds every frame the program showed, the file those the
  // encoder took: on a busy machine it skips some, so the log may hold more,
  // but the file never holds a picture the log lacks beyond the few still in
  // the encoder as the stop came.
  EXPECT_LE(manifest.frames, int64_t(frames.size()) + 4);
  EXPECT_FALSE(manifest.empty);

  // Ten frames from the middle of program.mp4 against the frames drawn again
  // from the log at the same times. The encoder may skip frames on a busy
  // machine, so frames are paired by time, not by count.
  const auto times = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
                                         "-of", "csv=p=0", folder + "/program.mp4"});
  ASSERT_EQ(times.exitCode, 0) << times.err.constData();
  std::vector<double> pts;
  for (const QByteArray& line : times.out.split('\n'))
    if (const QByteArray field = line.split(',').value(0).trimmed(); !field.isEmpty()) pts.push_back(field.toDouble());
  ASSERT_GT(pts.size(), 40u);
  EXPECT_EQ(int64_t(pts.size()), manifest.frames);
  ASSERT_TRUE(manifest.program);
  // The file's time 0 is its first picture, which a busy machine may hand
  // the encoder some frames after it started: the file's times are counted
  // from that picture's place on the encoder's clock, as the editor counts them.
  ASSERT_TRUE(manifest.program->firstPTS);
  const double fileStart = manifest.program->encoderClockStart + *manifest.program->firstPTS;
  // Every picture of the file has the log frame it was drawn from within a
  // frame of its time (the encoder moves a picture to the nearest free slot
  // of its grid), so the editor can draw each one again; at the ends a few
  // may reach the encoder before the log's first line or after its last.
  {
    std::vector<double> logged;
    for (const auto& line : frames)
      if (line.t) logged.push_back(*line.t - fileStart);
    std::sort(logged.begin(), logged.end());
    int unpaired = 0;
    double firstUnpaired = -1;
    for (size_t i = 4; i + 4 < pts.size(); ++i) {
      const double at = pts[i];
      const auto next = std::lower_bound(logged.begin(), logged.end(), at);
      double apart = 1e9;
      if (next != logged.end()) apart = *next - at;
      if (next != logged.begin()) apart = std::min(apart, at - *std::prev(next));
      if (apart < 1.0 / 30) continue;
      if (unpaired++ == 0) firstUnpaired = at;
    }
    EXPECT_EQ(unpaired, 0) << "pictures of the file with no logged frame near them, first at " << firstUnpaired << " s";
  }
  const int first = int(pts.size() / 2);
  const QString raw = dir.filePath("program.raw");
  const auto dump = runTool("ffmpeg", {"-v", "error", "-i", folder + "/program.mp4", "-vf",
                                       QString("select='between(n\\,%1\\,%2)'").arg(first).arg(first + 9),
                                       "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra", raw},
                            120);
  ASSERT_EQ(dump.exitCode, 0) << dump.err.constData();
  QFile rawFile(raw);
  ASSERT_TRUE(rawFile.open(QIODevice::ReadOnly));
  const QByteArray decoded = rawFile.readAll();
  const size_t frameBytes = size_t(1920) * 1080 * 4;
  ASSERT_EQ(size_t(decoded.size()), frameBytes * 10);

  std::vector<std::optional<double>> quality(10);
  std::vector<double> nearest(10, 1.0 / 30);  // the log frame nearest each movie frame, within a frame
  const RendererServices plain{};
  const int rendered = renderTakeFrames(plain, **reader, QSize(1920, 1080), [&](size_t, const PixelBufferRef& picture,
                                                                                double t) {
    for (int i = 0; i < 10; ++i) {
      const double apart = std::abs((t - fileStart) - pts[size_t(first + i)]);
      if (apart >= nearest[size_t(i)]) continue;
      nearest[size_t(i)] = apart;
      std::vector<uint8_t> packed(frameBytes);
      for (int y = 0; y < 1080; ++y) std::memcpy(&packed[size_t(y) * 1920 * 4], picture->row(y), 1920 * 4);
      quality[size_t(i)] = psnr(packed.data(), reinterpret_cast<const uint8_t*>(decoded.constData()) + frameBytes * size_t(i), frameBytes);
    }
  });
  EXPECT_EQ(rendered, int(frames.size()));
  int alike = 0;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(quality[size_t(i)]) << "no logged frame at " << pts[size_t(first + i)] << " s";
    if (*quality[size_t(i)] > 30.0) ++alike;
  }
  EXPECT_GE(alike, 8);
}

}  // namespace
}  // namespace pellavo
