/*
 * Checks the cache that hands out one picture renderer per working space: how it is shared between
 * callers and threads, when an idle one is dropped, which queue a new one gets and what the debug
 * reporter is told. Tests that need a cache make their own, with debug reports switched on only
 * where they are tested.
 */
#include "engine/frames/SharedCI.h"

#include "platform/MediaClock.h"
#include "platform/picture/GpuQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace pellavo {
namespace {

class TestQueue : public GpuQueue {};

TEST(SharedCI, OneContextPerSpace) {
  FakeMediaClock clock;
  SharedCI shared(false);
  auto a = shared.context(SharedCI::Space::srgb);
  auto b = shared.context(SharedCI::Space::srgb);
  auto linear = shared.context(SharedCI::Space::linear);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, linear);
  EXPECT_EQ(a->space(), WorkingSpace::srgb);
  EXPECT_EQ(linear->space(), WorkingSpace::linear);
  EXPECT_TRUE(shared.hasContexts());
}

TEST(SharedCI, ConcurrentRequestsGetTheSameContext) {
  FakeMediaClock clock;
  SharedCI shared(false);
  std::shared_ptr<PictureRenderer> seen[4];
  std::vector<std::thread> threads;
  // Each thread writes only its own slot and the slots are read after the joins, so the array
  // needs no lock.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = shared.context(SharedCI::Space::srgb); });
  for (auto& t : threads) t.join();
  for (auto& s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(SharedCI, TrimDropsContextsIdleForMoreThanTenSeconds) {
  FakeMediaClock clock(500.0);
  SharedCI shared(false);
  shared.trim(10'000);  // an empty cache stays empty
  EXPECT_FALSE(shared.hasContexts());
  auto first = shared.context(SharedCI::Space::srgb);
  // Made at 500, the context is idle for exactly 10 seconds here, which is not yet more than ten.
  shared.trim(510.0);
  EXPECT_TRUE(shared.hasContexts());
  clock.set(505.0);
  shared.context(SharedCI::Space::srgb);  // a hit counts as use
  // Counted from the hit at 505 this is 5.1 seconds idle; counted from 500 it would be 10.1 and
  // the context would go. The trim at 515.1 is 10.1 after the hit.
  shared.trim(510.1);
  EXPECT_TRUE(shared.hasContexts());
  shared.trim(515.1);
  EXPECT_FALSE(shared.hasContexts());
  // A holder keeps its context; the next request makes a new one.
  EXPECT_TRUE(first);
  // first still holds the old context, so the new one cannot have the same address by chance.
  EXPECT_NE(shared.context(SharedCI::Space::srgb), first);
}

TEST(SharedCI, KeepsTheFirstQueue) {
  FakeMediaClock clock;
  SharedCI shared(false);
  auto early = shared.context(SharedCI::Space::srgb);
  EXPECT_EQ(early->queue(), nullptr);
  auto q1 = std::make_shared<TestQueue>();
  auto q2 = std::make_shared<TestQueue>();
  shared.setQueue(q1);
  shared.setQueue(q2);
  EXPECT_EQ(shared.context(SharedCI::Space::srgb), early);  // made before the queue, kept until dropped
  // 100 seconds ahead is past the idle limit, so the next context is made after the queue was set.
  shared.trim(MediaClock::now() + 100);
  EXPECT_EQ(shared.context(SharedCI::Space::linear)->queue(), q1);
}

TEST(SharedCI, DebugReportsEachNewContextOnce) {
  FakeMediaClock clock;
  std::vector<QByteArray> reports;
  SharedCI shared(true, [&](const QByteArray& text) { reports.push_back(text); });
  shared.context(SharedCI::Space::srgb);
  shared.context(SharedCI::Space::srgb);
  shared.context(SharedCI::Space::linear);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].startsWith("[ci] bağlam kuruldu (srgb):\n"));
  EXPECT_TRUE(reports[1].startsWith("[ci] bağlam kuruldu (linear):\n"));
  EXPECT_TRUE(reports[0].endsWith('\n'));
  EXPECT_LE(reports[0].count('\n'), 1 + 8);
  SharedCI quiet(false, [&](const QByteArray& text) { reports.push_back(text); });
  quiet.context(SharedCI::Space::srgb);
  EXPECT_EQ(reports.size(), 2u);
}

TEST(SharedCI, TheSwitchIsOnWhateverItsValue) {
  ::setenv("PELLAVO_CIDEBUG", "", 1);
  EXPECT_TRUE(SharedCI::environmentAsksForDebug());
  ::unsetenv("PELLAVO_CIDEBUG");
  EXPECT_FALSE(SharedCI::environmentAsksForDebug());
}

}  // namespace
}  // namespace pellavo
