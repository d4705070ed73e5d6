/*
 * Decides per platform whether the chat can be moderated now, keeps the scopes read for Twitch and
 * Kick, and shows one timed notice for outcomes. An action's work goes through start to attempt,
 * which turns a failure into a log line and a notice, and starts loadScopes again when the
 * platform answered 401 or 403. loadScopes fills scopes_, which ability, readiness, hasScope and
 * needsReconnect then read, so a Twitch or Kick sign-in counts as not ready until a first read
 * succeeds. The looked-up account ids are kept so that later requests can skip the lookup.
 */
#include "chat/moderation/ChatModeration.h"

#include "platforms/feeds/TwitchAPI.h"
#include "platforms/webapi/KickAPI.h"
#include "net/api/Api.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

#include <array>

namespace pellavo {

namespace {

// ability asks for all of these at once: a sign-in holding two of the three still reports
// reconnect.
const QStringList& twitchModeration() {
  static const QStringList s = {QStringLiteral("moderator:manage:chat_messages"),
                                QStringLiteral("moderator:manage:banned_users"),
                                QStringLiteral("channel:manage:moderators")};
  return s;
}
const QStringList& kickModeration() {
  static const QStringList s = {QStringLiteral("moderation:ban"), QStringLiteral("moderation:chat_message:manage")};
  return s;
}
// The scope for writing, which ability leaves out and needsReconnect adds. Platforms other than
// Twitch get Kick's name, so callers narrow the platform first. ChatSender::canWrite spells the
// same two strings itself, so a change here has to be made there too.
QString chatWriteScope(Platform platform) {
  return platform == Platform::twitch ? QStringLiteral("user:write:chat") : QStringLiteral("chat:write");
}

// The platforms whose granted scopes are read back. YouTube and X have no entry in scopes_ and are
// judged by token and open chat or broadcast.
constexpr std::array<Platform, 2> kScopedPlatforms = {Platform::twitch, Platform::kick};
constexpr std::array<Platform, 3> kSummaryPlatforms = {Platform::youtube, Platform::twitch, Platform::kick};

QString abilityName(ChatModeration::Ability a) {
  switch (a) {
    case ChatModeration::Ability::ready: return QStringLiteral("ready");
    case ChatModeration::Ability::reconnect: return QStringLiteral("reconnect");
    case ChatModeration::Ability::unsupported: return QStringLiteral("unsupported");
  }
  return {};
}

}  // namespace

ChatModeration::ChatModeration(ModerationAccounts& accounts, ModerationFeed& feed, const Defaults& settings,
                               QObject* parent)
    : QObject(parent),
      accounts_(accounts),
      feed_(feed),
      settings_(settings),
      timers_(std::make_unique<SerialQueue>("pellavo.chat.notice")) {
  // With this option set, loadScopes also awaits the endpoint self-test before it ends.
  probeOnCheck = uiSnapshotOptions().contains(QStringLiteral("modcheck"));
}

PlatformEndpoints ChatModeration::platforms() const { return PlatformEndpoints::fromDefaults(settings_); }

FeedEndpoints ChatModeration::feeds() const { return FeedEndpoints::fromSettings(settings_); }

ChatModeration::~ChatModeration() {
  // Dropped before the other members go. A callback already handed to the main thread holds a
  // QPointer and finds it null once this object is gone.
  timers_.reset();
}

void ChatModeration::setAsking(const std::optional<ChatMessage>& message) {
  // Setting the same value again emits nothing, so observers can write back what they read without
  // a loop.
  if (asking_ == message) return;
  asking_ = message;
  emit askingChanged();
}

void ChatModeration::setPinned(const std::optional<QString>& id) {
  if (pinned_ == id) return;
  pinned_ = id;
  emit pinnedChanged();
}

// A missing token or permission gives reconnect, which the user can fix by signing in; a usable
// sign-in with no open chat or broadcast gives unsupported. The token is tested first, so a
// signed-out YouTube account reports reconnect even when no chat is open.
ChatModeration::Ability ChatModeration::ability(Platform platform) const {
  const ModerationAccounts::Account a = accounts_.account(platform);
  const auto lacksAny = [&](const QStringList& needed) {
    const auto it = scopes_.constFind(platform);
    // Scopes not read yet count as lacking, so no action is offered on a guess.
    if (it == scopes_.constEnd()) return true;
    for (const QString& s : needed)
      if (!it->contains(s)) return true;
    return false;
  };
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) return Ability::unsupported;
  switch (*web) {
    case WebPlatform::youtube:
      if (!a.hasToken) return Ability::reconnect;
      return feed_.youtubeChats().isEmpty() ? Ability::unsupported : Ability::ready;
    case WebPlatform::twitch:
      return !a.hasToken || lacksAny(twitchModeration()) ? Ability::reconnect : Ability::ready;
    case WebPlatform::kick:
      return !a.hasToken || lacksAny(kickModeration()) ? Ability::reconnect : Ability::ready;
    case WebPlatform::x:
      // A token alone is not enough for X: the account must also be switched to use, and a
      // broadcast must exist.
      if (!a.hasToken || !a.useAccount) return Ability::reconnect;
      return accounts_.xBroadcast() ? Ability::ready : Ability::unsupported;
  }
}

