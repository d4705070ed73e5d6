#pragma once
// Face rectangles from OpenCV's frontal-face Haar cascade (Debian's
// opencv-data). Runs on the CPU only, on a small grey copy of the picture.

#include "vision/faces/FaceDetector.h"

#include <QString>

#include <memory>

namespace pellavo {

class CascadeFaceDetector final : public FaceDetector {
 public:
  static QString defaultCascade();

  // A cascade that cannot be loaded leaves the detector unavailable: every
  // picture then fails, and the failure is logged once.
  explicit CascadeFaceDetector(const QString& cascadeFile = defaultCascade());
  ~CascadeFaceDetector() override;

  bool available() const;
  Result<std::vector<QRectF>> faces(const PixelBuffer& picture) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pellavo
