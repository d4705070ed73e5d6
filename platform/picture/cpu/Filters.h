#pragma once
// Neighbourhood filters of the CPU evaluator. Each reads an input view (pixels
// outside it count as transparent) and returns a new raster covering `out`.

#include "platform/picture/Geometry.h"
#include "platform/picture/cpu/Raster.h"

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
// The normalised weights of a Gaussian of `sigma`, taps −reach … reach.
std::vector<float> gaussianKernel(double sigma, int reach);

// The shrinking step of a large blur: cell row r of `aligned` (counted from
// the top, cells f × f pixels) becomes row r of `out`, outStride floats apart,
// as float RGBA averages. Pixels outside the input count as transparent;
// f is at most 256.
void averageCells(const RasterView& in, const IRect& aligned, int f, int begin, int end, float* out,
                  size_t outStride);

std::shared_ptr<Raster> gaussianBlur(const RasterView& input, const IRect& out, double sigma, BandWorkers& workers);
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

}  // namespace pellavo::cpu
