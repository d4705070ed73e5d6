/*
 * Loads an ONNX network on first use, pins it to a device and runs it, turning OpenCV's exceptions
 * into log lines and empty results. The free functions prepare its input: a pixel buffer becomes
 * RGB, is letterboxed if the network wants a square, and then becomes a float blob. A network
 * object keeps its load state between calls without a lock.
 */
#include "platform/vision/VisionNet.h"

#include "platform/picture/PixelBuffer.h"
#include "platform/vision/VisionCompute.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QDir>
#include <QFile>

#include <opencv2/imgproc.hpp>

namespace pellavo {

VisionNet::VisionNet(std::string kind, QString file, bool cpuFallback)
    : kind_(std::move(kind)), file_(std::move(file)), cpuFallback_(cpuFallback) {}

QString VisionNet::modelFolder() {
  const QByteArray own = qgetenv("PELLAVO_MODELS");
  if (!own.isEmpty()) return QString::fromLocal8Bit(own);
  return QDir(Paths::resourcesDir()).filePath(QStringLiteral("models"));
}

QString VisionNet::modelPath(const QString& file) { return QDir(modelFolder()).filePath(file); }

bool VisionNet::available() {
  if (tried_) return loaded_;
  // Set before the read, so a failed file is neither read nor logged again; a file that appears
  // later needs a new object.
  tried_ = true;
  QString why;
  if (!QFile::exists(file_)) {
    why = QStringLiteral("dosya yok: ") + file_;
  } else {
    try {
      net_ = cv::dnn::readNetFromONNX(QFile::encodeName(file_).toStdString());
      loaded_ = !net_.empty();
      if (!loaded_) why = QStringLiteral("boş model: ") + file_;
    } catch (const cv::Exception& e) {
      why = QString::fromStdString(e.msg).trimmed();
    }
  }
  if (!loaded_) {
    logLine(QStringLiteral("[görü] %1 kullanılamıyor (unavailable): %2").arg(QString::fromStdString(kind_), why));
    return false;
  }
  // Pinned after loading, since an empty network refuses the settings, and before the first
  // forward pass.
  pinVisionCompute(net_, kind_, cpuFallback_);
  return true;
}

std::vector<cv::Mat> VisionNet::run(const cv::Mat& blob, int outputs) {
  std::vector<std::string> names;
  for (int i = 0; i < outputs; ++i) names.push_back("out" + std::to_string(i));
  return run(blob, names);
}

std::vector<cv::Mat> VisionNet::run(const cv::Mat& blob, const std::vector<std::string>& names) {
  if (!available()) return {};
  std::vector<cv::Mat> result;
  try {
    net_.setInput(blob);
    net_.forward(result, names);
  } catch (const cv::Exception& e) {
    // A tracker may fail on every frame; one line per object keeps the log readable.
    if (!runFailureLogged_) {
      runFailureLogged_ = true;
      logLine(QStringLiteral("[görü] %1 çalışmadı: %2")
                  .arg(QString::fromStdString(kind_), QString::fromStdString(e.msg).trimmed()));
    }
    return {};
  }
  // Outputs are views into the network's memory; the next run overwrites them.
  for (cv::Mat& m : result) m = m.clone();
  return result;
}

cv::Mat rgbFromBuffer(const PixelBuffer& buffer) {
  const int w = buffer.width(), h = buffer.height();
  cv::Mat rgb;
  if (buffer.format() == PixelFormat::bgra) {
    const cv::Mat bgra(h, w, CV_8UC4, const_cast<uint8_t*>(buffer.plane(0)), size_t(buffer.bytesPerRow(0)));
    cv::cvtColor(bgra, rgb, cv::COLOR_BGRA2RGB);
    return rgb;
  }
  // 4:2:0: the luma and chroma planes side by side as OpenCV's NV12 layout.
  cv::Mat nv12(h + h / 2, w, CV_8UC1);
  // Copied row by row because a plane's stride may exceed its width. At 640 × 480 the matrix has
  // 720 rows: 480 of luma, then 240 of interleaved chroma.
  for (int y = 0; y < h; ++y) std::memcpy(nv12.ptr(y), buffer.plane(0) + ptrdiff_t(y) * buffer.bytesPerRow(0), size_t(w));
  for (int y = 0; y < h / 2; ++y)
    std::memcpy(nv12.ptr(h + y), buffer.plane(1) + ptrdiff_t(y) * buffer.bytesPerRow(1), size_t(w));
  cv::cvtColor(nv12, rgb, cv::COLOR_YUV2RGB_NV12);
  return rgb;
}

Letterbox letterbox(const cv::Mat& rgb, int side) {
  Letterbox box;
  box.image = cv::Mat(side, side, CV_8UC3, cv::Scalar(0, 0, 0));
  if (rgb.empty()) return box;
  // The longer side fills the square: 1280 × 720 into 256 gives scale 0.2, a 256 × 144 picture and
  // offsetY 56.
  box.scale = double(side) / std::max(rgb.cols, rgb.rows);
  // A very thin picture would round to zero pixels, which resize rejects; 2000 × 1 into 256 gives
  // 0.128, raised to 1.
  const int w = std::max(1, int(std::lround(rgb.cols * box.scale)));
  const int h = std::max(1, int(std::lround(rgb.rows * box.scale)));
  // Integer division keeps the offsets whole, so they match the paste position below exactly.
  box.offsetX = (side - w) / 2;
  box.offsetY = (side - h) / 2;
  cv::Mat scaled;
  cv::resize(rgb, scaled, cv::Size(w, h), 0, 0, cv::INTER_AREA);
  scaled.copyTo(box.image(cv::Rect(int(box.offsetX), int(box.offsetY), w, h)));
  return box;
}

cv::Mat blobFromRgb(const cv::Mat& rgb) { return cv::dnn::blobFromImage(rgb, 1.0 / 255.0); }

}  // namespace pellavo
