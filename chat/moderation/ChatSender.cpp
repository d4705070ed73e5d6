/*
 * Sends one typed message to every writable platform that is not muted, and keeps the muted
 * platforms and the message presets in the settings. send fixes the targets and starts one sendOne
 * task for each; they share a Batch, and the last to end calls finish, which reports through
 * ChatModeration's notice. sending_ stays set from send to finish, so one message is under way at
 * a time. Tokens, account ids and scopes come from ChatModeration and its accounts.
 */
#include "chat/moderation/ChatSender.h"

#include "chat/moderation/ModerationRequests.h"
#include "platforms/feeds/TwitchAPI.h"
#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/PlatformRequest.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>

#include <algorithm>

namespace pellavo {

namespace {

QString names(const QList<Platform>& platforms) {
  QStringList out;
  for (Platform p : platforms) out.append(displayName(p));
  return out.join(QStringLiteral(", "));
}

}  // namespace

// Shared by the tasks of one send and kept alive by their pointers. sent and failures fill in the
// order the answers arrive; left counts the targets still unanswered.
struct ChatSender::Batch {
  QString text;
  QList<Platform> sent;
  QStringList failures;
  qsizetype left = 0;
};

ChatSender::ChatSender(ChatModeration& moderation, Defaults& settings, QObject* parent)
    : QObject(parent), moderation_(moderation), settings_(settings) {
  for (const QString& id : readSetting(settings_, keys::chatSendMuted))
    if (const auto p = platformFromString(id)) muted_.insert(*p);
  presets_ = readSetting(settings_, keys::chatSendPresets);
}

ChatSender::~ChatSender() = default;

// Differs from ChatModeration::ability in two ways: a platform that is not enabled is unsupported,
// and Twitch and Kick need only the scope for writing, so a chat can be writable without being
// open to moderation.
ChatModeration::Ability ChatSender::canWrite(Platform platform) const {
  using Ability = ChatModeration::Ability;
  const ModerationAccounts::Account a = moderation_.accounts().account(platform);
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!a.enabled || !web) return Ability::unsupported;
  switch (*web) {
    case WebPlatform::youtube:
      if (!a.hasToken) return Ability::reconnect;
      return moderation_.feed().youtubeChats().isEmpty() ? Ability::unsupported : Ability::ready;
    case WebPlatform::twitch:
      if (!a.hasToken) return Ability::reconnect;
      // Scopes that have not been read count as missing, so Twitch stays reconnect until
      // loadScopes has succeeded for it.
      return moderation_.hasScope(platform, QStringLiteral("user:write:chat")).value_or(false) ? Ability::ready
                                                                                              : Ability::reconnect;
    case WebPlatform::kick:
      if (!a.hasToken) return Ability::reconnect;
      return moderation_.hasScope(platform, QStringLiteral("chat:write")).value_or(false) ? Ability::ready
                                                                                         : Ability::reconnect;
    case WebPlatform::x:
      if (!a.hasToken || !a.useAccount) return Ability::reconnect;
      return moderation_.accounts().xBroadcast() ? Ability::ready : Ability::unsupported;
  }
}

QList<Platform> ChatSender::writable() const {
  QList<Platform> out;
  for (Platform p : kChatPlatforms)
    if (canWrite(p) == ChatModeration::Ability::ready) out.append(p);
  return out;
}

// Muting is applied after writability, so a muted platform that cannot be written to stays muted
// and is left out again once it becomes writable.
QList<Platform> ChatSender::targets() const {
  QList<Platform> out = writable();
  out.removeIf([&](Platform p) { return muted_.contains(p); });
  return out;
}

// One text goes to all targets, so a single limit has to serve them. X decides whenever it is a
// target, even next to YouTube; muting X hands the choice to YouTube, then to the general limit.
int ChatSender::limit() const {
  const QList<Platform> t = targets();
  if (t.contains(Platform::x)) return kXLimit;
  if (t.contains(Platform::youtube)) return kYouTubeLimit;
  return kLimit;
}

