#include "platform/MediaClock.h"

#include <gtest/gtest.h>

using namespace pellavo;

TEST(MediaClock, MonotonicAndFakeable) {
  const double a = MediaClock::now();
  const double b = MediaClock::now();
  EXPECT_LE(a, b);
  {
    FakeMediaClock fake(5.0);
    EXPECT_DOUBLE_EQ(MediaClock::now(), 5.0);
    fake.advance(1.5);
    EXPECT_DOUBLE_EQ(MediaClock::now(), 6.5);
  }
  EXPECT_GE(MediaClock::now(), b);
}
