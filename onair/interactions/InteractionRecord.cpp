#include "onair/interactions/InteractionRecord.h"

#include "onair/interactions/InteractionEngine.h"
#include "output/takes/Take.h"
#include "platform/MediaClock.h"

#include <algorithm>
#include <utility>

namespace pellavo::interaction {

namespace {

struct RecordState {
  InteractionRecord::Sink sink;
  std::vector<std::pair<const InteractionEngine*, std::weak_ptr<InteractionEngine>>> registry;
};

RecordState& recordState() {
  static RecordState* state = new RecordState;  // lives as long as the process
  return *state;
}

}  // namespace

std::mutex& InteractionRecord::lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

bool InteractionRecord::registerEngine(const std::shared_ptr<InteractionEngine>& engine) {
  if (!engine) return false;
  std::lock_guard guard(lock());
  auto& reg = recordState().registry;
  const auto it = std::find_if(reg.begin(), reg.end(), [&](const auto& e) { return e.first == engine.get(); });
  if (it != reg.end())
    it->second = engine;
  else
    reg.emplace_back(engine.get(), engine);
  return hasSink();
}

void InteractionRecord::unregisterEngine(const InteractionEngine* engine) {
  std::lock_guard guard(lock());
  auto& reg = recordState().registry;
  reg.erase(std::remove_if(reg.begin(), reg.end(), [&](const auto& e) { return e.first == engine; }), reg.end());
}

void InteractionRecord::record(const TakeFormat::Run& run, std::optional<double> time) {
  Sink sink;
  {
    std::lock_guard guard(lock());
    sink = recordState().sink;
  }
  if (!sink) return;
  sink(run, time.value_or(MediaClock::now()));
}

std::vector<std::shared_ptr<InteractionEngine>> InteractionRecord::setSink(Sink sink) {
  RecordState& s = recordState();
  s.sink = std::move(sink);
  std::vector<std::shared_ptr<InteractionEngine>> live;
  auto& reg = s.registry;
  reg.erase(std::remove_if(reg.begin(), reg.end(), [&](const auto& e) { return e.second.expired(); }), reg.end());
  for (const auto& e : reg)
    if (auto engine = e.second.lock()) live.push_back(std::move(engine));
  return live;
}

bool InteractionRecord::hasSink() { return bool(recordState().sink); }

bool InteractionRecord::listening() {
  std::lock_guard guard(lock());
  return hasSink();
}

size_t InteractionRecord::registered() {
  std::lock_guard guard(lock());
  return recordState().registry.size();
}

std::function<void()> attachInteractionRuns(const std::shared_ptr<Take>& take) {
  static uint64_t installed = 0;  // which take's sink is in, under the record lock
  std::weak_ptr<Take> weak = take;
  std::vector<std::shared_ptr<InteractionEngine>> running;
  uint64_t mine = 0;
  {
    std::lock_guard guard(InteractionRecord::lock());
    mine = ++installed;
    running = InteractionRecord::setSink([weak](const TakeFormat::Run& run, double time) {
      if (auto t = weak.lock()) t->recordRun(run, time);
    });
  }
  for (const auto& engine : running)
    if (auto line = engine->startRecord()) take->recordRun(*line, MediaClock::now());
  return [mine] {
    std::lock_guard guard(InteractionRecord::lock());
    if (installed == mine) (void)InteractionRecord::setSink({});
  };
}

}  // namespace pellavo::interaction
