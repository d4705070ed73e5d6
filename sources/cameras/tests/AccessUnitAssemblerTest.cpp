/*
 * Cuts H.264 and HEVC byte streams into pictures and checks where each cut falls. Chunks go in
 * through feed(), a finished picture comes out through the onAccessUnit callback, and collected()
 * shows what is still waiting. A picture is finished when a unit of the next one arrives, so the
 * last picture fed stays in collected(). Hand-built units cover the grouping rules, and encoded
 * test streams then go through the assembler into the decoder.
 */
#include "sources/cameras/AccessUnitAssembler.h"

#include "platform/media/tests/MediaTestFiles.h"
#include "sources/feeds/VideoDecoder.h"
#include "engine/frames/FrameStore.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <tuple>

using namespace pellavo;

namespace {

// Takes ints so that values above 0x7F need no cast at the call; appending byte by byte keeps
// zeros, which a C string would end at.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// Each unit behind the four-byte start code, as the assembler writes it.
QByteArray annexB(std::initializer_list<QByteArray> units) {
  QByteArray out;
  // Inputs below often use three-byte start codes while the expected output is built here with
  // four, so the comparisons also check that the assembler rewrites them.
  for (const QByteArray& u : units) out += bytes({0, 0, 0, 1}) + u;
  return out;
}

struct Collector {
  AccessUnitAssembler assembler;
  std::vector<QByteArray> units;
  // The callback holds this, so a Collector has to stay where it was built: a copy's callback
  // would still fill the original's units.
  explicit Collector(FeedCodec codec) : assembler(codec) {
    assembler.onAccessUnit = [this](const QByteArray& unit) { units.push_back(unit); };
  }
};

// In H.264 the low five bits of the first byte give the unit type: 0x67 is 7 (sequence set), 0x68
// is 8 (picture set), 0x65 is 5 (IDR slice) and 0x41 is 1 (other slice).
const QByteArray sps = bytes({0x67, 0x42, 0x00, 0x1F});
const QByteArray pps = bytes({0x68, 0xCE, 0x3C, 0x80});
const QByteArray idr = bytes({0x65, 0x88, 0x84, 0x21});
// The macroblock number follows the header as an Exp-Golomb code. 0x9A begins with bit 1, which
// reads as 0 and starts a picture; the 0x40 of laterSlice begins with 010, which reads as 1.
const QByteArray slice = bytes({0x41, 0x9A, 0x02, 0x03});
const QByteArray laterSlice = bytes({0x41, 0x40, 0x05});  // not at macroblock 0

}  // namespace

