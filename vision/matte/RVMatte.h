#pragma once
// The recurrent video matting network: a soft alpha with fine edges that
// stays steady from picture to picture through its recurrent memory. It is
// not part of the studio: the model store serves it (bundled, or downloaded
// from "models.base"); until it is ready, level best uses the platform
// segmentation. Each worker keeps its own state and follows the person with
// a 16:9 region of interest, so the person stays large in the 1280 × 720
// input; PELLAVO_NOROI (any value) switches the region off.
//
// The network runs with OpenCV's DNN module: input "src" 1×3×720×1280 float
// RGB 0…1 and the four recurrent inputs r1i…r4i; outputs "pha", "fgr" and
// r1o…r4o. OpenCV cannot leave an input out, so the first picture after a
// reset carries zero tensors of the recurrent shapes.

#include "platform/picture/Geometry.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/vision/ModelStore.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn/dnn.hpp>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pellavo::matte {

constexpr int kRvmWidth = 1280;
constexpr int kRvmHeight = 720;

struct RVState {
  std::map<std::string, cv::Mat> memory;  // under the recurrent input names r1i…r4i
  RectF region{0, 0, 1, 1};
  int frameWidth = 0, frameHeight = 0;
  std::optional<double> missingSince;
  int resets = 0;
  // Predictions sent with the recurrent inputs taken from memory (tests).
  int carried = 0;
};

struct RVOutput {
  PixelBufferRef alpha;  // 1280 × 720, grey BGRA, 255 = person
  RectF region;
};

// One loaded network; predictions of several workers may run at once.
class RVModel {
 public:
  explicit RVModel(cv::dnn::Net net) : net_(std::move(net)) {}
  // Runs the net; false with `error` set on failure.
  bool predict(const cv::Mat& src, const std::map<std::string, cv::Mat>& recurrent, cv::Mat& pha,
               std::map<std::string, cv::Mat>& recurrentOut, std::string& error);

 private:
  std::mutex lock_;  // one OpenCV net serves one call at a time
  cv::dnn::Net net_;
};

class RVMatte {
 public:
  // Process-wide: a loaded vision network, since the network is loaded once whichever matte worker runs it.
  static RVMatte& shared();
  RVMatte();

  // The model record served by `models`, with the digest it reads ("models.RVM.sha256").
  static ModelRecord record(const ModelStore& models);
  // The shapes of the recurrent inputs r1i…r4i fed as zeros after a reset.
  static std::array<std::array<int, 4>, 4> recurrentShapes();

  // The loaded model, or none; starts the load (or the store's download).
  std::shared_ptr<RVModel> readyModel();
  // One picture through the model with the worker's state.
  std::optional<RVOutput> run(const PixelBufferRef& picture, RVState& state, RVModel& model);

  static RectF fullRegion(int width, int height);
  static RectF personRegion(int width, int height, const RectF& box, const RectF& full);
  // Follows the person in the alpha just computed (1280 × 720, one byte per pixel).
  void track(const cv::Mat& alpha, RVState& state, int width, int height, const RectF& full);

  bool roiEnabled() const { return roi_.load(); }
  void setRoiEnabled(bool on) { roi_.store(on); }
  bool unavailable();
  // Tests and the lab: the model file to load instead of the store's.
  void setModelFileForTests(const QString& file);

 private:
  void load();

  std::mutex lock_;
  std::shared_ptr<RVModel> model_;
  bool loading_ = false;
  bool unavailable_ = false;
  QString testFile_;
  std::atomic<bool> roi_{true};
};

}  // namespace pellavo::matte
