/*
 * Builds the query items and ban body for Twitch, reduces a Helix reply to success or failure,
 * checks Kick user ids and words the failures raised before a request. Callers pass the built
 * query and body on to helix() with a token and client id. No state is kept between calls.
 */
#include "chat/moderation/ModerationRequests.h"

#include "platforms/feeds/TwitchAPI.h"
#include "platforms/webapi/PlatformRequest.h"
#include "support/Localized.h"

#include <QJsonObject>

#include <algorithm>

namespace pellavo::moderation {

Query twitchQuery(const QString& user, bool moderator, const QString& name, const QString& value) {
  Query q;
  q.append({QStringLiteral("broadcaster_id"), user});
  if (moderator) q.append({QStringLiteral("moderator_id"), user});
  if (!name.isEmpty()) q.append({name, value});
  return q;
}

QJsonValue twitchBan(const QString& user, std::optional<int64_t> minutes) {
  QJsonObject data{{QStringLiteral("user_id"), user}};
  if (minutes) {
    // Minutes come bounded by their callers, so the product cannot overflow.
    const int64_t seconds = std::clamp<int64_t>(*minutes * 60, 1, kTwitchLongestTimeout);
    // Zero minutes would go out as 1 second, and 30000 minutes, or 1,800,000 seconds, as
    // 1,209,600. Values this small are exact in a double.
    data.insert(QStringLiteral("duration"), static_cast<double>(seconds));
  }
  return QJsonObject{{QStringLiteral("data"), data}};
}

QCoro::Task<Result<void>> helix(FeedEndpoints endpoints, QString method, QString path, Query query, QString token,
                                QString clientID, std::optional<QJsonValue> body) {
  auto reply = co_await TwitchAPI::helix(std::move(endpoints), method, path, query, token, clientID, body);
  if (!reply) co_return reply.failure();
  co_return success();
}

std::optional<int64_t> kickUser(const QString& text) {
  // Eighteen digits always fit a signed 64-bit integer, so the conversion below cannot overflow.
  // Signs, spaces and non-ASCII digits are rejected by the loop.
  if (text.isEmpty() || text.size() > 18) return std::nullopt;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  return text.toLongLong();
}

Failure noOpenChat() { return platformFailure(0, localized("açık sohbet yok")); }
Failure noXBroadcast() { return platformFailure(0, localized("X'te süren yayın yok")); }
Failure noUserID() { return platformFailure(0, localized("kullanıcı kimliği yok")); }
Failure noBanID() { return platformFailure(0, localized("yasağın kimliği yok")); }

}  // namespace pellavo::moderation
