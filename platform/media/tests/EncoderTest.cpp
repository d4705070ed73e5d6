/*
 * Runs the video and audio encoders on synthetic input and checks both the packets and what
 * decodes back from them. Flat grey pictures with known levels make the video result predictable,
 * and a steady tone does the same for sound. The H.264 case inspects the packets' bytes and
 * timestamps, while the HEVC and audio cases pass the encoder's extradata and packets to a
 * decoder. Another case checks that unsupported settings are refused at creation.
 */
#include "platform/media/Decoder.h"
#include "platform/media/Encoder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellavo;

namespace {

// NAL unit types of an Annex B access unit, in order.
std::vector<int> nalTypes(const QByteArray& data) {
  std::vector<int> types;
  const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
  const int n = data.size();
  for (int i = 0; i + 3 < n; ++i) {
    // Matching three bytes finds both start code lengths, since the four-byte form only has one
    // more zero in front.
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
      // H.264 keeps the type in the low five bits of the byte after the start code: 0x67 gives 7.
      // The loop's bound guarantees that this byte exists. HEVC lays out its header differently,
      // so this helper doesn't suit it.
      types.push_back(p[i + 3] & 0x1f);
      i += 3;
    }
  }
  return types;
}

// Both chroma channels sit at the neutral 128, so only the luma level tells one picture from
// another.
PixelBufferRef grey(int w, int h, uint8_t level) {
  auto picture = PixelBuffer::make(w, h, PixelFormat::nv12Video);
  for (int y = 0; y < picture->planeHeight(0); ++y) memset(picture->plane(0) + y * picture->bytesPerRow(0), level, w);
  for (int y = 0; y < picture->planeHeight(1); ++y) memset(picture->plane(1) + y * picture->bytesPerRow(1), 128, w);
  return picture;
}

}  // namespace

TEST(VideoEncoder, HighProfileWithoutReorderingAndForcedKeyframes) {
  VideoEncoderConfig config;
  config.width = 320;
  config.height = 240;
  config.fps = 30;
  config.kbps = 500;
  config.maxKbps = 750;
  config.bufferKbits = 750;
  config.keyframeInterval = 60;
  auto encoder = VideoEncoder::create(config);
  ASSERT_TRUE(encoder) << encoder.failure().detail.toStdString();

  std::vector<EncodedPacket> packets;
  // Twelve pictures are far fewer than the keyframe interval of 60, so the second keyframe, at
  // picture 7, can only be explained by the force flag. Timestamps step by 3000, which at 30
  // pictures a second makes 90000 ticks a second.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE((*encoder)->encode(grey(320, 240, static_cast<uint8_t>(40 + i * 10)), i * 3000, i == 7, packets));
    // Without a look-ahead every picture comes out at once.
    ASSERT_EQ(packets.size(), static_cast<size_t>(i + 1));
  }
  // Flushing must add nothing, because each picture's packet has already come out.
  ASSERT_TRUE((*encoder)->flush(packets));
  ASSERT_EQ(packets.size(), 12u);
  for (size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].pts, packets[i].dts) << i;  // no B-frames
    EXPECT_EQ(packets[i].pts, static_cast<int64_t>(i) * 3000);
    const auto types = nalTypes(packets[i].data);
    const bool key = i == 0 || i == 7;
    EXPECT_EQ(packets[i].keyframe, key) << i;
    if (key) {
      // Parameter sets in band, then an IDR slice.
      EXPECT_NE(std::find(types.begin(), types.end(), 7), types.end()) << i;
      // Type 8 is the picture parameter set and 5 the IDR slice; 7 above is the sequence parameter
      // set. With all three in the packet, decoding can start at this picture.
      EXPECT_NE(std::find(types.begin(), types.end(), 8), types.end()) << i;
      EXPECT_NE(std::find(types.begin(), types.end(), 5), types.end()) << i;
    }
  }
  // profile_idc of the sequence parameter set: 100 = High.
  const QByteArray& first = packets[0].data;
  // The explicit length is needed because the pattern begins with zero bytes, which would end a
  // plain C string. The match starts at the start code, so the profile byte is four bytes further
  // on.
  const int sps = first.indexOf(QByteArray("\x00\x00\x01\x67", 4));
  ASSERT_GE(sps, 0);
  EXPECT_EQ(static_cast<uint8_t>(first[sps + 4]), 100);
}

