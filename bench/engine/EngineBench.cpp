// The frame engine on the real clock: for each case it runs the engine's own
// thread for N seconds on a ten-layer fixture scene fed with changing camera
// pictures, and prints the delivered rate against the target, the intervals
// between delivered frames, late ticks, skipped frames, the running stage
// averages, the engine's busy time per tick, CPU use and peak memory.
//
//   engine_bench [--seconds N] [--quick] [--takes] [--plan] [--only TEXT]
//
// --plan figures include the GL backend of the quad renderer (its own GL
// context, read-back included); PELLAVO_RENDERER=gl runs the engine cases on
// the GL path.
//
// --only runs the cases whose name (with its thread count, "2 threads 1080p30
// program") contains TEXT, without the plan figures.
//
// Each case is pinned to as many cores as it has threads (sched_setaffinity),
// so "2 threads" means the whole process on two cores.

#include "bench/BenchFigures.h"
#include "platform/MediaClock.h"
#include "platform/gpu/GlDevice.h"
#include "platform/picture/BandWorkers.h"
#include "engine/compositor/Compositor.h"
#include "engine/compositor/GlQuadRenderer.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/renderer/tools/FixtureSources.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace pellavo;

namespace {

using Clock = std::chrono::steady_clock;

class NoActivity final : public ProcessActivity {
 public:
  void begin(Level, const QString&) override {}
  void end() override {}
};

// Ten layers: two cameras (one full screen, one rounded picture-in-picture
// with a border), a screen capture, a still, and six overlays.
StudioScene tenLayers(const QString& stillPath) {
  Layer pip = fixtureCamera("test.bars", {0.68, 0.55, 0.28, 0.30});
  pip.cornerRadius = 28;
  pip.borderWidth = 6;
  Layer screen = fixtureCamera("test.grid", {0.03, 0.05, 0.40, 0.40});
  screen.cornerRadius = 12;
  Layer logo = fixtureStill(stillPath, {0.86, 0.04, 0.10, 0.10});
  return fixtureScene("ten layers", {fixtureCamera("test.bars", {0, 0, 1, 1}), screen, pip, logo,
                              fixtureShape("strip", {0, 0.92, 1, 0.08}, {0, 0, 0, 0.6}),
                              fixtureShape("bar", {0.05, 0.74, 0.55, 0.13}, {0.08, 0.10, 0.22, 0.92}, 18),
                              fixtureShape("accent", {0.05, 0.74, 0.012, 0.13}, {0.95, 0.25, 0.25, 1}),
                              fixtureShape("dot", {0.95, 0.93, 0.02, 0.035}, {0.9, 0.1, 0.1, 1}),
                              fixtureShape("veil", {0.66, 0.52, 0.32, 0.36}, {1, 1, 1, 0.08}, 30),
                              fixtureShape("line", {0.075, 0.835, 0.30, 0.006}, {1, 1, 1, 0.85}, 3)});
}

struct Case {
  const char* name;
  int width, height, fps;
  bool auxiliary;  // preview + thumbnails
  int threads;
  // A take on the program: a fade that runs through the whole case (every
  // frame mixes two scenes), or a cut from another scene.
  enum class Take { none, fade, cut } take = Take::none;
};

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void pin(int cores) {
  cpu_set_t all;
  CPU_ZERO(&all);
  static cpu_set_t original = [] {
    cpu_set_t s;
    sched_getaffinity(0, sizeof s, &s);
    return s;
  }();
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < cores; ++c)
    if (CPU_ISSET(c, &original)) {
      CPU_SET(c, &all);
      ++taken;
    }
  sched_setaffinity(0, sizeof all, &all);
}

