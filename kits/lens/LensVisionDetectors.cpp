// Lens tracking's detectors on the vision networks. One set per tracker: the
// hand landmark tracker follows one stream of pictures, and the tracker's
// queue is the only thread that analyses with it. The face mesh is the shared
// one, used on the caller's thread.

#include "kits/lens/LensDetectors.h"

#include "platform/vision/BlazeFace.h"
#include "platform/vision/HandLandmarks.h"
#include "platform/vision/PoseLandmarks.h"
#include "platform/vision/VisionNet.h"

#include <algorithm>
#include <cmath>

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
    if (request.body && pose_.available()) {
      if (const auto pose = pose_.detect(rgb); pose && pose->presence > 0.5f) found.bodies.push_back(bodyOf(*pose));
    }
    return found;
  }

  // The 33 pose points as the 15 body joints; a joint between two points
  // is their middle, as sure as the less sure of them.
  static BodyPose bodyOf(const PoseJoints& pose) {
    const auto at = [&](int i) {
      const PosePoint& p = pose.points[size_t(i)];
      return Joint{p.at.x, p.at.y, p.visibility};
    };
    const auto mid = [&](int a, int b) {
      const Joint ja = at(a), jb = at(b);
      return Joint{(ja.x + jb.x) / 2, (ja.y + jb.y) / 2, std::min(ja.confidence, jb.confidence)};
    };
    BodyPose body;
    body[0] = at(0);
    body[1] = mid(11, 12);
    const int pairs[] = {11, 12, 13, 14, 15, 16};
    for (size_t k = 0; k < 6; ++k) body[2 + k] = at(pairs[k]);
    body[8] = mid(23, 24);
    const int lower[] = {23, 24, 25, 26, 27, 28};
    for (size_t k = 0; k < 6; ++k) body[9 + k] = at(lower[k]);
    return body;
  }

 private:
  BlazeFace faces_;
  HandLandmarks hands_;
  PoseLandmarks pose_;
};

}  // namespace

std::shared_ptr<LensDetectors> makeVisionLensDetectors() { return std::make_shared<VisionLensDetectors>(); }

}  // namespace pellavo
