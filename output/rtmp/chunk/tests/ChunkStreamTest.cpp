/*
 * Checks the chunk writers against wire bytes spelled out in hex, and the reader against chunks
 * that are mostly built by hand, so an error shared by writer and reader can't cancel out. The
 * Reader fixture joins a byte queue, a ChunkReader and the list of finished messages; a test feeds
 * it bytes, then looks at the returned step, the messages and the reader's counters. The limit
 * tests go one past each bound, and a further test sits on the stream and partial-message bounds.
 * The last test covers the handshake layout.
 */
#include "output/rtmp/chunk/ChunkStream.h"
#include "output/rtmp/chunk/Handshake.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellavo::rtmp {
namespace {

// The pattern repeats every 23 bytes, which divides neither 128 nor 4096, so chunks that are
// swapped, lost or repeated change the payload and fail the comparison.
QByteArray filler(int size, char seed = 'a') {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = static_cast<char>(seed + i % 23);
  return b;
}

// Writes the low `bytes` bytes of `v`, highest first: be(4096, 4) gives 00 00 10 00, and be(300,
// 3) gives 00 01 2C.
QByteArray be(uint32_t v, int bytes) {
  QByteArray b;
  for (int i = bytes - 1; i >= 0; --i) b.append(static_cast<char>(v >> (8 * i)));
  return b;
}

// One chunk header written by hand: basic header (1, 2 or 3 bytes by id) and
// the message header of the format.
QByteArray header(int fmt, uint32_t csid, uint32_t ts = 0, uint32_t len = 0, uint8_t type = 0, uint32_t msid = 0) {
  QByteArray b;
  // One extra byte holds id - 64 up to 255, so ids from 320 on need two, low byte first.
  if (csid >= 64 + 256) {
    b.append(static_cast<char>(fmt << 6 | 1));
    b.append(static_cast<char>((csid - 64) & 0xFF));
    b.append(static_cast<char>((csid - 64) >> 8));
  } else if (csid >= 64) {
    b.append(static_cast<char>(fmt << 6 | 0));
    b.append(static_cast<char>(csid - 64));
  } else {
    b.append(static_cast<char>(fmt << 6 | csid));
  }
  // Each higher format drops fields: fmt 0 writes 11 bytes, fmt 1 seven without the stream id, fmt
  // 2 just the three time bytes, fmt 3 none. The time is absolute in fmt 0 and a delta in fmt 1
  // and 2.
  if (fmt <= 2) b += be(ts, 3);
  if (fmt <= 1) b += be(len, 3) + QByteArray(1, static_cast<char>(type));
  if (fmt == 0) {
    // The message stream id is the one little-endian field of the message header.
    for (int i = 0; i < 4; ++i) b.append(static_cast<char>(msid >> (8 * i)));
  }
  return b;
}

// Acts as the owner of a connection would: it keeps unread bytes between feeds and applies Set
// Chunk Size itself, because the handler is where these tests change the reader's chunk size.
struct Reader {
  ChunkReader reader;
  ByteQueue in;
  std::vector<Message> messages;

  explicit Reader(ChunkLimits limits = {}) : reader(limits) {}

