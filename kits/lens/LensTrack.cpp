/*
 * Follows a face, two hands and a body from frame to frame and turns them into weighted points for
 * the lens kernel. track() fits the mesh on the calling thread when it has a region, and otherwise
 * asks for a background search through request(). That search runs analyse() on the queue and
 * store() puts its findings under the lock, where a later track() picks them up. assemble() then
 * builds the result from whatever is stored, weighting each part by its age. still() runs the same
 * steps in one go on a tracker of its own and reads them back with snapshot(), which ignores age.
 */
#include "kits/lens/LensTrack.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

using Point = LensTrack::Point;

// Fades reach zero at 0.45 s, so a part is already invisible when its values jump back to the
// defaults.
constexpr double kGone = 0.6;      // a part older than this shows its defaults
constexpr double kSmoothAge = 0.4; // smoothing only between close fits

// Mesh indices of the face point list, slot by slot.
constexpr int kOutline[36] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                              397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                              172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
constexpr int kOuterLips[20] = {61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185};
// A and B are the two sides in mesh order; which one is on the left of the picture is decided for
// each fit in facePointsOf.
constexpr int kEyeA[16] = {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246};
constexpr int kEyeB[16] = {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466};
constexpr int kBrowA[10] = {70, 63, 105, 66, 107, 55, 65, 52, 53, 46};
constexpr int kBrowB[10] = {300, 293, 334, 296, 336, 285, 295, 282, 283, 276};
constexpr int kNose[11] = {168, 6, 197, 195, 5, 4, 98, 97, 2, 326, 327};
constexpr int kInnerLips[20] = {78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308, 415, 310, 311, 312, 13, 82, 81, 80, 191};
// The highest index the lists read, plus one.
constexpr size_t kNeededPoints = 474;

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The weight sits in the fourth place and the third stays zero; pointsImage relies on this order.
LensTrack::Point4 withW(Point p, float w) { return {p.x, p.y, 0, w}; }

// The confidence must be strictly above the limit. Written as a negated comparison, the test also
// turns away a NaN confidence.
std::optional<Point> jointPoint(const std::optional<LensDetectors::Joint>& j, float above) {
  if (!j || !(j->confidence > above)) return std::nullopt;
  return Point{j->x, j->y};
}

// The largest rectangle; on equal areas the earlier.
const LensDetectors::FaceRect* largestFace(const std::vector<LensDetectors::FaceRect>& faces) {
  // The result points into the caller's vector, so it holds only while that vector lives
  // unchanged; an empty vector gives null.
  const LensDetectors::FaceRect* best = nullptr;
  for (const auto& f : faces) {
    if (!best || f.width * f.height > best->width * best->height) best = &f;
  }
  return best;
}

// Turns a uv rectangle into the mesh's pixel space, where y runs upwards. On a 1280 × 720 picture,
// a face with midY 0.25, width 0.2 and height 0.4 gets centerY 540 and a side of 1.3 × max(256,
// 288) = 374.4. The margin leaves room around the detected box.
FaceMesh::Region regionOf(const LensDetectors::FaceRect& f, double width, double height) {
  FaceMesh::Region r;
  r.centerX = f.midX * width;
  r.centerY = (1 - f.midY) * height;
  r.side = 1.3 * std::max(f.width * width, f.height * height);
  r.angle = f.roll;
  return r;
}

}  // namespace

LensTrack::LensTrack(std::shared_ptr<LensDetectors> detectors)
    : detectors_(std::move(detectors)), queue_(std::make_unique<SerialQueue>("lens-track")) {}

LensTrack::~LensTrack() {
  // The queue's work refers to this tracker: finish it before the state goes.
  queue_.reset();
}

LensDetectors& LensTrack::detectors() {
  // Made on first use by the thread that tracks; the queue only sees it after.
  if (!detectors_) detectors_ = makeVisionLensDetectors();
  return *detectors_;
}

// Full weight up to 0.25 s, then a straight fall to zero at 0.45 s; an age of 0.35 s gives 0.5.
float LensTrack::fade(double age) { return static_cast<float>(std::clamp(1 - (age - 0.25) / 0.2, 0.0, 1.0)); }

