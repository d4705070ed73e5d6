// A camera picture with its room blurred or removed through the person mask,
// rendered into a pooled buffer and cached per camera for the frame, with the
// camera's noise level and picture height kept for grain matching.

#include "engine/renderer/SceneRenderer.h"

#include "platform/MediaClock.h"

#include <algorithm>

namespace pellavo {

// Refines the mask, narrows it with the background plate if one fits, then renders the composed
// picture into a pooled buffer. An empty result means that an input, a buffer, the refined mask or
// the render was not available.
std::optional<Picture> SceneRenderer::mattedFrame(const QString& sourceID, const PixelBufferRef& camera,
                                                  const PixelBufferRef& mask, Layer::Backdrop mode, bool refined,
                                                  const RectF& region, bool usePlate) {
  if (!camera || !mask) return std::nullopt;
  const int w = camera->width();
  const int h = camera->height();

  std::optional<MattePlate> plate;
  if (usePlate) {
    plate = services.plates->plate(sourceID);
    // A plate of another size cannot be compared with the camera pixel by pixel, so it is treated
    // as absent.
    if (plate && (plate->width != w || plate->height != h)) plate.reset();
  }
  const QString word = mode == Layer::Backdrop::remove ? QStringLiteral("remove")
                       : mode == Layer::Backdrop::blur ? QStringLiteral("blur")
                                                       : QStringLiteral("keep");
  // Serials, not addresses: pools hand the same memory out again.
  const QString key = QString::number(camera->serial()) + QLatin1Char('|') + QString::number(mask->serial()) +
                      QLatin1Char('|') + word + QLatin1Char('|') +
                      QString::number(plate ? services.plates->generation() : -1);
  // There is one entry per camera, so asking for the same camera in another mode replaces the
  // earlier result.
  if (auto it = matteCache.constFind(sourceID); it != matteCache.constEnd() && it->key == key) return it->picture;

  // One pool per camera: a guest that changes size replaces its pool instead
  // of leaving the old one behind.
  auto pool = mattePools.value(sourceID);
  if (!pool || pool->width() != w || pool->height() != h) {
    pool = PixelBufferPool::create(w, h, PixelFormat::bgra);
    if (!pool) {
      mattePools.remove(sourceID);
      return std::nullopt;
    }
    mattePools.insert(sourceID, pool);
  }
  PixelBufferRef out = pool->make();
  if (!out) return std::nullopt;

  const Picture cameraPicture = Picture::fromBuffer(camera);
  auto refinedMask = services.matteEdge->refine(mask, cameraPicture, refined, region);
  if (!refinedMask) return std::nullopt;
  Picture maskPicture = *refinedMask;
  const double now = MediaClock::now();

  if (plate) {
    // If the gate gives nothing, the refined mask is used unchanged.
    if (auto gate = services.matteEdge->plateGate(maskPicture, cameraPicture, plate->picture, plate->noise)) {
      maskPicture = gate->mask;
      auto last = plateChecked.constFind(sourceID);
      if (last == plateChecked.constEnd() || now - *last > 1) {
        // Stamped before measuring, so an attempt without a usable result also waits a second
        // before the next readback.
        plateChecked.insert(sourceID, now);
        // Quarter size leaves a sixteenth of the pixels to average: 1920 × 1080 becomes 480 × 270.
        const Picture small = gate->difference.transformed(AffineTransform::scale(0.25, 0.25));
        const RectF e = small.extent();
        if (e.isFinite()) {
          const Picture average = small.areaAverage(e);
          const auto px = context()->renderFloats(average, average.extent());
          // The floor on the divisor keeps a value near zero from inflating the ratio; 0.02 over
          // 0.4 reports 0.05.
          if (px.size() >= 4 && px[1] > 0.05) services.plates->reportDifference(sourceID, px[0] / px[1]);
        }
      }
    }
    // The plate brings its own noise level, so the measurement in the other branch is not needed.
    cameraNoise.insert(sourceID, plate->noise);
  } else {
    auto last = noiseChecked.constFind(sourceID);
    if (last == noiseChecked.constEnd() || now - *last > 2) {
      noiseChecked.insert(sourceID, now);
      if (auto noise = services.matteEdge->noise(cameraPicture)) {
        const RectF e = noise->extent();
        if (e.isFinite()) {
          // Shifts the noise picture to the origin and squeezes it into 32 × 18 cells, so the
          // readback stays at 576 samples whatever the camera's size.
          const Picture grid = noise->transformed(AffineTransform::translation(-e.minX(), -e.minY())
                                                      .then(AffineTransform::scale(32 / e.width(), 18 / e.height())));
          auto px = context()->renderFloats(grid, RectF(0, 0, 32, 18));
          std::vector<float> levels;
          // Each sample is four floats, of which only the first channel is used.
          for (size_t i = 0; i + 3 < px.size(); i += 4) levels.push_back(px[i]);
          if (!levels.empty()) {
            std::sort(levels.begin(), levels.end());
            // Takes a low quantile instead of the mean, so a few high cells do not raise the
            // level: of 576 sorted values this is index 115.
            cameraNoise.insert(sourceID, levels[levels.size() / 5] / 0.8f);
          }
        }
      }
    }
  }
  sourceHeight.insert(sourceID, h);

  const Picture composed = mode == Layer::Backdrop::remove ? services.matteEdge->cutOut(cameraPicture, maskPicture)
                                                           : services.matteEdge->blurBackdrop(cameraPicture, maskPicture);
  if (!context()->render(composed, *out, {0, 0})) return std::nullopt;
  const Picture result = Picture::fromBuffer(out);
  // Stored only after a successful render, so a failed one is tried again on the next call.
  matteCache.insert(sourceID, MatteEntry{key, result});
  return result;
}

}  // namespace pellavo
