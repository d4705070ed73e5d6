#include "MediaTestFiles.h"
#include "platform/media/FrameReader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace pellavo;

TEST(FrameReader, ReadsStillsAtTimes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("film.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(path, 2.0, 320, 240, 25));
  struct Case { double at; int maxSide; int w, h; };
  const Case cases[] = {{0, 0, 320, 240}, {1.0, 0, 320, 240}, {1.0, 160, 160, 120}, {99, 0, 320, 240}};
  for (const Case& c : cases) {
    auto still = FrameReader::read(path, c.at, c.maxSide);
    ASSERT_TRUE(still) << c.at;
    EXPECT_EQ((*still)->width(), c.w);
    EXPECT_EQ((*still)->height(), c.h);
    EXPECT_EQ((*still)->format(), PixelFormat::bgra);
  }
  // Different moments of a moving test pattern differ.
  auto a = FrameReader::read(path, 0.2);
  auto b = FrameReader::read(path, 1.4);
  ASSERT_TRUE(a && b);
  EXPECT_NE(memcmp((*a)->row(120), (*b)->row(120), 320 * 4), 0);
  EXPECT_FALSE(FrameReader::read(dir.filePath("yok.mp4"), 0));
}

// One decoding thread must give the very picture the codec's own threads give
// (the picture scan reads with one), at the start, mid-way and past the end.
TEST(FrameReader, OneDecodingThreadGivesTheSamePicture) {
  QTemporaryDir dir;
  const QString path = dir.filePath("film.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(path, 3.0, 320, 240, 25));
  for (const double at : {0.0, 0.52, 1.96, 2.5, 99.0}) {
    auto own = FrameReader::read(path, at, 0);
    auto one = FrameReader::read(path, at, 0, 1);
    ASSERT_TRUE(own && one) << at;
    ASSERT_EQ((*one)->width(), (*own)->width());
    ASSERT_EQ((*one)->height(), (*own)->height());
    for (int y = 0; y < (*own)->height(); ++y)
      ASSERT_EQ(memcmp((*own)->row(y), (*one)->row(y), size_t((*own)->width()) * 4), 0) << at << " s, row " << y;
  }
}
