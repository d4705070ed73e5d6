// The texts and figures around a guest connection: the answer's Opus line,
// the offer's payload types, the data channel's reader, the ICE state, the
// statistics pass, the device's conversions and the return feed's tiles and
// pictures.

#include "guests/lab/GuestLabTools.h"
#include "guests/peer/GuestAudioDevice.h"
#include "guests/peer/GuestReturn.h"
#include "guests/rtc/RtcStats.h"
#include "guests/rtc/RtcText.h"
#include "platform/MediaClock.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/frames/FrameStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pellavo {
namespace {

// Joins the lines with CRLF and puts none after the last one, so the comparisons below also fix
// how the text ends.
QString sdp(std::initializer_list<const char*> lines) {
  QStringList list;
  for (const char* l : lines) list.append(QString::fromUtf8(l));
  return list.join(QStringLiteral("\r\n"));
}

// The exact parameter text the rewrite has to produce. The cases compare whole strings, so a
// change of order or of one value in rtc::rewriteOpus has to be repeated here.
const char* const kFmtp = "minptime=10;useinbandfec=1;usedtx=0;stereo=0;maxaveragebitrate=64000";

TEST(GuestPeerText, OpusRewrite) {
  const QString fmtp111 = QStringLiteral("a=fmtp:111 ") + kFmtp;
  struct Case {
    QString in;
    QString out;
  };
  // Each expected text is built with a placeholder line that is then swapped for the real fmtp
  // line. In the first case the placeholder is an empty line, which join turns into "\r\n\r\n";
  // elsewhere it is a single "X", a letter found nowhere else in those lines. The first case also
  // spells the codec "OPUS", so the name has to match whatever its case.
  const Case cases[] = {
      // An existing fmtp line of 111 is replaced, nothing else changes.
      {sdp({"v=0", "a=rtpmap:111 OPUS/48000/2", "a=fmtp:111 useinbandfec=0", "a=rtpmap:0 PCMU/8000"}),
       sdp({"v=0", "a=rtpmap:111 OPUS/48000/2", "", "a=rtpmap:0 PCMU/8000"}).replace(QStringLiteral("\r\n\r\n"),
                                                                                     "\r\n" + fmtp111 + "\r\n")},
      // Without one the line goes right after the rtpmap line.
      {sdp({"v=0", "a=rtpmap:111 opus/48000/2", "a=rtcp-fb:111 nack"}),
       sdp({"v=0", "a=rtpmap:111 opus/48000/2", "X", "a=rtcp-fb:111 nack"}).replace(QStringLiteral("X"), fmtp111)},
      // No Opus: unchanged.
      {sdp({"v=0", "a=rtpmap:96 VP8/90000", "a=fmtp:96 x=1"}), sdp({"v=0", "a=rtpmap:96 VP8/90000", "a=fmtp:96 x=1"})},
      // An fmtp line of 1111 is no line of 111.
      {sdp({"a=rtpmap:111 opus/48000/2", "a=fmtp:1111 y=2"}),
       sdp({"a=rtpmap:111 opus/48000/2", "X", "a=fmtp:1111 y=2"}).replace(QStringLiteral("X"), fmtp111)},
  };
  // Whole texts are compared, so a lost line end or a moved line fails as well; the input is
  // printed to tell which case it was.
  for (const Case& c : cases) EXPECT_EQ(rtc::rewriteOpus(c.in), c.out) << c.in.toStdString();
}

TEST(GuestPeerText, OfferLinesTheHostReads) {
  // Each answer has a wrong candidate ahead of it or behind it: a second fingerprint,
  // "red/48000/2" on 63 before Opus on 111, and H.264 on 102 with packetization-mode=0 before 104
  // with mode 1.
  const QString offer = sdp({"v=0", "a=fingerprint:sha-256 AA:BB", "a=fingerprint:sha-256 CC", "m=audio 9 UDP 111",
                             "a=rtpmap:63 red/48000/2", "a=rtpmap:111 opus/48000/2", "m=video 9 UDP 96 102 104",
                             "a=rtpmap:102 H264/90000", "a=fmtp:102 packetization-mode=0", "a=rtpmap:104 H264/90000",
                             "a=fmtp:104 level-asymmetry-allowed=1;packetization-mode=1"});
  EXPECT_EQ(rtc::fingerprintLine(offer), QStringLiteral("a=fingerprint:sha-256 AA:BB"));
  // A text without a fingerprint gives a null string, not an error.
  EXPECT_EQ(rtc::fingerprintLine(QStringLiteral("v=0")), QString());
  // Audio 111 and video 104: being listed first does not help 102, because its packetization mode
  // is 0.
  EXPECT_EQ(rtc::offerPayloads(offer), (rtc::OfferPayloads{111, 104}));
  // An H.264 entry with no fmtp line is still taken when there is no better one, and -1 stands for
  // the audio type that was not found.
  EXPECT_EQ(rtc::offerPayloads(sdp({"a=rtpmap:98 H264/90000"})), (rtc::OfferPayloads{-1, 98}));
  // "x" is no number, so the line is passed over and both fields keep their defaults.
  EXPECT_EQ(rtc::offerPayloads(sdp({"a=rtpmap:x opus/48000"})), (rtc::OfferPayloads{}));
}

TEST(GuestPeerText, DataChannelMessagesAndIceStates) {
  // Makes a valid message of exactly 64,000 bytes: the opening takes 20, the closing quote and
  // brace take 2, and 63,978 letters fill the rest. The limit can then be tried from both sides
  // with the same JSON.
  QByteArray big = "{\"t\":\"chat\",\"text\":\"";
  big += QByteArray(64'000 - big.size() - 2, 'a') + "\"}";
  ASSERT_EQ(big.size(), 64'000);
  // 64,000 bytes are already too many, although the JSON itself is sound.
  EXPECT_FALSE(rtc::readChannelMessage(big));
  // Takes out the last "a", just before the closing quote and brace, so the message stays valid at
  // 63,999 bytes, the longest size that is read.
  big.remove(big.size() - 3, 1);
  const auto shorter = rtc::readChannelMessage(big);
  ASSERT_TRUE(shorter);
  EXPECT_EQ(shorter->value("t").toString(), QStringLiteral("chat"));
  // An array is valid JSON but no object, so it is refused just like the cut-off text after it.
  EXPECT_FALSE(rtc::readChannelMessage("[1,2]"));
  EXPECT_FALSE(rtc::readChannelMessage("{\"t\":"));

  using I = rtc::IceState;
  using R = rtc::LinkReport;
  // A state that maps to R::none has nothing to report yet. Connected and completed count as the
  // same thing, while disconnected is kept apart from failed.
  const std::pair<I, R> table[] = {{I::fresh, R::none},           {I::checking, R::none}, {I::connected, R::connected},
                                   {I::completed, R::connected}, {I::disconnected, R::unstable},
                                   {I::failed, R::failed},       {I::closed, R::closed}};
  for (const auto& [in, out] : table) EXPECT_EQ(rtc::mapIceState(in), out);
}

// One record of a report. Records point to each other by id, as the transport does with
// "selectedCandidatePairId", so the ids given here have to agree with the values of other entries.
rtc::StatsEntry entry(const char* id, const char* type, QVariantMap values) {
  return {QString::fromLatin1(id), QString::fromLatin1(type), std::move(values)};
}

TEST(GuestPeerText, StatisticsFromARecordedReport) {
  // The path is found by following ids: T names the pair P, and P names the candidates L and R.
  // Positions matter too, since the lines below replace report[6], the sound, and reuse report[5],
  // the camera.
  QList<rtc::StatsEntry> report{
      entry("T", "transport", {{"selectedCandidatePairId", "P"}}),
      entry("P", "candidate-pair",
            {{"currentRoundTripTime", 0.04}, {"bytesReceived", 5000.0}, {"bytesSent", 7000.0},
             {"localCandidateId", "L"}, {"remoteCandidateId", "R"}}),
      entry("L", "local-candidate", {{"candidateType", "host"}}),
      entry("R", "remote-candidate", {{"candidateType", "relay"}}),
      // The screen first, then the camera (mid "1"), which wins.
      entry("S", "inbound-rtp",
            {{"kind", "video"}, {"mid", "2"}, {"frameWidth", 1920.0}, {"frameHeight", 1080.0}, {"codecId", "C2"},
             {"packetsLost", 4.0}, {"packetsReceived", 400.0}}),
      entry("V", "inbound-rtp",
            {{"kind", "video"}, {"mid", "1"}, {"frameWidth", 1280.0}, {"frameHeight", 720.0},
             {"framesPerSecond", 30.0}, {"codecId", "C1"}, {"packetsLost", 6.0}, {"packetsReceived", 590.0}}),
      entry("A", "inbound-rtp", {{"kind", "audio"}, {"jitterBufferDelay", 2400.0}, {"jitterBufferEmittedCount", 48000.0}}),
      entry("C1", "codec", {{"mimeType", "video/H264"}}),
      entry("C2", "codec", {{"mimeType", "video/VP8"}}),
  };
  // Carries the counters from one pass to the next. Loss and jitter are worked out from what was
  // added since the previous pass, so one connection has to keep the same memory.
  rtc::StatsMemory memory;
  const GuestPeerStats first = rtc::readStats(report, memory);
  EXPECT_EQ(first.rtt, 0.04);
  EXPECT_EQ(first.bytesIn, 5000);
  EXPECT_EQ(first.bytesOut, 7000);
  // One relayed end is enough: the local candidate is "host" and the remote one "relay".
  EXPECT_TRUE(first.relay);
  EXPECT_EQ(first.direct, QStringLiteral("host/relay"));
  // Size, codec and frame rate come from the camera, mid "1", although the screen is larger and
  // stands first in the report.
  EXPECT_EQ(first.width, 1280);
  EXPECT_EQ(first.codec, QStringLiteral("H264"));
  EXPECT_DOUBLE_EQ(first.fpsIn, 30);
  // Loss is summed over both pictures: 4 + 6 lost and 400 + 590 received make 10 / 1000 = 0.01.
  // The camera alone would give 6 / 596.
  EXPECT_DOUBLE_EQ(first.lossIn, 0.01);
  // With an empty memory the counters count from zero: 2400 s of delay over 48000 samples is 0.05
  // s, or 50 ms.
  EXPECT_DOUBLE_EQ(first.jitterBufferMs, 50);
  // Moves the sound counters on by the same amounts again and leaves the video ones alone. The
  // second pass then sees 2400 / 48000 = 50 ms of jitter, and no new packets, hence a loss of 0.
  report[6] = entry("A", "inbound-rtp", {{"kind", "audio"}, {"jitterBufferDelay", 4800.0}, {"jitterBufferEmittedCount", 96000.0}});
  const GuestPeerStats second = rtc::readStats(report, memory);
  EXPECT_DOUBLE_EQ(second.lossIn, 0);
  EXPECT_DOUBLE_EQ(second.jitterBufferMs, 50);
  // The same report a third time adds 0 samples, and the answer is 0 instead of a division by
  // zero.
  EXPECT_DOUBLE_EQ(rtc::readStats(report, memory).jitterBufferMs, 0);  // no new samples
  // Without a transport: nothing of the path.
  rtc::StatsMemory fresh;
  // The camera's entry alone. The round trip stays unset, not zero, so "unknown" can be told from
  // "very fast"; the byte counts have no such state and read 0.
  const GuestPeerStats bare = rtc::readStats({report[5]}, fresh);
  EXPECT_FALSE(bare.rtt);
  EXPECT_EQ(bare.bytesIn, 0);
  EXPECT_TRUE(bare.direct.isEmpty());
}

TEST(GuestPeerText, DeviceConversions) {
  // Full scale becomes 32000, not 32767. Louder input is held at that limit on both sides, as the
  // next two lines show with 2.0 and -1.5.
  EXPECT_EQ(GuestAudioDevice::toEngine(1.0f, 1.0f), 32000);
  EXPECT_EQ(GuestAudioDevice::toEngine(2.0f, 2.0f), 32000);
  EXPECT_EQ(GuestAudioDevice::toEngine(-1.5f, -1.5f), -32000);
  EXPECT_EQ(GuestAudioDevice::toEngine(0.5f, 0.5f), 16000);
  EXPECT_EQ(GuestAudioDevice::toEngine(1.0f, 0.0f), 16000);  // folded to mono
  // A NaN passes through as the upper limit, so the conversion still ends in a defined integer.
  EXPECT_EQ(GuestAudioDevice::toEngine(std::nanf(""), 0.0f), 32000);
  // The way back divides by 32768, not by 32000, so a round trip does not return the same number:
  // 1.0 goes in as 32000 and comes out as about 0.977.
  EXPECT_FLOAT_EQ(GuestAudioDevice::fromEngine(16384), 0.5f);
}

TEST(GuestPeerText, ReturnTileLayouts) {
  // The tiles share a canvas of 640 by 360 with gaps of 4. Two columns are (640 - 4) / 2 = 318
  // wide and two rows (360 - 4) / 2 = 178 high. The first tiles take the row at y = 182, later
  // ones the row at 0.
  EXPECT_TRUE(GuestReturn::tileRects(0).isEmpty());
  EXPECT_EQ(GuestReturn::tileRects(1), (QList<QRectF>{{0, 0, 640, 360}}));
  EXPECT_EQ(GuestReturn::tileRects(2), (QList<QRectF>{{0, 0, 318, 360}, {322, 0, 318, 360}}));
  // An incomplete row is centred: the third tile starts at (640 - 318) / 2 = 161.
  EXPECT_EQ(GuestReturn::tileRects(3), (QList<QRectF>{{0, 182, 318, 178}, {322, 182, 318, 178}, {161, 0, 318, 178}}));
  EXPECT_EQ(GuestReturn::tileRects(4),
            (QList<QRectF>{{0, 182, 318, 178}, {322, 182, 318, 178}, {0, 0, 318, 178}, {322, 0, 318, 178}}));
  // Three columns leave two gaps: (640 - 8) / 3, about 210.667, so columns start 214.667 apart.
  const double w = 632.0 / 3;
  // Widths in thirds have no exact value and the expected positions are written to four decimals,
  // so x, y and width may differ by 0.001. Heights are whole numbers and have to match exactly.
  const auto near = [](const QList<QRectF>& a, const QList<QRectF>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
      if (std::abs(a[i].x() - b[i].x()) > 1e-3 || std::abs(a[i].y() - b[i].y()) > 1e-3 ||
          std::abs(a[i].width() - b[i].width()) > 1e-3 || a[i].height() != b[i].height())
        return false;
    return true;
  };
  // The two tiles of the second row are 2w + 4 = 425.333 wide together, so they start at (640 -
  // 425.333) / 2 = 107.333.
  EXPECT_TRUE(near(GuestReturn::tileRects(5), {{0, 182, w, 178}, {214.6667, 182, w, 178}, {429.3333, 182, w, 178},
                                              {107.3333, 0, w, 178}, {322, 0, w, 178}}));
  EXPECT_TRUE(near(GuestReturn::tileRects(6), {{0, 182, w, 178}, {214.6667, 182, w, 178}, {429.3333, 182, w, 178},
                                              {0, 0, w, 178}, {214.6667, 0, w, 178}, {429.3333, 0, w, 178}}));
}

// A one-colour picture whose blue byte serves as its mark: the checks read it back to learn which
// source was shown. Blue is the first byte of a pixel in this format, and green and red stay 0.
PixelBufferRef solid(int width, int height, uint8_t blue) {
  PixelBufferRef b = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b->row(y) + 4 * x;
      p[0] = blue;
      p[1] = p[2] = 0;
      p[3] = 255;
    }
  b->setOpaque(true);
  return b;
}

// Reads the mark in the middle of the picture. -1 means there was no picture, a value no byte can
// have.
int blueAtCentre(const PixelBufferRef& b) { return b ? b->row(b->height() / 2)[4 * (b->width() / 2)] : -1; }

// What a guest is sent: the virtual camera while current, else the program
// while current, else nothing; a tile shows its source until it is stale,
// then the name card, and a new picture of a source is shown, not the last one.
TEST(GuestPeerText, ReturnPicturesByFreshness) {
  // The ages below are counted from here: the program's picture is stored at 100 and the virtual
  // camera's at 101.05.
  FakeMediaClock clock{100};
  FrameStore frames;
  GuestReturn feed(frames);
  const GuestReturn::Job program{nullptr, true, {}};
  frames.put(solid(1920, 1080, 50), QStringLiteral("__program__"));
  clock.set(101.05);
  frames.put(solid(1280, 720, 200), QStringLiteral("__vcam__"));
  struct Case {
    double at;
    int blue;  // -1: nothing sent
  };
  // At 101.1 the virtual camera is 0.05 s old and wins. At 101.2 it is 0.15 s old, too old, and
  // the program steps in at 1.2 s. At 101.6 the program is 1.6 s old and nothing is sent.
  const Case cases[] = {{101.1, 200}, {101.2, 50}, {101.6, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    clock.set(c.at);
    EXPECT_EQ(blueAtCentre(feed.picture(program, nullptr)), c.blue);
  }

  const GuestReturn::Job tiles{nullptr, false, {{QStringLiteral("cam"), QStringLiteral("Ayla"), QStringLiteral("A"), true}}};
  frames.put(solid(1280, 720, 200), QStringLiteral("cam"));
  // The tile's picture is now 1.4 s old and still shown; at 1.6 s, further down, the card has
  // taken its place.
  clock.advance(1.4);
  EXPECT_EQ(blueAtCentre(feed.picture(tiles, nullptr)), 200);
  // The clock does not move between these two pictures, so a feed that recognised a picture by
  // source and time alone would go on showing 200.
  frames.put(solid(1280, 720, 90), QStringLiteral("cam"));
  EXPECT_EQ(blueAtCentre(feed.picture(tiles, nullptr)), 90);
  clock.advance(1.6);
  EXPECT_NE(blueAtCentre(feed.picture(tiles, nullptr)), 90);  // the card
  // No tiles: the plain dark picture.
  EXPECT_EQ(blueAtCentre(feed.picture({nullptr, false, {}}, nullptr)), 20);
}

TEST(GuestPeerText, ToneLevelAndTimeCode) {
  // A tenth of a second at 48 kHz, which holds exactly 100 periods of 1000 Hz and would hold 370
  // of 3700 Hz. Whole periods keep one tone from leaking into the measurement of the other.
  std::vector<float> sine(4800);
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / 48000.0));
  // An amplitude of 0.5 is 20 * log10(0.5) = -6.02 dB.
  EXPECT_NEAR(guestlab::toneLevel(sine.data(), sine.size(), 1000), -6.02, 0.3);
  EXPECT_LT(guestlab::toneLevel(sine.data(), sine.size(), 3700), -45);
  // 100 samples are too few to judge; the answer is the floor of -120 dB, although the tone is
  // there.
  EXPECT_EQ(guestlab::toneLevel(sine.data(), 100, 1000), -120);
  // Both tones are flagged true but the sine holds just the 1000 Hz one, so the first column gets
  // its tick and the row ends with the failure mark.
  const QString row = guestlab::hearingRow(QStringLiteral("yayın  "), sine, {true, true}, {1000, 3700},
                                           {QStringLiteral("konuk1"), QStringLiteral("konuk2")});
  EXPECT_TRUE(row.startsWith(QStringLiteral("  yayın  : konuk1   -6.0 dB ✓  |  konuk2 "))) << row.toStdString();
  EXPECT_TRUE(row.endsWith(QStringLiteral("✗ HATA")));

  auto pool = PixelBufferPool::create(1280, 720, PixelFormat::bgra);
  PixelBufferRef picture = pool->make();
  // The half millisecond is dropped before the wrap; rounding it up would give 1.
  guestlab::drawTestPicture(*picture, 5, 1, 1048.5765);  // T = 1048576 mod 2^20 = 0 … wraps
  EXPECT_EQ(guestlab::readTimeCode(*picture), 0);
  // Draws over the same picture, so the new code has to replace every mark of the old one.
  guestlab::drawTestPicture(*picture, 5, 1, 12.345);
  EXPECT_EQ(guestlab::readTimeCode(*picture), 12345);
  // 12400 ms now minus the 12345 in the picture.
  EXPECT_EQ(guestlab::codeDelay(12345, 12.400), 55);
  // The clock stands at 1048586 ms, which wraps to 10. The code is 1048566, so the plain
  // difference is negative and adding 2^20 gives 20.
  EXPECT_EQ(guestlab::codeDelay((1 << 20) - 10, 1048.586), 20);  // the code from before the wrap
  // This would be a delay of 5000 ms, which is answered with no value.
  EXPECT_FALSE(guestlab::codeDelay(0, 5.0));
}

}  // namespace
}  // namespace pellavo
