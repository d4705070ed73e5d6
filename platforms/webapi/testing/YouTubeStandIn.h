#pragma once
// A stand-in of the YouTube Data API, the live-chat stream and Google's token
// and revocation endpoints, answering in the shapes of the published
// resources (liveBroadcast, liveStream, video, videoCategory, channel,
// liveChatModerator, list responses with kind, etag and pageInfo, and the
// Google error body with error.errors[].reason). Counts are decimal text, as
// YouTube writes them.

#include "platforms/webapi/testing/PlatformStandIn.h"

#include <QJsonArray>
#include <QMap>
#include <QStringList>

namespace pellavo::testing {

class YouTubeStandIn : public PlatformStandIn {
 public:
  struct Stream {
    QString id;
    QString streamName;
    bool rtmps = true;  // false: only the plain ingestion address
  };
  struct Broadcast {
    QString id;
    QString boundStreamId;  // empty: not bound
    QString lifeCycleStatus = QStringLiteral("live");
    QString liveChatId;
    QString actualStartTime;
    QJsonObject snippet;  // further snippet members as stored
  };

  QList<Stream> streams;
  QList<Broadcast> broadcasts;
  QMap<QString, QJsonObject> videoSnippets;  // video id → snippet
  QStringList moderatorPages;                // one channel id list per page, joined by ","
  QJsonObject channel;                       // the signed-in channel; empty: none
  // Live chats that take bans and messages besides the broadcasts' own.
  QStringList liveChats;

  // The RTMPS ingestion address every stream gives (tests point it at a local server).
  QString rtmpsIngestion = QStringLiteral("rtmps://a.rtmps.youtube.com/live2");

  // Refusals of the next broadcast creations, by reason, in order.
  QStringList refuseBroadcast;

  // A Google error reply of `status` with `reason`.
  static StandInReply error(int status, const QString& reason, const QString& message);
  // A channel resource as the channels list returns it.
  static QJsonObject channelResource(const QString& id, const QString& title, const QString& subscribers);

 protected:
  bool liveChatKnown(const QString& id) const;
  std::optional<StandInReply> answer(const StandInRequest& request) override;
  StandInReply notFound(const StandInRequest& request) const override;
  bool needsToken(const StandInRequest& request) const override;

 private:
  StandInReply listReply(const QString& kind, const QJsonArray& items, const QString& nextPageToken = {}) const;
  QJsonObject broadcastResource(const Broadcast& b) const;
  QJsonObject streamResource(const Stream& s) const;
  int made_ = 0;
};

}  // namespace pellavo::testing
