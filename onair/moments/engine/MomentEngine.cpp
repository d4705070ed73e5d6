/*
 * Keeps the state of moments on air: one fired moment at a time, and beside it any number of held
 * ones, each kept up by a set of named holders. trigger() and setHeld() look the moment up, report
 * the request to onRecord, change the state under lock_, and only after unlocking start sounds,
 * voice effects and callbacks. A quiet engine follows the same state changes but takes its stamp
 * and face from replay values and stops before any output. Methods that take lock_ themselves are
 * called outside the locked blocks.
 */
#include "onair/moments/engine/MomentEngine.h"

#include "audio/sfx/SFX.h"
#include "audio/voicefx/VoiceFX.h"
#include "platform/MediaClock.h"
#include "vision/faces/FaceTracker.h"
#include "engine/livedata/LiveSnapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::MomentEngine {

namespace {

// Order is centre x, centre y, width, height; no face gives an empty list.
std::vector<double> faceNumbers(const std::optional<Face>& face) {
  if (!face) return {};
  return {face->center.x(), face->center.y(), face->size.width(), face->size.height()};
}

}  // namespace

// Effects and voice are plain pointers that may be null; each use checks them first.
Engine::Engine(bool quiet, Lookup lookup, SFX* effects, VoiceFX* voice)
    : quiet_(quiet), lookup_(std::move(lookup)), effects_(effects), voice_(voice) {}

// A straight ramp from s.from since s.edge: up while anyone holds, down once nobody does. With an
// attack of 0.2 s from 0, it is 0.5 after 0.1 s. The floor of 0.01 s avoids a division by zero,
// and a time before the edge gives s.from itself.
double Engine::level(const Sustained& s, double time) {
  const double elapsed = std::max(time - s.edge, 0.0);
  if (!s.holders.empty()) return std::min(s.from + elapsed / std::max(s.hold.attack, 0.01), 1.0);
  return std::max(s.from - elapsed / std::max(s.hold.release, 0.01), 0.0);
}

QString Engine::stampText(const Moment& moment, bool press) {
  QString text;
  if (press) {
    std::lock_guard guard(lock_);
    // The text from stamps_ wins over the moment's own, even when it is empty, which is how a
    // stamp can be blanked.
    const auto it = stamps_.find(moment.id);
    if (it != stamps_.end()) text = it->second;
    else if (moment.stamp) text = *moment.stamp;
  }
  // A replay shows the text as it was recorded; filling the template again could give other values
  // than those on air.
  if (quiet_) text = replayStamp.value_or(QString());
  else if (text.contains(QStringLiteral("{{")))
    text = values ? values->fill(text) : fillDataTemplateWith({}, text, QString(), 0);
  return text.trimmed();
}

std::optional<Face> Engine::currentFace(double time) const {
  if (quiet_) return replayFace;
  const FaceTracker::Reading reading = FaceTracker::shared().read();
  // A face last seen 4 s ago or longer is too old to aim at. The caller's time must come from the
  // same clock as seenAt.
  if (!reading.face || time - reading.seenAt >= 4) return std::nullopt;
  return Face{reading.face->center, reading.face->size};
}

