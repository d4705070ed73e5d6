#pragma once
// MediaPipe's selfie segmentation: the general network (256 × 256) or the
// landscape one (256 × 144). A mask of the person at the picture's size, one
// 8-bit component, 255 = person; empty when the network is unavailable.

#include "platform/vision/VisionNet.h"

namespace pellavo {

class PersonSegmenter {
 public:
  enum class Shape { general, landscape };
  explicit PersonSegmenter(Shape shape = Shape::general, QString file = {});
  // Whether the network's file is in the model folder (read or not).
  static bool installed(Shape shape);
  bool available() { return net_.available(); }
  cv::Size inputSize() const;
  cv::Mat mask(const cv::Mat& rgb);

 private:
  Shape shape_;
  VisionNet net_;
};

}  // namespace pellavo