std::optional<std::vector<Point>> LensTrack::facePointsOf(const FaceMesh::Fit& fit, double width, double height) {
  // A fit short of the points the lists read counts as no fit.
  if (fit.points.size() < kNeededPoints || !(width > 0) || !(height > 0)) return std::nullopt;
  // Mesh y counts up from the bottom and uv counts down from the top, hence the flip: y = 540 in a
  // picture 720 high becomes 0.25.
  auto uv = [&](int i) {
    const FaceMesh::Point3& p = fit.points[static_cast<size_t>(i)];
    return Point{static_cast<float>(p.x / width), static_cast<float>(1 - p.y / height)};
  };
  // Slots that no list fills stay at (0, 0). In a Result, 128 to 184 belong to the hands and the
  // body, so assemble and snapshot skip that range when they copy the face.
  std::vector<Point> out(kFacePoints, Point{0, 0});
  auto fill = [&](int slot, const int* indices, int count) {
    for (int k = 0; k < count; ++k) out[static_cast<size_t>(slot + k)] = uv(indices[k]);
  };
  fill(0, kOutline, 36);
  fill(36, kOuterLips, 20);
  auto meanX = [&](const int* indices) {
    double sum = 0;
    for (int k = 0; k < 16; ++k) sum += uv(indices[k]).x;
    return sum / 16;
  };
  // Slots go by side of the picture, not by side of the person, so a mirrored picture still has
  // its left eye at 56 to 71. Brows and the points at 124 and 125 follow this one decision and
  // can't end up on the side opposite their eye.
  const bool aLeft = meanX(kEyeA) <= meanX(kEyeB);
  fill(aLeft ? 56 : 72, kEyeA, 16);
  fill(aLeft ? 72 : 56, kEyeB, 16);
  fill(aLeft ? 88 : 98, kBrowA, 10);
  fill(aLeft ? 98 : 88, kBrowB, 10);
  fill(108, kNose, 11);
  // The irises are ordered by their own x, separately from the eye contours.
  const Point irisA = uv(468), irisB = uv(473);
  const bool swapIris = irisA.x > irisB.x;
  out[119] = swapIris ? irisB : irisA;
  out[120] = swapIris ? irisA : irisB;
  out[121] = uv(1);
  out[122] = uv(152);
  out[123] = uv(10);
  out[aLeft ? 124 : 125] = uv(50);
  out[aLeft ? 125 : 124] = uv(280);
  fill(185, kInnerLips, 20);
  return out;
}

