#include "vision/faces/CascadeFaceDetector.h"

#include "support/LogLine.h"

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>

namespace pellavo {
namespace {

// Faces that matter to framing are large; analysing a small copy keeps one
// detection within a few milliseconds.
constexpr int kAnalysisWidth = 480;

}  // namespace

struct CascadeFaceDetector::State {
  cv::CascadeClassifier cascade;
  bool loaded = false;
  bool failureLogged = false;
};

QString CascadeFaceDetector::defaultCascade() {
  return QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
}

CascadeFaceDetector::CascadeFaceDetector(const QString& cascadeFile) : state_(std::make_unique<State>()) {
  // Detection belongs on the CPU; an OpenCL device would be shared with the
  // picture work of the frame engine.
  cv::ocl::setUseOpenCL(false);
  if (QFile::exists(cascadeFile)) {
    try {
      state_->loaded = state_->cascade.load(QFile::encodeName(cascadeFile).toStdString());
    } catch (const cv::Exception&) {
      state_->loaded = false;
    }
  }
}

CascadeFaceDetector::~CascadeFaceDetector() = default;

bool CascadeFaceDetector::available() const { return state_->loaded; }

Result<std::vector<QRectF>> CascadeFaceDetector::faces(const PixelBuffer& picture) {
  if (!state_->loaded) {
    if (!state_->failureLogged) {
      state_->failureLogged = true;
      logLine("[yüz] yüz bulma modeli yüklenemedi; yüz takibi kullanılamıyor");
    }
    return makeFailure({}, QStringLiteral("unavailable"), QStringLiteral("face cascade not loaded"));
  }
  const int w = picture.width();
  const int h = picture.height();
  cv::Mat grey;
  try {
    // The luma plane of a 4:2:0 picture already is a grey picture.
    auto* base = const_cast<uint8_t*>(picture.plane(0));
    if (picture.format() == PixelFormat::bgra) {
      cv::cvtColor(cv::Mat(h, w, CV_8UC4, base, picture.bytesPerRow(0)), grey, cv::COLOR_BGRA2GRAY);
    } else {
      grey = cv::Mat(h, w, CV_8UC1, base, picture.bytesPerRow(0));
    }
    if (w > kAnalysisWidth) {
      cv::Mat small;
      cv::resize(grey, small, cv::Size(kAnalysisWidth, std::max(1, h * kAnalysisWidth / w)), 0, 0, cv::INTER_AREA);
      grey = small;
    } else if (picture.format() != PixelFormat::bgra) {
      grey = grey.clone();  // equalizeHist below writes in place
    }
    cv::equalizeHist(grey, grey);
    std::vector<cv::Rect> found;
    const int minimum = std::max(20, grey.cols / 20);
    state_->cascade.detectMultiScale(grey, found, 1.1, 4, 0, cv::Size(minimum, minimum));
    std::vector<QRectF> result;
    result.reserve(found.size());
    const double gw = grey.cols;
    const double gh = grey.rows;
    for (const cv::Rect& r : found) {
      // Image rows run top down; the result's origin is at the bottom left.
      result.emplace_back(r.x / gw, 1.0 - (r.y + r.height) / gh, r.width / gw, r.height / gh);
    }
    return result;
  } catch (const cv::Exception& e) {
    return makeFailure({}, QStringLiteral("detection"), QString::fromUtf8(e.what()));
  }
}

}  // namespace pellavo
