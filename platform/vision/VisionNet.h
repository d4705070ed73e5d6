#pragma once
// One converted network read with OpenCV's DNN module from the studio's model
// folder (share/pellavo/models) or a given file. It is read on first use; a
// missing or unreadable file makes it say "unavailable" once in the log, and
// every later call answers empty. A network belongs to one thread at a time:
// each user thread keeps its own.

#include <opencv2/core.hpp>
#include <opencv2/dnn/dnn.hpp>

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace pellavo {

class PixelBuffer;

class VisionNet {
 public:
  // `kind` names the network in the log and in compute pinning.
  VisionNet(std::string kind, QString file, bool cpuFallback = false);

  // The folder of the converted models: PELLAVO_MODELS when set, else
  // models/ in the resources.
  static QString modelFolder();
  static QString modelPath(const QString& file);

  const std::string& kind() const { return kind_; }
  const QString& file() const { return file_; }
  // Reads the network when not yet tried; false when it is unavailable.
  bool available();
  // The outputs named out0, out1, ... for a blob; empty when unavailable or
  // when the run failed.
  std::vector<cv::Mat> run(const cv::Mat& blob, int outputs);
  std::vector<cv::Mat> run(const cv::Mat& blob, const std::vector<std::string>& outputs);

 private:
  std::string kind_;
  QString file_;
  bool cpuFallback_;
  bool tried_ = false;
  bool loaded_ = false;
  bool runFailureLogged_ = false;
  cv::dnn::Net net_;
};

// The picture as 8-bit RGB (a copy), for BGRA and 4:2:0 buffers.
cv::Mat rgbFromBuffer(const PixelBuffer& buffer);

// A square input of side `side` for a network: the picture scaled to fit and
// centred on black. `scale` and the offsets map input pixels back:
// picture = (input - offset) / scale.
struct Letterbox {
  cv::Mat image;
  double scale = 1, offsetX = 0, offsetY = 0;
};
Letterbox letterbox(const cv::Mat& rgb, int side);

// An NCHW float blob of an RGB picture already at the network's size, values 0..1.
cv::Mat blobFromRgb(const cv::Mat& rgb);

inline float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

}  // namespace pellavo
