/*
 * Pins down the camera's wire format byte by byte and needs no camera. The Protocol Buffers
 * helpers are tested first, because the packet tests build their bodies from them. The Wi-Fi
 * packets and Bluetooth commands are then compared with fixed hex. Last, the stream reader is fed
 * packets in pieces and must hand out video and the awaited options reply, whatever the split.
 */
#include "sources/actioncams/InstaWire.h"

#include "sources/ble/BLEHub.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using PB::Value;

// 300 shows the varint order: its low seven bits are 0x2c, sent with the continuation bit as ac,
// and the remaining 2 follows. Seven bits a byte make 64 bits take ten bytes.
TEST(InstaWire, ProtocolBuffersRoundTrip) {
  EXPECT_EQ(PB::varint(0).toHex(' '), "00");
  EXPECT_EQ(PB::varint(300).toHex(' '), "ac 02");
  EXPECT_EQ(PB::varint(UINT64_MAX).size(), 10);
  // 127 and 128 sit on either side of the step from one byte to two, and 1 << 35 no longer fits in
  // 32 bits.
  for (uint64_t v : {uint64_t{0}, uint64_t{1}, uint64_t{127}, uint64_t{128}, uint64_t{300}, uint64_t{1} << 35, UINT64_MAX}) {
    const auto decoded = PB::decode(PB::varintField(5, v));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0], (std::pair<int, Value>{5, Value{Value::integer, v, {}}}));
  }
  // A nested message is an ordinary bytes field, so its content has to be decoded by a second
  // call.
  const QByteArray nested = PB::bytesField(1, PB::bytesField(1, "Ev") + PB::bytesField(3, "parola"));
  const auto outer = PB::bytesFields(nested);
  ASSERT_EQ(outer.size(), 1u);
  const auto inner = PB::bytesFields(outer[0].second);
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0], (std::pair<int, QByteArray>{1, "Ev"}));
  EXPECT_EQ(inner[1], (std::pair<int, QByteArray>{3, "parola"}));
}

