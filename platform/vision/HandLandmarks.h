#pragma once
// Up to two hands through MediaPipe's lite networks: the palm detector runs
// only when fewer hands are tracked than asked for, the landmark network (21
// joints and a presence value) on a rotated crop around each tracked hand,
// whose joints give the crop of the next picture. One tracker per stream of
// pictures; the joints come back normalised to the picture, top-left origin.

#include "platform/vision/VisionNet.h"

#include <array>

namespace pellavo {

struct HandJoints {
  std::array<cv::Point2f, 21> joints{};  // wrist 0, thumb tip 4, index tip 8, middle base 9, ...
  float presence = 0;
};

// A rotated square of the picture in pixels; `angle` turns the crop's up
// direction onto the hand's (radians, y downward).
struct HandRegion {
  cv::Point2f center;
  float size = 0;
  float angle = 0;
};

class HandLandmarks {
 public:
  static constexpr int kPalmSide = 192;
  static constexpr int kHandSide = 224;

  explicit HandLandmarks(QString palmFile = VisionNet::modelPath(QStringLiteral("palm_detection_lite.onnx")),
                         QString handFile = VisionNet::modelPath(QStringLiteral("hand_landmark_lite.onnx")));
  bool available() { return palm_.available() && hand_.available(); }

  // The hands of the next picture of the stream, at most `maxHands`.
  std::vector<HandJoints> track(const cv::Mat& rgb, int maxHands = 2);
  // Forgets the tracked hands.
  void reset() { tracked_.clear(); }

  // The regions of palms found in a picture.
  std::vector<HandRegion> palms(const cv::Mat& rgb, float minScore = 0.5f);
  // The joints in one region; presence 0 when the network gave nothing.
  HandJoints joints(const cv::Mat& rgb, const HandRegion& region);
  // The region of the next picture from a hand's joints (picture pixels).
  static HandRegion regionFromJoints(const std::array<cv::Point2f, 21>& pixels);

 private:
  VisionNet palm_, hand_;
  std::vector<HandRegion> tracked_;
};

// The rotated crop of `region` at side × side (black outside the picture), and
// the map from crop pixels back to the picture.
cv::Mat cropRegion(const cv::Mat& rgb, cv::Point2f center, float size, float angle, int side, cv::Matx23f* back = nullptr);

}  // namespace pellavo
