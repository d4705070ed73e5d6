/*
 * Runs one interaction's script on a serial queue of its own and turns what the script says, plays
 * and draws into state other threads can read. create() boots the script and starts the ticks;
 * ticks, viewer events and posted calls then reach it on that queue, and drain() moves what it
 * asked for into `s_`, where take() picks it up. `lock_` guards `s_`, the users and the count,
 * while the script has no lock and must be touched on the queue. Separate renderers hold the wide
 * and the tall view. A listening take also gets starts, inputs, places and stops.
 */
#include "onair/interactions/InteractionEngine.h"

#include "audio/sfx/SFX.h"
#include "onair/interactions/InteractionRecord.h"
#include "kits/interactions/CleanText.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/ItemSettings.h"
#include "platform/MediaClock.h"
#include "support/LogLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cmath>
#include <functional>
#include <random>

namespace pellavo::interaction {

namespace {

QHash<QString, Picture> enginePictures(const QHash<QString, QImage>& images) {
  QHash<QString, Picture> out;
  for (auto it = images.constBegin(); it != images.constEnd(); ++it) out.insert(it.key(), Picture::fromImage(it.value()));
  return out;
}

uint64_t randomEngineSeed() {
  std::random_device device;
  std::mt19937_64 gen((uint64_t(device()) << 32) ^ device());
  std::uniform_int_distribution<uint64_t> pick(1, ~uint64_t(0));
  return pick(gen);
}

// The fake audience's generator comes from the item id, so one item always
// draws the same viewers.
uint64_t simulatorSeed(const QString& id) {
  // The remainder is taken before the absolute value, which could overflow on the lowest int64_t:
  // -1234567 gives -34567, then 34567. The final `| 1` keeps the seed off zero, since a generator
  // state of zero would stay zero under the shifts in tick().
  const auto h = int64_t(std::hash<std::string>{}(id.toStdString()));
  const uint64_t m = uint64_t(std::llabs(h % 100000));
  return (m * 0x9E3779B97F4A7C15ull) | 1;
}

// A bare number or string makes a null document and gives none; maps and lists give compact text.
std::optional<QString> jsonText(const QVariant& value) {
  const QJsonDocument doc = QJsonDocument::fromVariant(value);
  if (doc.isNull()) return std::nullopt;
  return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

}  // namespace

namespace {

// The script's own 3D layer, as the engine paces and budgets it.
class LayerFrames : public ThreeFrames {
 public:
  explicit LayerFrames(std::shared_ptr<three::ThreeLayer> layer) : layer_(std::move(layer)) {}
  void resize(double width, double height, double scale) override { layer_->resize(width, height, scale); }
  void renderFrame(int waitMicros, double time, double dt) override { layer_->renderFrame(waitMicros, time, dt); }
  double cpuMs() const override { return layer_->cpuMs(); }
  double gpuMs() const override { return layer_->gpuMs(); }
  std::optional<Picture> currentImage() const override { return layer_->currentImage(); }

