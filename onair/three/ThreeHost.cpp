/*
 * Runs a script engine for each 3D layer that is being shown and hands out the picture it has
 * ready. A request passes the gate, finds or starts the engine under the layer's key, leaves size,
 * scale and sound in the engine's shared state and takes the picture from there. A timer stops
 * engines that are no longer asked for, and remembered failures keep a broken one from being
 * started again at every frame. The host's lock guards its maps and is released before an engine
 * is stopped or its own lock is taken. Closing shuts the gate first, then the timer, then the
 * engines.
 */
#include "onair/three/ThreeHost.h"

#include "kits/background/KitBackgroundCheck.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/interactions/InteractionScript.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitSheets.h"
#include "kits/validation/KitReport.h"
#include "platform/MediaClock.h"
#include "support/LogLine.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>
#include <shared_mutex>

namespace pellavo::three {

using interaction::InteractionItem;
using interaction::InteractionScript;

namespace {

double roundHalfAway(double v) { return std::round(v); }

// Condenses item, path and values into one number for the key of a still. A missing path gets a
// mark of its own, so it differs from an empty one.
size_t specHash(const ThreeBox& spec) {
  QString text = spec.item + QLatin1Char('\n') + spec.path.value_or(QStringLiteral("\x01"));
  if (spec.values) {
    for (auto it = spec.values->begin(); it != spec.values->end(); ++it) {
      text += QLatin1Char('\n') + it.key() + QLatin1Char('=');
      std::visit([&text](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The prefix keeps equal looking values of different types apart: the text 1 becomes
        // "t:1", the number 1 becomes "n:1" and true becomes "b:1". Seventeen digits are enough to
        // tell any two doubles apart.
        if constexpr (std::is_same_v<T, QString>) text += QStringLiteral("t:") + v;
        else if constexpr (std::is_same_v<T, bool>) text += v ? QStringLiteral("b:1") : QStringLiteral("b:0");
        else text += QStringLiteral("n:") + QString::number(v, 'g', 17);
      }, it.value().value);
    }
  }
  return qHash(text);
}

}  // namespace

// Renderers keep copies of their services, and some (the kit previews') live
// until the process ends; they hold this instead of the host. Closing waits
// for a frame under way to return.
class ThreeHost::Gate : public ThreeFrameSource {
 public:
  explicit Gate(ThreeHost* host) : host_(host) {}
  std::optional<Frame> frame(const QString& layerID, const ThreeBox& box, const AudioBands& audio, double width,
                             double height, double scale, double time, bool live) override {
    // Frames share the lock, so several can run at once; shut() takes it alone and has to wait for
    // them.
    std::shared_lock guard(lock_);
    if (!host_) return std::nullopt;
    return host_->frame(layerID, box, audio, width, height, scale, time, live);
  }
  // Once this returns, no frame can reach the host through the gate. It must not be called from
  // inside a frame, which would wait for itself.
  void shut() {
    std::unique_lock guard(lock_);
    host_ = nullptr;
  }

