/*
 * Checks the DJI link on bytes alone, without Bluetooth or a driver. The first tests pin the
 * checksums, the request frame and the payload builders to exact bytes; the later ones build
 * camera frames with cameraFrame() and feed them in whole, split or damaged. What a link does with
 * them shows in its frame count, its inbox by sequence and its decoded information. Where time
 * matters, a fake clock is moved by hand.
 */
#include "sources/actioncams/DJILink.h"

#include "platform/MediaClock.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// A frame as the camera sends it: its own header, a valid checksum.
QByteArray cameraFrame(uint16_t sequence, uint8_t type, uint8_t set, uint8_t id, const QByteArray& payload) {
  // The result is used without a check, so a payload must stay within the 242 bytes that frame()
  // accepts.
  return *DJILink::frame({0x02, sequence, set, id, 0x08, type}, payload);
}

QByteArray filled(int size, std::initializer_list<std::pair<int, uint8_t>> bytes = {}) {
  QByteArray p(size, '\0');
  for (auto [at, v] : bytes) p[at] = static_cast<char>(v);
  return p;
}

TEST(DJILink, ChecksumsAndTheRequestFrame) {
  EXPECT_EQ(djiCRC8("abc"), 0xD7);
  EXPECT_EQ(djiCRC16("abc"), 0x865A);
  // Traced: 55 starts the frame, 0e is the whole length of 14, 04 the version, 02 and 08 sender
  // and receiver. 12 8c is sequence 0x8C12 low byte first, 40 the type, 02 e1 set and id, 1a the
  // payload, and the last two bytes the checksum.
  EXPECT_EQ(DJILink::frame(DJILink::kE1, QByteArray::fromHex("1A"))->toHex(' '), "55 0e 04 66 02 08 12 8c 40 02 e1 1a 11 df");
  // The one length byte cannot hold more: refused, not sent with a wrong length.
  EXPECT_TRUE(DJILink::frame(DJILink::kWiFiJoin, QByteArray(242, 'a')).has_value());
  // 242 bytes plus 13 around them make 255, the most one byte can say; 243 would need 256.
  EXPECT_FALSE(DJILink::frame(DJILink::kWiFiJoin, QByteArray(243, 'a')).has_value());
}

TEST(DJILink, TextsAndPayloads) {
  const QString longName = QString(200, QChar(0x00E7));  // 400 UTF-8 bytes
  const QByteArray cut = lengthPrefixed(longName);
  // One length byte and 255 bytes of text. The cut counts bytes, not characters: each letter here
  // takes two, so the last one is halved.
  EXPECT_EQ(cut.size(), 256);
  EXPECT_EQ(static_cast<uint8_t>(cut[0]), 255);
  EXPECT_EQ(lengthPrefixed(QStringLiteral("Ev \"5G\"")), QByteArray("\x07" "Ev \"5G\""));

  const QByteArray pairing = pairingPayload(QStringLiteral("0123456789abcdef0123456789abcdef"));
  // 38 is 1 + 32 + 1 + 4: a length byte and the 32 characters, then a length byte and "lmtv".
  EXPECT_EQ(pairing.size(), 38);
  EXPECT_EQ(pairing.left(1), "\x20");
  EXPECT_EQ(pairing.right(5), "\x04lmtv");

  const QByteArray push = rtmpPushPayload(QStringLiteral("rtmp://10.0.0.2:1935/live/pocket-x"), 6000);
  const QByteArray json = R"({"codec":"AVC","EnhancedRTMP":false,"supportStopLive":false,"watermark":0,)"
                          R"("rtmpAddress":"rtmp://10.0.0.2:1935/live/pocket-x","orientation":"landscape"})";
  // The second byte counts what follows the first three. 70 17 is 0x1770, the 6000 passed in, low
  // byte first.
  EXPECT_EQ(push.left(12).toHex(' '), "01 " + QByteArray::number(push.size() - 3, 16).rightJustified(2, '0') + " 00 0a 70 17 02 01 03 00 00 00");
  EXPECT_EQ(static_cast<uint8_t>(push[12]) | (static_cast<uint8_t>(push[13]) << 8), json.size());
  EXPECT_EQ(push.mid(14), json);
}

