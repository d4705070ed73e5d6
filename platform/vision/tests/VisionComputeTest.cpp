/*
 * Checks how visionComputePlan picks a backend and target pair and remembers it per key, using
 * made-up devices. Each test installs a counting query through setVisionDeviceQueryForTests, asks
 * for plans, then compares the plan or the number of times the query ran. The query is global
 * state, so it has to be installed before the first plan of a test, and the fixture takes it out
 * again afterwards.
 */
#include "platform/vision/VisionCompute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pellavo {
namespace {

struct CountedQuery {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::optional<VisionDevices> answer;
  VisionDeviceQuery query() {
    // Both captures are copies, so the query stays valid after this struct is gone while still
    // adding to the same counter. The answer is fixed here: set it before calling query().
    return [calls = calls, answer = answer] {
      ++*calls;
      return answer;
    };
  }
};

class VisionComputeTest : public ::testing::Test {
 protected:
  void TearDown() override { setVisionDeviceQueryForTests(nullptr); }
};

TEST_F(VisionComputeTest, EachKeyIsPlannedOnceEvenFromManyThreads) {
  CountedQuery q;
  q.answer = VisionDevices{};
  setVisionDeviceQueryForTests(q.query());
  std::vector<std::thread> threads;
  // 400 requests for one key, from threads that race for the first plan; the query may run for one
  // of them.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([] {
      for (int k = 0; k < 50; ++k) visionComputePlan("FaceMesh", false);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(*q.calls, 1);
  visionComputePlan("FaceMesh", true);
  visionComputePlan("HandLandmarks", false);
  // The flag and the name both belong to the key, so these two requests are new keys and raise the
  // count from 1 to 3.
  EXPECT_EQ(*q.calls, 3);
}

TEST_F(VisionComputeTest, PlansFollowTheDevicesAndTheFlag) {
  struct Case {
    std::optional<VisionDevices> devices;
    bool cpuFallback;
    VisionPlan expected;
  };
  // An OpenCL device wins whatever the flag says; the CPU pair needs a successful query, no such
  // device and the flag set.
  const VisionPlan none;
  const VisionPlan gpu{std::pair{int(cv::dnn::DNN_BACKEND_OPENCV), int(cv::dnn::DNN_TARGET_OPENCL)}};
  const VisionPlan cpu{std::pair{int(cv::dnn::DNN_BACKEND_OPENCV), int(cv::dnn::DNN_TARGET_CPU)}};
  const Case cases[] = {
      {VisionDevices{true}, false, gpu},  {VisionDevices{true}, true, gpu},
      {VisionDevices{false}, false, none}, {VisionDevices{false}, true, cpu},
      {std::nullopt, false, none},        {std::nullopt, true, none},  // a failed query pins nothing
  };
  for (const Case& c : cases) {
    CountedQuery q;
    q.answer = c.devices;
    // The cases reuse the key BlazeFace with different answers, so this also relies on a newly
    // installed query dropping the remembered plans.
    setVisionDeviceQueryForTests(q.query());
    EXPECT_EQ(visionComputePlan("BlazeFace", c.cpuFallback), c.expected);
  }
}

TEST_F(VisionComputeTest, TwoFlagsKeepTwoPlansAndAFailedQueryIsNotAskedAgain) {
  EXPECT_EQ(visionPlanKey("FaceMesh", true), "FaceMesh+cpu");
  EXPECT_EQ(visionPlanKey("FaceMesh", false), "FaceMesh");
  CountedQuery failing;
  setVisionDeviceQueryForTests(failing.query());
  EXPECT_EQ(visionComputePlan("FaceMesh", true), VisionPlan{});
  // The empty plan of the failed query is remembered like a real one, so the count below stays at
  // 1.
  EXPECT_EQ(visionComputePlan("FaceMesh", true), VisionPlan{});
  EXPECT_EQ(*failing.calls, 1);
  EXPECT_EQ(visionComputePlan("FaceMesh", false), VisionPlan{});
  EXPECT_EQ(*failing.calls, 2);
}

TEST_F(VisionComputeTest, PinningAnEmptyNetworkDoesNothingHarmful) {
  CountedQuery q;
  q.answer = VisionDevices{false};
  setVisionDeviceQueryForTests(q.query());
  cv::dnn::Net net;
  pinVisionCompute(net, "Empty", true);
  EXPECT_EQ(*q.calls, 1);
}

}  // namespace
}  // namespace pellavo
