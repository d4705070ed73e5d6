/*
 * Merges the chat of four platforms into one list and passes each new message on to the feed and
 * the service callbacks. Connect functions build a reader, attach its callbacks and start it; stop
 * functions drop the reader and its status entry. Twitch, X and Kick callbacks are queued onto the
 * hub's thread through later, while YouTube readers call straight in. Their messages all end up in
 * post, which filters repeats before anything else sees them, and deletions go through remove, so
 * list, highlight and feed stay in step.
 */
#include "chat/hub/ChatHub.h"

#include "chat/hub/ChatFeed.h"
#include "chat/readers/ChatImageUrl.h"
#include "chat/readers/KickRealtime.h"
#include "chat/readers/YouTubeChatReader.h"
#include "platforms/feeds/TwitchEventSub.h"
#include "platforms/feeds/XActivity.h"
#include "platforms/webapi/PlatformEndpoints.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// Limits for spotting an owner's message sent to both YouTube chats: the newest 40 list entries,
// less than 15 seconds apart.
constexpr int kEchoLookBack = 40;
constexpr double kEchoSeconds = 15;

QString connecting() { return localized("Bağlanıyor…"); }

// White space other than line breaks, from both ends.
QString trimSpaces(const QString& text) {
  // A line break stops the trimming on its side, so spaces behind it stay too. Text made only of
  // spaces comes out empty.
  auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
  qsizetype from = 0, to = text.size();
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

}  // namespace

void ChatHub::LaterDeleter::operator()(QObject* object) const {
  // Deletion waits for the event loop, so a reader can be dropped while one of its own calls is
  // still on the stack.
  if (object) object->deleteLater();
}

ChatHub::ReaderSetup ChatHub::ReaderSetup::fromSettings(const Defaults& settings) {
  ReaderSetup setup;
  setup.feeds = FeedEndpoints::fromSettings(settings);
  setup.platforms = PlatformEndpoints::fromDefaults(settings);
  const QUrl web = setup.platforms.kickWeb;
  setup.kickWebAPI = FeedEndpoints::join(web, QStringLiteral("/api"));
  // An origin is scheme, host and port alone, so a path in the configured web address is left out.
  // A missing port reads as -1, which setPort takes as none.
  QUrl origin;
  origin.setScheme(web.scheme());
  origin.setHost(web.host());
  origin.setPort(web.port());
  setup.kickOrigin = origin;
  return setup;
}

ChatHub::ChatHub(Defaults& settings, ChatFeed& feed, QObject* parent)
    : QObject(parent), settings_(settings), feed_(feed) {
  autoAlerts_ = readSetting(settings_, keys::liveAutoAlerts);
}

ChatHub::~ChatHub() {
  // Stopping here, in the destructor body, matters: the stops still use the readers, the status
  // map and the signals, which are gone once members and base are destroyed.
  stopTwitch();
  stopX();
  stopKick();
  stopYouTube();
}

// Affects readers built by later connect calls; running ones are not rebuilt. The clock is a plain
// pointer and must outlive the hub's use of it.
void ChatHub::setReaderSetup(ReaderSetup setup) { setup_ = std::move(setup); }

AccountClock& ChatHub::clock() const { return setup_.clock ? *setup_.clock : AccountClock::real(); }

