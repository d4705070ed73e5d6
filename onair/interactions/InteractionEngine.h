#pragma once
// One running interaction: the item's script machine on its own serial queue
// ("interaction." + item id), ten ticks a second, fed with time, viewer
// events (live or simulated) and actions; what the script asks of the host
// (chat lines, moments, platform polls, its end) waits under the lock until
// the centre takes it; its wide and tall views are kept in two renderers the
// overlay draws from. Items with a 3D layer also render frames paced to the
// outputs that ask for them, within a cost budget (InteractionFrames.cpp).
//
// Made through create() and held by its owner in a shared_ptr; queued work
// and timers hold it weakly. Lock order: the engine's lock, then the
// exchange's lock; never the other way round.

#include "onair/interactions/InteractionExchange.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionRenderer.h"
#include "kits/interactions/InteractionScript.h"
#include "kits/interactions/InteractionSimulator.h"
#include "output/takes/TakeFormat.h"
#include "platform/SerialQueue.h"
#include "engine/sceneedits/InteractionPlace.h"

#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {
class ItemSettingsHold;
class SFX;
}

namespace pellavo::interaction {

class InteractionLibrary;

// The part of a 3D layer that the engine paces and budgets; the 3D layer
// implements it.
class ThreeFrames {
 public:
  virtual ~ThreeFrames() = default;
  // Box units, and output pixels per unit.
  virtual void resize(double width, double height, double scale) = 0;
  // Runs the scene's frame and render, waiting at most `waitMicros` for the GPU.
  virtual void renderFrame(int waitMicros, double time, double dt) = 0;
  virtual double cpuMs() const = 0;  // of the last frame
  virtual double gpuMs() const = 0;  // smoothed, of the graphics host
  virtual std::optional<Picture> currentImage() const = 0;
};

class InteractionEngine : public std::enable_shared_from_this<InteractionEngine> {
 public:
  static constexpr double kTick = 0.1;
  static constexpr int kMaxSimPerTick = 20;
  static constexpr int kFloodPerSecond = 60;

  struct PollRequest {
    QString title;
    QStringList choices;
    int64_t seconds = 120;
    bool operator==(const PollRequest&) const = default;
  };
  struct OutputSnapshot {
    int64_t participants = 0;
    int64_t events = 0;
    QVariantMap data;
    std::optional<QString> error;
    QStringList say;
    QStringList moments;
    bool ended = false;
    std::vector<PollRequest> polls;
    bool endPolls = false;
  };
  struct Cost {
    double cpu = 0, gpu = 0, fps = 0, quality = 1;
  };
  // Where sounds go.
  struct SoundPlayer {
    std::function<void(const Clip& clip, float gain)> once;
    std::function<void(const Clip& clip, const QString& key, bool on, double attack, double ramp)> loop;
  };
  // What an engine plays and draws through, handed to it when made: the
  // studio's own (standard()) unless a test puts doubles in.
  struct Parts {
    SoundPlayer sounds;  // the studio's sound effects
    // Makes the frames of a 3D script's layer: the script's own `three` layer
    // (none when 3D could not start).
    std::function<std::shared_ptr<ThreeFrames>(InteractionScript& script)> threeLayers;
    // Runs on the queue before a 3D boot looks at anything (tests hold the boot here); none by default.
    std::function<void()> beforeThreeBoot;
    // The studio is on air, which mutes a simulated run's sounds; written by the centre that made
    // the engine, read on its queue. None: never.
    std::shared_ptr<const std::atomic<bool>> onAir;
    // Says when the tall picture wants the views and takes the run's lines to a
    // recording take; none: no tall view is rendered and nothing is recorded.
    std::shared_ptr<InteractionExchange> exchange;
    // The user's sound switch and level of the item, read on the queue; none: as authored.
    std::shared_ptr<const ItemSettingsHold> itemSettings;
    const InteractionLibrary* library = nullptr;  // where a recorded run's document is found; none: not named
    // `effects`: the mix's effects the sounds play into, held by the engine, which may outlive
    // their owner; none, the engine plays no sound.
    static Parts standard(std::shared_ptr<SFX> effects = nullptr);
  };
  // Process-wide: the interface language handed to scripts ("tr" or "en"), the
  // process's own, set once at start-up.
  static QString& language();

  // A 2D item boots before this returns (startError tells how it went); a 3D
  // item boots on the queue.
  static std::shared_ptr<InteractionEngine> create(const InteractionItem& item, const QString& source,
                                                   const QVariantMap& settings, bool simulated, const QString& recordKey,
                                                   std::optional<InteractionPlace> recordPlace, bool recordScene,
                                                   Parts parts = Parts::standard());
  ~InteractionEngine();
  InteractionEngine(const InteractionEngine&) = delete;
  InteractionEngine& operator=(const InteractionEngine&) = delete;

