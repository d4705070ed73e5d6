#include "FakeServer.h"

#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pellavo {
namespace {

using test::LogCapture;
using testing::PublisherHarness;
using State = RTMPPublisher::State;

// Starts the publisher, lets the fake server confirm the publish and clears
// what the handshake left in flight.
std::shared_ptr<testing::FakeConnection> goLive(PublisherHarness& h, int64_t kbps) {
  h.publisher->start(kbps);
  h.settle();
  auto c = h.last();
  h.onQueue([&] { c->completeSends(); });
  h.settle();
  EXPECT_EQ(h.states.back(), RTMPPublisher::State(RTMPPublisher::Live{}));
  return c;
}

std::vector<rtmp::Message> mediaAfter(const testing::FakeConnection& c, size_t from) {
  std::vector<rtmp::Message> out;
  for (size_t i = from; i < c.messages.size(); ++i)
    if (c.messages[i].type == rtmp::kAudio || c.messages[i].type == rtmp::kVideo || c.messages[i].type == rtmp::kData)
      out.push_back(c.messages[i]);
  return out;
}

TEST(RTMPPublisherMedia, SendsHeadersAndRebasesTimestamps) {
  PublisherHarness h;
  h.script.streamId = 5;
  h.publisher->setHeaders(QByteArray("V"), QByteArray("A"), QByteArray("M"));
  h.publisher->sendVideo(true, 10, "ignored");  // not publishing: not counted
  auto c = goLive(h, 6000);
  const auto headers = mediaAfter(*c, 0);
  ASSERT_EQ(headers.size(), 3u);
  const std::pair<uint8_t, uint32_t> order[] = {{rtmp::kData, 5}, {rtmp::kVideo, 6}, {rtmp::kAudio, 4}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(headers[i].type, order[i].first);
    EXPECT_EQ(headers[i].chunkStreamId, order[i].second);
    EXPECT_EQ(headers[i].streamId, 5u);
    EXPECT_EQ(headers[i].timestamp, 0u);
  }
  EXPECT_EQ(headers[0].payload, "M");

  size_t mark = c->messages.size();
  h.onQueue([&] {
    h.publisher->sendAudio(900, "early audio");   // before the first keyframe's time: not sent
    h.publisher->sendAudio(1010, "held audio");   // ahead of the keyframe's arrival, after its time
    h.publisher->sendVideo(false, 950, "delta");  // before the first keyframe: not sent, so counted
    h.publisher->sendVideo(true, 1000, "key");
    h.publisher->sendAudio(1023, "audio");
    h.publisher->sendVideo(false, 990, "older than base");
    h.publisher->sendVideo(false, 1033, "delta");
  });
  h.settle();
  auto media = mediaAfter(*c, mark);
  ASSERT_EQ(media.size(), 4u);
  EXPECT_EQ(media[0].payload, "key");
  EXPECT_EQ(media[0].timestamp, 0u);
  EXPECT_EQ(media[1].payload, "held audio");
  EXPECT_EQ(media[1].timestamp, 10u);
  EXPECT_EQ(media[2].payload, "audio");
  EXPECT_EQ(media[2].timestamp, 23u);
  EXPECT_EQ(media[3].timestamp, 33u);
  EXPECT_EQ(h.publisher->stats().dropped, 2);

  // New headers while publishing go out at once, all three again.
  mark = c->messages.size();
  h.publisher->setHeaders(QByteArray("V2"), std::nullopt, std::nullopt);
  h.settle();
  media = mediaAfter(*c, mark);
  ASSERT_EQ(media.size(), 3u);
  EXPECT_EQ(media[0].payload, "M");
  EXPECT_EQ(media[1].payload, "V2");
  EXPECT_EQ(media[2].payload, "A");

  // A new connection starts its timestamps from zero at its first keyframe.
  h.onQueue([&] { c->deliver({}, true); });
  h.settle();
  h.fire(h.timers.size() - 1);
  auto c2 = h.last();
  mark = c2->messages.size();
  h.onQueue([&] {
    h.publisher->sendVideo(true, 5000, "key2");
    h.publisher->sendAudio(5010, "a2");
  });
  h.settle();
  media = mediaAfter(*c2, mark);
  ASSERT_EQ(media.size(), 2u);
  EXPECT_EQ(media[0].timestamp, 0u);
  EXPECT_EQ(media[1].timestamp, 10u);
}

// The keyframe asked for at the confirmation is often a picture taken while
// the publish still waited for it, and its sound came then too: the stream
// starts with both, not with a stretch of picture without sound.
TEST(RTMPPublisherMedia, SoundFromBeforeTheConfirmationStartsWithTheFirstKeyframe) {
  PublisherHarness h;
  h.script.publishStatus = "";
  h.publisher->setHeaders(QByteArray("V"), QByteArray("A"), QByteArray("M"));
  h.publisher->start(6000);
  h.settle();
  auto c = h.last();
  h.onQueue([&] {
    h.publisher->sendAudio(979, "before the picture");
    h.publisher->sendAudio(1000, "a0");
    h.publisher->sendAudio(1021, "a1");
  });
  h.settle();
  EXPECT_TRUE(mediaAfter(*c, 0).empty());  // nothing leaves before the confirmation
  h.onQueue([&] {
    c->deliverCommand({"onStatus", 0, AMF0::Value::null(),
                       AMF0::Value::object({{"level", "status"}, {"code", "NetStream.Publish.Start"}})},
                      1);
  });
  h.settle();
  ASSERT_EQ(h.states.back(), State(RTMPPublisher::Live{}));
  const size_t mark = c->messages.size();
  h.onQueue([&] {
    h.publisher->sendVideo(true, 1000, "key");
    h.publisher->sendAudio(1042, "a2");
  });
  h.settle();
  std::vector<std::pair<QByteArray, uint32_t>> sent;
  for (const auto& m : mediaAfter(*c, mark)) sent.emplace_back(m.payload, m.timestamp);
  EXPECT_EQ(sent, (std::vector<std::pair<QByteArray, uint32_t>>{{"key", 0}, {"a0", 0}, {"a1", 21}, {"a2", 42}}));
}

// The shared encoder's keyframes may be seconds apart: every confirmed
// publish, the first and each after a reconnect, asks for one at once, and
// the frames that still come before it are lost to the destination.
TEST(RTMPPublisherMedia, AsksForAKeyframeOnEveryPublish) {
  PublisherHarness h;
  auto keyRequests = [&] { return std::count(h.feedback.begin(), h.feedback.end(), LiveFeedback::needKeyframe); };
  auto c = goLive(h, 6000);
  EXPECT_EQ(keyRequests(), 1);
  const size_t mark = c->messages.size();
  h.onQueue([&] {
    h.publisher->sendVideo(false, 0, "delta");
    h.publisher->sendVideo(false, 33, "delta");
  });
  h.settle();
  EXPECT_EQ(h.publisher->stats().dropped, 2);
  EXPECT_EQ(keyRequests(), 1);  // asked a moment ago
  h.clock.advance(0.6);
  h.onQueue([&] { h.publisher->sendVideo(false, 66, "delta"); });
  h.settle();
  EXPECT_EQ(keyRequests(), 2);  // the first request went astray: once more
  h.onQueue([&] {
    h.publisher->sendVideo(true, 100, "key");
    h.publisher->sendVideo(false, 133, "delta");
  });
  h.settle();
  EXPECT_EQ(mediaAfter(*c, mark).size(), 2u);
  EXPECT_EQ(h.publisher->stats().dropped, 3);

  h.clock.advance(5);
  h.onQueue([&] { c->deliver({}, true); });
  h.settle();
  h.fire(h.timers.size() - 1);
  h.settle();
  ASSERT_EQ(h.states.back(), State(RTMPPublisher::Live{}));
  EXPECT_EQ(keyRequests(), 3);
}

// The bytes one video message of `size` payload bytes puts in flight.
int64_t wireSize(int size) { return rtmp::makeChunks(rtmp::kVideo, 6, 1, 0, QByteArray(size, 'v')).size(); }

TEST(RTMPPublisherMedia, QueueLimitFollowsTheBitRate) {
  struct Case {
    int64_t kbps;
    int64_t maxPending;
  };
  for (const Case& c : {Case{6000, 1'875'000}, Case{1500, 600'000}, Case{1919, 600'000}, Case{1920, 600'000},
                        Case{12000, 3'750'000}}) {
    SCOPED_TRACE(c.kbps);
    PublisherHarness h;
    h.script.autoComplete = false;
    auto conn = goLive(h, c.kbps);
    const int64_t w = wireSize(10'000);
    // Frames go out while what is in flight stays within the limit.
    const int64_t expectedSent = c.maxPending / w + 1;
    const size_t mark = conn->messages.size();
    h.onQueue([&] {
      h.publisher->sendVideo(true, 0, QByteArray(10'000, 'v'));
      for (int i = 1; i < expectedSent + 5; ++i) h.publisher->sendVideo(false, i * 33, QByteArray(10'000, 'v'));
    });
    h.settle();
    EXPECT_EQ(int64_t(mediaAfter(*conn, mark).size()), expectedSent);
    EXPECT_EQ(h.publisher->stats().dropped, 5);
  }
}

// Frames that come while the link is not up never reach the destination and
// count as dropped, the first connection's wait included (the start's share,
// as a link lost later is not); before the start they are not yet due.
TEST(RTMPPublisherMedia, CountsFramesNotSentWhileTheLinkIsDown) {
  PublisherHarness h;
  h.script.autoReady = false;
  uint32_t t = 0;
  auto frames = [&](int n) {
    h.onQueue([&] {
      for (int i = 0; i < n; ++i, t += 33) {
        h.publisher->sendVideo(i == 0, t, QByteArray(1000, 'v'));
        h.publisher->sendAudio(t, QByteArray(100, 'a'));
      }
    });
    h.settle();
    return h.publisher->stats().dropped;
  };
  EXPECT_EQ(frames(3), 0);  // idle
  h.publisher->start(6000);
  h.settle();
  EXPECT_EQ(frames(3), 3);  // connecting the first time
  auto c = h.last();
  h.onQueue([&] { c->report(rtmp::TransportState::ready); });
  h.settle();
  ASSERT_EQ(h.states.back(), State(RTMPPublisher::Live{}));
  EXPECT_EQ(frames(5), 3);

  // The server goes away: every frame until the link is back is dropped,
  // the reconnection's own handshake included.
  h.clock.advance(5);
  h.onQueue([&] { c->deliver({}, true); });
  h.settle();
  ASSERT_EQ(h.states.back(), State(RTMPPublisher::Retrying{1, "sunucu bağlantıyı kapattı"}));
  EXPECT_EQ(frames(30), 33);
  h.fire(h.timers.size() - 1);
  EXPECT_EQ(frames(4), 37);
  auto again = h.last();
  h.onQueue([&] { again->report(rtmp::TransportState::ready); });
  h.settle();
  ASSERT_EQ(h.states.back(), State(RTMPPublisher::Live{}));
  EXPECT_EQ(frames(5), 37);

  // Refused for good: nothing goes out any more, and that counts too.
  h.clock.advance(5);
  h.script.publishStatus = "NetStream.Publish.BadName";
  h.onQueue([&] { again->deliver({}, true); });
  h.settle();
  h.fire(h.timers.size() - 1);
  auto refused = h.last();
  h.onQueue([&] { refused->report(rtmp::TransportState::ready); });
  h.settle();
  ASSERT_TRUE(std::holds_alternative<RTMPPublisher::Failed>(h.states.back()));
  EXPECT_EQ(frames(2), 39);
  EXPECT_EQ(h.publisher->stats().droppedBeforeKeyframe, 3);
}

TEST(RTMPPublisherMedia, DropRunKeepsAudioAndResumesAtAKeyframe) {
  PublisherHarness h;
  h.script.autoComplete = false;
  LogCapture log;
  auto c = goLive(h, 6000);  // limit 1,875,000 bytes
  const QByteArray frame(200'000, 'v');
  const size_t mark = c->messages.size();
  uint32_t t = 0;
  int audioSent = 0;
  auto video = [&](bool key) { h.onQueue([&] { h.publisher->sendVideo(key, t, frame); }); t += 33; };
  auto audio = [&] { h.onQueue([&] { h.publisher->sendAudio(t, QByteArray(300, 'a')); }); ++audioSent; };

  video(true);
  for (int i = 0; i < 9; ++i) {
    video(false);
    audio();
  }
  h.settle();
  // 10 frames of 200,050 bytes are in flight: the next one is over the limit.
  EXPECT_EQ(h.publisher->stats().dropped, 0);
  video(false);
  audio();
  video(false);
  audio();
  video(true);  // a keyframe while the queue is still full is dropped too
  h.settle();
  EXPECT_EQ(h.publisher->stats().dropped, 3);
  EXPECT_EQ(log.count("kareler atılıyor"), 1);
  EXPECT_TRUE(log.contains("[yayın:t] ağ yetişmiyor: gönderilmeyi bekleyen"));
  EXPECT_TRUE(log.contains("(sınır 1875 KB); kareler atılıyor"));
  EXPECT_EQ(std::count(h.feedback.begin(), h.feedback.end(), LiveFeedback::congested), 2);  // over a third, then over the limit

  // The network catches up: delta frames still wait for a keyframe and ask for one.
  h.clock.advance(1.5);
  h.onQueue([&] { c->completeSends(); });
  video(false);
  audio();
  h.settle();
  EXPECT_EQ(h.publisher->stats().dropped, 4);
  EXPECT_EQ(h.feedback.back(), LiveFeedback::needKeyframe);
  video(true);
  video(false);
  h.settle();
  EXPECT_EQ(h.publisher->stats().dropped, 4);
  EXPECT_TRUE(log.contains("[yayın:t] görüntü sürüyor: 4 kare atıldı (1.5 sn)"));

  int videoSent = 0, audioOut = 0;
  for (const auto& m : mediaAfter(*c, mark)) (m.type == rtmp::kVideo ? videoSent : audioOut)++;
  EXPECT_EQ(videoSent, 10 + 2);
  EXPECT_EQ(audioOut, audioSent);  // audio is never dropped
}

TEST(RTMPPublisherMedia, SignalsAtMostEveryTwoAndHalfSeconds) {
  PublisherHarness h;
  h.script.autoComplete = false;
  auto c = goLive(h, 6000);  // a third of the limit is 625,000 bytes
  uint32_t t = 0;
  auto video = [&](bool key, int size) {
    h.onQueue([&] { h.publisher->sendVideo(key, t, QByteArray(size, 'v')); });
    t += 33;
  };
  auto congested = [&] { return std::count(h.feedback.begin(), h.feedback.end(), LiveFeedback::congested); };
  auto keyRequests = [&] { return std::count(h.feedback.begin(), h.feedback.end(), LiveFeedback::needKeyframe); };
  video(true, 700'000);
  video(false, 100);
  EXPECT_EQ(congested(), 1);
  for (int i = 0; i < 10; ++i) {
    h.clock.advance(0.19);
    video(false, 100);
  }
  EXPECT_EQ(congested(), 1);  // 1.9 s later
  h.clock.advance(0.2);
  video(false, 100);
  EXPECT_EQ(congested(), 2);
  EXPECT_EQ(h.publisher->stats().dropped, 0);

  // Waiting for a keyframe with the queue below half: a request at most every 0.5 s.
  h.onQueue([&] { c->completeSends(); });
  video(false, 1'900'000);  // goes out, the queue is over its limit now
  video(false, 100);        // dropped: the run starts
  h.onQueue([&] { c->completeSends(); });
  const auto before = keyRequests();
  for (int i = 0; i < 6; ++i) {
    video(false, 100);
    h.clock.advance(0.2);
  }
  EXPECT_EQ(keyRequests() - before, 2);  // of six frames over one second, at 0 and 0.6 s
}

TEST(RTMPPublisherMedia, RateCapSpreadsABurst) {
  setenv("PELLAVO_RTMP_LIMIT_KBPS", "1000", 1);
  PublisherHarness h("rtmp://example.com/live", "k", /*runTimers=*/true);
  unsetenv("PELLAVO_RTMP_LIMIT_KBPS");
  goLive(h, 6000);
  h.clock.advance(10);  // the handshake's share of the link is long over
  h.timers.clear();
  const int64_t w = rtmp::makeChunks(rtmp::kAudio, 4, 1, 0, QByteArray(988, 'a')).size();
  ASSERT_EQ(w, 1000);
  h.onQueue([&] {
    h.publisher->sendVideo(true, 0, QByteArray(988, 'v'));
    for (int i = 1; i < 125; ++i) h.publisher->sendAudio(i, QByteArray(988, 'a'));
  });
  h.settle();
  ASSERT_EQ(h.timers.size(), 125u);
  for (size_t i = 0; i < h.timers.size(); ++i) EXPECT_NEAR(h.timers[i].first, 0.008 * (i + 1), 1e-9);
  EXPECT_NEAR(h.timers.back().first, 1.0, 1e-9);
}

TEST(RTMPPublisherMedia, RateCountsTheLastTwoSeconds) {
  PublisherHarness h;
  h.script.autoComplete = false;
  auto c = goLive(h, 6000);
  EXPECT_GT(h.publisher->stats().kbps, 0);  // the handshake's bytes
  h.clock.advance(3);
  EXPECT_EQ(h.publisher->stats().kbps, 0);
  h.onQueue([&] {
    h.publisher->sendVideo(true, 0, QByteArray(250'000 - 12 - 61 * 1, 'v'));
  });
  h.onQueue([&] { c->completeSends(); });
  const int64_t sent = wireSize(250'000 - 12 - 61);
  h.clock.advance(1);
  EXPECT_DOUBLE_EQ(h.publisher->stats().kbps, sent * 8 * 0.5 / 1000);
  h.clock.advance(1.5);
  EXPECT_EQ(h.publisher->stats().kbps, 0);
}

}  // namespace
}  // namespace pellavo
