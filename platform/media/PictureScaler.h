#pragma once
// Converts and scales pictures between BGRA and NV12 with the colour matrix
// set explicitly (the scaling library assumes BT.601 unless told, which would
// shift every colour of an HD picture). Keeps its scaling contexts between
// calls; not thread-safe, one per user thread.
//
// Given band workers, reductions (and same-size conversions) from BGRA to
// BGRA or NV12, and between NV12 pictures of one range and matrix, run as an
// area filter in row bands over those workers; a BGRA picture is reduced
// first and converted at the destination's size. Enlargements and cropping
// fits stay with the scaling library on the calling thread.

#include "platform/picture/PixelBuffer.h"

#include <memory>

namespace pellavo {

class BandWorkers;

class PictureScaler {
 public:
  enum class Fit {
    stretch,    // fill the destination, ignoring the aspect ratio
    letterbox,  // the whole picture, centred, with black bars
    fill,       // cover the destination, cropping the source's overflow
  };

  explicit PictureScaler(BandWorkers* workers = nullptr);
  ~PictureScaler();
  PictureScaler(const PictureScaler&) = delete;
  PictureScaler& operator=(const PictureScaler&) = delete;

  // Draws `source` into `destination`. The YUV side's matrix and range come
  // from its tags and format (BT.709 when unspecified). False when the
  // library refuses the sizes or formats.
  bool scale(const PixelBuffer& source, PixelBuffer& destination, Fit fit = Fit::letterbox);

  // The centred, even-aligned rectangle a `fit` of source into destination
  // covers (letterbox) — exposed for the callers' tests.
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };
  static Rect letterboxRect(int sourceWidth, int sourceHeight, int width, int height);

 private:
  struct Impl;
  bool scaleInBands(const PixelBuffer& source, PixelBuffer& destination, Fit fit);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellavo
