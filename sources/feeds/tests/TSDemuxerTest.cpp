#include "sources/feeds/TSDemuxer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pellavo;

namespace {

constexpr int kPmt = 0x1000;
constexpr int kVideo = 0x100;

// One 188-byte packet; the payload is padded with 0xFF. With an adaptation
// field of `adaptation` bytes (its length byte not counted).
QByteArray packet(int pid, bool unitStart, const QByteArray& payload, int adaptation = -1) {
  QByteArray p(188, char(0xFF));
  p[0] = 0x47;
  p[1] = char((unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F));
  p[2] = char(pid & 0xFF);
  int offset = 4;
  if (adaptation >= 0) {
    p[3] = 0x30;
    p[4] = char(adaptation);
    offset = 5 + adaptation;
  } else {
    p[3] = 0x10;
  }
  for (int i = 0; i < payload.size() && offset + i < 188; ++i) p[offset + i] = payload[i];
  return p;
}

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(char(v));
  return b;
}

QByteArray pat(int pmtPid = kPmt) {
  // pointer, table 0, length 13, tsid, version, sections, program 0 (network), program 1.
  return bytes({0, 0x00, 0xB0, 17, 0, 1, 0xC1, 0, 0, 0, 0, 0xE0, 0x10, 0, 1, 0xE0 | (pmtPid >> 8), pmtPid & 0xFF,
                0, 0, 0, 0});
}

// A PMT listing the given (stream type, PID) entries in order.
QByteArray pmt(const std::vector<std::pair<int, int>>& streams) {
  QByteArray entries;
  for (auto [type, pid] : streams) entries += bytes({type, 0xE0 | (pid >> 8), pid & 0xFF, 0xF0, 0});
  const int length = 9 + entries.size() + 4;
  QByteArray s = bytes({0, 0x02, 0xB0 | (length >> 8), length & 0xFF, 0, 1, 0xC1, 0, 0, 0xE1, 0, 0xF0, 0});
  s += entries;
  s += bytes({0, 0, 0, 0});
  return s;
}

// PES header with a PTS, then the elementary bytes.
QByteArray pes(const QByteArray& es, std::optional<int64_t> pts = 9000) {
  QByteArray h = bytes({0, 0, 1, 0xE0, 0, 0, 0x80});
  if (pts) {
    const int64_t v = *pts;
    h += bytes({0x80, 5, int(0x21 | ((v >> 29) & 0x0E)), int((v >> 22) & 0xFF), int(((v >> 14) & 0xFE) | 1),
                int((v >> 7) & 0xFF), int(((v << 1) & 0xFE) | 1)});
  } else {
    h += bytes({0x00, 0});
  }
  return h + es;
}

struct Delivery {
  QByteArray payload;
  std::optional<int64_t> pts;
  FeedCodec codec;
};

struct Fixture {
  TSDemuxer demuxer;
  std::vector<Delivery> got;
  Fixture() {
    demuxer.onVideo = [this](const QByteArray& b, std::optional<int64_t> pts, FeedCodec c) { got.push_back({b, pts, c}); };
  }
  void tables(int type = 0x1B) {
    demuxer.feed(packet(0, true, pat()));
    demuxer.feed(packet(kPmt, true, pmt({{type, kVideo}})));
  }
};

const QByteArray kEs = bytes({0, 0, 0, 1, 0x65, 0x88, 0x84});

}  // namespace

TEST(TSDemuxer, DeliversEachPesWhenTheNextStartsWithItsTimeAndCodec) {
  Fixture f;
  f.tables();
  EXPECT_EQ(f.demuxer.videoPID(), kVideo);
  f.demuxer.feed(packet(kVideo, true, pes(kEs, 123456789)));
  EXPECT_TRUE(f.got.empty());
  f.demuxer.feed(packet(kVideo, true, pes(kEs, std::nullopt)));
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.got[0].payload.left(kEs.size()), kEs);
  EXPECT_EQ(f.got[0].payload.size(), 188 - 4 - 14);  // the padding is payload too
  EXPECT_EQ(f.got[0].pts, 123456789);
  EXPECT_EQ(f.got[0].codec, FeedCodec::h264);
  f.demuxer.feed(packet(kVideo, true, pes(kEs)));
  ASSERT_EQ(f.got.size(), 2u);
  EXPECT_FALSE(f.got[1].pts.has_value());
}

TEST(TSDemuxer, JoinsSplitPacketsAndSkipsGarbage) {
  Fixture f;
  QByteArray stream = bytes({1, 2, 3}) + packet(0, true, pat()) + packet(kPmt, true, pmt({{0x1B, kVideo}})) +
                      packet(kVideo, true, pes(kEs)) + packet(kVideo, false, kEs) + packet(kVideo, true, pes(kEs));
  // 100 bytes, then the rest in chunks of 88, 1 and whatever is left.
  int at = 0;
  for (int step : {100, 88, 1, 50, 10000}) {
    f.demuxer.feed(stream.mid(at, step));
    EXPECT_LT(f.demuxer.carried(), 188);
    at += step;
  }
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.got[0].payload.size(), 188 - 4 - 14 + 184);
  EXPECT_EQ(f.got[0].payload.mid(188 - 4 - 14, kEs.size()), kEs);

  Fixture short_;
  short_.demuxer.feed(packet(0, true, pat()).left(100));
  EXPECT_EQ(short_.demuxer.carried(), 100);
  EXPECT_FALSE(short_.demuxer.pmtPID());
}

