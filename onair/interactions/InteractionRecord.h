#pragma once
// Where live interaction runs meet the take recorder without either holding
// the other: engines register here and hand every run line (start, input,
// place, stop) to the one optional sink, which a recording take installs.
// Any thread. The lock guards the sink and the registry only; the sink is
// always called outside it, so it may take locks of its own.

#include "output/takes/TakeFormat.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {
class Take;
}

namespace pellavo::interaction {

class InteractionEngine;

class InteractionRecord {
 public:
  // A run line and its stamp in media-clock seconds.
  using Sink = std::function<void(const TakeFormat::Run& run, double time)>;

  static std::mutex& lock();
  // Adds the engine (a second call for the same engine replaces its entry)
  // and says whether a sink was in at that moment. A take that installs its
  // sink later lists the engine; one installed before does not, so the engine
  // writes its own start line exactly when this is true.
  static bool registerEngine(const std::shared_ptr<InteractionEngine>& engine);
  static void unregisterEngine(const InteractionEngine* engine);
  // Passes the line to the sink, stamped with `time` or, without one, with
  // the media clock now; nothing happens without a sink.
  static void record(const TakeFormat::Run& run, std::optional<double> time = std::nullopt);
  // The caller holds lock(): replaces the sink, forgets engines that went
  // away and returns the live ones in registration order, so that a take
  // lists them with no engine registering in between.
  static std::vector<std::shared_ptr<InteractionEngine>> setSink(Sink sink);
  // The caller holds lock().
  static bool hasSink();
  // Takes the lock itself.
  static bool listening();
  // For tests: the registry's size, dead entries included.
  static size_t registered();
};

// A take that starts recording: installs it as the sink (held weakly) and
// writes the start lines of the runs already on. The returned function, run
// when the take ends, removes the sink unless a newer take installed its own.
std::function<void()> attachInteractionRuns(const std::shared_ptr<Take>& take);

}  // namespace pellavo::interaction