TEST(AccessUnitAssembler, H264GroupsEachPictureWithTheSetsBeforeIt) {
  struct Case {
    const char* name;
    std::vector<QByteArray> chunks;
    std::vector<QByteArray> delivered;
    QByteArray collected;
  };
  // What closes a picture is a new first slice, a parameter set or a delimiter, once a slice has
  // been collected. Without a slice a repeated set just piles up. Bytes ahead of a chunk's first
  // start code are discarded, so in the cut unit 0x41 0x9A stays and the 0x02 0x03 of the next
  // chunk is lost. The extra zero of a four-byte start code must not end up at the tail of the
  // unit before it.
  const Case cases[] = {
      {"sets and IDR delivered when the next picture starts",
       {bytes({0, 0, 0, 1}) + sps + bytes({0, 0, 0, 1}) + pps + bytes({0, 0, 1}) + idr, bytes({0, 0, 0, 1}) + slice},
       {annexB({sps, pps, idr})},
       annexB({slice})},
      {"a slice not at macroblock 0 joins the picture",
       {bytes({0, 0, 1}) + idr + bytes({0, 0, 1}) + laterSlice + bytes({0, 0, 1}) + slice},
       {annexB({idr, laterSlice})},
       annexB({slice})},
      {"a delimiter after a slice closes the picture",
       {bytes({0, 0, 1}) + idr, bytes({0, 0, 1, 0x09, 0xF0, 0, 0, 1}) + slice},
       {annexB({idr})},
       annexB({bytes({0x09, 0xF0}), slice})},
      {"end of sequence and filler stay in the picture",
       {bytes({0, 0, 1}) + idr + bytes({0, 0, 1, 0x0A, 0, 0, 1, 0x0C, 0xFF})},
       {},
       annexB({idr, bytes({0x0A}), bytes({0x0C, 0xFF})})},
      {"units without a slice are not delivered but go out with the next picture",
       {bytes({0, 0, 1}) + sps + bytes({0, 0, 1}) + pps, bytes({0, 0, 1}) + sps},
       {},
       annexB({sps, pps, sps})},
      {"a chunk without a start code adds nothing", {bytes({0x65, 0x88, 0x84})}, {}, {}},
      {"a unit cut by a chunk boundary keeps only its first part",
       {bytes({0, 0, 1}) + idr + bytes({0, 0, 1, 0x41, 0x9A}), bytes({0x02, 0x03, 0, 0, 1}) + laterSlice},
       {annexB({idr})},
       annexB({bytes({0x41, 0x9A}), laterSlice})},
      {"empty units are skipped", {bytes({0, 0, 1, 0, 0, 1}) + idr}, {}, annexB({idr})},
      {"a one-byte slice counts as a slice",
       {bytes({0, 0, 1, 0x41, 0, 0, 1}) + sps + bytes({0, 0, 1}) + idr},
       {annexB({bytes({0x41})})},
       annexB({sps, idr})},
  };
  for (const Case& c : cases) {
    // A fresh assembler for each case, since collected units carry over from one feed() to the
    // next.
    Collector run(FeedCodec::h264);
    for (const QByteArray& chunk : c.chunks) run.assembler.feed(chunk);
    EXPECT_EQ(run.units, c.delivered) << c.name;
    EXPECT_EQ(run.assembler.collected(), c.collected) << c.name;
  }
}

TEST(AccessUnitAssembler, HevcGroupsParameterSetsWithTheirPicture) {
  // HEVC keeps the type in the six bits above the lowest one of the first byte: 0x40 is 32, 0x42
  // is 33 and 0x44 is 34, the three parameter sets.
  const QByteArray vps = bytes({0x40, 0x01, 0x0C}), hsps = bytes({0x42, 0x01, 0x01}), hpps = bytes({0x44, 0x01, 0xC1});
  const QByteArray hidr = bytes({0x26, 0x01, 0xAF}), next = bytes({0x02, 0x01, 0xD0});
  // The top bit of the third byte marks the first segment of a picture: set in 0xAF and 0xD0,
  // clear in 0x20, so this segment joins the picture being collected.
  const QByteArray segment = bytes({0x02, 0x01, 0x20});  // a later segment of the same picture
  const QByteArray suffixSEI = bytes({0x50, 0x01, 0x05}), prefixSEI = bytes({0x4E, 0x01, 0x05});
  Collector run(FeedCodec::hevc);
  run.assembler.feed(annexB({vps, hsps, hpps, hidr, segment, suffixSEI}));
  EXPECT_TRUE(run.units.empty());
  run.assembler.feed(annexB({next}));
  ASSERT_EQ(run.units.size(), 1u);
  EXPECT_EQ(run.units[0], annexB({vps, hsps, hpps, hidr, segment, suffixSEI}));
  // The prefix SEI belongs to the picture after it, so it closes the one holding the earlier
  // slice. The slice behind it then joins the SEI and closes nothing.
  run.assembler.feed(annexB({prefixSEI, next}));
  ASSERT_EQ(run.units.size(), 2u);
  EXPECT_EQ(run.units[1], annexB({next}));
  EXPECT_EQ(run.assembler.collected(), annexB({prefixSEI, next}));
}

TEST(AccessUnitAssembler, WithoutACallbackUnitsAreDroppedAndCollectingGoesOn) {
  AccessUnitAssembler assembler(FeedCodec::h264);
  // The second slice finishes the picture of sps and idr while no callback is set; that picture is
  // gone, and the callback set later receives just what is finished from then on.
  assembler.feed(annexB({sps, idr, slice}));
  EXPECT_EQ(assembler.collected(), annexB({slice}));
  std::vector<QByteArray> units;
  assembler.onAccessUnit = [&](const QByteArray& unit) { units.push_back(unit); };
  assembler.feed(annexB({slice}));
  EXPECT_EQ(units, std::vector<QByteArray>{annexB({slice})});
}

