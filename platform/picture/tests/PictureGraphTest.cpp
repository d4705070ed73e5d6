// The extent algebra of the graph and how a graph is drawn (orientation,
// formats, spaces, threads); the operations themselves are probed in
// PictureOperationsTest.cpp.

#include "platform/picture/BandWorkers.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/tests/PictureProbe.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

namespace pellavo {
namespace {

using testing_support::greyPicture;
using testing_support::near;
using testing_support::Probe;

const PictureColor kRed{1, 0, 0, 1};
const PictureColor kBlue{0, 0, 1, 1};

TEST(RectF, InfiniteAndEmptyRectanglesCombine) {
  const RectF inf = RectF::infinite();
  const RectF box(0, 0, 10, 10);
  EXPECT_TRUE(inf.isInfinite());
  EXPECT_FALSE(inf.isEmpty());
  EXPECT_EQ(inf.intersected(box), box);
  EXPECT_TRUE(inf.united(box).isInfinite());
  EXPECT_EQ(RectF::null().united(box), box);
  EXPECT_TRUE(RectF::null().intersected(box).isEmpty());
  EXPECT_TRUE(box.intersected(RectF(20, 20, 5, 5)).isEmpty());
  EXPECT_TRUE(inf.offsetBy(5, -3).isInfinite());
  EXPECT_TRUE(inf.outsetBy(4).isInfinite());
  EXPECT_EQ(RectF(0.2, 0.7, 3.1, 1.1).integral(), RectF(0, 0, 4, 2));
  // A half-plane stays a half-plane through an axis-keeping transform.
  const RectF half = RectF::fromEdges(0, -INFINITY, 10, INFINITY);
  const RectF mapped = AffineTransform::scale(-2, 1).mapRect(half);
  EXPECT_EQ(mapped.minX(), -20);
  EXPECT_EQ(mapped.maxX(), 0);
  EXPECT_TRUE(std::isinf(mapped.minY()));
  EXPECT_TRUE(AffineTransform::rotation(0.3).mapRect(half).isInfinite());
}

TEST(RectF, TransformsMapRectanglesAndInvert) {
  const AffineTransform t =
      AffineTransform::translation(-2, -1).then(AffineTransform::rotation(std::numbers::pi / 2));
  const RectF r = t.mapRect(RectF(2, 1, 4, 2));
  EXPECT_NEAR(r.minX(), -2, 1e-9);
  EXPECT_NEAR(r.maxX(), 0, 1e-9);
  EXPECT_NEAR(r.minY(), 0, 1e-9);
  EXPECT_NEAR(r.maxY(), 4, 1e-9);
  const auto inverse = t.inverted();
  ASSERT_TRUE(inverse);
  const PointF back = inverse->map(t.map({3, 2}));
  EXPECT_NEAR(back.x, 3, 1e-9);
  EXPECT_NEAR(back.y, 2, 1e-9);
  EXPECT_FALSE(AffineTransform::scale(0, 1).inverted());
}

TEST(Picture, ExtentsFollowTheOperations) {
  const Picture red = Picture::color(kRed);
  EXPECT_TRUE(red.extent().isInfinite());
  const Picture square = red.cropped(RectF(0, 0, 10, 10));
  EXPECT_EQ(square.extent(), RectF(0, 0, 10, 10));
  // Cropping twice is one crop of the overlap.
  const Picture twice = square.cropped(RectF(5, 5, 20, 20));
  EXPECT_EQ(twice.extent(), RectF(5, 5, 5, 5));
  EXPECT_TRUE(std::get_if<pictureop::Color>(&twice.node()->inputs[0]->op));
  EXPECT_TRUE(square.cropped(RectF(20, 20, 5, 5)).isEmpty());

  EXPECT_EQ(square.gaussianBlurred(2).extent(), RectF(-6, -6, 22, 22));
  EXPECT_TRUE(red.gaussianBlurred(2).extent().isInfinite());
  EXPECT_EQ(square.boxBlurred(3).extent(), RectF(-3, -3, 16, 16));
  EXPECT_EQ(square.translated(5, 1).compositedOver(square).extent(), RectF(0, 0, 15, 11));
  EXPECT_EQ(square.transformed(AffineTransform::scale(2, 0.5)).extent(), RectF(0, 0, 20, 5));
  EXPECT_TRUE(square.transformed(AffineTransform::scale(0, 1)).isEmpty());
  EXPECT_EQ(square.areaAverage(RectF(2.5, 3.7, 4, 4)).extent(), RectF(2, 3, 1, 1));
  EXPECT_EQ(Picture::roundedRectangleStroke(RectF(0, 0, 10, 10), 2, 4, kRed).extent(), RectF(-2, -2, 14, 14));
  const Picture blue = Picture::color(kBlue).cropped(RectF(20, 0, 5, 5));
  EXPECT_EQ(square.blendedWithMask(Picture::color(kRed).cropped(RectF(0, 0, 4, 4)), blue).extent(),
            RectF(0, 0, 25, 5));
  EXPECT_EQ(square.pixellated({0, 0}, 4).extent(), RectF(0, 0, 12, 12));

  // Steps that change nothing give the same node; steps that leave nothing give the empty picture.
  EXPECT_EQ(square.transformed(AffineTransform::identity()).id(), square.id());
  EXPECT_EQ(square.multipliedAlpha(1).id(), square.id());
  EXPECT_EQ(square.dissolved(blue, 0).id(), square.id());
  EXPECT_EQ(square.dissolved(blue, 1).id(), blue.id());
  EXPECT_EQ(square.colorControls(1, 0, 1).id(), square.id());
  EXPECT_TRUE(square.multipliedAlpha(0).isEmpty());
  EXPECT_TRUE(Picture::color({1, 1, 1, 0}).isEmpty());
  EXPECT_EQ(square.compositedOver(Picture()).id(), square.id());
  // Colours are unbounded, so moving one changes nothing.
  EXPECT_EQ(red.translated(3.5, 1).id(), red.id());
}

TEST(Picture, ABufferMovedByWholePixelsIsKnownAsPlaced) {
  const PixelBufferRef pixels = PixelBuffer::make(8, 4, PixelFormat::bgra);
  ASSERT_TRUE(pixels);
  const Picture picture = Picture::fromBuffer(pixels);
  struct Case {
    const char* what;
    Picture shown;
    std::optional<PointF> at;  // none: not a placed buffer
  };
  const std::vector<Case> cases = {
      {"as it is", picture, PointF{0, 0}},
      {"moved by whole pixels", picture.translated(6, -2), PointF{6, -2}},
      {"moved twice", picture.translated(6, -2).translated(-1, 5), PointF{5, 3}},
      {"moved by half a pixel", picture.translated(0.5, 0), std::nullopt},
      {"scaled", picture.transformed(AffineTransform::scale(2, 2)), std::nullopt},
      {"faded", picture.translated(2, 2).multipliedAlpha(0.5), std::nullopt},
      {"a colour", Picture::color(kRed), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto placed = c.shown.placedBuffer();
    ASSERT_EQ(placed.has_value(), c.at.has_value()) << c.what;
    if (!placed) continue;
    EXPECT_EQ(placed->first, pixels) << c.what;
    EXPECT_EQ(placed->second.x, c.at->x) << c.what;
    EXPECT_EQ(placed->second.y, c.at->y) << c.what;
  }
}

TEST(PictureRenderer, BufferRowsRunTopDown) {
  const Picture picture = greyPicture({{1.0f}, {0.0f}});
  Probe probe(picture, RectF(0, 0, 1, 2));
  EXPECT_TRUE(near(probe.at(0, 1), {1, 1, 1, 1}));
  EXPECT_TRUE(near(probe.at(0, 0), {0, 0, 0, 1}));
  // Bounds elsewhere on the plane see the picture where it lies.
  Probe offset(picture.translated(10, 20), RectF(9, 20, 2, 2));
  EXPECT_TRUE(near(offset.at(10, 21), {1, 1, 1, 1}));
  EXPECT_TRUE(near(offset.at(9, 21), {0, 0, 0, 0}));
}

TEST(PictureRenderer, RefusesBoundsItCannotDraw) {
  PictureRenderer renderer;
  const Picture red = Picture::color(kRed);
  EXPECT_TRUE(renderer.renderFloats(red, RectF::infinite()).empty());
  EXPECT_TRUE(renderer.renderFloats(red, RectF(0, 0, 0, 5)).empty());
  EXPECT_EQ(renderer.renderBuffer(red, RectF(0, 0, 20000, 5)), nullptr);
  EXPECT_TRUE(renderer.renderImage(red, RectF(0, 0, 5, 1e12)).isNull());
  // The empty picture draws transparent pixels.
  Probe empty(Picture(), RectF(0, 0, 2, 2));
  EXPECT_TRUE(near(empty.at(1, 1), {0, 0, 0, 0}));
}

TEST(PictureRenderer, ExtremeGraphsDrawWithoutExhaustingMemory) {
  // Shrinking an unbounded picture a millionfold asks for an unbounded input;
  // such parts are left out instead of being made in memory.
  const Picture gradient = Picture::linearGradient({0, 0}, kRed, {1e6, 0}, kBlue);
  for (const Picture& picture : {gradient.lanczosScaled(1e-6), gradient.transformed(AffineTransform::scale(1e-6, 1e-6)),
                                 gradient.transformed(AffineTransform::rotation(0.5).then(AffineTransform::scale(1e-5, 1e-5))),
                                 Picture::color(kRed).gaussianBlurred(1e9), Picture::color(kRed).boxBlurred(1e9),
                                 Picture::color(kRed).pixellated({0, 0}, 1e9)}) {
    Probe probe(picture, RectF(0, 0, 4, 4));
    ASSERT_FALSE(probe.empty());
  }
  // Huge sigmas count as the largest one.
  EXPECT_EQ(Picture::color(kRed).cropped(RectF(0, 0, 1, 1)).gaussianBlurred(1e9).extent(),
            RectF(0, 0, 1, 1).outsetBy(3 * Picture::kMaxReach));
  Probe flat(Picture::color(kRed).gaussianBlurred(1e9), RectF(0, 0, 4, 4));
  EXPECT_TRUE(near(flat.at(2, 2), {1, 0, 0, 1}, 2.0f / 255));
}

TEST(PictureRenderer, LinearSpaceBlendsLight) {
  const Picture black = Picture::color({0, 0, 0, 1});
  const Picture white = Picture::color({1, 1, 1, 1});
  const Picture mix = black.dissolved(white, 0.5).cropped(RectF(0, 0, 2, 2));
  Probe srgb(mix, RectF(0, 0, 2, 2));
  EXPECT_NEAR(srgb.at(0, 0)[0], 0.5, 0.01);
  Probe linear(mix, RectF(0, 0, 2, 2), PictureRenderer(WorkingSpace::linear));
  EXPECT_NEAR(linear.at(0, 0)[0], 0.7354, 0.01);
  EXPECT_NEAR(linear.at(0, 0)[3], 1, 1e-4);
  // Colours and buffers keep their look in the linear space.
  Probe colour(Picture::color({0.3, 0.6, 0.9, 1}).cropped(RectF(0, 0, 1, 1)), RectF(0, 0, 1, 1),
               PictureRenderer(WorkingSpace::linear));
  EXPECT_TRUE(near(colour.at(0, 0), {0.3f, 0.6f, 0.9f, 1}, 0.004f));
}

TEST(PictureRenderer, Nv12PicturesDecodeWithTheirMatrixAndRange) {
  struct Case {
    PixelFormat format;
    uint8_t y, cb, cr;
    testing_support::Pixel expected;
  };
  const Case cases[] = {
      {PixelFormat::nv12Video, 235, 128, 128, {1, 1, 1, 1}},
      {PixelFormat::nv12Video, 16, 128, 128, {0, 0, 0, 1}},
      {PixelFormat::nv12Video, 63, 102, 240, {1, 0, 0, 1}},
      {PixelFormat::nv12Full, 255, 128, 128, {1, 1, 1, 1}},
      {PixelFormat::nv12Full, 54, 99, 255, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    auto buffer = PixelBuffer::make(4, 2, c.format);
    std::memset(buffer->plane(0), c.y, static_cast<size_t>(buffer->bytesPerRow(0)) * 2);
    for (int i = 0; i < 2; ++i) {
      buffer->plane(1)[2 * i] = c.cb;
      buffer->plane(1)[2 * i + 1] = c.cr;
    }
    for (WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
      Probe probe(Picture::fromBuffer(buffer), RectF(0, 0, 4, 2), PictureRenderer(space));
      EXPECT_TRUE(near(probe.at(3, 1), c.expected, 4.0f / 255)) << int(c.y) << " " << int(space);
    }
  }
}

TEST(PictureRenderer, RendersIntoNv12WithTheTargetsRange) {
  struct Case {
    PictureColor color;
    PixelFormat format;
    int y, cb, cr;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, PixelFormat::nv12Video, 235, 128, 128},
      {{0, 0, 0, 1}, PixelFormat::nv12Video, 16, 128, 128},
      {{1, 0, 0, 1}, PixelFormat::nv12Video, 63, 102, 240},
      {{0, 0, 1, 1}, PixelFormat::nv12Video, 32, 240, 118},
      {{1, 1, 1, 1}, PixelFormat::nv12Full, 255, 128, 128},
  };
  for (const Case& c : cases) {
    auto target = PixelBuffer::make(6, 5, c.format);  // odd height: the last chroma row has one luma row
    ASSERT_TRUE(PictureRenderer().render(Picture::color(c.color), *target));
    for (int row = 0; row < 5; ++row) EXPECT_NEAR(target->plane(0)[row * target->bytesPerRow(0) + 5], c.y, 1);
    const uint8_t* chroma = target->plane(1) + 2 * target->bytesPerRow(1);
    EXPECT_NEAR(chroma[4], c.cb, 1);
    EXPECT_NEAR(chroma[5], c.cr, 1);
  }
}

TEST(PictureRenderer, ImagesRoundTrip) {
  QImage image(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgba(x * 50, y * 100, 30, 100 + x * 30));
  }
  const Picture picture = Picture::fromImage(image);
  EXPECT_EQ(picture.extent(), RectF(0, 0, 5, 3));
  const QImage back = PictureRenderer().renderImage(picture, picture.extent());
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32_Premultiplied),
            image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  // Premultiplied RGBA, as preview bitmaps are, keeps its translucent pixels too.
  const Picture swapped = Picture::fromImage(image.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
  EXPECT_EQ(PictureRenderer().renderImage(swapped, swapped.extent()), back);
  EXPECT_TRUE(Picture::fromImage(QImage()).isEmpty());
}

// Every 32-bit form of an image gives the same picture; an opaque one's
// unused alpha byte never leaks into it.
TEST(PictureRenderer, ImagesOfEveryThirtyTwoBitFormGiveTheSamePicture) {
  QImage opaque(4, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(opaque.scanLine(y));
    for (int x = 0; x < 4; ++x) row[x] = (uint32_t(x * 60) << 16) | (uint32_t(y * 200) << 8) | 40u;  // alpha byte 0
  }
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGBA8888_Premultiplied, QImage::Format_RGB888}) {
    SCOPED_TRACE(int(format));
    const QImage image = format == QImage::Format_RGB32 ? opaque : opaque.convertToFormat(format);
    const Picture picture = Picture::fromImage(image);
    const QImage back = PictureRenderer().renderImage(picture, picture.extent());
    ASSERT_FALSE(back.isNull());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(back.pixel(x, y), qRgba(x * 60, y * 200, 40, 255)) << x << "," << y;
  }
}

