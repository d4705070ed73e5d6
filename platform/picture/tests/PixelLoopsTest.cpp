// The vector pixel loops against their plain forms and the formulas they
// implement: odd sizes, every matrix and range, and the values encoders rely on.

#include "platform/picture/BandWorkers.h"
#include "platform/picture/Nv12Enlarge.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/EnlargeAcross.h"
#include "platform/picture/cpu/Filters.h"
#include "platform/picture/cpu/Kernels.h"
#include "platform/picture/cpu/Nv12Rows.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace pellavo {
namespace {

struct Encoding {
  ColorMatrix matrix;
  PixelFormat format;
};
const Encoding kEncodings[] = {
    {ColorMatrix::bt709, PixelFormat::nv12Video},  {ColorMatrix::bt709, PixelFormat::nv12Full},
    {ColorMatrix::bt601, PixelFormat::nv12Video},  {ColorMatrix::bt601, PixelFormat::nv12Full},
    {ColorMatrix::bt2020, PixelFormat::nv12Video}, {ColorMatrix::bt2020, PixelFormat::nv12Full},
};

std::string describe(const Encoding& e, int width, int height) {
  static const char* names[] = {"unspecified", "bt709", "bt601", "bt2020"};
  return std::string(names[static_cast<int>(e.matrix)]) + " " + std::string(toString(e.format)) + " " +
         std::to_string(width) + "x" + std::to_string(height);
}

// Random pixels, with saturated channels mixed in so that chroma clamps.
PixelBufferRef noise(int width, int height, uint32_t seed) {
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * 4; ++i) {
      const uint32_t r = random();
      buffer->row(y)[i] = (r & 0x300) == 0 ? ((r & 1) ? 255 : 0) : static_cast<uint8_t>(r);
    }
  }
  return buffer;
}

PixelBufferRef nv12For(const PixelBuffer& source, const Encoding& e) {
  return PixelBuffer::make(source.width(), source.height(), e.format, ColorTags{e.matrix, {}, {}});
}

cpu::Nv12Job jobFor(const PixelBuffer& source, PixelBuffer& target) {
  return {source.plane(0), source.bytesPerRow(0), target.plane(0), target.bytesPerRow(0),
          target.plane(1), target.bytesPerRow(1), source.width(), source.height()};
}

// Where two NV12 buffers first differ, or "" when they are equal.
std::string firstDifference(const PixelBuffer& a, const PixelBuffer& b) {
  for (int p = 0; p < 2; ++p) {
    for (int y = 0; y < a.planeHeight(p); ++y) {
      for (int x = 0; x < a.planeRowBytes(p); ++x) {
        const int va = a.plane(p)[y * a.bytesPerRow(p) + x];
        const int vb = b.plane(p)[y * b.bytesPerRow(p) + x];
        if (va != vb) {
          return "plane " + std::to_string(p) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                 "): " + std::to_string(va) + " against " + std::to_string(vb);
        }
      }
    }
  }
  return "";
}

// Widths around the 16-pixel blocks, odd heights, and one picture large enough
// that a weight one step off shows.
const int kSizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {15, 5}, {16, 2}, {17, 3},
                         {31, 7}, {33, 4}, {64, 1}, {97, 9}, {501, 65}};

TEST(Nv12Conversion, VectorLoopMatchesThePortableOneToTheBit) {
  const cpu::Nv12RowsFunction avx2 = cpu::nv12RowsAvx2();
  if (!avx2) GTEST_SKIP() << "no AVX2 loop on this machine or in this build";
  EXPECT_EQ(cpu::nv12RowsForThisMachine(), avx2) << "the converter must use the AVX2 loop where it runs";
  uint32_t seed = 1;
  for (const auto& size : kSizes) {
    const PixelBufferRef source = noise(size[0], size[1], seed++);
    for (const Encoding& e : kEncodings) {
      const PixelBufferRef plain = nv12For(*source, e);
      const PixelBufferRef vector = nv12For(*source, e);
      const cpu::Nv12Weights w = cpu::nv12Weights(e.matrix, e.format == PixelFormat::nv12Video);
      const int rows = plain->planeHeight(1);
      cpu::encodeNv12Rows(jobFor(*source, *plain), w, 0, rows);
      avx2(jobFor(*source, *vector), w, 0, rows);
      EXPECT_EQ(firstDifference(*vector, *plain), "") << describe(e, size[0], size[1]);
    }
  }
}

TEST(Nv12Conversion, BandedConversionMatchesThePortableLoop) {
  // Bands of 16 chroma rows on three threads; the last band is short and ends on an odd luma row.
  const PixelBufferRef source = noise(99, 71, 7);
  for (const Encoding& e : kEncodings) {
    const PixelBufferRef converted = nv12For(*source, e);
    const PixelBufferRef plain = nv12For(*source, e);
    ASSERT_TRUE(convertBgraToNv12(*source, *converted, BandWorkers::forThreads(3)));
    cpu::encodeNv12Rows(jobFor(*source, *plain), cpu::nv12Weights(e.matrix, e.format == PixelFormat::nv12Video), 0,
                        plain->planeHeight(1));
    EXPECT_EQ(firstDifference(*converted, *plain), "") << describe(e, 99, 71);
  }
}

