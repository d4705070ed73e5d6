#pragma once
// The monitors' scaling of a picture into a view-sized image: bilinear in
// 8-bit fixed point, a vertical blend of two source rows followed by a
// horizontal one from precomputed columns, on the calling thread. Qt's smooth
// image drawing does the same job several times slower and hands it to its
// pooled threads besides, which a monitor refreshed on every program frame
// cannot afford.

#include <QImage>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

// Scales the part `from` (source pixels, top-left origin) of a 32-bit BGRA
// picture (premultiplied or opaque) over the whole of `to`, an RGB32 image,
// as if drawn over black: premultiplied colour is its colour over black.
// False, with `to` untouched, when the sizes cannot be used.
bool scaleOverBlack(const uint8_t* bits, int bytesPerLine, int width, int height, const QRectF& from, QImage& to);

// The same scale written only where it reads a pixel of `changed` (source
// pixels, top-left origin), into a `to` that holds the scale of a picture
// that differs from this one only there: the same bytes as a whole scale.
bool scaleChangedOverBlack(const uint8_t* bits, int bytesPerLine, int width, int height, const QRectF& from,
                           QImage& to, const std::vector<QRect>& changed);

// The pixels of a `target`-sized scale that read any source pixel of
// `changed`; none when no pixel does.
std::optional<QRect> scaledReach(int width, int height, const QRectF& from, const QSize& target, const QRect& changed);

}  // namespace pellavo
