/*
 * Sends requests to Twitch's Helix API and turns the JSON replies into small typed results. The
 * public calls are mostly plain functions that build the path, query and body, then hand them to
 * helixRead, which awaits helix and passes a successful reply to a reader function. Request
 * failures go back unchanged without reaching the reader, while a reader adds its own failure when
 * an accepted request lacks what is needed. Token validation takes a separate route, because it
 * uses another base address and header and needs the raw status and body. No state is kept between
 * calls.
 */
#include "platforms/feeds/TwitchAPI.h"

#include "platforms/feeds/StreamSetup.h"
#include "net/api/Api.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

namespace pellavo::TwitchAPI {

namespace {

// Gives nothing both for a missing path and for a value that isn't a string, so readers treat a
// null field like an absent one. In a path such as "data.0.id" the number picks the array element.
std::optional<QString> text(const QJsonValue& reply, const QString& path) {
  auto v = jsonValue(reply, path);
  if (v && v->isString()) return v->toString();
  return std::nullopt;
}

// Status 0 marks a failure found in the content of a reply, as opposed to one that carries an HTTP
// status.
Failure ownFailure(const QString& message) { return API::Failure{0, message, std::nullopt}.toFailure(); }

// Built outside the coroutines: g++ 12 miscompiles brace-initialised lists inside them.
API::Headers oneHeader(const QString& name, const QString& value) {
  API::Headers headers;
  headers.insert(name, value);
  return headers;
}

}  // namespace

// The calls below depend on these: streamKey needs the stream key scope, sendChatMessage
// user:write:chat and setChatAudience the chat settings scope. A token granted before a scope was
// added here does not have it, so the user has to sign in again.
const QStringList& scopes() {
  static const QStringList list = {
      QStringLiteral("channel:read:stream_key"),        QStringLiteral("channel:manage:broadcast"),
      QStringLiteral("user:read:chat"),                 QStringLiteral("moderator:read:followers"),
      QStringLiteral("channel:read:subscriptions"),     QStringLiteral("moderator:manage:chat_messages"),
      QStringLiteral("moderator:manage:banned_users"),  QStringLiteral("channel:manage:moderators"),
      QStringLiteral("user:write:chat"),                QStringLiteral("moderator:manage:chat_settings"),
      QStringLiteral("channel:read:redemptions"),       QStringLiteral("channel:manage:polls")};
  return list;
}

QUrl helixURL(const FeedEndpoints& endpoints, const QString& path, const QList<QPair<QString, QString>>& query) {
  QUrl url = FeedEndpoints::join(endpoints.twitchHelix, path);
  // Without items the query is left unset, so the address doesn't end in a bare "?".
  if (!query.isEmpty()) {
    // Names and values are percent-encoded before they go in, because QUrlQuery leaves a plus sign
    // as it is and a server may read that as a space. A search for "C++" goes out as "C%2B%2B",
    // and an "&" inside a value can't start a new item.
    QUrlQuery q;
    for (const auto& [name, value] : query)
      q.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)), QString::fromUtf8(QUrl::toPercentEncoding(value)));
    // The string is already fully encoded; StrictMode takes it as such instead of trying to repair
    // it.
    url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
  }
  return url;
}

// The parameters are taken by value so that the coroutine frame owns them while the request is
// under way; references could dangle once the caller has returned.
QCoro::Task<Result<QJsonValue>> helix(FeedEndpoints endpoints, QString method, QString path,
                                      QList<QPair<QString, QString>> query, QString token, QString clientID,
                                      std::optional<QJsonValue> body) {
  co_return co_await API::request(method, helixURL(endpoints, path, query), token, std::move(body),
                                  oneHeader(QString::fromUtf8("Client-Id"), clientID));
}

