#include "platform/vision/VisionCompute.h"

#include "platform/SerialQueue.h"

#include <opencv2/core/ocl.hpp>
#include <opencv2/core/utility.hpp>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace pellavo {
namespace {

std::optional<VisionDevices> askOpenCv() {
  try {
    VisionDevices devices;
    if (cv::ocl::haveOpenCL()) {
      std::vector<cv::ocl::PlatformInfo> platforms;
      cv::ocl::getPlatfomsInfo(platforms);
      for (const auto& platform : platforms)
        for (int i = 0; i < platform.deviceNumber(); ++i) {
          cv::ocl::Device device;
          platform.getDevice(device, i);
          if (device.type() & cv::ocl::Device::TYPE_GPU) devices.openclGpu = true;
        }
    }
    return devices;
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
}

struct Plans {
  std::mutex lock;
  std::map<std::string, VisionPlan> table;
  VisionDeviceQuery query;
};

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
Plans& plans() {
  static Plans* p = new Plans;  // read by tracker threads until exit
  return *p;
}

VisionPlan makePlan(const std::optional<VisionDevices>& devices, bool cpuFallback) {
  VisionPlan plan;
  if (!devices) return plan;
  if (devices->openclGpu)
    plan.backendAndTarget = {cv::dnn::DNN_BACKEND_OPENCV, cv::dnn::DNN_TARGET_OPENCL};
  else if (cpuFallback)
    plan.backendAndTarget = {cv::dnn::DNN_BACKEND_OPENCV, cv::dnn::DNN_TARGET_CPU};
  return plan;
}

}  // namespace

std::string visionPlanKey(std::string_view kind, bool cpuFallback) {
  std::string key(kind);
  if (cpuFallback) key += "+cpu";
  return key;
}

VisionPlan visionComputePlan(std::string_view kind, bool cpuFallback) {
  Plans& p = plans();
  const std::string key = visionPlanKey(kind, cpuFallback);
  std::lock_guard guard(p.lock);
  auto it = p.table.find(key);
  if (it != p.table.end()) return it->second;
  std::optional<VisionDevices> devices;
  try {
    devices = p.query ? p.query() : askOpenCv();
  } catch (...) {
    devices.reset();
  }
  const VisionPlan plan = makePlan(devices, cpuFallback);
  p.table.emplace(key, plan);
  return plan;
}

void pinVisionCompute(cv::dnn::Net& net, std::string_view kind, bool cpuFallback) {
  const VisionPlan plan = visionComputePlan(kind, cpuFallback);
  if (!plan.backendAndTarget) return;
  try {
    net.setPreferableBackend(plan.backendAndTarget->first);
    net.setPreferableTarget(plan.backendAndTarget->second);
  } catch (const cv::Exception&) {
    // An empty network takes no settings; it answers nothing anyway.
  }
}

void setVisionDeviceQueryForTests(VisionDeviceQuery query) {
  Plans& p = plans();
  std::lock_guard guard(p.lock);
  p.query = std::move(query);
  p.table.clear();
}

void startAnalysisWorkers() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::thread([] {
      lowerThreadPriority(QueuePriority::userInitiated);
      // Stripes that wait for one another until every worker has taken one,
      // so that all of them start now, from this thread. The wait is
      // bounded: a pool that brings fewer threads is started all the same.
      const int wanted = std::max(1, cv::getNumThreads());
      std::mutex lock;
      std::condition_variable joined;
      std::set<std::thread::id> threads;
      bool waited = false;  // once: the stripes after it do not wait again
      cv::parallel_for_(cv::Range(0, 4 * wanted), [&](const cv::Range&) {
        std::unique_lock guard(lock);
        threads.insert(std::this_thread::get_id());
        joined.notify_all();
        joined.wait_for(guard, std::chrono::milliseconds(200),
                        [&] { return waited || static_cast<int>(threads.size()) >= wanted; });
        waited = true;
        joined.notify_all();
      }, 4 * wanted);
    }).join();
  });
}

}  // namespace pellavo
