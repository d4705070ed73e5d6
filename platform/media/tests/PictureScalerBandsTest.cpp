// The area filter on band workers against the scaling library, and what only
// an area filter gets right.

#include "platform/media/PictureScaler.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace pellavo;

namespace {

constexpr ColorTags kBt709{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709};

// Soft gradients with a few flat colour blocks: content where a bilinear and
// an area filter agree except at the blocks' edges.
PixelBufferRef scene(int w, int h, PixelFormat format) {
  auto bgra = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bgra->row(y));
    for (int x = 0; x < w; ++x) {
      uint32_t r = x * 255 / w, g = y * 255 / h, b = (x + y) * 127 / (w + h) + 64;
      if ((x / (w / 4) + y / (h / 4)) % 3 == 0 && (x % (w / 4)) > w / 16 && (y % (h / 4)) > h / 16) r = 230, g = 40, b = 40;
      row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  if (format == PixelFormat::bgra) return bgra;
  auto yuv = PixelBuffer::make(w, h, format, kBt709);
  BandWorkers one(1);
  convertBgraToNv12(*bgra, *yuv, one);
  return yuv;
}

struct Difference {
  double mean = 0;
  int max = 0;
};

Difference compare(const PixelBuffer& a, const PixelBuffer& b) {
  Difference d;
  int64_t sum = 0, n = 0;
  for (int p = 0; p < a.planeCount(); ++p) {
    for (int y = 0; y < a.planeHeight(p); ++y) {
      const uint8_t* ra = a.plane(p) + static_cast<int64_t>(y) * a.bytesPerRow(p);
      const uint8_t* rb = b.plane(p) + static_cast<int64_t>(y) * b.bytesPerRow(p);
      for (int x = 0; x < a.planeRowBytes(p); ++x, ++n) {
        const int e = std::abs(ra[x] - rb[x]);
        sum += e;
        d.max = std::max(d.max, e);
      }
    }
  }
  d.mean = n ? static_cast<double>(sum) / n : 0;
  return d;
}

}  // namespace

TEST(PictureScalerBands, AgreesWithTheLibraryOnSoftContent) {
  struct Case { int sw, sh; PixelFormat in; int w, h; PixelFormat out; };
  const Case cases[] = {
      {2560, 1440, PixelFormat::bgra, 1280, 720, PixelFormat::nv12Video},       // the self-test's reduction
      {1920, 1080, PixelFormat::bgra, 1280, 720, PixelFormat::nv12Video},       // a ratio of 1.5
      {1920, 1080, PixelFormat::bgra, 1920, 1080, PixelFormat::nv12Video},      // conversion only
      {1920, 1080, PixelFormat::nv12Video, 1280, 720, PixelFormat::nv12Video},  // a second rendition
      {1920, 1080, PixelFormat::nv12Full, 1080, 1920, PixelFormat::nv12Full},   // letterboxed into portrait
      {1920, 1080, PixelFormat::bgra, 1080, 1920, PixelFormat::nv12Video},      // the same from BGRA
      {1280, 720, PixelFormat::bgra, 426, 240, PixelFormat::bgra},              // about a third, odd width
  };
  BandWorkers workers(3);
  for (const Case& c : cases) {
    const auto source = scene(c.sw, c.sh, c.in);
    auto banded = PixelBuffer::make(c.w, c.h, c.out, kBt709);
    auto library = PixelBuffer::make(c.w, c.h, c.out, kBt709);
    PictureScaler fast(&workers);
    PictureScaler plain;
    ASSERT_TRUE(fast.scale(*source, *banded));
    ASSERT_TRUE(plain.scale(*source, *library));
    const Difference d = compare(*banded, *library);
    EXPECT_LT(d.mean, 1.5) << c.sw << "x" << c.sh << " → " << c.w << "x" << c.h;
    EXPECT_LE(d.max, 80) << c.sw << "x" << c.sh << " → " << c.w << "x" << c.h;  // block edges only
    // Bars stay black: 16 in video range, 0 in full range.
    if (c.w < c.h) {
      EXPECT_EQ(banded->plane(0)[4 * banded->bytesPerRow(0) + 500], c.out == PixelFormat::nv12Full ? 0 : 16);
    }
  }
}

TEST(PictureScalerBands, FineDetailAveragesInsteadOfAliasing) {
  // Alternate black and white pixels, reduced by two and by three: every
  // output pixel covers both colours, so all come out near mid grey (a 3×3
  // block holds one pixel more of one colour: 5/9 or 4/9 white).
  BandWorkers workers(2);
  for (const int factor : {2, 3}) {
    auto source = PixelBuffer::make(240, 120, PixelFormat::bgra);
    for (int y = 0; y < 120; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(source->row(y));
      for (int x = 0; x < 240; ++x) row[x] = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    }
    auto out = PixelBuffer::make(240 / factor, 120 / factor, PixelFormat::bgra);
    PictureScaler scaler(&workers);
    ASSERT_TRUE(scaler.scale(*source, *out));
    for (int y = 0; y < out->height(); ++y)
      for (int x = 0; x < out->width(); ++x)
        ASSERT_NEAR(out->row(y)[4 * x + 1], 127.5, 1.0 + (factor == 3 ? 255.0 / 18 : 0)) << x << "," << y;
  }
}

TEST(PictureScalerBands, KeepsTheBt709Matrix) {
  struct Patch { uint32_t bgra; int y, cb, cr; };
  const Patch patches[] = {
      {0xFFFF0000, 63, 102, 240},  // red
      {0xFF00FF00, 173, 42, 26},   // green
      {0xFF0000FF, 32, 240, 118},  // blue
  };
  BandWorkers workers(2);
  for (const Patch& p : patches) {
    auto src = PixelBuffer::make(128, 128, PixelFormat::bgra);
    for (int y = 0; y < 128; ++y) std::fill_n(reinterpret_cast<uint32_t*>(src->row(y)), 128, p.bgra);
    auto dst = PixelBuffer::make(64, 64, PixelFormat::nv12Video, kBt709);
    PictureScaler scaler(&workers);
    ASSERT_TRUE(scaler.scale(*src, *dst));
    EXPECT_NEAR(dst->plane(0)[32 * dst->bytesPerRow(0) + 32], p.y, 1) << std::hex << p.bgra;
    EXPECT_NEAR(dst->plane(1)[16 * dst->bytesPerRow(1) + 32], p.cb, 1) << std::hex << p.bgra;
    EXPECT_NEAR(dst->plane(1)[16 * dst->bytesPerRow(1) + 33], p.cr, 1) << std::hex << p.bgra;
  }
}
