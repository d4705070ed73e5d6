#include "platform/SerialQueue.h"

#include <sys/resource.h>
#include <unistd.h>

#include "platform/MediaClock.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <vector>

using namespace pellavo;

// A queue's thread sits its priority's steps below the thread that made the
// queue, and the maker stays where it was.
TEST(SerialQueue, ThreadRunsAtItsPriority) {
  const auto niceness = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
  const int own = niceness();
  const std::pair<QueuePriority, int> cases[] = {{QueuePriority::userInteractive, 0},
                                                 {QueuePriority::userInitiated, 5},
                                                 {QueuePriority::utility, 10},
                                                 {QueuePriority::background, 19}};
  for (const auto& [priority, steps] : cases) {
    SerialQueue q("test-priority", priority);
    EXPECT_EQ(q.sync(niceness), std::min(own + steps, 19)) << steps;
  }
  EXPECT_EQ(niceness(), own);
}

TEST(SerialQueue, RunsInOrderOnOneThread) {
  SerialQueue q("test-order");
  std::vector<int> seen;
  std::thread::id worker;
  for (int i = 0; i < 100; ++i)
    q.async([&, i] {
      if (i == 0) worker = std::this_thread::get_id();
      EXPECT_EQ(worker, std::this_thread::get_id());
      seen.push_back(i);
    });
  EXPECT_EQ(q.sync([&] { return static_cast<int>(seen.size()); }), 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, SyncFromInsideRunsInline) {
  SerialQueue q("test-inline");
  const int v = q.sync([&] { return q.sync([] { return 42; }); });
  EXPECT_EQ(v, 42);
}

TEST(SerialQueue, TimersFollowTheFakeClockInDeadlineOrderAndCancel) {
  FakeMediaClock clock;
  SerialQueue q("test-timers");
  std::vector<int> order;  // queue only
  q.after(0.03, [&] { order.push_back(3); });
  const auto cancelled = q.after(0.01, [&] { order.push_back(99); });
  q.after(0.02, [&] { order.push_back(2); });
  q.after(0.0, [&] { order.push_back(1); });
  q.cancel(cancelled);
  // A sync after the clock moved returns once every timer that fell due has run.
  struct Step {
    double advance;
    std::vector<int> ran;
  } steps[] = {
      {0.0, {1}},
      {0.015, {1}},
      {0.01, {1, 2}},
      {0.004, {1, 2}},
      {0.002, {1, 2, 3}},
      {10.0, {1, 2, 3}},
  };
  for (const auto& s : steps) {
    clock.advance(s.advance);
    EXPECT_EQ(q.sync([&] { return order; }), s.ran) << "after +" << s.advance;
  }
}

TEST(SerialQueue, RepeatingTimerSkipsMissedDeadlinesAndCancelsItself) {
  FakeMediaClock clock;
  SerialQueue q("test-every");
  int runs = 0;  // queue only
  SerialQueue::TimerId id = 0;
  id = q.every(0.1, [&] {
    if (++runs == 3) q.cancel(id);
  });
  const auto runsAfter = [&](double advance) {
    clock.advance(advance);
    return q.sync([&] { return runs; });
  };
  // Deadlines at 0.1, 0.2, …; each step lands a millisecond off one, as
  // float sums of seconds do not hit a deadline exactly.
  EXPECT_EQ(runsAfter(0.05), 0);
  EXPECT_EQ(runsAfter(0.051), 1);  // 0.101
  EXPECT_EQ(runsAfter(0.35), 2);   // 0.451: one run for the deadlines at 0.2, 0.3 and 0.4
  EXPECT_EQ(runsAfter(0.048), 2);  // 0.499: the next deadline stays at 0.5, not 0.551
  EXPECT_EQ(runsAfter(0.002), 3);
  EXPECT_EQ(runsAfter(1.0), 3);  // cancelled from inside
}

TEST(SerialQueue, DueTimerRunsBeforeLaterWorkButAfterEarlierWork) {
  FakeMediaClock clock;
  SerialQueue q("test-fair");
  std::vector<char> order;  // queue only
  std::latch release(1);
  q.after(1.0, [&] { order.push_back('T'); });
  q.async([&] { release.wait(); });
  q.async([&] { order.push_back('A'); });
  clock.advance(1.0);
  q.async([&] { order.push_back('B'); });
  release.count_down();
  EXPECT_EQ(q.sync([&] { return order; }), (std::vector<char>{'A', 'T', 'B'}));
}

TEST(SerialQueue, TimerSetBeforeAFakeClockKeepsItsRemainingTime) {
  SerialQueue q("test-switch");
  std::atomic<bool> ran{false};
  q.after(0.5, [&] { ran = true; });  // on the real clock
  FakeMediaClock clock(5.0);
  clock.advance(0.4);
  q.sync([] {});
  EXPECT_FALSE(ran.load());
  clock.advance(0.2);
  q.sync([] {});
  EXPECT_TRUE(ran.load());
}

TEST(SerialQueue, TimersRunOnTheRealClock) {
  SerialQueue q("test-real");
  std::atomic<int> runs{0};
  q.after(0.01, [&] { ++runs; });
  const auto id = q.every(0.002, [&] { ++runs; });
  EXPECT_TRUE(test::waitUntil([&] { return runs.load() >= 5; }));
  q.cancel(id);
}

TEST(SerialQueue, DestroyedFromItsOwnWork) {
  auto* q = new SerialQueue("test-self");
  std::latch done(1);
  std::atomic<int> after{0};
  q->async([&] {
    delete q;  // the work that owns the queue ends it from inside
    after = 1;
    done.count_down();
  });
  done.wait();
  EXPECT_EQ(after.load(), 1);
}
