#pragma once
// Conversions between pixel formats, banded over BandWorkers.

#include "platform/picture/PixelBuffer.h"

#include <cstdint>

namespace pellavo {

class BandWorkers;

// Premultiplied BGRA to 4:2:0 bi-planar. The matrix and range follow the
// destination: its format picks video or full range, its matrix tag BT.601,
// BT.2020 or (otherwise) BT.709. Alpha is dropped (the picture is taken as
// composited over black). The sizes must match; false otherwise.
bool convertBgraToNv12(const PixelBuffer& source, PixelBuffer& destination, BandWorkers& workers);

// Premultiplied BGRA composited over the 4:2:0 `frame` with its top-left at
// (left, top), in the frame's own planes: the same sums a BGRA composite
// converted with convertBgraToNv12 makes, for the pixels under `over` only.
// Even offsets and sizes that fit inside the frame; false otherwise.
bool blendBgraOverNv12(const PixelBuffer& over, PixelBuffer& frame, int left, int top, BandWorkers& workers);

// Rows [firstRow, endRow) and columns [firstColumn, endColumn) of a 4:2:0
// buffer to opaque BGRA, written to `out` (rows bytesPerRow apart).
void convertNv12ToBgra(const PixelBuffer& source, int firstRow, int endRow, int firstColumn, int endColumn,
                       uint8_t* out, int64_t bytesPerRow);

// sRGB transfer curve.
float srgbToLinear(float v);
float linearToSrgb(float v);
// 256-entry table of srgbToLinear(i / 255).
const float* srgbDecodeTable();
// Linear 0…1 to an sRGB byte, rounded.
uint8_t linearToSrgbByte(float v);

}  // namespace pellavo