// A graph that uses every kind of step, so that banding and threads are
// exercised together.
Picture busyGraph() {
  const Picture camera = testing_support::checkerboard(96, 54, 3);
  const Picture background =
      Picture::linearGradient({0, 0}, kRed, {200, 120}, kBlue).cropped(RectF(0, 0, 200, 120));
  const RectF frame(20, 15, 120, 70);
  const Picture layer = camera.transformed(AffineTransform::scale(1.25, 1.3).then(AffineTransform::translation(20, 15)))
                            .blendedWithMask(Picture::roundedRectangle(frame, 12, {1, 1, 1, 1}), Picture())
                            .colorControls(1.2, 0.02, 1.1);
  const Picture border = Picture::roundedRectangleStroke(frame, 12, 3, {1, 1, 0, 0.8});
  const Picture shadow = Picture::roundedRectangle(frame.offsetBy(0, -6), 12, {0, 0, 0, 0.5}).gaussianBlurred(9);
  const Picture rotated = camera.cropped(RectF(0, 0, 40, 30))
                              .transformed(AffineTransform::rotation(0.4).then(AffineTransform::translation(150, 40)))
                              .multipliedAlpha(0.7);
  return rotated.compositedOver(border.compositedOver(layer.compositedOver(shadow.compositedOver(background))))
      .vignetted({100, 60}, 110, 0.3, 0.5);
}

