/*
 * Stretches an RGB picture to the network's fixed input, runs it, and scales the returned
 * probabilities back up as an 8-bit mask. An empty picture, a failed run or an output of another
 * size gives an empty matrix.
 */
#include "platform/vision/PersonSegmenter.h"

#include <opencv2/imgproc.hpp>

#include <QFileInfo>

namespace pellavo {

namespace {
QString defaultFile(PersonSegmenter::Shape shape) {
  return VisionNet::modelPath(shape == PersonSegmenter::Shape::general ? QStringLiteral("selfie_segmentation.onnx")
                                                                       : QStringLiteral("selfie_segmentation_landscape.onnx"));
}
}  // namespace

PersonSegmenter::PersonSegmenter(Shape shape, QString file)
    : shape_(shape), net_("PersonSegmenter", file.isEmpty() ? defaultFile(shape) : std::move(file)) {}

bool PersonSegmenter::installed(Shape shape) { return QFileInfo(defaultFile(shape)).isFile(); }

cv::Size PersonSegmenter::inputSize() const {
  return shape_ == Shape::general ? cv::Size(256, 256) : cv::Size(256, 144);
}

cv::Mat PersonSegmenter::mask(const cv::Mat& rgb) {
  if (rgb.empty()) return {};
  const cv::Size size = inputSize();
  cv::Mat input;
  // The aspect ratio is not kept, so the mask fits back with a plain resize and no offsets.
  cv::resize(rgb, input, size, 0, 0, cv::INTER_AREA);
  const std::vector<cv::Mat> outs = net_.run(blobFromRgb(input), 1);
  // The header below views the output's memory without copying, so its element count must match:
  // 256 × 144 needs 36864 floats.
  if (outs.size() != 1 || outs[0].total() != size_t(size.area())) return {};
  const cv::Mat prob(size, CV_32F, const_cast<float*>(outs[0].ptr<float>()));
  cv::Mat small, full;
  prob.convertTo(small, CV_8U, 255.0);
  cv::resize(small, full, rgb.size(), 0, 0, cv::INTER_LINEAR);
  return full;
}

}  // namespace pellavo
