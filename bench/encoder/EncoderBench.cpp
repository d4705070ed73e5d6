// Encoder throughput: each rendition fed as fast as it takes pictures from a
// BGRA pool into an FLV file sink, beside the ffmpeg tool encoding the same
// pictures with the same settings. Prints fps, CPU % and ms per frame.
//
//   encoder_bench [frames]        (default 300; 1440p uses half)

#include "output/encoder/LiveEncoder.h"
#include "output/encoder/tests/FlvFileSink.h"
#include "platform/MediaClock.h"
#include "platform/picture/PixelBuffer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace pellavo;

namespace {

struct Figures {
  double fps = 0;
  double cpu = 0;  // percent of one core
  double msPerFrame = 0;
};

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Eight pictures of moving detail, reused in turn: the same input for both encoders.
std::vector<PixelBufferRef> makePictures(int w, int h) {
  auto pool = PixelBufferPool::create(w, h, PixelFormat::bgra, std::nullopt, 16);
  std::vector<PixelBufferRef> pictures;
  for (int f = 0; f < 8; ++f) {
    auto p = pool->make();
    uint32_t s = 12345u + f;
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(p->row(y));
      for (int x = 0; x < w; ++x) {
        s = s * 1664525u + 1013904223u;
        const uint32_t grain = (s >> 28) & 0x7;
        const uint32_t r = ((x + f * 12) * 255 / w + grain) & 0xff;
        const uint32_t g = ((y + f * 5) * 255 / h + grain) & 0xff;
        const uint32_t b = (((x ^ y) >> 3) + f * 9) & 0xff;
        row[x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
    }
    p->setOpaque(true);
    pictures.push_back(p);
  }
  return pictures;
}

Figures runOurs(const LiveEncoderSettings& s, const std::vector<PixelBufferRef>& pictures, int frames,
                const QString& path) {
  FakeMediaClock clock;
  auto sink = std::make_shared<FlvFileSink>(path);
  auto encoder = LiveEncoder::create({s});
  if (!encoder->start({{sink}}, nullptr)) return {};
  const double wall0 = now();
  const double cpu0 = cpuSeconds(RUSAGE_SELF);
  for (int i = 0; i < frames; ++i) {
    // Keep a few pictures in flight, as a steady source would.
    while (encoder->encodedFrames() < i - 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
    encoder->pushVideo(pictures[i % pictures.size()], clock.now());
    clock.advance(1.0 / s.fps);
  }
  encoder->stop();
  const double wall = now() - wall0;
  const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
  const int64_t encoded = encoder->encodedFrames();
  encoder->close();
  sink->close();
  return {encoded / wall, 100 * cpu / wall, 1000 * wall / std::max<int64_t>(encoded, 1)};
}

Figures runTool(const LiveEncoderSettings& s, const std::vector<PixelBufferRef>& pictures, int frames,
                const QString& dir) {
  // The same eight pictures, read in a loop from a raw file (from the page cache).
  const QString raw = dir + "/pictures.bgra";
  {
    QFile f(raw);
    if (!f.open(QIODevice::WriteOnly)) return {};
    for (const PixelBufferRef& p : pictures)
      for (int y = 0; y < p->height(); ++y) f.write(reinterpret_cast<const char*>(p->row(y)), p->width() * 4);
  }
  const QString k = QString::number(s.videoKbps) + "k";
  const QString peak = QString::number(s.videoKbps * 3 / 2) + "k";
  const QStringList args{
      "-v", "error", "-y", "-stream_loop", "-1", "-f", "rawvideo", "-pix_fmt", "bgra",
      "-s", QStringLiteral("%1x%2").arg(s.width).arg(s.height), "-r", QString::number(s.fps), "-i", raw,
      "-frames:v", QString::number(frames),
      "-c:v", "libx264", "-preset", LiveEncoder::presetFor(s), "-tune", "zerolatency", "-profile:v", "high",
      "-bf", "0", "-g", QString::number(2 * s.fps), "-b:v", k, "-maxrate", peak, "-bufsize", peak,
      "-vf", "scale=out_color_matrix=bt709:out_range=tv,format=nv12",
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-f", "flv", dir + "/tool.flv"};
  QProcess tool;
  const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
  const double wall0 = now();
  tool.start("ffmpeg", args);
  if (!tool.waitForStarted(10000) || !tool.waitForFinished(600000) || tool.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg: %s\n", tool.readAllStandardError().constData());
    return {};
  }
  const double wall = now() - wall0;
  const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
  QFile::remove(raw);
  return {frames / wall, 100 * cpu / wall, 1000 * wall / frames};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(30, atoi(argv[1])) : 300;
  QTemporaryDir dir;
  const LiveEncoderSettings renditions[] = {
      {1920, 1080, 30, 6000, 160}, {1280, 720, 30, 3000, 160}, {1080, 1920, 30, 6000, 160}, {2560, 1440, 30, 9000, 160}};
  std::printf("%-10s %-9s | %8s %7s %8s | %8s %7s %8s | %s\n", "rendition", "preset", "fps", "CPU %", "ms/frame",
              "ffmpeg", "CPU %", "ms/frame", "fps ratio (ours/ffmpeg)");
  for (const auto& s : renditions) {
    const int n = s.height * s.width > 1920 * 1080 ? frames / 2 : frames;
    const auto pictures = makePictures(s.width, s.height);
    const Figures ours = runOurs(s, pictures, n, dir.filePath("ours.flv"));
    const Figures tool = runTool(s, pictures, n, dir.path());
    std::printf("%-10s %-9s | %8.1f %7.0f %8.2f | %8.1f %7.0f %8.2f | %.2f\n", s.label().toUtf8().constData(),
                LiveEncoder::presetFor(s).toUtf8().constData(), ours.fps, ours.cpu, ours.msPerFrame, tool.fps,
                tool.cpu, tool.msPerFrame, tool.fps > 0 ? ours.fps / tool.fps : 0.0);
    std::fflush(stdout);
  }
  return 0;
}
