// The moderation actions of ChatModeration: delete, time out and ban,
// moderators, pins and undo. Each admits on the main thread and runs its
// platform work through attempt(); nothing is recorded, removed from the feed
// or reported as done before the platform has accepted.

#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ModerationRequests.h"

#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <algorithm>
#include <set>

namespace pellavo {

namespace {

// Letters, digits, "-", "_" and "." say nothing; any other character of a
// ban id is listed once, in code point order.
QString specialCharacters(const QString& banID) {
  std::set<char32_t> special;
  // Working on UCS-4 code points keeps a character outside the basic plane whole, where walking
  // the UTF-16 units would see two surrogate halves. For the id "Ab+9/x+=" the set ends up holding
  // "+", "/" and "=", with the second "+" dropped as a duplicate.
  for (char32_t c : banID.toUcs4()) {
    const bool plain = QChar::isLetterOrNumber(c) || c == U'-' || c == U'_' || c == U'.';
    if (!plain) special.insert(c);
  }
  if (special.empty()) return {};
  QString out = QStringLiteral(", özel karakterler: ");
  for (char32_t c : special) out += QString::fromUcs4(&c, 1);
  return out;
}

// Without minutes the line reports a permanent ban. The ban id itself stays out of the log: its
// length in UTF-16 units and its special characters stand in for it, so "Ab+9/x+=" gives "8
// karakter, özel karakterler: +/=". An absent id, as after a Twitch, Kick or X sanction, gives
// "yok".
QString sanctionLog(Platform platform, std::optional<int64_t> minutes, const std::optional<QString>& banID) {
  QString line = QStringLiteral("[sohbet] ");
  line += minutes ? QStringLiteral("uzaklaştırıldı (%1 dk)").arg(*minutes) : QStringLiteral("yasaklandı");
  line += QStringLiteral(": ") + toString(platform) + QStringLiteral(", yasak kimliği ");
  if (!banID) return line + QStringLiteral("yok");
  return line + QStringLiteral("%1 karakter").arg(banID->size()) + specialCharacters(*banID);
}

}  // namespace

// The user id behind the token serves as the broadcaster and, when `moderator` is set, as the
// moderator too. An empty `name` adds no further query item. The strings come by value because the
// coroutine still needs them after its first suspension.
QCoro::Task<Result<void>> ChatModeration::twitchHelix(QString token, QString method, QString path, bool moderator,
                                                      QString name, QString value, std::optional<QJsonValue> body) {
  auto user = co_await twitchUserID(token);
  if (!user) co_return user.failure();
  co_return co_await moderation::helix(feeds(), method, path, moderation::twitchQuery(*user, moderator, name, value), token,
                                       accounts_.account(Platform::twitch).clientID, body);
}

// Deleting a message.

void ChatModeration::remove(const ChatMessage& message) {
  // readiness() supplies the reason when the platform is what stands in the way. The general text
  // covers the case where it has none to give, such as an event line on a platform that is ready.
  if (ability(message.platform) != Ability::ready || message.isEvent()) {
    refuse(readiness(message.platform).value_or(localized("Bu mesaj silinemez")));
    return;
  }
  start(localized("Mesaj silinemedi"), deleteWork(message));
}

// Takes its own copy of the message, since the caller's reference may be gone by the time the
// platform answers. Every branch leaves its result in `done`, so the steps after the chain run for
// an accepted deletion alone.
QCoro::Task<Result<void>> ChatModeration::deleteWork(ChatMessage message) {
  const Platform platform = message.platform;
  auto token = co_await accounts_.validToken(platform);
  if (!token) co_return token.failure();
  const QString id = message.platformMessageID();
  Result<void> done = success();
  if (platform == Platform::youtube) {
    done = co_await YouTubeAPI::deleteMessage(platforms(), *token, id);
  } else if (platform == Platform::twitch) {
    done = co_await twitchHelix(*token, QStringLiteral("DELETE"), QStringLiteral("/moderation/chat"), true,
                                QStringLiteral("message_id"), id);
  } else if (platform == Platform::kick) {
    done = co_await KickAPI::deleteMessage(platforms(), *token, id);
  } else if (platform == Platform::x) {
    const auto broadcast = accounts_.xBroadcast();
    if (!broadcast) co_return moderation::noXBroadcast();
    done = co_await XAPI::deleteMessage(platforms(), *token, *broadcast, id);
  } else {
    co_return success();
  }
  if (!done) co_return done;
  logLine(QStringLiteral("[sohbet] mesaj silindi: ") + toString(platform));
  // The feed finds the line by its own id, while the platform was given platformMessageID(). The
  // two differ: the line "kick-1" is deleted at Kick as message 1, so they must not be swapped.
  feed_.remove(message.id);
  notify(localized("%@ adlı kişinin mesajı silindi", message.author));
  co_return success();
}

// Timeouts and bans.

void ChatModeration::sanction(const ChatMessage& message, std::optional<int64_t> minutes) {
  // Empty `minutes` means a permanent ban. The check for a sender also protects the dereference of
  // message.sender below, and the channel owner's own lines are refused.
  if (ability(message.platform) != Ability::ready || !message.sender || message.owner) {
    refuse(readiness(message.platform).value_or(localized("Bu kişi uzaklaştırılamaz")));
    return;
  }
  start(minutes ? localized("Uzaklaştırılamadı") : localized("Yasaklanamadı"),
        sanctionWork(message, *message.sender, minutes));
}

QCoro::Task<Result<void>> ChatModeration::sanctionWork(ChatMessage message, QString sender,
                                                       std::optional<int64_t> minutes) {
  const Platform platform = message.platform;
  auto token = co_await accounts_.validToken(platform);
  if (!token) co_return token.failure();
  // Collects what undoWork() will need later. The fresh id links the notice to the entry in
  // recent_, and `made` stays local until the platform accepts, so an early return leaves no trace
  // of it.
  Sanction made;
  made.id = QUuid::createUuid();
  made.platform = platform;
  made.user = sender;
  made.name = message.author;
  made.minutes = minutes;
  made.at = QDateTime::currentDateTimeUtc();

  if (platform == Platform::youtube) {
    const QStringList chats = feed_.youtubeChats();
    // The chat the message was written in comes first, with the main broadcast's chat as the
    // fallback when the message names no room. value(0) yields an empty string for an empty list,
    // where indexing would be out of range.
    QString chat = message.room.value_or(QString());
    if (chat.isEmpty()) chat = chats.value(0);
    if (chat.isEmpty()) co_return moderation::noOpenChat();
    std::optional<int64_t> seconds;
    // YouTube is given seconds: 10 minutes become 600. Leaving `seconds` empty requests a
    // permanent ban.
    if (minutes) seconds = *minutes * 60;
    auto first = co_await YouTubeAPI::ban(platforms(), *token, chat, sender, seconds);
    // The first chat decides the outcome: a refusal here ends the work before the other chats are
    // tried. Refusals further down are merely logged, because the person is already sanctioned in
    // one chat by then.
    if (!first) co_return first.failure();
    made.banID = *first;
    made.chats.append(chat);
    for (const QString& other : chats) {
      if (other == chat) continue;
      auto more = co_await YouTubeAPI::ban(platforms(), *token, other, sender, seconds);
      if (!more) {
        logLine(QStringLiteral("[sohbet] öteki YouTube sohbetinde uzaklaştırılamadı: ") + more.failure().message);
        continue;
      }
      // Chats that refused are left out of both lists, so undo touches just those that accepted.
      // With chats A, B and C, a message from B and a refusal in C, `chats` becomes B, A, while
      // banID belongs to B and otherBans holds the id from A.
      made.otherBans.append(*more);
      made.chats.append(other);
    }
  } else if (platform == Platform::twitch) {
    // The empty name and value leave the query with the two channel ids; the person and the
    // duration travel in the body.
    auto done = co_await twitchHelix(*token, QStringLiteral("POST"), QStringLiteral("/moderation/bans"), true, {}, {},
                                     moderation::twitchBan(sender, minutes));
    if (!done) co_return done;
  } else if (platform == Platform::kick) {
    // Kick wants a numeric id, so a sender that does not parse as one ends the work before the
    // broadcaster is looked up.
    const auto userID = moderation::kickUser(sender);
    if (!userID) co_return moderation::noUserID();
    auto broadcaster = co_await kickBroadcasterID(*token);
    if (!broadcaster) co_return broadcaster.failure();
    auto done = co_await KickAPI::ban(platforms(), *token, *broadcaster, *userID, minutes, std::nullopt);
    if (!done) co_return done;
  } else if (platform == Platform::x) {
    const auto broadcast = accounts_.xBroadcast();
    if (!broadcast) co_return moderation::noXBroadcast();
    auto done = co_await XAPI::mute(platforms(), *token, *broadcast, sender, minutes);
    if (!done) co_return done;
  } else {
    co_return success();
  }

  logLine(sanctionLog(platform, minutes, made.banID));
  feed_.removeSender(platform, sender);
  // Recording comes before the notice because the notice carries made.id, and undo() can act on
  // that id only while recent_ holds it.
  record(made);
  notify(minutes ? localized("%@ %@ uzaklaştırıldı", message.author, durationText(*minutes))
                 : localized("%@ yasaklandı", message.author),
         made.id);
  co_return success();
}

void ChatModeration::record(const Sanction& sanction) {
  // Newest first, so trimming takes the oldest from the end. An entry that falls off can no longer
  // be undone, as undo() searches this list.
  recent_.prepend(sanction);
  while (recent_.size() > kRecentLimit) recent_.removeLast();
  emit recentChanged();
}

// Moderators.

bool ChatModeration::canSetModerator(const ChatMessage& message) const {
  const std::optional<WebPlatform> web = webPlatform(message.platform);
  // setModerator() dereferences message.sender relying on this check, so a missing sender must
  // keep giving false.
  if (!message.sender || message.owner || !web) return false;
  switch (*web) {
    case WebPlatform::youtube:
    case WebPlatform::x:
      return ability(message.platform) == Ability::ready;
    case WebPlatform::twitch:
      // Twitch needs a permission of its own for this, so the general ability is not enough. A
      // scope that is not yet known counts as not granted.
      return hasScope(Platform::twitch, QStringLiteral("channel:manage:moderators")).value_or(false);
    case WebPlatform::kick:
      return false;
  }
}

void ChatModeration::setModerator(const ChatMessage& message, bool on) {
  if (!canSetModerator(message)) {
    refuse(localized("Bu platformda moderatör eklenemiyor"));
    return;
  }
  start(on ? localized("Moderatör yapılamadı") : localized("Moderatörlükten çıkarılamadı"),
        moderatorWork(message, *message.sender, on));
}

QCoro::Task<Result<void>> ChatModeration::moderatorWork(ChatMessage message, QString sender, bool on) {
  const Platform platform = message.platform;
  auto token = co_await accounts_.validToken(platform);
  if (!token) co_return token.failure();
  if (platform == Platform::x) {
    auto done = co_await XAPI::setModerator(platforms(), *token, sender, on);
    if (!done) co_return done;
  } else if (platform == Platform::twitch) {
    // Unlike the deletion and ban requests, this one goes out without moderator_id: the channel
    // owner acts here, and user_id names the person to change.
    auto done = co_await twitchHelix(*token, on ? QStringLiteral("POST") : QStringLiteral("DELETE"),
                                     QStringLiteral("/moderation/moderators"), false, QStringLiteral("user_id"), sender);
    if (!done) co_return done;
  } else if (platform == Platform::youtube) {
    const QStringList chats = feed_.youtubeChats();
    if (chats.isEmpty()) co_return moderation::noOpenChat();
    // Moderators are set chat by chat, and the main broadcast's chat comes first. A failure at
    // index 0 ends the work with nothing changed in the feed; a failure at index 1 is logged and
    // the loop goes on to index 2. `chats` is a local copy, so the indexes hold even if the feed
    // changes during a request.
    for (qsizetype i = 0; i < chats.size(); ++i) {
      Result<void> done = success();
      if (on)
        done = co_await YouTubeAPI::addModerator(platforms(), *token, chats[i], sender);
      else
        done = co_await YouTubeAPI::removeModerator(platforms(), *token, chats[i], sender);
      if (done) continue;
      if (i == 0) co_return done;
      logLine(QStringLiteral("[sohbet] öteki YouTube sohbetinde moderatörlük değişmedi: ") + done.failure().message);
    }
  } else {
    co_return success();
  }
  logLine(QStringLiteral("[sohbet] moderatör ") + (on ? QStringLiteral("yapıldı") : QStringLiteral("çıkarıldı")) +
          QStringLiteral(": ") + toString(platform));
  feed_.setModerator(platform, sender, on);
  notify(on ? localized("%@ artık moderatör", message.author) : localized("%@ artık moderatör değil", message.author));
  co_return success();
}

// Pins.

void ChatModeration::pin(const ChatMessage& message, bool on) {
  // Events are refused along with the other platforms: pinning needs an ordinary Twitch message
  // whose id can be sent.
  if (message.platform != Platform::twitch || ability(Platform::twitch) != Ability::ready || message.isEvent()) {
    refuse(localized("Bu platformda mesaj sabitlenemiyor"));
    return;
  }
  start(on ? localized("Sabitlenemedi") : localized("Sabitleme kaldırılamadı"), pinWork(message, on));
}

QCoro::Task<Result<void>> ChatModeration::pinWork(ChatMessage message, bool on) {
  auto token = co_await accounts_.validToken(Platform::twitch);
  if (!token) co_return token.failure();
  auto done = co_await twitchHelix(*token, on ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
                                   QStringLiteral("/chat/pins"), true, QStringLiteral("message_id"),
                                   message.platformMessageID());
  if (!done) co_return done;
  // Keeps the feed id of the pinned line, not the id Twitch was given, and clears it when
  // unpinning. Set after the reply, so a refused request leaves the earlier pin in place.
  setPinned(on ? std::optional<QString>(message.id) : std::nullopt);
  logLine(QStringLiteral("[sohbet] mesaj ") + (on ? QStringLiteral("sabitlendi") : QStringLiteral("sabitlemesi kaldırıldı")) +
          QStringLiteral(": twitch"));
  notify(on ? localized("Mesaj Twitch sohbetine sabitlendi") : localized("Sabitleme kaldırıldı"));
  co_return success();
}

// Undo.

void ChatModeration::undo(const QUuid& id) {
  const auto found = std::find_if(recent_.cbegin(), recent_.cend(), [&](const Sanction& s) { return s.id == id; });
  // An unknown id is ignored quietly: the sanction may have been undone already or trimmed from
  // the list by record().
  if (found == recent_.cend()) return;
  logLine(QStringLiteral("[sohbet] geri alınıyor: ") + toString(found->platform) + QStringLiteral(", ") +
          (found->minutes ? QStringLiteral("%1 dk uzaklaştırma").arg(*found->minutes) : QStringLiteral("kalıcı yasak")));
  start(localized("Geri alınamadı"), undoWork(*found));
}

// Takes the record by value because recent_ can change while requests are awaited, and the
// matching entry is erased at the end. A failure returns before that, so the entry stays in the
// list.
QCoro::Task<Result<void>> ChatModeration::undoWork(Sanction record) {
  auto token = co_await accounts_.validToken(record.platform);
  if (!token) co_return token.failure();
  if (record.platform == Platform::youtube && record.minutes) {
    // A running timeout is overwritten by one that ends at once.
    for (const QString& chat : record.chats) {
      // Goes through every chat that accepted the timeout, with a length of one second. The
      // timeout path needs no ban id, unlike the permanent ban below.
      auto done = co_await YouTubeAPI::ban(platforms(), *token, chat, record.user, int64_t(1));
      if (!done) co_return done.failure();
    }
  } else if (record.platform == Platform::youtube) {
    // A permanent ban is lifted by the id YouTube returned for it, not by the user, so without
    // that id there is nothing to send.
    if (record.banID.value_or(QString()).isEmpty()) co_return moderation::noBanID();
    auto done = co_await YouTubeAPI::unban(platforms(), *token, *record.banID);
    if (!done) co_return done;
    for (const QString& other : record.otherBans) {
      if (other.isEmpty()) continue;
      done = co_await YouTubeAPI::unban(platforms(), *token, other);
      if (!done) co_return done;
    }
  } else if (record.platform == Platform::twitch) {
    auto done = co_await twitchHelix(*token, QStringLiteral("DELETE"), QStringLiteral("/moderation/bans"), true,
                                     QStringLiteral("user_id"), record.user);
    if (!done) co_return done;
  } else if (record.platform == Platform::kick) {
    const auto userID = moderation::kickUser(record.user);
    if (!userID) co_return moderation::noUserID();
    auto broadcaster = co_await kickBroadcasterID(*token);
    if (!broadcaster) co_return broadcaster.failure();
    auto done = co_await KickAPI::unban(platforms(), *token, *broadcaster, *userID);
    if (!done) co_return done;
  } else if (record.platform == Platform::x) {
    const auto broadcast = accounts_.xBroadcast();
    if (!broadcast) co_return moderation::noXBroadcast();
    auto done = co_await XAPI::unmute(platforms(), *token, *broadcast, record.user);
    if (!done) co_return done;
  } else {
    co_return success();
  }
  const auto before = recent_.size();
  // Matches by id, since positions may have shifted during the requests. Comparing the sizes keeps
  // recentChanged() silent when the entry has gone in the meantime, for example after a second
  // undo of the same sanction.
  recent_.removeIf([&](const Sanction& s) { return s.id == record.id; });
  if (recent_.size() != before) emit recentChanged();
  notify(localized("%@ yeniden yazabilir", record.name));
  co_return success();
}

}  // namespace pellavo
