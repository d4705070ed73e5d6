// Renditions against fake sinks on a fake clock: congestion and recovery,
// the rate gate, portrait routing, sinks joining and leaving.

#include "EncoderTestSupport.h"
#include "RecordingSink.h"
#include "output/encoder/LiveEncoder.h"
#include "output/recorder/LiveRecorder.h"
#include "platform/MediaClock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace pellavo;
using namespace pellavo::enctest;

namespace {

int kbpsOf(LiveEncoder& encoder, size_t index = 0) { return encoder.renditionStats().at(index).kbps; }

// One picture at the clock's time, waited for until encoded.
void pushOne(LiveEncoder& encoder, FakeMediaClock& clock, int w, int h) {
  const auto before = encoder.renditionStats();
  encoder.pushVideo(testPicture(w, h, 0), clock.now());
  ASSERT_TRUE(waitFor([&] {
    const auto now = encoder.renditionStats();
    for (size_t i = 0; i < now.size(); ++i)
      if (i >= before.size() || now[i].encoded > before[i].encoded) return true;
    return false;
  }));
}

}  // namespace

TEST(LiveEncoderRate, CongestionStepsDownToAQuarter) {
  FakeMediaClock clock;
  auto sink = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({{1920, 1080, 30, 6000, 160}});
  ASSERT_TRUE(encoder->start({{sink}}, nullptr));
  ASSERT_TRUE(sink->hasFeedback());
  LogCapture log;

  struct Step { double after; int kbps; };
  const Step steps[] = {
      {0, 4500},    // 6000 × 3/4
      {1, 4500},    // within 3 s of the last change: ignored
      {2.5, 3375},  // 3.5 s after the first cut
      {3.5, 2531}, {3.5, 1898}, {3.5, 1500}, {3.5, 1500},  // never below a quarter of the target
  };
  for (const Step& s : steps) {
    clock.advance(s.after);
    ASSERT_TRUE(sink->feedback(LiveFeedback::congested));
    EXPECT_EQ(kbpsOf(*encoder), s.kbps) << "after " << s.after;
  }
  EXPECT_NE(log.text().indexOf("[yayın] ağ yetişmiyor: 1080p bit hızı 4500 kbps'ye düşürüldü (hedef 6000)"), -1);
  encoder->close();
}

TEST(LiveEncoderRate, RecoveryClimbsToTheCeilingThenTheTarget) {
  struct Case { int target; int size; std::vector<std::pair<double, int>> steps; };
  // After one congestion at 0 s: (seconds since, expected rate after a frame).
  const Case cases[] = {
      {6000, 1080, {{10, 4500}, {15.5, 5100}, {31, 5400}, {47, 5400}, {121, 6000}}},
      {1500, 180, {{15.5, 1325}, {31, 1350}, {100, 1350}, {125, 1500}}},
  };
  LogCapture log;
  for (const Case& c : cases) {
    FakeMediaClock clock;
    const int w = c.size == 1080 ? 1920 : 320;
    auto sink = std::make_shared<RecordingSink>();
    auto encoder = LiveEncoder::create({{w, c.size, 30, c.target, 160}});
    ASSERT_TRUE(encoder->start({{sink}}, nullptr));
    const double congested = clock.now();
    ASSERT_TRUE(sink->feedback(LiveFeedback::congested));
    ASSERT_LT(kbpsOf(*encoder), c.target);  // the cut is made before the clock moves on
    for (const auto& [since, kbps] : c.steps) {
      clock.set(congested + since);
      pushOne(*encoder, clock, w, c.size);
      EXPECT_EQ(kbpsOf(*encoder), kbps) << c.target << " at " << since;
    }
    encoder->close();
  }
  const QString text = log.text();
  EXPECT_NE(text.indexOf("[yayın] 1080p bit hızı ağın taşıdığı 5400 kbps'de tutuluyor (hedef 6000)"), -1);
  EXPECT_NE(text.indexOf("[yayın] 1080p bit hızı hedefe döndü (6000 kbps)"), -1);
}

TEST(LiveEncoderRate, BitrateChangeShowsInPacketSizesWithinTwoSeconds) {
  FakeMediaClock clock;
  auto sink = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({{640, 360, 30, 2400, 128}});
  ASSERT_TRUE(encoder->start({{sink}}, nullptr));
  // Random pictures: the encoder spends every bit it may.
  ASSERT_TRUE(pushNoiseFrames(*encoder, clock, 90));
  const double change = clock.now() - encoder->clockStart();
  ASSERT_TRUE(sink->feedback(LiveFeedback::congested));
  ASSERT_TRUE(sink->feedback(LiveFeedback::congested));  // ignored: within 3 s
  ASSERT_EQ(kbpsOf(*encoder), 1800);
  clock.advance(3.5);  // frames keep their own times; the clock only gates the next cut
  ASSERT_TRUE(sink->feedback(LiveFeedback::congested));
  ASSERT_EQ(kbpsOf(*encoder), 1350);
  ASSERT_TRUE(pushNoiseFrames(*encoder, clock, 60));
  encoder->close();

  // Bytes per second of video before the change and in the second that ends 2 s after it.
  int64_t before = 0, after = 0;
  for (const auto& v : sink->video()) {
    const double t = v.timestamp / 1000.0;
    if (t >= change - 1.0 && t < change) before += v.packet.size();
    if (t >= change + 1.0 && t < change + 2.0) after += v.packet.size();
  }
  EXPECT_NEAR(before * 8 / 1000.0, 2400, 600);
  EXPECT_LT(after, before * 0.7) << before << " → " << after;
}