  // Feeds the bytes and parses until the reader needs more or fails.
  ChunkReader::Step feed(const QByteArray& bytes) {
    in.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    for (;;) {
      const auto step = reader.parse(in, [this](Message& m) {
        // The new size must be set inside the handler, since the next chunk may already be queued
        // in the same feed and would otherwise be cut at the old size. The mask clears the top
        // bit, which isn't part of the size.
        if (m.type == kSetChunkSize && m.payload.size() >= 4)
          reader.setChunkSize(readU32(reinterpret_cast<const uint8_t*>(m.payload.constData())) & 0x7FFFFFFF);
        messages.push_back(m);
      });
      // Progress means there may be more to read, so a feed ends in needMore even when every byte
      // was used up.
      if (step != ChunkReader::Step::progress) return step;
    }
  }
};

TEST(ChunkWriter, CutsA10000ByteMessageAt4096) {
  const QByteArray payload = filler(10000);
  const QByteArray out = makeChunks(kVideo, 6, 1, 40, payload);
  // The header reads: 06 is fmt 0 on chunk stream 6, 000028 is timestamp 40, 002710 is length
  // 10000, 09 is video, and 01000000 is stream id 1 in little-endian order. C6 is 3 << 6 | 6, a
  // fmt-3 header on the same chunk stream.
  const QByteArray want = QByteArray::fromHex("060000280027100901000000") + payload.left(4096) + QByteArray::fromHex("C6") +
                    payload.mid(4096, 4096) + QByteArray::fromHex("C6") + payload.mid(8192);
  EXPECT_EQ(out.size(), 12 + 4096 + 1 + 4096 + 1 + 1808);
  EXPECT_EQ(out, want);
}

TEST(ChunkWriter, RepeatsTheExtendedTimestampAfterEveryHeader) {
  const QByteArray payload = filler(10000);
  const QByteArray ext = QByteArray::fromHex("01000000");
  // FFFFFF in the time field says that the real value, here 0x01000000, follows the header in four
  // bytes. The fmt-3 chunks carry those bytes too, though they have no time field.
  const QByteArray want = QByteArray::fromHex("06FFFFFF0027100901000000") + ext + payload.left(4096) +
                          QByteArray::fromHex("C6") + ext + payload.mid(4096, 4096) + QByteArray::fromHex("C6") +
                          ext + payload.mid(8192);
  EXPECT_EQ(makeChunks(kVideo, 6, 1, 16'777'216, payload), want);
  // 0xFFFFFF itself is already written in the extended form.
  EXPECT_EQ(makeChunks(kAudio, 4, 1, 0xFFFFFF, QByteArray("x")),
            QByteArray::fromHex("04FFFFFF0000010801000000") + QByteArray::fromHex("00FFFFFF") + "x");
}

TEST(ChunkWriter, EmptyPayloadIsALoneHeader) {
  // With no payload to cut there must still be one header, or the peer would never see the
  // message; type 0x14 is 20, a command.
  EXPECT_EQ(makeChunks(kCommand, 3, 0, 0, {}), QByteArray::fromHex("030000000000001400000000"));
}

TEST(ChunkWriter, ServerCutsControlMessagesAt128AndTheRestAt4096) {
  const QByteArray reply = filler(5000);
  const QByteArray out = makeServerChunks(kCommand, 3, 0, reply);
  // 0x1388 is 5000, so the second chunk carries the remaining 904 bytes.
  EXPECT_EQ(out, QByteArray::fromHex("030000000013881400000000") + reply.left(4096) + QByteArray::fromHex("C3") +
                     reply.mid(4096));
  EXPECT_EQ(makeServerChunks(kWindowAckSize, 2, 0, u32Payload(2'500'000)),
            QByteArray::fromHex("020000000000040500000000") + QByteArray::fromHex("002625A0"));
  // Twelve header bytes, then four for the window and one for the limit type.
  EXPECT_EQ(makeServerChunks(kSetPeerBandwidth, 2, 0, peerBandwidthPayload(2'500'000, 2)).size(), 12 + 5);
}

TEST(ChunkReader, ReadsBackWhatTheWritersWrite) {
  struct Case {
    const char* name;
    uint8_t type;
    uint32_t csid, msid, ts;
    int size;
  };
  const std::vector<Case> cases = {
      {"10,000-byte video", kVideo, 6, 1, 40, 10000},
      {"extended timestamp", kVideo, 6, 1, 16'777'216, 10000},
      {"empty command", kCommand, 3, 0, 0, 0},
      {"exactly one chunk", kAudio, 4, 7, 23, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r;
    // The reader starts at 128 bytes, so it has to be raised to the size makeChunks cuts at.
    r.reader.setChunkSize(4096);
    const QByteArray payload = filler(c.size);
    // Byte by byte: a partial chunk is never consumed and is read whole later.
    const QByteArray wire = makeChunks(c.type, c.csid, c.msid, c.ts, payload);
    // Even the byte that completes the message gives needMore, because feed parses on until the
    // queue is empty.
    for (char byte : wire) ASSERT_EQ(r.feed(QByteArray(1, byte)), ChunkReader::Step::needMore);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].type, c.type);
    EXPECT_EQ(r.messages[0].streamId, c.msid);
    EXPECT_EQ(r.messages[0].timestamp, c.ts);
    EXPECT_EQ(r.messages[0].payload, payload);
    EXPECT_TRUE(r.in.empty());
    EXPECT_EQ(r.reader.partialBytes(), 0);
  }
}

TEST(ChunkReader, ReadsTwoAndThreeByteBasicHeaders) {
  Reader r;
  r.feed(header(0, 64, 5, 2, kData, 1) + "ab");
  r.feed(header(0, 319, 6, 1, kData, 1) + "c");   // 64 + 255: still the 2-byte form
  r.feed(header(0, 320, 7, 1, kData, 1) + "d");   // the 3-byte form
  // The largest id is 64 + 65535, with both extra bytes at FF.
  r.feed(header(0, 65599, 8, 1, kData, 1) + "e");  // the largest id
  ASSERT_EQ(r.messages.size(), 4u);
  EXPECT_EQ(r.messages[0].payload, "ab");
  EXPECT_EQ(r.messages[3].timestamp, 8u);
  EXPECT_EQ(r.reader.streamCount(), 4u);
  // The raw bytes of the two longer forms, as peers write them.
  EXPECT_EQ(header(0, 64).left(2), QByteArray::fromHex("0000"));
  EXPECT_EQ(header(0, 320).left(3), QByteArray::fromHex("010001"));
}

