/*
 * Turns pictures into smoothed face and hand positions that can be read between analyses. feed
 * checks the times set by want, crop makes the reduced copy, analyze runs the analyser, apply
 * blends the result into state_, and current adds the visibilities for the moment asked. lock_
 * guards the shared state but is released during the copy and the analysis, so readers don't wait
 * for either. still uses the same analyser without touching the tracked state.
 */
#include "vision/tracking/BodyTracker.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

using Point = BodyTracker::Point;

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Small moves are smoothed at 0.35; from 1/18 of the frame on, the value follows at once.
Point ease(Point old, Point target) {
  // In between, the share of the way is 18 times the distance: a move of 0.03 gives 0.54, while
  // one of 0.01 gives 0.18 and is raised to 0.35.
  const float d = 18 * distance(old, target);
  const float a = d >= 0.35f ? std::min(d, 1.0f) : 0.35f;
  return {old.x + a * (target.x - old.x), old.y + a * (target.y - old.y)};
}

// Full for 0.25 s after the last sighting, then falling evenly to 0 at 0.45 s; after 0.35 s it is
// 1 - 0.1 / 0.2 = 0.5.
float visibility(double now, double seen) { return float(std::clamp(1 - (now - seen - 0.25) / 0.2, 0.0, 1.0)); }

}  // namespace

BodyTracker::BodyTracker(Analyzer analyzer, std::shared_ptr<PictureRenderer> renderer)
    : analyzer_(analyzer ? std::move(analyzer) : visionBodyAnalyzer()),
      renderer_(std::move(renderer)),
      queue_(std::make_unique<SerialQueue>("body-tracker", QueuePriority::userInitiated)) {}

BodyTracker::~BodyTracker() { queue_.reset(); }

void BodyTracker::want(std::optional<double> faceUntil, std::optional<double> handsUntil) {
  std::lock_guard guard(lock_);
  if (faceUntil) wantFaceUntil_ = *faceUntil;
  if (handsUntil) wantHandsUntil_ = *handsUntil;
}

std::pair<int, int> BodyTracker::reducedSize(double width, double height, int longSide) {
  const double aspect = height < 1 ? width : width / height;
  double w, h;
  if (aspect >= 1) {
    w = longSide;
    h = longSide / aspect;
  } else {
    w = aspect * longSide;
    h = longSide;
  }
  // Halving, rounding and doubling makes each side even, and 64 is the floor: 4000 × 100 at 640
  // works out as 640 × 16 and is returned as 640 × 64.
  const auto even = [](double v) { return std::max(64, int(std::round(v / 2)) * 2); };
  return {even(w), even(h)};
}

PixelBufferRef BodyTracker::crop(const Picture& picture, const RectF& rect) {
  const auto [w, h] = reducedSize(rect.width(), rect.height(), longSide);
  if (!pool_ || pool_->width() != w || pool_->height() != h) {
    pool_ = PixelBufferPool::create(w, h, PixelFormat::bgra, std::nullopt, 4);
    if (!pool_) return nullptr;
  }
  PixelBufferRef buffer = pool_->make();
  if (!buffer || rect.width() <= 0 || rect.height() <= 0) return nullptr;
  // Each axis is scaled by itself, so the rectangle fills the copy even where rounding or the
  // floor of 64 changed the aspect.
  const Picture scaled = picture.translated(-rect.x(), -rect.y())
                             .transformed(AffineTransform::scale(w / rect.width(), h / rect.height()))
                             .cropped(RectF(0, 0, w, h));
  std::shared_ptr<PictureRenderer> r = renderer_ ? renderer_ : SharedCI::shared().context(SharedCI::Space::srgb);
  buffer->clear();
  if (!r->render(scaled, *buffer)) return nullptr;
  buffer->setOpaque(true);
  return buffer;
}