// Returns false before touching any state when the fit is unusable, so the previous face stays and
// keeps fading. On success, points, pose, time and region change together under one lock.
bool LensTrack::applyFit(const FaceMesh::Fit& fit, double width, double height, double time) {
  auto fresh = facePointsOf(fit, width, height);
  if (!fresh) return false;
  const auto uv = [&](int i) {
    const FaceMesh::Point3& p = fit.points[static_cast<size_t>(i)];
    return Point{static_cast<float>(p.x / width), static_cast<float>(1 - p.y / height)};
  };
  // Taken from the raw fit, so the mouth opening isn't slowed by the smoothing below.
  const Point lipTop = uv(13), lipBottom = uv(14);
  const auto& r = fit.pose.rotation;  // rows; column c is (r[0][c], r[1][c], r[2][c])
  // Roll, yaw and pitch in radians. The clamp keeps rounding just past ±1 from making asin return
  // NaN.
  const std::array<float, 3> pose{static_cast<float>(std::atan2(r[1][0], r[0][0])),
                                  static_cast<float>(-std::asin(std::clamp(r[2][0], -1.0, 1.0))),
                                  static_cast<float>(std::atan2(r[2][1], r[2][2]))};

  std::lock_guard guard(lock_);
  std::vector<Point> points = std::move(*fresh);
  // An older face is not blended in, since the new one would seem to slide over from a place it
  // left long ago.
  if (facePoints_ && time - faceSeen_ <= kSmoothAge && facePoints_->size() == points.size()) {
    const std::vector<Point>& old = *facePoints_;
    // The movement of slot 121 sets the blend for the whole face: below about 0.0056 uv only half
    // of each step is taken, which calms jitter, and from about 0.011 the new fit is used as it
    // is, so fast motion doesn't lag. A move of 0.008 gives 0.72.
    const float alpha = std::clamp(90 * distance(old[121], points[121]), 0.5f, 1.0f);
    for (size_t i = 0; i < points.size(); ++i) {
      points[i] = {old[i].x + (points[i].x - old[i].x) * alpha, old[i].y + (points[i].y - old[i].y) * alpha};
    }
  }
  // Centre and size come from the 36 outline slots alone, after smoothing.
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (int i = 0; i < 36; ++i) {
    minX = std::min(minX, points[size_t(i)].x), maxX = std::max(maxX, points[size_t(i)].x);
    minY = std::min(minY, points[size_t(i)].y), maxY = std::max(maxY, points[size_t(i)].y);
  }
  KitMore face;
  face.past.clear();
  face.face = {(minX + maxX) / 2, (minY + maxY) / 2};
  face.faceSize = {maxX - minX, maxY - minY};
  face.eyeL = points[119];
  face.eyeR = points[120];
  face.mouth = midpoint(lipTop, lipBottom);
  // The lip gap is measured against the face height, so distance to the camera cancels out. A gap
  // of 0.04 on a face 0.4 high is a ratio of 0.1, which gives 0.5; 0.02 or less is closed, 0.18 or
  // more fully open. The 0.02 floor avoids dividing by nearly zero.
  face.mouthOpen =
      std::clamp((distance(lipTop, lipBottom) / std::max(face.faceSize.y, 0.02f) - 0.02f) / 0.16f, 0.0f, 1.0f);
  face_ = face;
  facePoints_ = std::move(points);
  pose_ = pose;
  faceSeen_ = time;
  // The fit's own region is where the next frame looks, which is how tracking follows the face
  // without a new search.
  region_ = fit.region;
  return true;
}

// The mesh runs without the lock held, so store() can deliver during it. A failed fit drops the
// region and starts a search on the same picture; the old face meanwhile fades out through
// assemble().
LensTrack::Result LensTrack::track(const PixelBufferRef& picture, const Wants& wants, double time) {
  bool locked = false;
  if (picture && wants.face) {
    std::optional<FaceMesh::Region> region;
    bool fromSearch = false;
    {
      std::lock_guard guard(lock_);
      region = region_;
      if (!region) {
        // A search result is taken out as it is used, so a region that fails to fit isn't tried
        // again on the next frame.
        region = pendingRegion_;
        pendingRegion_.reset();
        fromSearch = region.has_value();
      }
    }
    if (!region) {
      {
        std::lock_guard guard(lock_);
        region_.reset();
      }
      request(picture, true, wants, time);
    } else {
      const double start = MediaClock::now();
      auto fit = detectors().faceLandmarks(*picture, *region);
      // A fresh detection is only roughly on the face: settle once more.
      if (fromSearch && fit) {
        // If the second pass finds nothing, the first fit still counts.
        if (auto second = detectors().faceLandmarks(*picture, fit->region)) fit = std::move(second);
      }
      lastFaceMs_ = (MediaClock::now() - start) * 1000;
      if (fit && applyFit(*fit, picture->width(), picture->height(), time)) {
        locked = true;
        // With the face held there is no need for a face search, which leaves the background run
        // to hands and body.
        if (wants.hands || wants.body) request(picture, false, wants, time);
      } else {
        {
          std::lock_guard guard(lock_);
          region_.reset();
        }
        request(picture, true, wants, time);
      }
    }
  } else if (picture && (wants.hands || wants.body)) {
    request(picture, false, wants, time);
  }
  // Comes after the fit, so a face measured on this picture shows in this very result.
  Result result = assemble(wants, time);
  result.locked = locked;
  return result;
}

