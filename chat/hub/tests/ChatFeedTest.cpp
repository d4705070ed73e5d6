// The chat feed's entry times (spacing of bursts, history in the past), its
// 240/180 trim and its version; the sample chat's users, pace and placeholders.

#include "chat/hub/ChatDemo.h"
#include "chat/hub/tests/HubFixture.h"

namespace pellavo {
namespace {

using chattest::HubTest;
using chattest::message;

TEST_F(HubTest, FeedSpacesABurstAndShortensTheGapWhenItGrows) {
  feed.push(false, message(QStringLiteral("a")), false);
  feed.push(false, message(QStringLiteral("b")), false);
  feed.push(false, message(QStringLiteral("c")), false);
  auto at = [&](int i) { return feed.snapshot().entries[i].at; };
  EXPECT_DOUBLE_EQ(at(0), 1000);
  EXPECT_DOUBLE_EQ(at(1), 1000.45);
  EXPECT_DOUBLE_EQ(at(2), 1000.9);

  struct Case {
    double ahead;
    double gap;
  };
  for (const Case c : {Case{3, 0.25}, Case{6, 0.12}, Case{2, 0.45}}) {
    media.advance(100);
    feed.push(false, message(QStringLiteral("s")), false);  // enters now: lastAt = now
    // Build a queue `ahead` seconds long by stepping back the clock's view.
    media.set(MediaClock::now() - c.ahead);
    feed.push(false, message(QStringLiteral("t")), false);
    EXPECT_NEAR(feed.lastAt() - (MediaClock::now() + c.ahead), c.gap, 1e-9) << c.ahead;
    media.set(MediaClock::now() + c.ahead);
  }

  const double last = feed.lastAt();
  feed.push(true, message(QStringLiteral("old")), false);
  EXPECT_DOUBLE_EQ(feed.snapshot().entries.back().at, MediaClock::now() - 10);
  EXPECT_DOUBLE_EQ(feed.lastAt(), last);
}

TEST_F(HubTest, FeedTrimsAt240AndCountsEveryChange) {
  for (int i = 0; i < 239; ++i) feed.push(true, message(QStringLiteral("m%1").arg(i)), false);
  feed.push(true, message(QStringLiteral("m239")), false);
  EXPECT_EQ(feed.snapshot().entries.size(), 240);
  feed.push(true, message(QStringLiteral("m240")), false);
  const auto snap = feed.snapshot();
  ASSERT_EQ(snap.entries.size(), 180);
  EXPECT_EQ(snap.entries.front().msg.id, QStringLiteral("m61"));
  feed.remove(QStringLiteral("yok"));
  EXPECT_EQ(feed.version(), snap.version + 1);
}

TEST_F(HubTest, SampleChatRunsWhileAnyUserWantsItAndYieldsToRealChat) {
  FakeAccountClock clock(message(QStringLiteral("x")).time);
  ChatDemo demo(*hub, feed, clock);
  demo.start();
  demo.start();
  EXPECT_TRUE(demo.running());
  EXPECT_EQ(feedIds(), QStringList{QStringLiteral("demo-1-s1")});
  clock.advance(ChatDemo::kInterval * 3 + 0.01);
  EXPECT_EQ(feedIds(), (QStringList{"demo-1-s1", "demo-2-s2", "demo-3-s3", "demo-4-s11"}));

  ChatMessage real = message(QStringLiteral("yt-real"));
  real.time = clock.wallNow();
  hub->post(real, true);
  clock.advance(ChatDemo::kInterval * 30);  // 48 s of real chat silence: still held back
  EXPECT_EQ(feedIds().size(), 5);
  clock.advance(ChatDemo::kInterval * 8);  // past 60 s of silence
  EXPECT_EQ(feedIds().size(), 6);

  demo.postSample(true);  // a test message stays after the sample chat stops
  demo.stop();
  EXPECT_TRUE(demo.running());
  demo.stop();
  EXPECT_FALSE(demo.running());
  EXPECT_EQ(feedIds().size(), 2);
  EXPECT_EQ(feedIds().front(), QStringLiteral("yt-real"));
  demo.stop();  // a stop without a start: still at zero
  EXPECT_EQ(demo.users(), 0);
  EXPECT_EQ(clock.pending(), 0);
}

TEST_F(HubTest, NoSamplesWhileTheBroadcastIsLive) {
  FakeAccountClock clock;
  ChatDemo demo(*hub, feed, clock);
  demo.broadcastLive = [] { return true; };
  demo.start();
  clock.advance(ChatDemo::kInterval * 3);
  EXPECT_TRUE(feedIds().isEmpty());
  demo.stop();
}

TEST(ChatDemoSamples, PlaceholdersFollowTheBoxPlatformsAndEvents) {
  ChatBox box;
  box.platforms = {QStringLiteral("kick")};
  box.events = false;
  auto ids = [](const QList<ChatMessage>& list) {
    QStringList out;
    for (const ChatMessage& m : list) out << m.id;
    return out;
  };
  EXPECT_EQ(ids(ChatDemo::placeholders(box)), (QStringList{"s2", "s7"}));
  box.events = true;
  EXPECT_EQ(ids(ChatDemo::placeholders(box)), (QStringList{"s2", "s4", "s7", "s9"}));
  EXPECT_EQ(ChatDemo::samples().size(), 11);
}

}  // namespace
}  // namespace pellavo
