// What the guard costs on a 1920×1080 screen of text that never stops
// changing, fed at 30 pictures a second for a while: a video playing in a
// window over a quarter of the screen, then the whole screen playing. Prints
// the guard's share of the cores (target: at most one), how many pictures
// reached the store a second (thirtieths of a second with a new picture;
// target: 28 of the 30 the capture gives), the longest time the stored
// picture stood still and how many renderer reads found no picture (target:
// none once the first is there), with the load average of the machine.
//
//   secret_guard_load_bench [--seconds N]     (runs on the offscreen platform;
//                                               pin it with taskset -c A,B)

#include "sources/screen/guard/SecretGuard.h"
#include "sources/screen/lab/SecretLab.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"

#include <QGuiApplication>
#include <QRect>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace pellavo;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kStaleAfter = 1.5;  // the renderer's rule

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The screen with picture `n` of a "video" (moving bands and blocks, no text)
// drawn over `area`.
PixelBufferRef withVideo(const PixelBufferRef& screen, const QRect& area, int n) {
  PixelBufferRef out = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
  for (int y = 0; y < kHeight; ++y) std::memcpy(out->row(y), screen->row(y), static_cast<size_t>(kWidth) * 4);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(out->row(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const int u = x - area.left() + n * 7, v = y - area.top() + n * 3;
      const uint32_t r = static_cast<uint32_t>(128 + 100 * std::sin(u * 0.02 + n * 0.3)) & 0xFF;
      const uint32_t g = static_cast<uint32_t>((u / 40 + v / 40) % 2 ? 200 : 60);
      const uint32_t b = static_cast<uint32_t>((v * 2 + n * 5) & 0xFF);
      row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  out->setOpaque(true);
  return out;
}

struct Figures {
  double cores = 0;
  int submitted = 0;
  int stored = 0;
  double longestStill = 0;
  int emptyReads = 0;
  double wall = 0;
};

double loadAverage() {
  double one = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &one) != 1) one = -1;
    std::fclose(f);
  }
  return one;
}

Figures run(SecretGuard& guard, FrameStore& store, const QString& id, const std::vector<PixelBufferRef>& frames,
            double seconds) {
  // The watcher may still be running when it is removed: what it writes lives on with it.
  struct Puts {
    std::mutex lock;
    std::vector<double> at;
  };
  const auto puts = std::make_shared<Puts>();
  const auto start = std::chrono::steady_clock::now();
  auto sinceStart = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  store.watch(id, [puts, sinceStart](const PixelBufferRef&, double) {
    std::lock_guard hold(puts->lock);
    puts->at.push_back(sinceStart());
  });
  const double cpu0 = cpuSeconds(RUSAGE_SELF), feeder0 = cpuSeconds(RUSAGE_THREAD);
  Figures f;
  bool seen = false;
  for (int n = 0; sinceStart() < seconds; ++n) {
    guard.submit(id, frames[static_cast<size_t>(n) % frames.size()]);
    ++f.submitted;
    const bool fresh = store.fresh(id, kStaleAfter) != nullptr;
    seen = seen || fresh;
    if (seen && !fresh) ++f.emptyReads;
    std::this_thread::sleep_until(start + std::chrono::duration<double>((n + 1) / 30.0));
  }
  const double wall = sinceStart();
  f.wall = wall;
  f.cores = ((cpuSeconds(RUSAGE_SELF) - cpu0) - (cpuSeconds(RUSAGE_THREAD) - feeder0)) / wall;
  store.unwatch(id);
  std::lock_guard hold(puts->lock);
  // A pass's end draws the newest frame again: what counts is how many of
  // the capture's thirtieths of a second brought a new picture.
  std::set<long> thirtieths;
  for (double t : puts->at) thirtieths.insert(std::lround(std::floor(t * 30)));
  f.stored = static_cast<int>(thirtieths.size());
  double last = 0;
  for (double t : puts->at) {
    f.longestStill = std::max(f.longestStill, t - last);
    last = t;
  }
  f.longestStill = std::max(f.longestStill, wall - last);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  double seconds = 15;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(2.0, std::atof(argv[i + 1]));
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  FrameStore store;
  SecretGuard::Services services;
  services.defaults = &defaults;
  services.store = &store;
  services.recognize = [](const PixelBufferRef& frame, std::optional<RectF> region) {
    return SecretScanner::recognize(frame, region, true);
  };
  services.recognizerAvailable = [] { return SecretScanner::recognizerAvailable(); };
  SecretGuard guard(std::move(services));
  guard.warmUp();
  for (int i = 0; i < 600; ++i) {
    {
      std::lock_guard hold(guard.lock);
      if (guard.warm) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  // The lab draws 2560×1600 screens; the top left of one is the 1080p screen.
  const auto pool = PixelBufferPool::create(2560, 1600, PixelFormat::bgra);
  std::vector<SecretLab::Row> rows = SecretLab::screenRows(7);
  rows.resize(40);
  const std::optional<SecretLab::Screen> page = SecretLab::render(rows, true, pool, 11, 0);
  PixelBufferRef text = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
  if (!page || !text) {
    std::fprintf(stderr, "no screen could be drawn\n");
    return 1;
  }
  for (int y = 0; y < kHeight; ++y) std::memcpy(text->row(y), page->buffer->row(y), static_cast<size_t>(kWidth) * 4);
  text->setOpaque(true);
  const struct {
    const char* what;
    QRect area;
  } cases[] = {{"a video in a window over a quarter of the screen", QRect(960, 0, 960, 540)},
               {"the whole screen playing", QRect(0, 0, kWidth, kHeight)}};
  std::printf("the guard on a changing 1920x1080 screen, %.0f s at 30 pictures a second each · load average %.2f\n",
              seconds, loadAverage());
  for (const auto& c : cases) {
    std::vector<PixelBufferRef> frames;
    for (int n = 0; n < 30; ++n) frames.push_back(withVideo(text, c.area, n));
    const QString id = QStringLiteral("screen:%1").arg(&c - cases);
    // The first analysis of a fresh screen reads it whole; the figures are for the playing that follows.
    guard.submit(id, text);
    for (int i = 0; i < 600 && !store.latest(id); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Figures f = run(guard, store, id, frames, seconds);
    std::printf("%s:\n", c.what);
    std::printf("  guard cores: %.2f (target at most 1.00; ratio %.2f)\n", f.cores, f.cores / 1.0);
    const double perSecond = f.stored / f.wall;
    std::printf("  pictures on air: %d of %d submitted, %.1f a second (target at least 28; ratio %.2f); longest still "
                "%.2f s\n",
                f.stored, f.submitted, perSecond, perSecond / 28.0, f.longestStill);
    std::printf("  renderer reads without a picture: %d (target 0)\n", f.emptyReads);
  }
  return 0;
}