// The matrices in floating point: luma per pixel, chroma from the mean of
// each 2 × 2 block, an odd edge repeating its last row or column.
TEST(Nv12Conversion, FollowsTheMatrixFormulasWithinOneStep) {
  const PixelBufferRef source = noise(37, 13, 11);
  for (const Encoding& e : kEncodings) {
    const double kr = e.matrix == ColorMatrix::bt601 ? 0.299 : e.matrix == ColorMatrix::bt2020 ? 0.2627 : 0.2126;
    const double kb = e.matrix == ColorMatrix::bt601 ? 0.114 : e.matrix == ColorMatrix::bt2020 ? 0.0593 : 0.0722;
    const bool video = e.format == PixelFormat::nv12Video;
    const double ys = video ? 219.0 / 255 : 1, cs = video ? 224.0 / 255 : 1, y0 = video ? 16 : 0;
    const PixelBufferRef target = nv12For(*source, e);
    ASSERT_TRUE(convertBgraToNv12(*source, *target, BandWorkers::forThreads(2)));
    auto channel = [&](int x, int y, int c) {
      x = std::min(x, source->width() - 1);
      y = std::min(y, source->height() - 1);
      return static_cast<double>(source->row(y)[4 * x + c]);
    };
    int worst = 0;
    for (int y = 0; y < source->height(); ++y) {
      for (int x = 0; x < source->width(); ++x) {
        const double luma = kr * channel(x, y, 2) + (1 - kr - kb) * channel(x, y, 1) + kb * channel(x, y, 0);
        const double expected = std::clamp(std::round(y0 + ys * luma), 0.0, 255.0);
        const int got = target->plane(0)[y * target->bytesPerRow(0) + x];
        worst = std::max(worst, static_cast<int>(std::fabs(got - expected)));
      }
    }
    for (int cy = 0; cy < target->planeHeight(1); ++cy) {
      for (int cx = 0; cx < (source->width() + 1) / 2; ++cx) {
        double r = 0, g = 0, b = 0;
        for (int k = 0; k < 4; ++k) {
          r += channel(2 * cx + k % 2, 2 * cy + k / 2, 2) / 4;
          g += channel(2 * cx + k % 2, 2 * cy + k / 2, 1) / 4;
          b += channel(2 * cx + k % 2, 2 * cy + k / 2, 0) / 4;
        }
        const double luma = kr * r + (1 - kr - kb) * g + kb * b;
        const double cb = std::clamp(std::round(128 + cs * (b - luma) / (2 * (1 - kb))), 0.0, 255.0);
        const double cr = std::clamp(std::round(128 + cs * (r - luma) / (2 * (1 - kr))), 0.0, 255.0);
        const uint8_t* c = target->plane(1) + cy * target->bytesPerRow(1) + 2 * cx;
        worst = std::max({worst, static_cast<int>(std::fabs(c[0] - cb)), static_cast<int>(std::fabs(c[1] - cr))});
      }
    }
    EXPECT_LE(worst, 1) << describe(e, 37, 13);
  }
}

TEST(Nv12Conversion, BlackAndWhiteReachTheEndsOfTheRange) {
  struct Case {
    uint8_t grey;
    PixelFormat format;
    int y;
  };
  const Case cases[] = {{255, PixelFormat::nv12Full, 255},
                        {255, PixelFormat::nv12Video, 235},
                        {0, PixelFormat::nv12Full, 0},
                        {0, PixelFormat::nv12Video, 16}};
  for (const Case& c : cases) {
    for (ColorMatrix matrix : {ColorMatrix::bt709, ColorMatrix::bt601, ColorMatrix::bt2020}) {
      const Encoding e{matrix, c.format};
      auto source = PixelBuffer::make(35, 5, PixelFormat::bgra);  // a vector block, a tail, an odd column and row
      for (int y = 0; y < 5; ++y) std::memset(source->row(y), c.grey, 35 * 4);
      const PixelBufferRef target = nv12For(*source, e);
      ASSERT_TRUE(convertBgraToNv12(*source, *target, BandWorkers::forThreads(2)));
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 35; ++x) {
          ASSERT_EQ(target->plane(0)[y * target->bytesPerRow(0) + x], c.y)
              << describe(e, 35, 5) << " luma " << x << ", " << y;
        }
      }
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 36; ++x) {
          ASSERT_EQ(target->plane(1)[y * target->bytesPerRow(1) + x], 128)
              << describe(e, 35, 5) << " chroma " << x << ", " << y;
        }
      }
    }
  }
}

