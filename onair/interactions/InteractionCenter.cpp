/*
 * Starts and ends interaction runs, hands viewer events to their engines and, on a 500 ms timer,
 * carries out what the scripts asked for. Scripts work on the engines' own queues: events go there
 * as queued calls, and results come back when pump() takes a snapshot under the engine's lock. The
 * run list decides what the overlay draws, so starting or ending a run republishes the placed
 * engines into the exchange under its lock. The timer exists only while runs are listed.
 */
#include "onair/interactions/InteractionCenter.h"

#include "kits/interactions/InteractionLibrary.h"
#include "kits/interactions/PlaceStore.h"
#include "kits/library/ItemSettings.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "platform/MediaClock.h"
#include "support/LogLine.h"

#include <QThread>

#include <algorithm>

namespace pellavo::interaction {

namespace {

bool onMainThread(const QObject* object) { return QThread::currentThread() == object->thread(); }

}  // namespace

InteractionRun::InteractionRun(InteractionItem item, InteractionPlace place, bool simulated,
                               std::shared_ptr<InteractionEngine> engine, QObject* parent)
    : QObject(parent),
      id(QUuid::createUuid()),
      item(std::move(item)),
      simulated(simulated),
      started(QDateTime::currentDateTime()),
      engine_(std::move(engine)),
      place_(std::move(place)) {}

void InteractionRun::setPlace(const InteractionPlace& place) {
  if (place_ == place) return;
  place_ = place;
  emit changed();
}

// pump() passes on errors but not their absence, so the last one stays on the run after the script
// has recovered.
void InteractionRun::setError(const std::optional<QString>& error) {
  if (error_ == error) return;
  error_ = error;
  emit changed();
}

void InteractionRun::setAllowChat(bool on) {
  if (allowChat_ == on) return;
  allowChat_ = on;
  emit changed();
}

void InteractionRun::setAllowMoments(bool on) {
  if (allowMoments_ == on) return;
  allowMoments_ = on;
  emit changed();
}

void InteractionRun::setPlatformPollID(const std::optional<QString>& id) {
  if (platformPollID_ == id) return;
  platformPollID_ = id;
  emit changed();
}

void InteractionRun::sendSaid(const QStringList& lines, const std::function<void(const QString&)>& say) {
  for (const QString& line : lines) {
    // With three lines waiting and four arriving, two are queued and the other two are lost.
    if (sayQueue_.size() > 4) break;
    sayQueue_.append(line.left(300));
  }
  // Times over a minute old go before the count is taken. At one line per 2 s, twenty are out
  // after about 38 s, and the next waits until the first has aged past 60 s.
  const double now = MediaClock::now();
  saidAt_.erase(std::remove_if(saidAt_.begin(), saidAt_.end(), [now](double t) { return now - t > 60; }),
                saidAt_.end());
  if (sayQueue_.isEmpty() || saidAt_.size() >= 20) return;
  if (!saidAt_.empty() && now - saidAt_.back() < 2) return;
  saidAt_.push_back(now);
  const QString line = sayQueue_.takeFirst();
  if (say) say(line);
}

InteractionCenter::InteractionCenter(const InteractionLibrary& library, Services links, ItemSettings* settings,
                                     std::shared_ptr<SFX> effects, QObject* parent)
    : QObject(parent), library_(library), links_(std::move(links)), settings_(settings), effects_(std::move(effects)) {}

Defaults* InteractionCenter::defaults() const { return settings_ ? &settings_->defaults() : nullptr; }

InteractionCenter::~InteractionCenter() {
  // stop() leaves the script's teardown to the engine's queue. The runs are children of the centre
  // and are deleted, with their hold on the engines, by QObject's destructor after this body.
  for (Run* run : std::as_const(runs_)) run->engine().stop();
  // Engines let go outside the overlay lock: one that goes joins its queue,
  // whose view rendering may be waiting for that lock.
  std::vector<std::pair<InteractionPlace, std::shared_ptr<InteractionEngine>>> old;
  // Declared after `old`, so it is destroyed first and the lock is open again before `old` lets
  // its engines go.
  std::lock_guard guard(exchange_->lock);
  old.swap(exchange_->placed);
}

QVariantMap InteractionCenter::settingsValues(const InteractionItem& item, const ItemSettings* settings) {
  return InteractionItem::settingsValues(item.settings, settings ? settings->values(item.id) : QJsonObject());
}

// Gives null only when no script is found. A run whose script failed at once comes back with its
// error but unlisted; a 3D item boots later, so its failure arrives through pump().
InteractionRun* InteractionCenter::start(const InteractionItem& item, std::optional<QVariantMap> settings,
                                         bool simulated, std::optional<bool> chat, std::optional<bool> moments) {
  const std::optional<QString> source =
      links_.script ? links_.script(item.id) : library_.script(item.id);
  if (!source) return nullptr;
  const QVariantMap values = settings ? *settings : settingsValues(item, settings_);
  const InteractionPlace place = settings_ ? loadPlace(settings_->defaults(), item.id, item.place) : item.place;
  const QString recordKey = QStringLiteral("ix:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  InteractionEngine::Parts parts = InteractionEngine::Parts::standard(effects_);
  parts.onAir = onAir_;
  parts.exchange = exchange_;
  if (settings_) parts.itemSettings = settings_->hold();
  parts.library = &library_;
  auto engine = InteractionEngine::create(item, *source, values, simulated, recordKey, place, false, std::move(parts));
  auto* run = new InteractionRun(item, place, simulated, engine, this);
  // An absent `chat` is not equal to false and falls through to the permissions. True does so too,
  // so it cannot grant what the item was not permitted.
  run->allowChat_ = chat == false ? false : item.permissions.contains(QStringLiteral("chat"));
  run->allowMoments_ = moments == false ? false : item.permissions.contains(QStringLiteral("moments"));
  if (const auto& error = engine->startError()) {
    run->error_ = error;
    logLine(QStringLiteral("[etkileşim] ") + item.id + QStringLiteral(" başlatılamadı: ") + *error);
    engine->stop();
    // Never listed: the caller reads the error now, nothing keeps the run later.
    run->deleteLater();
    return run;
  }
  runs_.append(run);
  emit runsChanged();
  publishPlaces();
  logLine(QStringLiteral("[etkileşim] başladı: ") + item.id + (simulated ? QStringLiteral(" (sahte sohbet)") : QString()));
  if (!timer_) {
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &InteractionCenter::pump);
    timer_->start();
  }
  return run;
}

void InteractionCenter::end(Run* run) {
  if (!run) return;
  Q_ASSERT(onMainThread(this));
  endPlatformPoll(run);
  run->engine().stop();
  const bool listed = runs_.removeAll(run) > 0;
  if (listed) emit runsChanged();
  publishPlaces();
  publishValues();
  logLine(QStringLiteral("[etkileşim] bitti: ") + run->item.id);
  if (runs_.isEmpty() && timer_) {
    timer_->stop();
    // pump() calls end() from this timer's own signal, so the timer may not be deleted on the
    // spot.
    timer_->deleteLater();
    timer_ = nullptr;
  }
  // Views may still hold the run for the rest of this event.
  if (run->parent() == this) run->deleteLater();
}

void InteractionCenter::endAll() {
  // end() removes from runs_, so the loop walks a copy.
  const QList<Run*> runs = runs_;
  for (Run* run : runs) {
    end(run);
    delete run;  // its engine's queue is joined here, not after the event loop has gone
  }
}

InteractionRun* InteractionCenter::restart(Run* run) {
  if (!run) return nullptr;
  const InteractionItem item = run->item;
  const bool simulated = run->simulated, chat = run->allowChat(), moments = run->allowMoments();
  end(run);
  // No settings are passed, so the stored values and place are read afresh and edits made since
  // the last start take effect now. The two switches carry over, so chat turned off stays off.
  return start(item, std::nullopt, simulated, chat, moments);
}

void InteractionCenter::receive(const ChatMessage& message) {
  if (runs_.isEmpty() && !(links_.threeRunning && links_.threeRunning())) return;
  if (const auto event = ViewerEvent::from(message)) deliver(*event);
}

void InteractionCenter::deliver(const ViewerEvent& event) {
  if (links_.threeReceive) links_.threeReceive(event);
  for (Run* run : std::as_const(runs_)) {
    if (run->simulated) continue;
    // A weak reference, so events still waiting in the queue do not keep an ended engine alive.
    std::weak_ptr<InteractionEngine> weak = run->engineRef();
    run->engine().queue().async([weak, event] {
      if (auto engine = weak.lock()) engine->receive(event);
    });
  }
}

void InteractionCenter::publishPlaces() {
  std::vector<std::pair<InteractionPlace, std::shared_ptr<InteractionEngine>>> list;
  for (Run* run : std::as_const(runs_)) list.emplace_back(run->place(), run->engineRef());
  {
    std::lock_guard guard(exchange_->lock);
    list.swap(exchange_->placed);
  }
  // The previous list goes here, outside the lock (see the destructor).
}

// Writes leaves under dotted keys, with list places counted from 1: under key K, a list `top` of
// "x" and 7 gives K.top.1 = "x" and K.top.2 = 7. The data map is depth 0, so K.a.b.c is written
// and K.a.b.c.d dropped. Past 60 map entries or 30 list entries the rest is left out, as are nulls
// and other types.
void InteractionCenter::flattenValue(const QVariant& value, const QString& key, int depth, DataValues& out) {
  if (depth > 3) return;
  switch (value.typeId()) {
    case QMetaType::Bool: out.insert(key, value.toBool()); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: out.insert(key, value.toDouble()); return;
    case QMetaType::QString: out.insert(key, value.toString().left(200)); return;
    case QMetaType::QVariantMap: {
      const QVariantMap map = value.toMap();
      int n = 0;
      for (auto it = map.constBegin(); it != map.constEnd() && n < 60; ++it, ++n)
        flattenValue(it.value(), key + QLatin1Char('.') + it.key(), depth + 1, out);
      return;
    }
    case QMetaType::QVariantList: {
      const QVariantList list = value.toList();
      for (qsizetype i = 0; i < list.size() && i < 30; ++i)
        flattenValue(list[i], key + QLatin1Char('.') + QString::number(i + 1), depth + 1, out);
      return;
    }
    default: return;
  }
}

void InteractionCenter::publishValues() {
  DataValues values;
  for (Run* run : std::as_const(runs_)) {
    const QString key = InteractionItem::dataKey(run->item.id);
    QVariantMap data = run->data();
    // Only top-level names are tested for the underscore; erase() returns the next position, so
    // the loop steps on only when it keeps an entry.
    for (auto it = data.begin(); it != data.end();)
      it = it.key().startsWith(QLatin1Char('_')) ? data.erase(it) : std::next(it);
    flattenValue(data, key, 0, values);
  }
  values_ = values;
  if (links_.values) links_.values(values);
}

void InteractionCenter::pump() {
  onAir_->store(links_.onAir && links_.onAir());
  // Slots on the signals below and end() can change runs_ or delete runs while the loop goes on,
  // so it walks guarded copies.
  const QList<QPointer<Run>> runs = [this] {
    QList<QPointer<Run>> list;
    for (Run* r : std::as_const(runs_)) list.append(r);
    return list;
  }();
  for (const QPointer<Run>& guarded : runs) {
    Run* run = guarded.data();
    // An ended run lives on until its deferred deletion, so a live pointer alone does not prove it
    // is still running.
    if (!run || !runs_.contains(run)) continue;
    InteractionEngine::OutputSnapshot out;
    {
      // take() needs the engine's lock. It is released before the signals and links below, which
      // may call back into the engine.
      std::lock_guard guard(run->engine().lock());
      out = run->engine().take();
    }
    bool changed = false;
    if (out.participants != run->participants_) {
      run->participants_ = out.participants;
      changed = true;
    }
    if (out.events != run->events_) {
      run->events_ = out.events;
      changed = true;
    }
    if (out.data != run->data_) {
      run->data_ = out.data;
      changed = true;
    }
    if (changed) emit run->changed();
    if (out.error && out.error != run->error()) run->setError(out.error);
    if (run->allowChat() && !run->simulated) run->sendSaid(out.say, links_.say);
    for (const QString& moment : std::as_const(out.moments))
      if (run->allowMoments() && links_.fireMoment) links_.fireMoment(moment);
    if (run->item.permissions.contains(QStringLiteral("polls")) && !run->simulated) pumpPolls(run, out);
    // Last, so that the final lines, moments and polls of a script that ends itself are handled
    // first.
    if (out.ended) end(run);
  }
  publishValues();
}

}  // namespace pellavo::interaction