// Preparations that run side by side and share their inputs, as a look's
// glows do: a reduced picture read by two pointwise steps, each clamped and
// blurred twice (small and shrunk blurs), enlarged back and mixed.
Picture glowGraph() {
  const Picture camera = testing_support::checkerboard(200, 120, 7);
  const Picture quarter = camera.transformed(AffineTransform::scale(0.25, 0.25));
  const RectF e4 = quarter.extent();
  auto glow = [&](const Picture& p, double sigma) {
    return p.clampedToExtent().gaussianBlurred(sigma).cropped(e4).transformed(AffineTransform::scale(4, 4));
  };
  const Picture bright = quarter.colorControls(1.3, 0.1, 1.2);
  const Picture faint = quarter.multipliedAlpha(0.6);
  const Picture halo = glow(bright, 2).dissolved(glow(bright, 9), 0.4);
  const Picture bloom = glow(faint, 3).dissolved(glow(faint, 12), 0.6);
  return halo.multipliedAlpha(0.5).compositedOver(bloom.multipliedAlpha(0.5).compositedOver(camera));
}

Picture matteKernel(pictureop::MatteKernel::Kind kind, std::initializer_list<Picture> inputs, const RectF& e) {
  pictureop::MatteKernel k;
  k.kind = kind;
  k.params = {0.01f, 0, 0, 0};
  return Picture::matteKernel(k, inputs, e);
}