Result<User> readUser(const QJsonValue& reply) {
  const auto id = text(reply, QStringLiteral("data.0.id"));
  const auto login = text(reply, QStringLiteral("data.0.login"));
  // Id and login are required, since the other calls are addressed by the id. The display name and
  // the picture may be missing.
  if (!id || !login) return ownFailure(localized("Twitch hesap bilgisi alınamadı"));
  // The login is passed twice: the second one fills the name until a non-empty display name
  // replaces it.
  User user{*id, *login, *login, text(reply, QStringLiteral("data.0.profile_image_url"))};
  if (auto name = text(reply, QStringLiteral("data.0.display_name")); name && !name->isEmpty()) user.name = *name;
  return user;
}

StreamStatus readStreamStatus(const QJsonValue& reply) {
  auto first = jsonValue(reply, QStringLiteral("data.0"));
  // An empty list is the normal answer for a channel that is offline, so it gives the default
  // status, not live and without a viewer count, rather than a failure.
  if (!first || !first->isObject()) return {};
  const QJsonObject o = first->toObject();
  return StreamStatus{o.value(QStringLiteral("type")).toString() == QStringLiteral("live"),
                      jsonInt(o.value(QStringLiteral("viewer_count")))};
}

// Returns id and name pairs in the order of the reply. Entries lacking either string are skipped
// one by one, and a reply without a data array gives an empty list, so a caller can't tell it from
// a search with no hits.
QList<QPair<QString, QString>> readCategories(const QJsonValue& reply) {
  QList<QPair<QString, QString>> out;
  auto data = jsonValue(reply, QStringLiteral("data"));
  if (!data || !data->isArray()) return out;
  for (const auto& item : data->toArray()) {
    const QJsonObject o = item.toObject();
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue name = o.value(QStringLiteral("name"));
    if (id.isString() && name.isString()) out.append({id.toString(), name.toString()});
  }
  return out;
}

// Cuts at grapheme boundaries, so an emoji made of several code points is kept or dropped as a
// whole. The positions are UTF-16 offsets, which is why the end is tracked separately from the
// count.
QString chatText(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  qsizetype end = 0;
  while (count < 500) {
    const qsizetype next = finder.toNextBoundary();
    // The text ran out before 500 boundaries, so it is returned whole. With exactly 500 the loop
    // ends by itself and the cut falls at the end of the text; with 501 the last one is dropped.
    if (next < 0) return text;
    end = next;
    ++count;
  }
  return text.left(end);
}

namespace {

using Query = QList<QPair<QString, QString>>;

// The coroutine part of each call; the callers below build their arguments
// outside coroutines because g++ 12 miscompiles brace-initialised lists inside them.
template <class T>
QCoro::Task<Result<T>> helixRead(FeedEndpoints endpoints, QString method, QString path, Query query, QString token,
                                 QString clientID, std::optional<QJsonValue> body,
                                 std::function<Result<T>(const QJsonValue&)> read) {
  // The reader is held by value in the coroutine frame, because it is needed only after this wait.
  // Callers name T explicitly, as it can't be deduced from a function or lambda passed for the
  // std::function parameter.
  auto reply = co_await helix(endpoints, method, path, query, token, clientID, std::move(body));
  if (!reply) co_return reply.failure();
  co_return read(*reply);
}

// Values go in as plain text, because helixURL does the encoding. Encoding them here as well would
// turn "%2B" into "%252B".
Query pairs(std::initializer_list<std::pair<const char*, QString>> items) {
  Query q;
  for (const auto& [name, value] : items) q.append({QString::fromLatin1(name), value});
  return q;
}

// Has no failure of its own: what jsonInt makes of the total is passed on as a success, so callers
// must handle an empty count as well as a number.
Result<std::optional<int64_t>> readTotal(const QJsonValue& reply) {
  return jsonInt(jsonValue(reply, QStringLiteral("total")));
}

// Twitch can accept the request and still drop the message, so a successful request isn't proof of
// delivery. Only an explicit false counts as dropped; a reply without is_sent passes as sent. The
// drop reason is shown when there is one.
Result<void> readSent(const QJsonValue& reply) {
  auto sent = jsonValue(reply, QStringLiteral("data.0.is_sent"));
  if (sent && sent->isBool() && !sent->toBool()) {
    if (auto reason = text(reply, QStringLiteral("data.0.drop_reason.message"))) return ownFailure(*reason);
    return ownFailure(localized("Twitch mesajı kabul etmedi"));
  }
  return success();
}

// A finished success in the form of a task, so that a plain function can return early without
// sending anything.
QCoro::Task<Result<void>> nothingToDo() { co_return success(); }

}  // namespace