// The overlay's AVX2 blend against the portable loop on random premultiplied
// pixels, clear ones among them (with colour left in, as a careless producer
// leaves it), over random planes in both ranges and every matrix: luma below
// black, chroma either side of grey, blocks of every cover. Widths leave
// tails after the eight-pair steps.
TEST(BgraOverNv12, VectorLoopMatchesThePortableOneToTheBit) {
  const cpu::Nv12BlendFunction avx2 = cpu::nv12BlendAvx2();
  if (!avx2) GTEST_SKIP() << "no AVX2 loop on this machine or in this build";
  std::mt19937 random(5);
  for (const int pairs : {1, 7, 8, 9, 16, 23, 64, 101}) {
    std::vector<uint8_t> over[2];
    for (auto& row : over) {
      row.resize(size_t(8 * pairs));
      for (size_t p = 0; p < row.size(); p += 4) {
        const uint32_t r = random();
        const int a = r % 4 == 0 ? 0 : (r % 4 == 1 ? 255 : int(random() % 256));
        row[p + 3] = uint8_t(a);
        for (int c = 0; c < 3; ++c) row[p + size_t(c)] = uint8_t(a ? random() % uint32_t(a + 1) : random() % 8 == 0 ? random() : 0);
      }
    }
    for (const Encoding& e : kEncodings) {
      std::vector<uint8_t> planes[2];
      planes[0].resize(size_t(6 * pairs));
      for (auto& v : planes[0]) v = uint8_t(random());
      planes[1] = planes[0];
      const cpu::Nv12Weights w = cpu::nv12Weights(e.matrix, e.format == PixelFormat::nv12Video);
      const int32_t black = e.format == PixelFormat::nv12Video ? 16 : 0;
      auto rowsOf = [&](std::vector<uint8_t>& p) {
        return cpu::Nv12Blend{{over[0].data(), over[1].data()},
                              {p.data(), p.data() + 2 * pairs},
                              p.data() + 4 * pairs,
                              pairs,
                              black};
      };
      cpu::blendNv12RowsTail(rowsOf(planes[0]), w, 0);
      avx2(rowsOf(planes[1]), w);
      EXPECT_EQ(planes[1], planes[0]) << describe(e, 2 * pairs, 2);
    }
  }
}

// A lone white pixel of an overlay at every place of its two rows, over a
// grey frame: it alone turns white in luma and only its pair's chroma moves,
// so runs of clear pixels passed over at once never swallow a drawn one. Widths
// with and without a tail past the last eight columns.
TEST(BgraOverNv12, EveryDrawnPixelIsBlendedAndClearOnesLeaveTheFrame) {
  for (const int width : {24, 22}) {
    for (int at = 0; at < 2 * width; ++at) {
      const int px = at % width, py = at / width;
      const PixelBufferRef over = PixelBuffer::make(width, 2, PixelFormat::bgra);
      over->clear();
      std::memset(over->row(py) + 4 * px, 255, 4);
      const PixelBufferRef frame = PixelBuffer::make(width + 4, 4, PixelFormat::nv12Video, ColorTags{ColorMatrix::bt709, {}, {}});
      std::memset(frame->plane(0), 100, size_t(frame->bytesPerRow(0)) * 4);
      std::memset(frame->plane(1), 90, size_t(frame->bytesPerRow(1)) * 2);
      ASSERT_TRUE(blendBgraOverNv12(*over, *frame, 2, 2, BandWorkers::forThreads(1)));
      int changed = 0;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width + 4; ++x) {
          const int v = frame->plane(0)[y * frame->bytesPerRow(0) + x];
          const bool drawn = x == px + 2 && y == py + 2;
          EXPECT_EQ(v, drawn ? 235 : 100) << "luma at " << x << ", " << y << ", drawn at " << px << ", " << py;
          changed += v != 100;
        }
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width + 4; ++x) {
          const bool pair = y == 1 && x / 2 == px / 2 + 1;
          EXPECT_EQ(frame->plane(1)[y * frame->bytesPerRow(1) + x] != 90, pair)
              << "chroma at " << x << ", " << y << ", drawn at " << px << ", " << py;
        }
      EXPECT_EQ(changed, 1);
    }
  }
}

// The enlargement's vector pass across against its portable loop: crops at
// fractional and odd starts, zooms, one to one, an area against the source's
// right edge (the last blocks read the row's last sixteen bytes), a row too
// short for a block, widths off the eight-value blocks, and the short's own
// upright crop of a 1080p talk.
TEST(Nv12Enlargement, VectorLoopMatchesThePortableOneToTheBit) {
  if (!cpu::acrossBlocksAvx2()) GTEST_SKIP() << "no AVX2 loop on this machine or in this build";
  struct Case {
    int sourceWidth, sourceHeight;
    Nv12Area area;
    int width, height;
  };
  const Case cases[] = {
      {1920, 1080, {656.25, 0, 607.5, 1080}, 1080, 1920}, {1920, 1080, {901.5, 220.75, 303.75, 540}, 1080, 1920},
      {64, 48, {0, 0, 64, 48}, 64, 48},                   {64, 48, {40.5, 3, 23.5, 40}, 101, 77},
      {66, 34, {49, 1, 17, 33}, 200, 34},                 {12, 10, {1, 1, 10, 8}, 30, 20},
      {97, 33, {3.25, 2.5, 90, 30}, 97, 33},              {130, 90, {7, 5, 31, 17}, 127, 91},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    const PixelBufferRef source = PixelBuffer::make(c.sourceWidth, c.sourceHeight, PixelFormat::nv12Video);
    for (int p = 0; p < 2; ++p)
      for (int y = 0; y < source->planeHeight(p); ++y)
        for (int x = 0; x < source->planeRowBytes(p); ++x)
          source->plane(p)[y * source->bytesPerRow(p) + x] = static_cast<uint8_t>(random());
    const PixelBufferRef plain = PixelBuffer::make(c.width, c.height, PixelFormat::nv12Video);
    const PixelBufferRef vector = PixelBuffer::make(c.width, c.height, PixelFormat::nv12Video);
    ASSERT_TRUE(enlargeNv12(*source, c.area, *plain, BandWorkers::forThreads(2), Nv12EnlargeLoop::portable));
    ASSERT_TRUE(enlargeNv12(*source, c.area, *vector, BandWorkers::forThreads(2)));
    EXPECT_EQ(firstDifference(*vector, *plain), "")
        << c.sourceWidth << "x" << c.sourceHeight << " from " << c.area.x << ", " << c.area.y << " to " << c.width
        << "x" << c.height;
  }
}