  const InteractionItem& item() const { return item_; }
  // What its sounds play by, as its parts gave it.
  const std::shared_ptr<const ItemSettingsHold>& itemSettings() const { return parts_.itemSettings; }
  const std::optional<QString>& startError() const { return startError_; }
  const QString& recordKey() const { return recordKey_; }
  bool simulated() const { return bool(sim_); }
  uint64_t seed() const { return seed_; }
  SerialQueue& queue() { return *queue_; }
  InteractionRenderer& wide() { return *wide_; }
  InteractionRenderer& tall() { return *tall_; }

  // Any thread; returns at once.
  void stop();
  // The caller holds lock(): the outputs since the last take, which empties them.
  OutputSnapshot take();
  // On the queue.
  void receive(const ViewerEvent& event);
  // Any thread: records an input line ("action", "platformPoll", …) when a take listens.
  void recordInput(const QString& fn, const QVariantList& args);
  // Queues a body with the script; the views are rendered after it.
  void post(std::function<void(InteractionScript&)> body);
  void callScript(const QString& fn, const QVariantList& args);
  // The start line, or none while no take listens.
  std::optional<TakeFormat::Run> startRecord();
  // Moves the run: the place reported to takes, and a "place" line while one records.
  void setPlace(const InteractionPlace& place);
  std::optional<Picture> threeImage();
  bool hasThree();
  // 3D frames (InteractionFrames.cpp).
  void requestFrame(double t);

  std::mutex& lock() { return lock_; }
  // Guarded by lock(); the overlay and the 3D host write the boxes and pixelK.
  struct Shared {
    QSizeF wideBox{600, 540};
    double wideAt = 0;
    double pixelKAt = 0;
    QSizeF tallBox{900, 600};
    QString anchor = QStringLiteral("right");
    QString tallAnchor = QStringLiteral("bottom");
    bool boxChanged = true;
    QVariantMap lastData;
    QStringList pendingSay;
    QStringList pendingMoments;
    std::vector<PollRequest> pendingPolls;
    bool pendingEndPolls = false;
    bool ended = false;
    std::optional<QString> error;
    double fps = 30;
    double pixelK = 1;
    bool suspended = false;
    std::optional<InteractionPlace> recordPlace;
    bool framePending = false;
    double lastFrameStart = -1e9;
    double outInterval = 1.0 / 30;
    double lastRequest = 0;
    std::optional<std::vector<double>> audio;  // level, onset, then bands
    std::shared_ptr<ThreeFrames> threeRef;
    bool stopped = false;
    bool bootFailed = false;
    Cost cost;
  };
  Shared& shared() { return s_; }  // with lock() held

  // Queue-side state, for tests (read on the queue).
  int64_t budgetCount() const { return budget_; }
  const QSet<QString>& loops() const { return loops_; }
  double quality() const { return quality_; }
  int heavyStrikes() const { return int(heavyStrikes_); }

  // The text cleaner every script gets.
  static QString cleanText(const QString& text);

  // Pacing and budget, apart from the rendering so tests drive them with any numbers.
  // Under lock(): whether a frame starts and after which delay.
  std::optional<double> paceRequest(double t);
  // On the queue: one frame's cost in milliseconds at host time `now`.
  void budget(double cpu, double gpu, double now);
  // The 3D canvas's pixel scale for the current box.
  double frameScale();

 private:
  InteractionRecord* recorder() const { return parts_.exchange ? &parts_.exchange->record : nullptr; }
  InteractionEngine(const InteractionItem& item, const QVariantMap& settings, bool simulated, QString recordKey,
                    std::optional<InteractionPlace> recordPlace, bool recordScene, Parts parts);
  std::optional<QString> boot(const QString& source);
  void boot3D(const QString& source);
  void startTicks();
  void tick();
  void drain();
  // The views laid out and shown from `at`, the moment the script's time
  // stands for (a late tick's work is not later on screen than its time).
  void renderViews(double at);
  void playSounds(const std::vector<InteractionScript::Sound>& sounds);
  void deliver(const ViewerEvent& event);
  void renderFrame();
  void suspend(double gpu);

  InteractionItem item_;
  const Parts parts_;
  QVariantMap settings_;
  std::unique_ptr<SerialQueue> queue_;
  std::shared_ptr<InteractionScript> script_;
  std::optional<QString> startError_;
  std::unique_ptr<InteractionRenderer> wide_;
  std::unique_ptr<InteractionRenderer> tall_;
  std::unique_ptr<InteractionSimulator> sim_;
  double simNext_ = 0;
  std::optional<SerialQueue::TimerId> tickTimer_;
  std::mutex lock_;
  Shared s_;
  QSet<QString> users_;
  int64_t count_ = 0;
  double began_ = 0;
  double lastTick_ = 0;
  int64_t budget_ = 0;
  int64_t budgetSecond_ = -1;
  double quality_ = 1;
  double lastFrame_ = 0;
  int64_t overBudget_ = 0;
  int64_t heavyStrikes_ = 0;
  int64_t underBudget_ = 0;
  std::mutex avatarLock_;
  QSet<QString> avatars_;
  QString recordKey_;
  bool recordScene_ = false;
  uint64_t seed_ = 1;
  std::optional<QString> settingsJSON_;
  QSet<QString> loops_;
};

}  // namespace pellavo::interaction