void BodyTracker::feed(const Picture& picture, const RectF& rect, double time) {
  std::unique_lock guard(lock_);
  const bool face = wantFaceUntil_ > time, hands = wantHandsUntil_ > time;
  if (synchronous) {
    guard.unlock();
    if (!face && !hands) return;
    PixelBufferRef copy = crop(picture, rect);
    if (!copy) return;
    const Found found = analyze(*copy, face, hands);
    guard.lock();
    apply(found, face, hands, time);
    lastSearch_ = time;
    return;
  }
  if ((!face && !hands) || busy_) return;
  // Claimed before the lock is let go, so on the queued path a second feed skips its picture and
  // two feeds can't use crop's pool_ at once.
  busy_ = true;
  guard.unlock();
  PixelBufferRef copy = crop(picture, rect);
  if (!copy) {
    guard.lock();
    // Without this a single failed copy would stop all later queued analyses.
    busy_ = false;
    return;
  }
  // The frame's own time goes along, so a slow analysis doesn't make the sighting look newer than
  // its picture.
  queue_->async([this, copy, face, hands, time] { runAnalysis(copy, face, hands, time); });
}

void BodyTracker::runAnalysis(PixelBufferRef copy, bool face, bool hands, double time) {
  const double start = MediaClock::now() - SerialQueue::yieldedBeforeThisWork();  // as the person matte counts it
  const Found found = analyze(*copy, face, hands);
  const double ms = (MediaClock::now() - start) * 1000;
  std::lock_guard guard(lock_);
  lastMs_ = ms;
  apply(found, face, hands, time);
  // Cleared under the same lock as the result, so whoever sees the tracker idle also sees the new
  // state.
  busy_ = false;
}

BodyTracker::Found BodyTracker::analyze(const PixelBuffer& picture, bool face, bool hands) {
  Found found = analyzer_(picture, face, hands);
  // The cut comes before the sort: it keeps the analyser's first two hands, not the two leftmost.
  if (found.hands.size() > 2) found.hands.resize(2);
  std::stable_sort(found.hands.begin(), found.hands.end(),
                   [](const Hand& a, const Hand& b) { return a.palm.x < b.palm.x; });
  return found;
}

// Takes no lock itself; feed and runAnalysis hold lock_ around it. A part not found keeps its
// position and last-seen time, which is what lets it fade.
void BodyTracker::apply(const Found& found, bool face, bool hands, double t) {
  if (face && found.face) {
    const bool stale = t - faceSeen_ > 0.6;
    const auto take = [&](Point& field, const std::optional<Point>& value) {
      if (value) field = stale ? *value : ease(field, *value);
    };
    take(state_.face, found.face);
    take(state_.faceSize, found.faceSize);
    take(state_.eyeL, found.eyeL);
    take(state_.eyeR, found.eyeR);
    take(state_.mouth, found.mouth);
    state_.mouthOpen += 0.6f * (found.mouthOpen - state_.mouthOpen);
    faceSeen_ = t;
  }
  if (!hands || found.hands.empty()) return;
  const auto recent = [&](int slot) { return t - handSeen_[size_t(slot)] < 0.6; };
  std::vector<std::pair<int, Hand>> assigned;
  if (found.hands.size() >= 2) {
    const bool ordered = found.hands[0].palm.x <= found.hands[1].palm.x;
    assigned = {{0, found.hands[ordered ? 0 : 1]}, {1, found.hands[ordered ? 1 : 0]}};
  } else {
    const Hand& h = found.hands[0];
    int slot;
    // A lone hand goes to the recent slot; with both recent, to the nearer one, slot 0 on a tie;
    // with neither, by picture half. With palms at 0.2 and 0.8, a hand at 0.79 takes slot 1.
    if (recent(0))
      slot = recent(1) && distance(h.palm, state_.hand2) < distance(h.palm, state_.hand1) ? 1 : 0;
    else
      slot = recent(1) || h.palm.x >= 0.5f ? 1 : 0;
    assigned = {{slot, h}};
  }
  for (const auto& [slot, h] : assigned) {
    Point& palm = slot == 0 ? state_.hand1 : state_.hand2;
    Point& tip = slot == 0 ? state_.tip1 : state_.tip2;
    float& pinch = slot == 0 ? state_.pinch1 : state_.pinch2;
    if (t - handSeen_[size_t(slot)] > 0.6) {
      palm = h.palm;
      tip = h.tip;
    } else {
      palm = ease(palm, h.palm);
      tip = ease(tip, h.tip);
    }
    // Eased even after a gap, unlike palm and tip: from 0 towards 1 it goes to 0.6, then 0.84.
    pinch += 0.6f * (h.pinch - pinch);
    handSeen_[size_t(slot)] = t;
  }
}