// The fields left out come from the previous header on the same chunk stream. On stream 4 the
// times run 1000, 1000 + 23 = 1023, 1023 + 23 = 1046 and 1046 + 20 = 1066, while the fmt-1 header
// changes length and type but keeps message stream id 1.
TEST(ChunkReader, FollowsHeaderCompressionAcrossMessages) {
  Reader r;
  r.feed(header(1, 5, 100, 1, kAudio) + "a");  // fmt 1 on a new stream: message stream id 0
  r.feed(header(0, 4, 1000, 1, kAudio, 1) + "b");
  r.feed(header(2, 4, 23) + "c");  // delta
  r.feed(header(3, 4) + "d");      // a new message repeats the last delta
  r.feed(header(1, 4, 20, 3, kVideo) + "efg");
  ASSERT_EQ(r.messages.size(), 5u);
  EXPECT_EQ(r.messages[0].streamId, 0u);
  EXPECT_EQ(r.messages[0].timestamp, 100u);
  EXPECT_EQ(r.messages[2].timestamp, 1023u);
  EXPECT_EQ(r.messages[3].timestamp, 1046u);
  EXPECT_EQ(r.messages[4].timestamp, 1066u);
  EXPECT_EQ(r.messages[4].type, kVideo);
  EXPECT_EQ(r.messages[4].streamId, 1u);

  // A continuation chunk does not add its header's delta; after fmt 0 a
  // fmt-3 message repeats the timestamp.
  Reader c;
  c.feed(header(0, 6, 500, 200, kVideo, 1) + filler(128));
  c.feed(header(3, 6) + filler(72));
  // Nothing is unfinished on stream 6 at this point, so the first fmt-3 header starts a second
  // message with the stored length of 200, again split into 128 and 72 bytes.
  c.feed(header(3, 6) + filler(128) + header(3, 6) + filler(72));
  ASSERT_EQ(c.messages.size(), 2u);
  EXPECT_EQ(c.messages[0].timestamp, 500u);
  EXPECT_EQ(c.messages[1].timestamp, 500u);
}

TEST(ChunkReader, ReassemblesInterleavedStreams) {
  Reader r;
  const QByteArray audio = filler(300, 'A');
  const QByteArray video = filler(300, 'V');
  // Each 300-byte message takes chunks of 128, 128 and 44 bytes. After two rounds both streams
  // hold 256 bytes, hence the 512 below.
  r.feed(header(0, 4, 10, 300, kAudio, 1) + audio.left(128));
  r.feed(header(0, 6, 20, 300, kVideo, 1) + video.left(128));
  r.feed(header(3, 4) + audio.mid(128, 128));
  r.feed(header(3, 6) + video.mid(128, 128));
  EXPECT_EQ(r.reader.partialCount(), 2u);
  EXPECT_EQ(r.reader.partialBytes(), 512);
  // Video ends first and so is delivered first, although audio started earlier: order follows
  // completion.
  r.feed(header(3, 6) + video.mid(256));
  r.feed(header(3, 4) + audio.mid(256));
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0].type, kVideo);
  EXPECT_EQ(r.messages[0].payload, video);
  EXPECT_EQ(r.messages[1].payload, audio);
  EXPECT_EQ(r.reader.partialBytes(), 0);
}

TEST(ChunkReader, FollowsThePeersChunkSize) {
  Reader r;
  r.feed(header(0, 2, 0, 4, kSetChunkSize) + be(4096, 4));
  EXPECT_EQ(r.reader.chunkSize(), 4096u);
  const QByteArray payload = filler(5000);
  // This fits one chunk only if the new size is in force; the one message counted next is the Set
  // Chunk Size itself, and 904 bytes are still to come.
  r.feed(header(0, 6, 0, 5000, kVideo, 1) + payload.left(4096));
  EXPECT_EQ(r.messages.size(), 1u);
  r.feed(header(3, 6) + payload.mid(4096));
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[1].payload, payload);
}

