#pragma once
// The studio's timed frame engine. On its own thread, at the output frame
// rate, it copies the current CompositorState and demand, draws the program
// picture, hands it to its subscribers, the frame store and the encoders, and
// then draws the virtual-camera, preview, editor and thumbnail pictures that
// someone waits for; it drops to low power when ticks take too long.
//
// The thread waits for absolute deadlines on the media clock (through
// MediaClock::waitUntil, so a FakeMediaClock holds it until the fake moves,
// and stop() wakes it at once); a small task queue on the same thread serves
// frame-rate restarts. Most tests do not start the thread: they move a
// FakeMediaClock and call tickOnce().

#include "platform/picture/PictureRenderer.h"
#include "engine/compositor/CompositorParts.h"
#include "engine/compositor/CompositorState.h"
#include "engine/compositor/LowPowerRule.h"
#include "engine/compositor/PerfLog.h"
#include "engine/compositor/ProcessActivity.h"
#include "engine/compositor/ProgramPass.h"
#include "engine/compositor/QuadRenderer.h"

#include <QHash>
#include <QMetaObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pellavo {

class BandWorkers;
class FrameStore;
class LiveOutput;
class PixelBufferPool;
struct RendererServices;

class Compositor {
 public:
  using Handler = std::function<void(const ProgramFrame&)>;
  using Log = std::function<void(const QString&)>;

  struct Options {
    std::unique_ptr<CompositorRenderer> renderer;  // default: a scene renderer drawing with `rendererServices`
    // What the default scene renderer draws with, copied when the engine is made; none: only the
    // layers that need no other subsystem.
    const RendererServices* rendererServices = nullptr;
    // Where the default encoders and skipped count below are read, on the engine's thread; it
    // outlives the engine. None: no encoder is fed.
    const LiveOutput* output = nullptr;
    // Read at every delivery; default: the encoders of `output`.
    std::function<ProgramEncoders()> encoders;
    // Frames the encoders had to skip, read for the timing report; default:
    // those `output`'s live and recording encoders skipped.
    std::function<std::optional<int64_t>()> encoderSkipped;
    std::unique_ptr<ProcessActivity> activity;  // default: logind
    FrameStore* store = nullptr;  // where the program and the other pictures go and the scenes' sources are read; required
    CompositorServices neighbours;
    ProgramPass::Services programPass;  // on-air layers and kit runtimes
    ProgramPass::Services verticalPass;  // their tall forms (no trackers, no page view)
    std::function<int()> fps;  // default: OutputRate::fps()
    Log log;                   // default: logLine
    int threads = 0;           // picture work threads; 0: every core the process may use
    std::optional<bool> perf;  // default: PELLAVO_PERF present
    // The program's size instead of the state's output resolution (the
    // benchmark's other sizes); 0 × 0 follows the state.
    int programWidth = 0, programHeight = 0;
  };

  explicit Compositor(Options options);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Starts the frame thread (once) and follows "OutputRate.changed".
  void start();
  // Ends the frame thread after its current tick.
  void stop();
  // Runs `work` on the frame thread between ticks (inline when not started).
  void post(std::function<void()> work);

  void setState(CompositorState state);
  void setDemand(CompositorDemand demand);
  CompositorState state() const;
  CompositorDemand demand() const;

  // Called on the engine's thread after every tick, drawn or not (the
  // monitors' refresh request); empty removes it.
  void setAfterTick(std::function<void()> hook);

  // This engine's program-frame subscribers; a key holds one handler. One
  // added during a delivery hears the next frame.
  void subscribe(const QString& key, Handler handler);
  // Returns once no delivery is still under way, so the handler is not called
  // again and every frame it was handed has reached the encoders too (a take
  // stopping on it logs no frame its recording never receives). Called from
  // inside one of this engine's handlers it only removes it.
  void unsubscribe(const QString& key);

  // --- For tests and the engine's own loop.
  // One tick at the media clock's current time, on the calling thread.
  void tickOnce();
  // Restarts the frame grid at the current frame rate and logs it.
  void restartTimer();
  // The frame grid: the time of the nearest free 1/fps slot, strictly increasing.
  double frameTime(double t);
  // Deadline of the next tick on the media clock (after a tick).
  double nextDeadline() const { return nextDeadline_; }

  int fps() const { return fps_; }
  int64_t tickCount() const { return tick_; }
  bool lowPower() const { return quality_.lowPower(); }
  double frameMS() const { return quality_.frameMS(); }
  ProcessActivity::Level activityLevel() const { return activityLevel_; }
  PerfLog& perf() { return perf_; }

