#pragma once
// MediaPipe's pose landmark network (lite): a 256 × 256 RGB picture of one
// person in, 33 body points with a visibility each and a pose flag out. The
// picture is letterboxed whole, which suits a camera framing one person; the
// points come back normalised to the picture, top-left origin.

#include "platform/vision/VisionNet.h"

#include <array>

namespace pellavo {

struct PosePoint {
  cv::Point2f at;          // normalised, top-left origin
  float visibility = 0;    // 0..1
};

struct PoseJoints {
  // Nose 0, … shoulders 11/12, elbows 13/14, wrists 15/16, hips 23/24,
  // knees 25/26, ankles 27/28 (odd: the person's left).
  std::array<PosePoint, 33> points{};
  float presence = 0;  // the pose flag, 0..1
};

class PoseLandmarks {
 public:
  static constexpr int kSide = 256;
  static constexpr int kPoints = 33;

  explicit PoseLandmarks(QString file = VisionNet::modelPath(QStringLiteral("pose_landmark_lite.onnx")));
  bool available() { return net_.available(); }
  // The pose of an RGB picture; none when the network is unavailable or failed.
  std::optional<PoseJoints> detect(const cv::Mat& rgb);

 private:
  VisionNet net_;
};

}  // namespace pellavo
