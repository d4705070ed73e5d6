// Encoder CPU per frame beside the ffmpeg tool doing the same job with the same
// x264 settings, measured the same way on both sides:
//   - the same pictures from memory: 16 frames of a moving test pattern with
//     light grain, whose motion wraps so the loop has no cut; ffmpeg reads them
//     once and repeats them with its loop filter;
//   - the same conversion work: BGRA in, BT.709 video-range NV12 to x264;
//     ffmpeg scales with its area filter on as many threads as our band workers;
//   - CPU time (getrusage) of a long run minus that of a short one, over the
//     frames between, so start-up (process, codec, first keyframe) counts on
//     neither side;
//   - rounds interleaved, the side that goes first alternating; medians.
// Prints CPU ms per frame for each side, the ratio, and the ffmpeg command.
//
//   encoder_bench [frames, default 300] [rounds, default 3]

#include "output/encoder/LiveEncoder.h"
#include "output/encoder/tests/FlvFileSink.h"
#include "platform/MediaClock.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelBuffer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>

using namespace pellavo;

namespace {

constexpr int kPictures = 16;

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString loadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return QString::fromStdString(a + " " + b + " " + c);
}

// Diagonal bars, a drifting grid of fine detail and a soft colour field,
// moving 4 pixels a frame over a 64-pixel period (so frame 16 equals frame 0),
// with ±4 of grain per channel.
std::vector<PixelBufferRef> makePictures(int w, int h) {
  std::vector<PixelBufferRef> pictures;
  for (int f = 0; f < kPictures; ++f) {
    auto p = PixelBuffer::make(w, h, PixelFormat::bgra);
    uint32_t s = 2654435761u * static_cast<uint32_t>(f + 1);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(p->row(y));
      for (int x = 0; x < w; ++x) {
        const int u = x + 4 * f;
        const int bar = ((u + y) & 63) < 32 ? 60 : 0;
        const int detail = (((u >> 2) ^ (y >> 2)) & 1) && ((u & 255) < 96) && ((y & 255) < 96) ? 50 : 0;
        int c[3] = {40 + x * 120 / w + bar, 60 + y * 120 / h + detail, 90 + bar / 2 + detail};
        for (int& v : c) {
          s = s * 1664525u + 1013904223u;
          v = std::clamp(v + static_cast<int>((s >> 24) % 9) - 4, 0, 255);
        }
        row[x] = 0xFF000000u | static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 |
                 static_cast<uint32_t>(c[2]);
      }
    }
    p->setOpaque(true);
    pictures.push_back(p);
  }
  return pictures;
}

// Writes the FLV and wakes the feeder as each frame comes out, so the feeder
// never polls the encoder.
class CountingSink final : public LiveSink {
 public:
  explicit CountingSink(const QString& path) : file_(std::make_shared<FlvFileSink>(path)) {}
  void setHeaders(std::optional<QByteArray> v, std::optional<QByteArray> a, std::optional<QByteArray> m) override {
    file_->setHeaders(std::move(v), std::move(a), std::move(m));
  }
  void setFeedback(FeedbackHandler) override {}
  void sendVideo(bool key, uint32_t ts, QByteArray p) override {
    file_->sendVideo(key, ts, std::move(p));
    {
      std::lock_guard guard(lock_);
      ++frames_;
    }
    changed_.notify_all();
  }
  void sendAudio(uint32_t, QByteArray) override {}
  void waitFor(int64_t frames) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return frames_ >= frames; });
  }
  void close() { file_->close(); }

 private:
  std::shared_ptr<FlvFileSink> file_;
  std::mutex lock_;
  std::condition_variable changed_;
  int64_t frames_ = 0;
};

// CPU seconds of encoding `frames` pictures, from making the encoder to its end.
double runOurs(const LiveEncoderSettings& s, const std::vector<PixelBufferRef>& pictures, int frames,
               const QString& path) {
  FakeMediaClock clock;
  const double cpu0 = cpuSeconds(RUSAGE_SELF);
  auto sink = std::make_shared<CountingSink>(path);
  auto encoder = LiveEncoder::create({s});
  if (!encoder->start({{sink}}, nullptr)) return -1;
  for (int i = 0; i < frames; ++i) {
    // A few pictures in flight, as a steady source keeps them.
    sink->waitFor(i - 3);
    encoder->pushVideo(pictures[i % pictures.size()], clock.now());
    clock.advance(1.0 / s.fps);
  }
  encoder->close();
  sink->close();
  return cpuSeconds(RUSAGE_SELF) - cpu0;
}