  // What the frame thread counted: drawn program frames, ticks that woke late
  // or were missed entirely (render lag), ticks without a free program buffer,
  // pictures drawn through a quad plan.
  struct Counters {
    int64_t drawn = 0;
    int64_t lateTicks = 0;
    int64_t programSkipped = 0;
    int64_t planned = 0;
    int64_t reused = 0;  // of the drawn: the program picture of the tick before, handed on again
    double busySeconds = 0;  // time spent in ticks by the frame thread
    int64_t ticks = 0;       // ticks run by the frame thread
    int64_t ambientAverages = 0;  // glow averages worked out from a program picture
  };
  Counters counters() const;
  // Whether the newest program frame carries on-air graphics over its scene
  // (a moment, an interaction, a featured chat card or alert, the page view).
  bool programOnAir() const { return programOnAir_.load(std::memory_order_relaxed); }

 private:
  struct ThumbState;
  void threadLoop();
  // With wakeLock_ held by `guard`: until the media clock reaches `deadline` or stop().
  void waitForDeadline(std::unique_lock<std::mutex>& guard, double deadline);
  void runTasks();
  void tick(double wokeAt);
  void afterTick();
  void updateActivity(bool quiet, bool busy);
  void adaptQuality(double start);
  void deliver(const PixelBufferRef& buffer, double time,
               const CompositorState& state, const AudioBands& bands, const QHash<QString, PixelBufferRef>& sources,
               const QHash<QString, double>& clips, bool lowPower, const PixelBufferRef& encoded);
  // Writes a rendered picture into `buffer` over (0, 0, width, height) and
  // runs `delivery` once it holds the picture; false when nothing was written.
  bool renderTarget(const CompositorRenderer::Output& out, PixelBuffer& buffer, const std::function<void()>& delivery);
  // Whether this tick draws the vertical picture (the vertical output's cadence,
  // every tick while the live encoder has a portrait rendition).
  bool verticalDue(bool portrait, double now) const;
  void renderVertical(const CompositorState& state, const ProgramEncoders& encoders, double now);
  void renderVcam(const CompositorState& state, const CompositorDemand& demand, const PixelBufferRef& program,
                  int step);
  // The program's small average for the glows, every twelfth frame slot while one is shown.
  void feedAmbient(const PixelBuffer& program, int step);
  // What makes this tick's program picture equal to an earlier one with the
  // same key; none when it may differ (moving layers, sources, a take).
  std::optional<QString> programKey(const CompositorState& state, const ProgramPass::Result& r, int w, int h,
                                    double now) const;
  void renderPreview(const CompositorState& state, double now);
  void renderEditor(const CompositorState& state, double now);
  void renderThumbnail(const CompositorState& state, double now);
  std::optional<StudioScene> missingThumbnailScene(const CompositorState& state) const;
  // The scene whose thumbnail this tick draws, if any: a missing one first,
  // else the next in turn when its time has come. Moves the turn on.
  std::optional<StudioScene> thumbnailDue(const CompositorState& state, double now);
  // Draws the program's plan into `program` on the CPU backend, together with
  // the plans of the preview and thumbnail this tick draws (`sides`), in one
  // pass of row bands; false when the program's plan could not be drawn.
  // With `nv12` the program is converted for the encoders in the same pass
  // (see QuadRenderer::Job); `converted` then tells whether it was.
  // With `changedOnly` the program's memory holds the picture of a plan
  // that differs only in those quads' pixels, and with `changedParts` only
  // in those places of them (QuadRenderer::Job).
  bool drawProgramPass(const CompositorState& state, const QuadPlan& plan, PixelBuffer& program, int w, int h,
                       double now, bool sides, PixelBuffer* nv12 = nullptr, bool* converted = nullptr,
                       std::optional<uint32_t> changedOnly = std::nullopt,
                       std::vector<std::vector<RectF>> changedParts = {});
  // Which quads of a plan about to be drawn into the program memory `memory`
  // differ from what that memory holds; none when it must be drawn whole.
  // With `parts`, also where in the changed quads the memory's picture differs (QuadRenderer::changedParts).
  std::optional<uint32_t> heldPlanChanges(uint64_t memory, const QuadRenderer::Imprint& next,
                                          const QuadPlan* plan = nullptr,
                                          std::vector<std::vector<RectF>>* parts = nullptr) const;
  // A program drawn from a plan alone, nothing on air over it.
  struct PlannedProgram {
    uint64_t serial = 0;
    QuadRenderer::Imprint imprint;
    QuadPlan plan;
  };
  // Notes where this tick's program differs from the last one drawn from a
  // plan (none: not drawn so, which breaks the chain).
  void notePlannedProgram(std::optional<PlannedProgram> now, int w, int h);
  // What the program memory `memory` holds now: `drawn`, or nothing known.
  void holdPlan(uint64_t memory, std::optional<QuadRenderer::Imprint> drawn);
  // The 4:2:0 buffer for the encoders of a w × h program, from its pool.
  PixelBufferRef encodeBuffer(int w, int h);
  CompositorRenderer::Setup setup(bool wantsPlan) const;
  void persistentFailure(int kind, bool failed, double now, const QString& what);
  void log(const QString& line) const;