// Queued even when called on the main thread, so the work runs after the reader's own call has
// returned. Fn must hold copies of what it needs, not references into that call.
template <class Fn>
void ChatHub::later(Fn fn) {
  // Each reader callback is a main-thread task of its own, dropped with the hub.
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void ChatHub::setAutoAlerts(bool on) {
  (void)writeSetting(settings_, keys::liveAutoAlerts, on);
  // Checked after the write, so the choice is stored even when it equals the value in memory.
  if (autoAlerts_ == on) return;
  autoAlerts_ = on;
  emit autoAlertsChanged();
}

void ChatHub::setKickFollowers(std::optional<int64_t> count) {
  if (kickFollowers_ == count) return;
  kickFollowers_ = count;
  emit kickFollowersChanged();
}

// Searches from the newest end and returns a copy, which stays valid when the list is trimmed.
std::optional<ChatMessage> ChatHub::message(const QString& id) const {
  for (auto it = messages_.crbegin(); it != messages_.crend(); ++it)
    if (it->id == id) return *it;
  return std::nullopt;
}

void ChatHub::post(const ChatMessage& incoming, bool live) {
  // Has to come first: a repeat must not reach the list, the counters, the alerts or the feed. Ids
  // are recorded on arrival and remove does not take them out, so a deleted message that is
  // delivered again stays away.
  if (!seen_.insert(incoming.id)) return;
  ChatMessage message = incoming;
  // Whatever reads the list may fetch the avatar: only a safe address gets that far.
  if (message.avatar) message.avatar = safeChatImageUrl(*message.avatar);
  messages_.append(message);
  if (services_.posted) services_.posted(message, live);
  // The 601st message triggers the trim and 101 old ones go at once, leaving 500. Trimming in
  // blocks avoids shifting the list on each post.
  if (messages_.size() > kMostMessages) messages_.remove(0, messages_.size() - kKeptMessages);
  emit messagesChanged();
  // A live event goes to alerts or to moments, not both. History is kept out, so connecting does
  // not replay old events on air.
  if (live && message.isEvent()) {
    if (autoAlerts_) {
      if (services_.alert) services_.alert(message);
    } else if (services_.moment) {
      services_.moment(message);
    }
  }
  // Messages that are not live enter the feed with a past time, so they neither animate in as new
  // nor push back the live queue.
  feed_.push(!live, message, false);
  if (live && services_.interaction) services_.interaction(message);
}

// The three places are cleared independently: a highlighted message may already have been trimmed
// from the list and must still leave the air.
void ChatHub::remove(const QString& id) {
  if (messages_.removeIf([&id](const ChatMessage& m) { return m.id == id; }) > 0) emit messagesChanged();
  // The on-air card follows the highlighted message.
  if (highlighted_ && highlighted_->id == id) setHighlighted(std::nullopt);
  feed_.remove(id);
}

void ChatHub::removeSender(Platform platform, const std::optional<QString>& sender) {
  // Ids are collected first because remove changes messages_, which would break a loop running
  // over it.
  QStringList ids;
  for (const ChatMessage& m : messages_) {
    // Events such as follows stay even when their sender is banned or the chat is cleared.
    if (m.platform != platform || m.isEvent()) continue;
    if (sender && m.sender != sender) continue;
    ids << m.id;
  }
  for (const QString& id : ids) remove(id);
}

void ChatHub::setModerator(Platform platform, const QString& sender, bool mod) {
  bool changed = false;
  for (ChatMessage& m : messages_) {
    if (m.platform != platform || m.sender != sender || m.mod == mod) continue;
    m.mod = mod;
    changed = true;
  }
  // One signal for the whole pass, however many messages changed.
  if (changed) emit messagesChanged();
}

void ChatHub::setHighlighted(const std::optional<ChatMessage>& message) {
  if (highlighted_ == message) return;
  highlighted_ = message;
  emit highlightedChanged();
}

void ChatHub::setStatus(Platform platform, const std::optional<QString>& text) {
  const auto it = status_.constFind(platform);
  if (text) {
    // An unchanged text emits nothing. This matters for YouTube, where each batch sets the
    // connected status again.
    if (it != status_.constEnd() && *it == *text) return;
    status_.insert(platform, *text);
  } else {
    if (it == status_.constEnd()) return;
    status_.remove(platform);
  }
  emit statusChanged();
}

QStringList ChatHub::problems() const {
  QStringList lines;
  const QString connected = localized("Bağlı");
  for (Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x}) {
    const auto it = status_.constFind(p);
    if (it == status_.constEnd()) continue;
    // Matching the start lets a connected status carry extra text after it. A trailing ellipsis
    // marks work in progress, such as the text set while connecting, and is not a problem either.
    if (it->startsWith(connected) || it->endsWith(QStringLiteral("…"))) continue;
    lines << displayName(p) + QStringLiteral(": ") + *it;
  }
  return lines;
}

// Twitch ----------------------------------------------------------------------

