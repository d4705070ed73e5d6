#include "onair/moments/center/MomentCenter.h"

#include "onair/moments/center/MomentPhrases.h"
#include "onair/moments/center/MomentTriggers.h"
#include "kits/shader/KitShader.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonObject>
#include <QKeySequence>
#include <QMetaObject>

namespace pellavo {

QString MomentCenter::stampPlaceRaw(StampPlace place) {
  switch (place) {
    case StampPlace::top: return QStringLiteral("top");
    case StampPlace::middle: return QStringLiteral("middle");
    case StampPlace::bottom: return QStringLiteral("bottom");
  }
  return {};
}

QString MomentCenter::stampPlaceLabel(StampPlace place) {
  switch (place) {
    case StampPlace::top: return localized("Üst");
    case StampPlace::middle: return localized("Orta");
    case StampPlace::bottom: return localized("Alt");
  }
  return {};
}

double MomentCenter::stampPlaceY(StampPlace place) {
  switch (place) {
    case StampPlace::top: return 0.83;
    case StampPlace::middle: return 0.5;
    case StampPlace::bottom: return 0.17;
  }
  return 0.17;
}

MomentCenter::MomentCenter(Services links, QObject* parent) : QObject(parent), links_(std::move(links)) {
  firedAt_ = QDateTime::fromMSecsSinceEpoch(0);
  load();
  if (links_.library) {
    // Library changes may come from any thread: the work happens here.
    links_.library->setOnChange([this] {
      QMetaObject::invokeMethod(this, [this] {
        raiseRevision();
        armFrameHistory();
        applyItemSettings();
      }, Qt::QueuedConnection);
    });
  }
}

MomentCenter::~MomentCenter() {
  if (links_.library) links_.library->setOnChange({});
  if (links_.engine) {
    links_.engine->onFire = nullptr;
    links_.engine->onHold = nullptr;
  }
}

void MomentCenter::load() {
  const QJsonObject stored =
      links_.defaults ? readSetting(*links_.defaults, keys::moments) : QJsonObject();
  const auto flag = [&](const char* key, bool fallback) {
    const QJsonValue v = stored.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : fallback;
  };
  voice_ = flag("voice", false);
  autoShout_ = flag("autoShout", false);
  hearLocally_ = flag("hearLocally", true);
  const QJsonValue volume = stored.value(QStringLiteral("volume"));
  volume_ = volume.isDouble() ? volume.toDouble() : 0.8;
  const QString place = stored.value(QStringLiteral("stampPlace")).toString();
  stampPlace_ = place == QStringLiteral("top")      ? StampPlace::top
                : place == QStringLiteral("middle") ? StampPlace::middle
                                                    : StampPlace::bottom;
  custom_.clear();
  const QJsonValue customValue = stored.value(QStringLiteral("custom"));
  if (customValue.isObject()) {
    const QJsonObject all = customValue.toObject();
    bool wellTyped = true;
    for (auto it = all.begin(); it != all.end(); ++it) wellTyped = wellTyped && it.value().isObject();
    for (auto it = all.begin(); wellTyped && it != all.end(); ++it) {
      if (!links_.library || !links_.library->moment(it.key())) continue;
      const QJsonObject inner = it.value().toObject();
      Custom c;
      if (inner.value(QStringLiteral("phrase")).isString()) c.phrase = inner.value(QStringLiteral("phrase")).toString();
      if (inner.value(QStringLiteral("stamp")).isString()) c.stamp = inner.value(QStringLiteral("stamp")).toString();
      custom_[it.key()] = c;
    }
  }
  // Older settings kept the freeze moment's caption on its own.
  const QJsonValue legacy = stored.value(QStringLiteral("freezeText"));
  const QString freeze = QStringLiteral("freeze");
  const bool hasStamp = custom_.contains(freeze) && custom_[freeze].stamp;
  if (!hasStamp && legacy.isString()) {
    const auto moment = links_.library ? links_.library->moment(freeze) : std::nullopt;
    if (!(moment && moment->stamp == legacy.toString())) custom_[freeze].stamp = legacy.toString();
  }
}

void MomentCenter::save() {
  if (transient || !links_.defaults) return;
  QJsonObject custom;
  for (const auto& [id, c] : custom_) {
    QJsonObject inner;
    if (c.phrase) inner.insert(QStringLiteral("phrase"), *c.phrase);
    if (c.stamp) inner.insert(QStringLiteral("stamp"), *c.stamp);
    custom.insert(id, inner);
  }
  (void)writeSetting(*links_.defaults, keys::moments, QJsonObject{{QStringLiteral("voice"), voice_},
                                                                     {QStringLiteral("autoShout"), autoShout_},
                                                                     {QStringLiteral("volume"), volume_},
                                                                     {QStringLiteral("hearLocally"), hearLocally_},
                                                                     {QStringLiteral("stampPlace"), stampPlaceRaw(stampPlace_)},
                                                                     {QStringLiteral("custom"), custom}});
}

void MomentCenter::setVoice(bool on) {
  voice_ = on;
  save();
  if (links_.triggerListening) links_.triggerListening(voice_);
  emit settingsChanged();
}

void MomentCenter::setAutoShout(bool on) {
  autoShout_ = on;
  save();
  if (links_.engine) links_.engine->autoShout = autoShout_;
  emit settingsChanged();
}

void MomentCenter::setVolume(double volume) {
  volume_ = volume;
  save();
  if (links_.effectVolume) links_.effectVolume(static_cast<float>(volume_));
  emit settingsChanged();
}

void MomentCenter::setHearLocally(bool on) {
  hearLocally_ = on;
  save();
  applyLocalPlayback();
  emit settingsChanged();
}

void MomentCenter::setStampPlace(StampPlace place) {
  stampPlace_ = place;
  save();
  if (links_.engine) links_.engine->setStampY(stampPlaceY(stampPlace_));
  emit settingsChanged();
}

void MomentCenter::setCustom(std::map<QString, Custom> custom) {
  custom_ = std::move(custom);
  save();
  applyStamps();
  emit settingsChanged();
}

void MomentCenter::raiseRevision() {
  ++revision_;
  emit revisionChanged();
}

void MomentCenter::applyStamps() {
  std::map<QString, QString> stamps;
  for (const auto& [id, c] : custom_)
    if (c.stamp) stamps[id] = *c.stamp;
  if (links_.engine) links_.engine->setStamps(std::move(stamps));
}

void MomentCenter::applyLocalPlayback() {
  // With a monitor output the host already hears effects there.
  const bool monitor = links_.monitorChosen && links_.monitorChosen();
  if (links_.playLocally) links_.playLocally(hearLocally_ && !monitor);
}

void MomentCenter::start() {
  if (started_) return;
  started_ = true;
  MomentEngine::Engine* engine = links_.engine;
  if (engine) engine->autoShout = autoShout_;
  armFrameHistory();
  applyItemSettings();
  if (engine) engine->setStampY(stampPlaceY(stampPlace_));
  applyStamps();
  if (engine) {
    engine->onFire = [this](const QString& id) {
      QMetaObject::invokeMethod(this, [this, id] { onFired(id); }, Qt::QueuedConnection);
    };
    engine->onHold = [this](const QString& id, bool on) {
      QMetaObject::invokeMethod(this, [this, id, on] { onHeld(id, on); }, Qt::QueuedConnection);
    };
  }
  if (links_.alertShown) {
    links_.alertShown([this](const ChatMessage& message) {
      QMetaObject::invokeMethod(this, [this, message] {
        if (links_.triggers) {
          if (MomentTriggers* t = links_.triggers()) t->fire(message);
        }
      }, Qt::QueuedConnection);
    });
  }
  installKeyMonitor();
  if (links_.effectVolume) links_.effectVolume(static_cast<float>(volume_));
  applyLocalPlayback();
  if (links_.triggerListening) links_.triggerListening(voice_);
}

void MomentCenter::onFired(const QString& id) {
  lastFired_ = id;
  firedAt_ = QDateTime::currentDateTime();
  emit firedChanged();
}

void MomentCenter::onHeld(const QString& id, bool on) {
  const bool changed = on ? held_.insert(id).second : held_.erase(id) > 0;
  if (changed) emit heldChanged();
}

void MomentCenter::fire(const QString& id) {
  applyLocalPlayback();
  const bool repeat = currentRepeat_;
  const bool started = links_.engine && links_.engine->trigger(id, repeat, MediaClock::now(), 0);
  if (!repeat || started) {
    skipped_ = 0;
    return;
  }
  if (skipped_++ == 0)
    logLine(QStringLiteral("[an] ") + id + QString::fromUtf8(": tuş basılı, çalarken gelen tekrarlar yok sayılıyor"));
}

void MomentCenter::hold(const QString& id, bool on, const QString& holder) {
  if (on) applyLocalPlayback();
  if (!links_.engine || !links_.engine->setHeld(id, on, holder, std::nullopt, MediaClock::now())) return;
  const qsizetype colon = holder.indexOf(QLatin1Char(':'));
  logLine(QStringLiteral("[an] ") + id + QStringLiteral(": ") +
          (on ? QString::fromUtf8("basılı") : QString::fromUtf8("bırakıldı")) + QStringLiteral(" (") +
          (colon < 0 ? holder : holder.left(colon)) + QStringLiteral(")"));
}

void MomentCenter::forgetKeysOf(const QString& id) {
  for (auto it = keys_.begin(); it != keys_.end();) it = it->second == id ? keys_.erase(it) : std::next(it);
}

void MomentCenter::remove(const QString& id) {
  if (links_.engine) links_.engine->stop(id);
  forgetKeysOf(id);
  if (held_.erase(id) > 0) emit heldChanged();
  std::optional<MomentLibrary::Entry> removed;
  if (links_.library) {
    auto [entry, mustSave] = links_.library->remove(id);
    removed = entry;
    if (mustSave) links_.library->save();
    links_.library->onChange();
  }
  if (!removed) return;
  if (custom_.contains(id)) {
    auto next = custom_;
    next.erase(id);
    setCustom(std::move(next));
  }
  if (links_.triggers) {
    if (MomentTriggers* t = links_.triggers()) t->unbind(id);
  }
  if (links_.sweepUnused) links_.sweepUnused(*removed);
  logLine(QString::fromUtf8("[an] kaldırıldı: ") + id);
}

void MomentCenter::setHidden(const QString& id, bool hidden) {
  if (hidden) {
    if (links_.engine) links_.engine->stop(id);
    forgetKeysOf(id);
  }
  if (links_.library && links_.library->setHidden(id, hidden)) {
    links_.library->save();
    links_.library->onChange();
  }
}

QString MomentCenter::phrase(const QString& id) const {
  if (const auto it = custom_.find(id); it != custom_.end() && it->second.phrase) return *it->second.phrase;
  const auto moment = links_.library ? links_.library->moment(id) : std::nullopt;
  return moment ? moment->phrase : QString();
}

QString MomentCenter::stamp(const QString& id) const {
  if (const auto it = custom_.find(id); it != custom_.end() && it->second.stamp) return *it->second.stamp;
  const auto moment = links_.library ? links_.library->moment(id) : std::nullopt;
  return moment && moment->stamp ? *moment->stamp : QString();
}

void MomentCenter::storeCustom(const QString& id, const std::optional<Custom>& entry) {
  const auto it = custom_.find(id);
  const std::optional<Custom> current = it == custom_.end() ? std::nullopt : std::optional<Custom>(it->second);
  if (current == entry) return;
  auto next = custom_;
  if (entry) next[id] = *entry;
  else next.erase(id);
  setCustom(std::move(next));
}

void MomentCenter::setPhrase(const QString& id, const QString& text, const Moment& moment) {
  Custom entry;
  if (const auto it = custom_.find(id); it != custom_.end()) entry.stamp = it->second.stamp;
  entry.phrase = text == moment.phrase ? std::nullopt : std::optional<QString>(text);
  storeCustom(id, entry.phrase || entry.stamp ? std::optional<Custom>(entry) : std::nullopt);
}

void MomentCenter::setStamp(const QString& id, const QString& text, const Moment& moment) {
  Custom entry;
  if (const auto it = custom_.find(id); it != custom_.end()) entry.phrase = it->second.phrase;
  entry.stamp = text == moment.stamp.value_or(QString()) ? std::nullopt : std::optional<QString>(text);
  storeCustom(id, entry.phrase || entry.stamp ? std::optional<Custom>(entry) : std::nullopt);
}

void MomentCenter::resetCustom(const QString& id) {
  auto next = custom_;
  next.erase(id);
  setCustom(std::move(next));
}

std::optional<QString> MomentCenter::phraseConflict(const QString& id) const {
  const QStringList mine = phraseAlternatives(phrase(id));
  if (mine.isEmpty()) return std::nullopt;
  for (const Moment& m : visibleMoments()) {
    if (m.id == id) return std::nullopt;
    const QStringList theirs = phraseAlternatives(phrase(m.id));
    for (const QString& a : theirs)
      if (mine.contains(a)) return m.title;
  }
  return std::nullopt;
}

std::vector<Moment> MomentCenter::visibleMoments() const {
  return links_.library ? links_.library->visibleMoments() : std::vector<Moment>{};
}

std::vector<Moment> MomentCenter::allMoments() const {
  return links_.library ? links_.library->allMoments() : std::vector<Moment>{};
}

std::optional<Moment> MomentCenter::moment(const QString& id) const {
  return links_.library ? links_.library->moment(id) : std::nullopt;
}

std::vector<Moment> MomentCenter::fireMoments() const {
  std::vector<Moment> out;
  for (Moment& m : visibleMoments())
    if (!m.hold) out.push_back(std::move(m));
  return out;
}

std::vector<Moment> MomentCenter::holdMoments() const {
  std::vector<Moment> out;
  for (Moment& m : visibleMoments())
    if (m.hold) out.push_back(std::move(m));
  return out;
}

std::optional<QString> MomentCenter::shortcutLabel(const QString& id) const {
  const std::vector<Moment> visible = visibleMoments();
  const auto it = std::find_if(visible.begin(), visible.end(), [&](const Moment& m) { return m.id == id; });
  if (it == visible.end()) return std::nullopt;
  if (!it->hold) {
    int position = 0;
    for (const Moment& m : visible) {
      if (m.hold) continue;
      ++position;
      if (m.id == id) break;
    }
    if (position > 9) return std::nullopt;
    return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(Qt::Key_0 + position))).toString(QKeySequence::NativeText);
  }
  if (!it->hold->key) return std::nullopt;
  const QChar upper = it->hold->key->toUpper();
  return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(upper.unicode()))).toString(QKeySequence::NativeText);
}

