// A congestion cut shows in what the rendition sends within a second: the
// encoder's average moves with it, not only its peak.

#include "EncoderTestSupport.h"
#include "RecordingSink.h"
#include "output/encoder/LiveEncoder.h"
#include "platform/MediaClock.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::enctest;

TEST(LiveEncoderRate, CongestionCutIsFollowedWithinASecond) {
  FakeMediaClock clock;
  auto sink = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({{640, 360, 30, 2400, 128}});
  ASSERT_TRUE(encoder->start({{sink}}, nullptr));
  ASSERT_TRUE(pushNoiseFrames(*encoder, clock, 60));
  const double change = clock.now() - encoder->clockStart();
  ASSERT_TRUE(sink->feedback(LiveFeedback::congested));
  ASSERT_EQ(encoder->renditionStats().at(0).kbps, 1800);
  ASSERT_TRUE(pushNoiseFrames(*encoder, clock, 90));
  encoder->close();

  // Video kbit/s in the one-second windows from 1 s to 3 s after the cut.
  double window[2] = {0, 0};
  for (const auto& v : sink->video()) {
    const double t = v.timestamp / 1000.0 - change;
    if (t >= 1.0 && t < 3.0) window[t < 2.0 ? 0 : 1] += v.packet.size() * 8 / 1000.0;
  }
  for (double kbps : window) EXPECT_NEAR(kbps, 1800, 1800 * 0.15);
}
