/*
 * Checks how the decoder cuts a byte stream into NAL units, when it makes or remakes its session,
 * and how it counts and logs failures. Generated H.264 and HEVC streams are split into access
 * units and fed in one by one, some with chosen NAL types removed. The decoder's counters are
 * cumulative, so each expectation builds on the calls before it, and the order of the decode calls
 * matters. Decoded pictures are read back from the frame store under the name given to the
 * decoder.
 */
#include "sources/feeds/VideoDecoder.h"

#include "sources/feeds/tests/FeedTestSupport.h"
#include "engine/frames/FrameStore.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::feedtest;

namespace {

QByteArray byteString(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(char(v));
  return b;
}

// The access unit without the NAL units whose type is in `drop`.
QByteArray without(const QByteArray& unit, FeedCodec codec, std::initializer_list<int> drop) {
  // The kept units are joined again with four-byte start codes, whatever length the codes had in
  // the input. The input must hold no adjacent start codes, because the first byte of each unit is
  // read.
  QByteArray out;
  for (const QByteArray& nal : VideoDecoder::nalUnits(unit)) {
    const int b = static_cast<uint8_t>(nal[0]);
    // H.264 keeps the type in the low five bits, so 0x67 gives 7, an SPS. HEVC keeps it in the six
    // bits above the lowest, so 0x40 gives 32, a VPS.
    const int type = codec == FeedCodec::h264 ? (b & 0x1F) : ((b >> 1) & 0x3F);
    if (std::find(drop.begin(), drop.end(), type) == drop.end()) out += byteString({0, 0, 0, 1}) + nal;
  }
  return out;
}

}  // namespace

TEST(VideoDecoder, SplitsAnnexBIntoNalUnits) {
  struct Case {
    QByteArray input;
    std::vector<QByteArray> units;
  };
  // In the case with four zeros before the second code, the last two belong to the code 0, 0, 1
  // and one more is taken as the lead of a four-byte code. The remaining zero stays with the first
  // unit, giving 0x41, 0.
  const Case cases[] = {
      {byteString({0, 0}), {}},
      {byteString({1, 2, 3, 4}), {}},                                            // no start code
      {byteString({9, 9, 0, 0, 1, 0x67, 1}), {byteString({0x67, 1})}},                // leading bytes dropped
      {byteString({0, 0, 0, 1, 0x67, 1, 0, 0, 0, 1, 0x68}), {byteString({0x67, 1}), byteString({0x68})}},  // four-byte codes
      {byteString({0, 0, 1, 0x41, 0, 0, 0, 0, 1, 0x41}), {byteString({0x41, 0}), byteString({0x41})}},  // one zero only
      {byteString({0, 0, 1, 0, 0, 1, 0x65}), {QByteArray(), byteString({0x65})}},      // adjacent start codes
      {byteString({0, 0, 1}), {}},                                               // nothing after the code
      {byteString({0, 0, 1, 0x65, 0x88, 0, 0}), {byteString({0x65, 0x88, 0, 0})}},    // the last unit keeps its trailing zeros
  };
  for (const Case& c : cases) EXPECT_EQ(VideoDecoder::nalUnits(c.input), c.units) << c.input.toHex().toStdString();
}

