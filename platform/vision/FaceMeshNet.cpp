/*
 * Runs the landmark network on a face crop of fixed size and unpacks its two outputs into points
 * and a presence value. The contour lists below index into those points, and eyeContourCentre()
 * averages one of them.
 */
#include "platform/vision/FaceMeshNet.h"

namespace pellavo {

FaceMeshNet::FaceMeshNet(QString file) : net_("FaceMesh", std::move(file)) {}

std::optional<FaceMeshNet::Output> FaceMeshNet::run(const cv::Mat& crop) {
  if (crop.rows != kSide || crop.cols != kSide || crop.type() != CV_8UC3) return std::nullopt;
  const std::vector<cv::Mat> outs = net_.run(blobFromRgb(crop), 2);
  // The points must come first and the flag second. Longer outputs are accepted, and values past
  // 468 · 3 = 1404 are ignored.
  if (outs.size() != 2 || outs[0].total() < size_t(kPoints) * 3 || outs[1].total() < 1) return std::nullopt;
  Output out;
  const float* p = outs[0].ptr<float>();
  out.points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) out.points.emplace_back(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
  // The flag arrives as a logit; the clamp keeps the exponent in a range that float can handle.
  out.presence = sigmoid(std::clamp(outs[1].ptr<float>()[0], -100.0f, 100.0f));
  return out;
}

// Contours of the published face mesh topology.
const std::vector<int>& meshEyeContour(bool firstEye) {
  static const std::vector<int> first{33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246};
  static const std::vector<int> second{263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466};
  return firstEye ? first : second;
}

const std::vector<int>& meshOuterLips() {
  static const std::vector<int> lips{61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291,
                                     409, 270, 269, 267, 0, 37, 39, 40, 185};
  return lips;
}

const std::vector<int>& meshInnerLips() {
  static const std::vector<int> lips{78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308,
                                     415, 310, 311, 312, 13, 82, 81, 80, 191};
  return lips;
}

cv::Point3f eyeContourCentre(const std::vector<cv::Point3f>& points, bool firstEye) {
  cv::Point3f sum(0, 0, 0);
  int n = 0;
  // Indices beyond a short point list are skipped, and the mean is taken over those that remain.
  // With none left the result is the origin.
  for (int i : meshEyeContour(firstEye))
    if (size_t(i) < points.size()) {
      sum += points[size_t(i)];
      ++n;
    }
  return n ? sum / float(n) : sum;
}

}  // namespace pellavo