TEST(TSDemuxer, AdaptationFieldLengths) {
  struct Case {
    int adaptation;
    int flags;  // byte 3's adaptation/payload bits
    int expectedExtra;  // payload bytes of the second packet; -1 when dropped
  };
  const Case cases[] = {
      {182, 0x30, 1},   // the largest: one payload byte
      {183, 0x30, -1},  // longer than a packet can hold
      {255, 0x30, -1},
      {0, 0x30, 183},
      {10, 0x20, -1},   // adaptation only: no payload
      {-1, 0x00, -1},   // neither bit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adaptation);
    Fixture f;
    f.tables();
    f.demuxer.feed(packet(kVideo, true, pes(kEs)));
    QByteArray p = packet(kVideo, false, bytes({0xAB}), c.adaptation);
    p[3] = char(c.flags);
    f.demuxer.feed(p);
    f.demuxer.feed(packet(kVideo, true, pes(kEs)));
    ASSERT_EQ(f.got.size(), 1u);
    EXPECT_EQ(f.got[0].payload.size(), 170 + std::max(c.expectedExtra, 0));
  }
}

TEST(TSDemuxer, PmtOrderAndLateTables) {
  struct Case {
    std::vector<std::pair<int, int>> streams;
    std::optional<int> pid;
    FeedCodec codec;
  };
  const Case cases[] = {
      {{{0x0F, 0x101}, {0x1B, 0x102}}, 0x102, FeedCodec::h264},  // AAC first
      {{{0x24, 0x103}, {0x1B, 0x104}}, 0x103, FeedCodec::hevc},
      {{{0x0F, 0x101}, {0x03, 0x105}}, std::nullopt, FeedCodec::hevc},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.demuxer.feed(packet(0, true, pat()));
    f.demuxer.feed(packet(kPmt, true, pmt(c.streams)));
    EXPECT_EQ(f.demuxer.videoPID(), c.pid);
    EXPECT_EQ(f.demuxer.codec(), c.codec);
  }
  // Once known, a later PMT changes nothing.
  Fixture f;
  f.tables(0x1B);
  f.demuxer.feed(packet(kPmt, true, pmt({{0x24, 0x200}})));
  EXPECT_EQ(f.demuxer.videoPID(), kVideo);
  EXPECT_EQ(f.demuxer.codec(), FeedCodec::h264);
}

TEST(TSDemuxer, DropsVideoBeforeTheTablesAndPesWithoutStartCode) {
  Fixture f;
  f.demuxer.feed(packet(kVideo, true, pes(kEs)));
  f.tables();
  f.demuxer.feed(packet(kVideo, false, kEs));  // the tail of a PES joined in the middle
  f.demuxer.feed(packet(kVideo, true, pes(kEs, 1)));
  f.demuxer.feed(packet(kVideo, true, pes(kEs, 2)));
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.got[0].pts, 1);
}

TEST(TSDemuxer, HeaderLengthReachingTheEndDeliversNothing) {
  Fixture f;
  f.tables();
  QByteArray p = packet(kVideo, true, pes(kEs));
  p[4 + 8] = char(175);  // 9 + H = 184 = the whole payload
  f.demuxer.feed(p);
  f.demuxer.feed(packet(kVideo, true, pes(kEs)));
  EXPECT_TRUE(f.got.empty());
}

TEST(TSDemuxer, CapsEachPesAtEightMebibytes) {
  // A PES of 184 + n·184 bytes; find sizes on both sides of the cap.
  const int full = TSDemuxer::kMaxPesBytes / 184;  // packets that fit whole
  for (bool over : {false, true}) {
    Fixture f;
    f.tables();
    f.demuxer.feed(packet(kVideo, true, pes(kEs, 7)));
    const QByteArray middle = packet(kVideo, false, kEs);
    QByteArray run;
    for (int i = 1; i < full; ++i) run += middle;
    f.demuxer.feed(run);
    // 8,388,608 - full·184 bytes are left; make the last piece fill the cap exactly, or pass it by one.
    const int left = TSDemuxer::kMaxPesBytes - full * 184;
    f.demuxer.feed(packet(kVideo, false, {}, 183 - left - (over ? 1 : 0)));
    if (over) f.demuxer.feed(middle);  // skipped: the rest of an overflowed PES
    f.demuxer.feed(packet(kVideo, true, pes(kEs, 8)));
    f.demuxer.feed(packet(kVideo, true, pes(kEs, 9)));
    if (over) {
      ASSERT_EQ(f.got.size(), 1u);
      EXPECT_EQ(f.got[0].pts, 8);  // the next unit start began a fresh PES
    } else {
      ASSERT_EQ(f.got.size(), 2u);
      EXPECT_EQ(f.got[0].pts, 7);
      EXPECT_EQ(f.got[0].payload.size(), TSDemuxer::kMaxPesBytes - 14);
    }
  }
}
