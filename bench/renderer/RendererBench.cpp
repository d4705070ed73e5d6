// Milliseconds per frame of the scene renderer for four fixture scenes at
// 1080p and 720p, on 2 and 8 threads: the first frame of a fresh renderer and
// the steady state (median), with bake and cache-hit counters. A frame is the
// render call plus drawing its picture into a BGRA buffer; "plan" is the
// render call alone when the owner takes a lazy quad plan instead.
//
//   renderer_bench [--frames N]

#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/renderer/tools/FixtureSources.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace pellavo;

namespace {

using Clock = std::chrono::steady_clock;

// Renders every fixture scene at each size and thread count and prints one line per case, 4 x 2 x
// 2 = 16 in all. main writes a still image, builds the scenes around it and calls measure for each
// case. measure runs two fresh SceneRenderers one after the other, first for finished pictures and
// then for plans, over one shared PictureRenderer and target. Cameras lives through all cases and
// puts new pictures into the store that the renderers read, before the clock of each frame starts.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<StudioScene> fixtureScenes(const QString& stillPath) {
  std::vector<StudioScene> scenes;
  scenes.push_back(fixtureScene("empty background", {}));
  scenes.push_back(fixtureScene("camera full-screen", {fixtureCamera("test.bars", {0, 0, 1, 1})}));
  {
    // Rectangles are x, y, width and height as fractions of the frame: at 1920x1080 this logo is
    // 192x108 pixels, starting near (1651, 43).
    Layer logo = fixtureStill(stillPath, {0.86, 0.04, 0.10, 0.10});
    logo.cornerRadius = 12;
    scenes.push_back(fixtureScene("camera + 3 overlays",
                           {fixtureCamera("test.bars", {0, 0, 1, 1}),
                            fixtureShape("bar", {0.05, 0.74, 0.55, 0.13}, {0.08, 0.10, 0.22, 0.92}, 18, true),
                            fixtureShape("accent", {0.05, 0.74, 0.012, 0.13}, {0.95, 0.25, 0.25, 1}), logo}));
  }
  {
    Layer pip = fixtureCamera("test.bars", {0.68, 0.55, 0.28, 0.30});
    pip.cornerRadius = 28;
    pip.borderWidth = 6;
    pip.shadow = true;
    // The fractions differ so that the box is square in a 16:9 frame: 0.1406 x 1920 and 0.25 x
    // 1080 both give about 270 pixels.
    Layer round = fixtureCamera("test.bars", {0.72, 0.10, 0.1406, 0.25});
    round.circle = true;
    round.borderWidth = 5;
    Layer screen = fixtureCamera("test.grid", {0.03, 0.05, 0.62, 0.62});
    screen.fit = Layer::Fit::fit;
    screen.cornerRadius = 12;
    Layer turned = fixtureShape("turned", {0.40, 0.70, 0.20, 0.10}, {1, 0.8, 0.2, 0.9}, 10);
    turned.rotation = -6;
    Layer photo = fixtureStill(stillPath, {0.05, 0.70, 0.20, 0.22});
    photo.borderWidth = 4;
    photo.shadow = true;
    // The veil encloses the pip: it spans 0.66 to 0.98 across and 0.52 to 0.88 down, the pip 0.68
    // to 0.96 and 0.55 to 0.85.
    scenes.push_back(fixtureScene("busy, 12 layers",
                           {screen, pip, round, fixtureShape("strip", {0, 0.92, 1, 0.08}, {0, 0, 0, 0.6}),
                            fixtureShape("bar", {0.05, 0.74, 0.55, 0.13}, {0.08, 0.10, 0.22, 0.92}, 18, true),
                            fixtureShape("accent", {0.05, 0.74, 0.012, 0.13}, {0.95, 0.25, 0.25, 1}), turned, photo,
                            fixtureStill(stillPath, {0.86, 0.04, 0.10, 0.10}),
                            fixtureShape("dot", {0.95, 0.93, 0.02, 0.035}, {0.9, 0.1, 0.1, 1}, 0),
                            fixtureShape("veil", {0.66, 0.52, 0.32, 0.36}, {1, 1, 1, 0.08}, 30),
                            fixtureShape("line", {0.075, 0.835, 0.30, 0.006}, {1, 1, 1, 0.85}, 3)}));
  }
  return scenes;
}

// The plan fields come from the second pass in measure, all others from the first.
struct Figures {
  double firstMs = 0;
  double steadyMs = 0;
  double planMs = 0;
  // Bakes and hits are totals over the whole first pass, including the frames that steadyMs leaves
  // out.
  int64_t bakes = 0;
  int64_t hits = 0;
  size_t planQuads = 0;
  // Tells a plan with zero quads from no plan at all, which main prints as "dropped".
  bool planHeld = false;
};