namespace {

// A stored "#sound" whose truth is false turns the moment's sound off; a
// missing value or one of another kind leaves it on.
bool soundOff(const QJsonObject& values) {
  const QJsonValue sound = values.value(QStringLiteral("#sound"));
  if (sound.isBool()) return !sound.toBool();
  return sound.isDouble() && sound.toDouble() == 0;
}

std::vector<double> settingVector(const Moment& m, const QJsonObject& values) {
  const KitSet set = KitSetting::shaderValues(m.settings, values);
  return std::vector<double>(set.begin(), set.end());
}

}  // namespace

void MomentCenter::applyItemSettings() {
  if (!links_.library || !links_.engine) return;
  std::map<QString, std::vector<double>> sets;
  std::set<QString> muted;
  std::map<QString, QJsonObject> texts;
  for (const Moment& m : links_.library->allMoments()) {
    const QJsonObject values = links_.itemValues ? links_.itemValues(m.id) : QJsonObject();
    if (!m.settings.empty()) sets[m.id] = settingVector(m, values);
    if (const auto text = KitSetting::textValue(m.settings, values)) texts[m.id] = toJson(*text);
    if (soundOff(values)) muted.insert(m.id);
  }
  links_.engine->setKit(std::move(sets), std::move(muted), std::move(texts));
}

MomentEngine::Config MomentCenter::liveConfig() const {
  MomentEngine::Config config = links_.engine ? links_.engine->config() : MomentEngine::Config{};
  if (!links_.library) return config;
  // The settings as stored now, also where the engine has not been given them yet.
  std::vector<QString> muted;
  for (const Moment& m : links_.library->allMoments()) {
    const QJsonObject values = links_.itemValues ? links_.itemValues(m.id) : QJsonObject();
    if (!m.settings.empty()) config.sets[m.id] = settingVector(m, values);
    if (soundOff(values)) muted.push_back(m.id);
  }
  config.muted = std::move(muted);
  return config;
}

void MomentCenter::armFrameHistory() {
  if (!links_.armFrameHistory || !links_.library) return;
  bool needsPast = false;
  for (const Moment& m : links_.library->allMoments()) needsPast = needsPast || (m.shader && m.shader->needsPast());
  links_.armFrameHistory(needsPast);
}

}  // namespace pellavo
