// The endpoint self-test: requests that cannot harm anything (they name a
// message, ban or chat that cannot exist, or carry an empty text), one log
// line each, so that a reader of the log can tell which calls the sign-ins
// may make. Shows nothing; the only model field it may fill is Kick's
// broadcaster id.

#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ModerationRequests.h"

#include "platforms/feeds/TwitchAPI.h"
#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "support/LogLine.h"

namespace pellavo {

namespace {

const QString kYouTubeNothing = QStringLiteral("pellavo-yoklama");
const QString kNoMessage = QStringLiteral("00000000-0000-0000-0000-000000000000");

void logProbe(const QString& step, const Result<void>& outcome) {
  logLine(QStringLiteral("[sohbet] yoklama ") + step + QStringLiteral(": ") +
          (outcome ? QStringLiteral("kabul edildi") : outcome.failure().message));
}

void logUnconnected(const char* platform) {
  logLine(QStringLiteral("[sohbet] yoklama %1: hesap bağlı değil").arg(QLatin1String(platform)));
}

}  // namespace

QCoro::Task<> ChatModeration::probe() {
  // YouTube moderation.
  std::optional<QString> youtube;
  if (accounts_.account(Platform::youtube).hasToken) {
    auto token = co_await accounts_.validToken(Platform::youtube);
    if (token) youtube = *token;
  }
  if (!youtube) {
    logUnconnected("youtube");
  } else {
    logProbe(QStringLiteral("youtube mesaj silme"), co_await YouTubeAPI::deleteMessage(platforms(), *youtube, kYouTubeNothing));
    logProbe(QStringLiteral("youtube yasak kaldırma"), co_await YouTubeAPI::unban(platforms(), *youtube, kYouTubeNothing));
  }

  // Twitch moderation.
  const auto twitch = [this]() -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
    if (!accounts_.account(Platform::twitch).hasToken) co_return std::nullopt;
    auto token = co_await accounts_.validToken(Platform::twitch);
    if (!token) co_return std::nullopt;
    auto user = co_await twitchUserID(*token);
    if (!user) co_return std::nullopt;
    co_return std::make_pair(*token, *user);
  };
  const QString twitchClient = accounts_.account(Platform::twitch).clientID;
  if (auto signedIn = co_await twitch(); !signedIn) {
    logUnconnected("twitch");
  } else {
    logProbe(QStringLiteral("twitch mesaj silme"),
             co_await moderation::helix(feeds(), QStringLiteral("DELETE"), QStringLiteral("/moderation/chat"),
                                        moderation::twitchQuery(signedIn->second, true, QStringLiteral("message_id"),
                                                                kNoMessage),
                                        signedIn->first, twitchClient));
  }

  // Kick.
  std::optional<QString> kick;
  if (accounts_.account(Platform::kick).hasToken) {
    auto token = co_await accounts_.validToken(Platform::kick);
    if (token) kick = *token;
  }
  if (!kick) {
    logUnconnected("kick");
  } else {
    logProbe(QStringLiteral("kick mesaj silme"), co_await KickAPI::deleteMessage(platforms(), *kick, kNoMessage));
    const QString step = QStringLiteral("kick mesaj gönderme (boş)");
    auto broadcaster = co_await kickBroadcasterID(*kick);
    if (!broadcaster)
      logProbe(step, broadcaster.failure());
    else
      logProbe(step, co_await KickAPI::sendMessage(platforms(), *kick, *broadcaster, QString()));
  }

  // YouTube chat sending, to a chat that does not exist.
  if (accounts_.account(Platform::youtube).hasToken) {
    auto token = co_await accounts_.validToken(Platform::youtube);
    if (token)
      logProbe(QStringLiteral("youtube mesaj gönderme (olmayan sohbet)"),
               co_await YouTubeAPI::sendMessage(platforms(), *token, kYouTubeNothing, QStringLiteral("yoklama")));
  }

  // Twitch chat sending, of an empty text.
  if (auto signedIn = co_await twitch())
    logProbe(QStringLiteral("twitch mesaj gönderme (boş)"),
             co_await TwitchAPI::sendChatMessage(feeds(), signedIn->first, twitchClient,
                                                 signedIn->second, QString()));
}

}  // namespace pellavo
