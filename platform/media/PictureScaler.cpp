/*
 * Draws one picture into another, scaling, placing and converting between BGRA and NV12 as needed.
 * scale() first offers the job to scaleInBands(), which averages source pixels over row bands on
 * the workers. When that declines, the same job goes to the scaling library on the calling thread.
 * Both paths place the picture with letterboxRect(), whose even sizes and offsets let luma and
 * chroma be addressed together. The weights, scratch pictures and library context are kept in Impl
 * between calls, so two calls on one object must not overlap.
 */
#include "platform/media/PictureScaler.h"

#include "platform/media/FFmpeg.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelConversion.h"
#include "platform/media/PictureScalerKernels.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace pellavo {

using media::toAV;

namespace {

// An unspecified matrix leaves the switch together with bt709, the same default that matrixOf()
// gives the band path, so both paths treat an untagged picture alike.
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
// BGRA counts as full range here, which is what the library expects for RGB; nv12Video alone has
// the narrower video range.
bool fullRange(PixelFormat f) { return f != PixelFormat::nv12Video; }

// Plane pointers of `buffer` moved to pixel (x, y); x and y even for NV12.
void offsetPlanes(PixelBuffer& buffer, int x, int y, uint8_t* data[4], int stride[4]) {
  // The library takes arrays of four planes. BGRA fills one entry and NV12 two, so the rest must
  // be null rather than left unset.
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
  // Chroma has half the rows, but x is not halved: a two-byte colour pair covers two pixels, so
  // the byte offset equals x. Pixel (10, 6) is byte 10 of luma row 6 and byte 10 of chroma row 3,
  // which is pair 5. An odd x would start in the middle of a pair.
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
  // Black luma is 16 in video range and 0 in full range. Chroma is 128 in both, the neutral value;
  // zero there would tint the bars.
  const uint8_t black = buffer.format() == PixelFormat::nv12Video ? 16 : 0;
  for (int y = 0; y < buffer.planeHeight(0); ++y)
    std::memset(buffer.plane(0) + static_cast<ptrdiff_t>(y) * buffer.bytesPerRow(0), black, buffer.planeRowBytes(0));
  for (int y = 0; y < buffer.planeHeight(1); ++y)
    std::memset(buffer.plane(1) + static_cast<ptrdiff_t>(y) * buffer.bytesPerRow(1), 128, buffer.planeRowBytes(1));
}

ColorMatrix matrixOf(const PixelBuffer& b) {
  return b.tags().matrix == ColorMatrix::unspecified ? ColorMatrix::bt709 : b.tags().matrix;
}

}  // namespace

struct PictureScaler::Impl {
  BandWorkers* workers = nullptr;
  SwsContext* context = nullptr;
  std::map<std::pair<int, int>, area::Taps> taps;  // by (source, destination) length
  PixelBufferRef smallBgra;
  PixelBufferRef smallNv12;
  ~Impl() { sws_freeContext(context); }

  const area::Taps& tapsFor(int source, int destination) {
    auto it = taps.find({source, destination});
    if (it == taps.end()) {
      if (taps.size() > 16) taps.clear();
      it = taps.emplace(std::make_pair(source, destination), area::makeTaps(source, destination)).first;
    }
    return it->second;
  }

  void scalePlane(const area::Plane& in, const area::PlaneOut& out, int channels) {
    const area::Taps& h = tapsFor(in.width, out.width);
    const area::Taps& v = tapsFor(in.height, out.height);
    // Room for one source row plus h.taps spare samples. The last outputs may have padded weights
    // that reach past the row's end, and the kernel clears the spare part so those reads stay
    // inside the buffer.
    const size_t samples = static_cast<size_t>(in.width + h.taps) * channels;
    // Bands write separate output rows and share only data they read. The intermediate row is
    // written by each band, so every thread keeps its own; it grows to the largest size needed and
    // is then reused.
    workers->run(out.height, 16, [&](int begin, int end) {
      thread_local std::vector<uint16_t> mid;
      if (mid.size() < samples) mid.resize(samples);
      area::scaleRows(in, out, channels, h, v, begin, end, mid.data());
    });
  }