// A person cut out with a plate's help: kernels made at a half and a
// quarter of their size together with others of their kind, beside a blur of
// the alpha, and a gated alpha made with the reductions that read it.
Picture plateGateGraph() {
  using Kind = pictureop::MatteKernel::Kind;
  const RectF e(0, 0, 200, 120);
  std::vector<std::vector<float>> rows(120, std::vector<float>(200));
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) rows[y][x] = std::clamp((std::abs(x - 100) < 40 ? 1.2f : 0.0f) - y / 200.0f, 0.0f, 1.0f);
  const Picture A = greyPicture(rows);
  const Picture F = testing_support::checkerboard(200, 120, 7).colorControls(1.4, 0.05, 1.1);
  // A plate that needs preparing itself: the reduction of the frame's
  // background makes the plate's too, which must wait for it.
  const Picture P = testing_support::checkerboard(200, 120, 9).clampedToExtent().gaussianBlurred(2).cropped(e);
  const AffineTransform half = AffineTransform::scale(0.5, 0.5), quarter = AffineTransform::scale(0.25, 0.25);
  auto average = [&](const Picture& p) { return p.transformed(quarter).areaAverage(quarter.mapRect(e)).clampedToExtent(); };
  auto halfBlur = [&](const Picture& p, double sigma) {
    return p.transformed(half).clampedToExtent().gaussianBlurred(sigma).transformed(AffineTransform::scale(2, 2)).cropped(e);
  };
  const Picture soft = A.clampedToExtent().gaussianBlurred(9).cropped(e);
  const Picture gated = matteKernel(Kind::plateGate,
                                    {F, P, A, soft, halfBlur(matteKernel(Kind::fWeigh, {F, A}, e), 3),
                                     average(matteKernel(Kind::bWeigh, {F, A}, e)),
                                     average(matteKernel(Kind::bWeigh, {P, A}, e))},
                                    e);
  return matteKernel(Kind::fbSolve,
                     {F, gated, halfBlur(matteKernel(Kind::fWeigh, {F, gated}, e), 2),
                      halfBlur(matteKernel(Kind::bWeigh, {F, gated}, e), 2)},
                     e);
}

