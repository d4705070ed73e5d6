#include "platform/vision/PoseLandmarks.h"

#include <opencv2/imgproc.hpp>

namespace pellavo {

PoseLandmarks::PoseLandmarks(QString file) : net_("PoseLandmarks", std::move(file)) {}

std::optional<PoseJoints> PoseLandmarks::detect(const cv::Mat& rgb) {
  if (rgb.empty() || !net_.available()) return std::nullopt;
  const Letterbox lb = letterbox(rgb, kSide);
  // out0: 33 × (x, y, z, visibility, presence) in input pixels, the last two
  // as logits; out1: the pose flag.
  const std::vector<cv::Mat> outs = net_.run(blobFromRgb(lb.image), 2);
  if (outs.size() != 2 || outs[0].total() < size_t(kPoints) * 5 || outs[1].total() < 1) return std::nullopt;
  const float* p = outs[0].ptr<float>();
  PoseJoints pose;
  for (int i = 0; i < kPoints; ++i) {
    const float* q = p + i * 5;
    pose.points[size_t(i)].at = cv::Point2f(float((q[0] - lb.offsetX) / lb.scale / rgb.cols),
                                            float((q[1] - lb.offsetY) / lb.scale / rgb.rows));
    pose.points[size_t(i)].visibility = sigmoid(std::clamp(q[3], -100.0f, 100.0f));
  }
  const float flag = *outs[1].ptr<float>();
  // The flag comes out as a probability; a logit would lie outside 0..1.
  pose.presence = flag >= 0 && flag <= 1 ? flag : sigmoid(std::clamp(flag, -100.0f, 100.0f));
  return pose;
}

}  // namespace pellavo
