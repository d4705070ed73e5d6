#include "audio/realtime/RtSlot.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace pellavo {
namespace {

// Counts live instances, so a test sees exactly when the slot frees a value.
struct Counted {
  explicit Counted(int v, int* live) : value(v), live(live) { ++*live; }
  Counted(Counted&& o) noexcept : value(o.value), live(o.live) { ++*live; }
  ~Counted() { --*live; }
  int value;
  int* live;
};

TEST(RtSlot, ReplacedValuesWaitForTheReadThatHoldsThem) {
  int live = 0;
  {
    RtSlot<Counted> slot;
    EXPECT_FALSE(slot.read());
    slot.set(Counted{1, &live});
    EXPECT_EQ(live, 1);  // no read in progress: nothing waits

    std::optional<RtSlot<Counted>::Read> held(slot.read());
    ASSERT_TRUE(*held);
    EXPECT_EQ((*held)->value, 1);
    slot.set(Counted{2, &live});
    slot.set(Counted{3, &live});
    slot.clear();
    EXPECT_EQ(slot.retiredCount(), 3u);
    EXPECT_EQ(live, 3);
    EXPECT_EQ((*held)->value, 1);  // still readable
    EXPECT_FALSE(slot.read());     // a new read sees the latest state

    held.reset();
    EXPECT_EQ(live, 3);  // the reader never frees anything
    slot.reclaim();
    EXPECT_EQ(slot.retiredCount(), 0u);
    EXPECT_EQ(live, 0);

    slot.set(Counted{4, &live});
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);  // the current value goes with the slot
}

}  // namespace
}  // namespace pellavo