// The shrinking step of large blurs against adding pixel by pixel into each
// cell, the way it was first written: the sums are exact in both, so the
// floats must agree to the bit.
std::vector<float> cellsOneByOne(const cpu::RasterView& in, const cpu::IRect& aligned, int f) {
  const int cells = aligned.width() / f;
  const int cellRows = aligned.height() / f;
  std::vector<float> out(static_cast<size_t>(cells) * cellRows * 4, 0.0f);
  const cpu::IRect readable = in.rect.intersected(aligned);
  for (int r = 0; r < cellRows; ++r) {
    float* sums = &out[static_cast<size_t>(r) * cells * 4];
    for (int k = 0; k < f; ++k) {
      const int y = aligned.y1 - 1 - (r * f + k);
      if (readable.empty() || y < readable.y0 || y >= readable.y1) continue;
      for (int x = readable.x0; x < readable.x1; ++x) {
        float* s = sums + (x - aligned.x0) / f * 4;
        for (int c = 0; c < 4; ++c) {
          s[c] += in.format == cpu::RasterFormat::bgra8 ? in.at(x, y)[c]
                                                        : reinterpret_cast<const float*>(in.at(x, y))[c];
        }
      }
    }
    for (int i = 0; i < cells * 4; ++i) sums[i] *= 1.0f / static_cast<float>(f * f);
  }
  return out;
}

TEST(BlurShrink, CellAveragesMatchAddingOneByOne) {
  struct Case {
    cpu::IRect input;
    cpu::IRect aligned;
    int f;
  };
  const Case cases[] = {
      {{0, 0, 64, 32}, {0, 0, 64, 32}, 4},       // whole cells
      {{-3, -5, 50, 27}, {-8, -8, 56, 32}, 8},   // the input covers cells in part on every side
      {{2, 1, 21, 20}, {0, 0, 24, 24}, 3},       // odd factor, ragged edges
      {{0, 0, 300, 128}, {-64, -64, 320, 128}, 64},  // the largest factor the blur uses
      {{100, 100, 120, 120}, {0, 0, 32, 32}, 16},   // no overlap: all transparent
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    for (cpu::RasterFormat format : {cpu::RasterFormat::bgra8, cpu::RasterFormat::rgbaF}) {
      const auto input = cpu::Raster::make(c.input, format);
      const cpu::RasterView& view = input->view();
      for (int y = 0; y < c.input.height(); ++y) {
        uint8_t* row = view.data + y * view.stride;
        for (int i = 0; i < c.input.width() * 4; ++i) {
          if (format == cpu::RasterFormat::bgra8) {
            row[i] = (random() & 3) == 0 ? 255 : static_cast<uint8_t>(random());
          } else {
            reinterpret_cast<float*>(row)[i] = static_cast<float>(random() % 1000) / 997.0f;
          }
        }
      }
      const int cells = c.aligned.width() / c.f;
      const int cellRows = c.aligned.height() / c.f;
      std::vector<float> out(static_cast<size_t>(cells) * cellRows * 4, -1.0f);
      // Two bands, as the workers would call it.
      cpu::averageCells(view, c.aligned, c.f, 0, cellRows / 2, out.data(), static_cast<size_t>(cells) * 4);
      cpu::averageCells(view, c.aligned, c.f, cellRows / 2, cellRows, out.data(), static_cast<size_t>(cells) * 4);
      EXPECT_EQ(out, cellsOneByOne(view, c.aligned, c.f)) << "f " << c.f << " format " << int(format);
    }
  }
}