void ChatHub::connectTwitch(const QString& userID, const QString& clientID, TokenProvider token) {
  const QString key = userID + QLatin1Char('|') + clientID;
  // The token provider is not part of the key: a repeated call with the same user and client keeps
  // the reader and the provider it already has.
  if (twitch_ && twitchKey_ == key) return;
  stopTwitch();
  twitchKey_ = key;
  setStatus(Platform::twitch, connecting());
  TwitchEventSub::Config config{userID, userID, clientID, std::move(token), setup_.feeds};
  twitch_.reset(new TwitchEventSub(std::move(config), clock()));
  // A bare address could be reused by a later reader once this one is deleted. The QPointer turns
  // null at that point, so the check in onStatus cannot confuse the two.
  QPointer<TwitchEventSub> reader(twitch_.get());
  twitch_->onEvent = [this](const twitch::Event& event) {
    later([this, event] {
      if (const auto* m = std::get_if<twitch::MessageEvent>(&event)) {
        post(m->message, true);
      } else if (const auto* r = std::get_if<twitch::RemovedEvent>(&event)) {
        remove(r->id);
      } else if (const auto* u = std::get_if<twitch::RemovedUserEvent>(&event)) {
        removeSender(Platform::twitch, u->userID);
      } else if (std::holds_alternative<twitch::ClearedEvent>(event)) {
        removeSender(Platform::twitch, std::nullopt);
      } else if (const auto* w = std::get_if<twitch::RewardEvent>(&event)) {
        // Nobody listening means nothing to build.
        if (!services_.reward) return;
        ChatReward reward;
        // Built from a fresh UUID, so two redemptions of the same reward by the same user remain
        // separate.
        reward.id = QStringLiteral("twitch-reward-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        reward.platform = QStringLiteral("twitch");
        reward.time = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        reward.userID = QStringLiteral("twitch:") + w->user;
        reward.name = w->name;
        reward.text = w->text;
        reward.title = w->title.left(60);
        // A negative cost becomes 0; others pass unchanged.
        reward.cost = std::max<int64_t>(0, w->cost);
        services_.reward(reward);
      } else if (const auto* p = std::get_if<twitch::PollEvent>(&event)) {
        if (services_.poll) services_.poll(ChatPoll{QStringLiteral("twitch"), p->id, p->choices, p->ended});
      }
    });
  };
  twitch_->onStatus = [this, reader](const QString& text) {
    later([this, reader, text] {
      // A dropped reader's last words do not bring its entry back.
      if (reader && twitch_.get() == reader.data()) setStatus(Platform::twitch, text);
    });
  };
  // Started last, once the callbacks are attached, so no early event or status is lost. The other
  // connect functions keep the same order.
  twitch_->start();
}

// Works with no reader too, which lets connectTwitch and the destructor call it without checking.
void ChatHub::stopTwitch() {
  if (twitch_) twitch_->stop();
  twitch_.reset();
  twitchKey_.reset();
  setStatus(Platform::twitch, std::nullopt);
}

// X ---------------------------------------------------------------------------

void ChatHub::connectX(const QString& userID, TokenProvider userToken, const QString& appBearer,
                       const QString& clientID, const QString& clientSecret, const std::optional<QUrl>& relay) {
  // The key holds a hash of the bearer, never the bearer itself.
  const QString key = userID + QLatin1Char('|') + QString::number(qHash(appBearer)) + QLatin1Char('|') +
                      (relay ? relay->toString(QUrl::FullyEncoded) : QString());
  if (xActivity_ && xKey_ == key) return;
  stopX();
  xKey_ = key;
  setStatus(Platform::x, connecting());
  XActivity::Config config;
  config.userID = userID;
  config.userToken = std::move(userToken);
  const QString bearer = appBearer.trimmed();
  // A blank bearer leaves the field at its default instead of passing an empty string on.
  if (!bearer.isEmpty()) config.appBearer = bearer;
  config.clientID = clientID;
  config.clientSecret = clientSecret;
  config.relay = relay;
  config.endpoints = setup_.feeds;
  xActivity_.reset(new XActivity(std::move(config), settings_, clock()));
  xActivity_->onEvent = [this](const xstream::Event& event) {
    later([this, event] {
      if (const auto* m = std::get_if<xstream::MessageEvent>(&event))
        post(m->message, true);
      else if (const auto* r = std::get_if<xstream::RemovedEvent>(&event))
        remove(r->id);
    });
  };
  xActivity_->onStatus = [this](const QString& text) { later([this, text] { setStatus(Platform::x, text); }); };
  xActivity_->start();
}

void ChatHub::stopX() {
  if (xActivity_) xActivity_->stop();
  xActivity_.reset();
  xKey_.reset();
  setStatus(Platform::x, std::nullopt);
}

void ChatHub::setXBroadcast(const std::optional<QString>& id) {
  // Not remembered when there is no reader, so call it after connectX.
  if (xActivity_) xActivity_->setBroadcast(id);
}

// Kick ------------------------------------------------------------------------

void ChatHub::connectKick(const QString& rawSlug) {
  // Trimmed and lowered before the comparison, so " Name" and "name" count as one channel and do
  // not cause a reconnect.
  const QString slug = trimSpaces(rawSlug).toLower();
  // Returns before stopKick, so a blank name leaves a running reader alone.
  if (slug.isEmpty()) return;
  if (kick_ && kickSlug_ == slug) return;
  stopKick();
  kickSlug_ = slug;
  setStatus(Platform::kick, connecting());
  KickRealtime::Setup setup{setup_.kickWebAPI, setup_.kickOrigin, &clock(), setup_.platforms};
  kick_.reset(new KickRealtime(slug, setup));
  kick_->onMessage = [this](const ChatMessage& m) { later([this, m] { post(m, true); }); };
  kick_->onRemoved = [this](const kick::Removed& r) {
    later([this, r] {
      // A ban removes one user's plain messages; a cleared chat removes everybody's on Kick.
      switch (r.kind) {
        case kick::Removed::Kind::message: remove(r.value); break;
        case kick::Removed::Kind::user: removeSender(Platform::kick, r.value); break;
        case kick::Removed::Kind::cleared: removeSender(Platform::kick, std::nullopt); break;
      }
    });
  };
  kick_->onStatus = [this](const QString& text) { later([this, text] { setStatus(Platform::kick, text); }); };
  kick_->onFollowers = [this](int64_t count) { later([this, count] { setKickFollowers(count); }); };
  kick_->start();
}

// Leaves kickFollowers_ as it is, so the last known count remains readable after the reader is
// gone.
void ChatHub::stopKick() {
  if (kick_) kick_->stop();
  kick_.reset();
  kickSlug_.reset();
  setStatus(Platform::kick, std::nullopt);
}

// YouTube ---------------------------------------------------------------------

void ChatHub::connectYouTube(const QStringList& chats, TokenProvider token) {
  // Unlike the other connect functions there is no key check: each call replaces the running
  // readers, even for the same chats. stopYouTube also empties youtubeChats_, so replacing one set
  // with another emits youtubeChatsChanged twice.
  stopYouTube();
  if (youtubeChats_ != chats) {
    youtubeChats_ = chats;
    emit youtubeChatsChanged();
  }
  setStatus(Platform::youtube, connecting());
  for (qsizetype i = 0; i < chats.size(); ++i) {
    YouTubeChatReader::Config config;
    config.chat = chats[i];
    // A single chat needs no label. With two, the first gets " (yatay)" and the second " (dikey)",
    // which tells their statuses apart.
    config.label = chats.size() == 1 ? QString() : i == 0 ? QStringLiteral(" (yatay)") : QStringLiteral(" (dikey)");
    config.start = clock().wallNow();
    config.token = token;
    config.platforms = setup_.platforms;
    // Copied out because config is moved into the reader on the next line, while the batch
    // callback still needs the time.
    const QDateTime start = config.start;
    std::unique_ptr<YouTubeChatReader, LaterDeleter> reader(new YouTubeChatReader(std::move(config), clock()));
    // The reader waits for each batch: it is applied right here, on the main thread.
    reader->onBatch = [this, start](const youtube::Batch& batch, bool afterFirst) {
      applyYouTubeBatch(batch.messages, batch.deleted, batch.banned, afterFirst, start);
    };
    reader->onStatus = [this](const QString& text) { setStatus(Platform::youtube, text); };
    reader->start();
    youtube_.push_back(std::move(reader));
  }
}

void ChatHub::stopYouTube() {
  // Each reader is told to stop before clear hands it over for deferred deletion, as it lives on
  // until the event loop gets to it.
  for (auto& reader : youtube_) reader->stop();
  youtube_.clear();
  if (!youtubeChats_.isEmpty()) {
    youtubeChats_.clear();
    emit youtubeChatsChanged();
  }
  setStatus(Platform::youtube, std::nullopt);
}

void ChatHub::applyYouTubeBatch(const QList<ChatMessage>& messages, const QStringList& deleted,
                                const QStringList& banned, bool afterFirst, const QDateTime& start) {
  setStatus(Platform::youtube, localized("Bağlı"));
  for (const ChatMessage& m : messages) {
    if (m.owner) {
      // The studio's own message sent to both broadcasts' chats shows once.
      bool echo = false;
      // With 100 messages the search starts at index 60; with 12 it starts at 0.
      const qsizetype from = std::max<qsizetype>(0, messages_.size() - kEchoLookBack);
      for (qsizetype i = from; i < messages_.size() && !echo; ++i) {
        const ChatMessage& o = messages_[i];
        // The room must differ, so repeating the same text within one chat shows both times. The
        // gap is taken without sign because either chat may deliver first: 14.9 seconds apart is
        // an echo, 15 is not.
        echo = o.platform == Platform::youtube && o.owner && o.room != m.room && o.text == m.text &&
               std::abs(double(o.time.msecsTo(m.time))) / 1000.0 < kEchoSeconds;
      }
      if (echo) continue;
    }
    // The first batch counts as history whatever its times say, and later ones are checked against
    // the connect time, so old messages set off no alerts.
    post(m, afterFirst && m.time >= start);
  }
  // Runs after the posts, so a message sent and deleted within one batch does not stay. Deletions
  // arrive without the "yt-" that list ids carry, hence the prefix.
  for (const QString& id : deleted) remove(QStringLiteral("yt-") + id);
  for (const QString& channel : banned) removeSender(Platform::youtube, channel);
}

}  // namespace pellavo
