/*
 * Adapts the BlazeFace network to the detector interface: a picture is converted to RGB, run
 * through the network, and its boxes are flipped to a bottom-left origin.
 */
#include "vision/faces/BlazeFaceDetector.h"

#include "platform/vision/BlazeFace.h"
#include "vision/faces/CascadeFaceDetector.h"
#include "support/LogLine.h"

namespace pellavo {

BlazeFaceDetector::BlazeFaceDetector(const QString& modelFile)
    : net_(modelFile.isEmpty() ? std::make_unique<BlazeFace>() : std::make_unique<BlazeFace>(modelFile)) {}

// Defined here, where BlazeFace is a complete type, as unique_ptr needs to delete it.
BlazeFaceDetector::~BlazeFaceDetector() = default;

bool BlazeFaceDetector::available() { return net_->available(); }

Result<std::vector<QRectF>> BlazeFaceDetector::faces(const PixelBuffer& picture) {
  // A missing model is a failure, distinct from an empty list, which means no face was found.
  if (!net_->available())
    return makeFailure({}, QStringLiteral("unavailable"), QStringLiteral("face model not loaded"));
  std::vector<QRectF> boxes;
  // A box at y 0.2 with height 0.3 becomes y = 1 − 0.2 − 0.3 = 0.5.
  for (const FaceBox& f : net_->detect(rgbFromBuffer(picture))) {
    // The network's boxes are top-left based; the tracker's are bottom-left.
    boxes.emplace_back(f.box.x, 1.0 - f.box.y - f.box.height, f.box.width, f.box.height);
  }
  return boxes;
}

std::unique_ptr<FaceDetector> makeFaceDetector() {
  auto blaze = std::make_unique<BlazeFaceDetector>();
  if (blaze->available()) return blaze;
  logLine("[yüz] yüz ağı yok; yedek yüz bulucu kullanılıyor");
  return std::make_unique<CascadeFaceDetector>();
}

}  // namespace pellavo
