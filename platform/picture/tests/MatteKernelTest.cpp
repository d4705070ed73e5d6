// The CPU evaluator reads a matte kernel's inputs in place where they are in
// memory, a clamped one-pixel average as one colour, and makes a kernel that
// several others read only once. Each shortcut must give the pixels of the
// same inputs drawn out plainly.

#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pellavo {
namespace {

using Kind = pictureop::MatteKernel::Kind;

// A camera-like buffer: opaque, with varied colours and its fourth byte 0
// (as capture formats without alpha deliver it).
PixelBufferRef cameraBuffer(int w, int h) {
  auto b = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b->row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(x * 3 + y);
      p[1] = static_cast<uint8_t>(200 - x + 2 * y);
      p[2] = static_cast<uint8_t>(40 + (x * y) % 180);
      p[3] = 0;
    }
  b->setOpaque(true);
  return b;
}

PixelBufferRef greyBuffer(int w, int h) {
  auto b = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = static_cast<uint8_t>((x * 7 + y * 5) % 256);
      uint8_t* p = b->row(y) + 4 * x;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  b->setOpaque(true);
  return b;
}

Picture kernel(Kind kind, std::initializer_list<Picture> inputs, const RectF& e, float p0 = 0, float p1 = 0) {
  pictureop::MatteKernel k;
  k.kind = kind;
  k.params = {p0, p1, 0, 0};
  return Picture::matteKernel(k, inputs, e);
}

// Drawn through a node that has no pixels of its own (over opaque black,
// which an opaque input hides), so the kernel copies it out first.
Picture plain(const Picture& p) { return p.compositedOver(Picture::color({0, 0, 0, 1}).cropped(p.extent())); }

int largestDifference(const Picture& a, const Picture& b, const RectF& region) {
  const PictureRenderer cpu(WorkingSpace::srgb, 3);
  const auto x = cpu.renderBuffer(a, region), y = cpu.renderBuffer(b, region);
  if (!x || !y) return 256;
  int most = 0;
  for (int row = 0; row < x->height(); ++row)
    for (int i = 0; i < x->width() * 4; ++i) most = std::max(most, std::abs(x->row(row)[i] - y->row(row)[i]));
  return most;
}

TEST(MatteKernels, ShortcutsGiveThePixelsOfThePlainDrawing) {
  // Wider than one run of the row loops, and drawn from an offset so that
  // in-place rows start inside the buffer.
  const int w = 150, h = 40;
  const RectF e(0, 0, w, h);
  const RectF region(5, 3, 140, 33);
  const Picture F = Picture::fromBuffer(cameraBuffer(w, h));
  const Picture A = Picture::fromBuffer(greyBuffer(w, h));
  const Picture pF = plain(F), pA = plain(A);
  const Picture average = F.areaAverage(e).clampedToExtent();
  struct Case {
    const char* name;
    Picture fast, reference;
  } cases[] = {
      {"grain over an opaque camera", kernel(Kind::filmGrain, {F}, e, 0.01f, 3),
       kernel(Kind::filmGrain, {pF}, e, 0.01f, 3)},
      {"normalised camera", kernel(Kind::wNormalize, {F}, e), kernel(Kind::wNormalize, {pF}, e)},
      {"solve", kernel(Kind::fbSolve, {F, A, F, A}, e), kernel(Kind::fbSolve, {pF, pA, pF, pA}, e)},
      {"wrap", kernel(Kind::lightWrap, {F, A, F}, e), kernel(Kind::lightWrap, {pF, pA, pF}, e)},
      {"a clamped average as one colour", kernel(Kind::lightMatch, {F, average, average}, e, 1),
       kernel(Kind::lightMatch, {pF, plain(average), plain(average)}, e, 1)},
  };
  for (const auto& c : cases) EXPECT_LE(largestDifference(c.fast, c.reference, region), 0) << c.name;

  // One weighted frame read by two readers, one of them shifted, against two
  // copies of it read once each.
  const Picture shared = kernel(Kind::fWeigh, {F, A}, e);
  const Picture twice = kernel(Kind::absLuma, {shared, shared.translated(7, -2)}, e);
  const Picture once = kernel(Kind::absLuma, {kernel(Kind::fWeigh, {F, A}, e),
                                              kernel(Kind::fWeigh, {F, A}, e).translated(7, -2)}, e);
  EXPECT_LE(largestDifference(twice, once, e), 0);
}

