/*
 * Routes the program pass's calls to one of two body trackers or to the frame history. It holds
 * them by reference, so they must outlive it.
 */
#include "vision/tracking/StudioTracking.h"

#include "vision/tracking/BodyTracker.h"
#include "vision/tracking/FrameHistory.h"

namespace pellavo {

StudioTracking::StudioTracking(BodyTracker& program, BodyTracker& outgoing, FrameHistory& history)
    : program_(program), outgoing_(outgoing), history_(history) {}

void StudioTracking::want(Tracker tracker, std::optional<double> faceUntil, std::optional<double> handsUntil) {
  of(tracker).want(faceUntil, handsUntil);
}

void StudioTracking::handOver() {
  // The copy has to come first: after forgetSeen the outgoing tracker would receive last-seen
  // times of -10 and show nothing.
  BodyTracker::copyState(program_, outgoing_);
  program_.forgetSeen();
}

void StudioTracking::feedOutgoing(const Picture& picture, const RectF& rect, double time) {
  outgoing_.feed(picture, rect, time);
}

KitMore StudioTracking::current(Tracker tracker, double time) { return of(tracker).current(time); }

std::optional<Picture> StudioTracking::pastFrame(double delay, double time, const RectF& rect) {
  return history_.frame(delay, time, rect);
}

// A null picture is skipped for both consumers. The rectangle is the whole buffer, so positions
// are fractions of the full picture.
void StudioTracking::feedProgram(const PixelBufferRef& picture, double time) {
  if (!picture) return;
  const RectF rect(0, 0, picture->width(), picture->height());
  program_.feed(Picture::fromBuffer(picture), rect, time);
  history_.recordLazily([&] { return Picture::fromBuffer(picture); }, rect, time);
}

}  // namespace pellavo