  // A scratch picture of this size and format that nobody else holds.
  static PixelBufferRef& scratch(PixelBufferRef& slot, int w, int h, PixelFormat format, const ColorTags& tags) {
    // A use count above one means somebody still holds the last picture, so a new one is made
    // instead of drawing over it. A failed allocation leaves the slot null, which callers must
    // check.
    if (!slot || slot.use_count() > 1 || slot->width() != w || slot->height() != h || slot->format() != format)
      slot = PixelBuffer::make(w, h, format, tags);
    if (slot) slot->setTags(tags);
    return slot;
  }
};

PictureScaler::PictureScaler(BandWorkers* workers) : impl_(std::make_unique<Impl>()) { impl_->workers = workers; }
PictureScaler::~PictureScaler() = default;

PictureScaler::Rect PictureScaler::letterboxRect(int sw, int sh, int w, int h) {
  // An even rectangle needs two pixels each way; a narrower picture would get
  // one wider than itself.
  if (sw <= 0 || sh <= 0 || w < 2 || h < 2) return {};
  Rect r;
  // Compares the aspect ratios by cross-multiplying, in 64 bits so large sizes can't overflow. The
  // relatively wider source takes the full width, and the height is rounded to nearest: 1920x1080
  // into 1280x800 gives 1280x720 with y = 40.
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
  // Offsets round down to even, so bars can be unequal. 1920x1080 into 854x480 computes a width of
  // 853, cut to 852; the offset of 1 becomes 0 and both spare columns end up on the right.
  r.x = ((w - r.width) / 2) & ~1;
  r.y = ((h - r.height) / 2) & ~1;
  return r;
}

bool PictureScaler::scaleInBands(const PixelBuffer& source, PixelBuffer& destination, Fit fit) {
  if (!impl_->workers || fit == Fit::fill) return false;
  const Rect r = fit == Fit::letterbox ? letterboxRect(source.width(), source.height(), destination.width(),
                                                       destination.height())
                                       : Rect{0, 0, destination.width(), destination.height()};
  // The area filter only averages, so enlarging in either direction is left to the library, as is
  // an empty rectangle.
  if (r.width <= 0 || r.height <= 0 || r.width > source.width() || r.height > source.height()) return false;
  const bool yuvIn = isYuv(source.format());
  const bool yuvOut = isYuv(destination.format());
  // NV12 samples are averaged without any colour conversion, so the format, and with it the range,
  // and the matrix must already agree.
  if (yuvIn && (!yuvOut || source.format() != destination.format() || matrixOf(source) != matrixOf(destination)))
    return false;
  const bool bars = r.width != destination.width() || r.height != destination.height();
  if (bars) fillBlack(destination);

  const auto planeOf = [](const PixelBuffer& b, int index, int channels) {
    return area::Plane{b.plane(index), b.bytesPerRow(index), b.planeRowBytes(index) / channels, b.planeHeight(index)};
  };
  const auto outOf = [](PixelBuffer& b, int index, int channels, int x, int y, int w, int h) {
    return area::PlaneOut{b.plane(index) + static_cast<int64_t>(y) * b.bytesPerRow(index) + x * channels,
                          b.bytesPerRow(index), w, h};
  };
  if (!yuvOut) {
    impl_->scalePlane(planeOf(source, 0, 4), outOf(destination, 0, 4, r.x, r.y, r.width, r.height), 4);
    return true;
  }
  if (yuvIn) {
    impl_->scalePlane(planeOf(source, 0, 1), outOf(destination, 0, 1, r.x, r.y, r.width, r.height), 1);
    // Chroma positions and sizes count pairs, hence the halves. Sizes round up because stretch
    // uses the destination's size as it is: a width of 5 needs 3 pairs.
    impl_->scalePlane(planeOf(source, 1, 2),
                      outOf(destination, 1, 2, r.x / 2, r.y / 2, (r.width + 1) / 2, (r.height + 1) / 2), 2);
    return true;
  }
  // BGRA to NV12: reduce the BGRA first, so the colour conversion runs on the
  // destination's pixels only.
  const PixelBuffer* bgra = &source;
  if (r.width != source.width() || r.height != source.height()) {
    PixelBufferRef& small = Impl::scratch(impl_->smallBgra, r.width, r.height, PixelFormat::bgra, source.tags());
    if (!small) return false;
    impl_->scalePlane(planeOf(source, 0, 4), outOf(*small, 0, 4, 0, 0, r.width, r.height), 4);
    bgra = small.get();
  }
  // The conversion takes no offset, so it can write straight to the destination only when the
  // picture covers all of it. With bars it goes through a scratch picture that is then copied into
  // place.
  if (!bars) return convertBgraToNv12(*bgra, destination, *impl_->workers);
  PixelBufferRef& yuv = Impl::scratch(impl_->smallNv12, r.width, r.height, destination.format(), destination.tags());
  if (!yuv || !convertBgraToNv12(*bgra, *yuv, *impl_->workers)) return false;
  for (int plane = 0; plane < 2; ++plane) {
    const int bytes = yuv->planeRowBytes(plane);
    const int dx = plane == 0 ? r.x : r.x / 2 * 2;
    const int dy = plane == 0 ? r.y : r.y / 2;
    for (int y = 0; y < yuv->planeHeight(plane); ++y)
      std::memcpy(destination.plane(plane) + static_cast<int64_t>(dy + y) * destination.bytesPerRow(plane) + dx,
                  yuv->plane(plane) + static_cast<int64_t>(y) * yuv->bytesPerRow(plane), bytes);
  }
  return true;
}