// Feeds the cameras as a live source would: a different picture every frame.
struct Cameras {
  FrameStore store;  // where the renderers read them
  std::vector<PixelBufferRef> bars, grid;
  // Never reset, so the rotation runs on across passes and cases.
  int turn = 0;
  Cameras() {
    for (int i = 0; i < 3; ++i) {
      bars.push_back(fixtureSourcePicture(QStringLiteral("test.bars")));
      grid.push_back(fixtureSourcePicture(QStringLiteral("test.grid")));
    }
  }
  // Both cameras step together through their three entries: turns 0, 1, 2, 3 use entries 0, 1, 2,
  // 0. The names must match those of the camera layers.
  void feed() {
    store.put(bars[turn % 3], QStringLiteral("test.bars"));
    store.put(grid[turn % 3], QStringLiteral("test.grid"));
    ++turn;
  }
};

// Needs at least 6 frames, because the first five give no steady sample and the median reads from
// the list unchecked. main guarantees 10.
Figures measure(const StudioScene& s, int width, int height, int threads, int frames, Cameras& cameras) {
  Figures r;
  auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb, threads);
  auto target = PixelBuffer::make(width, height, PixelFormat::bgra);
  double t = 100;
  {
    SceneRenderer renderer{RendererServices{.frames = &cameras.store}};
    renderer.ownContext = context;
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
      cameras.feed();
      const auto start = Clock::now();
      const Picture picture = renderer.render(s, false, width, height, t);
      context->render(picture, *target);
      const double ms = msSince(start);
      if (i == 0) r.firstMs = ms;
      if (i >= 5) times.push_back(ms);
      // Scene time is shared by both passes: with 60 frames the second one starts at about 102,
      // not 100.
      t += 1.0 / 30;
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted samples: 60 frames leave 55, so index 27. An even count takes the
    // upper of the two middle values.
    r.steadyMs = times[times.size() / 2];
    r.bakes = renderer.bakes;
    r.hits = renderer.pieceHits;
  }
  {
    SceneRenderer renderer{RendererServices{.frames = &cameras.store}};
    renderer.ownContext = context;
    renderer.wantsPlan = true;
    renderer.lazyCI = true;
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
      cameras.feed();
      const auto start = Clock::now();
      const Picture picture = renderer.render(s, false, width, height, t);
      // A frame that yields neither a materialize request nor a plan is drawn after all, inside
      // the timed span, so planMs then includes the drawing.
      if (!renderer.lastMaterialize && !renderer.lastPlan) context->render(picture, *target);
      const double ms = msSince(start);
      if (i >= 5) times.push_back(ms);
      t += 1.0 / 30;
    }
    std::sort(times.begin(), times.end());
    r.planMs = times[times.size() / 2];
    // Looks at the last frame only; a plan held earlier in the pass does not count.
    r.planHeld = renderer.lastPlan.has_value();
    r.planQuads = renderer.lastPlan ? renderer.lastPlan->quads.size() : 0;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int frames = 60;
  // Stops one short of the end so that argv[i + 1] exists; a trailing --frames without a value is
  // ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--frames") frames = std::max(10, std::atoi(argv[i + 1]));
  }
  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  std::printf("renderer_bench: %d frames per case, load average %s, %d cores available\n", frames, load.c_str(),
              BandWorkers::availableCores());

  const QString stillPath = QDir::tempPath() + QStringLiteral("/renderer-bench-still.png");
  QImage image(480, 270, QImage::Format_RGB32);
  for (int y = 0; y < 270; ++y) {
    // A gradient that stays within byte range: from (40, 90, 200) at the top left to (174, 185,
    // 111) at the bottom right.
    for (int x = 0; x < 480; ++x) image.setPixel(x, y, qRgb(40 + y / 2, 90 + x / 5, 200 - y / 3));
  }
  // Saved before fixtureScenes gets the path, so the file exists whenever a still layer reads it.
  image.save(stillPath);

  Cameras cameras;
  std::printf("%-20s %9s %7s %9s %10s %9s %7s %7s %s\n", "scene", "size", "threads", "first ms", "steady ms",
              "plan ms", "bakes", "hits", "plan");
  for (const StudioScene& s : fixtureScenes(stillPath)) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
      for (int threads : {2, 8}) {
        const Figures r = measure(s, w, h, threads, frames, cameras);
        // The text made for the quad count is a temporary that lives until printf returns, so its
        // pointer stays valid for the call.
        std::printf("%-20s %4dx%-4d %7d %9.2f %10.2f %9.3f %7lld %7lld %s\n", qPrintable(s.name), w, h, threads,
                    r.firstMs, r.steadyMs, r.planMs, static_cast<long long>(r.bakes), static_cast<long long>(r.hits),
                    r.planHeld ? qPrintable(QString::number(r.planQuads) + QStringLiteral(" quads")) : "dropped");
      }
    }
  }
  return 0;
}
