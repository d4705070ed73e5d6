/*
 * Draws small scenes with the shared InteractionGPU and reads single pixels back, then checks how
 * its two texture caches make room. box() and color() fill an item, compose() paints a list of
 * them into a buffer that starts out dirty, and at() reads the result. The cache tests clear the
 * shared caches before and after, since their exact counts would otherwise depend on what ran
 * earlier.
 */
#include "kits/interactions/InteractionGPU.h"

#include <gtest/gtest.h>

#include <QImage>

#include <numbers>

namespace pellavo::interaction {
namespace {

struct Px {
  int r, g, b, a;
};

Px at(const PixelBuffer& t, int x, int y) {
  // The bytes lie in the order blue, green, red, alpha; the result is put back into r, g, b, a.
  const uint8_t* p = t.row(y) + x * 4;
  return {p[2], p[1], p[0], p[3]};
}

InteractionGPU::Item box(float x, float y, float w, float h) {
  InteractionGPU::Item it;
  it.rect[0] = x, it.rect[1] = y, it.rect[2] = w, it.rect[3] = h;
  // bounds holds the left, top, right and bottom edges, while rect holds position and size. A test
  // that turns the item has to widen bounds itself.
  it.bounds[0] = x, it.bounds[1] = y, it.bounds[2] = x + w, it.bounds[3] = y + h;
  it.shape[2] = w, it.shape[3] = h;
  it.center[0] = x + w / 2, it.center[1] = y + h / 2;
  return it;
}

void color(float* c, float r, float g, float b, float a) { c[0] = r, c[1] = g, c[2] = b, c[3] = a; }

PixelBufferRef compose(std::vector<InteractionGPU::Op> ops, int w = 128, int h = 128) {
  auto target = PixelBuffer::make(w, h, PixelFormat::bgra);
  // Fills the target with grey so that a compose call that failed to clear it would show up in the
  // pixels expected to be empty.
  std::memset(target->row(0), 0x7F, size_t(target->bytesPerRow(0)) * size_t(h));
  InteractionGPU::shared().compose(ops, *target);
  return target;
}

TEST(InteractionGPU, ShapesFillsAndOrder) {
  // Pins the size of the item record, so a changed field or padding is noticed here.
  EXPECT_EQ(sizeof(InteractionGPU::Item), 192u);
  auto empty = compose({});
  EXPECT_EQ(at(*empty, 5, 5).a, 0);
  EXPECT_EQ(at(*empty, 127, 127).r, 0);

  InteractionGPU::Item red = box(10, 10, 60, 60);
  color(red.c0, 1, 0, 0, 1);
  color(red.c1, 1, 0, 0, 1);
  red.hasFill = 1;
  InteractionGPU::Item blue = box(40, 40, 60, 60);
  color(blue.c0, 0, 0, 1, 0.5);
  color(blue.c1, 0, 0, 1, 0.5);
  blue.hasFill = 1;
  // Colour alpha and opacity multiply: 0.5 * 0.5 = 0.25. Over red that leaves 255 * 0.75 = 191 red
  // and adds 64 blue. On empty ground blue and alpha are both 64, so the output is premultiplied.
  blue.opacity = 0.5;
  auto out = compose({{red, nullptr}, {blue, nullptr}});
  struct Probe {
    int x, y;
    Px px;
  } probes[] = {
      {20, 20, {255, 0, 0, 255}},
      {50, 50, {191, 0, 64, 255}},   // a quarter of blue over red
      {90, 90, {0, 0, 64, 64}},
      {5, 5, {0, 0, 0, 0}},
  };
  for (const Probe& p : probes) {
    const Px got = at(*out, p.x, p.y);
    EXPECT_NEAR(got.r, p.px.r, 1) << p.x << "," << p.y;
    EXPECT_NEAR(got.b, p.px.b, 1) << p.x << "," << p.y;
    EXPECT_NEAR(got.a, p.px.a, 1) << p.x << "," << p.y;
  }
}

TEST(InteractionGPU, StrokeRingRotationAndMetal) {
  InteractionGPU::Item ring = box(10, 10, 100, 50);
  ring.radius = 10;
  // The stroke lies inside the edge: the box starts at row 10, so a line of 2 fills rows 10 and
  // 11. Without hasFill the middle stays empty.
  ring.line = 2;
  ring.hasStroke = 1;
  color(ring.s0, 1, 1, 1, 1);
  auto out = compose({{ring, nullptr}});
  EXPECT_EQ(at(*out, 60, 10).a, 255);  // the first row inside the edge
  EXPECT_EQ(at(*out, 60, 11).a, 255);
  EXPECT_LT(at(*out, 60, 12).a, 128);  // antialiased out within about a pixel
  EXPECT_EQ(at(*out, 60, 35).a, 0);
  EXPECT_EQ(at(*out, 10, 10).a, 0);    // the rounded corner is outside

  InteractionGPU::Item bar = box(14, 54, 100, 20);  // centre (64, 64)
  color(bar.c0, 0, 1, 0, 1);
  color(bar.c1, 0, 1, 0, 1);
  bar.hasFill = 1;
  bar.angle = float(std::numbers::pi / 2);
  // A quarter turn makes the bar cover x 54 to 74 and y 14 to 114. The bounds from box() span only
  // rows 54 to 74, so they are opened to the whole target.
  bar.bounds[0] = 0, bar.bounds[1] = 0, bar.bounds[2] = 128, bar.bounds[3] = 128;
  auto turned = compose({{bar, nullptr}});
  EXPECT_EQ(at(*turned, 64, 20).a, 255);
  EXPECT_EQ(at(*turned, 20, 64).a, 0);

  InteractionGPU::Item metal = box(0, 0, 40, 100);
  metal.line = 4;
  metal.hasStroke = 1;
  metal.metal = 1;
  color(metal.s0, 1, 0, 0, 1);
  color(metal.s1, 0, 0, 1, 1);
  auto m = compose({{metal, nullptr}});
  // Down the left stroke the metal colour runs from s0 at the top to s1 near the middle and back
  // to s0 at the bottom.
  EXPECT_GT(at(*m, 1, 1).r, 240);
  EXPECT_GT(at(*m, 1, 55).b, 240);
  EXPECT_GT(at(*m, 1, 98).r, 240);
}

TEST(InteractionGPU, ImagesSampleTheirTexturesWithAMask) {
  QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0, 255, 0));
  auto texture = InteractionGPU::shared().decodedTexture(image);
  InteractionGPU::Item it = box(0, 0, 64, 64);
  // A mask radius of half the side turns the 64 pixel square into a circle, which leaves the
  // corner empty.
  it.mask = 32;
  auto out = compose({{it, texture}});
  EXPECT_EQ(at(*out, 32, 32).g, 255);
  EXPECT_EQ(at(*out, 1, 1).a, 0);
}