// Claims the single background run and makes the small copy on the calling thread. From the moment
// busy_ is set, each early exit has to go through fail(), or no later analysis could start; a run
// that reaches the queue is released by store().
void LensTrack::request(const PixelBufferRef& picture, bool search, const Wants& wants, double time) {
  int cycle = 0;
  {
    std::lock_guard guard(lock_);
    if (busy_) return;  // dropped, never queued: the rate follows the analysis' cost
    busy_ = true;
    cycle = ++cycle_;
  }
  auto fail = [this] {
    std::lock_guard guard(lock_);
    busy_ = false;
  };
  if (!pool_) pool_ = PixelBufferPool::create(kSmallWidth, kSmallHeight, PixelFormat::bgra);
  if (!pool_) return fail();
  PixelBufferRef small = pool_->make();
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  if (!small || !renderer) return fail();
  // Each axis has its own scale, so a 1280 × 960 picture is squeezed by 0.5 and 0.375. Fractions
  // of the picture survive that unchanged.
  const double sx = double(kSmallWidth) / picture->width(), sy = double(kSmallHeight) / picture->height();
  const Picture scaled = Picture::fromBuffer(picture).transformed(AffineTransform::scale(sx, sy));
  if (!renderer->render(scaled.cropped(RectF(0, 0, kSmallWidth, kSmallHeight)), *small, {0, 0})) return fail();

  LensDetectors::Request req;
  // When both are wanted they take turns to keep each run short: cycle 1 looks for the body, cycle
  // 2 for hands.
  if (wants.hands && wants.body) {
    req.hands = cycle % 2 == 0;
    req.body = !req.hands;
  } else {
    req.hands = wants.hands;
    req.body = wants.body;
  }
  req.face = search;
  detectors();  // made here, before the queue reads it
  // The size of the full picture goes along because the face region must be in its pixels, not in
  // those of the copy.
  const int width = picture->width(), height = picture->height();
  // The time is that of the analysed picture, so the delay of the analysis already counts towards
  // the age of what it finds.
  queue_->async([this, small, req, width, height, time] {
    const Analysis analysis = analyse(*detectors_, *small, req, width, height);
    store(analysis, time);
  });
}

// Touches no tracker state, so it needs no lock during the slow network calls.
LensTrack::Analysis LensTrack::analyse(LensDetectors& detectors, const PixelBuffer& small,
                                       const LensDetectors::Request& request, int width, int height) {
  const LensDetectors::Found found = detectors.analyse(small, request);
  Analysis a;
  if (request.face) {
    if (const auto* f = largestFace(found.faces)) {
      a.region = regionOf(*f, width, height);
      a.coarseCenter = Point{static_cast<float>(f->midX), static_cast<float>(f->midY)};
      a.coarseSize = Point{static_cast<float>(f->width), static_cast<float>(f->height)};
    }
  }
  if (request.hands) {
    a.handsRan = true;
    for (const LensDetectors::HandPose& hand : found.hands) {
      const auto wrist = jointPoint(hand[0], 0.3f), middle = jointPoint(hand[9], 0.3f);
      // Palm and hand size both come from the wrist and the middle finger's base, so a hand
      // without either is dropped.
      if (!wrist || !middle) continue;
      HandSlot slot;
      for (size_t j = 0; j < 21; ++j) slot.joints[j] = jointPoint(hand[j], 0.25f);
      const float size = std::max(distance(*wrist, *middle), 0.02f);
      const auto index = jointPoint(hand[8], 0.3f), thumb = jointPoint(hand[4], 0.3f);
      slot.tip = index ? *index : *middle;
      // The gap between thumb and index tip is measured in hand sizes: 0.25 or less is a full
      // pinch, 0.7 gives 0.5, and 1.15 or more gives none. Without both tips the pinch stays 0.
      if (index && thumb) slot.pinch = std::clamp(1 - (distance(*index, *thumb) / size - 0.25f) / 0.9f, 0.0f, 1.0f);
      slot.palm = midpoint(*wrist, *middle);
      a.hands.push_back(slot);
    }
    // Left to right, the order in which store() fills the two slots.
    std::stable_sort(a.hands.begin(), a.hands.end(),
                     [](const HandSlot& l, const HandSlot& r) { return l.palm.x < r.palm.x; });
  }
  if (request.body) {
    a.bodyRan = true;
    if (!found.bodies.empty()) {
      std::array<std::optional<Point>, 15> joints{};
      for (size_t j = 0; j < 15; ++j) joints[j] = jointPoint(found.bodies.front()[j], 0.3f);
      a.body = joints;
    }
  }
  return a;
}