// The mix of two byte rasters (dissolves and masked blends) against a·(255 − w)/255
// + b·w/255, each term rounded, computed a pixel at a time.
TEST(ByteMix, MatchesTheRoundedFormulaForEveryWeightAndWidth) {
  struct Case {
    int width;
    float constant;
    bool masked;
  };
  const Case cases[] = {
      {1, 0.5f, false},   {7, 0.0f, false},   {33, 1.0f, false},   {67, 0.3f, false},  // shorter than a vector, ends
      {1920, 0.77f, false},                                                             // a full row
      {5, 0.f, true},     {31, 0.f, true},    {1920, 0.f, true},                        // per-pixel weights
  };
  std::mt19937 random(11);
  auto mul = [](int a, int k) {
    const int t = a * k + 128;
    return (t + (t >> 8)) >> 8;
  };
  for (const Case& c : cases) {
    const cpu::IRect rect{10, 20, 10 + c.width, 23};
    const auto dst = cpu::Raster::make(rect, cpu::RasterFormat::bgra8);
    const auto other = cpu::Raster::make(rect, cpu::RasterFormat::bgra8);
    const int n = c.width * 4;
    std::vector<uint8_t> before(static_cast<size_t>(n) * 3), mask(static_cast<size_t>(c.width) * 3);
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < n; ++i) {
        // The ends of the range appear often: they are where rounding overflows show.
        const auto pick = [&] { return (random() & 3) == 0 ? ((random() & 1) ? 255 : 0) : static_cast<int>(random() & 255); };
        dst->view().data[y * dst->view().stride + i] = before[static_cast<size_t>(y * n + i)] = static_cast<uint8_t>(pick());
        other->view().data[y * other->view().stride + i] = static_cast<uint8_t>(pick());
      }
    for (uint8_t& m : mask) m = (random() & 3) == 0 ? ((random() & 1) ? 255 : 0) : static_cast<uint8_t>(random());
    cpu::lerpView(dst->view(), other->view(), c.masked ? mask.data() : nullptr, c.width, c.constant);
    const int k = static_cast<int>(std::lround(c.constant * 255));
    int wrong = 0;
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < n; ++i) {
        // Mask rows run top-down, as the raster's rows do.
        const int w = c.masked ? mask[static_cast<size_t>(y * c.width + i / 4)] : k;
        const int expected =
            mul(before[static_cast<size_t>(y * n + i)], 255 - w) + mul(other->view().data[y * other->view().stride + i], w);
        wrong += dst->view().data[y * dst->view().stride + i] != expected;
      }
    EXPECT_EQ(wrong, 0) << "width " << c.width << (c.masked ? " masked" : "");
  }
}


// Bilinear sampling along the axes against pixman itself, which the session
// used for these draws before: the same bytes for enlargements and
// reductions, whole and fractional starts, sources smaller than a vector,
// samples beyond the source's edges (transparent, or repeated with pad).
TEST(BilinearSampling, MakesPixmansBytes) {
  struct Case {
    int sourceWidth, sourceHeight;
    int width, height;
    int32_t stepX, stepY;
    int32_t x0, y0;  // the first sample, 16.16
    bool pad;
  };
  const Case cases[] = {
      {120, 68, 480, 272, 16384, 16384, 8192, 8192, false},       // fourfold, as a glow is enlarged
      {120, 68, 480, 272, 16384, 16384, 8192, 8192, true},
      {60, 34, 130, 80, 32768, 32768, 16384, 16384, false},        // twofold, past the source's far edges
      {17, 9, 150, 90, 8192, 8192, -70000, -33000, false},         // eightfold, starting outside
      {17, 9, 150, 90, 8192, 8192, -70000, -33000, true},
      {1, 1, 9, 7, 16384, 16384, 8192, 8192, false},               // one pixel
      {3, 2, 5, 3, 16384, 16384, 8192, 8192, true},
      {480, 270, 120, 68, 262144, 262144, 131072, 131072, false},  // reduced fourfold
      {97, 41, 47, 19, 131072, 131072, 65536, 65536, false},       // halved
      {40, 30, 61, 44, 43690, 43690, 12345, 54321, false},         // 1.5 times, fractional start
      {40, 30, 61, 44, 43690, 51200, 12345, 54321, true},
      {64, 64, 64, 64, 65536, 65536, 98304 + 1000, 32768 - 900, false},  // moved by a fraction
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    const cpu::IRect sourceRect{-3, 7, -3 + c.sourceWidth, 7 + c.sourceHeight};
    const auto source = cpu::Raster::make(sourceRect, cpu::RasterFormat::bgra8);
    for (int y = 0; y < c.sourceHeight; ++y) {
      uint8_t* row = source->view().data + y * source->view().stride;
      for (int i = 0; i < c.sourceWidth * 4; ++i) {
        // The ends of the range appear often: they are where truncation shows.
        row[i] = (random() & 3) == 0 ? ((random() & 1) ? 255 : 0) : static_cast<uint8_t>(random());
      }
    }
    const cpu::IRect rect{5, -2, 5 + c.width, -2 + c.height};
    const auto ours = cpu::Raster::make(rect, cpu::RasterFormat::bgra8);
    const auto theirs = cpu::Raster::make(rect, cpu::RasterFormat::bgra8);
    ASSERT_TRUE(cpu::sampleBilinearBytes(source->view(), c.pad, {c.x0, c.y0, c.stepX, c.stepY}, ours->view()));

    pixman_transform_t t{};
    t.matrix[0][0] = c.stepX;
    t.matrix[0][2] = c.x0 - c.stepX / 2;
    t.matrix[1][1] = c.stepY;
    t.matrix[1][2] = c.y0 - c.stepY / 2;
    t.matrix[2][2] = pixman_fixed_1;
    pixman_image_t* from = cpu::pixmanImage(source->view());
    pixman_image_set_transform(from, &t);
    pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    if (c.pad) pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    pixman_image_t* to = cpu::pixmanImage(theirs->view());
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, c.width, c.height);
    pixman_image_unref(from);
    pixman_image_unref(to);

    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      const uint8_t* a = ours->view().data + y * ours->view().stride;
      const uint8_t* b = theirs->view().data + y * theirs->view().stride;
      for (int i = 0; i < c.width * 4; ++i) wrong += a[i] != b[i];
    }
    EXPECT_EQ(wrong, 0) << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height << " step "
                        << c.stepX << "/" << c.stepY << (c.pad ? " pad" : "");
  }
  // Steps that are not even, or not forward, are left to pixman.
  const auto source = cpu::Raster::make({0, 0, 4, 4}, cpu::RasterFormat::bgra8);
  const auto dst = cpu::Raster::make({0, 0, 8, 8}, cpu::RasterFormat::bgra8);
  EXPECT_FALSE(cpu::sampleBilinearBytes(source->view(), false, {0, 0, 16385, 16384}, dst->view()));
  EXPECT_FALSE(cpu::sampleBilinearBytes(source->view(), false, {0, 0, 16384, -16384}, dst->view()));
}

