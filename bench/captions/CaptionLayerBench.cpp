// Milliseconds per 1080p frame of the scene renderer with a caption layer on
// air whose live text grows by three characters every 10 frames (new text art
// each time), against the same scene without it. A frame is the render call
// plus drawing its picture into a BGRA buffer, on 8 threads.
//
//   caption_layer_bench [--frames N]

#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/renderer/tools/FixtureSources.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchFigures.h"

using namespace pellavo;

namespace {

const QString kText = QStringLiteral(
    "merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım söylediğim her şey ekranda anında yazıya dönüşüyor "
    "sorularınızı sohbetten yazabilirsiniz hepsini okuyacağım");

std::vector<double> run(bool withCaption, int frames) {
  CaptionFeed feed;  // each run from an empty feed
  RendererServices services = RendererServices::defaults();
  services.makeCaption = [&feed] { return std::make_unique<CaptionLayerDrawing>(feed); };
  SceneRenderer renderer(services);
  auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb, 8);
  renderer.ownContext = context;
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  CaptionBox box;
  box.hold = 0;
  std::vector<Layer> layers;
  if (withCaption) layers.push_back(Layer::make(QStringLiteral("Altyazı"), LayerKind::Caption{box}, {0.12, 0.74, 0.76, 0.22}));
  const StudioScene scene = fixtureScene("captions", layers);
  std::vector<double> ms;
  const double t0 = MediaClock::now();
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (i % 10 == 0) feed.update(kText.left(20 + 3 * ((i / 10) % 40)), false, false);
    const Picture p = renderer.render(scene, false, 1920, 1080, t0 + 0.5 + i / 30.0);
    context->render(p, *target);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int frames = 600;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
  (void)run(true, 30);  // warm-up: fonts, caches
  const std::vector<double> without = run(false, frames);
  const std::vector<double> with = run(true, frames);
  printFigures("without caption", without);
  printFigures("with caption   ", with);
  std::printf("caption layer adds %.3f ms at p50 (target: under 2 ms)\n", percentile(with, 0.5) - percentile(without, 0.5));
  return 0;
}
