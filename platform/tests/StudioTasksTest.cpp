#include "platform/StudioTasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pellavo {
namespace {

// A task that only ends once its token is cancelled stands for an agent search
// waiting on its child: the quit must cancel it and then find the pool empty.
TEST(StudioTasks, QuitCancelsEveryTokenAndWaitsForThePool) {
  StudioTasks tasks;
  TaskTokenPtr token = tasks.token();
  int stops = 0;
  token->onCancel([&stops] { ++stops; });
  QFuture<bool> future = tasks.run(token, [] {
    while (!StudioTasks::currentCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return StudioTasks::currentTask() != nullptr;
  });
  EXPECT_TRUE(tasks.quit(10));
  EXPECT_TRUE(token->cancelled());
  EXPECT_TRUE(future.isFinished());
  EXPECT_TRUE(future.result());
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(tasks.lifetime()->cancelled());
  // After the quit nothing new may start: a late token is born cancelled, and
  // a stop action registered on it runs at once.
  TaskTokenPtr late = tasks.token();
  EXPECT_TRUE(late->cancelled());
  late->onCancel([&stops] { ++stops; });
  EXPECT_EQ(stops, 2);
}

TEST(StudioTasks, AForgottenStopDoesNotRunAndAHoldKeepsTheQuitWaiting) {
  StudioTasks tasks;
  TaskTokenPtr token = tasks.token();
  bool ran = false;
  token->forget(token->onCancel([&ran] { ran = true; }));
  std::shared_ptr<void> held = tasks.hold();
  std::thread releaser([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held.reset();
  });
  EXPECT_TRUE(tasks.quit(10));
  releaser.join();
  EXPECT_FALSE(ran);
  // A hold never released ends the wait at its limit with false.
  StudioTasks other;
  std::shared_ptr<void> stuck = other.hold();
  EXPECT_FALSE(other.quit(0.05));
}

}  // namespace
}  // namespace pellavo
