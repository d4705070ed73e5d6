#pragma once
// Neighbourhood filters of the CPU evaluator. Each reads an input view (pixels
// outside it count as transparent) and returns a new raster covering `out`.

#include "platform/picture/Geometry.h"
#include "platform/picture/cpu/Raster.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pellavo {
class BandWorkers;
}

namespace pellavo::cpu {

// How far a Gaussian blur reaches and the factor it shrinks the picture by
// first (large radii are blurred small and enlarged: visually the same at a
// fraction of the cost).
int gaussianReach(double sigma);
int gaussianShrink(double sigma);
// How far beyond its output a blur reads its input: for a shrunk blur, the
// small blur's reach and the enlargement's neighbours in whole cells.
int gaussianInputMargin(double sigma);
// The normalised weights of a Gaussian of `sigma`, taps −reach … reach.
std::vector<float> gaussianKernel(double sigma, int reach);

// Pixels read through a clamp: inside `area`, (x, y) takes the input's pixel
// nearest to it within `edges` (which lie inside the input); outside `area`
// the picture is transparent.
struct ClampedRead {
  IRect edges;
  IRect area;
};

// The shrinking step of a large blur: cell row r of `aligned` (counted from
// the top, cells f × f pixels) becomes row r of `out`, outStride floats apart,
// as float RGBA averages. Pixels outside the input count as transparent;
// f is at most 256. With `greenOnly` (8-bit input) a cell is the one float
// of its green average, for pictures whose pixels are grey.
void averageCells(const RasterView& in, const IRect& aligned, int f, int begin, int end, float* out,
                  size_t outStride, const ClampedRead* clamp = nullptr, bool greenOnly = false);

std::shared_ptr<Raster> gaussianBlur(const RasterView& input, const IRect& out, double sigma, BandWorkers& workers);

// A large blur before its enlargement: the picture blurred at 1/factor of its
// size over `padded` (whole cells), float RGBA rows top-down. A grey opaque
// 8-bit picture is blurred as its one grey channel (`channels` 1), which the
// enlargement draws back as opaque grey.
struct SmallBlur {
  int factor = 1;
  int channels = 4;
  IRect padded;
  int rows = 0;
  int cols = 0;
  RasterFormat format = RasterFormat::bgra8;
  std::shared_ptr<std::vector<float>> store;
  const float* data = nullptr;
};
// The blurred picture at reduced size for regions within `out`; null when the
// blur is small enough to run at full size (gaussianShrink(sigma) == 1).
std::shared_ptr<const SmallBlur> shrunkGaussianBlur(const RasterView& input, const IRect& out, double sigma,
                                                    BandWorkers& workers, const ClampedRead* clamp = nullptr);
// Enlarges it bilinearly into `band` (in the blur's format), which may be any
// part of the blur's output region.
void enlargeBlur(const SmallBlur& blurred, const RasterView& band);
std::shared_ptr<Raster> boxBlur(const RasterView& input, const IRect& out, int radius, BandWorkers& workers);
// One pixel at `out` holding the average of the pixels `cells`.
std::shared_ptr<Raster> areaAverage(const RasterView& input, const IRect& cells, const IRect& out);
// Squares of `size` pixels whose corners lie on (originX + k·size, originY + k·size).
IRect pixellateCells(const IRect& region, int originX, int originY, int size);
std::shared_ptr<Raster> pixellate(const RasterView& input, const IRect& out, int originX, int originY, int size,
                                  BandWorkers& workers);
// The input drawn through `transform` (input plane to output plane) with
// Lanczos sampling; strong reductions are area-averaged first, by this
// whole factor (1: none).
int lanczosReduction(const AffineTransform& transform);
IRect lanczosInputRegion(const IRect& out, const AffineTransform& transform);
std::shared_ptr<Raster> lanczos(const RasterView& input, const IRect& out, const AffineTransform& transform,
                                BandWorkers& workers);
// Bilinear sampling of 8-bit rows halfway between pixels, as pixman does it:
// out pixel k = floor of the mean of the two neighbouring pixels at
// step·k and step·k + 1 of both rows (bgra8).
void averageQuads(const uint8_t* row0, const uint8_t* row1, int count, int step, uint8_t* out);
// The source drawn twice as large and moved by whole pixels (out = 2·in +
// (tx, ty)) over dst (bgra8), sampled bilinearly as pixman does it, to the
// bit. False, drawing nothing, when a sample would fall outside the source.
bool enlargeTwice(const RasterView& source, int tx, int ty, const RasterView& dst);

// Bilinear sampling of byte pixels along the axes, as pixman draws it with
// its default 7-bit weights (the same bytes, to the bit): destination pixel
// (i, j), counted from dst's top left, samples the source (counted from its
// top left) at (x0 + i·stepX, y0 + j·stepY) in 16.16 fixed point, at the
// pixel's centre. Outside the source is transparent, or its edge pixels
// repeated with `pad`. Steps are positive and even; false (nothing drawn)
// for other steps or formats.
struct AxisSampling {
  int32_t x0 = 0, y0 = 0;
  int32_t stepX = 0, stepY = 0;
};
bool sampleBilinearBytes(const RasterView& source, bool pad, const AxisSampling& sampling, const RasterView& dst);

}  // namespace pellavo::cpu
