#include "engine/compositor/Compositor.h"

#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "output/settings/OutputSettings.h"
#include "platform/DrawingTicks.h"
#include "platform/MediaClock.h"
#include "platform/gpu/GlQueue.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureChanges.h"
#include "engine/compositor/ColorKernels.h"
#include "engine/compositor/GlQuadRenderer.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SharedCI.h"
#include "engine/frames/SourceIds.h"
#include "engine/renderer/RendererServices.h"
#include "support/LogLine.h"
#include "support/WorkCounters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

namespace pellavo {

namespace {

// The engine whose frame this thread hands to its subscribers, if any: lets
// one of its handlers unsubscribe without waiting for itself.
// Process-wide: the running thread's own context, which no other thread reads.
thread_local const Compositor* delivering = nullptr;

ProgramEncoders liveOutputEncoders(const LiveOutput& out) {
  ProgramEncoders e;
  if (auto live = out.encoder()) {
    e.portrait = live->portrait();
    e.live = [live](const PixelBufferRef& b, double t) { live->pushVideo(b, t); };
  }
  if (auto rec = out.recording()) e.recording = [rec](const PixelBufferRef& b, double t) { rec->pushVideo(b, t); };
  return e;
}

void fillOpaqueBlack(PixelBuffer& buffer) {
  for (int y = 0; y < buffer.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(buffer.row(y));
    std::fill(row, row + buffer.width(), 0xFF000000u);  // B, G, R = 0, A = 255 in memory order
  }
  buffer.setOpaque(true);
}

enum FailureKind { kProgramPool = 1, kProgramDraw = 2, kQuadPath = 3 };

int64_t nsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Compositor::Compositor(Options options)
    : options_(std::move(options)),
      store_(FrameStore::handed(options_.store, "compositor")),
      perf_(options_.perf) {
  pictures_ = std::make_shared<PictureRenderer>(WorkingSpace::srgb, options_.threads);
  if (!options_.renderer) {
    RendererServices services = options_.rendererServices ? *options_.rendererServices : RendererServices{};
    // The scenes this engine draws show the pictures of the store it delivers
    // to, not those of another engine's store.
    services.frames = &store_;
    options_.renderer = std::make_unique<SceneRendererSource>(services, pictures_);
  }
  if (!options_.encoders)
    options_.encoders = [out = options_.output] { return out ? liveOutputEncoders(*out) : ProgramEncoders{}; };
  if (!options_.activity) options_.activity = std::make_unique<LogindActivity>();
  if (!options_.fps) options_.fps = [] { return OutputRate::fps(); };
  if (!options_.encoderSkipped)
    // The recording's encoder skips under the same backlog as the stream's,
    // and a take that lost frames must not read as one that lost none.
    options_.encoderSkipped = [out = options_.output] { return out ? out->skipped() : std::nullopt; };
  perf_.beforeReport = [this](PerfLog& p) {
    p.encoderSkipped = options_.encoderSkipped();
    p.networkDropped = options_.neighbours.networkDropped ? options_.neighbours.networkDropped() : std::nullopt;
  };
  workers_ = &BandWorkers::forThreads(options_.threads);
  quality_ = LowPowerRule(MediaClock::now());
  fps_ = options_.fps() == 60 ? 60 : 30;
  pool_ = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  previewPool_ = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  editPool_ = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  thumbPool_ = PixelBufferPool::create(384, 216, PixelFormat::bgra);
  vcamPool_ = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  verticalPool_ = PixelBufferPool::create(1080, 1920, PixelFormat::bgra);
}

Compositor::~Compositor() { stop(); }

void Compositor::log(const QString& line) const {
  if (options_.log)
    options_.log(line);
  else
    logLine(line);
}

// ---------------------------------------------------------------- thread

void Compositor::start() {
  if (thread_.joinable()) return;
  if (!rateObserver_) {
    rateObserver_ = QObject::connect(&OutputRate::shared(), &OutputRate::changed, [this] {
      post([this] { restartTimer(); });
    });
  }
  stopping_ = false;
  restartTimer();
  thread_ = std::thread([this] { threadLoop(); });
}

void Compositor::stop() {
  if (rateObserver_) QObject::disconnect(rateObserver_);
  rateObserver_ = {};
  {
    // Under the wait's own lock, so that the thread either sees it before it
    // waits or is woken from the wait.
    std::lock_guard guard(wakeLock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Compositor::waitForDeadline(std::unique_lock<std::mutex>& guard, double deadline) {
  // The deadline is on the media clock, which a test may have replaced with a
  // fake: a sleep on the system's own clock would then end at a time unrelated
  // to the fake's (spinning behind it, or sleeping for as long as the fake is
  // ahead of the machine's uptime, with stop() waiting for it). MediaClock's
  // wait follows whichever clock is in place, and stop() wakes it.
  while (!stopping_) {
    const double now = MediaClock::now();
    if (now >= deadline) return;
    MediaClock::waitUntil(wake_, guard, MediaClock::timeline() + (deadline - now));
  }
}

void Compositor::post(std::function<void()> work) {
  if (!thread_.joinable()) {
    work();
    return;
  }
  std::lock_guard guard(tasksLock_);
  tasks_.push_back(std::move(work));
}

void Compositor::runTasks() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard guard(tasksLock_);
    if (tasks_.empty()) return;  // nearly every tick: no queue to make and free
    tasks.swap(tasks_);
  }
  for (auto& t : tasks) t();
}

void Compositor::threadLoop() {
  // Registered before its mutex is taken: the clock's lock comes first.
  MediaClock::Waiter waiter(wakeLock_, wake_);
  std::unique_lock waiting(wakeLock_);
  nextDeadline_ = MediaClock::now();
  while (!stopping_) {
    waitForDeadline(waiting, nextDeadline_);
    if (stopping_) break;
    // Only the wait holds the lock: stop() and the clock's wake-ups take it.
    waiting.unlock();
    runTasks();
    const double woke = MediaClock::now();
    const double period = 1.0 / fps_;
    if (woke - nextDeadline_ > period / 2) {
      perf_.lateTicks += 1;
      std::lock_guard guard(countersLock_);
      counters_.lateTicks += 1;
    }
    DrawingTicks::shared().began();
    tick(woke);
    afterTick();
    {
      std::lock_guard guard(countersLock_);
      counters_.busySeconds += MediaClock::now() - woke;
      counters_.ticks += 1;
    }
    // Deadlines stay on the grid of the timer's start; ones missed entirely
    // are skipped and counted as late ticks (render lag).
    const double now = MediaClock::now();
    const double due = nextDeadline_ + period;
    const double next = timerStart_ + (std::floor((now - timerStart_) / period) + 1) * period;
    int64_t missed = 0;
    if (next > due + period / 2) {
      missed = static_cast<int64_t>(std::llround((next - due) / period));
      perf_.lateTicks += missed;
      std::lock_guard guard(countersLock_);
      counters_.lateTicks += missed;
    }
    DrawingTicks::shared().ended(missed);
    nextDeadline_ = std::max(due, next);
    waiting.lock();
  }
}

void Compositor::restartTimer() {
  fps_ = options_.fps() == 60 ? 60 : 30;
  gridEpoch_ = 0;
  lastSlot_ = -1;
  timerStart_ = MediaClock::now();
  nextDeadline_ = timerStart_;
  log(QStringLiteral("[birleştirici] %1 kare/sn").arg(fps_));
}

void Compositor::tickOnce() {
  tick(MediaClock::now());
  afterTick();
}

void Compositor::setAfterTick(std::function<void()> hook) {
  std::lock_guard guard(afterTickLock_);
  afterTick_ = std::move(hook);
}

void Compositor::afterTick() {
  std::function<void()> hook;
  {
    std::lock_guard guard(afterTickLock_);
    hook = afterTick_;
  }
  if (hook) hook();
}

double Compositor::frameTime(double t) {
  if (gridEpoch_ == 0) gridEpoch_ = t;
  int64_t slot = std::llround((t - gridEpoch_) * fps_);
  if (lastSlot_ >= slot) slot = lastSlot_ + 1;
  lastSlot_ = slot;
  return gridEpoch_ + double(slot) / fps_;
}

// ---------------------------------------------------------------- state

void Compositor::setState(CompositorState state) {
  auto next = std::make_shared<const CompositorState>(std::move(state));
  std::shared_ptr<const CompositorState> old;  // freed after the lock
  std::lock_guard guard(lock_);
  old = std::exchange(state_, std::move(next));
}

void Compositor::setDemand(CompositorDemand demand) {
  std::lock_guard guard(lock_);
  demand_ = demand;
}

CompositorState Compositor::state() const {
  std::lock_guard guard(lock_);
  return *state_;
}

CompositorDemand Compositor::demand() const {
  std::lock_guard guard(lock_);
  return demand_;
}

Compositor::Counters Compositor::counters() const {
  std::lock_guard guard(countersLock_);
  return counters_;
}

void Compositor::subscribe(const QString& key, Handler handler) {
  std::lock_guard guard(subscriberLock_);
  subscribers_[key] = std::move(handler);
}

void Compositor::unsubscribe(const QString& key) {
  Handler gone;  // released after the lock
  std::unique_lock guard(subscriberLock_);
  auto it = subscribers_.find(key);
  if (it == subscribers_.end()) return;
  gone = std::move(it->second);
  subscribers_.erase(it);
  guard.unlock();
  if (delivering != this) {
    std::lock_guard wait(deliveryLock_);
  }
}

// ---------------------------------------------------------------- the tick

CompositorRenderer::Setup Compositor::setup(bool wantsPlan) const {
  CompositorRenderer::Setup s;
  s.wantsPlan = wantsPlan && QuadRenderer::enabled();
  // With a plan the picture is built only if the plan cannot be drawn.
  s.lazy = s.wantsPlan;
  s.lowPower = effectiveLowPower_;
  s.audio = bands_;
  return s;
}

void Compositor::tick(double /*wokeAt*/) {
  // The state is shared, not copied: every tick would otherwise copy every
  // scene it holds, thumbnails and all, whether anything changed or not.
  std::shared_ptr<const CompositorState> held;
  CompositorDemand demand;
  {
    std::lock_guard guard(lock_);
    held = state_;
    demand = demand_;
  }
  const CompositorState& state = *held;
  tick_ += 1;
  // Whom the frame goes to is read again as it is handed over (deliver).
  bool subscribed = false;
  {
    std::lock_guard guard(subscriberLock_);
    subscribed = !subscribers_.empty();
  }
  const ProgramEncoders encoders = options_.encoders();
  const bool quiet = demand.idle && !subscribed && !encoders.portrait;
  const bool busy = subscribed || encoders.any();
  updateActivity(quiet, busy);

  const int step = fps_ / 30;
  const int64_t phase = tick_ % step;
  if (quiet && tick_ % (15 * step) != 0) return;

  const double start = MediaClock::now();
  const double now = frameTime(start);

  const bool forced = options_.neighbours.forcedLowPower && options_.neighbours.forcedLowPower();
  effectiveLowPower_ = forced || quality_.lowPower();
  if (options_.neighbours.personMatte) perf_.matteMs = options_.neighbours.personMatte(effectiveLowPower_);
  bands_ = options_.neighbours.audio ? options_.neighbours.audio() : AudioBands{};
  perf_.audioLevel = std::max(perf_.audioLevel, bands_.level);

  const bool sized = options_.programWidth > 0 && options_.programHeight > 0;
  const int w = sized ? options_.programWidth : width(state.output);
  const int h = sized ? options_.programHeight : height(state.output);
  if (!pool_ || pool_->width() != w || pool_->height() != h) pool_ = PixelBufferPool::create(w, h, PixelFormat::bgra);

  perf_.t0 = MediaClock::now();
  // Shared picture contexts draw on the GL path when the start-up choice is GL
  // (null, and so ignored, on the CPU path).
  SharedCI::shared().setQueue(GlQueue::chosen());
  PixelBufferRef program = pool_ ? pool_->make() : nullptr;
  persistentFailure(kProgramPool, !program, now, QStringLiteral("program için boş tampon yok"));
  if (program) {
    CompositorRenderer::Setup s = setup(true);
    s.trackSources = subscribed;
    if (!pass_) pass_ = std::make_unique<ProgramPass>(*options_.renderer, pictures_, options_.programPass);
    // What the on-air layers draw over the scene (moments' captions); the scene's own texts come with it.
    const PictureTextScope airedTexts;
    const auto composing = std::chrono::steady_clock::now();
    ProgramPass::Result r = pass_->render(state, s, pool_.get(), now, w, h);
    const QHash<QString, PixelBufferRef>& sources = r.sources;
    bool drawn = false;
    bool quadFailed = false;
    // Nothing changed, nothing drawn: a still scene (or none) keeps the
    // pixels of the picture drawn for it before, and with nothing on air that
    // very buffer is handed on again, serial and all, so that monitors and
    // subscribers can tell that nothing is new.
    const std::optional<QString> key = programKey(state, r, w, h, now);
    const bool sameScene = key && lastProgram_ && lastProgram_->key == *key;
    if (!sameScene) lastProgram_.reset();
    bool reused = false;
    bool bare = false;  // the buffer holds the scene alone, nothing on air over it
    PixelBufferRef passEncoded;  // the encoders' copy, converted in the program's pass
    std::optional<PlannedProgram> plannedProgram;  // this tick's program as its plan drew it
    if (sameScene) {
      const Picture base = Picture::fromBuffer(lastProgram_->buffer);
      const Picture aired = pass_->finish(base, now, w, h);
      if (aired.id() == base.id()) {
        program = lastProgram_->buffer;
        drawn = reused = true;
      } else {
        drawn = pictures_->render(aired, *program);
        if (drawn) program->setOpaque(false);
      }
    } else {
      if (r.plan) {
        // On the CPU backend the preview and thumbnail of this tick share the
        // program's pass of row bands, and the encoders' 4:2:0 copy is made
        // there too when nothing is expected on air over the drawn pixels.
        const bool cpu = !GlQueue::chosen();
        const bool sides = !quiet && phase == 0 && cpu;
        if (cpu && encoders.any() && lastWasBare_) passEncoded = encodeBuffer(w, h);
        bool converted = false;
        std::optional<uint32_t> changedOnly;
        std::optional<QuadRenderer::Imprint> imprint;
        std::vector<std::vector<RectF>> changedParts;
        if (cpu) {
          if (!planPool_ || planPool_->width() != w || planPool_->height() != h) {
            planPool_ = PixelBufferPool::create(w, h, PixelFormat::bgra);
            planImprints_.clear();
          }
          if (PixelBufferRef canvas = planPool_ ? planPool_->make() : nullptr) {
            program = std::move(canvas);
            imprint = QuadRenderer::imprint(*r.plan, w, h);
            changedOnly = heldPlanChanges(program->memoryId(), *imprint, &*r.plan, &changedParts);
          }
        }
        drawn = cpu ? drawProgramPass(state, *r.plan, *program, w, h, now, sides, passEncoded.get(), &converted,
                                      changedOnly, std::move(changedParts))
                    : GlQuadRenderer::drawChosen(*r.plan, *program, w, h, *workers_);
        if (imprint && drawn) plannedProgram = PlannedProgram{program->serial(), *imprint, *r.plan};
        if (imprint) holdPlan(program->memoryId(), drawn ? std::move(imprint) : std::nullopt);
        if (!converted) passEncoded.reset();
        quadFailed = !drawn;
        if (drawn) perf_.planned += 1;
        // Other renders ran since the program's: render it again for the picture path.
        if (!drawn && sides) r = pass_->render(state, s, pool_.get(), now, w, h);
      }
      persistentFailure(kQuadPath, quadFailed, now, QStringLiteral("dörtgen yolu çizemiyor"));
      if (drawn) {
        program->setOpaque(false);
        // The on-air layers go over the drawn buffer; nothing on air leaves it as it is.
        const Picture base = Picture::fromBuffer(program);
        const Picture aired = pass_->finish(base, now, w, h);
        bare = aired.id() == base.id();
        if (!bare) {
          passEncoded.reset();  // of the scene alone, not of the program
          PixelBufferRef over = pool_->make();
          drawn = over && pictures_->render(aired, *over);
          if (drawn) program = over;
        }
      } else if (!state.program) {
        const Picture aired = pass_->finish(r.image, now, w, h);
        bare = aired.id() == r.image.id();
        if (bare) {
          fillOpaqueBlack(*program);
          drawn = true;
        } else {
          drawn = pictures_->render(aired, *program);
        }
      } else {
        const Picture image = r.mixed ? r.image : r.scene.built();
        const Picture aired = pass_->finish(image, now, w, h);
        bare = aired.id() == image.id();
        drawn = pictures_->render(aired, *program);
        if (drawn) program->setOpaque(false);
      }
      if (drawn && key && bare) lastProgram_ = LastProgram{*key, program, nullptr};
      notePlannedProgram(drawn && bare ? std::move(plannedProgram) : std::nullopt, w, h);
    }
    if (drawn) lastWasBare_ = reused || bare;
    // The scene alone at the preview's size, for a preview of the same scene.
    bareProgram_ = drawn && (reused || bare) && !r.mixed && state.program && w == 1920 && h == 1080
                       ? program
                       : nullptr;
    persistentFailure(kProgramDraw, !drawn, now, QStringLiteral("program çizilemedi"));
    // A buffer handed on again keeps the texts it was drawn with; a mix of two scenes has none of its own.
    if (drawn && !reused && !r.mixed)
      store_.pictureTexts().keep(program->serial(), joinedPictureTexts(r.scene.texts, airedTexts.finish(w, h)));
    if (drawn) programOnAir_.store(!reused && !bare, std::memory_order_relaxed);
    static work::Part& composed = work::part(QStringLiteral("program"));
    static work::Part& handedOn = work::part(QStringLiteral("program handed on unchanged"));
    (reused ? handedOn : composed).add(nsSince(composing));
    if (drawn) {
      PixelBufferRef encoded;
      const bool isLast = lastProgram_ && lastProgram_->buffer == program;
      if (reused && encoders.any() && lastProgram_->encoded) {
        encoded = lastProgram_->encoded;
      } else if (encoders.any() && passEncoded) {
        encoded = passEncoded;
        if (isLast) lastProgram_->encoded = encoded;
      } else if (encoders.any()) {
        encoded = encodeBuffer(w, h);
        static work::Part& converted = work::part(QStringLiteral("program to 4:2:0 for the encoders"));
        const work::Timed timed(converted);
        if (encoded && !colorkernels::programNV12(*program, *encoded, *workers_)) encoded.reset();
        if (isLast) lastProgram_->encoded = encoded;
      } else {
        encodePool_.reset();
        if (isLast) lastProgram_->encoded.reset();
      }
      deliver(program, now, state, bands_, sources, r.clips, effectiveLowPower_, encoded);
      feedAmbient(*program, step);
      if (reused) perf_.reused += 1;
      std::lock_guard guard(countersLock_);
      counters_.drawn += 1;
      if (reused) counters_.reused += 1;
    }
    perf_.lap(0);
    renderVcam(state, demand, drawn ? program : nullptr, step);
    perf_.lap(1);
  } else {
    bareProgram_.reset();
    std::lock_guard guard(countersLock_);
    counters_.programSkipped += 1;
  }

  if (!quiet) {
    if (verticalDue(encoders.portrait, now)) renderVertical(state, encoders, now);
    if (phase == 0) {
      if (state.renderPreview)
        renderPreview(state, now);
      else
        previewLast_.reset();
      perf_.lap(4);
      if (state.editing) renderEditor(state, now);
      perf_.lap(2);
      perf_.t0 = MediaClock::now();
      if (!state.thumbnails.empty()) renderThumbnail(state, now);
      perf_.lap(3);
      perf_.report([this](const QString& line) { log(line); });
    }
  }
  sidePreview_.reset();
  sideThumbnail_.reset();
  thumbnailChosen_.reset();
  options_.renderer->endFrame();
  {
    std::lock_guard guard(countersLock_);
    counters_.planned = perf_.planned;
  }
  adaptQuality(start);
  work::publishEverySecond();
}

std::optional<uint32_t> Compositor::heldPlanChanges(uint64_t memory, const QuadRenderer::Imprint& next,
                                                    const QuadPlan* plan,
                                                    std::vector<std::vector<RectF>>* parts) const {
  for (const auto& [id, held] : planImprints_)
    if (id == memory) {
      const auto changed = QuadRenderer::changedQuads(held, next);
      if (changed && plan && parts) *parts = QuadRenderer::changedParts(*plan, held, *changed, next.width, next.height);
      return changed;
    }
  return std::nullopt;
}

void Compositor::notePlannedProgram(std::optional<PlannedProgram> now, int w, int h) {
  // The monitors scale each new program; told where it differs from the one
  // before, they scale only what reads those pixels.
  if (now && lastPlanned_) {
    if (const auto changed = QuadRenderer::changedQuads(lastPlanned_->imprint, now->imprint)) {
      PictureChange change{lastPlanned_->serial, {}};
      for (const RectF& r : QuadRenderer::changedArea(now->plan, *changed, w, h))
        change.areas.push_back(QRect(int(r.minX()), int(r.minY()), int(r.width()), int(r.height())));
      store_.pictureChanges().note(now->serial, std::move(change));
    }
  }
  lastPlanned_ = std::move(now);
  if (lastPlanned_) lastPlanned_->plan = {};  // only its imprint is needed from here on
}

void Compositor::holdPlan(uint64_t memory, std::optional<QuadRenderer::Imprint> drawn) {
  std::erase_if(planImprints_, [memory](const auto& entry) { return entry.first == memory; });
  if (!drawn) return;
  // Memory the pool has freed is never handed out again under its id; a
  // bound keeps the record of it from growing.
  if (planImprints_.size() >= size_t(PixelBufferPool::kDefaultMaximumBuffers)) planImprints_.erase(planImprints_.begin());
  planImprints_.emplace_back(memory, std::move(*drawn));
}

PixelBufferRef Compositor::encodeBuffer(int w, int h) {
  if (!encodePool_ || encodePool_->width() != w || encodePool_->height() != h)
    encodePool_ = PixelBufferPool::create(w, h, PixelFormat::nv12Video,
                                          ColorTags{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709});
  return encodePool_ ? encodePool_->make() : nullptr;
}

std::optional<QString> Compositor::programKey(const CompositorState& state, const ProgramPass::Result& r, int w,
                                             int h, double now) const {
  if (r.mixed) return std::nullopt;
  // A take within its duration (also a frame just before it starts) is drawn afresh.
  if (state.previous && state.duration > 0 && now - state.takeStarted < state.duration) return std::nullopt;
  QString size = QString::number(w) + QLatin1Char('x') + QString::number(h) +
                 (effectiveLowPower_ ? QLatin1String("|low|") : QLatin1String("|full|"));
  if (!state.program) return size + QLatin1String("none");
  if (!r.scene.staticKey || !r.sources.isEmpty()) return std::nullopt;
  return size + *r.scene.staticKey;
}

void Compositor::updateActivity(bool quiet, bool busy) {
  using Level = ProcessActivity::Level;
  const Level wanted = quiet ? Level::none : (busy ? Level::critical : Level::inUse);
  if (wanted == activityLevel_) return;
  activityLevel_ = wanted;
  if (wanted == Level::none)
    options_.activity->end();
  else
    options_.activity->begin(wanted, busy ? QStringLiteral("Yayın ya da kayıt") : QStringLiteral("Görüntü kullanılıyor"));
}

void Compositor::deliver(const PixelBufferRef& buffer, double time,
                         const CompositorState& state, const AudioBands& bands,
                         const QHash<QString, PixelBufferRef>& sources, const QHash<QString, double>& clips,
                         bool lowPower, const PixelBufferRef& encoded) {
  {
    std::lock_guard delivery(deliveryLock_);
    const Compositor* outer = std::exchange(delivering, this);
    // The subscribers of now: one removed since the tick began gets nothing.
    std::vector<Handler> current;
    {
      std::lock_guard guard(subscriberLock_);
      for (const auto& [key, h] : subscribers_) current.push_back(h);
    }
    if (!current.empty()) {
      const ProgramFrame frame{buffer, time, state, bands, sources, lowPower, clips};
      for (const Handler& h : current) h(frame);
    }
    store_.put(buffer, sourceid::program);
    const ProgramEncoders encoders = options_.encoders();
    const PixelBufferRef& forEncoders = encoded ? encoded : buffer;
    if (encoders.live) encoders.live(forEncoders, time);
    if (encoders.recording) encoders.recording(forEncoders, time);
    delivering = outer;
  }
  const bool pageShown = options_.neighbours.pageShown && options_.neighbours.pageShown();
  if (!pageShown && options_.neighbours.programFace) options_.neighbours.programFace(buffer, time);
  if (options_.neighbours.programPicture) options_.neighbours.programPicture(buffer, time);
  if (state.output == OutputResolution::hd) store_.put(buffer, sourceid::vcam);
}

void Compositor::feedAmbient(const PixelBuffer& program, int step) {
  const CompositorServices& n = options_.neighbours;
  if (!n.ambient || tick_ % (12 * step) != 0) return;
  if (n.ambientWanted && !n.ambientWanted()) return;
  // A program picture handed on again (same serial) averages to what it did:
  // the glows get the average kept from it, which costs a copy of 48 columns
  // rather than a pass over every pixel of the frame.
  if (ambientBuffer_ && ambientFrom_ == program.serial()) {
    n.ambient(*ambientBuffer_);
    return;
  }
  // The average kept is of a program the frame engine noted how this one
  // differs from: only the blocks holding those places are averaged again.
  const std::optional<std::vector<QRect>> changes =
      ambientBuffer_ && ambientSize_ == std::pair{program.width(), program.height()}
          ? store_.pictureChanges().since(ambientFrom_, program.serial())
          : std::nullopt;
  ambientFrom_ = 0;
  static work::Part& averaged = work::part(QStringLiteral("analysis: program average for the glows"));
  const work::Timed timed(averaged);
  const int rows = colorkernels::ambientRows(program.width(), program.height());
  if (!ambientBuffer_ || ambientBuffer_->height() != rows)
    ambientBuffer_ = PixelBuffer::make(48, rows, PixelFormat::bgra);
  if (!ambientBuffer_ ||
      !colorkernels::ambientAverage(program, *ambientBuffer_, *workers_, changes ? &*changes : nullptr))
    return;
  ambientSize_ = {program.width(), program.height()};
  ambientFrom_ = program.serial();
  {
    std::lock_guard guard(countersLock_);
    counters_.ambientAverages += 1;
  }
  n.ambient(*ambientBuffer_);
}

// ---------------------------------------------------------------- quality

void Compositor::adaptQuality(double start) {
  const double now = MediaClock::now();
  switch (quality_.judge(now, (now - start) * 1000, fps_)) {
    case LowPowerRule::Switch::none: break;
    case LowPowerRule::Switch::toFull:
      log(QString::asprintf("[birleştirici] kare %.1f ms: tam kalite", quality_.frameMS()));
      break;
    case LowPowerRule::Switch::toLowPower:
      log(QString::asprintf("[birleştirici] kare %.1f ms: düşük güç (ışıma, bulanıklık kapalı; küçük resimler seyrek) · ",
                            quality_.frameMS()) +
          perf_.recentSummary());
      break;
  }
}

// A failure that repeats on every frame is worth one line, not silence and
// not a line per frame: logged once it has lasted a second of ticks, then at
// most every ten seconds while it lasts.
void Compositor::persistentFailure(int kind, bool failed, double now, const QString& what) {
  Failing& f = failing_[kind];
  if (!failed) {
    f.run = 0;
    return;
  }
  f.run += 1;
  if (f.run < fps_ || now - f.loggedAt < 10) return;
  f.loggedAt = now;
  log(QStringLiteral("[birleştirici] %1 (%2 karedir)").arg(what).arg(f.run));
}

}  // namespace pellavo