QCoro::Task<Result<User>> currentUser(FeedEndpoints endpoints, QString token, QString clientID) {
  return helixRead<User>(endpoints, QStringLiteral("GET"), QStringLiteral("/users"), {}, token, clientID, std::nullopt,
                         readUser);
}

QCoro::Task<Result<QString>> streamKey(FeedEndpoints endpoints, QString token, QString clientID, QString userID) {
  return helixRead<QString>(endpoints, QStringLiteral("GET"), QStringLiteral("/streams/key"),
                            pairs({{"broadcaster_id", userID}}), token, clientID, std::nullopt,
                            [](const QJsonValue& reply) -> Result<QString> {
                              auto key = text(reply, QStringLiteral("data.0.stream_key"));
                              // An empty key is refused like a missing one, so a successful result
                              // always holds a usable string.
                              if (!key || key->isEmpty()) return ownFailure(localized("Twitch yayın anahtarı alınamadı"));
                              return *key;
                            });
}

QCoro::Task<Result<std::optional<int64_t>>> followers(FeedEndpoints endpoints, QString token, QString clientID,
                                                      QString userID) {
  // Only the total is read, so one entry per page is enough and keeps the reply small.
  return helixRead<std::optional<int64_t>>(endpoints, QStringLiteral("GET"), QStringLiteral("/channels/followers"),
                                           pairs({{"broadcaster_id", userID}, {"first", QStringLiteral("1")}}), token,
                                           clientID, std::nullopt, readTotal);
}

QCoro::Task<Result<std::optional<int64_t>>> subscriptions(FeedEndpoints endpoints, QString token, QString clientID,
                                                          QString userID) {
  return helixRead<std::optional<int64_t>>(endpoints, QStringLiteral("GET"), QStringLiteral("/subscriptions"),
                                           pairs({{"broadcaster_id", userID}, {"first", QStringLiteral("1")}}), token,
                                           clientID, std::nullopt, readTotal);
}

// An offline channel is a success with live set to false; a failure here means that the request
// itself failed. This endpoint filters by user_id, unlike its neighbours, which take
// broadcaster_id.
QCoro::Task<Result<StreamStatus>> streamStatus(FeedEndpoints endpoints, QString token, QString clientID, QString userID) {
  return helixRead<StreamStatus>(endpoints, QStringLiteral("GET"), QStringLiteral("/streams"),
                                 pairs({{"user_id", userID}}), token, clientID, std::nullopt,
                                 [](const QJsonValue& reply) -> Result<StreamStatus> { return readStreamStatus(reply); });
}

QCoro::Task<Result<Channel>> channel(FeedEndpoints endpoints, QString token, QString clientID, QString userID) {
  return helixRead<Channel>(endpoints, QStringLiteral("GET"), QStringLiteral("/channels"),
                            pairs({{"broadcaster_id", userID}}), token, clientID, std::nullopt,
                            [](const QJsonValue& reply) -> Result<Channel> {
                              // Missing texts become empty strings, so a channel without a title
                              // and a reply without that field look the same to the caller.
                              return Channel{text(reply, QStringLiteral("data.0.title")).value_or(QString()),
                                             text(reply, QStringLiteral("data.0.game_name")).value_or(QString())};
                            });
}

// Asks for at most eight matches. The search text may hold spaces and symbols, since helixURL
// encodes it.
QCoro::Task<Result<QList<QPair<QString, QString>>>> searchCategories(FeedEndpoints endpoints, QString token,
                                                                     QString clientID, QString search) {
  return helixRead<QList<QPair<QString, QString>>>(
      endpoints, QStringLiteral("GET"), QStringLiteral("/search/categories"),
      pairs({{"query", search}, {"first", QStringLiteral("8")}}), token, clientID, std::nullopt,
      [](const QJsonValue& reply) -> Result<QList<QPair<QString, QString>>> { return readCategories(reply); });
}

