#pragma once
// A picture is a recipe, not pixels: a node of an immutable graph of
// generators and filters, evaluated only when a PictureRenderer draws it.
// Copies are cheap and share the graph. Coordinates are picture-plane
// coordinates with the origin at the bottom left (see Geometry.h); a buffer
// becomes a picture whose extent is (0, 0, width, height) with its first row
// at the top.
//
// Every picture has an extent, the rectangle outside which it is transparent.
// Generators (colours, gradients) have an infinite extent until cropped.
// Colours are given in sRGB with straight alpha; the renderer's working space
// decides how they are blended.

#include "platform/picture/Geometry.h"
#include "platform/picture/PictureNode.h"
#include "platform/picture/PixelBuffer.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class QImage;

namespace pellavo {

class Picture {
 public:
  // The empty picture: no extent, draws nothing.
  Picture();
  static Picture empty() { return Picture(); }

  // Generators.
  static Picture color(PictureColor color);  // infinite extent
  // The buffer's pixels at (0, 0, width, height). The buffer must not be
  // written to while a picture refers to it. A null buffer gives the empty picture.
  static Picture fromBuffer(PixelBufferRef buffer);
  // A copy of the image (any format) in a new buffer; empty for a null image
  // or a refused size.
  static Picture fromImage(const QImage& image);
  // p0 in c0 to p1 in c1, constant beyond both ends; infinite extent.
  static Picture linearGradient(PointF p0, PictureColor c0, PointF p1, PictureColor c1);
  // c0 inside radius0 to c1 beyond radius1 around `center`; infinite extent.
  static Picture radialGradient(PointF center, double radius0, PictureColor c0, double radius1, PictureColor c1);
  // An anti-aliased filled rounded rectangle; extent `rect`.
  static Picture roundedRectangle(const RectF& rect, double radius, PictureColor color);
  // The outline of the same rounded rectangle, `width` wide and centred on the
  // outline; extent `rect` grown by width / 2.
  static Picture roundedRectangleStroke(const RectF& rect, double radius, double width, PictureColor color);

  RectF extent() const { return node_->extent; }
  bool isEmpty() const { return node_->extent.isEmpty(); }
  // The buffer when this picture is exactly a buffer, otherwise null.
  PixelBufferRef buffer() const;
  // The buffer and where its origin lies when this picture is exactly a
  // buffer, moved by whole pixels or not at all; none otherwise.
  std::optional<std::pair<PixelBufferRef, PointF>> placedBuffer() const;
  // Identifies this graph node for caches while the picture lives.
  uint64_t id() const { return node_->id; }
  const PictureNodeRef& node() const { return node_; }

  // Geometry.
  // Keeps the pixels whose centres lie inside `rect`.
  Picture cropped(const RectF& rect) const;
  Picture transformed(const AffineTransform& transform, Sampling sampling = Sampling::linear) const;
  Picture translated(double dx, double dy) const { return transformed(AffineTransform::translation(dx, dy)); }
  // Scales by `scale` vertically and scale × aspectRatio horizontally about the
  // origin with Lanczos sampling (for pictures that are kept, not for the frame path).
  Picture lanczosScaled(double scale, double aspectRatio = 1) const;
  // The picture's edge pixels repeated without end: every point outside the
  // extent takes the colour of the nearest pixel inside it, so the extent
  // becomes infinite. Filters that reach past the edge (blurs, pixellation)
  // then see the picture, not a transparent border. The edge pixels are
  // those whose centres lie inside the extent; an unbounded side stays as it
  // is.
  Picture clampedToExtent() const;

  // Compositing.
  // This picture source-over `background`.
  Picture compositedOver(const Picture& background) const;
  // This picture where the mask is white, `background` where it is black; the
  // mask's luminance decides in between.
  Picture blendedWithMask(const Picture& mask, const Picture& background) const;
  // The same with the mask's alpha as the weight.
  Picture blendedWithAlphaMask(const Picture& mask, const Picture& background) const;
  // From this picture (progress 0) to `target` (progress 1).
  Picture dissolved(const Picture& target, double progress) const;

  // Colour.
  Picture colorMatrix(const PictureColorMatrix& matrix) const;
  // Colour matrix with the alpha vector (0, 0, 0, opacity).
  Picture multipliedAlpha(double opacity) const;
  Picture srgbToLinear() const;
  Picture linearToSrgb() const;
  // Saturation 1, brightness 0 and contrast 1 change nothing.
  Picture colorControls(double saturation, double brightness, double contrast) const;
  // Darkens colour towards the edges: unchanged within radius × (1 − falloff)
  // of `center`, multiplied by (1 − intensity) from `radius` outwards.
  Picture vignetted(PointF center, double radius, double intensity, double falloff) const;
  // Red and blue pulled apart sideways: each pixel takes its red from
  // `distance` pixels to the left and its blue from as far to the right
  // (linearly between pixels), green and alpha from itself. Reads past the
  // picture's edges take its edge pixels; the extent is unchanged.
  Picture colorSplit(double distance) const;
  // Each colour (straight sRGB) looked up in a size³ cube of RGBA floats, red
  // fastest, with trilinear interpolation; alpha is kept. A cube of the wrong
  // length (`floats` ≠ 4 · size³) leaves the picture unchanged.
  Picture colorCube(std::shared_ptr<const float> cube, size_t floats, int size) const;
  // A look kernel over this picture and up to two more (see
  // pictureop::LookKernel), drawn over this picture's extent within `frame`.
  Picture lookKernel(const pictureop::LookKernel& kernel, const Picture& second = Picture(),
                     const Picture& third = Picture()) const;

  // A matte kernel over its inputs (see pictureop::MatteKernel), drawn over
  // `extent`; the empty picture when the extent is empty or not finite.
  static Picture matteKernel(const pictureop::MatteKernel& kernel, std::initializer_list<Picture> inputs,
                             const RectF& extent);

  // Neighbourhood filters. Blurs treat everything outside the extent as
  // transparent and grow the extent by their reach. Sigmas, radii and cell
  // sizes above kMaxReach count as kMaxReach.
  static constexpr double kMaxReach = 256;
  Picture gaussianBlurred(double sigma) const;
  Picture boxBlurred(double radius) const;
  // One pixel at the lower-left corner of `rect`, the average of `rect`.
  Picture areaAverage(const RectF& rect) const;
  // Squares of side `scale`, aligned on `center`, each the average of its pixels.
  Picture pixellated(PointF center, double scale) const;

 private:
  explicit Picture(PictureNodeRef node) : node_(std::move(node)) {}
  static Picture make(PictureOp op, RectF extent, std::vector<PictureNodeRef> inputs);

  PictureNodeRef node_;
};

}  // namespace pellavo
