#pragma once
// Connecting a Twitch account without a browser redirect: the device flow
// (a short code the user approves on Twitch while the studio polls), the
// OAuth configuration for the shared sign-in, and token revocation. The
// account side owns the client id, the polling and the token.

#include "platforms/account/OAuth.h"
#include "platforms/feeds/FeedEndpoints.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <variant>

namespace pellavo::TwitchAPI {

struct DeviceCode {
  QString device;
  QString user;  // the short code the user types
  QUrl url;
  double interval = 5;  // seconds between polls, at least 2
  QDateTime expires;
};

struct PollPending {};
struct PollSlowDown {};
using Poll = std::variant<OAuthToken, PollPending, PollSlowDown>;

struct FormReply {
  int status = 0;
  QJsonObject object;  // empty when the body is not a JSON object
  QByteArray body;
};

OAuthConfig oauthConfig(const FeedEndpoints& endpoints, const QString& clientID, std::optional<QString> clientSecret);
QCoro::Task<Result<FormReply>> postForm(QUrl url, QMap<QString, QString> fields);
QCoro::Task<Result<DeviceCode>> startDeviceCode(FeedEndpoints endpoints, QString clientID);
QCoro::Task<Result<Poll>> pollDeviceCode(FeedEndpoints endpoints, QString clientID, QString deviceCode);
QCoro::Task<Result<void>> revoke(FeedEndpoints endpoints, QString clientID, QString token);

// The readers of the replies, apart from the transfer.
Result<DeviceCode> readDeviceCode(const FormReply& reply, const QDateTime& now);
Result<Poll> readPoll(const FormReply& reply, const QDateTime& now);

}  // namespace pellavo::TwitchAPI