TEST(InteractionGPU, DecodedTexturesAreKeptByUseWithinTheBudget) {
  auto& gpu = InteractionGPU::shared();
  gpu.clearCaches();
  std::vector<QImage> images;
  for (int i = 0; i < 17; ++i) {
    // Each image takes 1024 * 1024 * 4 bytes, or 4 MiB, so 16 of them make exactly 64 MiB.
    images.emplace_back(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    images.back().fill(QColor(i, 0, 0));
  }
  auto first = gpu.decodedTexture(images[0]);
  EXPECT_EQ(gpu.decodedTexture(images[0]), first);
  for (int i = 1; i < 16; ++i) gpu.decodedTexture(images[size_t(i)]);
  (void)gpu.decodedTexture(images[0]);  // renewed: now the most recently used
  EXPECT_EQ(gpu.decodedBytes(), 64 * 1048576);
  // The seventeenth image brings the total to 68 MiB. The cache then drops textures down to 48
  // MiB, not just below the limit, which leaves 12.
  gpu.decodedTexture(images[16]);
  EXPECT_EQ(gpu.decodedCount(), 12);
  EXPECT_EQ(gpu.decodedBytes(), 48 * 1048576);
  EXPECT_EQ(gpu.decodedTexture(images[0]), first);  // kept
  gpu.clearCaches();
}

TEST(InteractionGPU, PictureTexturesAreReducedAndDroppedOldestFirst) {
  auto& gpu = InteractionGPU::shared();
  gpu.clearCaches();
  const Picture big = Picture::color(PictureColor{1, 0, 0, 1}).cropped(RectF(0, 0, 4096, 2048));
  auto texture = gpu.pictureTexture(big, "big");
  ASSERT_TRUE(texture);
  // The longer side is reduced to 1024 and the proportions are kept: 4096 by 2048 becomes 1024 by
  // 512.
  EXPECT_EQ(texture->width(), 1024);
  EXPECT_EQ(texture->height(), 512);
  // A plain colour has no edges until it is cropped, so there is no size to make a texture from.
  EXPECT_FALSE(gpu.pictureTexture(Picture::color(PictureColor{1, 0, 0, 1}), "infinite"));
  const Picture small = Picture::color(PictureColor{0, 1, 0, 1}).cropped(RectF(0, 0, 2, 2));
  // The same picture under 299 names makes 299 entries, so the name is the key. With "big" that is
  // 300.
  for (int i = 1; i < 300; ++i) gpu.pictureTexture(small, QString::number(i));
  EXPECT_EQ(gpu.pictureCount(), 300);
  gpu.pictureTexture(small, "last");
  // Going past 300 drops the 100 oldest at once: 301 - 100 = 201.
  EXPECT_EQ(gpu.pictureCount(), 201);
  EXPECT_NE(gpu.pictureTexture(big, "big"), texture);  // dropped, made again
  gpu.clearCaches();
}

}  // namespace
}  // namespace pellavo::interaction