 private:
  std::shared_ptr<three::ThreeLayer> layer_;
};

}  // namespace

InteractionEngine::Parts InteractionEngine::Parts::standard(std::shared_ptr<SFX> effects) {
  Parts parts;
  if (effects) {
    parts.sounds.once = [effects](const Clip& clip, float gain) { effects->play(clip, gain); };
    // The two times change places with `on`: on with 0.35 and 0.6 passes 0.35 first, off with 0.2
    // and 0.6 passes 0.6 first.
    parts.sounds.loop = [effects](const Clip& clip, const QString& key, bool on, double attack, double ramp) {
      // Loops are beds of one clip; their fades ride on the sound queue.
      effects->bed(key, {clip}, on, on ? attack : ramp, on ? ramp : attack, effects->playLocally.load());
    };
  }
  parts.threeLayers = [](InteractionScript& script) -> std::shared_ptr<ThreeFrames> {
    if (!script.three) return nullptr;
    return std::make_shared<LayerFrames>(script.three);
  };
  return parts;
}

// One string for the whole process, changed through the returned reference. boot() reads it as the
// script is made, so a change reaches only scripts made later.
QString& InteractionEngine::language() {
  static QString lang = QStringLiteral("tr");
  return lang;
}

QString InteractionEngine::cleanText(const QString& text) { return interaction::cleanText(text); }

InteractionEngine::InteractionEngine(const InteractionItem& item, const QVariantMap& settings, bool simulated,
                                     QString recordKey, std::optional<InteractionPlace> recordPlace, bool recordScene,
                                     Parts parts)
    : item_(item), parts_(std::move(parts)), settings_(settings), recordKey_(std::move(recordKey)),
      recordScene_(recordScene) {
  began_ = lastTick_ = MediaClock::now();
  seed_ = randomEngineSeed();
  if (recordPlace) {
    // The first view is laid out for the box its place gives on the wide
    // program, as a take's replay lays it out, not for a stand-in size that
    // the first drawn frame corrects with a glide.
    const QRect box = recordPlace->rect(1920, 1080);
    s_.wideBox = QSizeF(box.width(), box.height());
    s_.anchor = recordPlace->at;
  }
  s_.recordPlace = std::move(recordPlace);
  if (settings.isEmpty() || QJsonDocument::fromVariant(settings).isObject()) settingsJSON_ = jsonText(settings);
  queue_ = std::make_unique<SerialQueue>("interaction." + item.id.toStdString());
  const QHash<QString, Picture> assets = enginePictures(item.assets);
  wide_ = std::make_unique<InteractionRenderer>(assets);
  tall_ = std::make_unique<InteractionRenderer>(assets);
  // Whether `sim_` exists is also how the other methods tell a simulated run.
  if (simulated)
    sim_ = std::make_unique<InteractionSimulator>(SeededRandom::withState(simulatorSeed(item.id)), item.sim);
}

InteractionEngine::~InteractionEngine() {
  // The queue goes first, so no queued work outlives the rest of the engine.
  queue_.reset();
  script_.reset();
}

// A flat item blocks the caller until its script has started and drawn its first view, so
// startError_ is known on return. A 3D item returns before booting and reports failure later
// through take(), as an error and an end.
std::shared_ptr<InteractionEngine> InteractionEngine::create(const InteractionItem& item, const QString& source,
                                                             const QVariantMap& settings, bool simulated,
                                                             const QString& recordKey,
                                                             std::optional<InteractionPlace> recordPlace,
                                                             bool recordScene, Parts parts) {
  std::shared_ptr<InteractionEngine> e(new InteractionEngine(item, settings, simulated, recordKey,
                                                             std::move(recordPlace), recordScene, std::move(parts)));
  if (item.three) {
    std::weak_ptr<InteractionEngine> weak = e;
    e->queue_->async([weak, source] {
      if (auto self = weak.lock()) self->boot3D(source);
    });
    return e;
  }
  // Booting waits until a shared pointer owns the engine, because boot() calls shared_from_this(),
  // which cannot work in the constructor.
  e->startError_ = e->queue_->sync([&] { return e->boot(source); });
  if (!e->startError_) e->queue_->sync([&] { e->startTicks(); });
  return e;
}

std::optional<QString> InteractionEngine::boot(const QString& source) {
  std::optional<three::ThreeLayer::Setup> setup;
  if (item_.three) {
    // Weak, because the script keeps these callbacks and the engine owns the script: a strong
    // reference would be a cycle and neither would be freed.
    std::weak_ptr<InteractionEngine> weak = weak_from_this();
    setup = three::ThreeLayer::Setup{
        .files = item_.files,
        .storeKey = QStringLiteral("interaction:") + item_.id,
        .storeSnapshot = std::nullopt,
        // Only pictures of viewers whose chat events brought them.
        .allowURL =
            [weak](const QString& address) {
              auto self = weak.lock();
              if (!self) return false;
              std::lock_guard guard(self->avatarLock_);
              return self->avatars_.contains(address);
            },
        .post =
            [weak](std::function<void()> block) {
              if (auto self = weak.lock()) self->queue_->async(std::move(block));
            },
    };
  }
  auto script = InteractionScript::create(source, language(), seed_, item_.three, std::move(setup));
  if (!script) return QStringLiteral("JavaScript could not be started");
  script->clean = &InteractionEngine::cleanText;
  if (auto e = script->takeError()) return e;
  script_ = script;
  if (item_.three && parts_.threeLayers) {
    std::shared_ptr<ThreeFrames> three = parts_.threeLayers(*script_);
    std::lock_guard guard(lock_);
    s_.threeRef = std::move(three);
  }
  // The run begins as its script starts, not as its engine was made: making
  // the script takes a while on a busy machine, and a take replays the run
  // from its start line, the first view at that line's moment.
  began_ = lastTick_ = MediaClock::now();
  // Checking for a take and registering apart would let a take start in
  // between, list no such engine and get no start line from it either.
  if (InteractionRecord* r = recorder(); r && r->registerEngine(shared_from_this()))
    if (auto line = startRecord()) r->record(*line, began_);
  // Lines, sounds and polls that `start` asks for stay in the script until the first tick or event
  // drains them.
  script_->call(QStringLiteral("start"), {settings_});
  if (auto e = script_->takeError()) return e;
  renderViews(began_);
  return std::nullopt;
}

void InteractionEngine::boot3D(const QString& source) {
  if (parts_.beforeThreeBoot) parts_.beforeThreeBoot();
  {
    std::lock_guard guard(lock_);
    if (s_.stopped) return;
  }
  if (auto error = boot(source)) {
    script_.reset();
    {
      std::lock_guard guard(lock_);
      // Error and end together make the centre's pump show the message and then end the run.
      s_.error = error;
      s_.ended = true;
      s_.bootFailed = true;
      s_.threeRef.reset();
    }
    logLine(QStringLiteral("[etkileşim] ") + item_.id + QStringLiteral(" başlatılamadı: ") + *error);
    return;
  }
  bool stopped = false;
  {
    // stop() may have come while boot() ran. It cleared threeRef then, but boot() could set it
    // again afterwards, so it is cleared once more and no ticks start.
    std::lock_guard guard(lock_);
    stopped = s_.stopped;
    if (stopped) s_.threeRef.reset();
  }
  if (stopped) {
    script_.reset();
    return;
  }
  startTicks();
}

void InteractionEngine::startTicks() {
  std::weak_ptr<InteractionEngine> weak = shared_from_this();
  tickTimer_ = queue_->every(kTick, [weak] {
    if (auto self = weak.lock()) self->tick();
  });
}

void InteractionEngine::tick() {
  if (!script_) return;
  const double now = MediaClock::now();
  // The script's time is its tick's own moment on the run's grid of ticks,
  // not the moment a busy machine got to it: a take's replay ticks on that
  // grid, so both give the script one time and lay out one view.
  const double at = began_ + std::floor((now - began_) / kTick + 1e-6) * kTick;
  // If a tick were 0.1 s and 0.37 s had passed since began_, `at` would lie 0.3 s after it. The
  // 1e-6 lets a timer that lands a hair before a grid point count as on it. A moment already
  // served returns here, and after a stall `dt` spans the ticks missed.
  if (at <= lastTick_) return;
  const double dt = at - lastTick_;
  lastTick_ = at;
  script_->setTime(at - began_);
  if (sim_) {
    // Zero marks a time not yet set; the first fake event comes 0.4 s after the first tick.
    if (simNext_ == 0) simNext_ = now + 0.4;
    QVariantMap data;
    {
      std::lock_guard guard(lock_);
      data = s_.lastData;
    }
    for (int i = 0; i < kMaxSimPerTick && now >= simNext_; ++i) {
      deliver(sim_->next(data));
      uint64_t x = sim_->rng.state;
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      sim_->rng.state = x;
      const double u = double(x >> 11) * 0x1.0p-53;
      const double rate = sim_->plan.rate > 0 ? sim_->plan.rate : 1;
      // Random gaps averaging about 1/rate seconds: with rate 2, u = 0.5 gives 0.35 s. The floor
      // of 0.0001 avoids the logarithm of zero and holds a gap to about 9.2/rate seconds.
      simNext_ -= std::log(std::max(u, 0.0001)) / rate;
    }
  }
  script_->call(QStringLiteral("tick"), {dt});
  drain();
  renderViews(at);
}

void InteractionEngine::renderViews(double at) {
  if (!script_) return;
  QSizeF wideBox, tallBox;
  QString anchor, tallAnchorText;
  double tallAt = -100;
  {
    std::lock_guard guard(lock_);
    wideBox = s_.wideBox;
    tallBox = s_.tallBox;
    anchor = s_.anchor;
    tallAnchorText = s_.tallAnchor;
    if (parts_.exchange) {
      // The exchange lock is taken inside `lock_`. A path that needs both must nest them the same
      // way, or two threads can deadlock.
      std::lock_guard overlay(parts_.exchange->lock);
      tallAt = parts_.exchange->tallWantedAt;
    }
  }
  const double now = MediaClock::now();
  if (auto v = script_->view(wideBox.width(), wideBox.height(), anchor)) {
    wide_->update(v->nodes, at);
    std::lock_guard guard(lock_);
    s_.lastData = v->data;
  }
  // The tall layout costs a second script call, so it is made only when the tall picture was
  // wanted within the last two seconds.
  if (tallAt > now - 2) {
    if (auto v = script_->view(tallBox.width(), tallBox.height(), tallAnchorText)) tall_->update(v->nodes, at);
  }
  if (auto e = script_->takeError()) {
    std::lock_guard guard(lock_);
    s_.error = e;
  }
}

// Outputs are copied and the script's lists reset before they are acted on. They are appended to
// what is pending, since several drains may fall between two takes.
void InteractionEngine::drain() {
  if (!script_) return;
  const QStringList said = script_->said;
  const QStringList moments = script_->moments;
  const bool ended = script_->ended;
  const auto polls = script_->polls;
  const bool endPolls = script_->endPolls;
  const auto sounds = script_->sounds;
  script_->resetOutputs();
  playSounds(sounds);
  if (auto e = script_->takeError()) {
    {
      std::lock_guard guard(lock_);
      s_.error = e;
    }
    logLine(QStringLiteral("[etkileşim] ") + item_.id + QStringLiteral(" betik hatası: ") + *e);
  }
  std::lock_guard guard(lock_);
  s_.pendingSay << said;
  s_.pendingMoments << moments;
  for (const auto& p : polls) s_.pendingPolls.push_back(PollRequest{p.title, p.choices, p.seconds});
  // Set but not cleared here, so a request survives later drains; take() clears the poll flag and
  // leaves `ended` standing.
  if (endPolls) s_.pendingEndPolls = true;
  if (ended) s_.ended = true;
}

// The caller must hold lock(), as the pump does. Lines, moments, poll requests and the error are
// handed over once and emptied; data, counts and `ended` are reported again next time.
// Participants are distinct user ids: three events from one viewer give 1 participant and 3
// events.
InteractionEngine::OutputSnapshot InteractionEngine::take() {
  OutputSnapshot out;
  out.participants = int64_t(users_.size());
  out.events = count_;
  out.data = s_.lastData;
  out.error = s_.error;
  out.say = s_.pendingSay;
  out.moments = s_.pendingMoments;
  out.ended = s_.ended;
  out.polls = s_.pendingPolls;
  out.endPolls = s_.pendingEndPolls;
  s_.pendingSay.clear();
  s_.pendingMoments.clear();
  s_.pendingPolls.clear();
  s_.pendingEndPolls = false;
  s_.error.reset();
  return out;
}

// Call on the engine's queue. Events that come before the script exists or after stop() took it
// away are ignored.
void InteractionEngine::receive(const ViewerEvent& event) {
  if (!script_) return;
  deliver(event);
}

void InteractionEngine::deliver(const ViewerEvent& event) {
  const auto second = int64_t(std::floor(MediaClock::now()));
  if (second != budgetSecond_) {
    budgetSecond_ = second;
    budget_ = 0;
  }
  // Paid events use up the budget too, so they can leave less room for plain lines. A line dropped
  // below is not counted, recorded or given to the script.
  ++budget_;
  // A flood of plain lines would starve the script; paid and follow events always pass.
  if (budget_ > kFloodPerSecond && event.kind == ViewerEvent::Kind::message) return;
  // Users and counts are read by take() under the lock.
  {
    std::lock_guard guard(lock_);
    users_.insert(event.userID);
    ++count_;
  }
  if (item_.three && event.avatar) {
    std::lock_guard guard(avatarLock_);
    // Bounds the set by emptying it; a viewer's address returns with that viewer's next event. The
    // address goes in before the script hears of the event, so the picture is already allowed when
    // the script asks for it.
    if (avatars_.size() > 2000) avatars_.clear();
    avatars_.insert(*event.avatar);
  }
  const QString fn = event.kind == ViewerEvent::Kind::support  ? QStringLiteral("support")
                     : event.kind == ViewerEvent::Kind::follow ? QStringLiteral("follow")
                     : event.kind == ViewerEvent::Kind::reward ? QStringLiteral("reward")
                                                               : QStringLiteral("message");
  const QVariantMap object = event.scriptObject();
  recordInput(fn, {object});
  script_->call(fn, {object});
  drain();
}

void InteractionEngine::playSounds(const std::vector<InteractionScript::Sound>& sounds) {
  if (sounds.empty()) return;
  double level = 1;
  bool switchOn = true;
  // Settings that have ended (the studio quits) play nothing more.
  if (parts_.itemSettings && !parts_.itemSettings->read([&](const ItemSettings& settings) {
        level = settings.level(item_.id);
        switchOn = settings.soundOn(item_.id);
      }))
    switchOn = false;
  // Trial runs stay off the air while a broadcast goes out.
  const bool muted = sim_ && parts_.onAir && parts_.onAir->load();
  const SoundPlayer& player = parts_.sounds;
  for (const auto& s : sounds) {
    const auto clip = item_.sounds.find(s.name);
    const bool has = clip != item_.sounds.end();
    if (s.kind == QLatin1String("stop")) {
      // Stopping ignores the switch and the mute, so a loop begun earlier can still be silenced;
      // the same goes for `off`.
      for (const QString& name : std::as_const(loops_)) {
        const auto c = item_.sounds.find(name);
        if (c != item_.sounds.end() && player.loop) player.loop(c->second, c->second.id, false, 0.2, 0.5);
      }
      loops_.clear();
    } else if (s.kind == QLatin1String("on")) {
      if (!switchOn || muted || !has || loops_.contains(s.name)) continue;
      loops_.insert(s.name);
      Clip copy = clip->second;
      // loop() takes no gain of its own, so the level goes into a copy of the clip: gain 0.8 at
      // level 0.5 becomes 0.4. It is fixed when the loop starts.
      copy.gain = float(clip->second.gain * level);
      copy.fromStart = true;
      copy.attack.reset();
      if (player.loop) player.loop(copy, copy.id, true, 0.35, 0.6);
    } else if (s.kind == QLatin1String("off")) {
      if (!has || !loops_.contains(s.name)) continue;
      loops_.remove(s.name);
      if (player.loop) player.loop(clip->second, clip->second.id, false, 0.2, 0.6);
    } else {
      if (!switchOn || muted || !has) continue;
      if (player.once) player.once(clip->second, float(level));
    }
  }
}

void InteractionEngine::recordInput(const QString& fn, const QVariantList& args) {
  InteractionRecord* r = recorder();
  if (!r || !r->listening()) return;
  TakeFormat::Run run;
  run.op = QStringLiteral("in");
  run.key = recordKey_;
  run.fn = fn;
  run.args = jsonText(args);
  r->record(run);
}

// Drains and redraws right after `body`, so its effect shows without waiting for the next tick.
// The queue is serial, so a call posted while a 3D item is booting runs after the boot.
void InteractionEngine::post(std::function<void(InteractionScript&)> body) {
  std::weak_ptr<InteractionEngine> weak = shared_from_this();
  queue_->async([weak, body = std::move(body)] {
    auto self = weak.lock();
    if (!self || !self->script_) return;
    body(*self->script_);
    self->drain();
    self->renderViews(MediaClock::now());
  });
}

void InteractionEngine::callScript(const QString& fn, const QVariantList& args) {
  post([fn, args](InteractionScript& script) { script.call(fn, args); });
}

std::optional<TakeFormat::Run> InteractionEngine::startRecord() {
  if (InteractionRecord* r = recorder(); !r || !r->listening()) return std::nullopt;
  TakeFormat::Run run;
  run.op = QStringLiteral("start");
  run.key = recordKey_;
  run.item = item_.id;
  if (!item_.id.startsWith(QLatin1String("bg3d:"))) {
    if (const auto entry = parts_.library ? parts_.library->entry(item_.id) : std::nullopt)
      run.path = entry->documentPath();
  }
  run.seed = seed_;
  run.settings = settingsJSON_;
  {
    std::lock_guard guard(lock_);
    if (s_.recordPlace) run.place = placeJson(*s_.recordPlace);
  }
  if (recordScene_) run.scene = true;
  // A start line has no function to name, so the field carries this mark.
  if (sim_) run.fn = QStringLiteral("simulated");
  return run;
}

// Keeps the place for the start line of a take begun later, and writes a `place` line into one
// already listening. The boxes the views are laid out for are not changed here.
void InteractionEngine::setPlace(const InteractionPlace& place) {
  {
    std::lock_guard guard(lock_);
    s_.recordPlace = place;
  }
  InteractionRecord* r = recorder();
  if (!r || !r->listening()) return;
  TakeFormat::Run run;
  run.op = QStringLiteral("place");
  run.key = recordKey_;
  run.place = placeJson(place);
  r->record(run);
}

void InteractionEngine::stop() {
  {
    std::lock_guard guard(lock_);
    if (s_.stopped) return;
    s_.threeRef.reset();
    s_.framePending = true;
    s_.stopped = true;
  }
  if (InteractionRecord* r = recorder()) {
    r->unregisterEngine(this);
    TakeFormat::Run run;
    run.op = QStringLiteral("stop");
    run.key = recordKey_;
    r->record(run);
  }
  // The three jobs run in this order after work already queued: the timer ends first so that no
  // tick starts new sounds, then loops are silenced, and the script goes last, after which queued
  // calls find none and do nothing.
  std::weak_ptr<InteractionEngine> weak = weak_from_this();
  queue_->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->tickTimer_) self->queue_->cancel(*self->tickTimer_);
    self->tickTimer_.reset();
  });
  queue_->async([weak] {
    if (auto self = weak.lock()) self->playSounds({InteractionScript::Sound{QStringLiteral("stop"), QString()}});
  });
  queue_->async([weak] {
    if (auto self = weak.lock()) self->script_.reset();
  });
  wide_->clear();
  tall_->clear();
}

}  // namespace pellavo::interaction
