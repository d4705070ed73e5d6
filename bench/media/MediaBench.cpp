// Moving media and the glow: GIF decoding, live 1080p30 video decoding (CPU
// and frames decoded ahead), exact seeking, and both glow computations.

#include "platform/media/tests/MediaTestFiles.h"
#include "studio/ambient/AmbientGlow.h"
#include "engine/animated/AnimatedMedia.h"
#include "engine/animated/AnimatedVideo.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include <algorithm>

using namespace pellavo;

namespace {

// The test files are made with ffmpeg in a temporary folder, and each part then works through the
// path of its file. GIF decoding and the glow are reported as the best of several runs. Live video
// is instead paced like a renderer and set against the CPU time of the process, and exact reading
// is timed as steps forward and jumps back. The live and exact parts each have an AnimatedMedia of
// their own, so neither starts with what the other has opened.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User and system time of all threads together, so decoding on several threads can come to more
  // than 100 % of one core.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool ffmpeg(const QStringList& args) {
  QStringList all{"-v", "error", "-y"};
  all += args;
  return mediatest::runTool("ffmpeg", all, nullptr, 600000).has_value();
}

template <class F>
double bestMs(int runs, F&& work) {
  // The fastest run is the one least disturbed by other work on the machine. The start value only
  // has to be larger than any real time.
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const double start = nowSeconds();
    work();
    best = std::min(best, (nowSeconds() - start) * 1000);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;

  for (const auto& [count, side] : {std::pair{300, 1000}, std::pair{120, 400}}) {
    const QString path = dir.filePath(QStringLiteral("g%1.gif").arg(side));
    if (!ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=s=%1x%1:r=30").arg(side), "-frames:v",
                 QString::number(count), path})) {
      std::fprintf(stderr, "ffmpeg failed\n");
      return 1;
    }
    size_t frames = 0;
    const double ms = bestMs(3, [&] { frames = AnimatedMedia::decodeGIF(path)->frames.size(); });
    std::printf("GIF %d × %d²: decode %.0f ms, %zu frames kept\n", count, side, ms, frames);
  }

  const QString clip = dir.filePath("clip.mp4");
  if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30", "-t", "8", "-c:v", "libx264", "-preset", "veryfast",
               "-b:v", "8M", "-g", "30", "-pix_fmt", "yuv420p", clip})) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return 1;
  }

  // Live: a renderer asking 30 times a second for 6 s.
  {
    AnimatedMedia media;
    media.frame(clip, false, 0);
    // The first request and this pause lie outside the measurement, so that opening the clip does
    // not count as steady decoding.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu0 = cpuSeconds(), wall0 = nowSeconds();
    int shown = 0, asks = 0;
    double aheadSum = 0;
    std::vector<double> took;
    // 180 requests at 30 a second end just before 6 s, inside the 8 s clip, so its end is never
    // reached.
    for (int i = 0; i < 180; ++i) {
      const double t = i / 30.0;
      const double before = nowSeconds();
      if (media.frame(clip, false, t)) ++shown;
      took.push_back((nowSeconds() - before) * 1000);
      ++asks;
      aheadSum += double(media.liveVideo(clip)->readyCount());
      // Each deadline is counted from wall0 and not from the last wake-up, so late wake-ups do not
      // add up. This works because nowSeconds() reads the same steady clock.
      std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wall0 + t + 1 / 30.0))));
    }
    const double cpu = cpuSeconds() - cpu0, wall = nowSeconds() - wall0;
    std::sort(took.begin(), took.end());
    std::printf("live 1080p30 H.264 (%s): decode CPU %.0f %% of one core, %.1f frames ahead on average, "
                "%d/%d requests with a picture, requests take %.3f ms (median), %.3f ms (99th percentile)\n",
                VideoSwitches::current().yuv ? "NV12" : "BGRA", 100 * cpu / wall, aheadSum / asks, shown, asks, took[took.size() / 2], took[took.size() * 99 / 100]);
  }

  // Exact: frame after frame, then jumps back (the reader restarts at the
  // key frame before; one a second here, as cameras and phones write).
  {
    AnimatedMedia media;
    media.frame(clip, true, 0);
    const double start = nowSeconds();
    // The times run from 2.03 s to 4 s in steps of one frame, and the total is shared among the 60
    // requests.
    for (int i = 1; i <= 60; ++i) media.frame(clip, true, 2 + i / 30.0);
    const double stepMs = (nowSeconds() - start) * 1000 / 60;
    double backMs = 0;
    for (double t : {7.5, 1.0, 6.0, 0.5}) {
      // Going to 7.9 s first, untimed, makes each timed request a jump back. The slowest of the
      // four is reported.
      media.frame(clip, true, 7.9);
      const double s = nowSeconds();
      media.frame(clip, true, t);
      backMs = std::max(backMs, (nowSeconds() - s) * 1000);
    }
    std::printf("exact 1080p: %.1f ms per next frame, seek back up to %.0f ms\n", stepMs, backMs);
  }

  PixelBufferRef frame = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      uint8_t* p = frame->row(y) + 4 * x;
      // The divisors keep the ramps within a byte without wrapping: the largest values are 1919 /
      // 8 = 239, 1079 / 5 = 215 and 2998 / 12 = 249.
      p[0] = uint8_t(x / 8);
      p[1] = uint8_t(y / 5);
      p[2] = uint8_t((x + y) / 12);
      p[3] = 255;
    }
  frame->setOpaque(true);
  // Scaled once outside the timing, so that the last figure covers only the glow from a snapshot
  // that already exists.
  const PixelBufferRef small = AmbientGlow::scaleBuffer(frame);
  std::printf("glow from 1080p: scale %.2f ms, processor %.2f ms, picture graph %.2f ms; from the 48 × 27 snapshot %.2f ms\n",
              bestMs(20, [&] { AmbientGlow::scaleBuffer(frame); }),
              bestMs(20, [&] { AmbientGlow::glowFromBuffer(frame, true); }),
              bestMs(20, [&] { AmbientGlow::render(frame, true); }),
              bestMs(20, [&] { AmbientGlow::glowFromBytes(small->plane(0), 48, 27, small->bytesPerRow(0)); }));
  return 0;
}