TEST(VideoDecoder, StartsOnCompleteParameterSetsAndRemakesTheSessionWhenTheyChange) {
  const auto small = accessUnits(makeStream("libx264", 1280, 720, 10));
  const auto large = accessUnits(makeStream("libx264", 1920, 1080, 10));
  ASSERT_EQ(small.size(), 10u);
  ASSERT_EQ(large.size(), 10u);

  FrameStore store;
  VideoDecoder decoder("gopro", store, 1);
  // Without its SPS and PPS the key frame is dropped without a count.
  decoder.decode(without(small[0].bytes, FeedCodec::h264, {7, 8}), small[0].pts, FeedCodec::h264);
  // Parameter sets alone make the session but submit nothing.
  decoder.decode(without(small[0].bytes, FeedCodec::h264, {1, 5, 6, 9}), small[0].pts, FeedCodec::h264);
  EXPECT_EQ(decoder.submitted(), 0);
  EXPECT_EQ(decoder.errorCount(), 0);
  EXPECT_EQ(decoder.sessionsMade(), 1);
  EXPECT_EQ(decoder.codec(), FeedCodec::h264);

  for (const auto& unit : small) decoder.decode(unit.bytes, unit.pts, unit.codec);
  EXPECT_EQ(decoder.sessionsMade(), 1);  // repeated unchanged sets keep the session
  EXPECT_EQ(decoder.submitted(), 10);
  // Ten units went in and at least seven pictures must be out, so up to three may still wait for
  // their turn in display order.
  EXPECT_GE(decoder.frameCount(), 7);  // B-frame reordering holds the last pictures back
  EXPECT_EQ(decoder.size().width, 1280);

  for (const auto& unit : large) decoder.decode(unit.bytes, unit.pts, unit.codec);
  // The second stream brings parameter sets for another picture size, which must replace the
  // session exactly once over its ten units.
  EXPECT_EQ(decoder.sessionsMade(), 2);
  EXPECT_EQ(decoder.size().height, 1080);
  const auto frame = store.latest("gopro");
  ASSERT_TRUE(frame);
  // The newest stored frame must come from the second stream, not be a leftover of the 1280 wide
  // one.
  EXPECT_EQ(frame->buffer->width(), 1920);
  EXPECT_EQ(frame->buffer->format(), PixelFormat::bgra);
  EXPECT_EQ(decoder.errorCount(), 0);
}

TEST(VideoDecoder, HevcNeedsAllThreeParameterSetsAndACodecChangeDropsTheSession) {
  const auto hevc = accessUnits(makeStream("libx265", 640, 360, 4));
  const auto avc = accessUnits(makeStream("libx264", 640, 360, 4));
  ASSERT_FALSE(hevc.empty());
  ASSERT_EQ(hevc[0].codec, FeedCodec::hevc);

  FrameStore store;
  VideoDecoder decoder("sony", store, 1);
  // Type 32 is the VPS. The SPS and PPS are still in the unit, so this shows that two of the three
  // sets are not enough.
  decoder.decode(without(hevc[0].bytes, FeedCodec::hevc, {32}), hevc[0].pts, FeedCodec::hevc);
  EXPECT_EQ(decoder.sessionsMade(), 0);
  for (const auto& unit : hevc) decoder.decode(unit.bytes, unit.pts, unit.codec);
  EXPECT_EQ(decoder.sessionsMade(), 1);
  EXPECT_GE(decoder.frameCount(), 1);
  // Both streams are 640 by 360, so the new session here cannot be due to a change of picture
  // size.
  for (const auto& unit : avc) decoder.decode(unit.bytes, unit.pts, unit.codec);
  EXPECT_EQ(decoder.sessionsMade(), 2);
  EXPECT_EQ(decoder.codec(), FeedCodec::h264);
  EXPECT_EQ(decoder.errorCount(), 0);
}

TEST(VideoDecoder, LogsARepeatedFailureOnce) {
  const auto units = accessUnits(makeStream("libx264", 320, 240, 2));
  ASSERT_EQ(units.size(), 2u);
  FrameStore store;
  VideoDecoder decoder("pocket", store, 1);
  LogCapture log;
  // An intact first unit gives the decoder its parameter sets, so the broken units that follow
  // meet an existing session.
  decoder.decode(units[0].bytes, units[0].pts, units[0].codec);
  // Picture units whose slice headers are nonsense.
  QByteArray broken = byteString({0, 0, 0, 1, 0x65});
  broken += QByteArray(64, char(0xFF));
  for (int i = 0; i < 100; ++i) decoder.decode(broken, std::nullopt, FeedCodec::h264);
  EXPECT_GE(decoder.errorCount(), 100);
  // A hundred failures may leave one line under this decoder's tag, so the intact unit before them
  // must not log under it either.
  EXPECT_EQ(log.text().count("[decoder pocket]"), 1) << log.text().toStdString();
}
