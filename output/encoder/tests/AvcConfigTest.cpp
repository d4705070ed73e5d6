/*
 * Checks the conversion of H.264 from start codes to length prefixes, and the avcC record built
 * from its parameter sets. Hand-written bytes cover the edge cases, while one test runs a real
 * encoder and follows its output through convertAnnexB, splitLengthPrefixed, parseSps and
 * buildAvcC. ASSERT is used where later lines index or dereference the result.
 */
#include "output/encoder/AvcConfig.h"
#include "platform/media/Encoder.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::avc;

namespace {
// Takes ints so that values above 127, such as 0xce, can be listed without a narrowing error.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}
// The pointer is borrowed: it holds while `b` lives, which for a temporary means to the end of the
// full expression.
const uint8_t* u8(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }
}  // namespace

TEST(AnnexB, SplitsOnThreeAndFourByteStartCodes) {
  struct Case { QByteArray input; std::vector<QByteArray> units; };
  // In the second case four zeros and a 1 follow 65 09: at most three of those zeros belong to the
  // start code, and the rest is not part of the unit.
  const Case cases[] = {
      {bytes({0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3}), {bytes({0x67, 1, 2}), bytes({0x68, 3})}},
      {bytes({0, 0, 1, 0x65, 9, 0, 0, 0, 0, 1, 0x06, 7}), {bytes({0x65, 9}), bytes({0x06, 7})}},  // trailing zeros dropped
      {bytes({0, 0, 1, 0, 0, 1, 0x41}), {bytes({0x41})}},                                      // empty unit skipped
      {bytes({0x41, 0x42}), {}},                                                                // no start code
      {bytes({0, 0, 1}), {}},
      {QByteArray(), {}},
  };
  for (const Case& c : cases) {
    const auto units = splitAnnexB(u8(c.input), c.input.size());
    ASSERT_EQ(units.size(), c.units.size()) << c.input.toHex().constData();
    for (size_t i = 0; i < units.size(); ++i)
      EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(units[i].data), units[i].size), c.units[i]);
  }
}

TEST(AnnexB, ConvertsAnEncodersAccessUnits) {
  VideoEncoderConfig config;
  config.width = 64;
  config.height = 64;
  config.kbps = 100;
  config.maxKbps = 150;
  config.bufferKbits = 150;
  auto encoder = VideoEncoder::create(config);
  ASSERT_TRUE(encoder);
  std::vector<EncodedPacket> packets;
  auto picture = PixelBuffer::make(64, 64, PixelFormat::nv12Video);
  picture->clear();
  ASSERT_TRUE((*encoder)->encode(picture, 0, true, packets));
  ASSERT_TRUE((*encoder)->encode(picture, 3000, false, packets));
  // One packet per picture, with none held back, so packets[0] is the keyframe asked for and
  // packets[1] the picture after it.
  ASSERT_EQ(packets.size(), 2u);

  const AccessUnit key = convertAnnexB(packets[0].data);
  ASSERT_EQ(key.sps.size(), 1u);
  ASSERT_EQ(key.pps.size(), 1u);
  EXPECT_TRUE(key.hasIdr);
  // Every unit of the payload sits behind its length, with no parameter set among them.
  auto units = splitLengthPrefixed(u8(key.payload), key.payload.size());
  ASSERT_TRUE(units);
  for (const NalUnit& n : *units) {
    EXPECT_NE(n.type(), kNalSps);
    EXPECT_NE(n.type(), kNalPps);
  }
  const AccessUnit inter = convertAnnexB(packets[1].data);
  EXPECT_TRUE(inter.sps.empty());
  EXPECT_FALSE(inter.hasIdr);

  const auto info = parseSps(u8(key.sps[0]), key.sps[0].size());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->profile, 100);
  EXPECT_EQ(info->chromaFormat, 1);
  EXPECT_EQ(info->bitDepthLuma, 8);

  const auto avcC = buildAvcC(key.sps, key.pps);
  ASSERT_TRUE(avcC);
  const QByteArray& r = *avcC;
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(static_cast<uint8_t>(r[1]), 100);
  // This byte and the next carry reserved one bits: 0xfc | 3, the length size less one, then 0xe0
  // | 1, the SPS count.
  EXPECT_EQ(static_cast<uint8_t>(r[4]), 0xff);  // 4-byte lengths
  EXPECT_EQ(static_cast<uint8_t>(r[5]), 0xe1);  // one SPS
  // Big-endian length, then the SPS from byte 8: with 0 and 25 here it ends at byte 32 and the PPS
  // count is byte 33.
  const int spsLength = (static_cast<uint8_t>(r[6]) << 8) | static_cast<uint8_t>(r[7]);
  EXPECT_EQ(r.mid(8, spsLength), key.sps[0]);
  EXPECT_EQ(r[8 + spsLength], 1);  // one PPS
  // High profile: chroma format 1 and 8-bit depths close the record.
  EXPECT_EQ(r.right(4), bytes({0xfd, 0xf8, 0xf8, 0}));
}

TEST(AvcC, RefusesWhatItCannotDescribe) {
  const QByteArray sps = bytes({0x67, 66, 0xc0, 30, 0xf4});  // Baseline: no chroma fields needed
  const QByteArray pps = bytes({0x68, 0xce, 0x3c, 0x80});
  EXPECT_TRUE(buildAvcC({sps}, {pps}));
  EXPECT_FALSE(buildAvcC({}, {pps}));
  EXPECT_FALSE(buildAvcC({sps}, {}));
  EXPECT_FALSE(buildAvcC({bytes({0x68, 1, 2, 3})}, {pps}));          // not an SPS
  EXPECT_FALSE(buildAvcC({bytes({0x67, 100, 0, 40})}, {pps}));        // High without its fields
  // After the level come 24 zero bits with no 1 to end the prefix.
  EXPECT_FALSE(buildAvcC({bytes({0x67, 100, 0, 40, 0, 0, 0})}, {pps}));  // exp-Golomb runs out
  EXPECT_FALSE(buildAvcC({sps}, {QByteArray(70000, 'x')}));
}

TEST(LengthPrefixed, StopsAtLengthsPastTheEnd) {
  EXPECT_TRUE(splitLengthPrefixed(u8(bytes({0, 0, 0, 1, 0x41})), 5));
  EXPECT_FALSE(splitLengthPrefixed(u8(bytes({0, 0, 0, 9, 0x41})), 5));
  EXPECT_FALSE(splitLengthPrefixed(u8(bytes({0, 0, 0})), 3));
  EXPECT_FALSE(splitLengthPrefixed(u8(bytes({1, 0x41})), 2, 3));
  // Two-byte lengths: 2 + 1 bytes, then 2 + 2, use up all 7.
  const auto two = splitLengthPrefixed(u8(bytes({0, 1, 0x41, 0, 2, 0x65, 0})), 7, 2);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->size(), 2u);
}
