#pragma once
// Face rectangles from the BlazeFace network. The studio's default detector;
// `makeFaceDetector` falls back to the OpenCV cascade when the model is missing.

#include "vision/faces/FaceDetector.h"

#include <QString>

#include <memory>

namespace pellavo {

class BlazeFace;

class BlazeFaceDetector final : public FaceDetector {
 public:
  explicit BlazeFaceDetector(const QString& modelFile = {});
  ~BlazeFaceDetector() override;
  bool available();
  Result<std::vector<QRectF>> faces(const PixelBuffer& picture) override;

 private:
  std::unique_ptr<BlazeFace> net_;
};

// BlazeFace when its model is readable, else the cascade.
std::unique_ptr<FaceDetector> makeFaceDetector();

}  // namespace pellavo
