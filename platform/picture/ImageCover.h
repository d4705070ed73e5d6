#pragma once
// A still image shown as a camera would frame it: scaled to cover the whole
// picture, centred, what overflows cut, on black.

#include "platform/picture/PixelBuffer.h"

class QImage;

namespace pellavo {

// Draws `image` over all of `buffer`, which must be BGRA.
void drawImageCovering(const QImage& image, PixelBuffer& buffer);

}  // namespace pellavo