TEST(MatteKernels, AKernelReadOnlyReducedGivesThePixelsOfItsFullSizeDrawing) {
  // A kernel that only a downscale reads is made at the reduced size from the
  // sampled rows; against the same kernel drawn whole (a second reader, far
  // away, makes it so) and then scaled. Moved results, an input drawn per
  // band (a flat plate) and alpha below 1.
  const int w = 152, h = 44;
  const RectF e(0, 0, w, h);
  const Picture F = Picture::fromBuffer(cameraBuffer(w, h));
  const Picture A = Picture::fromBuffer(greyBuffer(w, h));
  const Picture plate = Picture::color({0.3, 0.35, 0.4, 1}).cropped(e);
  struct Case {
    const char* name;
    Kind kind;
    Picture first;
    double scale;
    double dx, dy;
  } cases[] = {
      {"half", Kind::fWeigh, F, 0.5, 0, 0},
      {"half, moved", Kind::bWeigh, F, 0.5, 3, -2},
      {"quarter", Kind::bWeigh, F, 0.25, 0, 0},
      {"quarter of a flat plate", Kind::bWeigh, plate, 0.25, 1, 5},
      {"a third: not reduced", Kind::fWeigh, F, 1.0 / 3, 0, 0},
  };
  for (const auto& c : cases) {
    const AffineTransform t =
        AffineTransform::scale(c.scale, c.scale).then(AffineTransform::translation(c.dx, c.dy));
    auto reduced = [&](bool alsoWhole) {
      const Picture k = kernel(c.kind, {c.first, A}, e);
      const Picture other = alsoWhole ? k : kernel(c.kind, {c.first, A}, e);
      return k.transformed(t).compositedOver(other.translated(10000, 0));
    };
    const RectF region = t.mapRect(e);
    EXPECT_LE(largestDifference(reduced(false), reduced(true), region), 0) << c.name;
  }

  // Kernels reduced alike are made together: both weighted frames of one
  // frame, and the backgrounds of the frame and of the plate.
  for (const auto& [second, scale] : {std::pair{F, 0.5}, std::pair{plate, 0.25}}) {
    auto pair = [&, second = second, scale = scale](bool alsoWhole) {
      const Picture fw = kernel(Kind::fWeigh, {F, A}, e), bw = kernel(Kind::bWeigh, {second, A}, e);
      const AffineTransform t = AffineTransform::scale(scale, scale);
      Picture both = kernel(Kind::absLuma, {fw.transformed(t), bw.transformed(t)}, t.mapRect(e));
      if (alsoWhole) both = both.compositedOver(fw.compositedOver(bw).translated(10000, 0));
      return both;
    };
    EXPECT_LE(largestDifference(pair(false), pair(true), RectF(0, 0, w * scale, h * scale)), 0) << scale;
  }

  // A kernel that several read, one of them a reduction of a kernel of it
  // (the gated alpha and the cut-out's weighted frames), made in one pass;
  // bands of odd height leave output rows whose input rows straddle two bands.
  for (const int rows : {h, h - 7}) {
    const RectF part(0, 0, w, rows);
    auto gated = [&](bool alsoWhole) {
      const Picture g = kernel(Kind::fbSolve, {F, A, F, A}, part);
      const AffineTransform half = AffineTransform::scale(0.5, 0.5);
      const Picture fw = kernel(Kind::fWeigh, {F, g}, part), bw = kernel(Kind::bWeigh, {F, g}, part);
      Picture out = kernel(Kind::absLuma, {fw.transformed(half), bw.transformed(half)}, half.mapRect(part))
                        .compositedOver(g.translated(20000, 0));
      if (alsoWhole) out = out.compositedOver(fw.compositedOver(bw).translated(10000, 0));
      return out;
    };
    EXPECT_LE(largestDifference(gated(false), gated(true), RectF(0, 0, w / 2, rows / 2)), 0) << rows;
  }
}

