#pragma once
// Kick's public API (paths under /public/v1/), its OAuth service and the
// website's channel pages, read without sign-in like a desktop browser.

#include "platforms/account/OAuth.h"
#include "platforms/webapi/PlatformEndpoints.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pellavo::KickAPI {

// The user agent of the channel pages, which refuse clients that are not browsers.
inline constexpr char kBrowserAgent[] =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
    "Safari/605.1.15";

OAuthConfig oauthConfig(const QString& clientID, const std::optional<QString>& clientSecret,
                        const PlatformEndpoints& endpoints);

// The signed-in account's own channel.
struct Channel {
  int64_t userID = 0;
  QString slug;
  QString title;
  std::optional<int64_t> categoryID;
  std::optional<QString> categoryName;
  std::optional<QString> server;
  std::optional<QString> key;
  bool live = false;
  std::optional<int64_t> viewers;
  std::optional<int64_t> subscribers;
  bool operator==(const Channel&) const = default;
};
QCoro::Task<Result<Channel>> channel(PlatformEndpoints endpoints, QString token);
QCoro::Task<Result<void>> updateChannel(PlatformEndpoints endpoints, QString token, QString title, std::optional<int64_t> categoryID,
                                        QStringList tags);

struct Profile {
  QString name;
  std::optional<QString> avatar;
  bool operator==(const Profile&) const = default;
};
QCoro::Task<Result<Profile>> myProfile(PlatformEndpoints endpoints, QString token);
QCoro::Task<Result<QStringList>> tokenScopes(PlatformEndpoints endpoints, QString token);

struct Category {
  int64_t id = 0;
  QString name;
  bool operator==(const Category&) const = default;
};
QCoro::Task<Result<QList<Category>>> searchCategories(PlatformEndpoints endpoints, QString token, QString text);

// Public channel pages.
struct ChannelInfo {
  int64_t channelID = 0;
  int64_t chatroomID = 0;
  std::optional<int64_t> followers;
  bool operator==(const ChannelInfo&) const = default;
};
QCoro::Task<Result<ChannelInfo>> channelInfo(PlatformEndpoints endpoints, QString slug);
struct ChannelProfile {
  QString name;
  std::optional<QString> avatar;
  std::optional<int64_t> followers;
  bool verified = false;
  QString bio;
  bool operator==(const ChannelProfile&) const = default;
};
QCoro::Task<Result<ChannelProfile>> channelProfile(PlatformEndpoints endpoints, QString slug);

// Chat and moderation.
QCoro::Task<Result<void>> sendMessage(PlatformEndpoints endpoints, QString token, int64_t broadcasterUserID, QString text);
QCoro::Task<Result<void>> deleteMessage(PlatformEndpoints endpoints, QString token, QString messageID);
QCoro::Task<Result<void>> ban(PlatformEndpoints endpoints, QString token, int64_t broadcasterUserID, int64_t userID, std::optional<int64_t> minutes,
                              std::optional<QString> reason);
QCoro::Task<Result<void>> unban(PlatformEndpoints endpoints, QString token, int64_t broadcasterUserID, int64_t userID);

// Revokes an access or refresh token; only the outcome is logged.
QCoro::Task<void> revokeToken(PlatformEndpoints endpoints, QString token, bool refresh);

}  // namespace pellavo::KickAPI
