/*
 * Judges a publish by the last state in its history, after cutting off what followed a normal run
 * end; the state before it matters only for telling a withdrawn publish from a plain retry.
 */
#include "output/livetest/PublishStanding.h"

namespace pellavo {

PublishStanding judgePublish(std::span<const PublishStep> history, double now, std::optional<double> runEnd) {
  size_t n = history.size();
  if (runEnd) {
    while (n > 0 && history[n - 1].time > *runEnd) --n;
  }
  if (n == 0) return PublishStanding::connecting;
  const PublishStep& last = history[n - 1];
  const RTMPPublisher::State& state = last.state;
  if (std::holds_alternative<RTMPPublisher::Live>(state)) {
    const double at = runEnd ? *runEnd : now;
    // Live since 10.0 reads connecting at 10.9 and live at 11.0; with a run end no minimum
    // applies.
    return runEnd || at - last.time >= kConfirmSeconds ? PublishStanding::live : PublishStanding::connecting;
  }
  if (std::holds_alternative<RTMPPublisher::Retrying>(state)) {
    // Live at 5.0, then Retrying at 5.4, gives withdrawn; Retrying at 6.0 gives retrying.
    const bool afterShortLive =
        n >= 2 && std::holds_alternative<RTMPPublisher::Live>(history[n - 2].state) &&
        last.time - history[n - 2].time < kConfirmSeconds;
    return afterShortLive ? PublishStanding::withdrawn : PublishStanding::retrying;
  }
  if (std::holds_alternative<RTMPPublisher::Failed>(state)) return PublishStanding::failed;
  if (std::holds_alternative<RTMPPublisher::Stopped>(state)) return PublishStanding::stopped;
  return PublishStanding::connecting;
}

}  // namespace pellavo
