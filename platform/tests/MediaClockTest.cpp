/*
 * Tests the two readings of MediaClock under a FakeMediaClock: now() takes the fake's own value,
 * while timeline() carries on from where it stood. The last test checks that a thread waiting on
 * the timeline follows the fake.
 */
#include "platform/MediaClock.h"

#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
  // With the fake destroyed, now() reads the real clock again and is not behind its earlier value.
  EXPECT_GE(MediaClock::now(), b);
}

TEST(MediaClock, TimelineDoesNotJumpWhenASourceComesOrGoes) {
  const double before = MediaClock::timeline();
  double faked = 0;
  {
    FakeMediaClock fake(5.0);  // far behind the real clock
    faked = MediaClock::timeline();
    EXPECT_GE(faked, before);
    // The second of slack covers real time passing between the two readings.
    EXPECT_LT(faked - before, 1.0);
    fake.advance(2.0);
    EXPECT_NEAR(MediaClock::timeline(), faked + 2.0, 1e-6);
    {
      FakeMediaClock nested(1e6);
      // The nested source starts at 1e6, yet the timeline stays at the 2.0 s already advanced.
      EXPECT_NEAR(MediaClock::timeline(), faked + 2.0, 1e-6);
    }
  }
  const double after = MediaClock::timeline();
  EXPECT_GE(after, faked + 2.0);
  EXPECT_LT(after - (faked + 2.0), 1.0);
}

TEST(MediaClock, WaiterWakesOnlyWhenTheFakeReachesTheDeadline) {
  FakeMediaClock fake;
  std::mutex lock;
  std::condition_variable wake;
  const double deadline = MediaClock::timeline() + 1.0;
  std::atomic<bool> reached{false};
  std::thread waiter([&] {
    MediaClock::Waiter registration(lock, wake);
    std::unique_lock guard(lock);
    // A wake-up can come before the deadline, so the time is tested again after each one.
    while (MediaClock::timeline() < deadline) {
      MediaClock::waitUntil(wake, guard, deadline);
    }
    reached = true;
  });
  // Registered or not yet, the waiter cannot pass the deadline before the fake does.
  fake.advance(0.5);
  EXPECT_FALSE(reached.load());
  fake.advance(0.5);
  EXPECT_TRUE(test::waitUntil([&] { return reached.load(); }));
  waiter.join();
}
