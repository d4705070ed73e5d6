#pragma once
// The picture operations of person mattes: the refined alpha of a segmentation
// mask, the plate gate, the cut-out with clean edge colours, the blurred own
// backdrop, and the light, grain and shadow touches that seat a cut-out
// person in a new scene. Everything but refineMask builds a lazy picture
// recipe; the kernels are pictureop::MatteKernel nodes, which every evaluator
// has, so no step here can fail for want of a compiled program.
//
// The guided filter of refineMask works on float statistics whose differences
// lie far below one 8-bit step (eps 0.00025), finer than the sRGB working
// space holds between graph nodes; it runs once per new mask on the CPU in
// float and hands on its alpha as a picture.

#include "platform/picture/Picture.h"
#include "platform/picture/PixelBuffer.h"

#include <optional>

namespace pellavo::matte {

// Box-blurred picture (edges repeated) cropped to the rectangle.
Picture boxBlurred(const Picture& picture, double radius, const RectF& rect);
// A one-pixel average of `rect` (taken after `transform`) that any kernel may
// sample anywhere.
Picture areaAverage(const Picture& picture, const AffineTransform& transform, const RectF& rect);
// A Gaussian blur of `radius` made at half resolution, cropped to the rectangle.
Picture halfResBlur(const Picture& picture, const RectF& rect, double radius);
// The mask scaled onto the rectangle and softened.
Picture resampleMask(const PixelBufferRef& mask, const RectF& rect);

// The guided filter's working size for a frame of height H and a mask of
// `maskRows` rows: low-resolution width, height and window radius.
struct GuidedSize {
  int width = 0, height = 0, radius = 0;
  bool operator==(const GuidedSize&) const = default;
};
GuidedSize guidedSize(int frameWidth, int frameHeight, int maskRows);

// Alpha over the frame's extent. `refined`: a matte of `region` (normalised,
// origin bottom-left); otherwise a coarse mask of the whole frame, upsampled
// along the frame's own edges. `frame` is the camera buffer the mask belongs to.
std::optional<Picture> refineMask(const PixelBufferRef& mask, const PixelBufferRef& frame, bool refined,
                                  const RectF& region);

struct PlateGate {
  Picture alpha;
  Picture stat;  // average red / average green = share of the visible room that differs
};
std::optional<PlateGate> gateWithPlate(const Picture& alpha, const Picture& frame, const Picture& plate, float noise);
// |luma(a) − luma(b)| over the common extent; none when it is empty.
std::optional<Picture> lumaDifference(const Picture& a, const Picture& b);
Picture cutOut(const Picture& frame, const Picture& alpha);
Picture blurBackdrop(const Picture& frame, const Picture& alpha);

// The frame's high-frequency luma averaged over cells of a 32 × 18 grid, at
// the frame's size (each cell one value); none for an empty frame.
std::optional<Picture> grainThumbnail(const Picture& frame);
Picture addGrain(const Picture& picture, double amount, double seed);
Picture lightMatched(const Picture& person, const Picture& scene, double strength);
Picture lightWrapped(const Picture& person, const Picture& scene, double k);
Picture personShadow(const Picture& person, double k, double strength);

}  // namespace pellavo::matte