TEST(DJILink, CutsChecksAndFilesFrames) {
  const QByteArray reply = cameraFrame(0x8092, 0x80, 0x07, 0x45, QByteArray::fromHex("0001"));
  QByteArray wrongVersion = reply;
  wrongVersion[2] = 0x05;
  QByteArray wrongCrc = reply;
  wrongCrc[wrongCrc.size() - 1] = static_cast<char>(wrongCrc.back() ^ 1);
  struct Case {
    const char* what;
    std::vector<QByteArray> notifications;
    int frames;  // valid frames counted
    int filed;   // payloads filed under 0x8092
  };
  // The cases cover the ways a stream can be cut or spoiled. In "00 55 01" the stray 55 looks like
  // a start with length 1, shorter than any frame, and the real frame behind it must still be
  // found.
  const Case cases[] = {
      {"whole", {reply}, 1, 1},
      {"split over two notifications", {reply.left(5), reply.mid(5)}, 1, 1},
      {"split before the length byte", {reply.left(1), reply.mid(1)}, 1, 1},
      {"two in one notification", {reply + reply}, 2, 2},
      {"00 55 01 before it", {QByteArray::fromHex("005501") + reply}, 1, 1},
      {"noise without a start byte", {QByteArray::fromHex("0102030405"), reply}, 1, 1},
      {"wrong version", {wrongVersion}, 0, 0},
      {"wrong checksum, then a good one", {wrongCrc + reply}, 1, 1},
      {"still incomplete", {reply.left(reply.size() - 1)}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DJILink link;
    for (const QByteArray& n : c.notifications) link.feed(n);
    EXPECT_EQ(link.anyCount(), c.frames);
    int filed = 0;
    // Taking until nothing is left shows that two frames with one sequence are queued and do not
    // overwrite each other.
    while (auto payload = link.take(0x8092)) {
      EXPECT_EQ(*payload, QByteArray::fromHex("0001"));
      ++filed;
    }
    EXPECT_EQ(filed, c.filed);
  }
}

TEST(DJILink, PushesFillTheInformation) {
  FakeMediaClock clock;
  test::LogCapture log;
  DJILink link;

  // The temperature is in tenths of a degree, low byte first: 465 is 46.5 and rounds to 47, while
  // 464 below rounds to 46.
  link.feed(cameraFrame(1, 0x20, 0x00, 0x44, filled(6, {{4, 465 & 0xFF}, {5, 465 >> 8}})));
  EXPECT_EQ(link.info().temperature, 47);
  EXPECT_EQ(log.count(QStringLiteral("[dji] ısı bilgisi geldi")), 1);
  link.feed(cameraFrame(1, 0x20, 0x00, 0x44, filled(6, {{4, 464 & 0xFF}, {5, 464 >> 8}})));
  EXPECT_EQ(link.info().temperature, 46);
  // The second push changes the value but adds no log line.
  EXPECT_EQ(log.count(QStringLiteral("[dji] ısı bilgisi geldi")), 1);

  // 25 bytes: the battery level, but too short for the charging bit.
  link.feed(cameraFrame(2, 0x00, 0x0D, 0x02, filled(25, {{20, 73}})));
  EXPECT_EQ(link.info().battery, 73);
  EXPECT_FALSE(link.info().charging);
  // The charging bit is 0x40 in byte 27, so it takes at least 28 bytes to read it.
  link.feed(cameraFrame(2, 0x00, 0x0D, 0x02, filled(28, {{20, 74}, {27, 0x40}})));
  EXPECT_EQ(link.info().battery, 74);
  EXPECT_TRUE(link.info().charging);
  // A push that was understood as information does not stay in the inbox.
  EXPECT_FALSE(link.take(2).has_value());

  // A storage push too short for its fields is an ordinary payload.
  link.feed(cameraFrame(3, 0x00, 0x02, 0xDC, filled(39)));
  EXPECT_FALSE(link.info().freeGB.has_value());
  EXPECT_EQ(link.take(3), filled(39));
  // 0 in 24..27: no card; 30720 MB free; 7199 s left.
  link.feed(cameraFrame(3, 0x00, 0x02, 0xDC, filled(40, {{28, 0x00}, {29, 0x78}, {36, 0x1F}, {37, 0x1C}})));
  // 0x7800 is 30720 MB, divided by 1024 gives 30 GB. 0x1C1F is 7199 s, which is 119.98 minutes and
  // is cut to 119, not rounded up.
  EXPECT_TRUE(link.info().noCard);
  EXPECT_EQ(link.info().freeGB, 30.0);
  EXPECT_EQ(link.info().recordMinutes, 119);
}

TEST(DJILink, InformationIsReportedAtMostEveryTwoSeconds) {
  FakeMediaClock clock;
  DJILink link;
  int calls = 0;
  link.onInfo = [&] { ++calls; };
  const QByteArray battery = cameraFrame(9, 0x00, 0x0D, 0x02, filled(21, {{20, 50}}));
  link.feed(battery);
  EXPECT_EQ(calls, 1);
  clock.advance(1);
  link.feed(battery);
  EXPECT_EQ(calls, 1);
  // 2.5 s have now passed since the first report, beyond the 2 s limit.
  clock.advance(1.5);
  link.feed(battery);
  EXPECT_EQ(calls, 2);
  link.feed(cameraFrame(9, 0x80, 0x07, 0x45, QByteArray::fromHex("00")));  // a reply is no information
  EXPECT_EQ(calls, 2);
}

TEST(DJILink, InboxIsBoundedAndResetForANewConnection) {
  DJILink link;
  // Twenty frames go in under one sequence and sixteen are kept, so values 0 to 3 are pushed out.
  for (int i = 0; i < 20; ++i) link.feed(cameraFrame(7, 0x80, 0x02, 0x8E, QByteArray(1, static_cast<char>(i))));
  // The oldest four went; the rest come out oldest first.
  for (int i = 4; i < 20; ++i) EXPECT_EQ(link.take(7), QByteArray(1, static_cast<char>(i)));
  EXPECT_FALSE(link.take(7).has_value());

  link.feed(cameraFrame(7, 0x80, 0x02, 0x8E, "a"));
  // Clearing a sequence drops old replies, so that they cannot pass for the answer to a new
  // request.
  link.clear(7);
  EXPECT_FALSE(link.take(7).has_value());

  link.feed(cameraFrame(8, 0x80, 0x02, 0x8E, "b"));
  const QByteArray next = cameraFrame(8, 0x80, 0x02, 0x8E, "c");
  link.feed(next.left(4));
  link.reset();
  link.feed(next.mid(4));  // the half frame went with the reset
  EXPECT_FALSE(link.take(8).has_value());
  // 20 + 1 + 1 frames. Neither clear() nor reset() lowers the count, and the frame torn by the
  // reset adds nothing.
  EXPECT_EQ(link.anyCount(), 22);
}

}  // namespace
}  // namespace pellavo
