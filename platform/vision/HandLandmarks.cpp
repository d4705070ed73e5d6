/*
 * Follows hands from picture to picture. track() fills free places with regions from palms(),
 * reads the joints of each region through a rotated crop, and derives from them the region to use
 * on the next call. That state lives in tracked_, so calls must come in picture order, with
 * reset() when the stream changes. Regions and joints stay in picture pixels throughout; track()
 * normalises the joints as its last step.
 */
#include "platform/vision/HandLandmarks.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

constexpr float kPi = 3.14159265358979f;

struct Anchor {
  float x, y;
};

// Stride 8: a 24 × 24 grid with two anchors per cell; the stride-16 layers:
// a 12 × 12 grid with six per cell (2016 anchors at 192 pixels).
const std::vector<Anchor>& palmAnchors() {
  static const std::vector<Anchor> table = [] {
    std::vector<Anchor> a;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        for (int k = 0; k < 2; ++k) a.push_back({(x + 0.5f) / 24, (y + 0.5f) / 24});
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        for (int k = 0; k < 6; ++k) a.push_back({(x + 0.5f) / 12, (y + 0.5f) / 12});
    return a;
  }();
  return table;
}

// Wraps an angle into -π up to but not including π: 3π/2 gives floor(1.25) = 1 turn to take off,
// leaving -π/2.
float normaliseAngle(float a) { return a - 2 * kPi * std::floor((a + kPi) / (2 * kPi)); }

// The angle that turns the line from `base` to `toward` upright.
float uprightAngle(cv::Point2f base, cv::Point2f toward) {
  // The minus sign flips y, which grows downward in pictures. A target straight above the base
  // gives 0, and one straight to its right gives π/2.
  return normaliseAngle(kPi / 2 - std::atan2(-(toward.y - base.y), toward.x - base.x));
}

HandRegion shifted(cv::Point2f center, float size, float angle, float shiftY, float scale) {
  // The shift runs along the region's own down axis and is measured in the size before scaling. At
  // angle 0, size 100, shift -0.5 and scale 2.6 the centre moves up 50 pixels and the side becomes
  // 260.
  const float dy = shiftY * size;
  HandRegion r;
  r.center = center + cv::Point2f(-std::sin(angle) * dy, std::cos(angle) * dy);
  r.size = size * scale;
  r.angle = angle;
  return r;
}

float overlap(const HandRegion& a, const HandRegion& b) {
  // The angle is ignored: both regions are compared as upright squares, which is enough to tell
  // whether they cover the same hand.
  const cv::Rect2f ra(a.center.x - a.size / 2, a.center.y - a.size / 2, a.size, a.size);
  const cv::Rect2f rb(b.center.x - b.size / 2, b.center.y - b.size / 2, b.size, b.size);
  const float inter = (ra & rb).area();
  const float uni = ra.area() + rb.area() - inter;
  return uni > 0 ? inter / uni : 0;
}

}  // namespace

cv::Mat cropRegion(const cv::Mat& rgb, cv::Point2f center, float size, float angle, int side, cv::Matx23f* back) {
  const float s = size / float(side), c = std::cos(angle), n = std::sin(angle);
  const float half = side / 2.0f;
  // picture = center + s · R(angle) · (crop − half)
  const cv::Matx23f toPicture(s * c, -s * n, center.x - s * (c * half - n * half), s * n, s * c,
                              center.y - s * (n * half + c * half));
  if (back) *back = toPicture;
  cv::Mat crop;
  // The matrix already maps crop to picture, as the caller wants it for `back`. WARP_INVERSE_MAP
  // tells OpenCV to use it as it is instead of inverting it first.
  cv::warpAffine(rgb, crop, toPicture, cv::Size(side, side), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
  return crop;
}

HandLandmarks::HandLandmarks(QString palmFile, QString handFile)
    : palm_("PalmDetection", std::move(palmFile)), hand_("HandLandmarks", std::move(handFile)) {}

std::vector<HandRegion> HandLandmarks::palms(const cv::Mat& rgb, float minScore) {
  if (rgb.empty()) return {};
  const Letterbox lb = letterbox(rgb, kPalmSide);
  const std::vector<cv::Mat> outs = palm_.run(blobFromRgb(lb.image), 2);
  const auto& table = palmAnchors();
  // The loop below reads 18 values and one score for each anchor, so the totals must match the
  // table exactly.
  if (outs.size() != 2 || outs[0].total() != table.size() * 18 || outs[1].total() != table.size()) return {};
  const float* reg = outs[0].ptr<float>();
  const float* score = outs[1].ptr<float>();
  const auto toPicture = [&](float ix, float iy) {
    return cv::Point2f(float((ix - lb.offsetX) / lb.scale), float((iy - lb.offsetY) / lb.scale));
  };
  struct Found {
    HandRegion region;
    float score;
  };
  std::vector<Found> found;
  for (size_t i = 0; i < table.size(); ++i) {
    const float p = sigmoid(std::clamp(score[i], -100.0f, 100.0f));
    if (p < minScore) continue;
    const float* r = reg + i * 18;
    const float ax = table[i].x * kPalmSide, ay = table[i].y * kPalmSide;
    const cv::Point2f center = toPicture(r[0] + ax, r[1] + ay);
    const float size = float(std::max(r[2], r[3]) / lb.scale);
    // The wrist and the middle finger's base give the hand's direction; the palm box itself
    // carries no rotation.
    const cv::Point2f wrist = toPicture(r[4] + ax, r[5] + ay);
    const cv::Point2f middle = toPicture(r[8] + ax, r[9] + ay);
    found.push_back({shifted(center, size, uprightAngle(wrist, middle), -0.5f, 2.6f), p});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.score > b.score; });
  std::vector<HandRegion> kept;
  for (const Found& f : found) {
    // Strongest first, so a weaker region that overlaps a kept one is dropped. Unlike the face
    // detector, nothing is averaged.
    if (std::any_of(kept.begin(), kept.end(), [&](const HandRegion& k) { return overlap(k, f.region) > 0.3f; }))
      continue;
    kept.push_back(f.region);
  }
  return kept;
}