void LensTrack::store(const Analysis& a, double time) {
  std::lock_guard guard(lock_);
  // A search result must not disturb a region that is already being followed.
  if (a.region && !region_) pendingRegion_ = a.region;
  if (a.coarseCenter) {
    coarseCenter_ = a.coarseCenter;
    coarseSize_ = a.coarseSize;
    coarseSeen_ = time;
  }
  if (a.handsRan) {
    // Two placeholder slots make indexes 0 and 1 valid below. Their last-seen time of -10 keeps
    // them at weight zero in assemble().
    while (hands_.size() < 2) {
      HandSlot slot;
      const bool first = hands_.empty();
      slot.palm = first ? Point{0.3f, 0.8f} : Point{0.7f, 0.8f};
      slot.tip = first ? Point{0.3f, 0.7f} : Point{0.7f, 0.7f};
      hands_.push_back(slot);
    }
    // A lone hand should keep its slot, or an effect would hop between hands. With both slots
    // recent the nearer palm wins: palms at x 0.3 and 0.7 and a hand at 0.55 on the same height
    // choose slot 1. With one recent slot the hand goes there wherever it is, and with none the
    // half of the picture decides.
    if (a.hands.size() == 1) {
      const HandSlot& hand = a.hands.front();
      const bool fresh0 = time - hands_[0].seen < kGone, fresh1 = time - hands_[1].seen < kGone;
      size_t chosen = 0;
      if (fresh0 && fresh1) {
        chosen = distance(hands_[1].palm, hand.palm) < distance(hands_[0].palm, hand.palm) ? 1 : 0;
      } else if (fresh0 || fresh1) {
        chosen = fresh1 ? 1 : 0;
      } else {
        chosen = hand.palm.x >= 0.5f ? 1 : 0;
      }
      hands_[chosen] = hand;
      // Set after the copy, which brings along the default -10 of a freshly analysed hand.
      hands_[chosen].seen = time;
    } else if (a.hands.size() >= 2) {
      for (size_t k = 0; k < 2; ++k) {
        hands_[k] = a.hands[k];
        hands_[k].seen = time;
      }
    }
  }
  if (a.bodyRan && a.body) {
    const auto present = std::count_if(a.body->begin(), a.body->end(), [](const auto& j) { return j.has_value(); });
    // One or two joints are too little for a pose; the previous body stays and goes on fading.
    if (present >= 3) {
      body_ = *a.body;
      bodySeen_ = time;
    }
  }
  // Cleared under the same lock as the results, so whoever sees the tracker idle also sees what
  // the run found.
  busy_ = false;
}

LensTrack::Result LensTrack::assemble(const Wants& wants, double time) const {
  Result r;
  std::lock_guard guard(lock_);
  if (wants.face) {
    if (facePoints_ && time - faceSeen_ < kGone) {
      r.more = face_;
      r.more.faceOn = fade(time - faceSeen_);
      r.pose = pose_;
      for (size_t i = 0; i < facePoints_->size(); ++i) {
        if (i < 128 || (i >= 185 && i <= 204)) r.points[i] = withW((*facePoints_)[i], r.more.faceOn);
      }
    } else if (coarseCenter_ && time - coarseSeen_ < kGone) {
      r.more.face = *coarseCenter_;
      r.more.faceSize = coarseSize_;
      r.more.faceOn = fade(time - coarseSeen_);
    }
  }
  if (wants.hands && !hands_.empty()) {
    for (size_t k = 0; k < hands_.size() && k < 2; ++k) {
      const HandSlot& h = hands_[k];
      // Lost hands are not removed: their positions stay where they were and only the weight falls
      // to zero.
      const float on = fade(time - h.seen);
      (k == 0 ? r.more.hand1 : r.more.hand2) = h.palm;
      (k == 0 ? r.more.tip1 : r.more.tip2) = h.tip;
      (k == 0 ? r.more.pinch1 : r.more.pinch2) = h.pinch;
      (k == 0 ? r.more.hand1On : r.more.hand2On) = on;
      for (size_t j = 0; j < 21; ++j) {
        if (h.joints[j]) r.points[(k == 0 ? 128 : 149) + j] = withW(*h.joints[j], on);
      }
    }
  }
  if (wants.body) {
    r.bodyOn = fade(time - bodySeen_);
    for (size_t j = 0; j < 15; ++j) {
      if (body_[j]) r.points[170 + j] = withW(*body_[j], r.bodyOn);
    }
  }
  return r;
}

