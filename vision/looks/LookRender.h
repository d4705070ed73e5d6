#pragma once
// Shared pieces of look drawing: the hash that seeds grain and jitter, the
// film grain texture and the renderer hook.

#include "vision/looks/Look.h"

#include <QImage>

#include <memory>
#include <vector>

namespace pellavo {

class LayerLooks;

// fract(sin(n × 127.1 + k) × 43758.5453) in doubles.
double lookHash(double n, double k);
// One normalised noise field of n × n cells drawn from the generator state.
std::vector<float> lookNoiseField(uint64_t& state, int n);
// The 256 × 256 grain tile (RGBA, built once; colour values used as they are).
const QImage& lookGrainTexture();
// The same tile's bytes (256 × 256 × RGBA, first row the top) for the finish kernel.
std::shared_ptr<const uint8_t> lookGrainTile();

// The grain tile's scale for a picture `height` pixels high.
double lookGrainScale(float grainSize, double height);

// The renderer's look hook: finds looks by id in `source` and draws amounts
// above 0.01; none, no id is found.
std::shared_ptr<LayerLooks> makeLayerLooks(std::shared_ptr<const LookSource> source);

}  // namespace pellavo