// None when there is a target. Otherwise the checks run from what the user can fix here to the
// general case, and the first that fits is told: with Twitch writable but muted, the answer is to
// choose a platform, even if another account needs a reconnect.
std::optional<QString> ChatSender::sendProblem() const {
  if (!targets().isEmpty()) return std::nullopt;
  if (!writable().isEmpty()) return localized("Mesajın gideceği platformu seç");
  ModerationAccounts& accounts = moderation_.accounts();
  for (Platform p : kChatPlatforms)
    if (const ModerationAccounts::Account a = accounts.account(p); a.enabled && a.waiting)
      return localized("%@ hesabının oturumu anahtarlıktan bekleniyor", displayName(p));
  // Limited to accounts that hold a token; one that was never connected does not get a reconnect
  // message and falls through to the later reasons.
  for (Platform p : kChatPlatforms)
    if (canWrite(p) == ChatModeration::Ability::reconnect && accounts.account(p).hasToken)
      return localized("Sohbete yazmak için %@ hesabını yeniden bağla", displayName(p));
  QList<Platform> failed;
  for (Platform p : kChatPlatforms)
    if (accounts.account(p).enabled && accounts.failed(p)) failed.append(p);
  // Names the platforms whose broadcast did not start only while live, since off air the advice to
  // go live comes first.
  if (accounts.live() && !failed.isEmpty())
    return localized("%@ yayını başlamadı; yazılacak açık sohbet yok", names(failed));
  if (accounts.live()) return localized("Yazılabilecek açık bir sohbet yok");
  return localized("Yazmak için yayına geç");
}

void ChatSender::setMuted(const QSet<Platform>& muted) {
  if (muted == muted_) return;
  muted_ = muted;
  QStringList stored;
  // Walks the fixed platform list because a QSet has no defined order; the same choice is thus
  // stored the same way each time.
  for (Platform p : kAllPlatforms)
    if (muted_.contains(p)) stored.append(toString(p));
  (void)writeSetting(settings_, keys::chatSendMuted, stored);
  emit mutedChanged();
}

void ChatSender::toggleMuted(Platform platform) {
  QSet<Platform> next = muted_;
  // remove returns false when the platform was not muted, and that is the case in which it has to
  // be added.
  if (!next.remove(platform)) next.insert(platform);
  setMuted(next);
}

void ChatSender::addPreset(const QString& text) {
  // Trimmed and cut before the duplicate test, so two long texts that differ only past
  // kPresetLength count as the same preset.
  const QString preset = firstCharacters(text.trimmed(), kPresetLength);
  if (preset.isEmpty() || presets_.contains(preset) || presets_.size() >= kMostPresets) return;
  presets_.append(preset);
  (void)writeSetting(settings_, keys::chatSendPresets, presets_);
  emit presetsChanged();
}

void ChatSender::removePreset(const QString& text) {
  // Takes out every equal entry. The list is written back in either case, but observers hear of it
  // only when something went.
  const bool removed = presets_.removeAll(text) > 0;
  (void)writeSetting(settings_, keys::chatSendPresets, presets_);
  if (removed) emit presetsChanged();
}

void ChatSender::setSending(bool sending) {
  if (sending_ == sending) return;
  sending_ = sending;
  emit sendingChanged();
}

