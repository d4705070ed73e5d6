// A running rate change must move what the encoder spends, not only its peak.

#include "platform/media/Encoder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pellavo;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFps = 30;

// A moving ramp under grain: more detail than any of the rates can carry.
PixelBufferRef grainy(int frame) {
  auto p = PixelBuffer::make(kWidth, kHeight, PixelFormat::nv12Video);
  uint32_t s = static_cast<uint32_t>(frame) * 2654435761u + 1;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = p->plane(0) + y * p->bytesPerRow(0);
    for (int x = 0; x < kWidth; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      row[x] = static_cast<uint8_t>(((x + frame * 4) & 0xff) / 2 + (s & 63));
    }
  }
  for (int y = 0; y < p->planeHeight(1); ++y) std::memset(p->plane(1) + y * p->bytesPerRow(1), 128, kWidth);
  return p;
}

}  // namespace

// Opened at a constant rate, as the live encoder opens it; the rate is changed
// after 3 s. Each case: the opening and the new rate (kbit/s).
TEST(VideoEncoderRate, RunningChangeMovesTheAverageWithinASecond) {
  struct Case { int from; int to; };
  for (const Case c : {Case{2400, 1200}, Case{1200, 2400}}) {
    VideoEncoderConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.fps = kFps;
    config.kbps = c.from;
    config.maxKbps = c.from;
    config.bufferKbits = c.from / 2;
    config.keyframeInterval = 2 * kFps;
    auto encoder = VideoEncoder::create(config);
    ASSERT_TRUE(encoder);
    std::vector<int64_t> bitsPerSecond(7, 0);
    std::vector<EncodedPacket> packets;
    for (int i = 0; i < 7 * kFps; ++i) {
      if (i == 3 * kFps) (*encoder)->setBitrate(c.to, c.to, c.to / 2);
      packets.clear();
      ASSERT_TRUE((*encoder)->encode(grainy(i), i * 3000, false, packets));
      for (const auto& p : packets) bitsPerSecond[i / kFps] += p.data.size() * 8;
    }
    const auto kbps = [&](int second) { return bitsPerSecond[second] / 1000.0; };
    EXPECT_NEAR(kbps(2), c.from, c.from * 0.1) << c.from << "→" << c.to;
    // The first second after the change may still empty or fill the buffer; no
    // second carries more than the buffer on top of the rate.
    EXPECT_LE(kbps(3), std::max(c.from, c.to) * 1.5) << c.from << "→" << c.to;
    for (int second = 4; second < 7; ++second)
      EXPECT_NEAR(kbps(second), c.to, c.to * 0.1) << c.from << "→" << c.to << " in second " << second;
  }
}