TEST(LiveEncoderRate, RateGateTakesWhatTheRenditionNeeds) {
  FakeMediaClock clock;
  auto encoder = LiveEncoder::create({{320, 180, 30, 600, 128}});
  ASSERT_TRUE(encoder->start({}, nullptr));
  const double t0 = clock.now();
  // 60 pictures a second into a 30 fps rendition, then one 20 ms after an accepted one.
  for (int i = 0; i < 60; ++i) encoder->pushVideo(testPicture(320, 180, i), t0 + i / 60.0);
  encoder->pushVideo(testPicture(320, 180, 0), t0 + 1.0);
  encoder->pushVideo(testPicture(320, 180, 0), t0 + 1.020);
  encoder->pushVideo(testPicture(320, 180, 0), t0 + 1.026);
  encoder->stop();
  const auto stats = encoder->renditionStats();
  EXPECT_EQ(stats[0].encoded + stats[0].skipped, 32);  // 30 + the one at 1.0 s + the one at 1.026 s
  encoder->close();
}

// Pictures come late now and then (a busy machine), sometimes twice in one
// frame interval, once even with a time before the last one: what is sent sits
// on the rendition's frame grid, one picture per slot, and never goes back.
TEST(LiveEncoderRate, LatePicturesKeepToTheFrameGridAndNeverGoBack) {
  FakeMediaClock clock;
  auto sink = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({{320, 180, 30, 600, 128}});
  ASSERT_TRUE(encoder->start({{sink}}, nullptr));
  const double t0 = encoder->clockStart();
  struct Picture {
    double ms;  // after the start
    bool taken;
  };
  const Picture pictures[] = {
      {0, true},     {33.4, true},  {66.7, true},
      {118, true},   // 18 ms late: the nearest slot is the next one (133 ms)
      {133.4, false},  // its own slot is taken
      {166.7, true}, {170, false},  // twice in one interval
      {150, false},  // a time before the last picture's
      {200, true},   {249, true},  // late by half a frame: the slot of 233 ms
      {266.7, true},
  };
  int i = 0;
  for (const Picture& p : pictures) encoder->pushVideo(testPicture(320, 180, i++), t0 + p.ms / 1000);
  encoder->stop();
  const auto video = sink->video();
  int taken = 0;
  for (const Picture& p : pictures) taken += p.taken ? 1 : 0;
  ASSERT_EQ(video.size(), size_t(taken));
  const std::vector<uint32_t> expected = {0, 33, 67, 133, 167, 200, 233, 267};
  for (size_t k = 0; k < video.size(); ++k) EXPECT_EQ(video[k].timestamp, expected[k]) << k;
  encoder->close();
}

// A steady source at the rendition's rate whose ticks run up to a quarter of a
// frame late, at any phase against the encoder's frame grid: every picture is
// encoded, one per slot, in order and never far from its own time. Near half a
// frame of phase the pictures round now to one slot, now to the next.
TEST(LiveEncoderRate, ASteadySourceGetsEveryPictureEncoded) {
  struct Case {
    int fps;
    double phase;     // of the source's ticks against the grid, in frames
    double lateness;  // the most a tick runs late, in frames
  };
  const Case cases[] = {
      {30, 0.0, 0.25}, {30, 0.3, 0.25},  {30, 0.45, 0.25}, {30, 0.5, 0.25},
      {30, 0.7, 0.25}, {30, 0.49, 0.02}, {60, 0.4, 0.25},  {60, 0.5, 0.0},
  };
  constexpr int kPictures = 96;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fps << " fps, phase " << c.phase << ", late up to " << c.lateness);
    FakeMediaClock clock;
    auto sink = std::make_shared<RecordingSink>();
    auto encoder = LiveEncoder::create({{320, 180, c.fps, 600, 128}});
    ASSERT_TRUE(encoder->start({{sink}}, nullptr));
    const double t0 = encoder->clockStart();
    uint32_t seed = 12345;
    std::vector<double> times;
    for (int i = 0; i < kPictures; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double late = c.lateness * (seed >> 8) / double(1 << 24);
      times.push_back(t0 + (i + c.phase + late) / c.fps);
      encoder->pushVideo(testPicture(320, 180, i), times.back());
      // A few at a time, each batch delivered before the next, so that the
      // in-flight cap never turns one away.
      if (i % 4 == 3) encoder->stop();
    }
    encoder->stop();
    const auto video = sink->video();
    EXPECT_EQ(video.size(), size_t(kPictures));
    const double frameMs = 1000.0 / c.fps;
    for (size_t k = 0; k < std::min<size_t>(video.size(), kPictures); ++k) {
      const double own = (times[k] - t0) * 1000;
      EXPECT_GE(video[k].timestamp, own - frameMs / 2 - 1) << k;
      EXPECT_LT(video[k].timestamp, own + frameMs) << k;
      // On the grid.
      const double slot = video[k].timestamp / frameMs;
      EXPECT_NEAR(slot, std::round(slot), 0.05) << k;
      if (k > 0) {
        EXPECT_GT(video[k].timestamp, video[k - 1].timestamp) << k;
      }
    }
    encoder->close();
  }
}

