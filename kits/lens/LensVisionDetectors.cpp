// Lens tracking's detectors on the vision networks. One set per tracker: the
// hand landmark tracker follows one stream of pictures, and the tracker's
// queue is the only thread that analyses with it. The face mesh is the shared
// one, used on the caller's thread.

#include "kits/lens/LensDetectors.h"

#include "platform/vision/BlazeFace.h"
#include "platform/vision/HandLandmarks.h"
#include "platform/vision/VisionNet.h"
#include "support/LogLine.h"

#include <QFile>

#include <cmath>
#include <mutex>

namespace pellavo {

namespace {

class VisionLensDetectors final : public LensDetectors {
 public:
  std::optional<FaceMesh::Fit> faceLandmarks(const PixelBuffer& picture, const FaceMesh::Region& region) override {
    return FaceMesh::shared().faceLandmarks(picture, region);
  }

  Found analyse(const PixelBuffer& picture, const Request& request) override {
    Found found;
    if (!request.face && !request.hands && !request.body) return found;
    const cv::Mat rgb = rgbFromBuffer(picture);
    if (rgb.empty()) return found;
    if (request.face && faces_.available()) {
      const double w = rgb.cols, h = rgb.rows;
      for (const FaceBox& f : faces_.detect(rgb)) {
        FaceRect r;
        r.midX = f.box.x + f.box.width / 2;
        r.midY = f.box.y + f.box.height / 2;
        r.width = f.box.width;
        r.height = f.box.height;
        // The model gives no roll: the line from the picture-left eye to the
        // other gives it (picture y up).
        const cv::Point2f e0 = f.keypoints[0], e1 = f.keypoints[1];
        r.roll = std::atan2(-(e1.y - e0.y) * h, (e1.x - e0.x) * w);
        found.faces.push_back(r);
      }
    }
    if (request.hands && hands_.available()) {
      for (const HandJoints& hand : hands_.track(rgb, 2)) {
        HandPose pose;
        // The landmark presence stands for every joint's confidence.
        for (size_t j = 0; j < 21; ++j) pose[j] = Joint{hand.joints[j].x, hand.joints[j].y, hand.presence};
        found.hands.push_back(pose);
      }
    }
    if (request.body) bodyUnavailable();
    return found;
  }

 private:
  static void bodyUnavailable() {
    static std::once_flag once;
    std::call_once(once, [] {
      logLine(QStringLiteral("[mercek] vücut izleme kullanılamıyor (unavailable): poz modeli yok"));
    });
  }

  BlazeFace faces_;
  HandLandmarks hands_;
};

}  // namespace

std::shared_ptr<LensDetectors> makeVisionLensDetectors() { return std::make_shared<VisionLensDetectors>(); }

}  // namespace pellavo
