#pragma once
// The YouTube Data API and Google sign-in calls of the studio. Each call is a
// coroutine taking the account's access token first; it sends one request
// (a few send two) through API::request and reads the reply by key paths.
// Calls keep no state, and neither log nor retry unless said here.

#include "platforms/account/OAuth.h"
#include "platforms/webapi/CategoryItem.h"
#include "platforms/webapi/PlatformEndpoints.h"
#include "net/api/ApiStream.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::YouTubeAPI {

OAuthConfig oauthConfig(const QString& clientID, const std::optional<QString>& clientSecret,
                        const PlatformEndpoints& endpoints);
// The application's own Google client; its code exchange and refresh go to
// the maker's service at `serviceBase` + "v1/oauth/google/token".
OAuthConfig builtInOAuthConfig(const QUrl& serviceBase,
                               const PlatformEndpoints& endpoints);

// The user's sentence for a failed YouTube call.
QString explainError(const Failure& failure);
// A description YouTube accepts (angle signs replaced, at most 5000 UTF-8 bytes).
QString cleanDescription(const QString& text);

// Lookups of broadcasts.
struct BoundBroadcast {
  QString id;
  std::optional<QString> liveChatID;
  std::optional<QDateTime> actualStart;
  bool operator==(const BoundBroadcast&) const = default;
};
QCoro::Task<Result<std::optional<BoundBroadcast>>> broadcastInfo(PlatformEndpoints endpoints, QString token, QString streamID);

struct BroadcastState {
  QString lifeCycleStatus;
  std::optional<QString> liveChatID;
  std::optional<QDateTime> scheduledStart;
  bool operator==(const BroadcastState&) const = default;
};
QCoro::Task<Result<std::optional<BroadcastState>>> broadcast(PlatformEndpoints endpoints, QString token, QString broadcastID);

// Creation, with one retry when YouTube refuses the start time, the embed or
// the latency setting.
struct NewBroadcast {
  QString id;
  std::optional<QString> liveChatID;
};
QCoro::Task<Result<NewBroadcast>> insertBroadcast(PlatformEndpoints endpoints, QString token, QString title, QString description, QString privacy,
                                                  std::optional<QString> categoryID, std::optional<QDateTime> start);

// The ingest of a stream: the saved one while YouTube still gives its RTMPS
// address, otherwise a new reusable stream.
struct IngestPoint {
  QString streamID;
  QString address;
  QString streamName;
  bool operator==(const IngestPoint&) const = default;
};
QCoro::Task<Result<IngestPoint>> liveStream(PlatformEndpoints endpoints, QString token, std::optional<QString> savedStreamID, QString title);
QCoro::Task<Result<void>> updateBroadcast(PlatformEndpoints endpoints, QString token, QString broadcastID, QString title, QString description);
QCoro::Task<Result<void>> bindStream(PlatformEndpoints endpoints, QString token, QString broadcastID, QString streamID);
QCoro::Task<Result<void>> completeBroadcast(PlatformEndpoints endpoints, QString token, QString broadcastID);
QCoro::Task<Result<void>> deleteBroadcast(PlatformEndpoints endpoints, QString token, QString broadcastID);

// Video details and categories.
QCoro::Task<Result<void>> updateVideo(PlatformEndpoints endpoints, QString token, QString videoID, QString title, QString description,
                                      std::optional<QString> categoryID, QStringList tags,
                                      std::optional<QString> language);
// `region` empty: the locale's region, "US" when it has none.
QCoro::Task<Result<QList<CategoryItem>>> videoCategories(PlatformEndpoints endpoints, QString token, QString region = {});

// Live chat. The stream hands every whole object of the reply to `onObject`
// until the reply ends (success), fails, or `stop` is used.
inline constexpr int kChatStreamTimeoutMs = 3'600'000;
QCoro::Task<Result<void>> chatStream(PlatformEndpoints endpoints, QString liveChatID, std::optional<QString> pageToken, QString token,
                                     std::function<void(const QByteArray&)> onObject,
                                     std::shared_ptr<API::StreamStop> stop = nullptr);
struct ChatPage {
  QList<QJsonObject> items;
  std::optional<QString> nextPageToken;
  double pollingSeconds = 5;
};
QCoro::Task<Result<ChatPage>> chatMessages(PlatformEndpoints endpoints, QString token, QString liveChatID, std::optional<QString> pageToken);
QCoro::Task<Result<void>> deleteMessage(PlatformEndpoints endpoints, QString token, QString messageID);
QCoro::Task<Result<void>> unban(PlatformEndpoints endpoints, QString token, QString banID);
QCoro::Task<Result<void>> sendMessage(PlatformEndpoints endpoints, QString token, QString liveChatID, QString text);
// The ban's id, empty when the reply has none. No seconds: a permanent ban.
QCoro::Task<Result<QString>> ban(PlatformEndpoints endpoints, QString token, QString liveChatID, QString channelID, std::optional<int64_t> seconds);
QCoro::Task<Result<void>> addModerator(PlatformEndpoints endpoints, QString token, QString liveChatID, QString channelID);
QCoro::Task<Result<void>> removeModerator(PlatformEndpoints endpoints, QString token, QString liveChatID, QString channelID);

// The signed-in account.
struct Channel {
  QString id;
  QString title;
  std::optional<int64_t> subscribers;
  bool operator==(const Channel&) const = default;
};
QCoro::Task<Result<Channel>> myChannel(PlatformEndpoints endpoints, QString token);
struct ChannelDetails {
  QString title;
  std::optional<QString> avatar;
  std::optional<int64_t> subscribers;
  std::optional<QString> uploadsPlaylist;
  bool operator==(const ChannelDetails&) const = default;
};
QCoro::Task<Result<ChannelDetails>> channelDetails(PlatformEndpoints endpoints, QString token);

// Live figures.
struct VideoStats {
  std::optional<int64_t> viewers, views, likes;
  bool operator==(const VideoStats&) const = default;
};
QCoro::Task<Result<VideoStats>> videoStats(PlatformEndpoints endpoints, QString token, QString videoID);
struct Subscriber {
  QString id;
  QString name;
  bool operator==(const Subscriber&) const = default;
};
QCoro::Task<Result<QList<Subscriber>>> recentSubscribers(PlatformEndpoints endpoints, QString token);
struct Upload {
  QString title;
  std::optional<QString> thumbnail;
  std::optional<QDateTime> published;
  std::optional<int64_t> views;
  bool operator==(const Upload&) const = default;
};
QCoro::Task<Result<QList<Upload>>> recentUploads(PlatformEndpoints endpoints, QString token, QString uploadsPlaylistID);

// Asks Google to revoke the token; only the outcome is logged, never the token.
QCoro::Task<void> revokeToken(PlatformEndpoints endpoints, QString token);

}  // namespace pellavo::YouTubeAPI