bool Engine::trigger(const QString& id, bool repeating, double time, double cooldown) {
  const std::optional<Moment> found = lookup_ ? lookup_(id) : std::nullopt;
  if (!found) return false;
  const Moment& moment = *found;
  // Firing a hold moment works as a switch: the first fire holds it for its duration under the
  // holder "süreli", and another fire while that holder is there lets it go. Repeats are ignored,
  // or a key kept down would flip it on and off.
  if (moment.hold) {
    if (repeating) return false;
    bool timed = false;
    {
      std::lock_guard guard(lock_);
      const auto it = sustained_.find(id);
      timed = it != sustained_.end() && it->second.holders.contains(QStringLiteral("süreli"));
      if (!timed) {
        const auto last = lastFire_.find(id);
        // The cooldown guards only the start, so a timed hold can be ended at once. With a
        // cooldown of 3 s, a fire 1.6 s after the last is refused and one after exactly 3 s
        // passes.
        if (cooldown > 0 && last != lastFire_.end() && cooldown > time - last->second) return false;
        lastFire_[id] = time;
      }
    }
    // Called after the block above has ended, since setHeld takes lock_ itself.
    if (timed) return setHeld(id, false, QStringLiteral("süreli"), std::nullopt, time);
    return setHeld(id, true, QStringLiteral("süreli"), moment.duration, time);
  }
  const QString stamp = stampText(moment, true);
  const std::optional<Face> face = currentFace(time);
  // Reported before the repeat and cooldown checks, so refused fires are recorded too, along with
  // the values needed to decide them again.
  if (onRecord) {
    Event event;
    event.kind = QStringLiteral("fire");
    event.id = id;
    event.time = time;
    event.cooldown = cooldown;
    event.repeating = repeating;
    event.stamp = stamp;
    if (face) event.face = faceNumbers(face);
    onRecord(event);
  }
  {
    std::lock_guard guard(lock_);
    // A repeat is dropped while the same moment still plays, which lasts as long as the longer of
    // its duration and its clip. At 48000 frames a second, 96000 frames count as 2 s; a clip
    // without samples counts as 0.
    if (repeating && lastStart_ && lastStart_->first == id) {
      const double clip = moment.clip ? (moment.clip->samples ? double(moment.clip->samples->frames()) : 0.0) / 48000.0 : 0.0;
      if (time - lastStart_->second < std::max(moment.duration, clip)) return false;
    }
    const auto last = lastFire_.find(id);
    if (cooldown > 0 && last != lastFire_.end() && cooldown > time - last->second) return false;
    lastFire_[id] = time;
    lastStart_ = std::make_pair(id, time);
    // The outgoing moment is put aside together with its held_ and heldTall_, so this must come
    // before active_ and held_ are overwritten below.
    if (active_) replaced_ = Replaced{*active_, held_, heldTall_};
    else replaced_.reset();
    active_ = Active{moment, time, face, stamp.isEmpty() ? std::nullopt : std::optional<QString>(stamp), time};
    held_.reset();
  }
  if (quiet_) return true;
  FaceTracker::shared().setPaused(true);
  bool muted = false;
  {
    std::lock_guard guard(lock_);
    muted = muted_.contains(id);
  }
  if (effects_) {
    // A muted moment, or one without a clip, still cuts off the sound of the moment it replaces.
    if (moment.clip && !muted) effects_->play(*moment.clip, 1.0f);
    else effects_->stop();
  }
  // The voice effect ends by itself after the moment's duration, counted from the media clock and
  // not from the time passed in.
  if (auto voice = voiceSettings(moment); voice && voice_) voice_->set(voice, MediaClock::now() + moment.duration);
  if (onFire) onFire(id);
  return true;
}

bool Engine::setHeld(const QString& id, bool on, const QString& holder, std::optional<double> seconds, double time) {
  const std::optional<Moment> found = lookup_ ? lookup_(id) : std::nullopt;
  if (!found || !found->hold) return false;
  const Moment& moment = *found;
  const QString stamp = stampText(moment, on);
  // Recorded even if the request turns out to change nothing, such as an off from a holder that is
  // not there.
  if (onRecord) {
    Event event;
    event.kind = QStringLiteral("hold");
    event.id = id;
    event.time = time;
    event.on = on;
    event.source = holder;
    event.seconds = seconds;
    event.stamp = stamp;
    onRecord(event);
  }
  bool changed = false;
  bool muted = false;
  {
    std::lock_guard guard(lock_);
    muted = muted_.contains(id);
    auto it = sustained_.find(id);
    if (!on) {
      if (it == sustained_.end() || !it->second.holders.contains(holder)) return false;
      Sustained& s = it->second;
      // Must be read before the holder is erased, because level() ramps up or down depending on
      // whether holders are left.
      const double l = level(s, time);
      s.holders.erase(holder);
      if (holder == QStringLiteral("süreli")) s.until.reset();
      // Only the last holder to leave starts the fall. Let go halfway up, at 0.5 with a release of
      // 0.5 s, the level reaches 0 after 0.25 s.
      if (s.holders.empty()) {
        s.from = l;
        s.edge = time;
        changed = true;
      }
    } else {
      const std::optional<QString> newStamp = stamp.isEmpty() ? std::nullopt : std::optional<QString>(stamp);
      if (it == sustained_.end()) {
        // The entry keeps its own copy of the moment, so stop() can end its sounds without another
        // lookup.
        it = sustained_.emplace(id, Sustained{moment, *moment.hold, time, {}, time, 0, std::nullopt, newStamp}).first;
        changed = true;
      } else if (it->second.holders.empty()) {
        Sustained& s = it->second;
        const double l = level(s, time);
        s.from = l;
        s.edge = time;
        // Held again while still fading, the moment rises from where it is and keeps its start and
        // stamp; only one that has faded out fully begins anew.
        if (l <= 0) {
          s.start = time;
          s.stamp = newStamp;
        }
        changed = true;
      }
      // A further holder joins without changing the level, so the call returns false and restarts
      // no sound. An untimed holder leaves an end time set earlier as it is.
      it->second.holders.insert(holder);
      if (seconds) it->second.until = time + *seconds;
    }
  }
  if (!changed || quiet_) return changed;
  // Muting blocks only the start. The off still goes through, so a moment muted while held does
  // not leave its bed running.
  if (effects_ && !moment.layers.empty() && !(on && muted))
    effects_->bed(moment.layers.front().id, moment.layers, on, moment.hold->attack, moment.hold->release);
  if (auto voice = voiceSettings(moment); voice && voice_) {
    // Has no end of its own and lasts until the last holder lets go.
    if (on) voice_->set(voice, std::numeric_limits<double>::infinity());
    else voice_->set(std::nullopt);
  }
  if (onHold) onHold(id, on);
  return true;
}

