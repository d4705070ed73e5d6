#pragma once
// MediaPipe's face-landmark network: a 192 × 192 RGB crop of a face in, 468
// points (x, y in crop pixels, z in the same scale) and a face flag out.

#include "platform/vision/VisionNet.h"

namespace pellavo {

class FaceMeshNet {
 public:
  static constexpr int kSide = 192;
  static constexpr int kPoints = 468;

  struct Output {
    std::vector<cv::Point3f> points;  // kPoints, crop pixels, y downward
    float presence = 0;               // the face flag, 0..1
  };

  explicit FaceMeshNet(QString file = VisionNet::modelPath(QStringLiteral("FaceLandmarks.onnx")));
  bool available() { return net_.available(); }
  // `crop` is RGB at kSide × kSide; none when the network is unavailable or failed.
  std::optional<Output> run(const cv::Mat& crop);

 private:
  VisionNet net_;
};

// The centre of the eye contour around the given corner points (33/133 for
// one eye, 263/362 for the other): the mean of the contour's points.
cv::Point3f eyeContourCentre(const std::vector<cv::Point3f>& points, bool firstEye);
// The contour indices of the mesh's eyes and lips.
const std::vector<int>& meshEyeContour(bool firstEye);
const std::vector<int>& meshOuterLips();
const std::vector<int>& meshInnerLips();

}  // namespace pellavo
