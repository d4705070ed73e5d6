#pragma once
// Where live interaction runs meet the take recorder without either holding
// the other: engines register here and hand every run line (start, input,
// place, stop) to the one optional sink, which a recording take installs.
// One for each studio (a member of its interaction exchange); any thread. The lock guards the sink and the registry only; the sink is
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
struct InteractionExchange;

class InteractionRecord {
 public:
  // A run line and its stamp in media-clock seconds.
  using Sink = std::function<void(const TakeFormat::Run& run, double time)>;

  std::mutex& lock() { return lock_; }
  // Adds the engine (a second call for the same engine replaces its entry)
  // and says whether a sink was in at that moment. A take that installs its
  // sink later lists the engine; one installed before does not, so the engine
  // writes its own start line exactly when this is true.
  bool registerEngine(const std::shared_ptr<InteractionEngine>& engine);
  void unregisterEngine(const InteractionEngine* engine);
  // Passes the line to the sink, stamped with `time` or, without one, with
  // the media clock now; nothing happens without a sink.
  void record(const TakeFormat::Run& run, std::optional<double> time = std::nullopt);
  // The caller holds lock(): replaces the sink, forgets engines that went
  // away and returns the live ones in registration order, so that a take
  // lists them with no engine registering in between.
  std::vector<std::shared_ptr<InteractionEngine>> setSink(Sink sink);
  // The caller holds lock().
  bool hasSink() const;
  // Takes the lock itself.
  bool listening();
  // For tests: the registry's size, dead entries included.
  size_t registered();

 private:
  friend std::function<void()> attachInteractionRuns(const std::shared_ptr<InteractionExchange>& exchange,
                                                     const std::shared_ptr<Take>& take);
  std::mutex lock_;
  Sink sink_;
  std::vector<std::pair<const InteractionEngine*, std::weak_ptr<InteractionEngine>>> registry_;
  uint64_t installed_ = 0;  // which take's sink is in, under the lock
};

// A take that starts recording: installs it as the sink of the exchange's
// record (held weakly) and writes the start lines of the runs already on. The
// returned function, run when the take ends, removes the sink unless a newer
// take installed its own; it holds the exchange until then.
std::function<void()> attachInteractionRuns(const std::shared_ptr<InteractionExchange>& exchange,
                                            const std::shared_ptr<Take>& take);

}  // namespace pellavo::interaction