// A blurred backdrop: the background weights are read whole by a large blur
// and at half size by a small one.
Picture backdropGraph(const Picture& weights, const Picture& F, const RectF& e) {
  const AffineTransform half = AffineTransform::scale(0.5, 0.5);
  const Picture small = weights.transformed(half).clampedToExtent().gaussianBlurred(2).transformed(AffineTransform::scale(2, 2)).cropped(e);
  const Picture wide = weights.clampedToExtent().gaussianBlurred(11).cropped(e);
  return matteKernel(pictureop::MatteKernel::Kind::fbSolve, {F, wide, small, small}, e);
}

// The kernel's half is made from its rows in the pass that makes it: the
// picture is the one its stored pixels give, and the bands' edges (rows of
// the half whose two rows lie in different bands) change nothing.
TEST(PictureRenderer, AKernelReadWholeAndHalvedDrawsAsItsPixelsDo) {
  const RectF e(0, 0, 200, 120);
  std::vector<std::vector<float>> rows(120, std::vector<float>(200));
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) rows[y][x] = (x - 90) * (x - 90) + (y - 50) * (y - 50) < 1600 ? 1.0f : 0.1f;
  const Picture A = greyPicture(rows);
  const Picture F = testing_support::checkerboard(200, 120, 7).colorControls(1.4, 0.05, 1.1);
  auto weights = [&] { return matteKernel(pictureop::MatteKernel::Kind::bWeigh, {F, A}, e); };
  auto stored = PictureRenderer(WorkingSpace::srgb, 1).renderBuffer(weights(), e);
  ASSERT_TRUE(stored);
  auto reference = PictureRenderer(WorkingSpace::srgb, 1).renderBuffer(backdropGraph(Picture::fromBuffer(stored), F, e), e);
  ASSERT_TRUE(reference);
  for (int threads : {1, 3, 8}) {
    auto made = PictureRenderer(WorkingSpace::srgb, threads).renderBuffer(backdropGraph(weights(), F, e), e);
    ASSERT_TRUE(made);
    for (int y = 0; y < 120; ++y) {
      ASSERT_EQ(std::memcmp(reference->row(y), made->row(y), 200 * 4), 0) << "row " << y << " threads " << threads;
    }
  }
}

