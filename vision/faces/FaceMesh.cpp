/*
 * Turns a picture and a rough square around a face into 478 points, a head pose and the square for
 * the next picture. faceLandmarks cuts the square out, runs the network on it, maps the answer
 * back and hands the points to procrustesFit and nextRegion, which keep no state. A caller follows
 * a face by passing fit.region into the next call. One lock is held for the whole call, so calls
 * on one object run one after another.
 */
#include "vision/faces/FaceMesh.h"

#include "platform/vision/FaceMeshNet.h"
#include "platform/vision/ModelStore.h"
#include "support/LogLine.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

namespace pellavo {
namespace {

// The landmarks that take part in the fit, with their weights; the two
// halves of the face weigh alike.
constexpr std::array<std::pair<int, double>, 33> kBasis{{
    {4, 0.07091},    {6, 0.0321},     {10, 0.008447},  {33, 0.058724},  {54, 0.007667},  {67, 0.009078},
    {117, 0.009792}, {119, 0.014565}, {121, 0.018591}, {127, 0.005198}, {129, 0.120625}, {132, 0.00556},
    {133, 0.053286}, {136, 0.06689},  {143, 0.014817}, {147, 0.014263}, {198, 0.025462}, {205, 0.047252},
    {263, 0.058724}, {284, 0.007667}, {297, 0.009078}, {346, 0.009792}, {348, 0.014565}, {350, 0.018591},
    {356, 0.005198}, {358, 0.120625}, {361, 0.00556},  {362, 0.053286}, {365, 0.06689},  {372, 0.014817},
    {376, 0.014263}, {420, 0.025462}, {425, 0.047252},
}};

using M3 = cv::Matx33d;
using V3 = cv::Vec3d;

}  // namespace

FaceMesh& FaceMesh::shared() {
  static FaceMesh* mesh = new FaceMesh;  // tracker threads may use it until exit
  return *mesh;
}

FaceMesh::FaceMesh(std::optional<QString> modelFile) : modelFile_(std::move(modelFile)) {}
FaceMesh::~FaceMesh() = default;

int FaceMesh::networkRuns() const {
  std::lock_guard guard(lock_);
  return runs_;
}

// The caller holds lock_; taking it again here would deadlock. model_ is set only to a network
// that reported itself available, and failed_ keeps a bad file from being opened again on every
// picture.
FaceMeshNet* FaceMesh::loadModel() {
  if (model_) return model_.get();
  if (failed_) return nullptr;
  std::optional<QString> file = modelFile_;
  if (!file) {
    ModelStore& models = ModelStore::shared();
    file = models.availableModel(ModelRecord::faceLandmarks(models));
  }
  if (!file) return nullptr;  // asked again on a later call; the store limits downloads
  auto net = std::make_unique<FaceMeshNet>(*file);
  if (!net->available()) {
    failed_ = true;
    logLine(QStringLiteral("[yüz ağı] model yüklenemedi: ") + *file);
    return nullptr;
  }
  model_ = std::move(net);
  return model_.get();
}

std::optional<FaceMesh::Fit> FaceMesh::faceLandmarks(const PixelBuffer& picture, const Region& region) {
  std::lock_guard guard(lock_);
  // Negated so that a NaN side is refused too. A default Region has side 0 and also ends here,
  // before any model is looked up.
  if (!(region.side > 12)) return std::nullopt;
  FaceMeshNet* net = loadModel();
  if (!net) return std::nullopt;

  const double s = region.side / kSide, c = std::cos(region.angle), n = std::sin(region.angle);
  const double half = kSide / 2.0, h = picture.height();
  // Crop pixel (u, v), v downward, to picture pixel (x, y) of the buffer's rows:
  // dx = u − N/2, dy = N/2 − v; p = centre + s·R(θ)(dx, dy); row = height − p.y.
  const cv::Matx23d toPicture(s * c, s * n, region.centerX - s * c * half - s * n * half,  //
                              -s * n, s * c, h - region.centerY + s * n * half - s * c * half);
  cv::Mat crop;
  // toPicture already leads from crop to picture, so WARP_INVERSE_MAP keeps OpenCV from inverting
  // it. Parts of the square outside the picture come out black.
  cv::warpAffine(rgbFromBuffer(picture), crop, toPicture, cv::Size(kSide, kSide), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
  ++runs_;
  const std::optional<FaceMeshNet::Output> out = net->run(crop);
  if (!out || out->points.size() < size_t(FaceMeshNet::kPoints) || !(out->presence > 0)) return std::nullopt;

  Fit fit;
  fit.points.resize(kPoints);
  // The same mapping as toPicture, except that y stays upward. z is scaled by s as well, and its
  // sign turns together with v's: turning one axis alone would mirror the face, which
  // procrustesFit refuses.
  const auto place = [&](const cv::Point3f& q) {
    const double dx = q.x - half, dy = half - q.y;
    return Point3{float(region.centerX + s * (dx * c - dy * n)), float(region.centerY + s * (dx * n + dy * c)),
                  float(-s * q.z)};
  };
  for (int i = 0; i < FaceMeshNet::kPoints; ++i) fit.points[size_t(i)] = place(out->points[size_t(i)]);
  // The iris points the network does not give: each eye's contour centre.
  const Point3 first = place(eyeContourCentre(out->points, true)), second = place(eyeContourCentre(out->points, false));
  for (int i = 468; i < 473; ++i) fit.points[size_t(i)] = first;
  for (int i = 473; i < 478; ++i) fit.points[size_t(i)] = second;

  const std::optional<Pose> pose = procrustesFit(fit.points);
  // The residual is in model units, so the limit does not depend on the face's size: at scale 20
  // it stands for 32 pixels.
  if (!pose || !(pose->residual < 1.6)) return std::nullopt;
  fit.pose = *pose;
  fit.score = out->presence;
  fit.region = nextRegion(fit.points);
  return fit;
}

std::optional<FaceMesh::Pose> FaceMesh::procrustesFit(const std::vector<Point3>& points) {
  const auto& canon = canonicalPoints();
  double W = 0;
  V3 pBar(0, 0, 0), mBar(0, 0, 0);
  for (const auto& [index, w] : kBasis) {
    // The later loops index unchecked because this one covers the whole basis; its highest index
    // is 425.
    if (size_t(index) >= points.size()) return std::nullopt;
    const Point3& p = points[size_t(index)];
    const auto& m = canon[size_t(index)];
    W += w;
    pBar += w * V3(p.x, p.y, p.z);
    mBar += w * V3(m[0], m[1], m[2]);
  }
  if (!(W > 0)) return std::nullopt;
  pBar /= W;
  mBar /= W;
  M3 H = M3::zeros();
  double V = 0;
  for (const auto& [index, w] : kBasis) {
    const Point3& p = points[size_t(index)];
    const auto& m = canon[size_t(index)];
    const V3 dp = V3(p.x, p.y, p.z) - pBar, dm = V3(m[0], m[1], m[2]) - mBar;
    H += w * (cv::Matx31d(dp) * cv::Matx13d(dm[0], dm[1], dm[2]));
    V += w * dm.dot(dm);
  }
  // Mirrored points make the determinant negative and flat ones bring it to zero; neither gives a
  // proper rotation, and the inverse below needs a regular matrix.
  if (!(cv::determinant(H) > 1e-9) || !(V > 0)) return std::nullopt;
  M3 R = H * (1.0 / cv::norm(H, cv::NORM_L2));
  // Averaging with the inverse transpose converges to the nearest rotation (polar decomposition),
  // and the positive determinant rules out a reflection. A stretch of 2 goes to 1.25, then 1.025,
  // then about 1.0003.
  for (int i = 0; i < 24; ++i) R = 0.5 * (R + R.inv().t());
  double scale = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) scale += R(i, j) * H(i, j);
  scale /= V;
  if (!(scale > 0.2) || !std::isfinite(scale)) return std::nullopt;
  const V3 origin = pBar - scale * (R * mBar);
  double sum = 0;
  for (const auto& [index, w] : kBasis) {
    const Point3& p = points[size_t(index)];
    const auto& m = canon[size_t(index)];
    const V3 d = scale * (R * V3(m[0], m[1], m[2])) + origin - V3(p.x, p.y, p.z);
    sum += w * d.dot(d);
  }
  Pose pose;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) pose.rotation[size_t(i)][size_t(j)] = R(i, j);
  pose.scale = scale;
  pose.origin = {origin[0], origin[1], origin[2]};
  pose.residual = std::sqrt(sum / W) / scale;
  return pose;
}

FaceMesh::Region FaceMesh::nextRegion(const std::vector<Point3>& points) {
  Region r;
  if (points.size() <= 263) return r;
  const double phi = std::atan2(double(points[263].y) - points[33].y, double(points[263].x) - points[33].x);
  const double c = std::cos(phi), n = std::sin(phi);
  double minU = std::numeric_limits<double>::infinity(), maxU = -minU, minV = minU, maxV = -minU;
  for (const Point3& p : points) {
    // Measured in axes turned with the eye line, so that a tilted head does not get a larger box.
    const double u = p.x * c + p.y * n, v = -p.x * n + p.y * c;
    if (std::isnan(u) || std::isnan(v)) continue;
    minU = std::min(minU, u), maxU = std::max(maxU, u), minV = std::min(minV, v), maxV = std::max(maxV, v);
  }
  const double cu = (minU + maxU) / 2, cv = (minV + maxV) / 2;
  r.centerX = cu * c - cv * n;
  r.centerY = cu * n + cv * c;
  // Extents of 150 by 180 pixels give a side of 270.
  r.side = 1.5 * std::max(maxU - minU, maxV - minV);
  r.angle = phi;
  return r;
}

}  // namespace pellavo