TEST(VideoEncoder, HevcPicturesDecodeBackWithTheirLevels) {
  VideoEncoderConfig config;
  config.codec = QStringLiteral("libx265");
  config.width = 320;
  config.height = 240;
  config.kbps = 800;
  config.maxKbps = config.bufferKbits = 0;
  config.tune.clear();
  config.profile = QStringLiteral("main");
  config.preset = QStringLiteral("ultrafast");
  config.globalHeader = true;
  auto encoder = VideoEncoder::create(config);
  ASSERT_TRUE(encoder) << encoder.failure().detail.toStdString();
  std::vector<EncodedPacket> packets;
  // Levels run from 40 to 190 in steps of 30, inside the video range and far enough apart that a
  // swapped picture would miss the tolerance of 4. Packets are counted only after the flush, so
  // the encoder may hold pictures back until then.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE((*encoder)->encode(grey(320, 240, uint8_t(40 + i * 30)), i * 3000, false, packets));
  ASSERT_TRUE((*encoder)->flush(packets));
  ASSERT_EQ(packets.size(), 6u);
  StreamInfo stream;
  stream.kind = MediaKind::video;
  stream.codec = QStringLiteral("hevc");
  stream.width = 320;
  stream.height = 240;
  stream.extradata = (*encoder)->extradata();
  auto decoder = Decoder::create(stream, DecoderOptions{PixelFormat::bgra});
  ASSERT_TRUE(decoder) << decoder.failure().detail.toStdString();
  DecodedOutput out;
  for (const EncodedPacket& p : packets) ASSERT_TRUE((*decoder)->decode(&p, out));
  // A null packet marks the end of the stream and brings out the pictures the decoder still holds.
  ASSERT_TRUE((*decoder)->decode(nullptr, out));
  ASSERT_EQ(out.video.size(), 6u);
  // Grey stays grey, and each level comes back near its own (video range to full).
  for (size_t i = 0; i < out.video.size(); ++i) {
    const uint8_t* px = out.video[i].picture->row(120) + 4 * 160;
    // Video range 16 to 235 is stretched to 0 to 255: level 40 should come back near 27.9 and
    // level 190 near 202.6. The sample is the pixel at the centre, away from the edges.
    const double expected = (40 + int(i) * 30 - 16) * 255.0 / 219.0;
    EXPECT_NEAR(px[0], expected, 4) << i;
    EXPECT_NEAR(px[1], px[0], 2) << i;
  }
}

TEST(VideoEncoder, RefusesOddSizesAndOtherCoders) {
  VideoEncoderConfig config;
  config.width = 321;
  config.height = 240;
  EXPECT_FALSE(VideoEncoder::create(config));
  // Only the two coders the studio knows.
  VideoEncoderConfig other;
  other.codec = QStringLiteral("mpeg4");
  EXPECT_FALSE(VideoEncoder::create(other));
}

TEST(AudioEncoder, PrimingAndToneRoundTrip) {
  auto encoder = AudioEncoder::create({});
  ASSERT_TRUE(encoder);
  EXPECT_EQ((*encoder)->frameSize(), 1024);
  EXPECT_EQ((*encoder)->initialPadding(), 1024);
  EXPECT_TRUE((*encoder)->extradata().startsWith(QByteArray("\x11\x90", 2)));  // AAC-LC, 48 kHz, stereo

  std::vector<float> block(2048);
  std::vector<EncodedPacket> packets;
  // Counts samples across blocks, so the sine goes on without a jump where one block meets the
  // next. A jump would disturb the crossings counted at the end.
  int64_t n = 0;
  for (int b = 0; b < 50; ++b) {
    for (int i = 0; i < 1024; ++i, ++n) {
      const float v = 0.5f * std::sin(2 * M_PI * 440 * n / 48000.0);
      block[2 * i] = block[2 * i + 1] = v;
    }
    // Audio timestamps count samples per channel, so block b starts at b * 1024, matching the
    // 1/48000 time base given to the decoder below.
    ASSERT_TRUE((*encoder)->encode(block.data(), 1024, b * 1024, packets));
  }
  ASSERT_TRUE((*encoder)->flush(packets));
  // The priming takes up a packet's worth of time before the 50 blocks, so there may be more
  // packets than blocks.
  ASSERT_GE(packets.size(), 50u);
  EXPECT_EQ(packets[0].pts, -1024);  // the priming comes first
  EXPECT_EQ(packets[1].pts, 0);

  StreamInfo info;
  info.codec = "aac";
  info.sampleRate = 48000;
  info.channels = 2;
  info.timeBase = {1, 48000};
  info.extradata = (*encoder)->extradata();
  auto decoder = Decoder::create(info);
  ASSERT_TRUE(decoder);
  DecodedOutput out;
  for (const auto& p : packets) ASSERT_TRUE((*decoder)->decode(&p, out));
  std::vector<float> left;
  for (const auto& a : out.audio)
    for (int64_t i = 0; i < a.frames(); ++i) left.push_back(a.samples[2 * i]);
  // Skip the priming and the first block, count zero crossings over one second.
  ASSERT_GT(left.size(), 1024u + 2048u + 48000u);
  int crossings = 0;
  for (size_t i = 3072; i < 3072 + 48000; ++i)
    if ((left[i - 1] < 0) != (left[i] < 0)) ++crossings;
  // A 440 Hz tone crosses zero twice per cycle, so one second, 48000 samples, has 880 crossings.
  // The margin allows for where the window starts and for small coding errors.
  EXPECT_NEAR(crossings, 880, 4);
}
