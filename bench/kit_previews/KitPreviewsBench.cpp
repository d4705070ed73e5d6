// Kit previews over the drawn placeholders: a 1280-wide scene still, a motion
// strip and a 138-frame 320 × 180 clip of 440 kbps.
//   kit_previews_bench [rounds]   (default 5)

#include "bench/BenchFigures.h"
#include "kits/previews/KitPreview.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdlib>

using namespace pellavo;

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, and max raises 0 or a negative count to 1, so each
  // list of figures gets at least one entry.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QGuiApplication app(argc, argv);
  const KitPreviews previews;
  StudioScene scene = KitPreview::testScene();
  Layer moving = Layer::make(QStringLiteral("kutu"), LayerKind::Shape{}, NRect{0.1, 0.1, 0.2, 0.2});
  LayerMotion motion;
  motion.loop = 4;
  // The x keys run from 0 to 0.5 over the whole 4 s loop, so the scene has a layer that moves
  // while the strip is drawn.
  motion.x = std::vector<LayerMotion::Key>{{0, 0, {}}, {4, 0.5, {}}};
  moving.motion = motion;
  scene.layers.push_back(moving);

  (void)KitPreview::sceneStill(previews, scene, false, 1280);  // placeholders drawn and cached once
  std::vector<double> still, strip, clip;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!KitPreview::sceneStill(previews, scene, false, 1280)) return 1;
    still.push_back(msSince(start));
    start = std::chrono::steady_clock::now();
    if (!KitPreview::motionStrip(previews, scene)) return 1;
    strip.push_back(msSince(start));
  }
  std::vector<ClipFrame> frames;
  for (int i = 0; i < 138; ++i)
    frames.push_back([](double t) -> std::optional<QImage> {
      QImage noise(320, 180, QImage::Format_RGBA8888_Premultiplied);
      // The seed comes from t in whole milliseconds, so frames at different milliseconds start
      // from different noise while the same t repeats its picture. Unsigned arithmetic wraps,
      // which the generator below relies on.
      uint32_t seed = static_cast<uint32_t>(t * 1000) * 2654435761u + 1;
      for (int y = 0; y < 180; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(noise.scanLine(y));
        for (int x = 0; x < 320; ++x) {
          seed = seed * 1664525u + 1013904223u;
          // Setting the top byte makes every pixel opaque on a little-endian machine; a
          // premultiplied format needs colour values no larger than alpha, which random alpha
          // would break.
          row[x] = seed | 0xff000000u;
        }
      }
      return noise;
    });
  KitClipSettings settings;
  settings.width = 320;
  settings.height = 180;
  settings.fps = 30;
  settings.bitRate = 440'000;
  settings.keyInterval = 60;
  settings.colorTags = true;
  size_t bytes = 0;
  // Clips run half as often as the pictures: 5 rounds give 2 clips, and 1 round still gives 1.
  for (int i = 0; i < std::max(1, rounds / 2); ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto written = KitPreview::writeClip(frames, settings);
    if (!written) return 1;
    bytes = size_t(written->size());
    clip.push_back(msSince(start));
  }
  printFigures("scene still 1280x720", still);
  printFigures("motion strip 1920x300", strip);
  printFigures("clip 138 frames 320x180", clip);
  // At 30 fps the 138 frames last 4.6 s, so 440 kbps comes to about 253,000 bytes to compare this
  // with.
  std::printf("clip bytes at 440 kbps: %zu\n", bytes);
  return 0;
}
