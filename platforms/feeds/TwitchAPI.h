#pragma once
// Calls to the Twitch Helix API and token validation. Stateless: every call
// takes the access token and the client id of the Twitch application in use.
// Failures are our Failure (API::Failure::from gives the HTTP status).

#include "platforms/feeds/FeedEndpoints.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pellavo {

enum class TwitchChatAudience;

namespace TwitchAPI {

struct User {
  QString id;
  QString login;
  QString name;  // the login when the display name is empty
  std::optional<QString> avatar;
  bool operator==(const User&) const = default;
};

struct StreamStatus {
  bool live = false;
  std::optional<int64_t> viewers;
};

struct Channel {
  QString title;
  QString game;
};

struct Validation {
  QString userID;
  std::optional<QString> login;
  QStringList scopes;
};

// The scopes the studio asks for, in order.
const QStringList& scopes();

// The Helix base with `path` appended and, when given, the query items in order.
QUrl helixURL(const FeedEndpoints& endpoints, const QString& path, const QList<QPair<QString, QString>>& query = {});

// Any Helix request with the bearer and "Client-Id"; the reply's JSON.
QCoro::Task<Result<QJsonValue>> helix(FeedEndpoints endpoints, QString method, QString path,
                                      QList<QPair<QString, QString>> query, QString token, QString clientID,
                                      std::optional<QJsonValue> body = std::nullopt);

QCoro::Task<Result<User>> currentUser(FeedEndpoints endpoints, QString token, QString clientID);
QCoro::Task<Result<QString>> streamKey(FeedEndpoints endpoints, QString token, QString clientID, QString userID);
QCoro::Task<Result<std::optional<int64_t>>> followers(FeedEndpoints endpoints, QString token, QString clientID, QString userID);
QCoro::Task<Result<std::optional<int64_t>>> subscriptions(FeedEndpoints endpoints, QString token, QString clientID,
                                                          QString userID);
QCoro::Task<Result<StreamStatus>> streamStatus(FeedEndpoints endpoints, QString token, QString clientID, QString userID);
QCoro::Task<Result<Channel>> channel(FeedEndpoints endpoints, QString token, QString clientID, QString userID);
QCoro::Task<Result<QList<QPair<QString, QString>>>> searchCategories(FeedEndpoints endpoints, QString token,
                                                                     QString clientID, QString text);
QCoro::Task<Result<void>> sendChatMessage(FeedEndpoints endpoints, QString token, QString clientID, QString userID,
                                          QString text);
QCoro::Task<Result<void>> setChatAudience(FeedEndpoints endpoints, QString token, QString clientID, QString userID,
                                          TwitchChatAudience audience);

// GET "/oauth2/validate" with "Authorization: OAuth <token>".
QCoro::Task<Result<Validation>> validate(FeedEndpoints endpoints, QString token);

// Reply readers, apart from the transfer so that they can be fuzzed and tested on their own.
Result<User> readUser(const QJsonValue& reply);
StreamStatus readStreamStatus(const QJsonValue& reply);
QList<QPair<QString, QString>> readCategories(const QJsonValue& reply);
Result<Validation> readValidation(int status, const QByteArray& body);
// The first 500 user-perceived characters.
QString chatText(const QString& text);

}  // namespace TwitchAPI
}  // namespace pellavo
