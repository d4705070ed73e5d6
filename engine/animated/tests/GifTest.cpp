/*
 * Tests GIF reading from raw blocks up to cached pictures, on files built in memory. gifBytes
 * writes a complete GIF of flat colours, which the tests parse directly, cut short, patch in the
 * header or save to a temporary directory for AnimatedMedia. From there they check how delays
 * become durations, which picture answers a given time, and how often a file is decoded. Live
 * requests only queue their decoding, so settle must run before a picture can be expected.
 */
#include "engine/animated/AnimatedMedia.h"
#include "engine/animated/GifBlocks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace pellavo {
namespace {

struct GifPicture {
  uint8_t colour;                // index into red, green, blue, white
  std::optional<int> delayCs;    // none: no graphic control block
};

// Packs codes with the lowest bit first, as GIF's LZW does. Up to seven bits stay in `acc` between
// calls, so the caller must write out the last partial byte.
void putBits(QByteArray& out, uint32_t& acc, int& bits, uint32_t code, int size) {
  acc |= code << bits;
  bits += size;
  while (bits >= 8) {
    out.append(char(acc & 0xFF));
    acc >>= 8;
    bits -= 8;
  }
}

// A GIF whose pictures are each one flat colour. Every pixel code follows a
// clear code, so the code size stays at three bits.
QByteArray gifBytes(int width, int height, const std::vector<GifPicture>& pictures) {
  QByteArray out("GIF89a");
  auto le16 = [&](int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
  };
  le16(width);
  le16(height);
  // The top bit announces the table and the low bits of 1 size it at 3 << 2 = 12 bytes, which the
  // hex below must fill exactly.
  out.append(char(0x81));  // global table of four colours
  out.append(char(0));
  out.append(char(0));
  out.append(QByteArray::fromHex("ff000000ff000000ffffffff"));
  for (const GifPicture& p : pictures) {
    if (p.delayCs) {
      out.append(QByteArray::fromHex("21f904"));
      out.append(char(0));
      le16(*p.delayCs);
      out.append(char(0));
      out.append(char(0));
    }
    out.append(char(0x2C));
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    out.append(char(0));
    out.append(char(2));  // LZW minimum code size
    QByteArray data;
    uint32_t acc = 0;
    int bits = 0;
    for (int i = 0; i < width * height; ++i) {
      // With a minimum code size of 2, the codes 0 to 3 are colours, 4 clears the table and 5 ends
      // the data.
      putBits(data, acc, bits, 4, 3);
      putBits(data, acc, bits, p.colour, 3);
    }
    putBits(data, acc, bits, 5, 3);
    if (bits > 0) data.append(char(acc & 0xFF));
    // A sub-block's length is a single byte, so longer data is split into chunks of at most 255.
    for (qsizetype at = 0; at < data.size(); at += 255) {
      const QByteArray chunk = data.mid(at, 255);
      out.append(char(chunk.size()));
      out.append(chunk);
    }
    out.append(char(0));
  }
  out.append(char(0x3B));
  return out;
}

// The file is closed when `file` goes out of scope, so the bytes are written out before a test
// opens the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// Blue, green, red of the picture's top-left pixel.
std::array<int, 3> firstPixel(const Picture& picture) {
  const PixelBufferRef buffer = picture.buffer();
  // No byte can be -1, so a picture without a buffer fails the colour comparison instead of
  // crashing the test.
  if (!buffer) return {-1, -1, -1};
  const uint8_t* p = buffer->row(0);
  return {p[0], p[1], p[2]};
}

TEST(GifBlocks, ReadsPicturesAndDelays) {
  const QByteArray bytes = gifBytes(3, 2, {{0, 1}, {1, std::nullopt}, {2, 0}});
  const auto blocks = readGifBlocks(bytes);
  ASSERT_TRUE(blocks);
  EXPECT_EQ(blocks->width, 3);
  EXPECT_EQ(blocks->height, 2);
  ASSERT_EQ(blocks->delays.size(), 3u);
  EXPECT_DOUBLE_EQ(*blocks->delays[0], 0.01);
  EXPECT_FALSE(blocks->delays[1]);
  EXPECT_DOUBLE_EQ(*blocks->delays[2], 0.0);

  // Cut inside the last picture's data: its descriptor was read whole.
  EXPECT_EQ(readGifBlocks(bytes.left(bytes.size() - 4))->delays.size(), 3u);
  // The signature and screen fields take 13 bytes, so this cut falls inside the colour table: a
  // result, but without pictures.
  EXPECT_EQ(readGifBlocks(bytes.left(14))->delays.size(), 0u);
  EXPECT_FALSE(readGifBlocks(QByteArray("\x89PNG\r\n\x1a\n")));
  EXPECT_FALSE(readGifBlocks(QByteArray()));
}

TEST(GifTiming, BudgetStepAndDelays) {
  struct Case {
    const char* name;
    int width, height, count;
    std::optional<double> delay;
    size_t kept;
    int secondKept;
    double firstDuration, lastDuration;
  };
  // The kept pictures are evenly spaced, and each lasts as long as those it stands for. Of 300,
  // every seventh is kept: 0, 7, up to 294, which makes 43. The first covers seven pictures, 0.7
  // s, and the last only 294 to 299, 0.6 s.
  const Case cases[] = {
      {"300 large pictures", 1000, 1000, 300, 0.1, 43, 7, 0.7, 0.6},
      {"short delays count as 0.02", 10, 10, 3, 0.01, 3, 1, 0.02, 0.02},
      {"a delay of 0 too", 10, 10, 3, 0.0, 3, 1, 0.02, 0.02},
      {"missing delays count as 0.1", 10, 10, 3, std::nullopt, 3, 1, 0.1, 0.1},
      {"small pictures keep 120", 100, 100, 240, 0.05, 120, 2, 0.1, 0.1},
      {"the budget never drops below two", 7000, 7000, 5, 0.1, 2, 3, 0.3, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = AnimatedMedia::planGIF(c.width, c.height, std::vector<std::optional<double>>(c.count, c.delay));
    ASSERT_EQ(plan.kept.size(), c.kept);
    EXPECT_EQ(plan.kept[0], 0);
    EXPECT_EQ(plan.kept[1], c.secondKept);
    EXPECT_NEAR(plan.durations.front(), c.firstDuration, 1e-9);
    EXPECT_NEAR(plan.durations.back(), c.lastDuration, 1e-9);
  }
}

TEST(GifFrames, DecodedFramesFollowTheirDelays) {
  QTemporaryDir dir;
  const QString path = writeFile(dir, "three.gif", gifBytes(4, 4, {{0, 1}, {1, std::nullopt}, {2, 50}}));
  const auto gif = AnimatedMedia::decodeGIF(path);
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 3u);
  // The declared 0.01 s counts as 0.02, the missing delay adds 0.1 and the last picture its own
  // 0.5, which gives 0.62 in all.
  EXPECT_NEAR(gif->ends[0], 0.02, 1e-9);
  EXPECT_NEAR(gif->ends[1], 0.12, 1e-9);
  EXPECT_NEAR(gif->total, 0.62, 1e-9);
  // Times outside the total wrap both ways: 0.63 is 0.01 into the next round, red again, and -0.01
  // falls at 0.61, in the blue picture. The triples are in blue, green, red order.
  const std::pair<double, std::array<int, 3>> probes[] = {
      {0.0, {0, 0, 255}}, {0.05, {0, 255, 0}}, {0.3, {255, 0, 0}}, {0.62 + 0.01, {0, 0, 255}}, {-0.01, {255, 0, 0}}};
  for (const auto& [time, bgr] : probes) {
    SCOPED_TRACE(time);
    const auto picture = gif->frameAt(time);
    ASSERT_TRUE(picture);
    EXPECT_EQ(firstPixel(*picture), bgr);
    EXPECT_EQ(picture->extent().width(), 4);
  }

  AnimatedMedia media;
  EXPECT_FALSE(media.frame(path, false, 0.05));  // live: decoding queued, nothing yet
  media.settle();
  const auto live = media.frame(path, false, 0.05);
  ASSERT_TRUE(live);
  EXPECT_EQ(firstPixel(*live), (std::array<int, 3>{0, 255, 0}));
  // The direct decodeGIF call above is not counted here, only the decode queued by the first live
  // request.
  EXPECT_EQ(media.gifDecodes(), 1);
}

TEST(GifFrames, StillsAndRefusedSizesAreDecodedOnce) {
  QTemporaryDir dir;
  const QString one = writeFile(dir, "one.gif", gifBytes(4, 4, {{0, 10}}));
  // 65535 × 65535 declared: two pictures would take gigabytes.
  QByteArray huge = gifBytes(2, 2, {{0, 10}, {1, 10}});
  // Bytes 6 to 9 hold the screen's width and height, low byte first. The pictures' own descriptors
  // still say 2 × 2, so it is the declared screen that gets the file refused.
  huge[6] = huge[7] = huge[8] = huge[9] = char(0xFF);
  const QString big = writeFile(dir, "huge.gif", huge);
  QByteArray wide = gifBytes(2, 2, {{0, 10}, {1, 10}});
  wide[6] = char(0x01);
  wide[7] = char(0x40);  // 16385 wide
  const QString tooWide = writeFile(dir, "wide.gif", wide);
  for (const QString& path : {one, big, tooWide}) {
    SCOPED_TRACE(path.toStdString());
    AnimatedMedia media;
    EXPECT_FALSE(AnimatedMedia::decodeGIF(path));
    EXPECT_FALSE(media.frame(path, true, 0));
    EXPECT_FALSE(media.frame(path, false, 0));
    EXPECT_FALSE(media.frame(path, true, 1));
    // A refusal is remembered: the three requests, exact and live, cost one decode between them.
    EXPECT_EQ(media.gifDecodes(), 1);
  }
}

TEST(GifFrames, ExtensionsChooseTheKindOfMedia) {
  struct Case {
    const char* path;
    int gifs, videos;
  };
  // None of these files exists, yet an entry is made by extension alone, in either letter case.
  // The last path has no dot, so its name is not taken for an extension.
  const Case cases[] = {
      {"/nowhere/a.gif", 1, 0}, {"/nowhere/a.GIF", 1, 0}, {"/nowhere/a.MOV", 0, 1}, {"/nowhere/a.mp4", 0, 1},
      {"/nowhere/a.m4v", 0, 1}, {"/nowhere/a.webp", 0, 0}, {"/nowhere/a.png", 0, 0}, {"/nowhere/mp4", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    AnimatedMedia media;
    EXPECT_FALSE(media.frame(c.path, false, 0));
    media.settle();
    EXPECT_EQ(media.gifCount(), c.gifs);
    EXPECT_EQ(media.videoCount(), c.videos);
  }
}

TEST(GifFrames, TheCacheIsEmptiedPastItsEntriesOrBytes) {
  AnimatedMedia media;
  for (int i = 1; i <= 25; ++i) media.frame(QStringLiteral("/nowhere/%1.gif").arg(i), true, 0);
  EXPECT_EQ(media.gifCount(), 25);  // 24 held: the 25th is simply added
  media.frame(QStringLiteral("/nowhere/25.gif"), true, 0);
  EXPECT_EQ(media.gifCount(), 25);  // a hit empties nothing
  // This request finds 25 entries, more than the 24 allowed, so all are dropped before the new one
  // goes in.
  media.frame(QStringLiteral("/nowhere/26.gif"), true, 0);
  EXPECT_EQ(media.gifCount(), 1);

  // Each 10 × 10 GIF holds two frames of 400 bytes: two fit under 2000.
  QTemporaryDir dir;
  AnimatedMedia small(2000);
  std::vector<QString> paths;
  for (int i = 0; i < 3; ++i) {
    paths.push_back(writeFile(dir, QStringLiteral("%1.gif").arg(i), gifBytes(10, 10, {{0, 10}, {1, 10}})));
    ASSERT_TRUE(small.frame(paths.back(), true, 0));
  }
  // The third GIF would bring the total to 2400 bytes, so the first two are dropped and it stays
  // alone. Asking for it again is a hit, which keeps the decodes at three.
  EXPECT_EQ(small.gifCount(), 1);
  EXPECT_TRUE(small.frame(paths[2], true, 0));
  EXPECT_EQ(small.gifDecodes(), 3);
}

}  // namespace
}  // namespace pellavo
