#pragma once
// Finds face rectangles in one picture. The face tracker owns one and calls it
// on its own queue, one picture at a time, so an implementation needs no lock.
// The OpenCV cascade is the first implementation; a model-based detector
// replaces it behind this interface.

#include "platform/picture/PixelBuffer.h"
#include "support/Result.h"

#include <QRectF>

#include <vector>

namespace pellavo {

class FaceDetector {
 public:
  virtual ~FaceDetector() = default;
  // Bounding boxes relative to the picture (0 to 1 across its width and
  // height), origin at the bottom left, in the detector's own order. A failure
  // when the picture could not be analysed at all.
  virtual Result<std::vector<QRectF>> faces(const PixelBuffer& picture) = 0;
};

}  // namespace pellavo