// The look rows take eight pixels at a time where they can and the others
// one at a time, and where a row starts decides which pixels go which way.
// Every start must give the same bytes: the cube's corner sums, and the
// grain's texels for tiles finer and coarser than a pixel and read round the
// tile's wrap.
TEST(LookRows, BytesDoNotDependOnWhereTheRowStarts) {
  constexpr int kWidth = 203, kHeight = 3, kCube = 9;
  std::mt19937 random(11);
  const cpu::IRect whole{0, 0, kWidth, kHeight};
  const auto source = cpu::Raster::make(whole, cpu::RasterFormat::bgra8);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = source->view().rowAt(y);
    for (int i = 0; i < kWidth * 4; ++i) row[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(random());
  }
  // Entries a little past 0 and 1, so that the clamps are crossed.
  auto entries = std::make_shared<std::vector<float>>(4 * kCube * kCube * kCube);
  for (float& e : *entries) e = static_cast<float>(random() % 1200) / 1000.0f - 0.1f;
  const pictureop::ColorCube cube{std::shared_ptr<const float>(entries, entries->data()), kCube, nullptr};
  auto tile = std::make_shared<std::vector<uint8_t>>(256 * 256 * 4);
  for (uint8_t& t : *tile) t = static_cast<uint8_t>(random());

  struct Case {
    float texelsPerPixel, offset;
  };
  const Case cases[] = {
      {2.5f, 0},         // texels finer than pixels: eight columns spread too wide for one load
      {1.0f, 250.3f},    // one texel a pixel
      {1.15f, 40},       // a little more: some blocks reach a ninth texel
      {1 / 1.3f, 3.7f},  // a tile at its usual size
      {1 / 3.7f, -847.2f},  // coarse, crossing from the tile's last texel to its first
  };
  for (const Case& c : cases) {
    pictureop::LookKernel finish;
    finish.frame = RectF(0, 0, kWidth, kHeight);
    finish.params = {0.6f, 0.4f, 1, 17, c.texelsPerPixel, c.offset, 5};
    finish.grain = std::shared_ptr<const uint8_t>(tile, tile->data());
    auto draw = [&](int start) {
      const auto out = cpu::Raster::make(whole, cpu::RasterFormat::bgra8);
      cpu::copyView(source->view(), out->view());
      const cpu::RasterView part = out->view().sub({start, 0, kWidth, kHeight});
      cpu::colorCubeRows(part, cube, false);
      cpu::lookKernelRows(part, nullptr, nullptr, finish, false);
      return out;
    };
    const auto first = draw(0);
    for (int start : {1, 3, 6, 7}) {
      const auto other = draw(start);
      int wrong = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int i = 4 * 7; i < kWidth * 4; ++i) wrong += first->view().rowAt(y)[i] != other->view().rowAt(y)[i];
      }
      EXPECT_EQ(wrong, 0) << c.texelsPerPixel << " texels a pixel, rows from " << start;
    }
  }
}