void run(const Case& c, double seconds, const StudioScene& program, const std::vector<StudioScene>& thumbs,
         const StudioScene& other) {
  pin(c.threads);
  FrameStore store;
  Compositor::Options o;
  o.store = &store;
  o.activity = std::make_unique<NoActivity>();
  o.encoders = [] { return ProgramEncoders{}; };
  o.fps = [fps = c.fps] { return fps; };
  o.log = [](const QString&) {};
  o.threads = c.threads;
  o.perf = true;
  o.programWidth = c.width;
  o.programHeight = c.height;
  Compositor engine(std::move(o));
  CompositorState s;
  s.program = program;
  s.renderPreview = c.auxiliary;
  if (c.take != Case::Take::none) {
    s.previous = other;
    s.transition = c.take == Case::Take::fade ? TransitionKind::fade : TransitionKind::cut;
    s.duration = 1e6;
    s.takeStarted = MediaClock::now();
  }
  if (c.auxiliary) {
    s.preview = thumbs.front();
    s.thumbnails = thumbs;
  }
  engine.setState(s);

  std::mutex lock;
  std::vector<double> arrivals;
  engine.subscribe("bench", [&](const ProgramFrame&) {
    std::lock_guard guard(lock);
    arrivals.push_back(std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
  });
  // Cameras change every frame, as live ones do.
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    std::vector<PixelBufferRef> bars, grid;
    for (int i = 0; i < 3; ++i) {
      bars.push_back(fixtureSourcePicture(QStringLiteral("test.bars")));
      grid.push_back(fixtureSourcePicture(QStringLiteral("test.grid")));
    }
    int turn = 0;
    while (feeding) {
      store.put(bars[turn % 3], QStringLiteral("test.bars"));
      store.put(grid[turn % 3], QStringLiteral("test.grid"));
      ++turn;
      std::this_thread::sleep_for(std::chrono::milliseconds(1000 / c.fps));
    }
  });

  engine.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // warm-up: caches and pools fill
  const auto before = engine.counters();
  {
    std::lock_guard guard(lock);
    arrivals.clear();
  }
  const double cpu0 = cpuSeconds();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = cpuSeconds() - cpu0;
  const auto after = engine.counters();
  engine.stop();
  engine.unsubscribe("bench");
  feeding = false;
  feeder.join();

  std::vector<double> intervals;
  {
    std::lock_guard guard(lock);
    for (size_t i = 1; i < arrivals.size(); ++i) intervals.push_back((arrivals[i] - arrivals[i - 1]) * 1000);
  }
  const double delivered = double(intervals.size()) / wall;
  const int64_t ticks = after.ticks - before.ticks;
  const double busyMs = ticks > 0 ? (after.busySeconds - before.busySeconds) * 1000 / ticks : 0;
  const auto& r = engine.perf().recent;
  std::printf("%-32s %5.1f/%-2d %6.1f %6.1f %6.1f %5lld %5lld %6.1f %4.0f%%  %5.1f %5.1f %5.1f %5.1f  %5.0f%% %6ld\n",
              c.name, delivered, c.fps, percentile(intervals, 0.5), percentile(intervals, 0.99),
              intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()),
              static_cast<long long>(after.lateTicks - before.lateTicks),
              static_cast<long long>(after.programSkipped - before.programSkipped), busyMs,
              busyMs * c.fps / 10.0, r[0], r[1], r[4], r[3], 100 * cpu / wall, peakKiB() / 1024);
  std::fflush(stdout);
}

// The GL device for the GL column, made once; none without EGL.
GlDevice* glDevice() {
  static const std::shared_ptr<GlDevice> device = [] {
    auto made = GlDevice::create();
    return made ? std::move(*made) : nullptr;
  }();
  return device.get();
}

