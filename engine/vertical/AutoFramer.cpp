/*
 * Turns occasional face detections into a smoothly moving crop rectangle for each source. crop()
 * fetches the newest picture and cropForPicture() advances the source's Track by one spring step,
 * queueing a detection when one is due. The queued job runs detectFaces() without the lock, then
 * folds the result in with apply(), so a detection influences later crops and not necessarily the
 * one that asked for it. The tracks, the finder and the queue pointer are shared between the
 * callers and that job and are guarded by lock_.
 */
#include "engine/vertical/AutoFramer.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

constexpr double kFresh = 1.5;       // seconds a stored picture counts as current
constexpr double kFollow = 1.2;      // seconds a found face is followed
constexpr double kReturn = 3.0;      // seconds without a face before gliding back to the centre
constexpr double kGroupShare = 0.85; // a group is framed when it fits this share of the crop
// Puts the face centre at 40 % of the crop height from its top edge.
constexpr double kHeadroom = 0.09999999999999998;

// One axis of the dead zone: the target moves only when the face left the
// zone, then follows until the crop has caught up and settled.
void holdAxis(double f, double faceSize, double crop, double& target, double centre, double velocity, bool& moving) {
  // The dead zone shrinks as the face fills the crop. A face of 0.1 in a crop of 0.3 gives r =
  // 0.27, capped to 0.1, so the threshold is 0.03; a face as wide as the crop gets the minimum,
  // 0.02 of the crop.
  const double r = (1 - faceSize / crop) * 0.5 - 0.06;
  const double threshold = crop * (r < 0.02 ? 0.02 : std::min(r, 0.1));
  if (!moving) {
    if (std::abs(f - target) > threshold) {
      moving = true;
      target = f;
    }
  } else {
    target = f;
    // Both tests are needed: a centre that is near the target but still fast would otherwise end
    // the move while passing it.
    if (std::abs(f - centre) < 0.02 * crop && std::abs(velocity) < 0.02 * crop) moving = false;
  }
}

void springAxis(double crop, double faceSize, double target, double& centre, double& velocity, double dt) {
  const double room = std::max((crop - faceSize) * 0.5, 0.03);
  const double inner = 0.45 * room;
  double k = (std::abs(target - centre) - inner) / (room - inner);
  if (!std::isfinite(k)) k = 0;
  k = std::clamp(k, 0.0, 1.0);
  const double omega = 6.8 * k * k + 4.2;
  velocity += (omega * omega * (target - centre) - 2 * omega * velocity) * dt;
  centre += velocity * dt;
  // Stopping at the border also clears the velocity, so the crop does not keep pushing outwards. A
  // crop of 1 is pinned to 0.5.
  if (centre < crop / 2) {
    centre = crop / 2;
    velocity = 0;
  } else if (centre > 1 - crop / 2) {
    centre = 1 - crop / 2;
    velocity = 0;
  }
}

AutoFramer::Face mix(const AutoFramer::Face& a, double wa, const AutoFramer::Face& b, double wb) {
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.w * wa + b.w * wb, a.h * wa + b.h * wb};
}

}  // namespace

// A face seen within kFollow moves the target. Between kFollow and kReturn the target stays put,
// so a short loss causes no movement; after kReturn it becomes the centre.
void AutoFramer::Track::step(double w, double h, double now) {
  double dt = std::min(now - stepped, 0.1);
  // The first step (stepped is still -1) and a clock that runs backwards move nothing; the cap
  // above keeps a long pause from becoming one big jump.
  if (stepped < 0 || now - stepped < 0) dt = 0;
  stepped = now;
  const double age = now - seen;
  double fw = 0, fh = 0;
  if (face && age < kFollow) {
    const double fx = face->x;
    const double fy = face->y + kHeadroom * h;
    // The first face is taken over at once, without a glide from the centre.
    if (!locked) {
      locked = true;
      cx = tx = fx;
      cy = ty = fy;
      vx = vy = 0;
    }
    holdAxis(fx, face->w, w, tx, cx, vx, movingX);
    holdAxis(fy, face->h, h, ty, cy, vy, movingY);
    fw = face->w;
    fh = face->h;
  } else {
    if (age > kReturn) {
      tx = ty = 0.5;
      movingX = movingY = false;
    }
    if (face) {
      fw = face->w;
      fh = face->h;
    }
  }
  // Runs even when dt is 0, because it also clamps a centre just taken from the face to the
  // picture.
  springAxis(w, fw, tx, cx, vx, dt);
  springAxis(h, fh, ty, cy, vy, dt);
}

