#pragma once
// What a destination amounts to, judged from the states its publisher went
// through: the one rule behind a destination's status line and a run's verdict.
//
// A confirmation is not yet "live": some servers confirm a publish they refuse
// and close the connection at once. A publish counts as live once it has held
// for kConfirmSeconds, or when it was still live as the run ended normally.

#include "output/rtmp/publisher/RTMPPublisher.h"

#include <optional>
#include <span>

namespace pellavo {

enum class PublishStanding {
  connecting,  // nothing decided yet: before the first state, connecting, or confirmed a moment ago
  live,
  withdrawn,   // the server confirmed the publish, then closed it within kConfirmSeconds; retrying
  retrying,
  failed,
  stopped,     // stopped other than by the run ending normally
};

struct PublishStep {
  double time = 0;  // media-clock seconds
  RTMPPublisher::State state;
};

inline constexpr double kConfirmSeconds = 1.0;

// `history` in the order the states came. `runEnd` is the moment the run ended
// normally; what came after it is the run's own stop and does not count.
PublishStanding judgePublish(std::span<const PublishStep> history, double now, std::optional<double> runEnd = {});

}  // namespace pellavo
