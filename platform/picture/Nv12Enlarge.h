#pragma once
// A rectangle of a 4:2:0 picture enlarged to fill another 4:2:0 picture,
// bilinear in the pictures' own planes: a video's picture cropped and scaled
// up for a frame without going to BGRA and back. Luma is sampled at the
// pixels' centres, as the quad renderer samples a source buffer; chroma comes
// out as that road's BGRA enlargement converted back to 4:2:0 would give it.

#include "platform/picture/PixelBuffer.h"

namespace pellavo {

class BandWorkers;

struct Nv12Area {
  // Top-down pixel coordinates of the source.
  double x = 0, y = 0, width = 0, height = 0;
};

// The portable loop defines the bytes; the vector loop, used where the
// machine has one, makes the same.
enum class Nv12EnlargeLoop { fastest, portable };

// False (nothing drawn) unless both pictures are 4:2:0 of one range, the
// area lies within the source, and the destination is at least as large as
// the area both ways: a reduction needs an area filter, not this one.
bool enlargeNv12(const PixelBuffer& source, const Nv12Area& area, PixelBuffer& destination, BandWorkers& workers,
                 Nv12EnlargeLoop loop = Nv12EnlargeLoop::fastest);

}  // namespace pellavo