AutoFramer::AutoFramer(FrameStore& store) : store_(&store) {}

AutoFramer::~AutoFramer() { queue_.reset(); }

// A queued detection holds its own reference to the finder, so replacing it here takes effect from
// the next request.
void AutoFramer::setFinder(std::shared_ptr<FaceFinder> finder) {
  std::lock_guard guard(lock_);
  finder_ = std::move(finder);
}

NRect AutoFramer::crop(const QString& source, double aspect, double now) {
  PixelBufferRef picture;
  double pictureAspect = 16.0 / 9;
  // Freshness is measured on the media clock, not on the caller's `now`. Without a fresh picture
  // the track still steps, but no detection is requested.
  if (const auto frame = store_->latest(source); frame && frame->buffer && MediaClock::now() - frame->time < kFresh) {
    picture = frame->buffer;
    pictureAspect = double(picture->width()) / (picture->height() < 2 ? 1 : picture->height());
  }
  return cropForPicture(source, picture, aspect, pictureAspect, now);
}

NRect AutoFramer::cropForPicture(const QString& source, const PixelBufferRef& picture, double aspect,
                                 double pictureAspect, double now) {
  // The largest part of the picture with the slot's shape: a 9:16 slot on a 16:9 picture gives w =
  // 0.316 and h = 1.
  const double w = pictureAspect > 0 ? std::min(1.0, aspect / pictureAspect) : 1.0;
  const double h = aspect > 0 ? std::min(1.0, pictureAspect / aspect) : 1.0;
  bool due = false;
  std::shared_ptr<FaceFinder> finder;
  SerialQueue* queue = nullptr;
  Track stepped;
  {
    std::lock_guard guard(lock_);
    Track& t = tracks_[source];
    // Tested and set under one lock, so two callers cannot both queue a detection for the source.
    if (picture && finder_ && !t.busy && now - t.asked >= interval) {
      due = true;
      t.busy = true;
      t.asked = now;
      finder = finder_;
      // Made on the first detection, so a framer without a finder costs no thread.
      if (!queue_) queue_ = std::make_unique<SerialQueue>("auto-framer");
      queue = queue_.get();
    }
    t.step(w, h, now);
    stepped = t;
  }
  if (due) {
    // The job holds the picture until it has run; the queue is joined before
    // the framer goes, so `this` outlives it.
    queue->async([this, picture, finder, w, source, now] {
      // Detection runs before the lock is taken, so crops need not wait for it. The track is
      // looked up again afterwards, since the hash may have moved or dropped it.
      const std::optional<Face> found = detectFaces(*finder, *picture, kGroupShare * w);
      std::lock_guard guard(lock_);
      apply(tracks_[source], found, now);
    });
  }
  return {stepped.cx - w / 2, stepped.cy - h / 2, w, h};
}

// Unlike crop(), this accepts a stored picture of any age.
std::optional<double> AutoFramer::pictureAspect(const QString& source) const {
  const auto frame = store_->latest(source);
  if (!frame || !frame->buffer || frame->buffer->height() <= 0) return std::nullopt;
  return double(frame->buffer->width()) / frame->buffer->height();
}

std::optional<AutoFramer::Face> AutoFramer::zone(const QString& source) const {
  std::lock_guard guard(lock_);
  const auto it = tracks_.constFind(source);
  if (it == tracks_.constEnd()) return std::nullopt;
  return it->zone;
}

std::optional<AutoFramer::Track> AutoFramer::track(const QString& source) const {
  std::lock_guard guard(lock_);
  const auto it = tracks_.constFind(source);
  if (it == tracks_.constEnd()) return std::nullopt;
  return *it;
}