// A camera sending garbage without picture boundaries must not grow memory without end.
TEST(AccessUnitAssembler, AUnitPastTheCapIsDroppedUntilTheNextPicture) {
  test::LogCapture log;
  Collector run(FeedCodec::h264);
  run.assembler.feed(annexB({idr}));
  // Filler stays in the current picture, and 0x55 bytes can't form a start code. Each round adds
  // 1,048,581 bytes with its start code, so after the 8 bytes of the IDR the eighth round reaches
  // 8,388,656, past 8 MiB (8,388,608).
  const QByteArray filler = bytes({0x0C}) + QByteArray(1024 * 1024, '\x55');
  for (int i = 0; i < 10; ++i) run.assembler.feed(annexB({filler}));
  EXPECT_LE(run.assembler.collected().size(), AccessUnitAssembler::kMaxUnitBytes);
  EXPECT_TRUE(run.assembler.collected().isEmpty());  // dropped, waiting for a picture
  run.assembler.feed(annexB({laterSlice}));          // not the start of a picture: still skipped
  EXPECT_TRUE(run.assembler.collected().isEmpty());
  run.assembler.feed(annexB({sps, idr, slice}));
  // The IDR fed before the filler is not delivered either: the oversized picture is dropped whole,
  // and collecting resumes at the parameter set.
  EXPECT_EQ(run.units, std::vector<QByteArray>{annexB({sps, idr})});
  // Rounds after the drop are skipped without another message, so a stream of garbage doesn't
  // flood the log.
  EXPECT_EQ(log.count("erişim birimi 8 MiB'ı aştı"), 1);
}

// Streams of the real encoders, each picture a unit of its own: every unit
// but the last is handed on whole, and the decoder makes one picture of each.
TEST(AccessUnitAssembler, RealEncodersStreamsDecodePictureByPicture) {
  for (const auto& [encoder, format, codec] : {std::tuple{"libx264", "h264", FeedCodec::h264},
                                               std::tuple{"libx265", "hevc", FeedCodec::hevc}}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("stream");
    QStringList args{"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-frames:v", "6",
                     "-c:v", encoder, "-bf", "0", "-pix_fmt", "yuv420p"};
    if (QString(encoder) == "libx265") args << "-x265-params" << "log-level=error";
    args << "-f" << format << "-y" << path;
    ASSERT_TRUE(mediatest::runTool("ffmpeg", args)) << encoder;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stream = file.readAll();

    // Chunks cut at start codes, as a camera's messages would be.
    AccessUnitAssembler assembler(codec);
    std::vector<QByteArray> units;
    assembler.onAccessUnit = [&](const QByteArray& unit) { units.push_back(unit); };
    qsizetype from = 0;
    while (from < stream.size()) {
      // Searching from four bytes on skips the start code at from itself. The length is given
      // because the pattern holds zeros, and stepping back one byte leaves a four-byte code whole
      // at the head of the next chunk.
      qsizetype next = stream.indexOf(QByteArray("\0\0\1", 3), from + 4);
      if (next < 0) next = stream.size();
      else if (stream[next - 1] == '\0') --next;
      assembler.feed(stream.mid(from, next - from));
      from = next;
    }
    // Six pictures were encoded, and the sixth has no successor to close it.
    ASSERT_EQ(units.size(), 5u) << encoder;

    FrameStore store;
    VideoDecoder decoder("feed", store, 1);
    for (const QByteArray& unit : units) decoder.decode(unit, std::nullopt, codec);
    // Four pictures out of five units are enough, so one that the decoder still holds back does
    // not fail the test.
    EXPECT_TRUE(test::waitUntil([&] { return decoder.frameCount() >= 4; })) << encoder << " " << decoder.frameCount();
    EXPECT_EQ(decoder.errorCount(), 0) << encoder;
  }
}
