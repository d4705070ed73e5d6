#pragma once
// MediaPipe's short-range face detector (BlazeFace, 128 × 128 NHWC input,
// 896 anchors) on the CPU. Faces come back in picture coordinates normalised
// to 0..1 with the origin at the top left, strongest first, after overlapping
// boxes are merged.

#include "platform/vision/VisionNet.h"

#include <array>

namespace pellavo {

struct FaceBox {
  cv::Rect2f box;  // normalised, top-left origin
  // Right eye, left eye (as seen in the picture: the person's right eye is
  // on the picture's left), nose, mouth, right ear, left ear; normalised.
  std::array<cv::Point2f, 6> keypoints{};
  float score = 0;
};

class BlazeFace {
 public:
  static constexpr int kSide = 128;
  static constexpr int kAnchors = 896;

  explicit BlazeFace(QString file = VisionNet::modelPath(QStringLiteral("blazeface_128.onnx")));
  bool available() { return net_.available(); }
  // Faces of an RGB picture at or above `minScore`.
  std::vector<FaceBox> detect(const cv::Mat& rgb, float minScore = 0.5f);
  // The strongest raw score of the picture (sigmoid of the best anchor), for checks.
  float bestScore(const cv::Mat& rgb);

 private:
  struct Raw {
    std::vector<float> scores;      // kAnchors logits
    std::vector<float> regressors;  // kAnchors × 16
    Letterbox box;
  };
  std::optional<Raw> infer(const cv::Mat& rgb);
  VisionNet net_;
};

}  // namespace pellavo