LensTrack::Result LensTrack::snapshot(const Wants& wants) const {
  Result r;
  std::lock_guard guard(lock_);
  if (wants.face) {
    if (facePoints_) {
      r.more = face_;
      r.more.faceOn = 1;
      r.locked = true;
      r.pose = pose_;
      for (size_t i = 0; i < facePoints_->size(); ++i) {
        if (i < 128 || (i >= 185 && i <= 204)) r.points[i] = withW((*facePoints_)[i], 1);
      }
    } else if (coarseCenter_) {
      r.more.face = *coarseCenter_;
      r.more.faceSize = coarseSize_;
      r.more.faceOn = 1;
    }
  }
  if (wants.hands) {
    for (size_t k = 0; k < hands_.size() && k < 2; ++k) {
      const HandSlot& h = hands_[k];
      (k == 0 ? r.more.hand1 : r.more.hand2) = h.palm;
      (k == 0 ? r.more.tip1 : r.more.tip2) = h.tip;
      (k == 0 ? r.more.pinch1 : r.more.pinch2) = h.pinch;
      (k == 0 ? r.more.hand1On : r.more.hand2On) = 1;
      for (size_t j = 0; j < 21; ++j) {
        if (h.joints[j]) r.points[(k == 0 ? 128 : 149) + j] = withW(*h.joints[j], 1);
      }
    }
  }
  // The time starts at -10, so a value of zero or more means a body has been stored; still()
  // stores its own at 0.
  if (wants.body && bodySeen_ >= 0) {
    r.bodyOn = 1;
    for (size_t j = 0; j < 15; ++j) {
      if (body_[j]) r.points[170 + j] = withW(*body_[j], 1);
    }
  }
  return r;
}