KitMore BodyTracker::current(double t) const {
  std::lock_guard guard(lock_);
  KitMore r = state_;
  r.faceOn = visibility(t, faceSeen_);
  r.hand1On = visibility(t, handSeen_[0]);
  r.hand2On = visibility(t, handSeen_[1]);
  return r;
}

// The two locks are taken one after the other, never together, so copies in opposite directions
// can't deadlock. Wanted times stay with their tracker.
void BodyTracker::copyState(BodyTracker& from, BodyTracker& to) {
  KitMore state;
  double faceSeen;
  std::array<double, 2> handSeen;
  {
    std::lock_guard guard(from.lock_);
    state = from.state_;
    faceSeen = from.faceSeen_;
    handSeen = from.handSeen_;
  }
  std::lock_guard guard(to.lock_);
  to.state_ = state;
  to.faceSeen_ = faceSeen;
  to.handSeen_ = handSeen;
}

// -10 lies far enough back that, from time 0 on, face and hands read as invisible and the next
// sighting jumps. The positions stay.
void BodyTracker::forgetSeen() {
  std::lock_guard guard(lock_);
  faceSeen_ = -10;
  handSeen_ = {-10, -10};
}

KitMore BodyTracker::still(const PixelBuffer& picture, const std::vector<Point>& handPoints) {
  const Found found = analyze(picture, true, handPoints.empty());
  KitMore r;  // neutral
  if (found.face) {
    if (found.eyeL) r.eyeL = *found.eyeL;
    if (found.eyeR) r.eyeR = *found.eyeR;
    if (found.mouth) r.mouth = *found.mouth;
    r.face = *found.face;
    r.faceSize = found.faceSize;
    r.mouthOpen = found.mouthOpen;
    r.faceOn = 1;
  }
  std::vector<Hand> hands;
  if (!handPoints.empty()) {
    std::vector<Point> points = handPoints;
    std::stable_sort(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x; });
    // A given point has no fingertip, so the tip is put 0.09 of the height above the palm,
    // unpinched.
    for (Point p : points) hands.push_back({p, {p.x, p.y - 0.09f}, 0});
  } else {
    hands = found.hands;
  }
  if (!hands.empty()) {
    r.hand1 = hands[0].palm, r.tip1 = hands[0].tip, r.pinch1 = hands[0].pinch, r.hand1On = 1;
  }
  if (hands.size() > 1) {
    r.hand2 = hands[1].palm, r.tip2 = hands[1].tip, r.pinch2 = hands[1].pinch, r.hand2On = 1;
  }
  return r;
}

BodyTracker::Hand BodyTracker::handFrom(Point wrist, Point middleBase, std::optional<Point> indexTip,
                                        std::optional<Point> thumbTip) {
  Hand h;
  h.palm = {(wrist.x + middleBase.x) / 2, (wrist.y + middleBase.y) / 2};
  // The floor keeps the division below finite when the joints coincide. With a palm of 0.2 and
  // tips 0.14 apart the ratio is 0.7, so pinch is 1 - 0.45 / 0.9 = 0.5.
  const float scale = std::max(distance(wrist, middleBase), 0.02f);
  h.tip = indexTip ? *indexTip : middleBase;
  if (indexTip && thumbTip) h.pinch = std::clamp(1 - (distance(*indexTip, *thumbTip) / scale - 0.25f) / 0.9f, 0.0f, 1.0f);
  return h;
}

void BodyTracker::drain() {
  queue_->sync([] {});
}

double BodyTracker::lastMs() const {
  std::lock_guard guard(lock_);
  return lastMs_;
}

std::pair<double, double> BodyTracker::wantedUntil() const {
  std::lock_guard guard(lock_);
  return {wantFaceUntil_, wantHandsUntil_};
}

double BodyTracker::lastSearch() const {
  std::lock_guard guard(lock_);
  return lastSearch_;
}

bool BodyTracker::busy() const {
  std::lock_guard guard(lock_);
  return busy_;
}

}  // namespace pellavo
