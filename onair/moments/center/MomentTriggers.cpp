/*
 * Ties stream events (follows, subscriptions, tips and the like) to moment ids and starts the tied
 * moment when a chat message of that kind comes in. The ties and the minimum gap between two
 * starts are read from the settings on construction, and each later change is saved and then
 * signalled if it differs. A message passes from its kind to an event, from there to a stored id
 * and to a moment looked up through the links, and last through the gap check. Ids are resolved
 * only on use, so a tie may outlive its moment.
 */
#include "onair/moments/center/MomentTriggers.h"

#include "onair/moments/center/MomentCenter.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonObject>
#include <QUuid>

#include <cmath>

namespace pellavo {

const std::array<StreamEvent, 6>& allStreamEvents() {
  // streamEventFromRaw and unbind walk this list, so an event left out of it would be dropped when
  // the settings load and would keep its tie on unbind.
  static const std::array<StreamEvent, 6> all{StreamEvent::follow, StreamEvent::subscription, StreamEvent::gift,
                                              StreamEvent::member, StreamEvent::superchat, StreamEvent::tip};
  return all;
}

// These strings are the keys of the saved map; after a rename, the constructor would no longer
// recognise ties saved under the old one.
QString streamEventRaw(StreamEvent event) {
  switch (event) {
    case StreamEvent::follow: return QStringLiteral("follow");
    case StreamEvent::subscription: return QStringLiteral("subscription");
    case StreamEvent::gift: return QStringLiteral("gift");
    case StreamEvent::member: return QStringLiteral("member");
    case StreamEvent::superchat: return QStringLiteral("superchat");
    case StreamEvent::tip: return QStringLiteral("tip");
  }
  return {};
}

std::optional<StreamEvent> streamEventFromRaw(const QString& raw) {
  for (StreamEvent e : allStreamEvents())
    if (streamEventRaw(e) == raw) return e;
  return std::nullopt;
}

QString streamEventTitle(StreamEvent event) {
  switch (event) {
    case StreamEvent::follow: return localized("Yeni takipçi");
    case StreamEvent::subscription: return localized("Yeni abone");
    case StreamEvent::gift: return localized("Hediye abonelik");
    case StreamEvent::member: return localized("Yeni üye");
    case StreamEvent::superchat: return localized("Süper Sohbet");
    case StreamEvent::tip: return localized("Bağış");
  }
  return {};
}

QString streamEventDetail(StreamEvent event) {
  switch (event) {
    case StreamEvent::follow: return localized("Twitch, Kick ve X'te takip; YouTube'da yeni abone.");
    case StreamEvent::subscription: return localized("Twitch ve Kick'te abonelik ya da yenileme.");
    case StreamEvent::gift: return localized("Biri başkalarına abonelik hediye edince.");
    case StreamEvent::member: return localized("YouTube'da kanala katılan üye.");
    case StreamEvent::superchat: return localized("YouTube'da Süper Sohbet ya da Süper Çıkartma.");
    case StreamEvent::tip: return localized("Kick'te KICKs gibi bağışlar.");
  }
  return {};
}

// One overload per message kind and no catch-all, so a new kind needs its own decision here.
// Ordinary chat text gives nullopt, which makes fire return at once.
std::optional<StreamEvent> streamEventOf(const ChatMessage::Kind& kind) {
  struct {
    std::optional<StreamEvent> operator()(const ChatMessage::Message&) const { return std::nullopt; }
    std::optional<StreamEvent> operator()(const ChatMessage::Follow&) const { return StreamEvent::follow; }
    std::optional<StreamEvent> operator()(const ChatMessage::SuperChat&) const { return StreamEvent::superchat; }
    std::optional<StreamEvent> operator()(const ChatMessage::Member&) const { return StreamEvent::member; }
    std::optional<StreamEvent> operator()(const ChatMessage::Subscription&) const { return StreamEvent::subscription; }
    std::optional<StreamEvent> operator()(const ChatMessage::Gift&) const { return StreamEvent::gift; }
    std::optional<StreamEvent> operator()(const ChatMessage::Tip&) const { return StreamEvent::tip; }
  } visit;
  return std::visit(visit, kind);
}

MomentTriggers::MomentTriggers(Defaults& defaults, Services links, QObject* parent)
    : QObject(parent), defaults_(defaults), links_(std::move(links)) {
  // The gap must be in place before setMap, which saves gap and map together. Construction
  // therefore already writes the settings back, with the default gap if none was stored and
  // without entries whose key is unknown or whose value is no string.
  const QJsonObject stored = readSetting(defaults_, keys::momentsTriggers);
  const QJsonValue gap = stored.value(QStringLiteral("gap"));
  gap_ = gap.isDouble() ? gap.toDouble() : kDefaultGap;
  std::map<StreamEvent, QString> loaded;
  const QJsonObject map = stored.value(QStringLiteral("map")).toObject();
  for (auto it = map.begin(); it != map.end(); ++it)
    if (const auto event = streamEventFromRaw(it.key()); event && it.value().isString())
      loaded[*event] = it.value().toString();
  setMap(std::move(loaded));
}

void MomentTriggers::setMap(std::map<StreamEvent, QString> map) {
  // Compared before the move, since map is not usable for it afterwards. An equal map is still
  // saved but raises no signal.
  const bool differs = map != map_;
  map_ = std::move(map);
  save();
  if (differs) emit changed();
}

void MomentTriggers::setGap(double seconds) {
  const bool differs = seconds != gap_;
  gap_ = seconds;
  save();
  if (differs) emit changed();
}

void MomentTriggers::assign(StreamEvent event, const std::optional<QString>& id) {
  auto next = map_;
  // A missing id and an empty one both clear the event.
  if (id && !id->isEmpty()) next[event] = *id;
  else next.erase(event);
  setMap(std::move(next));
}

std::vector<StreamEvent> MomentTriggers::bindKit(const QString& id, const std::vector<StreamEvent>& events) {
  std::vector<StreamEvent> bound;
  for (StreamEvent event : events) {
    const auto it = map_.find(event);
    // An event whose moment still exists keeps it; one without a tie, or tied to a moment that can
    // no longer be found, goes to the new id. With follow tied to an existing moment and tip to a
    // removed one, asking for both returns only tip.
    if (it != map_.end() && links_.moment && links_.moment(it->second)) continue;
    auto next = map_;
    next[event] = id;
    setMap(std::move(next));
    bound.push_back(event);
  }
  return bound;
}

std::vector<StreamEvent> MomentTriggers::bindKit(const QString& id, const QStringList& rawEvents) {
  std::vector<StreamEvent> events;
  // Unknown event names are skipped, the rest still bound.
  for (const QString& raw : rawEvents)
    if (const auto e = streamEventFromRaw(raw)) events.push_back(*e);
  return bindKit(id, events);
}

void MomentTriggers::unbind(const QString& id) {
  // Walks the fixed event list rather than map_, because setMap replaces map_ inside the loop and
  // would invalidate an iterator over it.
  for (StreamEvent event : allStreamEvents()) {
    const auto it = map_.find(event);
    if (it == map_.end() || it->second != id) continue;
    auto next = map_;
    next.erase(event);
    setMap(std::move(next));
  }
}

std::optional<Moment> MomentTriggers::momentFor(StreamEvent event) const {
  const auto it = map_.find(event);
  if (it == map_.end() || !links_.moment) return std::nullopt;
  return links_.moment(it->second);
}

void MomentTriggers::fire(const ChatMessage& message) {
  const auto event = streamEventOf(message.kind);
  if (!event) return;
  const auto moment = momentFor(*event);
  // Events without a moment leave here, before the gap is touched, so they don't delay the next
  // one that has a moment.
  if (!moment) return;
  const double now = MediaClock::now();
  const double elapsed = now - lastFired_;
  const QString raw = streamEventRaw(*event);
  // One gap is shared by all events, and what arrives too early is dropped, not queued. It doesn't
  // restart the wait either: with a gap of 15 and a start at 100, an event at 110 is skipped and
  // one at 115 plays.
  if (elapsed >= gap_) {
    lastFired_ = now;
    logLine(QStringLiteral("[an] olay ") + raw + QString::fromUtf8(" → ") + moment->title);
    if (links_.fire) links_.fire(moment->id);
    return;
  }
  // Whole seconds, the fraction cut off (14.9 s reads 14).
  logLine(QStringLiteral("[an] olay ") + raw + QStringLiteral(": ") + moment->title +
          QString::fromUtf8(" çalmadı (son tetiklemeden ") + QString::number(static_cast<long long>(std::trunc(elapsed))) +
          QString::fromUtf8(" sn geçti, en az ara ") + QString::number(static_cast<long long>(std::trunc(gap_))) +
          QStringLiteral(" sn)"));
}

void MomentTriggers::test(StreamEvent event) {
  // Puts the last start so far back that no ordinary gap can hold the test up.
  lastFired_ = -1000000000;
  ChatMessage m;
  m.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  m.author = localized("deneme_izleyici");
  m.time = QDateTime::currentDateTime();
  // Kick is the default; member and superchat switch to YouTube below, in line with
  // streamEventDetail.
  m.platform = Platform::kick;
  switch (event) {
    case StreamEvent::follow: m.kind = ChatMessage::Follow{}; break;
    case StreamEvent::subscription: m.kind = ChatMessage::Subscription{QString()}; break;
    case StreamEvent::gift: m.kind = ChatMessage::Gift{localized("5 abonelik hediye etti")}; break;
    case StreamEvent::member:
      m.platform = Platform::youtube;
      m.kind = ChatMessage::Member{localized("Yeni üye")};
      break;
    case StreamEvent::superchat:
      m.platform = Platform::youtube;
      m.kind = ChatMessage::SuperChat{QString::fromUtf8("₺50,00")};
      break;
    case StreamEvent::tip: m.kind = ChatMessage::Tip{QStringLiteral("100 KICKs")}; break;
  }
  // With automatic alerts on, only the card is pushed and fire isn't called from here; otherwise
  // the message takes the same path as a real one, gap check included.
  if (links_.autoAlerts && links_.autoAlerts()) {
    if (links_.pushAlert) links_.pushAlert(m);
  } else {
    fire(m);
  }
}

void MomentTriggers::save() {
  // A transient run changes the ties and the gap in memory only.
  if (transient) return;
  QJsonObject map;
  for (const auto& [event, id] : map_) map.insert(streamEventRaw(event), id);
  (void)writeSetting(defaults_, keys::momentsTriggers, QJsonObject{{QStringLiteral("gap"), gap_}, {QStringLiteral("map"), map}});
}

}  // namespace pellavo
