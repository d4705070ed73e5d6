#include "platform/media/PictureScaler.h"

#include "platform/media/FFmpeg.h"

#include <algorithm>
#include <cstring>

namespace pellavo {

using media::toAV;

namespace {

int swsMatrix(ColorMatrix matrix) {
  switch (matrix) {
    case ColorMatrix::bt601: return SWS_CS_ITU601;
    case ColorMatrix::bt2020: return SWS_CS_BT2020;
    case ColorMatrix::bt709:
    case ColorMatrix::unspecified: break;
  }
  return SWS_CS_ITU709;
}

bool isYuv(PixelFormat f) { return f != PixelFormat::bgra; }
bool fullRange(PixelFormat f) { return f != PixelFormat::nv12Video; }

// Plane pointers of `buffer` moved to pixel (x, y); x and y even for NV12.
void offsetPlanes(PixelBuffer& buffer, int x, int y, uint8_t* data[4], int stride[4]) {
  for (int i = 0; i < 4; ++i) {
    data[i] = nullptr;
    stride[i] = 0;
  }
  if (buffer.format() == PixelFormat::bgra) {
    data[0] = buffer.plane(0) + static_cast<ptrdiff_t>(y) * buffer.bytesPerRow(0) + x * 4;
    stride[0] = buffer.bytesPerRow(0);
    return;
  }
  data[0] = buffer.plane(0) + static_cast<ptrdiff_t>(y) * buffer.bytesPerRow(0) + x;
  data[1] = buffer.plane(1) + static_cast<ptrdiff_t>(y / 2) * buffer.bytesPerRow(1) + x;
  stride[0] = buffer.bytesPerRow(0);
  stride[1] = buffer.bytesPerRow(1);
}

void fillBlack(PixelBuffer& buffer) {
  if (buffer.format() == PixelFormat::bgra) {
    for (int y = 0; y < buffer.height(); ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(buffer.row(y));
      std::fill(row, row + buffer.width(), 0xFF000000u);  // opaque black
    }
    return;
  }
  const uint8_t black = buffer.format() == PixelFormat::nv12Video ? 16 : 0;
  for (int y = 0; y < buffer.planeHeight(0); ++y)
    std::memset(buffer.plane(0) + static_cast<ptrdiff_t>(y) * buffer.bytesPerRow(0), black, buffer.planeRowBytes(0));
  for (int y = 0; y < buffer.planeHeight(1); ++y)
    std::memset(buffer.plane(1) + static_cast<ptrdiff_t>(y) * buffer.bytesPerRow(1), 128, buffer.planeRowBytes(1));
}

}  // namespace

struct PictureScaler::Impl {
  SwsContext* context = nullptr;
  ~Impl() { sws_freeContext(context); }
};

PictureScaler::PictureScaler() : impl_(std::make_unique<Impl>()) {}
PictureScaler::~PictureScaler() = default;

PictureScaler::Rect PictureScaler::letterboxRect(int sw, int sh, int w, int h) {
  // An even rectangle needs two pixels each way; a narrower picture would get
  // one wider than itself.
  if (sw <= 0 || sh <= 0 || w < 2 || h < 2) return {};
  Rect r;
  if (static_cast<int64_t>(sw) * h >= static_cast<int64_t>(sh) * w) {
    r.width = w;
    r.height = static_cast<int>((static_cast<int64_t>(w) * sh + sw / 2) / sw);
  } else {
    r.height = h;
    r.width = static_cast<int>((static_cast<int64_t>(h) * sw + sh / 2) / sh);
  }
  // Even sizes and offsets keep the 4:2:0 chroma planes aligned with luma.
  r.width = std::clamp(r.width & ~1, 2, w & ~1);
  r.height = std::clamp(r.height & ~1, 2, h & ~1);
  r.x = ((w - r.width) / 2) & ~1;
  r.y = ((h - r.height) / 2) & ~1;
  return r;
}

bool PictureScaler::scale(const PixelBuffer& source, PixelBuffer& destination, Fit fit) {
  auto& src = const_cast<PixelBuffer&>(source);  // the library's pointers are not const
  int sx = 0, sy = 0, sw = src.width(), sh = src.height();
  Rect dst{0, 0, destination.width(), destination.height()};
  if (fit == Fit::letterbox) {
    dst = letterboxRect(sw, sh, destination.width(), destination.height());
    if (dst.width != destination.width() || dst.height != destination.height()) fillBlack(destination);
  } else if (fit == Fit::fill) {
    const Rect crop = letterboxRect(destination.width(), destination.height(), sw, sh);
    sx = crop.x;
    sy = crop.y;
    sw = crop.width;
    sh = crop.height;
  }
  if (sw <= 0 || sh <= 0 || dst.width <= 0 || dst.height <= 0) return false;

  const AVPixelFormat inFormat = toAV(src.format());
  const AVPixelFormat outFormat = toAV(destination.format());
  const bool sameSize = sw == dst.width && sh == dst.height;
  impl_->context = sws_getCachedContext(impl_->context, sw, sh, inFormat, dst.width, dst.height, outFormat,
                                        sameSize ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!impl_->context) return false;
  const PixelBuffer& yuv = isYuv(destination.format()) ? destination : source;
  const int* table = sws_getCoefficients(swsMatrix(yuv.tags().matrix));
  sws_setColorspaceDetails(impl_->context, table, fullRange(src.format()) ? 1 : 0, table,
                           fullRange(destination.format()) ? 1 : 0, 0, 1 << 16, 1 << 16);

  uint8_t* in[4];
  int inStride[4];
  uint8_t* out[4];
  int outStride[4];
  offsetPlanes(src, sx, sy, in, inStride);
  offsetPlanes(destination, dst.x, dst.y, out, outStride);
  const int rows = sws_scale(impl_->context, in, inStride, 0, sh, out, outStride);
  return rows > 0;
}

}  // namespace pellavo