std::optional<AutoFramer::Face> AutoFramer::detectFaces(FaceFinder& finder, const PixelBuffer& picture,
                                                         double groupWidth) {
  const std::vector<Face> faces = finder.find(picture);
  if (faces.empty()) return std::nullopt;
  const Face* main = &faces.front();
  for (const Face& f : faces)
    if (f.w * f.h > main->w * main->h) main = &f;
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  int kept = 0;
  for (const Face& f : faces) {
    // Drops faces much smaller than the main one: beside a face 0.4 high, those of 0.18 or less
    // are ignored.
    if (f.h <= 0.45 * main->h) continue;
    ++kept;
    left = std::min(left, f.x - f.w / 2);
    right = std::max(right, f.x + f.w / 2);
    top = std::min(top, f.y - f.h / 2);
    bottom = std::max(bottom, f.y + f.h / 2);
  }
  // Only the width decides. Faces 0.1 wide at x 0.3 and 0.45 span 0.25 and are framed together if
  // groupWidth is 0.27; otherwise the largest face wins.
  if (kept >= 2 && right - left <= groupWidth)
    return Face{(left + right) / 2, (top + bottom) / 2, right - left, bottom - top};
  return *main;
}

void AutoFramer::apply(Track& t, const std::optional<Face>& found, double now) {
  t.busy = false;
  // A miss keeps the last face and its time, so step() sees it age.
  if (!found) return;
  const Face& d = *found;
  // Recent detections are blended to damp jitter: 0.40 followed by 0.50 gives 0.455. After 0.6 s
  // the old position no longer counts.
  t.face = t.face && now - t.seen < 0.6 ? mix(*t.face, 0.45, d, 0.55) : d;
  t.slow = t.slow ? mix(*t.slow, 0.9, d, 0.1) : d;
  const Face& s = *t.slow;
  // The zone jumps only when the slow average has clearly moved, so a layout built on it stays
  // still: with the zone at x 0.50, an average of 0.57 changes nothing and 0.59 replaces it.
  if (!t.zone || std::abs(s.y - t.zone->y) > 0.06 || std::abs(s.x - t.zone->x) > 0.08 ||
      std::abs(s.h - t.zone->h) > 0.3 * t.zone->h)
    t.zone = s;
  t.seen = now;
}

void AutoFramer::observe(const QString& source, const std::optional<Face>& found, double now) {
  std::lock_guard guard(lock_);
  Track& t = tracks_[source];
  // A detection of the framer's own may still be running for this source.
  const bool busy = t.busy;
  apply(t, found, now);
  // apply() cleared the flag; without restoring it a second detection could be queued beside the
  // running one.
  t.busy = busy;
}

void AutoFramer::forget(const QString& source) {
  std::lock_guard guard(lock_);
  tracks_.remove(source);
}

void AutoFramer::drain() {
  SerialQueue* queue = nullptr;
  {
    std::lock_guard guard(lock_);
    queue = queue_.get();
  }
  // Waits without the lock, because the queued jobs need it to finish. The queue is serial, so
  // this empty job runs after those before it.
  if (queue) queue->sync([] {});
}

std::function<std::optional<StudioScene>(const StudioScene&, double)> framedVerticalLayout(
    std::shared_ptr<AutoFramer> framer, std::function<VerticalLayout::Style()> style) {
  return [framer = std::move(framer), style = std::move(style)](const StudioScene& scene,
                                                                 double now) -> std::optional<StudioScene> {
    AutoFramer* f = framer.get();
    VerticalLayout::PictureFacts facts;
    facts.aspect = [f](const QString& source) { return f->pictureAspect(source); };
    // Uses the stable zone, not the live face, so overlays do not shift with each detection.
    facts.face = [f](const QString& source) { return f->zone(source); };
    return VerticalLayout::derive(
        scene, style ? style() : VerticalLayout::Style::automatic,
        [f](const QString& source, double aspect, double time) { return f->crop(source, aspect, time); }, now, facts);
  };
}

}  // namespace pellavo
