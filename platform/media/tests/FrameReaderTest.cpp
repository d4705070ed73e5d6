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
