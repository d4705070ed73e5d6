#pragma once
// Pixel loops of the CPU evaluator and a thin layer over pixman. Everything
// here works on one view at a time (one band of rows), so callers can run it
// from any number of threads on separate views.

#include "platform/picture/Geometry.h"
#include "platform/picture/PictureNode.h"
#include "platform/picture/cpu/Raster.h"

#include <cstdint>
#include <vector>

typedef union pixman_image pixman_image_t;

namespace pellavo::cpu {

// A premultiplied colour in the working space.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

void clearView(const RasterView& v);
void fillView(const RasterView& v, Rgba c);
// Copies src over dst.rect (src must cover it; same format).
void copyView(const RasterView& src, const RasterView& dst);
void scaleView(const RasterView& v, float k);

// Rows as premultiplied float RGBA, whatever the view's format.
void loadRow(const RasterView& v, int y, float* out);
void storeRow(const RasterView& v, int y, const float* in);

// dst = dst·(1 − w) + other·w, w = mask/255 per pixel, or `constant` without a mask.
void lerpView(const RasterView& dst, const RasterView& other, const uint8_t* mask, ptrdiff_t maskStride,
              float constant);
// dst = dst · mask/255.
void multiplyByMask(const RasterView& dst, const uint8_t* mask, ptrdiff_t maskStride);
// dst = c · mask/255.
void fillWithCoverage(const RasterView& dst, Rgba c, const uint8_t* mask, ptrdiff_t maskStride);

// Coverage (0-255, times `scale`) of a rounded rectangle, or of its outline
// when strokeWidth > 0, for the pixels of `region`, rows top-down.
void roundedCoverage(const RectF& rect, double radius, double strokeWidth, const IRect& region, uint8_t* out,
                     ptrdiff_t stride, float scale);
// A mask from a rendered picture: its alpha, or the luminance of its colour.
void maskFromView(const RasterView& v, bool alpha, uint8_t* out, ptrdiff_t stride, float scale);

void linearGradientRows(const RasterView& v, const pictureop::LinearGradient& g, Rgba c0, Rgba c1);
void radialGradientRows(const RasterView& v, const pictureop::RadialGradient& g, Rgba c0, Rgba c1);

// Pointwise filters applied in place.
void colorMatrixRows(const RasterView& v, const PictureColorMatrix& m);
void toneCurveRows(const RasterView& v, bool toLinear);
void colorControlsRows(const RasterView& v, const pictureop::ColorControls& c);
// The same over one row of 8-bit pixels, in place.
void colorControlsBytes(uint8_t* row, int width, float saturation, float brightness, float contrast);
void vignetteRows(const RasterView& v, const pictureop::Vignette& g);
// dst from `source` (same format, covering dst's rows): red read `distance`
// to the left, blue as far to the right, columns clamped to source's.
void colorSplitRows(const RasterView& source, const RasterView& dst, double distance);
// `linear`: the view holds linear light, looked up through sRGB.
// With `source` (covering v, of v's format), the rows are read from there
// rather than from v, which is then only written.
void colorCubeRows(const RasterView& v, const pictureop::ColorCube& c, bool linear,
                   const RasterView* source = nullptr);
// A look kernel over `dst`, which holds its first input unless `first`
// (covering dst, of its format) does; `second` and `third` hold the others
// over the same rect (null: transparent).
void lookKernelRows(const RasterView& dst, const RasterView* second, const RasterView* third,
                    const pictureop::LookKernel& k, bool linear, const RasterView* first = nullptr);
// One input of a matte kernel: a view over the kernel's rect, or one pixel
// that stands for every position (`repeated`); no data: transparent.
struct MatteInput {
  RasterView view;
  bool repeated = false;
};
// A matte kernel into `dst`. Opaque views are read with alpha 1.
void matteKernelRows(const RasterView& dst, const std::vector<MatteInput>& inputs, const pictureop::MatteKernel& k,
                     bool linear);
// The kernels' hash of a point, fract(sin(dot(p, (12.9898, 78.233))) · 43758.5453).
float lookKernelHash(float x, float y);

// Pixel-format conversions of whole rows (n pixels).
void srgbBytesToLinear(const uint8_t* bgra, int n, float* rgba);
void linearToSrgbBytes(const float* rgba, int n, uint8_t* bgra);
void linearToSrgbFloats(const float* rgba, int n, float* out);
void bytesToFloats(const uint8_t* bgra, int n, float* rgba);

// pixman images over views and masks; released with pixman_image_unref.
pixman_image_t* pixmanImage(const RasterView& v);
pixman_image_t* pixmanMask(const uint8_t* mask, int width, int height, ptrdiff_t stride);
pixman_image_t* pixmanOpacity(float opacity);
// Rounds a mask row length up to what pixman accepts.
inline ptrdiff_t maskStride(int width) { return (width + 3) & ~3; }

}  // namespace pellavo::cpu