std::optional<QString> ChatModeration::readiness(Platform platform) const {
  switch (ability(platform)) {
    case Ability::ready: return std::nullopt;
    case Ability::unsupported: return localized("Yönetilecek açık bir sohbet yok");
    case Ability::reconnect: break;
  }
  // Waiting is tested before the missing token, so a session still on its way from the keychain is
  // not reported as an account to connect.
  if (accounts_.account(platform).waiting)
    return localized("%@ hesabının oturumu anahtarlıktan bekleniyor", displayName(platform));
  if (!accounts_.account(platform).hasToken) return localized("Sohbeti yönetmek için %@ hesabını bağla", displayName(platform));
  return localized("%@ hesabını yeniden bağla: sohbeti yönetme izni gerekiyor", displayName(platform));
}

std::optional<bool> ChatModeration::hasScope(Platform platform, const QString& scope) const {
  const auto it = scopes_.constFind(platform);
  // Unread differs from refused: none means no scope set is stored, false means the stored set
  // lacks this scope.
  if (it == scopes_.constEnd()) return std::nullopt;
  return it->contains(scope);
}

// Answers false while scopes are unread, where ability answers reconnect, so a sign-in is not
// called outdated before it has been checked. It can also be true while ability is ready: a Twitch
// token with the three moderation scopes but without user:write:chat is such a case.
bool ChatModeration::needsReconnect(Platform platform) const {
  if (platform != Platform::twitch && platform != Platform::kick) return false;
  const auto it = scopes_.constFind(platform);
  if (!accounts_.account(platform).hasToken || it == scopes_.constEnd()) return false;
  QStringList needed = platform == Platform::twitch ? twitchModeration() : kickModeration();
  needed.append(chatWriteScope(platform));
  for (const QString& s : needed)
    if (!it->contains(s)) return true;
  return false;
}

// Showing an equal notice again emits no signal but still restarts its time on screen.
void ChatModeration::showNotice(const Notice& notice, double seconds) {
  if (notice_ != notice) {
    notice_ = notice;
    emit noticeChanged();
  }
  // A newer notice cancels the older timer, so that timer can never clear it.
  if (noticeTimer_) timers_->cancel(noticeTimer_);
  // Cancelling cannot recall a callback that has already been posted to the main thread; the
  // number catches that one. If notice A took 1 and notice B took 2, A's late callback compares 1
  // with 2 and leaves B alone.
  const uint64_t generation = ++noticeGeneration_;
  QPointer<ChatModeration> self(this);
  noticeTimer_ = timers_->after(seconds, [self, generation] {
    onMain([self, generation] {
      if (!self || self->noticeGeneration_ != generation || !self->notice_) return;
      self->noticeTimer_ = 0;
      self->notice_.reset();
      emit self->noticeChanged();
    });
  });
}

void ChatModeration::notify(const QString& text, std::optional<QUuid> undo) {
  showNotice(Notice{text, false, undo}, undo ? kUndoSeconds : kSuccessSeconds);
}

void ChatModeration::refuse(const QString& text) { showNotice(Notice{text, true, std::nullopt}, kFailureSeconds); }

void ChatModeration::closeNotice() {
  if (noticeTimer_) timers_->cancel(noticeTimer_);
  noticeTimer_ = 0;
  // Bumped even when nothing is shown, so a callback still on its way finds its number outdated.
  ++noticeGeneration_;
  if (!notice_) return;
  notice_.reset();
  emit noticeChanged();
}

// Uses the largest unit that divides evenly and so never rounds: 2880 gives 2 days, 1500 gives 25
// hours, 90 stays 90 minutes.
QString ChatModeration::durationText(int64_t minutes) {
  if (minutes >= 1440 && minutes % 1440 == 0) return localized("%lld gün", minutes / 1440);
  if (minutes >= 60 && minutes % 60 == 0) return localized("%lld saat", minutes / 60);
  return localized("%lld dakika", minutes);
}

// QCoro tasks begin running when they are created, so the work may already be under way here; this
// adds the counting and the failure handling.
void ChatModeration::start(QString failureText, QCoro::Task<Result<void>> work) {
  ++running_;
  // The lambda captures nothing and takes all it needs as parameters. Those are kept in the
  // coroutine's frame, whereas captures would die with the lambda when start returns.
  auto run = [](ChatModeration* self, QString text, QCoro::Task<Result<void>> w) -> QCoro::Task<> {
    co_await self->attempt(std::move(text), std::move(w));
    --self->running_;
  };
  (void)run(this, std::move(failureText), std::move(work));
}