TEST(LiveEncoderRate, PortraitPicturesGoToPortraitRenditions) {
  FakeMediaClock clock;
  auto wide = std::make_shared<RecordingSink>();
  auto tall = std::make_shared<RecordingSink>();
  // The third rendition has no sink list: it encodes all the same.
  auto encoder = LiveEncoder::create({{320, 180, 30, 600, 128}, {180, 320, 30, 600, 128}, {256, 144, 30, 300, 128}});
  ASSERT_TRUE(encoder->start({{wide}, {tall}}, nullptr));
  ASSERT_TRUE(encoder->portrait());
  for (int i = 0; i < 5; ++i) {
    encoder->pushVideo(testPicture(320, 180, i), clock.now());
    clock.advance(1.0 / 30);
  }
  for (int i = 0; i < 3; ++i) {
    encoder->pushVideo(testPicture(180, 320, i), clock.now());
    clock.advance(1.0 / 30);
  }
  encoder->stop();
  const auto stats = encoder->renditionStats();
  EXPECT_EQ(stats[0].encoded, 5);
  EXPECT_EQ(stats[1].encoded, 3);
  EXPECT_EQ(stats[2].encoded, 5);  // scaled down (letterboxed) from the landscape picture
  EXPECT_EQ(wide->videoCount(), 5u);
  EXPECT_EQ(tall->videoCount(), 3u);
  EXPECT_EQ(encoder->maxSkipped(), 0);
  encoder->close();

  auto landscapeOnly = LiveEncoder::create({{320, 180, 30, 600, 128}});
  ASSERT_TRUE(landscapeOnly->start({}, nullptr));
  EXPECT_FALSE(landscapeOnly->portrait());
  landscapeOnly->pushVideo(testPicture(180, 320, 0), clock.now());  // no portrait rendition: ignored
  landscapeOnly->stop();
  EXPECT_EQ(landscapeOnly->encodedFrames(), 0);
  landscapeOnly->close();
  EXPECT_EQ(landscapeOnly->maxSkipped(), std::nullopt);
}

TEST(LiveEncoderRate, SinksJoinAndLeaveWhileLive) {
  FakeMediaClock clock;
  QTemporaryDir dir;
  auto first = std::make_shared<RecordingSink>();
  auto second = std::make_shared<RecordingSink>();
  auto third = std::make_shared<RecordingSink>();
  auto recorder = std::make_shared<LiveRecorder>(dir.filePath("k.mp4"));
  const LiveEncoderSettings main{320, 180, 30, 600, 128};
  const LiveEncoderSettings small{256, 144, 30, 300, 96};
  auto encoder = LiveEncoder::create({main});
  ASSERT_TRUE(encoder->start({{first}}, recorder));
  pushOne(*encoder, clock, 320, 180);

  ASSERT_TRUE(encoder->addSink(main, second));   // joins the open rendition
  ASSERT_TRUE(encoder->addSink(small, third));   // opens a new one
  using SC = LiveEncoder::SinkCount;
  EXPECT_EQ(encoder->sinkCounts(), (std::vector<SC>{{"180p", 2}, {"144p", 1}}));
  // The joiner gets the current video header at once; the new rendition has none yet.
  ASSERT_FALSE(second->headers().empty());
  EXPECT_TRUE(second->headers().back().video.has_value());
  EXPECT_FALSE(third->headers().back().video.has_value());
  EXPECT_EQ(third->headers().back().metadata, LiveEncoder::metadata(small));
  ASSERT_TRUE(third->feedback(LiveFeedback::needKeyframe));
  clock.advance(0.1);
  pushOne(*encoder, clock, 320, 180);
  encoder->stop();
  ASSERT_FALSE(third->video().empty());
  EXPECT_TRUE(third->video().front().keyframe);

  encoder->removeSink(third);  // the last of its rendition: closed
  EXPECT_FALSE(third->hasFeedback());
  encoder->removeSink(first);
  encoder->removeSink(second);  // the recording rendition stays for the recorder
  EXPECT_EQ(encoder->sinkCounts(), (std::vector<SC>{{"180p", 0}}));
  clock.advance(0.1);
  pushOne(*encoder, clock, 320, 180);
  EXPECT_EQ(encoder->renditionStats().at(0).encoded, 3);

  encoder->setRecorder(nullptr, true);
  EXPECT_TRUE(recorder->closed());
  encoder->close();
}