QCoro::Task<Result<void>> sendChatMessage(FeedEndpoints endpoints, QString token, QString clientID, QString userID,
                                          QString message) {
  // The same id serves as broadcaster and sender, so the account writes in its own chat. The
  // message is shortened first, so an overlong one is sent cut to 500 characters instead of as
  // written.
  const QJsonObject body{{QStringLiteral("broadcaster_id"), userID},
                         {QStringLiteral("sender_id"), userID},
                         {QStringLiteral("message"), chatText(message)}};
  return helixRead<void>(endpoints, QStringLiteral("POST"), QStringLiteral("/chat/messages"), {}, token, clientID,
                         QJsonValue(body), readSent);
}

QCoro::Task<Result<void>> setChatAudience(FeedEndpoints endpoints, QString token, QString clientID, QString userID,
                                          TwitchChatAudience audience) {
  // Returns before any request, so the settings on Twitch stay as they are. This differs from
  // everyone, which sends both modes as false and so lifts them.
  if (audience == TwitchChatAudience::unchanged) return nothingToDo();
  // Both modes are sent each time, so choosing one also clears the other. Followers gives true and
  // false, subscribers gives false and true; sending only the chosen one would leave an earlier
  // restriction in force.
  const QJsonObject body{{QStringLiteral("follower_mode"), audience == TwitchChatAudience::followers},
                         {QStringLiteral("subscriber_mode"), audience == TwitchChatAudience::subscribers}};
  return helixRead<void>(endpoints, QStringLiteral("PATCH"), QStringLiteral("/chat/settings"),
                         pairs({{"broadcaster_id", userID}, {"moderator_id", userID}}), token, clientID,
                         QJsonValue(body), [](const QJsonValue&) { return success(); });
}

Result<Validation> readValidation(int status, const QByteArray& body) {
  const QJsonDocument document = QJsonDocument::fromJson(body);
  // A body that isn't a JSON object becomes an empty object, so the lookups below find nothing and
  // the code ends in the failure branch without a separate parse error.
  const QJsonObject o = document.isObject() ? document.object() : QJsonObject();
  const QJsonValue user = o.value(QStringLiteral("user_id"));
  // Both conditions are needed: a 200 without a string user_id is also a failure, since the
  // account behind the token would be unknown.
  if (status == 200 && user.isString()) {
    Validation v{user.toString(), std::nullopt, {}};
    if (o.value(QStringLiteral("login")).isString()) v.login = o.value(QStringLiteral("login")).toString();
    // A missing or malformed scopes field gives an empty array here, so the token still validates
    // but with no scopes listed.
    for (const auto& s : o.value(QStringLiteral("scopes")).toArray())
      if (s.isString()) v.scopes.append(s.toString());
    return v;
  }
  QString message = o.value(QStringLiteral("message")).toString();
  if (message.isEmpty()) message = localized("Twitch belirteci doğrulanamadı");
  // Keeps the HTTP status with the message, so the caller can tell a rejected token, such as a
  // 401, from a server error. Twitch's own message is preferred over the general text.
  return API::Failure{status, message, std::nullopt}.toFailure();
}

// Goes through API::exchange rather than helix, because the header uses the "OAuth" scheme and no
// client id is sent. The status is left to readValidation, so a refusal there is reported with
// Twitch's message.
QCoro::Task<Result<Validation>> validate(FeedEndpoints endpoints, QString token) {
  auto reply = co_await API::exchange(QString::fromUtf8("GET"), FeedEndpoints::join(endpoints.twitchOAuth, QString::fromUtf8("/oauth2/validate")),
                                      oneHeader(QString::fromUtf8("Authorization"), QString::fromUtf8("OAuth ") + token),
                                      std::nullopt, 15'000);
  if (!reply) co_return reply.failure();
  co_return readValidation(reply->status, reply->body);
}

}  // namespace pellavo::TwitchAPI
