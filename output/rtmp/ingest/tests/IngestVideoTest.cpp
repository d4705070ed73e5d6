#include "output/rtmp/ingest/IngestVideo.h"

#include <gtest/gtest.h>

namespace pellavo::rtmp {
namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
const QByteArray kStart = hex("00000001");

// An AVC decoder configuration record with one SPS and one PPS.
QByteArray avcC(int nalLength = 4) {
  return hex("0164001F") + QByteArray(1, char(0xFC | (nalLength - 1))) + hex("E1") + hex("0004") + hex("67640A0B") +
         hex("01") + hex("0002") + hex("68EE");
}

TEST(IngestVideo, DeliversClassicAndExtendedTags) {
  IngestVideo v;
  // Classic AVC sequence header: the parameter sets with start codes, no time.
  auto d = v.handle(0, hex("1700000000") + avcC());
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->isConfig());
  EXPECT_EQ(d->annexB, kStart + hex("67640A0B") + kStart + hex("68EE"));
  EXPECT_EQ(d->codec, FeedCodec::h264);
  EXPECT_EQ(v.params(), d->annexB);

  // A key frame with composition time 66 at message time 1000.
  d = v.handle(1000, hex("1701000042") + hex("00000003") + hex("658899") + hex("00000002") + hex("0601"));
  ASSERT_TRUE(d);
  EXPECT_EQ(*d->ptsMs, 1066);
  EXPECT_EQ(d->annexB, kStart + hex("658899") + kStart + hex("0601"));
  // A negative composition time.
  d = v.handle(1000, hex("2701FFFFDF") + hex("00000001") + hex("41"));
  ASSERT_TRUE(d);
  EXPECT_EQ(*d->ptsMs, 1000 - 33);
  EXPECT_EQ(v.frames(), 2);

  // Extended header, "hvc1", coded frames without composition time.
  d = v.handle(2000, hex("93") + "hvc1" + hex("00000003") + hex("260101"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->codec, FeedCodec::hevc);
  EXPECT_EQ(*d->ptsMs, 2000);
  // Packet type 1 carries a composition time before the data.
  d = v.handle(2000, hex("91") + "hvc1" + hex("000021") + hex("00000002") + hex("0201"));
  ASSERT_TRUE(d);
  EXPECT_EQ(*d->ptsMs, 2033);
  EXPECT_FALSE(v.handle(2000, hex("91") + "hvc1" + hex("000021")));  // nothing after the time
  // Another FourCC reads as H.264.
  d = v.handle(0, hex("93") + "avc1" + hex("00000001") + hex("65"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->codec, FeedCodec::h264);
}

TEST(IngestVideo, ReadsAnHevcConfigurationRecord) {
  IngestVideo v;
  QByteArray hvcC(21, '\0');
  hvcC += char(0xF0 | 3);  // 4-byte lengths
  hvcC += char(2);         // two arrays
  hvcC += hex("20") + hex("0001") + hex("0003") + hex("400102");  // VPS
  hvcC += hex("21") + hex("0002") + hex("0002") + hex("4201") + hex("0001") + hex("44");
  auto d = v.handle(0, hex("1C00000000") + hvcC);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->codec, FeedCodec::hevc);
  EXPECT_EQ(d->annexB, kStart + hex("400102") + kStart + hex("4201") + kStart + hex("44"));
}

TEST(IngestVideo, DropsWhatItCannotRead) {
  struct Case {
    const char* name;
    QByteArray payload;
  };
  const std::vector<Case> cases = {
      {"shorter than 5 bytes", hex("17010000")},
      {"other codec", hex("1201000000") + hex("0000000165")},
      {"other packet type", hex("1702000000") + hex("0000000165")},
      {"first NAL length 0", hex("1701000000") + hex("00000000") + hex("00000001") + hex("65")},
      {"unit longer than the data", hex("1701000000") + hex("00000009") + hex("65")},
      {"short AVC record", hex("1700000000") + hex("01640000")},
      {"parameter set past the end", hex("1700000000") + hex("0164001FFFE1") + hex("0010") + hex("6764")},
      {"short HEVC record", hex("1C00000000") + QByteArray(22, '\0')},
      {"extended, other packet type", hex("92") + "hvc1" + hex("00000001") + hex("26")},
  };
  IngestVideo v;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(v.handle(0, c.payload));
  }
  EXPECT_EQ(v.frames(), 0);
  // A damaged record still sets the length size it declared.
  v.handle(0, hex("1700000000") + hex("0164001FFDE1") + hex("0010") + hex("6764"));
  EXPECT_EQ(v.nalLength(), 2);
}

TEST(IngestVideo, AnnexBGrowsPastTheInputForTinyUnits) {
  // One-byte lengths with one-byte units: every 2 input bytes become 5.
  IngestVideo v;
  ASSERT_TRUE(v.handle(0, hex("1700000000") + avcC(1)));
  QByteArray units;
  QByteArray expected;
  for (int i = 0; i < 4000; ++i) {
    units += hex("01") + QByteArray(1, char(i));
    expected += kStart + QByteArray(1, char(i));
  }
  auto d = v.handle(0, hex("1701000000") + units);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->annexB.size(), 20000);
  EXPECT_EQ(d->annexB, expected);
  // Two-byte lengths: 3 bytes become 5.
  EXPECT_EQ(IngestVideo::toAnnexB(reinterpret_cast<const uint8_t*>(hex("000141000142").constData()), 6, 2),
            kStart + hex("41") + kStart + hex("42"));
}

}  // namespace
}  // namespace pellavo::rtmp
