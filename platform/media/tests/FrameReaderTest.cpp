#include "MediaTestFiles.h"
#include "platform/media/Demuxer.h"
#include "platform/media/FrameReader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <thread>
#include <vector>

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

// A reader kept open gives the very pictures `read` gives: on within a
// keyframe's frames, across keyframes, the same time twice, past the end and
// back again. The film has B-frames, so frames leave the decoder out of order.
TEST(FrameReader, AReaderKeptOpenGivesThePicturesOfSeparateReads) {
  QTemporaryDir dir;
  const QString path = dir.filePath("film.mp4");
  ASSERT_TRUE(mediatest::runTool(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3",
                                  "-c:v", "libx264", "-preset", "veryfast", "-bf", "2", "-g", "25", "-pix_fmt",
                                  "yuv420p", path}));
  struct Case { double at; int maxSide; };
  const Case cases[] = {{0, 0},    {0.3, 0},    {0.3, 160}, {0.52, 0}, {1.0, 0}, {1.04, 0},
                        {2.7, 0},  {2.99, 160}, {99, 0},    {0.5, 0},  {0.51, 0}, {1.96, 0}, {0, 0}};
  FrameReader reader(path, 1);
  for (const Case& c : cases) {
    auto kept = reader.at(c.at, c.maxSide);
    auto alone = FrameReader::read(path, c.at, c.maxSide, 1);
    ASSERT_TRUE(kept && alone) << c.at;
    ASSERT_EQ((*kept)->width(), (*alone)->width()) << c.at;
    ASSERT_EQ((*kept)->height(), (*alone)->height()) << c.at;
    for (int y = 0; y < (*alone)->height(); ++y)
      ASSERT_EQ(memcmp((*alone)->row(y), (*kept)->row(y), size_t((*alone)->width()) * 4), 0) << c.at << " s, row " << y;
  }
  EXPECT_FALSE(FrameReader(dir.filePath("yok.mp4")).at(0));
}

// Readers of one shared file, on threads of their own and each at rising
// times through its own stretch, as the picture scan reads: the file is opened
// once however many readers and pictures, and each picture is the one a
// reader of its own gives (the demuxer moved by the others in between).
TEST(FrameReader, ReadersOfASharedFileOpenItOnceAndGiveTheSamePictures) {
  QTemporaryDir dir;
  const QString path = dir.filePath("film.mp4");
  ASSERT_TRUE(mediatest::runTool(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=8",
                                  "-c:v", "libx264", "-preset", "veryfast", "-bf", "2", "-g", "25", "-pix_fmt",
                                  "yuv420p", path}));
  constexpr int kReaders = 4, kPerReader = 10;
  const auto timeOf = [](int reader, int k) { return reader * 2.0 + k * 0.2 + 0.01 * reader; };
  std::vector<std::vector<PixelBufferRef>> seen(kReaders);
  const int before = Demuxer::openedSoFar();
  {
    const std::shared_ptr<FrameReader::File> file = FrameReader::share(path);
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r)
      threads.emplace_back([&, r] {
        FrameReader reader(file, 1);
        for (int k = 0; k < kPerReader; ++k) {
          auto picture = reader.at(timeOf(r, k), 0);
          seen[size_t(r)].push_back(picture ? *picture : nullptr);
        }
      });
    for (std::thread& t : threads) t.join();
  }
  EXPECT_EQ(Demuxer::openedSoFar() - before, 1);
  for (int r = 0; r < kReaders; ++r)
    for (int k = 0; k < kPerReader; ++k) {
      const PixelBufferRef& shared = seen[size_t(r)][size_t(k)];
      auto alone = FrameReader::read(path, timeOf(r, k), 0, 1);
      ASSERT_TRUE(shared && alone) << timeOf(r, k);
      ASSERT_EQ(shared->width(), (*alone)->width());
      for (int y = 0; y < (*alone)->height(); ++y)
        ASSERT_EQ(memcmp((*alone)->row(y), shared->row(y), size_t((*alone)->width()) * 4), 0)
            << timeOf(r, k) << " s, row " << y;
    }
}
