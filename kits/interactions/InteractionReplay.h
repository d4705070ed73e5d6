#pragma once
// An interaction run offline in virtual time, so that the same inputs always
// give the same pictures: 0.1 s ticks, a seeded script, a simulator from a
// fixed state, simulated events at fixed points of virtual time. The only
// wall-clock value is the time stamp inside simulated events.
//
// All but `composite` run on the owner's thread; `composite` may run on a
// drawing thread at the same time (place and shown time under `placeLock`).

#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionRenderer.h"
#include "kits/interactions/InteractionScript.h"
#include "kits/interactions/InteractionSimulator.h"

#include "audio/analysis/AudioAnalyzer.h"

#include <QHash>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo::interaction {

class InteractionReplay {
 public:
  static constexpr uint64_t kSimulatorState = 0xCC623AF8783354E7ull;
  static constexpr double kTick = 0.1;
  static constexpr int kMaxEventsPerTick = 30;

  struct SoundRequest {
    double time = 0;
    QString kind;
    QString name;
    bool operator==(const SoundRequest&) const = default;
  };

  // None when the script machine cannot be made. `store`: the key/value
  // store a 3D item starts with (a recorded run's).
  static std::unique_ptr<InteractionReplay> create(const InteractionItem& item, const QString& source,
                                                   const QString& language, uint64_t seed, const QVariantMap& settings,
                                                   bool simulate = true,
                                                   std::optional<uint64_t> simulatorState = std::nullopt,
                                                   std::optional<QHash<QString, QString>> store = std::nullopt);

  // Moves the logic to virtual time `t`; sizes are canvas sizes in pixels.
  // Views are asked at the start and on every tick at or after `from`, and on
  // the last one; 2D nodes are shown at `t`, between ticks too.
  void advance(double t, QSize wideSize, std::optional<QSize> tallSize,
               double from = -std::numeric_limits<double>::infinity());
  // One recorded call at the current virtual time (`argsJSON`: a JSON list).
  void input(const QString& name, const std::optional<QString>& argsJSON);
  // The views asked now and shown from virtual time `at` (not before the
  // current one): a live run lays out again as soon as its script is started
  // or called, not on its next tick.
  void viewAt(double at, QSize wideSize, std::optional<QSize> tallSize);
  // Brings the 3D layer to max(time, frameTime) in frames of 1/30 s, the last
  // one waited for up to `waitMicros`; frames more than `renderWindow` before
  // the target are only stepped, and no more than `maxCatchUp` seconds of
  // history are simulated. Nothing for items without 3D.
  void drawThree(int waitMicros, double width, double height, double pixelScale = 1,
                 double maxCatchUp = std::numeric_limits<double>::infinity(),
                 double renderWindow = std::numeric_limits<double>::infinity());
  // The 3D picture and the nodes over `image` on a width × height canvas, in
  // the item's place.
  Picture composite(const Picture& image, bool tall, double width, double height);
  struct Cost {
    double cpu = 0, gpu = 0;
  };
  // Mean script and GPU milliseconds of the 3D frames measured after virtual
  // second 2; none without 3D or before any.
  std::optional<Cost> averageCost() const;
  // Takes the script's outputs into said, soundLog, ended and error.
  void collect();

  InteractionItem item;
  std::shared_ptr<InteractionScript> script;
  std::unique_ptr<InteractionSimulator> sim;
  std::unique_ptr<InteractionRenderer> wide;
  std::unique_ptr<InteractionRenderer> tall;
  double time = 0;
  double simNext = 0.4;
  std::optional<QString> error;
  QSet<QString> participants;
  QVariantMap data;
  QStringList said;
  bool ended = false;
  std::vector<SoundRequest> soundLog;
  bool simulate = true;
  double frameTime = 0;
  double rendered = -1;  // virtual time of the last 3D frame
  bool viewed = false;   // a view was asked
  // The sound a 3D item hears at a virtual time.
  std::function<AudioAnalyzer::Bands(double)> audio;
  struct CostSum {
    double cpu = 0, gpu = 0;
    int n = 0;
  } costSum;

  mutable std::mutex placeLock;
  InteractionPlace place;  // under placeLock
  double shownStore = 0;   // under placeLock

 private:
  InteractionReplay() = default;
  void takeError();
  void hearAt(double t);
  void measure();
  void deliver(const ViewerEvent& event);
};

}  // namespace pellavo::interaction
