#pragma once
// The program pass's trackers as the studio runs them: the body tracker for
// the program picture, a second one for the outgoing picture of a kit
// transition, and the frame history. The studio's is made by its models over
// their trackers and history; the engine hands every delivered program
// picture to `feedProgram`.

#include "engine/compositor/ProgramPass.h"

#include <memory>

namespace pellavo {

class BodyTracker;
class FrameHistory;

class StudioTracking final : public ProgramTracking {
 public:
  StudioTracking(BodyTracker& program, BodyTracker& outgoing, FrameHistory& history);

  void want(Tracker tracker, std::optional<double> faceUntil, std::optional<double> handsUntil) override;
  void handOver() override;
  void feedOutgoing(const Picture& picture, const RectF& rect, double time) override;
  KitMore current(Tracker tracker, double time) override;
  std::optional<Picture> pastFrame(double delay, double time, const RectF& rect) override;

  // The program picture of a tick: to the program tracker while it wants
  // something, to the history while it is armed.
  void feedProgram(const PixelBufferRef& picture, double time);

 private:
  BodyTracker& of(Tracker tracker) const { return tracker == Tracker::program ? program_ : outgoing_; }
  BodyTracker& program_;
  BodyTracker& outgoing_;
  FrameHistory& history_;
};

}  // namespace pellavo
