// The picture measures every replay check relies on: PSNR's edge values, the
// thumbnail's fill for pictures of other shapes, and the comparison picture.

#include "diagnostics/measures/FrameMeasures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

namespace pellavo::ReplayLab {
namespace {

QByteArray rgba(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out.append(char(b));
  return out;
}

TEST(FrameMeasures, PsnrEdgeValues) {
  struct Case {
    const char* name;
    QByteArray a, b;
    double expected;  // NAN: +infinity
  };
  const Case cases[] = {
      {"identical", rgba({1, 2, 3, 4, 5, 6, 7, 8}), rgba({1, 2, 3, 4, 5, 6, 7, 8}), NAN},
      {"lengths differ", rgba({1, 2, 3, 4}), rgba({1, 2, 3, 4, 5, 6, 7, 8}), 0.0},
      {"shorter than a pixel", rgba({1, 2, 3}), rgba({1, 2, 3}), 0.0},
      {"alpha only", rgba({9, 9, 9, 0, 1, 1, 1, 0}), rgba({9, 9, 9, 255, 1, 1, 1, 17}), NAN},
      {"trailing partial pixel ignored", rgba({1, 1, 1, 1, 7}), rgba({1, 1, 1, 1, 90}), NAN},
      {"one level in one channel", rgba({10, 0, 0, 0, 0, 0, 0, 0}), rgba({0, 0, 0, 0, 0, 0, 0, 0}),
       10 * std::log10(65025.0 / (100.0 / 6.0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double p = psnr(c.a, c.b);
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isinf(p) && p > 0) << p;
    else EXPECT_DOUBLE_EQ(p, c.expected);
  }
}

PixelBufferRef filled(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  PixelBufferRef buffer = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = buffer->row(y) + 4 * x;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
    }
  return buffer;
}

// The first and last covered row of the thumbnail's middle column.
std::pair<int, int> coveredRows(const QByteArray& small) {
  int first = -1, last = -1;
  for (int y = 0; y < kThumbHeight; ++y)
    if (small[(y * kThumbWidth + kThumbWidth / 2) * 4 + 3] != 0) {
      if (first < 0) first = y;
      last = y;
    }
  return {first, last};
}

TEST(FrameMeasures, ThumbnailFillsByWidth) {
  struct Case {
    int w, h;
    int lastRow;  // the last row the picture covers
  };
  // 16:9 of any size fills it; 4:3 is cut below; 2:1 leaves rows of zero.
  for (const Case c : {Case{1920, 1080, 269}, Case{1280, 720, 269}, Case{640, 480, 269}, Case{1920, 960, 239}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const Fingerprint print = fingerprint(*filled(c.w, c.h, 10, 120, 230));
    ASSERT_EQ(print.small.size(), kThumbBytes);
    EXPECT_EQ(coveredRows(print.small), std::make_pair(0, c.lastRow));
    // R, G, B in that order.
    EXPECT_EQ(uint8_t(print.small[0]), 230);
    EXPECT_EQ(uint8_t(print.small[1]), 120);
    EXPECT_EQ(uint8_t(print.small[2]), 10);
    EXPECT_EQ(print.sha.size(), 64);
  }
}

TEST(FrameMeasures, DigestTellsApartWhatTheThumbnailDoesNot) {
  PixelBufferRef a = filled(1920, 1080, 50, 50, 50), b = filled(1920, 1080, 50, 50, 50);
  b->row(7)[4 * 3] = 51;  // one byte, averaged away in the reduction
  const Fingerprint pa = fingerprint(*a), pb = fingerprint(*b);
  EXPECT_NE(pa.sha, pb.sha);
  EXPECT_TRUE(std::isinf(psnr(pa.small, pb.small)));
  // Padding past the visible width is not part of the digest.
  PixelBufferRef odd = filled(6, 2, 1, 2, 3);
  EXPECT_EQ(fingerprint(*odd).sha, fingerprint(*filled(6, 2, 1, 2, 3)).sha);
}

TEST(FrameMeasures, ComparisonPictureShowsEightfoldDifference) {
  QByteArray live(kThumbBytes, char(100)), replayed(kThumbBytes, char(100));
  replayed[0] = char(110);   // R of the first pixel: 8 × 10 = 80
  replayed[1] = char(200);   // G: 8 × 100, clamped to 255
  QTemporaryDir dir;
  const QString path = dir.filePath("c.png");
  writeComparisonPNG(live, replayed, path);
  const QImage image(path);
  ASSERT_EQ(image.size(), QSize(1440, 270));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(100, 100, 100));
  EXPECT_EQ(image.pixelColor(480, 0), QColor(110, 200, 100));
  EXPECT_EQ(image.pixelColor(960, 0), QColor(80, 255, 0));
  EXPECT_EQ(image.pixelColor(961, 0), QColor(0, 0, 0));
  // Too short for a thumbnail: nothing written.
  writeComparisonPNG(live.left(10), replayed, dir.filePath("none.png"));
  EXPECT_FALSE(QFile::exists(dir.filePath("none.png")));
}

}  // namespace
}  // namespace pellavo::ReplayLab
