#pragma once
// The monitors' scaling of a picture into a view-sized image: bilinear in
// 8-bit fixed point, a vertical blend of two source rows followed by a
// horizontal one from precomputed columns, on the calling thread. Qt's smooth
// image drawing does the same job several times slower and hands it to its
// pooled threads besides, which a monitor refreshed on every program frame
// cannot afford.

#include <QImage>
#include <QRectF>

#include <cstdint>

namespace pellavo {

// Scales the part `from` (source pixels, top-left origin) of a 32-bit BGRA
// picture (premultiplied or opaque) over the whole of `to`, an RGB32 image,
// as if drawn over black: premultiplied colour is its colour over black.
// False, with `to` untouched, when the sizes cannot be used.
bool scaleOverBlack(const uint8_t* bits, int bytesPerLine, int width, int height, const QRectF& from, QImage& to);

}  // namespace pellavo
