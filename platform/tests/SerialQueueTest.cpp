#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <vector>

using namespace pellavo;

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

TEST(SerialQueue, TimersFireInDeadlineOrderAndCancel) {
  SerialQueue q("test-timers");
  std::vector<int> order;
  std::latch done(1);
  q.after(0.03, [&] { order.push_back(3); done.count_down(); });
  const auto cancelled = q.after(0.01, [&] { order.push_back(99); });
  q.after(0.02, [&] { order.push_back(2); });
  q.after(0.0, [&] { order.push_back(1); });
  q.cancel(cancelled);
  done.wait();
  EXPECT_EQ(q.sync([&] { return order; }), (std::vector<int>{1, 2, 3}));
}

TEST(SerialQueue, RepeatingTimerCanCancelItself) {
  SerialQueue q("test-every");
  std::atomic<int> runs{0};
  std::latch done(1);
  std::atomic<SerialQueue::TimerId> id{0};
  id = q.every(0.002, [&] {
    if (++runs == 5) {
      q.cancel(id);
      done.count_down();
    }
  });
  done.wait();
  q.sync([] {});
  EXPECT_EQ(runs.load(), 5);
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