QStringList toolArguments(const LiveEncoderSettings& s, int sourceWidth, int sourceHeight, int frames,
                          const QString& raw, const QString& out) {
  const QString k = QString::number(s.videoKbps) + "k";
  const QString buffer = QString::number(s.videoKbps / 2) + "k";
  const QString filters = QStringLiteral("loop=loop=-1:size=%1:start=0,scale=%2:%3:flags=area:threads=%4:"
                                         "out_color_matrix=bt709:out_range=tv,format=nv12")
                              .arg(kPictures)
                              .arg(s.width)
                              .arg(s.height)
                              .arg(BandWorkers::availableCores());
  return {"-hide_banner", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
          "-s", QStringLiteral("%1x%2").arg(sourceWidth).arg(sourceHeight), "-r", QString::number(s.fps),
          "-i", raw, "-vf", filters, "-frames:v", QString::number(frames),
          "-c:v", "libx264", "-preset", LiveEncoder::presetFor(s), "-tune", "zerolatency", "-profile:v", "high",
          "-bf", "0", "-g", QString::number(2 * s.fps), "-b:v", k, "-maxrate", k, "-bufsize", buffer,
          "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-f", "flv", out};
}

double runTool(const QStringList& args) {
  QProcess tool;
  const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
  tool.start("ffmpeg", args);
  if (!tool.waitForStarted(10000) || !tool.waitForFinished(600000) || tool.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg: %s\n", tool.readAllStandardError().constData());
    return -1;
  }
  return cpuSeconds(RUSAGE_CHILDREN) - cpu0;
}

struct Case {
  int sourceWidth, sourceHeight;
  LiveEncoderSettings rendition;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(60, atoi(argv[1])) : 300;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
  const int shortRun = 30;
  QTemporaryDir dir;
  const Case cases[] = {
      {1920, 1080, {1920, 1080, 30, 6000, 160}},
      {1280, 720, {1280, 720, 30, 3000, 160}},
      {1080, 1920, {1080, 1920, 30, 6000, 160}},
      {2560, 1440, {2560, 1440, 30, 9000, 160}},
      {2560, 1440, {1280, 720, 30, 2500, 160}},  // the self-test's reduction
  };
  std::printf("load %s on %d cores; %d frames minus %d, %d interleaved rounds, medians\n",
              qPrintable(loadAverage()), BandWorkers::availableCores(), frames, shortRun, rounds);
  std::printf("%-16s %-9s | %10s %10s | %s\n", "picture→rendition", "preset", "ours ms", "ffmpeg ms",
              "ratio (ours/ffmpeg, CPU per frame)");
  for (const Case& c : cases) {
    const LiveEncoderSettings& s = c.rendition;
    const auto pictures = makePictures(c.sourceWidth, c.sourceHeight);
    const QString raw = dir.filePath("pictures.bgra");
    {
      QFile f(raw);
      if (!f.open(QIODevice::WriteOnly)) return 1;
      for (const PixelBufferRef& p : pictures)
        for (int y = 0; y < p->height(); ++y) f.write(reinterpret_cast<const char*>(p->row(y)), p->width() * 4);
    }
    const QString tag = QStringLiteral("%1x%2→%3").arg(c.sourceWidth).arg(c.sourceHeight).arg(s.label());
    const auto argsFor = [&](int n) { return toolArguments(s, c.sourceWidth, c.sourceHeight, n, raw, dir.filePath("tool.flv")); };
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
      const auto oursPerFrame = [&] {
        const double a = runOurs(s, pictures, shortRun, dir.filePath("ours.flv"));
        const double b = runOurs(s, pictures, frames, dir.filePath("ours.flv"));
        ours.push_back(1000 * (b - a) / (frames - shortRun));
      };
      const auto theirsPerFrame = [&] {
        const double a = runTool(argsFor(shortRun));
        const double b = runTool(argsFor(frames));
        if (a >= 0 && b >= 0) theirs.push_back(1000 * (b - a) / (frames - shortRun));
      };
      if (round % 2 == 0) {
        oursPerFrame();
        theirsPerFrame();
      } else {
        theirsPerFrame();
        oursPerFrame();
      }
      std::printf("  %s round %d: ours %.2f ms, ffmpeg %.2f ms\n", qPrintable(tag), round + 1, ours.back(),
                  theirs.empty() ? 0.0 : theirs.back());
    }
    const double a = median(ours), b = median(theirs);
    std::printf("%-16s %-9s | %10.2f %10.2f | %.2f\n", qPrintable(tag), qPrintable(LiveEncoder::presetFor(s)), a, b,
                b > 0 ? a / b : 0.0);
    std::printf("  ffmpeg %s\n", qPrintable(argsFor(frames).join(' ')));
    std::fflush(stdout);
    QFile::remove(raw);
  }
  std::printf("load after: %s\n", qPrintable(loadAverage()));
  return 0;
}