TEST(PictureRenderer, ThreadCountDoesNotChangeThePicture) {
  const RectF bounds(0, 0, 200, 120);
  // Each drawing gets a graph of its own: nodes keep their blurs between
  // drawings, which would spare the later ones their preparations.
  for (Picture (*graph)() : {&busyGraph, &glowGraph, &plateGateGraph}) {
    auto one = PictureRenderer(WorkingSpace::srgb, 1).renderBuffer(graph(), bounds);
    ASSERT_TRUE(one);
    for (int threads : {3, 8}) {
      auto many = PictureRenderer(WorkingSpace::srgb, threads).renderBuffer(graph(), bounds);
      ASSERT_TRUE(many);
      for (int y = 0; y < 120; ++y) {
        ASSERT_EQ(std::memcmp(one->row(y), many->row(y), 200 * 4), 0) << "row " << y << " threads " << threads;
      }
    }
  }
}

// A picture over a plain colour is drawn first and the colour put under what
// it leaves uncovered; the bytes must be those of the colour filled first and
// the picture blended over it, which is how a backdrop that does not read as
// a plain colour (a buffer of it) is still drawn. The camera is cropped and
// enlarged as the upright picture shows a landscape one, with edge rows it
// half covers, a band of its own transparency and the colour bare above and
// below it; one channel of the colour is where a 16-bit conversion would
// round to another byte.
TEST(PictureRenderer, APictureOverAPlainColourMakesTheBytesOfOneOverItsFill) {
  const RectF bounds(0, 0, 108, 192);
  const PictureRenderer renderer(WorkingSpace::srgb);
  auto cameraBuffer = renderer.renderBuffer(
      Picture::linearGradient({0, 0}, kRed, {96, 54}, {0.1, 0.9, 0.3, 1}).cropped(RectF(0, 0, 96, 54)),
      RectF(0, 0, 96, 54));
  ASSERT_TRUE(cameraBuffer);
  cameraBuffer->setOpaque(true);
  const double scale = 192.0 / 54 * 0.8;
  const Picture camera = Picture::fromBuffer(cameraBuffer)
                             .cropped(RectF(27, 0, 42, 54))
                             .transformed(AffineTransform::translation(-27, 0)
                                              .then(AffineTransform::scale(scale, scale))
                                              .then(AffineTransform::translation(-4, 19.2)))
                             .cropped(bounds);
  const Picture top = Picture::color({0, 0, 0.5, 0.5}).cropped(RectF(0, 80, 108, 30)).compositedOver(camera);
  const PictureColor backdrop{0.2, 0.998, 0.7, 1};
  const Picture plain = Picture::color(backdrop).cropped(bounds);
  auto fill = renderer.renderBuffer(plain, bounds);
  ASSERT_TRUE(fill);
  fill->setOpaque(true);
  const auto drawn = renderer.renderBuffer(top.compositedOver(plain), bounds);
  const auto reference = renderer.renderBuffer(top.compositedOver(Picture::fromBuffer(fill)), bounds);
  ASSERT_TRUE(drawn && reference);
  for (int y = 0; y < 192; ++y) ASSERT_EQ(std::memcmp(drawn->row(y), reference->row(y), 108 * 4), 0) << "row " << y;
  // Both show the colour where the camera is not, and the camera where it is.
  EXPECT_EQ(drawn->row(1)[1], 254);
  EXPECT_NE(drawn->row(96)[1], 254);
}

