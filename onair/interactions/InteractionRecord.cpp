/*
 * Keeps the running engines in a weak registry and forwards their run lines to one replaceable
 * sink. attachInteractionRuns connects a recording take to it: it installs the sink and collects
 * the live engines under a single lock, then writes their start lines after the lock is released.
 * The install counter tells each detach function whether its own sink is still the current one.
 */
#include "onair/interactions/InteractionRecord.h"

#include "onair/interactions/InteractionEngine.h"
#include "onair/interactions/InteractionExchange.h"
#include "output/takes/Take.h"
#include "platform/MediaClock.h"

#include <algorithm>
#include <utility>

namespace pellavo::interaction {

bool InteractionRecord::registerEngine(const std::shared_ptr<InteractionEngine>& engine) {
  if (!engine) return false;
  std::lock_guard guard(lock_);
  auto& reg = registry_;
  // Entries are found by raw address, which still works once the weak pointer has expired. An
  // engine created at a dead one's address takes over that entry.
  const auto it = std::find_if(reg.begin(), reg.end(), [&](const auto& e) { return e.first == engine.get(); });
  if (it != reg.end())
    it->second = engine;
  else
    reg.emplace_back(engine.get(), engine);
  return hasSink();
}

void InteractionRecord::unregisterEngine(const InteractionEngine* engine) {
  std::lock_guard guard(lock_);
  auto& reg = registry_;
  reg.erase(std::remove_if(reg.begin(), reg.end(), [&](const auto& e) { return e.first == engine; }), reg.end());
}

void InteractionRecord::record(const TakeFormat::Run& run, std::optional<double> time) {
  // Works on a copy, so a line already on its way may still reach a sink that has just been
  // replaced.
  Sink sink;
  {
    std::lock_guard guard(lock_);
    sink = sink_;
  }
  if (!sink) return;
  sink(run, time.value_or(MediaClock::now()));
}

std::vector<std::shared_ptr<InteractionEngine>> InteractionRecord::setSink(Sink sink) {
  sink_ = std::move(sink);
  std::vector<std::shared_ptr<InteractionEngine>> live;
  auto& reg = registry_;
  reg.erase(std::remove_if(reg.begin(), reg.end(), [&](const auto& e) { return e.second.expired(); }), reg.end());
  // An engine can go away between the purge above and this loop, so each weak pointer is checked
  // again here.
  for (const auto& e : reg)
    if (auto engine = e.second.lock()) live.push_back(std::move(engine));
  return live;
}

bool InteractionRecord::hasSink() const { return bool(sink_); }

bool InteractionRecord::listening() {
  std::lock_guard guard(lock_);
  return hasSink();
}

size_t InteractionRecord::registered() {
  std::lock_guard guard(lock_);
  return registry_.size();
}

std::function<void()> attachInteractionRuns(const std::shared_ptr<InteractionExchange>& exchange,
                                            const std::shared_ptr<Take>& take) {
  InteractionRecord& record = exchange->record;
  std::weak_ptr<Take> weak = take;
  std::vector<std::shared_ptr<InteractionEngine>> running;
  uint64_t mine = 0;
  {
    std::lock_guard guard(record.lock_);
    // The first take gets 1 and a second one 2. When the first then detaches, it finds 2 and
    // leaves the second take's sink alone.
    mine = ++record.installed_;
    running = record.setSink([weak](const TakeFormat::Run& run, double time) {
      if (auto t = weak.lock()) t->recordRun(run, time);
    });
  }
  for (const auto& engine : running)
    if (auto line = engine->startRecord()) take->recordRun(*line, MediaClock::now());
  return [exchange, mine] {
    InteractionRecord& record = exchange->record;
    std::lock_guard guard(record.lock_);
    if (record.installed_ == mine) (void)record.setSink({});
  };
}

}  // namespace pellavo::interaction
