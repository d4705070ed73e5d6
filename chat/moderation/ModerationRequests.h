#pragma once
// Pieces the moderation and sending work shares (internal to chat/moderation):
// the Twitch Helix requests with their query items, and the failures the
// work raises itself before any request.

#include "platforms/feeds/FeedEndpoints.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::moderation {

using Query = QList<QPair<QString, QString>>;

// "broadcaster_id" and, when asked, "moderator_id", both the streamer's own
// id, then `name` = `value` when a name is given.
Query twitchQuery(const QString& user, bool moderator, const QString& name = {}, const QString& value = {});
// {"data": {"user_id", "duration"}}: the duration only for a timeout, in
// seconds clamped to what Twitch accepts (1 s to 14 days).
QJsonValue twitchBan(const QString& user, std::optional<int64_t> minutes);
inline constexpr int64_t kTwitchLongestTimeout = 1'209'600;

// One Helix request whose reply is not used.
QCoro::Task<Result<void>> helix(FeedEndpoints endpoints, QString method, QString path, Query query, QString token,
                                QString clientID, std::optional<QJsonValue> body = std::nullopt);

// A Kick user id: decimal digits only.
std::optional<int64_t> kickUser(const QString& text);

Failure noOpenChat();    // "açık sohbet yok"
Failure noXBroadcast();  // "X'te süren yayın yok"
Failure noUserID();      // "kullanıcı kimliği yok"
Failure noBanID();       // "yasağın kimliği yok"

}  // namespace pellavo::moderation
