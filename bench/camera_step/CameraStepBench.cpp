// A 1080p30 camera with backdrop blur and the full colour look, on the real
// clock, as the studio draws it: the camera sends a new picture every frame
// from a thread of its own, the person matte segments it on its own queue at
// its automatic level, and the drawing tick refines the newest mask and blurs
// the backdrop once per new mask (the renderer keeps the matte of one picture
// and mask), and applies the look, in low power when the engine's rule says
// so. Prints, every five seconds and at the end, the frames held per second
// against 30, the tick's time against the 33.3 ms budget, the segmentation
// level and the look's mode; at the end also each step's time over the last
// 10 s beside the CPU time the drawing thread itself spent in it (the rest of
// the step's work is its band workers', and a step whose time is well above
// its own thread's CPU waited for them).
//
//   camera_step_bench [--seconds N] [--cores N] [--busy N] [--without-yield]
//   (--cores pins the process to the first N cores it may use; --busy runs N
//   threads that only spin at the drawing's priority beside it, as an encoder's
//   would; --without-yield keeps the ticks from the analyses, so they never
//   wait for the drawing; the levels need the converted models of
//   scripts/setup-models.sh)

#include "bench/BenchPictures.h"
#include "bench/BenchFigures.h"
#include "platform/DrawingTicks.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/vision/VisionCompute.h"
#include "vision/looks/Look.h"
#include "vision/matte/MatteOps.h"
#include "vision/matte/PersonMatte.h"
#include "engine/compositor/LowPowerRule.h"

#include <QImage>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

using namespace pellavo;