// Calls the detectors directly on the full picture instead of going through request() and the
// small copy, so all is done when it returns. An empty picture gives the default result.
LensTrack::Result LensTrack::still(const PixelBufferRef& picture, const Wants& wants,
                                   const std::vector<Point>& handPoints, std::shared_ptr<LensDetectors> detectors) {
  LensTrack t(std::move(detectors));
  if (!picture) return t.snapshot(wants);
  LensDetectors::Request req;
  req.face = wants.face;
  req.hands = wants.hands && handPoints.empty();
  req.body = wants.body;
  const LensDetectors::Found found = t.detectors().analyse(*picture, req);
  const double width = picture->width(), height = picture->height();

  if (wants.face) {
    if (const auto* f = largestFace(found.faces)) {
      auto fit = t.detectors().faceLandmarks(*picture, regionOf(*f, width, height));
      if (fit) {
        if (auto second = t.detectors().faceLandmarks(*picture, fit->region)) fit = std::move(second);
      }
      // When the mesh can't confirm the face, its rectangle is kept for snapshot() to fall back
      // on.
      if (!fit || !t.applyFit(*fit, width, height, 0)) {
        std::lock_guard guard(t.lock_);
        t.coarseCenter_ = Point{static_cast<float>(f->midX), static_cast<float>(f->midY)};
        t.coarseSize_ = Point{static_cast<float>(f->width), static_cast<float>(f->height)};
        t.coarseSeen_ = 0;
      }
    }
  }
  if (wants.hands) {
    std::vector<HandSlot> hands;
    if (!handPoints.empty()) {
      std::vector<Point> at = handPoints;
      // Sorted by x so that the leftmost point becomes the first hand, as with detected hands;
      // points after the second are ignored.
      std::stable_sort(at.begin(), at.end(), [](Point a, Point b) { return a.x < b.x; });
      for (size_t n = 0; n < at.size() && n < 2; ++n) {
        const float x = at[n].x, y = at[n].y;
        // Mirrors the drawn hand: the first has its thumb on the left, the second on the right.
        const float s = n == 0 ? -1.f : 1.f;
        const float o = 0.044f * s, u = 0.022f * s;
        // Builds an upright open hand around the point, with smaller y being higher. For y = 0.5
        // the wrist is at 0.57, the thumb tip at 0.442 and the finger tips at 0.394. The factor 1
        // + 0.25k spreads the fingers towards their tips.
        const float t0 = y + 0.03f;
        HandSlot h;
        h.joints[0] = Point{x, y + 0.07f};
        for (int k = 0; k < 4; ++k) {
          h.joints[size_t(1 + k)] = Point{x + (1 + 0.25f * k) * o, t0 - 0.022f * (k + 1)};
        }
        const float fingers[4] = {u, 0, -u, -o};
        for (int f = 0; f < 4; ++f) {
          for (int k = 0; k < 4; ++k) {
            h.joints[size_t(5 + 4 * f + k)] = Point{x + (1 + 0.25f * k) * fingers[f], t0 - 0.034f * (k + 1)};
          }
        }
        h.palm = Point{x, y};
        // Joint 8 is the index tip, which the loop above has just set.
        h.tip = *h.joints[8];
        h.seen = 0;
        hands.push_back(h);
      }
    } else {
      for (const LensDetectors::HandPose& hand : found.hands) {
        if (!hand[0] || !hand[9]) continue;
        HandSlot h;
        for (size_t j = 0; j < 21; ++j) h.joints[j] = jointPoint(hand[j], 0.25f);
        h.palm = midpoint({hand[0]->x, hand[0]->y}, {hand[9]->x, hand[9]->y});
        h.tip = hand[8] ? Point{hand[8]->x, hand[8]->y} : h.palm;
        h.seen = 0;
        hands.push_back(h);
      }
      std::stable_sort(hands.begin(), hands.end(),
                       [](const HandSlot& l, const HandSlot& r) { return l.palm.x < r.palm.x; });
    }
    std::lock_guard guard(t.lock_);
    t.hands_ = std::move(hands);
  }
  if (wants.body && !found.bodies.empty()) {
    std::array<std::optional<Point>, 15> joints{};
    int present = 0;
    for (size_t j = 0; j < 15; ++j) {
      joints[j] = jointPoint(found.bodies.front()[j], 0.3f);
      present += joints[j] ? 1 : 0;
    }
    std::lock_guard guard(t.lock_);
    // The joints are stored in any case, but with fewer than three the time stays at -10 and
    // snapshot() leaves the body out.
    t.body_ = joints;
    if (present >= 3) t.bodySeen_ = 0;
  }
  return t.snapshot(wants);
}

std::vector<float> LensTrack::pointsImage(const std::vector<Point4>& points) {
  std::vector<float> texels(size_t(kPoints) * 4, 0.f);
  for (size_t i = 0; i < points.size() && i < size_t(kPoints); ++i) {
    texels[i * 4 + 0] = points[i][0];
    texels[i * 4 + 1] = points[i][1];
    // The kernel gets the weight in the third channel, so the unused third value of the point is
    // left out. A 1 in the last channel marks texels that were given.
    texels[i * 4 + 2] = points[i][3];
    texels[i * 4 + 3] = 1;
  }
  return texels;
}

std::vector<float> LensTrack::pointsImage(const std::array<Point4, kPoints>& points) {
  return pointsImage(std::vector<Point4>(points.begin(), points.end()));
}

std::shared_ptr<LensTrack> LensTrack::Sources::forSource(const QString& key) {
  std::lock_guard guard(lock_);
  if (auto it = table_.constFind(key); it != table_.constEnd()) return *it;
  // Checked only after the lookup, so a known key never empties the table. Callers holding a
  // tracker keep it alive through their own pointer.
  if (table_.size() > kSourceLimit) table_.clear();
  auto made = std::make_shared<LensTrack>();
  table_.insert(key, made);
  return made;
}

int LensTrack::Sources::count() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(table_.size());
}

int LensTrack::cycle() const {
  std::lock_guard guard(lock_);
  return cycle_;
}

bool LensTrack::busy() const {
  std::lock_guard guard(lock_);
  return busy_;
}

void LensTrack::drain() {
  queue_->sync([] {});
}

}  // namespace pellavo
