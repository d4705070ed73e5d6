#pragma once
// The X API v2 calls of the studio (paths under /2/): streaming sources,
// broadcasts and their chat, users and followers, categories, revocation.

#include "platforms/account/OAuth.h"
#include "platforms/webapi/CategoryItem.h"
#include "platforms/webapi/PlatformEndpoints.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo {

// Who may write in the chat of an X broadcast.
enum class XChatAudience { standard, everyone, verified, following, subscribers, off };
QString toString(XChatAudience audience);
std::optional<XChatAudience> xChatAudienceFromString(const QString& text);
QString label(XChatAudience audience);

namespace XAPI {

OAuthConfig oauthConfig(const QString& clientID, const std::optional<QString>& clientSecret,
                        const PlatformEndpoints& endpoints);

inline constexpr char kSourceName[] = "Pellavo";
inline constexpr char kFallbackRegion[] = "us-east-1";

struct Source {
  QString id;
  QString url;
  QString key;
  bool operator==(const Source&) const = default;
};
// The saved source while X still gives its address and key, else a new one
// in the region X suggests.
QCoro::Task<Result<Source>> streamSource(PlatformEndpoints endpoints, QString token, std::optional<QString> savedSourceID);
// Never fails: anything but a clear yes is false.
QCoro::Task<bool> isSourceActive(PlatformEndpoints endpoints, QString token, QString sourceID);

struct NewBroadcast {
  QString id;
  std::optional<QString> shareURL;
  bool operator==(const NewBroadcast&) const = default;
};
// Retries once without category and language when X answers 400 to them.
QCoro::Task<Result<NewBroadcast>> createBroadcast(PlatformEndpoints endpoints, QString token, QString sourceID, QString title, bool announce,
                                                  std::optional<QString> categoryID, std::optional<QString> language,
                                                  XChatAudience audience);
QCoro::Task<Result<void>> setChatOption(PlatformEndpoints endpoints, QString token, QString broadcastID, XChatAudience audience);
QCoro::Task<Result<void>> setBroadcastState(PlatformEndpoints endpoints, QString token, QString broadcastID);  // ends it
struct Viewers {
  std::optional<int64_t> now, total;
  bool operator==(const Viewers&) const = default;
};
QCoro::Task<Result<Viewers>> broadcastViewers(PlatformEndpoints endpoints, QString token, QString broadcastID);
QCoro::Task<Result<QList<CategoryItem>>> broadcastCategories(PlatformEndpoints endpoints, QString token);

// Users.
QCoro::Task<Result<QString>> userID(PlatformEndpoints endpoints, QString token);
QCoro::Task<Result<QString>> myHandle(PlatformEndpoints endpoints, QString token);  // "@name", or "X"
struct Profile {
  QString name;
  QString handle;  // without "@"
  std::optional<QString> avatar;
  bool verified = false;
  bool operator==(const Profile&) const = default;
};
QCoro::Task<Result<Profile>> myProfile(PlatformEndpoints endpoints, QString token);
QCoro::Task<Result<int64_t>> followerCount(PlatformEndpoints endpoints, QString token);
struct Follower {
  QString id;
  QString name;
  bool operator==(const Follower&) const = default;
};
QCoro::Task<Result<QList<Follower>>> recentFollowers(PlatformEndpoints endpoints, QString token, int count);

// Chat of a broadcast.
QCoro::Task<Result<void>> sendMessage(PlatformEndpoints endpoints, QString token, QString broadcastID, QString text);
QCoro::Task<Result<void>> deleteMessage(PlatformEndpoints endpoints, QString token, QString broadcastID, QString messageID);
QCoro::Task<Result<void>> mute(PlatformEndpoints endpoints, QString token, QString broadcastID, QString userID, std::optional<int64_t> minutes);
QCoro::Task<Result<void>> unmute(PlatformEndpoints endpoints, QString token, QString broadcastID, QString userID);
QCoro::Task<Result<void>> setModerator(PlatformEndpoints endpoints, QString token, QString userID, bool add);

// Revokes a token with the application's credentials; only the outcome is logged.
QCoro::Task<void> revokeToken(PlatformEndpoints endpoints, QString token, bool refresh, QString clientID, QString clientSecret);

}  // namespace XAPI

}  // namespace pellavo