// Median milliseconds of the GL backend drawing `plan` (read back included),
// or a negative number when it could not.
double glPlanMs(const QuadPlan& plan, PixelBuffer& target, int runs) {
  GlDevice* device = glDevice();
  if (!device) return -1;
  std::vector<double> ms;
  for (int i = 0; i < runs + 2; ++i) {
    const auto t0 = Clock::now();
    if (!GlQuadRenderer::draw(*device, plan, target, 1920, 1080, std::chrono::seconds(60))) return -1;
    if (i >= 2) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return percentile(ms, 0.5);
}

// The quad plan of the fixture scene and the time to draw it, alone.
void planFigures(const StudioScene& scene, int threads) {
  pin(threads);
  FrameStore store;
  putFixtureSources(scene, store);
  SceneRenderer renderer{RendererServices{.frames = &store}};
  renderer.wantsPlan = true;
  renderer.lazyCI = true;
  for (int i = 0; i < 3; ++i) renderer.render(scene, false, 1920, 1080, 100 + i / 30.0);
  if (!renderer.lastPlan) {
    std::printf("plan: none for this scene\n");
    return;
  }
  const QuadPlan plan = *renderer.lastPlan;
  const char* kinds[] = {"solid", "resident", "buffer"};
  for (const Quad& q : plan.quads) {
    const RectF area = q.place.mapRect(RectF(0, 0, q.width, q.height)).intersected(q.clip);
    std::printf("  quad %-8s %5.0fx%-5.0f source %4.0fx%-4.0f%s%s\n", kinds[q.source.index()], area.width(),
                area.height(), q.width, q.height, q.mask ? " masked" : "", q.motion.isIdentity() ? "" : " moving");
  }
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  std::vector<double> ms;
  for (int i = 0; i < 15; ++i) {
    const auto t0 = Clock::now();
    QuadRenderer::draw(plan, *target, 1920, 1080, BandWorkers::forThreads(threads));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("plan of %zu quads at 1080p on %d thread(s): median %.1f ms", plan.quads.size(), threads,
              percentile(ms, 0.5));
  for (const Quad& q : plan.quads) {
    std::vector<double> one;
    for (int i = 0; i < 7; ++i) {
      const auto t0 = Clock::now();
      QuadRenderer::draw(QuadPlan{{q}}, *target, 1920, 1080, BandWorkers::forThreads(threads));
      one.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::printf(" · %.1f", percentile(one, 0.5));
  }
  std::printf(" ms alone\n");
  // The GL figures run where the rasteriser may use every core it is given.
  if (threads == 8) {
    GlDevice* device = glDevice();
    std::printf("plan of %zu quads at 1080p on GL (%s): median %.1f ms\n", plan.quads.size(),
                device ? device->info().renderer.toUtf8().constData() : "no context", glPlanMs(plan, *target, 15));
  }
}

// A 4:2:0 camera quad alone: at its own size and scaled up from 720p.
void yuvFigures(int threads) {
  pin(threads);
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  const ColorTags tags{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709};
  for (auto [w, h] : {std::pair{1920, 1080}, {1280, 720}}) {
    auto camera = PixelBuffer::make(w, h, PixelFormat::nv12Video, tags);
    for (int p = 0; p < 2; ++p)
      for (int y = 0; y < camera->planeHeight(p); ++y)
        for (int x = 0; x < camera->planeRowBytes(p); ++x)
          camera->plane(p)[y * camera->bytesPerRow(p) + x] = static_cast<uint8_t>(16 + (x * 7 + y * 3) % 200);
    Quad q;
    q.source = Quad::Buffer{camera};
    q.width = w;
    q.height = h;
    q.place = AffineTransform::scale(1920.0 / w, 1080.0 / h);
    q.clip = RectF(0, 0, 1920, 1080);
    std::vector<double> ms;
    for (int i = 0; i < 9; ++i) {
      const auto t0 = Clock::now();
      QuadRenderer::draw(QuadPlan{{q}}, *target, 1920, 1080, BandWorkers::forThreads(threads));
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::printf("4:2:0 camera %dx%d full screen at 1080p on %d thread(s): median %.1f ms", w, h, threads,
                percentile(ms, 0.5));
    if (threads == 8) std::printf(", on GL %.1f ms", glPlanMs(QuadPlan{{q}}, *target, 9));
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = 5;
  bool quick = false;
  bool plan = false;
  bool takesOnly = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::max(1.0, std::atof(argv[++i]));
    if (a == "--quick") quick = true;
    if (a == "--plan") plan = true;
    if (a == "--takes") takesOnly = true;
    if (a == "--only" && i + 1 < argc) only = argv[++i];
  }
  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  std::printf("engine_bench: %.0f s per case, load average %s, %d cores available\n", seconds, load.c_str(),
              BandWorkers::availableCores());

  const QString stillPath = QDir::tempPath() + QStringLiteral("/engine-bench-still.png");
  QImage image(480, 270, QImage::Format_RGB32);
  for (int y = 0; y < 270; ++y)
    for (int x = 0; x < 480; ++x) image.setPixel(x, y, qRgb(40 + y / 2, 90 + x / 5, 200 - y / 3));
  image.save(stillPath);
  const StudioScene program = tenLayers(stillPath);
  std::vector<StudioScene> thumbs;
  for (int i = 0; i < 8; ++i) {
    StudioScene t = tenLayers(stillPath);
    t.id = QUuid::createUuid();
    t.layers.resize(3 + i % 5);
    thumbs.push_back(t);
  }

  StudioScene other = tenLayers(stillPath);
  other.id = QUuid::createUuid();
  if (!takesOnly && only.empty()) {
    for (int threads : {1, 2, 8}) planFigures(program, threads);
    for (int threads : {1, 8}) yuvFigures(threads);
  }
  if (plan) return 0;
  std::printf("%-32s %8s %6s %6s %6s %5s %5s %6s %5s  %5s %5s %5s %5s  %6s %6s\n", "case", "fps", "p50", "p99",
              "max", "late", "skip", "busy", "frame", "prog", "vcam", "prev", "thumb", "cpu", "peakMB");
  std::vector<Case> cases;
  cases.push_back({"1080p30 program, fade", 1920, 1080, 30, false, 2, Case::Take::fade});
  cases.push_back({"1080p30 program, cut", 1920, 1080, 30, false, 2, Case::Take::cut});
  for (int threads : {2, 8})
    for (bool aux : {false, true}) {
      cases.push_back({aux ? "1080p30 program+preview+thumbs" : "1080p30 program", 1920, 1080, 30, aux, threads});
      cases.push_back({aux ? "1080p60 program+preview+thumbs" : "1080p60 program", 1920, 1080, 60, aux, threads});
      cases.push_back({aux ? "720p30 program+preview+thumbs" : "720p30 program", 1280, 720, 30, aux, threads});
    }
  for (const Case& c : cases) {
    if (quick && c.threads != 2) continue;
    if (!only.empty() && (std::to_string(c.threads) + " threads " + c.name).find(only) == std::string::npos) continue;
    if (takesOnly && c.take == Case::Take::none && !(c.width == 1920 && c.fps == 30 && !c.auxiliary && c.threads == 2))
      continue;
    std::printf("[%d threads] ", c.threads);
    run(c, seconds, program, thumbs, other);
  }
  std::printf("columns: delivered fps/target; frame interval p50, p99, max (ms); late ticks; program frames skipped;\n"
              "engine busy ms per tick and as %% of a frame; running stage averages (ms): program, virtual camera,\n"
              "preview (+vertical), thumbnail; process CPU %% of one core; peak resident MB.\n");
  return 0;
}
