// A network camera feed's cost: decoding a 1080p30 H.264 transport stream and
// converting it to BGRA pictures in a frame store, on 2 codec threads. Prints
// the CPU time per second of video, as a percentage of one core.

#include "platform/media/tests/MediaTestFiles.h"
#include "sources/feeds/TSDemuxer.h"
#include "sources/feeds/VideoDecoder.h"
#include "engine/frames/FrameStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace pellavo;

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = 10;
  QTemporaryDir dir;
  const QString path = dir.filePath("feed.ts");
  // A camera-like stream: 8 Mbit/s, a key frame every second, no B-frames.
  if (!mediatest::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t",
                                     QString::number(seconds), "-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M",
                                     "-g", "30", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "mpegts", "-y", path},
                          nullptr, 300000)) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return 1;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 1;
  const QByteArray ts = file.readAll();

  std::vector<std::pair<QByteArray, std::optional<int64_t>>> units;
  TSDemuxer demuxer;
  demuxer.onVideo = [&](const QByteArray& b, std::optional<int64_t> pts, FeedCodec) { units.push_back({b, pts}); };
  demuxer.feed(ts);

  FrameStore store;
  VideoDecoder decoder("gopro", store, 2);
  const double cpu0 = cpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  for (const auto& [bytes, pts] : units) decoder.decode(bytes, pts, FeedCodec::h264);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const double cpu = cpuSeconds() - cpu0;
  const double video = units.size() / 30.0;
  std::printf("feed decode+BGRA 1080p30 H.264, 2 threads: %zu access units, %lld pictures\n", units.size(),
              static_cast<long long>(decoder.frameCount()));
  std::printf("  wall %.2f s for %.2f s of video (%.1fx real time)\n", wall, video, video / wall);
  std::printf("  CPU %.2f s: %.1f %% of one core per stream\n", cpu, 100.0 * cpu / video);
  return 0;
}