void Engine::releaseHolder(const QString& prefix, double time) {
  // Collected first and released after unlocking: setHeld takes lock_ and erases from the very
  // sets being walked here. The prefix "tuş:" covers each held key.
  std::vector<std::pair<QString, QString>> pairs;
  {
    std::lock_guard guard(lock_);
    for (const auto& [id, s] : sustained_)
      for (const QString& holder : s.holders)
        if (holder.startsWith(prefix)) pairs.emplace_back(id, holder);
  }
  for (const auto& [id, holder] : pairs) setHeld(id, false, holder, std::nullopt, time);
}

void Engine::stop(const QString& id) {
  std::optional<Sustained> removed;
  bool activeStopped = false;
  {
    std::lock_guard guard(lock_);
    if (auto it = sustained_.find(id); it != sustained_.end()) {
      // Moved out of the map because its layers and voice are still needed after the entry is gone
      // and the lock is free.
      removed = std::move(it->second);
      sustained_.erase(it);
    }
    if (active_ && active_->moment.id == id) {
      active_.reset();
      held_.reset();
      heldTall_.reset();
      activeStopped = true;
    }
    // The moment put aside by a newer one goes too, or a stopped moment would live on there.
    if (replaced_ && replaced_->a.moment.id == id) replaced_.reset();
  }
  if (quiet_) return;
  // Unlike letting go, stopping drops the picture state at once, so the bed fades over a short
  // 0.15 s whatever release the moment asks for.
  if (effects_ && removed && !removed->moment.layers.empty())
    effects_->bed(removed->moment.layers.front().id, removed->moment.layers, false, removed->hold.attack, 0.15);
  if (removed && onHold) onHold(id, false);
  if (activeStopped) {
    if (effects_) effects_->stop();
    FaceTracker::shared().setPaused(false);
  }
  if (voice_ && ((removed && removed->moment.voice) || activeStopped)) voice_->set(std::nullopt);
}

std::optional<QString> Engine::playingID() const {
  std::lock_guard guard(lock_);
  return active_ ? std::optional(active_->moment.id) : std::nullopt;
}

std::vector<QString> Engine::heldIDs() const {
  std::lock_guard guard(lock_);
  std::vector<QString> ids;
  // Moments whose holders have all left can still be in the map, so they are skipped here.
  for (const auto& [id, s] : sustained_)
    if (!s.holders.empty()) ids.push_back(id);
  return ids;  // the map keeps them sorted
}

void Engine::setKit(std::map<QString, std::vector<double>> sets, std::set<QString> muted,
                    std::map<QString, QJsonObject> texts) {
  std::lock_guard guard(lock_);
  sets_ = std::move(sets);
  muted_ = std::move(muted);
  texts_ = std::move(texts);
}

// Together with setConfig it carries the same five values out and back in; a value added to one
// belongs in the other as well.
Config Engine::config() const {
  std::lock_guard guard(lock_);
  Config c;
  c.stamps = stamps_;
  c.sets = sets_;
  c.muted.assign(muted_.begin(), muted_.end());
  c.stampY = stampY_;
  c.texts = texts_;
  return c;
}