TEST(InstaWire, DecodingStopsQuietlyWhereTheBytesEnd) {
  struct Case {
    const char* hex;
    std::vector<std::pair<int, Value>> fields;
  };
  // Tag 08 is field 1 as a varint, and 96 01 is 0x16 + 1 * 128 = 150. Fields completed before a
  // cut or a group are kept; what follows is dropped without an error.
  const Case cases[] = {
      {"089601", {{1, {Value::integer, 150, {}}}}},
      {"0a03616263", {{1, {Value::bytes, 0, "abc"}}}},
      {"0a056162", {}},                                                                 // length beyond the end
      {"0896", {}},                                                                     // ends inside a value
      {"08010900000000000000000802", {{1, {Value::integer, 1, {}}}, {1, {Value::integer, 2, {}}}}},  // fixed64 skipped
      {"0801150000000010 03", {{1, {Value::integer, 1, {}}}, {2, {Value::integer, 3, {}}}}},       // fixed32 skipped
      {"08011b0802", {{1, {Value::integer, 1, {}}}}},                                   // a group ends it
      {"1001 1002", {{2, {Value::integer, 1, {}}}, {2, {Value::integer, 2, {}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(PB::decode(QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""))), c.fields);
  }
  // decode() keeps both values of the repeated field 2, while fields() keeps the first.
  const auto first = PB::fields(QByteArray::fromHex("10011002"));
  EXPECT_EQ(first.at(2).number, 1u);
}

TEST(InstaWire, PacketsAreBuiltAsTheCameraReadsThem) {
  // The first four bytes are the packet's whole length, little-endian and counting themselves:
  // 0x11 is 17 bytes here. An empty message is 16 bytes, so the seven-byte options body gives
  // 0x17.
  EXPECT_EQ(InstaWire::syncPacket().toHex(' '), "11 00 00 00 06 00 00 73 79 4e 63 65 4e 64 69 6e 53");
  EXPECT_EQ(InstaWire::keepAlivePacket().toHex(' '), "07 00 00 00 05 00 00");
  EXPECT_EQ(InstaWire::message(1, 0, {}).toHex(' '), "10 00 00 00 04 00 00 01 00 02 00 00 00 80 00 00");
  EXPECT_EQ(InstaWire::message(8, 1, InstaWire::optionsBody()).toHex(' '),
            "17 00 00 00 04 00 00 08 00 02 01 00 00 80 00 00 0a 05 0b 14 09 4d 55");
  // Only the low 24 bits of the counter travel.
  EXPECT_EQ(InstaWire::message(1, 0x01020304, {}).mid(10, 3).toHex(' '), "04 03 02");

  const QByteArray command = InstaWire::bleCommand(147, 1, QByteArray::fromHex("1001"));
  EXPECT_EQ(command.left(5).toHex(' '), "ff 07 40 12 00");
  // The CRC covers everything before its own two bytes and is sent low byte first.
  const uint16_t crc = crc16Modbus(command.left(command.size() - 2));
  EXPECT_EQ(static_cast<uint8_t>(command[command.size() - 2]), crc & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(command[command.size() - 1]), crc >> 8);

  // The camera's reply comes back in the same shape; its CRC is not checked.
  QByteArray reply = InstaWire::bleCommand(200, 3, PB::bytesField(1, "Ev"));
  reply[reply.size() - 1] = 0;
  const auto read = InstaWire::bleReply(reply);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->code, 200);
  EXPECT_EQ(read->sequence, 3);
  EXPECT_EQ(read->body, PB::bytesField(1, "Ev"));
  EXPECT_FALSE(InstaWire::bleReply(reply.left(22)));
  EXPECT_FALSE(InstaWire::bleEcho(reply));

  const QByteArray cameraPacket = InstaWire::blePacket("hello", InstaWire::kBleEcho);
  EXPECT_EQ(InstaWire::bleEcho(cameraPacket), cameraPacket);
  EXPECT_FALSE(InstaWire::bleReply(cameraPacket));
}

// The kind sits at offset 3 of a twelve-byte header; 0x20 is handed out as video, 0x10 is not.
QByteArray streamPacket(const QByteArray& payload, uint8_t kind = 0x20) {
  QByteArray p(12, '\0');
  p[0] = InstaWire::kStream;
  p[3] = static_cast<char>(kind);
  return InstaWire::framed(p + payload);
}

TEST(InstaWire, TheStreamIsCutAtAnyBoundary) {
  const QByteArray stream = InstaWire::syncPacket() + streamPacket("frame-one") + streamPacket("audio", 0x10) +
                            InstaWire::message(200, 1, "opts") + InstaWire::message(200, 2, "other") +
                            InstaWire::message(500, 1, "failed") + streamPacket("frame-two");
  // Cuts 0 and size() make one of the two feeds empty, which must change nothing.
  for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    InstaStream s;
    QList<QByteArray> video, options;
    s.onVideo = [&](const QByteArray& v) { video << v; };
    s.onOptions = [&](const QByteArray& b) { options << b; };
    // Only code 200 with sequence 1 may pass: "other" has the wrong sequence and "failed" the
    // wrong code.
    s.expectOptions(1);
    s.feed(stream.left(cut));
    s.feed(stream.mid(cut));
    EXPECT_EQ(video, (QList<QByteArray>{"frame-one", "frame-two"}));
    EXPECT_EQ(options, (QList<QByteArray>{"opts"}));
    // The audio packet is counted although it reaches no callback.
    EXPECT_EQ(s.streamPackets(), 3);
    EXPECT_EQ(s.buffered(), 0);
  }
}

TEST(InstaWire, NoOptionsReplyCountsBeforeTheRequestAndABadLengthEmptiesTheBuffer) {
  InstaStream s;
  int options = 0;
  s.onOptions = [&](const QByteArray&) { ++options; };
  // All 32 bits set at first: not even sequence 0xFFFFFF matches.
  s.feed(InstaWire::message(200, 0xFFFFFF, {}));
  s.feed(InstaWire::message(200, 0, {}));
  EXPECT_EQ(options, 0);
  // A length below 4 cannot even cover its own field, so no next packet can be located and
  // everything buffered goes.
  for (uint8_t bad : {0, 1, 2, 3}) {
    s.feed(QByteArray(1, static_cast<char>(bad)) + QByteArray(3, '\0') + "junk");
    EXPECT_EQ(s.buffered(), 0);
  }
  // The same reply that was ignored above now counts, which also shows that the reader still works
  // after the bad lengths.
  s.expectOptions(0);
  s.feed(InstaWire::message(200, 0, {}));
  EXPECT_EQ(options, 1);
}

}  // namespace
}  // namespace pellavo
