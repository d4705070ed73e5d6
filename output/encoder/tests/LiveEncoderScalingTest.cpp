// A rendition smaller than the picture, the only one taking it: the picture
// reaches it in BGRA and is reduced and converted there. The colours and the
// letterbox bars must read back as they would from a full-size conversion.

#include "EncoderTestSupport.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/tests/FlvFileSink.h"
#include "platform/MediaClock.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace pellavo;
using namespace pellavo::enctest;

TEST(LiveEncoderScaling, ReducedPictureKeepsItsColoursAndBars) {
  struct Case { int w, h; int renditionW, renditionH; int barRows; };
  const Case cases[] = {
      {1280, 720, 640, 360, 0},   // half each way
      {1280, 720, 640, 480, 60},  // 16:9 into 4:3: bars above and below
  };
  const uint32_t patch = 0xFFC83C28;  // R 200, G 60, B 40
  for (const Case& c : cases) {
    FakeMediaClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("k.flv");
    auto sink = std::make_shared<FlvFileSink>(path);
    auto encoder = LiveEncoder::create({{c.renditionW, c.renditionH, 30, 1500, 128}});
    ASSERT_TRUE(encoder->start({{sink}}, nullptr));
    for (int i = 0; i < 45; ++i) {
      const int64_t before = encoder->encodedFrames();
      encoder->pushVideo(testPicture(c.w, c.h, i, patch, c.w / 4, c.h / 4, c.h / 2), clock.now());
      ASSERT_TRUE(waitFor([&] { return encoder->encodedFrames() > before; })) << i;
      clock.advance(1.0 / 30);
    }
    encoder->close();
    sink->close();

    const QString frame = dir.filePath("k.rgb");
    ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-i", path, "-vf", "select=eq(n\\,40)", "-frames:v", "1",
                                              "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", frame}));
    QFile f(frame);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rgb = f.readAll();
    ASSERT_EQ(rgb.size(), c.renditionW * c.renditionH * 3);
    const auto at = [&](int x, int y) { return (y * c.renditionW + x) * 3; };
    // The middle of the patch, in rendition pixels.
    const int mid = at(c.renditionW / 2 - c.renditionW / 8, c.barRows + (c.renditionH - 2 * c.barRows) / 2);
    EXPECT_NEAR(static_cast<uint8_t>(rgb[mid]), 200, 8) << c.renditionW << "x" << c.renditionH;
    EXPECT_NEAR(static_cast<uint8_t>(rgb[mid + 1]), 60, 8) << c.renditionW << "x" << c.renditionH;
    EXPECT_NEAR(static_cast<uint8_t>(rgb[mid + 2]), 40, 8) << c.renditionW << "x" << c.renditionH;
    if (c.barRows > 0) {
      for (const int y : {2, c.renditionH - 3})
        for (int channel = 0; channel < 3; ++channel)
          EXPECT_LE(static_cast<uint8_t>(rgb[at(c.renditionW / 2, y) + channel]), 6) << "bar row " << y;
    }
  }
}