void Engine::setConfig(const Config& config) {
  std::lock_guard guard(lock_);
  stamps_ = config.stamps;
  sets_ = config.sets;
  muted_ = std::set<QString>(config.muted.begin(), config.muted.end());
  stampY_ = config.stampY;
  texts_ = config.texts;
}

void Engine::setStampY(double y) {
  std::lock_guard guard(lock_);
  stampY_ = y;
}

void Engine::setStamps(std::map<QString, QString> stamps) {
  std::lock_guard guard(lock_);
  stamps_ = std::move(stamps);
}

void Engine::setAudioLevel(float level, double time) {
  audioLevel_.store(level);
  // The level is stored either way, but with autoShout off the running average stands still too.
  if (!autoShout.load()) return;
  bool shout = false;
  {
    std::lock_guard guard(lock_);
    shout = detectShout(level);
  }
  // Outside the lock, because trigger() takes it. The 8 s cooldown keeps a noisy stretch from
  // shaking the picture again and again.
  if (shout) trigger(QStringLiteral("shake"), false, time, 8);
}

bool Engine::detectShout(float level) {
  // Three loud frames in a row (about 0.1 s) over a slow running average,
  // once per burst and never over a fired moment that plays.
  bool shout = false;
  // Loud means above 0.8 and above 2.4 times the average: at an average of 0.35 the bar is 0.84.
  // In a steadily loud room the average climbs and ordinary loudness stops counting.
  if (level > 0.8f && level > 2.4f * avg_) {
    ++loud_;
    // Exactly three, so a burst reports once. One that reaches three while a moment is active is
    // used up, and a quieter frame must come before the next can count.
    shout = loud_ == 3 && !active_;
  } else {
    loud_ = 0;
  }
  // Moves 2% of the way to each frame after the comparison, so a frame is judged against the
  // average before it.
  avg_ += (level - avg_) * 0.02f;
  return shout;
}

QString Engine::statusLine() const {
  std::lock_guard guard(lock_);
  if (!active_) return QStringLiteral("-");
  QString line = active_->moment.title + QLatin1Char('@') + QString::number(active_->start, 'f', 2) +
                 QStringLiteral(" held:") + (held_ ? QStringLiteral("true") : QStringLiteral("false"));
  if (!sustained_.empty()) {
    QStringList parts;
    for (const auto& [id, s] : sustained_) {
      QStringList holders(s.holders.begin(), s.holders.end());
      parts << s.moment.title + QStringLiteral(" [") + holders.join(QLatin1Char(',')) + QStringLiteral("] edge ") +
                   QString::number(s.edge, 'f', 2) + QStringLiteral(" from ") + QString::number(s.from, 'f', 1);
    }
    // The map runs in id order while the parts begin with titles, so they are sorted again.
    parts.sort();
    line += QStringLiteral(" | ") + parts.join(QStringLiteral("; "));
  }
  return line;
}

std::optional<VoiceFX::Settings> Engine::voiceSettings(const Moment& moment) const {
  if (!moment.voice) return std::nullopt;
  const std::vector<float> values = settingValues(moment);
  const auto mods = MomentMods::make(moment.settings, values);
  if (!mods) return moment.voice;
  VoiceFX::Settings v = *moment.voice;
  // Settings scale the moment's own voice but stay within limits: a pitch of 8 doubled gives 12,
  // not 16.
  v.pitch = static_cast<float>(std::clamp(v.pitch * mods->pitch, -12.0, 12.0));
  v.robot = static_cast<float>(std::min(v.robot * mods->robot, 1.0));
  v.echo = static_cast<float>(std::min(v.echo * mods->echo, 1.0));
  return v;
}

std::vector<float> Engine::settingValues(const Moment& moment) const {
  if (moment.settings.empty()) return {};
  {
    // Locked only for the lookup; callers must not hold lock_ here. Stored values are used as they
    // are, and defaults are worked out only if the moment has none.
    std::lock_guard guard(lock_);
    const auto it = sets_.find(moment.id);
    if (it != sets_.end()) return std::vector<float>(it->second.begin(), it->second.end());
  }
  const KitSet defaults = KitSetting::shaderValues(moment.settings, QJsonObject());
  return std::vector<float>(defaults.begin(), defaults.end());
}

}  // namespace pellavo::MomentEngine