// A buffer marked grey is blurred as one channel where that is exact; the
// bytes must be those of the four-channel blur, whatever the region.
TEST(PictureRenderer, GreyBuffersBlurToTheSameBytes) {
  auto buffer = [](bool grey) {
    auto b = PixelBuffer::make(203, 117, PixelFormat::bgra);
    for (int y = 0; y < 117; ++y)
      for (int x = 0; x < 203; ++x) {
        uint8_t* p = b->row(y) + 4 * x;
        p[0] = p[1] = p[2] = static_cast<uint8_t>((x * 7 + y * y * 3) % 256 > 128 ? 255 : (x + y) % 97);
        p[3] = 255;
      }
    b->setOpaque(true);
    b->setGrey(grey);
    return Picture::fromBuffer(b);
  };
  const RectF e(0, 0, 203, 117);
  struct Case {
    const char* what;
    Picture (*graph)(const Picture&);
    RectF bounds;
  } cases[] = {
      {"clamped, whole", [](const Picture& p) { return p.clampedToExtent().gaussianBlurred(9).cropped(p.extent()); }, e},
      {"clamped, part at odd offsets", [](const Picture& p) { return p.clampedToExtent().gaussianBlurred(13); },
       RectF(-11, 7, 151, 93)},
      {"unclamped edges fade", [](const Picture& p) { return p.gaussianBlurred(10); }, RectF(-30, -30, 263, 177)},
      {"shrunk by four", [](const Picture& p) { return p.clampedToExtent().gaussianBlurred(17); }, RectF(3, 5, 190, 101)},
  };
  for (const Case& c : cases) {
    const PictureRenderer renderer(WorkingSpace::srgb, 3);
    auto four = renderer.renderBuffer(c.graph(buffer(false)), c.bounds);
    auto one = renderer.renderBuffer(c.graph(buffer(true)), c.bounds);
    ASSERT_TRUE(four && one) << c.what;
    const size_t bytes = static_cast<size_t>(four->width()) * 4;
    for (int y = 0; y < four->height(); ++y) {
      ASSERT_EQ(std::memcmp(four->row(y), one->row(y), bytes), 0) << c.what << ", row " << y;
    }
  }
}

TEST(PictureRenderer, OneRendererServesSeveralThreads) {
  const Picture graph = busyGraph();
  const RectF bounds(0, 0, 200, 120);
  const PictureRenderer renderer(WorkingSpace::srgb, 4);
  auto reference = renderer.renderBuffer(graph, bounds);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        auto again = renderer.renderBuffer(busyGraph(), bounds);
        for (int y = 0; y < 120; ++y) {
          if (std::memcmp(reference->row(y), again->row(y), 200 * 4) != 0) ++mismatches;
        }
      }
    });
  }
  for (auto& c : callers) c.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(BandWorkers, EveryPieceRunsOnceEvenWithConcurrentCallers) {
  BandWorkers workers(4);
  EXPECT_EQ(workers.threads(), 4);
  std::vector<std::thread> callers;
  std::vector<std::vector<std::atomic<int>>> hits(3);
  for (auto& h : hits) h = std::vector<std::atomic<int>>(1000);
  for (int c = 0; c < 3; ++c) {
    callers.emplace_back([&, c] {
      workers.run(1000, 7, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) ++hits[c][i];
      });
    });
  }
  for (auto& t : callers) t.join();
  for (auto& h : hits) {
    for (auto& n : h) ASSERT_EQ(n.load(), 1);
  }
  EXPECT_GE(BandWorkers::availableCores(), 1);
}

}  // namespace
}  // namespace pellavo