// A cube whose channels are curves of their own index grades opaque bytes
// through the curves: the same bytes as the trilinear lookup but where the
// rounding of the weights' sum tips a level. A cube that mixes channels at
// all, or holds a NaN, keeps the trilinear lookup; so do see-through rows.
TEST(LookRows, ChannelCurvesGradeAsTheTrilinearLookupDoes) {
  constexpr int kCube = 9, kWidth = 259, kHeight = 4;
  std::mt19937 random(5);
  // Entries a little past 0 and 1, so that the clamps are crossed.
  std::vector<float> curve(3 * kCube);
  for (float& c : curve) c = static_cast<float>(random() % 1200) / 1000.0f - 0.1f;
  auto curvesCube = [&] {
    auto entries = std::make_shared<std::vector<float>>(4 * kCube * kCube * kCube);
    for (int b = 0; b < kCube; ++b)
      for (int g = 0; g < kCube; ++g)
        for (int r = 0; r < kCube; ++r) {
          float* e = entries->data() + 4 * (r + kCube * (g + kCube * b));
          e[0] = curve[r], e[1] = curve[kCube + g], e[2] = curve[2 * kCube + b], e[3] = 1;
        }
    return entries;
  };
  auto nodeOf = [](const std::shared_ptr<std::vector<float>>& entries) {
    const Picture graded = Picture::fromBuffer(noise(2, 2, 1))
                               .colorCube(std::shared_ptr<const float>(entries, entries->data()), entries->size(), kCube);
    const auto* op = graded.node()->as<pictureop::ColorCube>();
    return op ? *op : pictureop::ColorCube{};
  };
  // Every byte in every channel, a see-through pixel in the last row.
  const cpu::IRect whole{0, 0, kWidth, kHeight};
  const auto source = cpu::Raster::make(whole, cpu::RasterFormat::bgra8);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = source->view().rowAt(y);
    for (int x = 0; x < kWidth; ++x) {
      for (int k = 0; k < 3; ++k) row[4 * x + k] = static_cast<uint8_t>((x * (2 * k + 1) + 37 * y) % 256);
      row[4 * x + 3] = 255;
    }
  }
  source->view().rowAt(kHeight - 1)[4 * 7 + 3] = 200;
  auto draw = [&](const pictureop::ColorCube& cube) {
    const auto out = cpu::Raster::make(whole, cpu::RasterFormat::bgra8);
    cpu::copyView(source->view(), out->view());
    cpu::colorCubeRows(out->view(), cube, false);
    return out;
  };

  const pictureop::ColorCube curves = nodeOf(curvesCube());
  ASSERT_TRUE(curves.curves);
  const pictureop::ColorCube trilinear{curves.data, kCube, nullptr};
  const auto byCurves = draw(curves), byCells = draw(trilinear);
  int apart = 0;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* a = byCurves->view().rowAt(y);
    const uint8_t* b = byCells->view().rowAt(y);
    for (int i = 0; i < kWidth * 4; ++i) {
      ASSERT_LE(std::abs(a[i] - b[i]), 1) << "byte " << i << " of row " << y;
      apart += a[i] != b[i];
      if (y == kHeight - 1) EXPECT_EQ(a[i], b[i]) << "see-through row, byte " << i;
    }
  }
  EXPECT_LT(apart, kWidth * kHeight * 4 / 100);

  struct Case {
    const char* what;
    int entry;
    float value;
  };
  const Case mixed[] = {
      {"one green entry off its curve", 4 * (3 + kCube * (5 + kCube * 2)) + 1, 1e-4f},
      {"a NaN entry", 4 * (8 + kCube * (8 + kCube * 8)), std::nanf("")},
  };
  for (const Case& c : mixed) {
    auto entries = curvesCube();
    (*entries)[static_cast<size_t>(c.entry)] += c.value;
    EXPECT_FALSE(nodeOf(entries).curves) << c.what;
  }
}

// Small Gaussians of 8-bit pictures against cv::GaussianBlur, which made them
// before: the same bytes for each kernel size, for rows whose ends OpenCV
// makes in scalar steps, for inputs that do and do not cover the blur's
// margins, and for saturated areas. The tall narrow case has enough scalar
// ends that a sum rounded apart from OpenCV's would show. Transparent rows
// (at the top, and a band wider or narrower than the blur's reach) are
// written without the sums where the whole reach is transparent.
TEST(SmallGaussian, MakesOpenCvsBytes) {
  struct Case {
    int width, height;
    double sigma;
    bool covered;  // the input reaches past the output by the blur's reach
    int clear = 0;  // transparent input rows: half of them at the top, the rest from the middle
  };
  const Case cases[] = {
      {964, 40, 3.5, true},  // a half-size matte blur: 3856 values, the last 16 in a short chunk
      {960, 37, 4.0, false}, {37, 23, 1.5, true},  {3, 9, 1.2, false}, {130, 19, 0.7, true},
      {1, 5, 0.5, true},     {61, 50, 7.9, false}, {29, 31, 2.2, true}, {16, 8, 0.3, false},
      {7, 4000, 1.5, true},  {200, 300, 3.5, true, 60}, {150, 90, 4.0, false, 16},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    const int reach = static_cast<int>(std::ceil(3 * c.sigma));
    const cpu::IRect out{4, -3, 4 + c.width, -3 + c.height};
    const cpu::IRect inputRect = c.covered ? out.outset(reach + 2) : cpu::IRect{out.x0 + 1, out.y0, out.x1 + 3, out.y1 - 1};
    const auto input = cpu::Raster::make(inputRect, cpu::RasterFormat::bgra8);
    for (int y = 0; y < inputRect.height(); ++y) {
      uint8_t* row = input->view().data + y * input->view().stride;
      for (int i = 0; i < inputRect.width() * 4; ++i) {
        // A bright block and frequent extremes beside random bytes.
        const bool block = y < inputRect.height() / 2 && i < inputRect.width() * 2;
        const int middle = inputRect.height() / 2;
        const bool clear = y < c.clear / 2 || (y >= middle && y < middle + c.clear - c.clear / 2);
        row[i] = clear ? 0 : block ? 255 : (random() & 3) == 0 ? ((random() & 1) ? 255 : 0) : static_cast<uint8_t>(random());
      }
    }
    const cv::Mat padded = [&] {
      const cpu::IRect region = out.outset(reach);
      cv::Mat m = cv::Mat::zeros(region.height(), region.width(), CV_8UC4);
      for (int j = 0; j < region.height(); ++j) {
        const int y = region.y1 - 1 - j;
        for (int x = region.x0; x < region.x1; ++x) {
          if (inputRect.contains({x, y, x + 1, y + 1}))
            std::memcpy(m.ptr<uint8_t>(j) + (x - region.x0) * 4, input->view().at(x, y), 4);
        }
      }
      return m;
    }();
    cv::Mat theirs;
    cv::GaussianBlur(padded(cv::Rect(reach, reach, c.width, c.height)), theirs, cv::Size(2 * reach + 1, 2 * reach + 1),
                     c.sigma, c.sigma, cv::BORDER_CONSTANT);
    for (int threads : {1, 3}) {
      const auto ours = cpu::gaussianBlur(input->view(), out, c.sigma, BandWorkers::forThreads(threads));
      ASSERT_TRUE(ours);
      int wrong = 0;
      for (int j = 0; j < c.height; ++j) {
        const uint8_t* a = ours->view().at(out.x0, out.y1 - 1 - j);
        const uint8_t* b = theirs.ptr<uint8_t>(j);
        for (int i = 0; i < c.width * 4; ++i) wrong += a[i] != b[i];
      }
      EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " sigma " << c.sigma << (c.covered ? " covered" : "")
                          << " on " << threads << " threads";
    }
  }
}