  Options options_;
  FrameStore& store_;
  std::shared_ptr<PictureRenderer> pictures_;
  std::unique_ptr<ProgramPass> pass_, tallPass_;  // made on first use
  BandWorkers* workers_ = nullptr;

  mutable std::mutex lock_;  // state_ and demand_ only
  std::shared_ptr<const CompositorState> state_ = std::make_shared<const CompositorState>();
  CompositorDemand demand_{false, true};

  // Frame thread.
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex wakeLock_;  // the frame thread's wait; stopping_ is set under it
  std::condition_variable wake_;
  std::atomic<bool> programOnAir_{false};
  std::mutex tasksLock_;
  std::deque<std::function<void()>> tasks_;
  std::mutex afterTickLock_;
  std::function<void()> afterTick_;
  QMetaObject::Connection rateObserver_;
  double timerStart_ = 0;
  double nextDeadline_ = 0;

  // Grid and ticks.
  int fps_ = 30;
  int64_t tick_ = 0;
  double gridEpoch_ = 0;
  int64_t lastSlot_ = -1;

  // Pools.
  std::shared_ptr<PixelBufferPool> pool_, previewPool_, editPool_, thumbPool_, vcamPool_, verticalPool_, encodePool_;
  // The program drawn from a plan on the CPU backend has a pool of its own,
  // whose memory nothing else writes: what each piece of it holds is the
  // plan drawn into it last, kept here by memory id, so that a frame whose
  // plan changed only in some quads' pixels draws only what those decide.
  std::shared_ptr<PixelBufferPool> planPool_;
  std::vector<std::pair<uint64_t, QuadRenderer::Imprint>> planImprints_;
  std::optional<PlannedProgram> lastPlanned_;  // the last program delivered as its plan drew it
  PixelBufferRef ambientBuffer_;
  uint64_t ambientFrom_ = 0;  // serial of the program picture ambientBuffer_ averages
  std::pair<int, int> ambientSize_{0, 0};  // and that picture's size

  // The last program picture drawn for a still scene with nothing on air, and
  // its conversion for the encoders.
  struct LastProgram {
    QString key;
    PixelBufferRef buffer;
    PixelBufferRef encoded;
  };
  std::optional<LastProgram> lastProgram_;
  // Whether the last program drawn had nothing on air over the scene: the
  // guess whether this one's drawn pixels are the program itself, worth
  // converting for the encoders while they are drawn.
  bool lastWasBare_ = true;
  // This tick's program picture when it is the program scene alone at
  // 1920×1080 (no take, nothing on air): what a preview of that scene shows.
  PixelBufferRef bareProgram_;
  PixelBufferRef lastVcam_;  // scaled from the program picture of serial lastVcamFrom_
  uint64_t lastVcamFrom_ = 0;

  // Auxiliary pictures.
  std::optional<std::pair<QString, PixelBufferRef>> previewLast_;
  // What the program's pass did for this tick's preview and thumbnail; none
  // leaves them to be drawn on their own.
  struct SidePicture {
    enum class Outcome { drawn, unchanged } outcome = Outcome::drawn;
    PixelBufferRef buffer;             // when drawn
    std::optional<QString> staticKey;  // of the render
  };
  std::optional<SidePicture> sidePreview_;
  std::optional<StudioScene> thumbnailChosen_;  // the thumbnail scene chosen by the program's pass
  std::optional<SidePicture> sideThumbnail_;
  QHash<QUuid, QString> thumbKeys_;
  int64_t thumbCursor_ = 0;
  double nextThumb_ = 0;
  AudioBands bands_;
  bool effectiveLowPower_ = false;

  // Quality.
  PerfLog perf_;
  LowPowerRule quality_;
  ProcessActivity::Level activityLevel_ = ProcessActivity::Level::none;

  struct Failing {
    int64_t run = 0;
    double loggedAt = -1e300;
  };
  std::map<int, Failing> failing_;
  mutable std::mutex countersLock_;
  Counters counters_;

  // Program-frame subscribers. The delivery lock is held across a frame's
  // hand-over to them and the encoders, which unsubscribe waits out.
  std::mutex subscriberLock_;
  std::map<QString, Handler> subscribers_;
  std::mutex deliveryLock_;
};

}  // namespace pellavo