namespace {

constexpr int kFps = 30;
constexpr double kBudgetMs = 1000.0 / kFps;

// A new camera picture for frame n: the fixture with a moving band, so every
// frame is a fresh buffer with fresh content, as a live camera delivers.
PixelBufferRef cameraFrame(const PixelBuffer& still, int64_t n) {
  auto b = PixelBuffer::make(still.width(), still.height(), PixelFormat::bgra);
  for (int y = 0; y < still.height(); ++y) std::memcpy(b->row(y), still.row(y), static_cast<size_t>(still.width()) * 4);
  const int band = static_cast<int>((n * 7) % still.height());
  for (int y = band; y < std::min(band + 6, still.height()); ++y) {
    uint8_t* row = b->row(y);
    for (int x = 0; x < still.width() * 4; x += 4) row[x] = static_cast<uint8_t>(row[x] ^ 0x10);
  }
  b->setOpaque(true);
  return b;
}

Look fullLook() {
  Look look;
  look.id = QStringLiteral("kit:bench/camera-look");
  look.grade = [](LookRGB c) { return LookRGB{c[0] * 1.1f, c[1] * c[1], c[2] * 0.8f + 0.05f}; };
  look.grain = 0.4f, look.vignette = 0.4f, look.halation = 0.5f, look.bloom = 0.4f, look.skin = 0.5f;
  look.weave = 0.5f, look.flicker = 0.3f;
  return look;
}

void pinToCores(int cores) {
  cpu_set_t allowed;
  if (cores <= 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < cores; ++c)
    if (CPU_ISSET(c, &allowed)) CPU_SET(c, &chosen), ++taken;
  sched_setaffinity(0, sizeof chosen, &chosen);
}

int usableCores() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One step of the tick: its wall time and the drawing thread's own CPU time.
struct Step {
  std::vector<double> wall, own;
  void add(double wallSeconds, double ownSeconds) {
    wall.push_back(wallSeconds * 1000);
    own.push_back(ownSeconds * 1000);
  }
  void print(const char* name) const {
    if (wall.empty()) return;
    std::printf("  %-24s %5.1f / %5.1f ms (p50 / p99), the drawing thread's own CPU %5.1f ms (p50), n=%zu\n", name,
                percentile(wall, 0.5), percentile(wall, 0.99), percentile(own, 0.5), wall.size());
  }
};

double loadAverage() {
  double l[1] = {0};
  return getloadavg(l, 1) == 1 ? l[0] : -1;
}

struct Window {
  int ticks = 0;
  std::vector<double> ms;
  int lowPowerTicks = 0;
};

const char* levelName(std::optional<std::pair<matte::Level, double>> s) {
  if (!s) return "none yet";
  switch (s->first) {
    case matte::Level::fast: return "fast";
    case matte::Level::balanced: return "balanced";
    case matte::Level::best: return "best";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 40;
  int cores = 0;
  int busyThreads = 0;
  bool yieldToDrawing = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--without-yield") == 0) yieldToDrawing = false;
    if (i + 1 >= argc) continue;
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(6.0, std::atof(argv[i + 1]));
    if (std::strcmp(argv[i], "--cores") == 0) cores = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--busy") == 0) busyThreads = std::max(0, std::atoi(argv[i + 1]));
  }
  // Pinned before any worker thread starts, so every pool sizes itself to it.
  pinToCores(cores);
  // As the studio starts them: below the drawing, before any analysis.
  startAnalysisWorkers();
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  if (portrait.isNull()) return std::fprintf(stderr, "no fixture\n"), 1;
  const PixelBufferRef still = opaqueBufferOf(portrait.scaled(1920, 1080));

  std::mutex cameraLock;
  FrameStore::Frame camera;
  auto service = std::make_shared<matte::PersonMatte>([&](const QString&) -> std::optional<FrameStore::Frame> {
    std::lock_guard<std::mutex> guard(cameraLock);
    if (!camera.buffer) return std::nullopt;
    return camera;
  });
  const PictureRenderer renderer(WorkingSpace::srgb);
  auto out = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  const Look look = fullLook();
  const QString source = QStringLiteral("camera");
  matte::Options options;  // quality auto: the level follows the measured time

  const double start = MediaClock::now();
  const double cpuAtStart = processCpuSeconds();
  LowPowerRule rule(start);
  std::printf("camera step 1080p%d: backdrop blur + full look, %d cores, %d busy threads, analyses %s, load "
              "average %.2f at start\n",
              kFps, usableCores(), busyThreads, yieldToDrawing ? "yield to the drawing" : "never wait",
              loadAverage());
  std::printf("budget %.1f ms a frame; levels: segmentation auto (starts at best), look full until low power\n",
              kBudgetMs);

  // The camera delivers on a thread of its own, as a capture device's
  // callback does in the studio: every 1/30 s a new picture, whether or not
  // the tick before has ended. Its copying then costs the machine's cores
  // but not the tick's slot.
  {
    std::lock_guard<std::mutex> guard(cameraLock);
    camera = {cameraFrame(*still, 0), start};
  }
  std::atomic<bool> stopped{false};
  std::vector<std::thread> busy;
  for (int i = 0; i < busyThreads; ++i)
    busy.emplace_back([&] {
      volatile uint64_t spin = 0;
      while (!stopped.load(std::memory_order_relaxed)) spin = spin + 1;
    });
  DrawingTicks& drawing = DrawingTicks::shared();
  std::thread delivery([&] {
    for (int64_t n = 1; !stopped.load(); ++n) {
      const double at = start + static_cast<double>(n) / kFps;
      const double now = MediaClock::now();
      if (now < at) std::this_thread::sleep_for(std::chrono::duration<double>(at - now));
      PixelBufferRef delivered = cameraFrame(*still, n);
      std::lock_guard<std::mutex> guard(cameraLock);
      camera = {std::move(delivered), MediaClock::now()};
    }
  });

  Window window, last10;
  Step refineStep, backdropStep, lookStep;
  std::vector<double> all;
  double windowStart = start;
  int64_t slot = 0;
  int64_t missedSlots = 0;
  int64_t masked = 0;
  int64_t matteRenders = 0;
  auto matted = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  PixelBufferRef mattedFrame, mattedMask;
  while (true) {
    const double tickAt = start + static_cast<double>(slot) / kFps;
    const double now0 = MediaClock::now();
    if (now0 < tickAt) std::this_thread::sleep_for(std::chrono::duration<double>(tickAt - now0));
    if (MediaClock::now() - start >= seconds) break;
    const double t0 = MediaClock::now();
    if (yieldToDrawing) drawing.began();
    PixelBufferRef newest;
    {
      std::lock_guard<std::mutex> guard(cameraLock);
      newest = camera.buffer;
    }
    const bool lowPower = rule.lowPower();
    service->lowPower = lowPower;
    Picture picture = Picture::fromBuffer(newest);
    if (auto r = service->mask(source, options)) {
      // As the scene renderer does: the matte of one picture and mask is
      // rendered once into a buffer of its own and reused until either changes.
      if (r->frame != mattedFrame || r->mask != mattedMask) {
        const double w0 = MediaClock::now(), c0 = threadCpuSeconds();
        if (auto alpha = matte::refineMask(r->mask, r->frame, r->refined, r->region)) {
          const double w1 = MediaClock::now(), c1 = threadCpuSeconds();
          renderer.render(matte::blurBackdrop(Picture::fromBuffer(r->frame), *alpha), *matted);
          mattedFrame = r->frame, mattedMask = r->mask;
          ++matteRenders;
          if (w0 - start > seconds - 10) {
            refineStep.add(w1 - w0, c1 - c0);
            backdropStep.add(MediaClock::now() - w1, threadCpuSeconds() - c1);
          }
        }
      }
      if (r->frame == mattedFrame && r->mask == mattedMask) {
        picture = Picture::fromBuffer(matted);
        ++masked;
      }
    }
    const double l0 = MediaClock::now(), lc0 = threadCpuSeconds();
    picture = Look::apply(picture, look, lowPower, 1, t0 - start);
    renderer.render(picture, *out);
    const double t1 = MediaClock::now();
    if (l0 - start > seconds - 10) lookStep.add(t1 - l0, threadCpuSeconds() - lc0);
    const double ms = (t1 - t0) * 1000;
    rule.judge(t1, ms, kFps);
    window.ticks += 1;
    window.ms.push_back(ms);
    window.lowPowerTicks += lowPower ? 1 : 0;
    if (t1 - start > seconds - 10) {
      last10.ticks += 1;
      last10.ms.push_back(ms);
      last10.lowPowerTicks += lowPower ? 1 : 0;
    }
    all.push_back(ms);
    // A late tick takes the next free slot of the grid: the slots it ran
    // over are frames the program did not hold.
    const int64_t next = std::max(slot + 1, static_cast<int64_t>((t1 - start) * kFps) + 1);
    missedSlots += next - slot - 1;
    if (yieldToDrawing) drawing.ended(next - slot - 1);
    slot = next;
    if (t1 - windowStart >= 5) {
      std::printf(
          "  %5.1f s: %4.1f fps held, tick p50 %.1f ms p99 %.1f ms, segmentation %s (%.1f ms), look %s, analyses %s\n",
          t1 - start, window.ticks / (t1 - windowStart), percentile(window.ms, 0.5), percentile(window.ms, 0.99),
          levelName(service->status(source)), service->averageMs,
          window.lowPowerTicks * 2 > window.ticks ? "low power" : "full",
          drawing.armed() ? "yield" : "do not wait");
      std::fflush(stdout);
      window = Window{};
      windowStart = t1;
    }
  }
  stopped = true;
  delivery.join();
  for (auto& t : busy) t.join();
  const double cpuSeconds = processCpuSeconds() - cpuAtStart;
  const double wallSeconds = MediaClock::now() - start;
  service->drain();
  const auto status = service->status(source);
  std::printf("over the last 10 s: %.1f fps held of %d, tick p50 %.1f ms p99 %.1f ms against %.1f ms (%.2fx)\n",
              last10.ticks / 10.0, kFps, percentile(last10.ms, 0.5), percentile(last10.ms, 0.99), kBudgetMs,
              percentile(last10.ms, 0.5) / kBudgetMs);
  std::printf("levels chosen: segmentation %s (%.1f ms a picture), look %s\n", levelName(status),
              status ? status->second : 0.0, last10.lowPowerTicks * 2 > last10.ticks ? "low power" : "full");
  const DrawingTicks::Yields yields = drawing.yields();
  std::printf("analysis jobs that waited for a tick: %lld, %.1f ms on average\n",
              static_cast<long long>(yields.jobs), yields.jobs ? yields.seconds * 1000 / yields.jobs : 0.0);
  std::printf("steps over the last 10 s:\n");
  refineStep.print("mask refinement");
  backdropStep.print("blurred backdrop");
  lookStep.print("look and program picture");
  std::printf(
      "whole run: %zu ticks, %lld frame slots missed, %lld ticks with a mask (%.1f %%), %lld mattes drawn, load "
      "average %.2f at end\n",
      all.size(), static_cast<long long>(missedSlots), static_cast<long long>(masked),
      100.0 * static_cast<double>(masked) / static_cast<double>(std::max<size_t>(all.size(), 1)),
      static_cast<long long>(matteRenders), loadAverage());
  // On a machine that others load the wall figures above include the wait
  // for a core; the CPU time of all threads tells the work itself.
  std::printf("cpu time of all threads: %.1f ms a tick, %.2f cores busy over the run\n",
              cpuSeconds * 1000 / std::max<size_t>(all.size(), 1), cpuSeconds / std::max(wallSeconds, 1e-9));
  return 0;
}