TEST(ChunkReader, EnforcesItsLimits) {
  struct Case {
    const char* name;
    std::function<QByteArray()> wire;
    ChunkReader::Failure failure;
    QString text;
  };
  const std::vector<Case> cases = {
      {"33rd chunk stream",
       [] {
         QByteArray b;
         // Each message is complete in one chunk, so nothing stays unfinished; it's the remembered
         // headers of ids 2 to 34 that pass the limit of 32.
         for (uint32_t id = 2; id < 2 + 33; ++id) b += header(0, id, 0, 1, kData, 1) + "x";
         return b;
       },
       ChunkReader::Failure::tooManyStreams, "çok fazla chunk akışı"},
      {"message over 4 MiB", [] { return header(0, 6, 0, 4'194'305, kVideo, 1); },
       ChunkReader::Failure::messageTooLarge, "mesaj çok büyük (4194305 bayt)"},
      {"header shorter than what is held",
       [] { return header(0, 6, 0, 300, kVideo, 1) + filler(128) + header(1, 6, 0, 100, kVideo) + filler(100); },
       ChunkReader::Failure::invalidLength, "geçersiz chunk uzunluğu"},
      {"9th unfinished message",
       [] {
         QByteArray b;
         for (uint32_t id = 2; id < 2 + 9; ++id) b += header(0, id, 0, 1000, kVideo, 1) + filler(128);
         return b;
       },
       ChunkReader::Failure::tooManyPartial, "çok fazla yarım mesaj"},
      {"unfinished bytes over the cap",
       [] {
         // With 1,000,000-byte chunks, two unfinished messages pass 4,259,840 bytes.
         QByteArray b = header(0, 2, 0, 4, kSetChunkSize) + be(1'000'000, 4);
         // Both lengths equal the allowed maximum, so only the sum can fail: stream 4 holds
         // 4,000,000 bytes, and the first chunk of stream 6 would bring it to 5,000,000.
         b += header(0, 4, 0, 4'194'304, kVideo, 1) + filler(1'000'000);
         for (int i = 0; i < 3; ++i) b += header(3, 4) + filler(1'000'000);
         b += header(0, 6, 0, 4'194'304, kVideo, 1) + filler(1'000'000);
         return b;
       },
       ChunkReader::Failure::partialBytes, "yarım mesajlar sınırı aştı"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r;
    EXPECT_EQ(r.feed(c.wire()), ChunkReader::Step::failed);
    EXPECT_EQ(r.reader.failure(), c.failure);
    EXPECT_EQ(r.reader.failureText(), c.text);
    // A failed reader stays failed until reset.
    EXPECT_EQ(r.feed(header(0, 3, 0, 1, kData, 0) + "x"), ChunkReader::Step::failed);
    r.reader.reset();
    // The queue lives outside the reader, so reset() can't empty it; bytes left over would be read
    // as the start of the new connection.
    r.in.clear();
    EXPECT_EQ(r.feed(header(0, 3, 0, 1, kData, 0) + "x"), ChunkReader::Step::needMore);
  }
}

TEST(ChunkReader, StaysWithinLimitsAtTheirEdges) {
  Reader r;
  QByteArray b;
  // Ids 2 to 33 fill the limit of 32 exactly.
  for (uint32_t id = 2; id < 2 + 32; ++id) b += header(0, id, 0, 1, kData, 1) + "x";
  EXPECT_EQ(r.feed(b), ChunkReader::Step::needMore);
  EXPECT_EQ(r.messages.size(), 32u);

  Reader partial;
  QByteArray p;
  for (uint32_t id = 2; id < 2 + 8; ++id) p += header(0, id, 0, 1000, kVideo, 1) + filler(128);
  EXPECT_EQ(partial.feed(p), ChunkReader::Step::needMore);
  EXPECT_EQ(partial.reader.partialCount(), 8u);
  // A ninth message that fits in one chunk is not unfinished.
  EXPECT_EQ(partial.feed(header(0, 20, 0, 10, kVideo, 1) + filler(10)), ChunkReader::Step::needMore);
}

TEST(Handshake, LaysOutTheBytes) {
  const QByteArray c = makeC0C1(0x01020304);
  ASSERT_EQ(c.size(), 1537);
  EXPECT_EQ(c.left(9), QByteArray::fromHex("030102030400000000"));
  // Skips C0, since the server's function expects C1 alone.
  const QByteArray s = makeS0S1S2(reinterpret_cast<const uint8_t*>(c.constData()) + 1);
  ASSERT_EQ(s.size(), 3073);
  EXPECT_EQ(s.left(9), QByteArray::fromHex("030000000000000000"));
  // S2 starts after S0 and S1, at 1 + 1536, and must repeat C1 byte for byte.
  EXPECT_EQ(s.mid(1537), c.mid(1));
  // S1 has its own random bytes; 1528 of them matching by chance is not a practical concern.
  EXPECT_NE(s.mid(9, 1528), c.mid(9, 1528));
}

}  // namespace
}  // namespace pellavo::rtmp