QCoro::Task<> ChatModeration::attempt(QString failureText, QCoro::Task<Result<void>> work) {
  const Result<void> outcome = co_await std::move(work);
  if (outcome) co_return;
  const Failure& failure = outcome.failure();
  const QString told = failureText + QStringLiteral(": ") + failure.message;
  // The description is the platform's text and status, never the request: no token can reach the log.
  logLine(QStringLiteral("[sohbet] yönetim hatası: ") + told);
  // A refusal for lack of rights suggests that the stored scopes are outdated. The re-read is not
  // awaited, so the notice below does not wait for the network.
  if (const auto http = API::Failure::from(failure); http && (http->status == 401 || http->status == 403))
    (void)loadScopes();
  refuse(told);
}

void ChatModeration::readScopes(Platform platform, Result<QStringList> read) {
  const QString name = platform == Platform::twitch ? QStringLiteral("Twitch") : QStringLiteral("Kick");
  // A failed read keeps the earlier set, so a network error does not take away abilities already
  // known.
  if (!read) {
    logLine(QStringLiteral("[sohbet] %1 izinleri okunamadı: %2").arg(name, read.failure().message));
    return;
  }
  const QSet<QString> granted(read->begin(), read->end());
  // The contains test matters for a first read that grants nothing: value() also gives an empty
  // set for a missing entry, and without the test "read, but empty" would never be stored.
  if (scopes_.value(platform) == granted && scopes_.contains(platform)) return;
  scopes_.insert(platform, granted);
  emit scopesChanged();
}

QCoro::Task<> ChatModeration::loadScopes() {
  ++running_;
  for (Platform platform : kScopedPlatforms) {
    // A signed-out platform loses its scopes, and Kick also its cached broadcaster id, so neither
    // carries over to the next account that signs in.
    if (!accounts_.account(platform).hasToken) {
      if (scopes_.remove(platform)) emit scopesChanged();
      if (platform == Platform::kick) kickBroadcaster_.reset();
      continue;
    }
    Result<QStringList> read = co_await grantedScopes(platform);
    readScopes(platform, std::move(read));
  }
  // In the log, -1 means never read and 0 means read with nothing granted.
  const auto count = [&](Platform p) { return scopes_.contains(p) ? scopes_.value(p).size() : -1; };
  QStringList states;
  for (Platform p : kSummaryPlatforms)
    states.append(toString(p) + QLatin1Char('=') + abilityName(ability(p)));
  logLine(QStringLiteral("[sohbet] yönetim: %1 · twitch izinleri %2 · kick izinleri %3")
              .arg(states.join(QLatin1Char(' ')))
              .arg(count(Platform::twitch))
              .arg(count(Platform::kick)));
  if (probeOnCheck) co_await probe();
  --running_;
}

// Anything but Kick is validated at Twitch, so this is meant for the platforms in kScopedPlatforms
// alone.
QCoro::Task<Result<QStringList>> ChatModeration::grantedScopes(Platform platform) {
  Result<QString> token = co_await accounts_.validToken(platform);
  if (!token) co_return token.failure();
  const QString access = *token;
  if (platform == Platform::kick) {
    Result<QStringList> kickScopes = co_await KickAPI::tokenScopes(platforms(), access);
    co_return kickScopes;
  }
  Result<TwitchAPI::Validation> checked = co_await TwitchAPI::validate(feeds(), access);
  if (!checked) co_return checked.failure();
  co_return checked->scopes;
}

// A stored id spares the request; a looked-up one is saved through the accounts for the next call.
// A failed lookup saves nothing, so the next call tries again.
QCoro::Task<Result<QString>> ChatModeration::twitchUserID(QString token) {
  const ModerationAccounts::Account account = accounts_.account(Platform::twitch);
  if (!account.savedID.isEmpty()) co_return account.savedID;
  auto user = co_await TwitchAPI::currentUser(feeds(), token, account.clientID);
  if (!user) co_return user.failure();
  accounts_.saveID(Platform::twitch, user->id);
  co_return user->id;
}

// The id is kept in memory only, until loadScopes finds Kick without a token.
QCoro::Task<Result<int64_t>> ChatModeration::kickBroadcasterID(QString token) {
  if (kickBroadcaster_) co_return *kickBroadcaster_;
  auto channel = co_await KickAPI::channel(platforms(), token);
  if (!channel) co_return channel.failure();
  kickBroadcaster_ = channel->userID;
  co_return channel->userID;
}

}  // namespace pellavo