TEST(MatteKernels, RunsOfAWholeMaskGiveTheBytesOfTheArithmetic) {
  // Runs whose alpha is all 0 or all 1 are written without the arithmetic;
  // against the same mask as one repeated pixel, which takes the arithmetic
  // everywhere. Wider than two runs and drawn from an offset, so that runs
  // start inside the buffer and the last one is short; the frame's fourth
  // byte is 0, which an opaque result must not keep.
  const int w = 150, h = 12;
  const RectF e(0, 0, w, h);
  const RectF region(5, 3, 140, 8);
  const Picture F = Picture::fromBuffer(cameraBuffer(w, h));
  auto level = [](int width, int height, uint8_t v, uint8_t alpha) {
    auto b = PixelBuffer::make(width, height, PixelFormat::bgra);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = b->row(y) + 4 * x;
        p[0] = p[1] = p[2] = v;
        p[3] = alpha;
      }
    return Picture::fromBuffer(b);
  };
  auto whole = [&](uint8_t v, uint8_t alpha = 255) { return level(w, h, v, alpha); };
  auto repeated = [&](uint8_t v, uint8_t alpha = 255) { return level(1, 1, v, alpha).clampedToExtent(); };
  const Picture weighted = kernel(Kind::fWeigh, {F, Picture::fromBuffer(greyBuffer(w, h))}, e);
  const Picture soft = Picture::fromBuffer(greyBuffer(w, h));
  const Picture avg = F.areaAverage(e).clampedToExtent();
  const Picture plate = Picture::color({0.3, 0.35, 0.4, 1}).cropped(e);
  for (const uint8_t v : {uint8_t{0}, uint8_t{255}}) {
    struct Case {
      const char* name;
      Picture fast, reference;
    } cases[] = {
        {"front weight", kernel(Kind::fWeigh, {F, whole(v)}, e), kernel(Kind::fWeigh, {F, repeated(v)}, e)},
        {"back weight", kernel(Kind::bWeigh, {F, whole(v)}, e), kernel(Kind::bWeigh, {F, repeated(v)}, e)},
        {"solve", kernel(Kind::fbSolve, {F, whole(v), weighted, weighted}, e),
         kernel(Kind::fbSolve, {F, repeated(v), weighted, weighted}, e)},
    };
    for (const auto& c : cases) EXPECT_LE(largestDifference(c.fast, c.reference, region), 0) << c.name << " " << +v;
  }
  // The gate: no alpha, and no person's colour near.
  const Picture gated = kernel(Kind::plateGate, {F, plate, whole(0), soft, whole(0, 0), avg, avg}, e, 0.004f);
  const Picture reference = kernel(Kind::plateGate, {F, plate, repeated(0), soft, repeated(0, 0), avg, avg}, e, 0.004f);
  EXPECT_LE(largestDifference(gated, reference, region), 0);
}

TEST(MatteKernels, DoublingGivesPixmansBilinearPixels) {
  // Half-resolution blurs are drawn back at full size by a loop of our own;
  // against pixman's bilinear drawing of the same (an opaque picture drawn
  // over black goes through pixman), for each parity of the move and of the
  // region's corner, up to the last pixels whose samples lie inside.
  const int w = 90, h = 50;
  auto opaque = [](const PixelBufferRef& b) {
    for (int y = 0; y < b->height(); ++y)
      for (int x = 0; x < b->width(); ++x) b->row(y)[4 * x + 3] = 255;
    return b;
  };
  const Picture source = Picture::fromBuffer(opaque(cameraBuffer(w, h)));
  for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{-3, 5}}) {
    const Picture up = source.transformed(AffineTransform::scale(2, 2).then(AffineTransform::translation(dx, dy)));
    const Picture overBlack = up.compositedOver(Picture::color({0, 0, 0, 1}));
    for (const RectF& region : {RectF(10, 10, 150, 70), RectF(11, 13, 101, 61), RectF(1, 1, 2 * w - 2, 2 * h - 2)}) {
      const RectF r = region.offsetBy(dx, dy);
      EXPECT_LE(largestDifference(up.cropped(r), overBlack.cropped(r), r), 0) << dx << "," << dy << " " << r.minX();
    }
  }
}

}  // namespace
}  // namespace pellavo
