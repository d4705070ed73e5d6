#pragma once
// The float reference of the quad renderer's CPU backend, for parity tests.

#include "engine/compositor/Quad.h"

namespace pellavo {
class BandWorkers;
}

namespace pellavo::testing {

// What QuadRenderer::draw does, with every row built in premultiplied float.
bool drawQuadsInFloat(const QuadPlan& plan, PixelBuffer& target, int width, int height, BandWorkers& workers);

}  // namespace pellavo::testing
