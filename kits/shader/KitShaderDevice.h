#pragma once
// The GL device kit shaders compile and run on: the studio's when the frame
// engine chose the GL path, otherwise one of their own, made on first use.

#include <memory>

namespace pellavo {

class GlDevice;

// Null when no GL context can be made.
std::shared_ptr<GlDevice> kitShaderDevice();

}  // namespace pellavo
