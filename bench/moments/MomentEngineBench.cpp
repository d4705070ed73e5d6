// The moment engine drawing a busy pose (zoom, shake, colour split, blur,
// vignette and a stamp caption) over a program picture at 1080p and 2160p,
// rendered on the CPU and on the GL evaluator (target: under 6 ms at 1080p on
// the CPU).
//
//   moment_engine_bench [--rounds N] [--cpu]   (--cpu leaves the GL path out, for profiling)

#include "bench/BenchFigures.h"
#include "onair/moments/engine/MomentEngine.h"
#include "platform/MediaClock.h"
#include "platform/gpu/GlQueue.h"
#include "platform/picture/PictureRenderer.h"

#include <QImage>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>

using namespace pellavo;

// Each figure covers process and renderImage together, and filling the test picture stays outside
// the clock. The busy pose runs first, at both sizes and on both renderers through one engine;
// then every effect gets an engine of its own at 1080p on the CPU.
int main(int argc, char** argv) {
  int rounds = 20;
  bool cpuOnly = false;
  for (int i = 1; i < argc; ++i) {
    // Text that is no number gives 0 from atoi and is raised to 1, so at least one frame is timed
    // for every figure.
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--cpu") == 0) cpuOnly = true;
  }

  Moment busy;
  busy.id = "busy";
  busy.title = "Busy";
  busy.duration = 1000;
  busy.stamp = QStringLiteral("GOL");
  // The pose ignores its time argument, so every frame asks for the same full set of effects.
  busy.pose = [](double) {
    Moment::Pose p;
    p.zoom = 1.3;
    p.shake = 20;
    p.split = 8;
    p.blur = 12;
    p.vignette = 0.6;
    p.stampAlpha = 1;
    return p;
  };
  // The lookup holds busy by reference, so busy has to be declared before the engine and outlive
  // it.
  MomentEngine::Engine engine(true, [&](const QString& id) -> std::optional<Moment> {
    if (id == busy.id) return busy;
    return std::nullopt;
  });
  engine.trigger(busy.id, false, 0, 0);
  const PictureRenderer cpu;
  // The queue is null with --cpu and also when create fails; the loop below skips GL silently in
  // the first case and prints a line in the second.
  const std::shared_ptr<GlQueue> queue = cpuOnly ? nullptr : GlQueue::create(std::chrono::seconds(60));
  const PictureRenderer gl(WorkingSpace::srgb, 0, queue);
  std::printf("reference: under 6 ms per 1080p frame on the CPU\n");
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    QImage frame(w, h, QImage::Format_ARGB32_Premultiplied);
    // Opaque pattern that repeats every 256 pixels: x 300, y 10 gives 44, 10, 54.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) frame.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const Picture picture = Picture::fromImage(frame);
    for (const bool onGL : {false, true}) {
      if (onGL && cpuOnly) continue;
      if (onGL && !queue) {
        std::printf("busy pose %dp gl: no GL context\n", h);
        continue;
      }
      const PictureRenderer& renderer = onGL ? gl : cpu;
      std::vector<double> ms;
      for (int i = 0; i < rounds; ++i) {
        const double start = MediaClock::now();
        // Frame times step by 0.04 from 1, so 20 rounds end at 1.76. The engine is shared, so its
        // time jumps back to 1 when the next renderer or size begins.
        const Picture out = engine.process(picture, false, std::nullopt, std::nullopt, w, h, 1 + i * 0.04);
        // A null image ends the bench with status 1, so a failed render is never counted as a fast
        // one.
        if (renderer.renderImage(out, RectF(0, 0, w, h)).isNull()) return 1;
        ms.push_back((MediaClock::now() - start) * 1000);
      }
      printFigures(QStringLiteral("busy pose %1p %2").arg(h).arg(onGL ? "gl" : "cpu").toUtf8().constData(), ms);
    }
  }
  // Each effect of the busy pose alone, at 1080p on the CPU: where the time goes.
  QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) frame.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
  const Picture picture = Picture::fromImage(frame);
  // Each row changes only its own fields of a default pose; "nothing" is the baseline to compare
  // the others with.
  const struct {
    const char* name;
    std::function<void(Moment::Pose&)> set;
  } alone[] = {{"nothing", [](Moment::Pose&) {}},
               {"zoom and shake", [](Moment::Pose& p) { p.zoom = 1.3; p.shake = 20; }},
               {"split", [](Moment::Pose& p) { p.split = 8; }},
               {"blur", [](Moment::Pose& p) { p.blur = 12; }},
               {"vignette", [](Moment::Pose& p) { p.vignette = 0.6; }},
               {"stamp", [](Moment::Pose& p) { p.stampAlpha = 1; }}};
  for (const auto& row : alone) {
    Moment one = busy;
    // The setter is copied into the closure, so the pose does not depend on the table row.
    one.pose = [set = row.set](double) {
      Moment::Pose p;
      set(p);
      return p;
    };
    // A new engine per row keeps state of the previous effect out of the figure. It refers to one,
    // which is declared first and so outlives it.
    MomentEngine::Engine single(true, [&](const QString&) -> std::optional<Moment> { return one; });
    single.trigger(one.id, false, 0, 0);
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
      const double start = MediaClock::now();
      const Picture out = single.process(picture, false, std::nullopt, std::nullopt, 1920, 1080, 1 + i * 0.04);
      if (cpu.renderImage(out, RectF(0, 0, 1920, 1080)).isNull()) return 1;
      ms.push_back((MediaClock::now() - start) * 1000);
    }
    printFigures(QStringLiteral("  %1 alone 1080p cpu").arg(row.name).toUtf8().constData(), ms);
  }
  return 0;
}
