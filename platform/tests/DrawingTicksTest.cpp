#include "platform/DrawingTicks.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

using namespace pellavo;

namespace {

// What a job saw when it ran: whether the drawing's tick had ended yet, and
// the wait its queue counted for it.
struct Ran {
  std::atomic<bool> done{false};
  std::atomic<bool> duringTick{false};
  std::atomic<double> yielded{-1};
};

void queueJob(SerialQueue& q, const std::atomic<bool>& tickOpen, Ran& ran) {
  q.async([&] {
    ran.duringTick = tickOpen.load();
    ran.yielded = SerialQueue::yieldedBeforeThisWork();
    ran.done = true;
  });
}

}  // namespace

// The clock stands still throughout, so a job that waits can only go on once
// the tick ends: one that ran while the tick was open did not wait.
TEST(DrawingTicks, AJobWaitsForTheTickOnlyWhileTheDrawingMissedASlotInTheLastFiveSeconds) {
  struct Case {
    const char* name;
    QueuePriority priority;
    std::vector<std::pair<double, int64_t>> history;  // (seconds before the job, missed slots) of ended ticks
    bool waits;
  } cases[] = {
      {"never missed", QueuePriority::userInitiated, {}, false},
      {"kept every slot", QueuePriority::userInitiated, {{3, 0}, {2, 0}, {0.1, 0}}, false},
      {"missed just now", QueuePriority::userInitiated, {{0.05, 1}}, true},
      {"missed 4.9 s ago, kept since", QueuePriority::userInitiated, {{4.9, 2}, {3, 0}, {0.1, 0}}, true},
      {"missed 5.1 s ago, kept since", QueuePriority::userInitiated, {{5.1, 3}, {3, 0}, {0.1, 0}}, false},
      {"a later miss holds it armed", QueuePriority::userInitiated, {{8, 1}, {4, 1}, {0.1, 0}}, true},
      {"the drawing's own tier", QueuePriority::userInteractive, {{0.05, 1}}, false},
      {"utility analyses", QueuePriority::utility, {{0.05, 1}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMediaClock clock;
    DrawingTicks ticks;
    SerialQueue q("test-yield", c.priority, &ticks);
    const double jobAt = clock.now() + 10;
    for (const auto& [before, missed] : c.history) {
      clock.set(jobAt - before);
      ticks.began();
      ticks.ended(missed);
    }
    clock.set(jobAt);
    std::atomic<bool> tickOpen{true};
    ticks.began();
    Ran ran;
    queueJob(q, tickOpen, ran);
    if (c.waits) {
      ASSERT_TRUE(test::waitUntil([&] { return ticks.yields().waitingNow == 1; }));
      clock.advance(0.012);
      tickOpen = false;
      ticks.ended(0);
      ASSERT_TRUE(test::waitUntil([&] { return ran.done.load(); }));
      EXPECT_FALSE(ran.duringTick);
      // The wait is the job's own time, as it is counted.
      EXPECT_NEAR(ran.yielded, 0.012, 1e-9);
      EXPECT_EQ(ticks.yields().jobs, 1);
    } else {
      ASSERT_TRUE(test::waitUntil([&] { return ran.done.load(); }));
      EXPECT_TRUE(ran.duringTick);
      EXPECT_EQ(ran.yielded, 0);
      tickOpen = false;
      ticks.ended(0);
    }
  }
}

// A tick that never ends holds an armed job 40 ms, no longer; the next job
// waits again, and the queue's timers yield as its jobs do.
TEST(DrawingTicks, TheWaitEndsAfterFortyMillisecondsOfAnEndlessTick) {
  FakeMediaClock clock;
  DrawingTicks ticks;
  SerialQueue q("test-bound", QueuePriority::userInitiated, &ticks);
  ticks.began();
  ticks.ended(1);
  std::atomic<bool> tickOpen{true};
  ticks.began();
  Ran first;
  queueJob(q, tickOpen, first);
  ASSERT_TRUE(test::waitUntil([&] { return ticks.yields().waitingNow == 1; }));
  clock.advance(0.030);
  clock.advance(0.015);
  ASSERT_TRUE(test::waitUntil([&] { return first.done.load(); }));
  EXPECT_TRUE(first.duringTick);
  EXPECT_GE(first.yielded, DrawingTicks::kLongestWait);
  EXPECT_NEAR(first.yielded, 0.045, 1e-9);

  std::atomic<double> timerYielded{-1};
  q.after(0, [&] { timerYielded = SerialQueue::yieldedBeforeThisWork(); });
  ASSERT_TRUE(test::waitUntil([&] { return ticks.yields().waitingNow == 1; }));
  clock.advance(0.041);
  ASSERT_TRUE(test::waitUntil([&] { return timerYielded.load() >= 0; }));
  EXPECT_NEAR(timerYielded, 0.041, 1e-9);
  EXPECT_EQ(ticks.yields().jobs, 2);
  tickOpen = false;
  ticks.ended(0);
}

// Whoever calls sync waits for the answer, and that may be the drawing itself.
TEST(DrawingTicks, SyncWorkNeverWaitsForTheTick) {
  FakeMediaClock clock;
  DrawingTicks ticks;
  SerialQueue q("test-sync", QueuePriority::userInitiated, &ticks);
  ticks.began();
  ticks.ended(4);
  ticks.began();
  EXPECT_EQ(q.sync([] { return SerialQueue::yieldedBeforeThisWork(); }), 0);
  EXPECT_EQ(ticks.yields().jobs, 0);
  ticks.ended(0);
}
