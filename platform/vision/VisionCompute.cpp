#include "platform/vision/VisionCompute.h"

#include <opencv2/core/ocl.hpp>

#include <map>
#include <mutex>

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

}  // namespace pellavo
