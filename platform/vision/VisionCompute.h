#pragma once
// Chooses where each kind of vision network runs, once per kind and flag for
// the life of the process. The trackers call pinVisionCompute on their own
// network before they use it and rely on nothing else: it never fails.
//
// The rule: with an OpenCL GPU the network runs there (OpenCV's own backend,
// OpenCL target); without one, a caller that asked for the CPU fallback gets
// the CPU explicitly, any other keeps OpenCV's default. The device query is
// asked once per plan key; a failed query caches an empty plan.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <opencv2/dnn/dnn.hpp>

namespace pellavo {

// The pinned backend and target (cv::dnn enum values); empty: nothing pinned.
struct VisionPlan {
  std::optional<std::pair<int, int>> backendAndTarget;
  bool operator==(const VisionPlan&) const = default;
};

// What the device query reports; none when the query failed.
struct VisionDevices {
  bool openclGpu = false;
};
using VisionDeviceQuery = std::function<std::optional<VisionDevices>()>;

// The key of a kind's plan: the kind name, then "+cpu" with the fallback.
std::string visionPlanKey(std::string_view kind, bool cpuFallback);

// The plan of the key, computed on first use from the device query.
VisionPlan visionComputePlan(std::string_view kind, bool cpuFallback);

// Sets the plan of (kind, cpuFallback) on the network.
void pinVisionCompute(cv::dnn::Net& net, std::string_view kind, bool cpuFallback);

// OpenCV's worker threads serve the analyses (segmentation, recognition,
// tracking) at the analyses' priority, below the drawing, which has band
// workers of its own. A worker keeps the priority of the thread that started
// it, so they are started here, once, from a thread at that priority: call it
// before anything else runs OpenCV's parallel loops.
void startAnalysisWorkers();

// Tests: replaces the device query and forgets every plan (null: the real query).
void setVisionDeviceQueryForTests(VisionDeviceQuery query);

}  // namespace pellavo