void ChatSender::send(const QString& typed) {
  const QString text = typed.trimmed();
  // A second send while one is under way is dropped without a notice.
  if (text.isEmpty() || sending_) return;
  const QList<Platform> to = targets();
  if (to.isEmpty()) {
    // targets() is empty here, so sendProblem gives a reason.
    moderation_.refuse(sendProblem().value_or(QString()));
    return;
  }
  // Set before the tasks start, since finish clears it and may run before the loop below has
  // ended.
  setSending(true);
  auto batch = std::make_shared<Batch>();
  batch->text = text;
  // The full count is set before the first task starts. A task that ends at once would otherwise
  // bring the count to zero and finish early; with three targets it goes 3, 2, 1, 0 and finish
  // runs once.
  batch->left = to.size();
  // Every target is written to at once; the notice waits for all of them.
  auto child = [](ChatSender* self, std::shared_ptr<Batch> b, Platform p) -> QCoro::Task<> {
    const Result<void> outcome = co_await self->sendOne(b->text, p);
    if (outcome) {
      b->sent.append(p);
    } else {
      b->failures.append(displayName(p) + QStringLiteral(": ") + outcome.failure().message);
      logLine(QStringLiteral("[sohbet] gönderilemedi (%1): %2").arg(toString(p), outcome.failure().message));
    }
    if (--b->left == 0) self->finish(*b);
  };
  for (Platform p : to) (void)child(this, batch, p);
}

void ChatSender::finish(const Batch& batch) {
  setSending(false);
  // Put back into the order of kChatPlatforms, so the notice does not depend on which platform
  // answered first.
  QList<Platform> sent;
  for (Platform p : kChatPlatforms)
    if (batch.sent.contains(p)) sent.append(p);
  const QString sentNames = names(sent);
  if (!sent.isEmpty())
    logLine(QStringLiteral("[sohbet] gönderildi: %1 (%2 karakter)").arg(sentNames).arg(batch.text.size()));
  const QString failures = batch.failures.join(QStringLiteral(" · "));
  // A partial success is shown as a failure, which stays longer on screen, and names both sides so
  // the user does not resend to platforms that already have the message.
  if (!batch.failures.isEmpty() && !sent.isEmpty())
    moderation_.refuse(localized("Gönderildi: %@. Gönderilemedi (%@)", sentNames, failures));
  else if (!batch.failures.isEmpty())
    moderation_.refuse(localized("Gönderilemedi (%@)", failures));
  else
    moderation_.notify(localized("Gönderildi: %@", sentNames));
}

// Gives the outcome for one platform. Chats and broadcast are looked up after the token has
// arrived, because they may have ended since the targets were chosen.
QCoro::Task<Result<void>> ChatSender::sendOne(QString text, Platform platform) {
  ModerationAccounts& accounts = moderation_.accounts();
  auto token = co_await accounts.validToken(platform);
  if (!token) co_return token.failure();
  if (platform == Platform::youtube) {
    const QStringList chats = moderation_.feed().youtubeChats();
    if (chats.isEmpty()) co_return moderation::noOpenChat();
    for (qsizetype i = 0; i < chats.size(); ++i) {
      auto done = co_await YouTubeAPI::sendMessage(moderation_.platforms(), *token, chats[i], text);
      if (done) continue;
      // Only the first chat decides the outcome. If a later one fails, the message already stands
      // in the first, so the failure is logged and the send still counts as done.
      if (i == 0) co_return done;
      logLine(QStringLiteral("[sohbet] dikey yayının sohbetine yazılamadı: ") + done.failure().message);
    }
    co_return success();
  }
  if (platform == Platform::twitch) {
    auto user = co_await moderation_.twitchUserID(*token);
    if (!user) co_return user.failure();
    co_return co_await TwitchAPI::sendChatMessage(moderation_.feeds(), *token,
                                                  accounts.account(platform).clientID, *user, text);
  }
  if (platform == Platform::kick) {
    auto broadcaster = co_await moderation_.kickBroadcasterID(*token);
    if (!broadcaster) co_return broadcaster.failure();
    co_return co_await KickAPI::sendMessage(moderation_.platforms(), *token, *broadcaster, text);
  }
  if (platform == Platform::x) {
    const auto broadcast = accounts.xBroadcast();
    if (!broadcast) co_return moderation::noXBroadcast();
    co_return co_await XAPI::sendMessage(moderation_.platforms(), *token, *broadcast, text);
  }
  // targets() holds only platforms with a web counterpart, so this answers for a platform outside
  // the four handled above.
  co_return platformFailure(0, localized("Yönetilecek açık bir sohbet yok"));
}

}  // namespace pellavo