 private:
  std::shared_mutex lock_;
  ThreeHost* host_;
};

ThreeHost::ThreeHost(const interaction::InteractionLibrary& library, std::shared_ptr<SFX> effects)
    : library_(library), effects_(std::move(effects)), gate_(std::make_shared<Gate>(this)), queue_(std::make_unique<SerialQueue>("three.host")) {}

// Closing still uses the queue to wait for a sweep, so the queue may go only afterwards.
ThreeHost::~ThreeHost() {
  close();
  queue_.reset();
}
// The source may outlive the host: after closing it answers with none.
std::shared_ptr<ThreeFrameSource> ThreeHost::frames() { return gate_; }

// Process-wide: a counter the benches and checks read.
std::atomic<int64_t>& ThreeHost::framesAsked() {
  static std::atomic<int64_t> n{0};
  return n;
}
// Process-wide: for the same reason as above.
std::atomic<int64_t>& ThreeHost::framesEmpty() {
  static std::atomic<int64_t> n{0};
  return n;
}

// The time is left unnamed because the engine is asked for the media clock's present moment
// instead. The live flag decides whether an engine may be started.
std::optional<ThreeFrameSource::Frame> ThreeHost::frame(const QString& layerID, const ThreeBox& box,
                                                        const AudioBands& audio, double width, double height,
                                                        double scale, double, bool live) {
  auto picture = threeFrame(layerID, box, &audio, width, height, scale, live);
  if (!picture) return std::nullopt;
  Frame f;
  f.picture = *picture;
  // The picture stands over the layer's frame surface: the GPU path draws that buffer directly.
  f.texturePixels = picture->buffer();
  return f;
}

std::optional<Picture> ThreeHost::threeFrame(QString key, const Spec& spec, const AudioBands* audio, double width,
                                             double height, double scale, bool start) {
  // A clearly upright box gets a key and so an engine of its own: 1000 × 1010 keeps the plain key,
  // 1000 × 1100 takes the portrait one. A layer shown both ways then does not have one engine
  // switching between two shapes.
  if (height > 1.02 * width) key += kPortrait;
  if (stillsOnly_) return still(key, spec, width, height, scale);
  // A caller that may not start anything gets none unless the key already has a slot. With a slot
  // it goes on as usual, and a changed spec still replaces the engine below.
  if (!start) {
    std::lock_guard guard(lock_);
    if (!slots_.contains(key)) return std::nullopt;
  }
  std::shared_ptr<Engine> engine = runningEngine(key, spec);
  if (!engine) return std::nullopt;
  const double now = MediaClock::now();
  const bool three = engine->item().three;
  if (three) engine->requestFrame(now);
  {
    std::lock_guard guard(engine->lock());
    Engine::Shared& s = engine->shared();
    // The largest scale wins while it keeps being asked for. With 2 noted at second 10, a request
    // for 1 at 10.5 changes nothing; at 11.2, if 2 was not asked for again, 1 takes over. Without
    // this, two views of one layer would pull the scale back and forth.
    if (scale >= s.pixelK || now - s.pixelKAt > 1) {
      s.pixelK = scale;
      s.pixelKAt = now;
    }
    s.anchor = QStringLiteral("center");
    const QSizeF box(roundHalfAway(width), roundHalfAway(height));
    // Boxes of a 3D item follow the same idea by area: 320 × 180 does not displace 640 × 360 until
    // the larger has gone unrequested for a second. Asking for the same box again renews its time.
    // Items without 3D take every new size at once.
    if (!three || box == s.wideBox || box.width() * box.height() > s.wideBox.width() * s.wideBox.height() ||
        now - s.wideAt >= 1) {
      s.wideAt = now;
      if (box != s.wideBox) {
        s.wideBox = box;
        // Raised only for a real change, so a box that merely renews its time does not announce a
        // new size.
        s.boxChanged = true;
      }
    }
    if (audio) {
      // The order is fixed: level, onset, then the bands. When no sound is passed, the values from
      // the last call stay.
      std::vector<double> bands{audio->level, audio->onset};
      for (float b : audio->b) bands.push_back(b);
      s.audio = std::move(bands);
    }
  }
  std::optional<Picture> picture = engine->threeImage();
  // An engine that has no picture yet counts as asked and as empty. Requests that ended earlier,
  // as stills or without an engine, are not counted.
  if (!picture) framesEmpty() += 1;
  framesAsked() += 1;
  return picture;
}

// Works in three steps: hand out the engine in the slot, put away a broken one, or start a new
// one. The lock is dropped between them because stopping, reading files and creating an engine
// must not hold up other callers.
std::shared_ptr<ThreeHost::Engine> ThreeHost::runningEngine(const QString& key, const Spec& spec) {
  const double now = MediaClock::now();
  std::shared_ptr<Engine> existing;
  {
    std::lock_guard guard(lock_);
    if (closed_) return nullptr;
    auto it = slots_.find(key);
    // Both key and spec have to match. Noting the time keeps the sweeper away; a changed spec
    // falls through, and the old engine is replaced further down.
    if (it != slots_.end() && it->spec == spec) {
      it->used = now;
      existing = it->engine;
    }
  }
  if (existing) {
    bool broken = false;
    std::optional<QString> error;
    {
      std::lock_guard guard(existing->lock());
      broken = existing->shared().suspended || existing->shared().bootFailed;
      error = existing->shared().error;
    }
    // An engine is given up only when it is broken and says why. One with an error that still runs
    // is kept, and so is a broken one without a message.
    if (!broken || !error) return existing;
    {
      std::lock_guard guard(lock_);
      // The failure is noted and the slot removed under one lock, so another caller does not find
      // the key with neither of them.
      failed_[key] = Failure{*error, now};
      removeSlot(key);
    }
    retire(existing);
    return nullptr;
  }
  std::shared_ptr<Engine> old;
  {
    std::lock_guard guard(lock_);
    auto f = failed_.constFind(key);
    // A failed key rests for kRetryAfter seconds before the next try. The wait goes by key alone,
    // so a changed spec waits as well.
    if (f != failed_.constEnd() && now - f->at < kRetryAfter) return nullptr;
    old = removeSlot(key);
  }
  // Outside the lock, because retire() takes it itself.
  if (old) retire(old);
  auto resolved = resolve(spec.item, spec.path);
  if (!resolved) {
    std::lock_guard guard(lock_);
    // A missing package is remembered like a crash, so it is not searched for on disk at every
    // frame.
    failed_[key] = Failure{localized("3D paketi bulunamadı (kaldırılmış olabilir)."), now};
    return nullptr;
  }
  const QVariantMap values = settings(resolved->first, spec.values);
  Engine::Parts parts = Engine::Parts::standard(effects_);
  parts.exchange = exchange();
  parts.itemSettings = itemSettings();
  parts.library = &library_;
  auto engine =
      Engine::create(resolved->first, resolved->second, values, false, key, std::nullopt, true, std::move(parts));
  bool late = false;
  {
    std::lock_guard guard(lock_);
    // The lock was free while the engine was made, so the host may have been closed meanwhile.
    // Asking again in the same locked step as the insertion means that closing either finds the
    // slot or is noticed here.
    late = closed_;
    if (!late) {
      failed_.remove(key);
      slots_.insert(key, Slot{engine, spec, now});
      startSweeper();
    }
  }
  if (late) {
    // Closed while this one was made: nobody would stop it.
    engine->stop();
    // The empty job returns once the work queued before it is done, so the engine is at rest
    // before the last reference goes.
    engine->queue().sync([] {});
    return nullptr;
  }
  logLine(QStringLiteral("[3d] sahnede başladı: ") + spec.item);
  return engine;
}

// The caller holds the lock. The returned reference keeps the engine alive, so it can be stopped
// after the lock has been released.
std::shared_ptr<ThreeHost::Engine> ThreeHost::removeSlot(const QString& key) {
  auto it = slots_.find(key);
  if (it == slots_.end()) return nullptr;
  auto engine = it->engine;
  slots_.erase(it);
  return engine;
}

// The caller holds the lock. One timer serves all slots; it ends with the last of them and is
// started again by the next insertion.
void ThreeHost::startSweeper() {
  if (sweeper_) return;
  sweeper_ = queue_->every(kSweepEvery, [this] { sweep(); });
}

// Runs on the host's queue. Idle engines are only collected under the lock and stopped after it,
// since retire() needs the same lock.
void ThreeHost::sweep() {
  const double now = MediaClock::now();
  std::vector<std::shared_ptr<Engine>> idle;
  {
    std::lock_guard guard(lock_);
    for (auto it = slots_.begin(); it != slots_.end();) {
      if (now - it->used > kIdle) {
        idle.push_back(it->engine);
        it = slots_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = failed_.begin(); it != failed_.end();) {
      if (now - it->at >= kForgetFailure) it = failed_.erase(it);
      else ++it;
    }
    // With no slot left the timer cancels itself from within its own run, so an idle host does no
    // periodic work.
    if (slots_.isEmpty() && sweeper_) {
      queue_->cancel(*sweeper_);
      sweeper_.reset();
    }
  }
  for (auto& e : idle) retire(e);
  if (!idle.empty())
    logLine(QStringLiteral("[3d] sahnede görünmeyen ") + QString::number(idle.size()) + QStringLiteral(" 3D durdu"));
}

// Searches in a fixed order: items registered directly, then installed ones, then the file at the
// path. It takes the lock itself, so it must be called without it.
std::optional<std::pair<InteractionItem, QString>> ThreeHost::resolve(const QString& itemID,
                                                                     const std::optional<QString>& path) {
  {
    std::lock_guard guard(lock_);
    auto it = direct_.constFind(itemID);
    if (it != direct_.constEnd()) return *it;
  }
  // An installed item without a 3D stage or without a script does not end the search; the path may
  // still lead to one.
  if (auto installed = library_.item(itemID); installed && installed->three) {
    if (auto source = library_.script(itemID)) return std::make_pair(*installed, *source);
  }
  if (!path) return std::nullopt;
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  // Two steps up from the file: /kits/fire/items/a.json gives /kits/fire, and the item's assets
  // are looked up from there.
  const QString package = QFileInfo(QFileInfo(*path).absolutePath()).absolutePath();
  const InteractionItem::AssetPath assets = [package](const QString& name) {
    return KitLibrary::assetURL(package, name);
  };
  KitReport report;
  auto parsed = InteractionItem::parse(doc.object(), itemID, &assets, report, false);
  if (!parsed || !parsed->first.three) return std::nullopt;
  return parsed;
}

// Starts from the item's defaults and lets the given values replace them. A key the item does not
// declare is added all the same.
QVariantMap ThreeHost::settings(const InteractionItem& item, const std::optional<KitValues>& values) {
  QVariantMap map = InteractionItem::settingsValues(item.settings, {});
  if (!values) return map;
  for (auto it = values->begin(); it != values->end(); ++it)
    std::visit([&](const auto& v) { map.insert(it.key(), QVariant::fromValue(v)); }, it.value().value);
  return map;
}

// Installed items are asked afresh each time, so a change in the library shows at once; other
// answers are kept under the path or, without one, the id.
std::optional<InteractionItem> ThreeHost::item(const QString& itemID, const std::optional<QString>& path) {
  if (auto installed = library_.item(itemID); installed && installed->three)
    return installed;
  const QString cacheKey = path.value_or(itemID);
  {
    std::lock_guard guard(lock_);
    auto it = described_.constFind(cacheKey);
    if (it != described_.constEnd()) return *it;
  }
  std::optional<InteractionItem> found;
  if (auto r = resolve(itemID, path)) found = r->first;
  // The lock is taken only now because resolve() uses it too. A failed search is stored as well,
  // so a missing file is not opened again at each question.
  std::lock_guard guard(lock_);
  described_.insert(cacheKey, found);
  return found;
}

// Looks at the plain key before the portrait one and, for each, at a remembered failure before a
// running engine. The engine is copied out first, so its lock is taken after the host's has been
// released.
std::optional<QString> ThreeHost::problem(const QString& key) {
  for (const QString& k : {key, key + kPortrait}) {
    std::shared_ptr<Engine> engine;
    {
      std::lock_guard guard(lock_);
      auto f = failed_.constFind(k);
      if (f != failed_.constEnd()) return f->error;
      auto s = slots_.constFind(k);
      if (s != slots_.constEnd()) engine = s->engine;
    }
    if (engine) {
      std::lock_guard guard(engine->lock());
      if (engine->shared().error) return engine->shared().error;
    }
  }
  return std::nullopt;
}

// Gives none, one or two engines, as the layer may run upright and wide at the same time.
std::vector<std::shared_ptr<ThreeHost::Engine>> ThreeHost::engines(const QString& key) {
  std::vector<std::shared_ptr<Engine>> out;
  std::lock_guard guard(lock_);
  for (const QString& k : {key, key + kPortrait}) {
    auto s = slots_.constFind(k);
    if (s != slots_.constEnd()) out.push_back(s->engine);
  }
  return out;
}

void ThreeHost::action(const QString& key, const QString& actionID) {
  for (auto& engine : engines(key)) {
    // The input is recorded before the script sees it, for both shapes of the layer.
    engine->recordInput(QStringLiteral("action"), {actionID});
    engine->callScript(QStringLiteral("action"), {actionID});
  }
}

void ThreeHost::registerDirect(const InteractionItem& item, const QString& source) {
  std::lock_guard guard(lock_);
  auto it = direct_.constFind(item.id);
  // An entry is replaced only when the source text differs.
  if (it != direct_.constEnd() && it->second == source) return;
  direct_.insert(item.id, {item, source});
}

void ThreeHost::registerBackground(const KitBackgroundThree& three, const QString& source) {
  {
    // Every frame registers again: an unchanged source costs one comparison.
    std::lock_guard guard(lock_);
    auto it = direct_.constFind(three.id);
    if (it != direct_.constEnd() && it->second == source) return;
  }
  // The lock above has been released by now, as registerDirect() takes it again. The item is built
  // only for a new or changed source.
  registerDirect(KitSheets::threeBackgroundItem(three), source);
}

void ThreeHost::deliver(const interaction::ViewerEvent& event) {
  // Weak references, so an event waiting in a queue does not keep a removed engine alive. Each
  // event is handled on the engine's own queue, not on the caller's thread.
  std::vector<std::weak_ptr<Engine>> all;
  {
    std::lock_guard guard(lock_);
    for (const Slot& s : slots_) all.push_back(s.engine);
  }
  for (auto& weak : all) {
    auto engine = weak.lock();
    if (!engine) continue;
    engine->queue().async([weak, event] {
      if (auto e = weak.lock()) e->receive(event);
    });
  }
}

// Stopping does not wait for a frame under way, so the engine is remembered weakly for stopAll()
// to wait for. Expired entries are dropped on each call, which keeps the list short. Call it
// without the lock.
void ThreeHost::retire(const std::shared_ptr<Engine>& engine) {
  engine->stop();
  std::lock_guard guard(lock_);
  std::erase_if(retired_, [](const std::weak_ptr<Engine>& e) { return e.expired(); });
  retired_.push_back(engine);
}

void ThreeHost::stopAll() {
  std::vector<std::shared_ptr<Engine>> all;
  {
    std::lock_guard guard(lock_);
    for (const Slot& s : slots_) all.push_back(s.engine);
    slots_.clear();
    // Those stopped before, unseen or broken, may still be drawing the frame
    // they were asked for last: they are waited for like the rest.
    for (const std::weak_ptr<Engine>& e : retired_)
      if (auto alive = e.lock()) all.push_back(std::move(alive));
    retired_.clear();
  }
  // All are told to stop before any is waited for, so they wind down side by side instead of one
  // after another.
  for (auto& e : all) e->stop();
  // An engine still booting holds itself on its own queue; let go there, it
  // would end on that thread, detached, and could still be drawing while the
  // process quits. Waiting here makes the last reference ours.
  for (auto& e : all) e->queue().sync([] {});
}

// May be called twice, as the destructor calls it again: the second time there is no host in the
// gate, no timer and no slot. With closed_ set under the lock, an engine still being made is
// turned away by runningEngine().
void ThreeHost::close() {
  gate_->shut();
  // No sweep may run once closed: cancel the timer, then let a sweep already
  // under way finish before the engines are stopped.
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    if (sweeper_) queue_->cancel(*sweeper_);
    sweeper_.reset();
  }
  // The lock must be free here, because a sweep that is still running needs it to finish.
  queue_->sync([] {});
  stopAll();
}

bool ThreeHost::hasSlots() {
  std::lock_guard guard(lock_);
  return !slots_.isEmpty();
}

int ThreeHost::slotCount() {
  std::lock_guard guard(lock_);
  return int(slots_.size());
}

// The key is compared as it stands, so an upright layer is found only with the portrait suffix.
bool ThreeHost::hasSlot(const QString& key) {
  std::lock_guard guard(lock_);
  return slots_.contains(key);
}

bool ThreeHost::sweeping() {
  std::lock_guard guard(lock_);
  return sweeper_.has_value();
}

// Makes a single picture without an engine or a slot: a replay runs for three seconds with
// simulated sound, and the result is kept. The lock is free during the work, so two callers may
// draw the same still; the later one simply replaces it.
std::optional<Picture> ThreeHost::still(const QString& key, const Spec& spec, double width, double height,
                                        double scale) {
  // The sizes are cut to whole numbers, so 320.7 × 180.2 is stored as 320x180. Scale and spec are
  // part of the key, and a change in either gives a new still.
  const QString stillKey = key + QLatin1Char('|') + QString::number(specHash(spec)) + QLatin1Char('|') +
                           QString::number(int64_t(width)) + QLatin1Char('x') + QString::number(int64_t(height)) +
                           QLatin1Char('|') + QString::number(scale, 'g', 17);
  {
    std::lock_guard guard(lock_);
    auto it = stills_.constFind(stillKey);
    if (it != stills_.constEnd()) return *it;
  }
  auto resolved = resolve(spec.item, spec.path);
  if (!resolved) return std::nullopt;
  const InteractionItem& item = resolved->first;
  auto replay =
      interaction::InteractionReplay::create(item, resolved->second, Engine::language(), 42, settings(item, spec.values));
  if (!replay) return std::nullopt;
  {
    std::lock_guard guard(replay->placeLock);
    replay->place = InteractionPlace{QStringLiteral("center"), 1, 1, 0};
  }
  replay->audio = [](double t) { return simulatedBands(true, t); };
  // From layer units to pixels: 320 × 180 at a scale of 1.5 gives 480 × 270. A side that rounds to
  // less than one pixel ends in none, and nothing is stored.
  const int w = int(std::round(width * scale));
  const int h = int(std::round(height * scale));
  if (w < 1 || h < 1) return std::nullopt;
  // Three seconds of script time with the simulated chat, then the 3D layer
  // brought there and the nodes drawn over it. Its frames before the lead-in
  // of the sheets only run the script: one picture is shown, and on a
  // software GL driver drawing all 90 would take seconds.
  replay->advance(3.0, QSize(w, h), std::nullopt);
  KitSheets::drawThreeShown(*replay, w, h);
  const Picture picture = replay->composite(Picture(), false, w, h).cropped(RectF(0, 0, w, h));
  if (picture.isEmpty()) return std::nullopt;
  std::lock_guard guard(lock_);
  // The whole store is emptied, not just its oldest entry. The check comes before the insertion:
  // with a limit of 10, eleven stills can stand and the twelfth clears them first.
  if (stills_.size() > kMaxStills) stills_.clear();
  stills_.insert(stillKey, picture);
  return picture;
}

// The exchange is handed over when an engine is made, so a new one reaches engines started later.
void ThreeHost::setExchange(std::shared_ptr<interaction::InteractionExchange> exchange) {
  std::lock_guard guard(lock_);
  exchange_ = std::move(exchange);
}

// Returns a reference of its own, so the exchange stays alive for the caller even if it is
// replaced right afterwards.
std::shared_ptr<interaction::InteractionExchange> ThreeHost::exchange() {
  std::lock_guard guard(lock_);
  return exchange_;
}

// Like the exchange, these are passed on at an engine's creation and should be set before the
// first frame is asked for.
void ThreeHost::setItemSettings(std::shared_ptr<const ItemSettingsHold> settings) {
  std::lock_guard guard(lock_);
  itemSettings_ = std::move(settings);
}

std::shared_ptr<const ItemSettingsHold> ThreeHost::itemSettings() {
  std::lock_guard guard(lock_);
  return itemSettings_;
}

}  // namespace pellavo::three
