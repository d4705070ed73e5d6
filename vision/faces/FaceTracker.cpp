#include "vision/faces/FaceTracker.h"

#include "platform/MediaClock.h"
#include "vision/faces/BlazeFaceDetector.h"
#include "support/WorkCounters.h"

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

constexpr double kSteadyDelta = 0.015;
constexpr double kSmoothNew = 0.6;
constexpr double kStillFresh = 2.0;  // seconds within which an old face is smoothed into a new one
// Longest wait after the spacing for the next offered picture; the frame
// engine offers several pictures a second.
constexpr double kFeedSlack = 0.25;
// Picture times are sums of frame durations; a picture exactly one spacing
// later must not miss its turn to rounding in the subtraction.
constexpr double kTimeSlack = 1e-9;

// Process-wide: when the tracker's process began, the zero of its time stamps.
std::once_flag startOnce;
std::atomic<double> start{NAN};

}  // namespace

std::atomic<double> FaceTracker::warmup{6.0};

std::optional<double> FaceTracker::startTime() {
  const double t = start.load();
  if (std::isnan(t)) return std::nullopt;
  return t;
}

FaceTracker& FaceTracker::shared() {
  static FaceTracker tracker(makeFaceDetector());
  return tracker;
}

FaceTracker::FaceTracker(std::unique_ptr<FaceDetector> detector) : detector_(std::move(detector)) {}

FaceTracker::~FaceTracker() = default;

void FaceTracker::feed(PixelBufferRef picture, double time) {
  std::call_once(startOnce, [] { start.store(MediaClock::now()); });
  if (paused_.load()) return;
  if (MediaClock::now() - start.load() < warmup.load()) return;
  if (!picture) return;
  {
    std::lock_guard guard(lock_);
    if (busy_ || time - last_ + kTimeSlack < std::max(kInterval, gap_)) return;
    busy_ = true;
    last_ = time;
  }
  queue_.async([this, picture = std::move(picture), time] {
    // A still program hands the same picture on tick after tick; it holds the
    // faces it held, so the detection's answer is taken again, not worked out.
    if (!detected_ || detected_->serial != picture->serial()) detected_ = Detected{picture->serial(), detect(*picture)};
    apply(detected_->face, time);
  });
}

std::optional<FaceTracker::Face> FaceTracker::detect(const PixelBuffer& picture) {
  static work::Part& finding = work::part(QStringLiteral("analysis: faces"));
  const work::Timed timed(finding);
  auto boxes = detector_->faces(picture);
  if (!boxes.ok() || boxes.value().empty()) return std::nullopt;
  // The largest face; on equal areas the first one found.
  const QRectF* best = nullptr;
  for (const QRectF& box : boxes.value()) {
    if (!best || box.width() * box.height() > best->width() * best->height()) best = &box;
  }
  return Face{best->center(), best->size()};
}

void FaceTracker::apply(const std::optional<Face>& found, double time) {
  std::lock_guard guard(lock_);
  busy_ = false;
  if (!found) {
    lastAnalysis_ = time;
    gap_ = std::min(gap_ * 1.5, kLongestGap);
    return;
  }
  Face next = *found;
  // At the longest spacing the face of the previous analysis is always 2 s
  // old; it still counts as fresh when this analysis followed at the first
  // picture allowed, or a steady face could never keep that spacing.
  const bool fresh = face_ && (time - seenAt_ < kStillFresh ||
                               (seenAt_ == lastAnalysis_ && time - seenAt_ < kLongestGap + kFeedSlack));
  lastAnalysis_ = time;
  if (fresh) {
    const Face& old = *face_;
    const bool steady = std::abs(next.center.x() - old.center.x()) < kSteadyDelta &&
                        std::abs(next.center.y() - old.center.y()) < kSteadyDelta &&
                        std::abs(next.size.width() - old.size.width()) < kSteadyDelta;
    gap_ = steady ? std::min(gap_ * 1.5, kLongestGap) : kInterval;
    next.center = kSmoothNew * next.center + (1 - kSmoothNew) * old.center;
    next.size = kSmoothNew * next.size + (1 - kSmoothNew) * old.size;
  } else {
    gap_ = kInterval;
  }
  face_ = next;
  seenAt_ = time;
}

FaceTracker::Reading FaceTracker::read() const {
  std::lock_guard guard(lock_);
  return Reading{face_, seenAt_};
}

double FaceTracker::gap() const {
  std::lock_guard guard(lock_);
  return gap_;
}

bool FaceTracker::busy() const {
  std::lock_guard guard(lock_);
  return busy_;
}

}  // namespace pellavo