HandJoints HandLandmarks::joints(const cv::Mat& rgb, const HandRegion& region) {
  HandJoints hand;
  if (rgb.empty() || region.size < 4) return hand;
  cv::Matx23f back;
  const cv::Mat crop = cropRegion(rgb, region.center, region.size, region.angle, kHandSide, &back);
  const std::vector<cv::Mat> outs = hand_.run(blobFromRgb(crop), 2);
  if (outs.size() != 2 || outs[0].total() < 63 || outs[1].total() < 1) return hand;
  const float* p = outs[0].ptr<float>();
  for (size_t i = 0; i < 21; ++i) {
    // Each joint has three values; the third, depth, is not used. `back` takes crop pixels to
    // picture pixels.
    const float u = p[3 * i], v = p[3 * i + 1];
    hand.joints[i] = cv::Point2f(back(0, 0) * u + back(0, 1) * v + back(0, 2), back(1, 0) * u + back(1, 1) * v + back(1, 2));
  }
  // This output is used as a probability directly, so it is clamped and gets no sigmoid.
  hand.presence = std::clamp(outs[1].ptr<float>()[0], 0.0f, 1.0f);
  return hand;
}

HandRegion HandLandmarks::regionFromJoints(const std::array<cv::Point2f, 21>& pixels) {
  const float angle = uprightAngle(pixels[0], pixels[9]);
  const float c = std::cos(angle), s = std::sin(angle);
  float minU = 1e9f, maxU = -1e9f, minV = 1e9f, maxV = -1e9f;
  for (const cv::Point2f& p : pixels) {
    // Turning the joints by -angle makes the hand upright, so that a plain bounding box fits it
    // closely. The centre of that box is turned back below.
    const float u = c * p.x + s * p.y, v = -s * p.x + c * p.y;
    minU = std::min(minU, u), maxU = std::max(maxU, u), minV = std::min(minV, v), maxV = std::max(maxV, v);
  }
  const float cu = (minU + maxU) / 2, cv = (minV + maxV) / 2;
  // The local `cv` does not hide the namespace here, because a name before :: is looked up among
  // namespaces and types.
  const cv::Point2f center(c * cu - s * cv, s * cu + c * cv);
  return shifted(center, std::max(maxU - minU, maxV - minV), angle, -0.1f, 2.0f);
}

std::vector<HandJoints> HandLandmarks::track(const cv::Mat& rgb, int maxHands) {
  if (rgb.empty() || !available()) return {};
  if (int(tracked_.size()) < maxHands)
    for (const HandRegion& r : palms(rgb)) {
      if (int(tracked_.size()) >= maxHands) break;
      // A palm that belongs to a hand already followed must not take a second place.
      if (std::none_of(tracked_.begin(), tracked_.end(), [&](const HandRegion& t) { return overlap(t, r) > 0.3f; }))
        tracked_.push_back(r);
    }
  std::vector<HandJoints> hands;
  std::vector<HandRegion> next;
  for (const HandRegion& region : tracked_) {
    HandJoints hand = joints(rgb, region);
    if (hand.presence < 0.5f) continue;
    // This needs pixel joints, so it has to come before the joints are normalised below.
    const HandRegion following = regionFromJoints(hand.joints);
    if (std::any_of(next.begin(), next.end(), [&](const HandRegion& n) { return overlap(n, following) > 0.5f; }))
      continue;  // two crops that found the same hand
    next.push_back(following);
    for (cv::Point2f& p : hand.joints) p = cv::Point2f(p.x / rgb.cols, p.y / rgb.rows);
    hands.push_back(hand);
  }
  // Hands that lost presence are not in `next`, which frees their places for the palm detector on
  // the next call.
  tracked_ = std::move(next);
  return hands;
}

}  // namespace pellavo