// Lanczos scaling, which keeps the axes, filters across and then down; the
// same picture through warpAffine (a shear far too small to move a sample
// sends it there) is what it made before. Each case has several bands, edges
// where taps fall outside the input, and for 0.3 the area reduction first.
// 8-bit channels may differ by one step where the two sums round apart;
// float ones only by the order of the additions.
TEST(LanczosScaling, AxisAlignedPassesMatchWarpAffine) {
  struct Case {
    int width, height;
    double sx, sy, tx, ty;
    cpu::IRect out;  // within or reaching past the scaled input
  };
  const Case cases[] = {
      {200, 120, 0.75, 0.75, 0, 0, {0, 0, 150, 90}},         {97, 61, 0.6, 0.6, 0.25, -0.5, {-3, -2, 60, 38}},
      {64, 40, 1.3, 1.3, 0, 0, {0, 0, 83, 52}},              {33, 20, 4, 4, 0.5, 0.5, {-5, -5, 140, 85}},
      {300, 170, 0.3, 0.3, 0, 0, {0, 0, 90, 51}},             {150, 90, 0.5, 0.5, 0, 0, {10, 5, 75, 45}},
      {120, 80, 0.8, 0.6, -1.5, 2.25, {0, 0, 95, 50}},        {401, 233, 0.5625, 0.5625, 0, 0, {0, 0, 226, 132}},
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    for (const auto format : {cpu::RasterFormat::bgra8, cpu::RasterFormat::rgbaF}) {
      const auto input = cpu::Raster::make({0, 0, c.width, c.height}, format);
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          // Premultiplied noise with hard edges: a bright block, extremes, random colours.
          const int alpha = (x < c.width / 3) ? 255 : (random() & 3) == 0 ? 0 : static_cast<int>(random() % 256);
          for (int ch = 0; ch < 4; ++ch) {
            const int v = ch == 3 ? alpha : (random() & 3) == 0 ? alpha : static_cast<int>(random() % (alpha + 1));
            uint8_t* p = input->view().at(x, y);
            if (format == cpu::RasterFormat::bgra8) {
              p[ch] = static_cast<uint8_t>(v);
            } else {
              reinterpret_cast<float*>(p)[ch] = v / 255.0f;
            }
          }
        }
      }
      const AffineTransform straight{c.sx, 0, 0, c.sy, c.tx, c.ty};
      AffineTransform sheared = straight;
      sheared.c = 1e-12;
      const auto ours = cpu::lanczos(input->view(), c.out, straight, BandWorkers::forThreads(3));
      const auto theirs = cpu::lanczos(input->view(), c.out, sheared, BandWorkers::forThreads(1));
      ASSERT_TRUE(ours && theirs);
      double worst = 0;
      int differing = 0, lit = 0;
      for (int y = c.out.y0; y < c.out.y1; ++y) {
        for (int x = c.out.x0; x < c.out.x1; ++x) {
          for (int ch = 0; ch < 4; ++ch) {
            double a, b;
            if (format == cpu::RasterFormat::bgra8) {
              a = ours->view().at(x, y)[ch];
              b = theirs->view().at(x, y)[ch];
            } else {
              a = reinterpret_cast<const float*>(ours->view().at(x, y))[ch] * 255.0;
              b = reinterpret_cast<const float*>(theirs->view().at(x, y))[ch] * 255.0;
            }
            worst = std::max(worst, std::fabs(a - b));
            differing += a != b;
            lit += b > 0;
          }
        }
      }
      const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                               std::to_string(c.sx) + " x " + std::to_string(c.sy) +
                               (format == cpu::RasterFormat::bgra8 ? " bytes" : " floats");
      EXPECT_LE(worst, format == cpu::RasterFormat::bgra8 ? 1.0 : 1e-3) << name;
      EXPECT_GT(lit, c.out.area()) << name;  // the picture was drawn, not left clear
      if (format == cpu::RasterFormat::bgra8) {
        EXPECT_LT(differing, c.out.area() / 10) << name;
      }
    }
  }
}

}  // namespace
}  // namespace pellavo
