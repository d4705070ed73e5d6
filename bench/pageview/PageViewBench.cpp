// Milliseconds per 1920×1080 frame of the page view with a page fully open and
// 20 chat lines, once the base and list pictures are cached: the picture graph
// that PageScene.render builds, and that graph drawn on the CPU evaluator.
// Target: under 4 ms a frame for the whole (render and drawing).
//
//   pageview_bench [--frames N]

#include "bench/BenchFigures.h"
#include "kits/library/KitLibrary.h"
#include "live/pageview/PageLab.h"
#include "live/pageview/PageViewScene.h"
#include "platform/picture/PictureRenderer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>

#include <chrono>
#include <ctime>
#include <cstring>

using namespace pellavo;

namespace {

// CPU time of all the process's threads: on a busy machine the wall time is mostly the wait for a core.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double sinceMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int frames = 200;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
  const QString draft = QStringLiteral(PELLAVO_PAGEKIT_DATA);
  QFile file(QDir(draft).filePath(QStringLiteral("pages/youtube.json")));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  KitReport report;
  const auto page = PageItem::parse(QJsonDocument::fromJson(file.readAll()).object(), QStringLiteral("kit:bench/youtube"),
                                    [draft](const QString& a) { return KitLibrary::assetURL(draft, a); }, report);
  if (!page) return 1;

  PageCursor::images();
  PageScene scene;
  PageSample sample = pageLabSample(true, PageLabLook::youtube);
  sample.data.started.reset();
  while (sample.messages.size() < 20) {
    PageMessage m = sample.messages[sample.messages.size() % 9];
    m.id = QStringLiteral("b%1").arg(sample.messages.size());
    m.at = 50;
    sample.messages.push_back(m);
  }
  scene.data = sample.data;
  scene.feed = sample.messages;
  scene.synchronous = true;
  const Picture program = Picture::color({0.2, 0.4, 0.8, 1}).cropped(RectF(0, 0, 1920, 1080));
  scene.present(*page, 100);
  (void)scene.render(program, 1920, 1080, 100);
  auto buffer = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  const PictureRenderer renderer;
  for (int i = 0; i < 20; ++i) renderer.render(scene.render(program, 1920, 1080, 102 + i / 60.0), *buffer);

  std::vector<double> build, whole;
  const double cpu0 = cpuMs();
  for (int i = 0; i < frames; ++i) {
    const double t = 103 + i / 60.0;
    const auto start = std::chrono::steady_clock::now();
    const Picture out = scene.render(program, 1920, 1080, t);
    build.push_back(sinceMs(start));
    renderer.render(out, *buffer);
    whole.push_back(sinceMs(start));
  }
  const double cpuPerFrame = (cpuMs() - cpu0) / frames;
  printFigures("PageScene.render, picture graph only", build);
  std::printf("CPU time of all threads: %.3f ms a frame\n", cpuPerFrame);
  printFigures("PageScene.render and CPU drawing at 1080p", whole);
  std::printf("reference: under 4 ms a frame once slots are cached (p50 %.3f ms: %s)\n", percentile(whole, 0.5),
              percentile(whole, 0.5) < 4 ? "met" : "missed");
  return 0;
}
