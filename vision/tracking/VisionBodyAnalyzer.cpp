// The body tracker's analysis with the vision networks: BlazeFace finds the
// faces, the face mesh runs on the largest one, the hand landmark tracker on
// the whole copy. Each tracker owns one set, used on its queue only.

#include "platform/vision/BlazeFace.h"
#include "platform/vision/FaceMeshNet.h"
#include "platform/vision/HandLandmarks.h"
#include "vision/tracking/BodyTracker.h"
#include "vision/faces/FaceMesh.h"

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

using Point = BodyTracker::Point;

struct Networks {
  BlazeFace faces;
  FaceMesh mesh;
  HandLandmarks hands;
};

// The largest box; a later one replaces the current only when strictly larger.
const FaceBox* largest(const std::vector<FaceBox>& faces) {
  const FaceBox* best = nullptr;
  for (const FaceBox& f : faces)
    if (!best || f.box.area() > best->box.area()) best = &f;
  return best;
}

void addFace(Networks& nets, const PixelBuffer& picture, const cv::Mat& rgb, BodyTracker::Found& found) {
  const std::vector<FaceBox> faces = nets.faces.detect(rgb);
  const FaceBox* face = largest(faces);
  if (!face) return;
  const cv::Rect2f& b = face->box;
  found.face = Point{b.x + b.width / 2, b.y + b.height / 2};
  found.faceSize = Point{b.width, b.height};

  const double w = picture.width(), h = picture.height();
  // The detector's eye keypoints give the tilt of the crop (picture y up).
  const cv::Point2f e0 = face->keypoints[0], e1 = face->keypoints[1];
  FaceMesh::Region region;
  region.centerX = (b.x + b.width / 2) * w;
  region.centerY = (1 - (b.y + b.height / 2)) * h;
  region.side = 1.5 * std::max(b.width * w, b.height * h);
  region.angle = std::atan2(-(e1.y - e0.y) * h, (e1.x - e0.x) * w);
  const std::optional<FaceMesh::Fit> fit = nets.mesh.faceLandmarks(picture, region);
  if (!fit) return;
  const auto normalised = [&](const FaceMesh::Point3& p) { return Point{float(p.x / w), float(1 - p.y / h)}; };

  Point a = normalised(fit->points[468]), c = normalised(fit->points[473]);
  if (c.x < a.x) std::swap(a, c);
  found.eyeL = a;
  found.eyeR = c;
  Point mouth{0, 0};
  for (int i : meshOuterLips()) {
    const Point p = normalised(fit->points[size_t(i)]);
    mouth.x += p.x, mouth.y += p.y;
  }
  const float n = float(meshOuterLips().size());
  found.mouth = Point{mouth.x / n, mouth.y / n};
  float lo = 1e9f, hi = -1e9f;
  for (int i : meshInnerLips()) {
    const float y = (normalised(fit->points[size_t(i)]).y - b.y) / std::max(b.height, 1e-6f);
    lo = std::min(lo, y), hi = std::max(hi, y);
  }
  found.mouthOpen = std::clamp((hi - lo - 0.015f) / 0.1f, 0.0f, 1.0f);
}

void addHands(Networks& nets, const cv::Mat& rgb, BodyTracker::Found& found) {
  for (const HandJoints& hand : nets.hands.track(rgb, 2)) {
    // The landmark presence stands for each joint's confidence.
    if (!(hand.presence > 0.3f)) continue;
    const auto at = [&](size_t i) { return Point{hand.joints[i].x, hand.joints[i].y}; };
    BodyTracker::Hand h = BodyTracker::handFrom(at(0), at(9), at(8), at(4));
    found.hands.push_back(h);
  }
}

}  // namespace

BodyTracker::Analyzer visionBodyAnalyzer() {
  auto nets = std::make_shared<Networks>();
  return [nets](const PixelBuffer& picture, bool face, bool hands) {
    BodyTracker::Found found;
    const cv::Mat rgb = rgbFromBuffer(picture);
    if (face) addFace(*nets, picture, rgb, found);
    if (hands) addHands(*nets, rgb, found);
    else nets->hands.reset();
    return found;
  };
}

}  // namespace pellavo
