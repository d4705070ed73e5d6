#pragma once
// The CPU evaluator of picture graphs. A renderer holds no per-picture state
// and may be used from several threads at once; its work is split into row
// bands over a pool of threads sized to the cores the process may run on.
//
// Working formats: in the sRGB space pictures are blended as premultiplied
// 8-bit sRGB values; in the linear space as premultiplied linear floats
// (sRGB inputs and colours are linearised, results encoded back to sRGB).
// Results are always premultiplied sRGB.
//
// A renderer made over a GPU queue offers render() to the queue first and
// draws on the CPU whenever the queue could not (renderFloats stays on the CPU).

#include "platform/picture/Geometry.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PixelBuffer.h"

#include <memory>
#include <vector>

class QImage;

namespace pellavo {

class BandWorkers;
class GpuQueue;  // GpuQueue.h

enum class WorkingSpace { srgb, linear };

class PictureRenderer {
 public:
  // threads 0: every core the process may run on.
  explicit PictureRenderer(WorkingSpace space = WorkingSpace::srgb, int threads = 0,
                           std::shared_ptr<GpuQueue> queue = nullptr);

  WorkingSpace space() const { return space_; }
  int threads() const;
  const std::shared_ptr<GpuQueue>& queue() const { return queue_; }

  // Draws the picture into the whole buffer; buffer pixel (0, 0) (its top-left)
  // shows plane point (origin.x, origin.y + height − 1). 4:2:0 buffers get the
  // picture converted with their own matrix and range. False for a picture
  // or origin that cannot be drawn (non-finite origin).
  bool render(const Picture& picture, PixelBuffer& target, PointF origin = {0, 0}) const;
  // The region `bounds` (rounded to whole pixels) in a new BGRA buffer; null
  // when the size is refused.
  PixelBufferRef renderBuffer(const Picture& picture, const RectF& bounds) const;
  // The region in a QImage (ARGB32, premultiplied); null image on refusal.
  QImage renderImage(const Picture& picture, const RectF& bounds) const;
  // The region as premultiplied sRGB floats, four per pixel, rows top-down;
  // empty on refusal.
  std::vector<float> renderFloats(const Picture& picture, const RectF& bounds) const;

  // Neighbourhood filters (blurs, averages, Lanczos) computed by the last
  // render on this thread; cached results are not counted.
  static int lastFiltersComputed();

 private:
  BandWorkers& workers() const;
  WorkingSpace space_;
  int threads_;
  std::shared_ptr<GpuQueue> queue_;
};

}  // namespace pellavo
