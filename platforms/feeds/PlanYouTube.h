#pragma once
// What the plans store needs of YouTube and the go-live engine to keep an
// upcoming broadcast in step with a plan. The YouTube calls themselves belong
// to the platform API layer; the application fills these in from there.

#include "platforms/feeds/FeedEndpoints.h"
#include "support/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellavo {

struct PlanYouTube {
  struct Broadcast {
    QString lifeCycleStatus;
    std::optional<QString> liveChatID;
    std::optional<QDateTime> scheduledStart;
  };
  struct NewBroadcast {
    QString title;
    QString description;
    QString privacy;
    std::optional<QString> category;
    QDateTime scheduledStart;
  };
  struct VideoDetails {
    QString id;
    QString title;
    QString description;
    std::optional<QString> category;
    QStringList tags;
    std::optional<QString> language;
  };

  // The YouTube account has a token; it publishes through the account (not a manual server and key).
  std::function<bool()> hasToken;
  std::function<bool()> usesAccount;
  std::function<QCoro::Task<Result<QString>>()> token;
  std::function<QCoro::Task<Result<std::optional<Broadcast>>>(QString token, QString id)> broadcast;
  std::function<QCoro::Task<Result<QString>>(QString token, NewBroadcast broadcast)> insertBroadcast;
  std::function<QCoro::Task<Result<void>>(QString token, VideoDetails details)> updateVideoDetails;
  std::function<QCoro::Task<Result<void>>(QString token, QString id)> deleteBroadcast;
  // The user text for a failed YouTube call.
  std::function<QString(const Failure&)> explainError;
  // JPEG bytes of a cover picture, or none when the file is no picture.
  std::function<std::optional<QByteArray>(const QString& path)> loadCover;

  FeedEndpoints endpoints;
};

}  // namespace pellavo