bool PictureScaler::scale(const PixelBuffer& source, PixelBuffer& destination, Fit fit) {
  if (scaleInBands(source, destination, fit)) return true;
  auto& src = const_cast<PixelBuffer&>(source);  // the library's pointers are not const
  int sx = 0, sy = 0, sw = src.width(), sh = src.height();
  Rect dst{0, 0, destination.width(), destination.height()};
  if (fit == Fit::letterbox) {
    dst = letterboxRect(sw, sh, destination.width(), destination.height());
    if (dst.width != destination.width() || dst.height != destination.height()) fillBlack(destination);
  } else if (fit == Fit::fill) {
    // Swapping the roles gives the largest centred part of the source with the destination's
    // shape. For 1920x1080 into 1080x1080 that is 1080x1080 at x = 420, so 420 columns are lost on
    // each side.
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
  // The library returns the old context if the parameters match, and otherwise frees it and makes
  // another, so the stored pointer must be replaced by the result. At equal sizes no neighbours
  // need blending, and point sampling is enough.
  impl_->context = sws_getCachedContext(impl_->context, sw, sh, inFormat, dst.width, dst.height, outFormat,
                                        sameSize ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!impl_->context) return false;
  const PixelBuffer& yuv = isYuv(destination.format()) ? destination : source;
  const int* table = sws_getCoefficients(swsMatrix(yuv.tags().matrix));
  // Set on each call, because a context reused for equal sizes and formats may still carry an
  // earlier picture's matrix. The last three values are neutral: no brightness change, and
  // contrast and saturation of 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(impl_->context, table, fullRange(src.format()) ? 1 : 0, table,
                           fullRange(destination.format()) ? 1 : 0, 0, 1 << 16, 1 << 16);

  uint8_t* in[4];
  int inStride[4];
  uint8_t* out[4];
  int outStride[4];
  // The library sees the crop as a whole picture: the pointers already start at its corner, so the
  // slice below begins at row 0 and has sh rows.
  offsetPlanes(src, sx, sy, in, inStride);
  offsetPlanes(destination, dst.x, dst.y, out, outStride);
  const int rows = sws_scale(impl_->context, in, inStride, 0, sh, out, outStride);
  return rows > 0;
}

}  // namespace pellavo
