#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/PlatformRequest.h"
#include "platforms/webapi/TextCleaning.h"
#include "net/api/JsonPath.h"
#include "net/api/WebHelpers.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace pellavo::KickAPI {

namespace {

constexpr int kPageTimeoutMs = 60'000;

QCoro::Task<Result<QJsonValue>> call(PlatformEndpoints endpoints, QString method, QString path, QString token,
                                     std::optional<QJsonValue> body = std::nullopt, QueryItems query = {}) {
  auto url = endpointURL(endpoints.kickAPI, path, {}, query);
  if (!url) co_return url.failure();
  co_return co_await API::request(method, *url, token, std::move(body));
}

QCoro::Task<Result<void>> done(QCoro::Task<Result<QJsonValue>> request) {
  auto reply = co_await std::move(request);
  if (!reply) co_return reply.failure();
  co_return success();
}

Failure noChannelInfo() { return platformFailure(0, localized("Kick kanal bilgisi alınamadı")); }

// The website's channel page as a JSON object. Its status is not looked at:
// an error page is simply not such an object.
QCoro::Task<Result<QJsonObject>> channelPage(PlatformEndpoints endpoints, QString slug) {
  auto url = endpointURL(endpoints.kickWeb, u"/api/v2/channels/{}"_s, {slug});
  if (!url) co_return noChannelInfo();
  const API::Headers headers = {{u"User-Agent"_s, QString::fromLatin1(kBrowserAgent)},
                                {u"Accept"_s, u"application/json"_s}};
  auto reply = co_await API::exchange(u"GET"_s, *url, headers, std::nullopt, kPageTimeoutMs);
  if (!reply) co_return reply.failure();
  // Kick's pages carry raw control characters inside strings, which JSON forbids.
  const QByteArray text = removeControlCharacters(utf8String(reply->body)).toUtf8();
  auto decoded = decodeJson(text, false);
  if (!decoded || !decoded->isObject() || !decoded->toObject().contains(QLatin1String("id"))) co_return noChannelInfo();
  co_return decoded->toObject();
}

std::optional<int64_t> followers(const QJsonObject& page) {
  if (auto n = jsonInteger(page, u"followers_count"_s)) return n;
  return jsonInteger(page, u"followersCount"_s);
}

}  // namespace

OAuthConfig oauthConfig(const QString& clientID, const std::optional<QString>& clientSecret,
                        const PlatformEndpoints& endpoints) {
  OAuthConfig c;
  c.authorize = endpointURL(endpoints.kickOAuth, u"/oauth/authorize"_s).valueOr(QUrl());
  c.token = endpointURL(endpoints.kickOAuth, u"/oauth/token"_s).valueOr(QUrl());
  c.clientID = clientID;
  c.clientSecret = clientSecret;
  c.scopes = {u"user:read"_s,      u"channel:read"_s,     u"channel:write"_s,  u"chat:write"_s,
              u"streamkey:read"_s, u"events:subscribe"_s, u"moderation:ban"_s, u"moderation:chat_message:manage"_s};
  return c;
}

QCoro::Task<Result<Channel>> channel(PlatformEndpoints endpoints, QString token) {
  auto reply = co_await call(endpoints, u"GET"_s, u"/public/v1/channels"_s, token);
  if (!reply) co_return reply.failure();
  const auto found = jsonValue(*reply, u"data.0"_s);
  const auto userID = found && found->isObject() ? jsonInteger(*found, u"broadcaster_user_id"_s) : std::nullopt;
  if (!userID) co_return platformFailure(404, localized("Kick kanalı bulunamadı"));
  const QJsonValue c = *found;
  Channel out;
  out.userID = *userID;
  out.slug = jsonText(c, u"slug"_s).value_or(QString());
  out.title = jsonText(c, u"stream_title"_s).value_or(QString());
  out.categoryID = jsonInteger(c, u"category.id"_s);
  out.categoryName = jsonText(c, u"category.name"_s);
  out.server = jsonText(c, u"stream.url"_s);
  out.key = jsonText(c, u"stream.key"_s);
  out.live = jsonBool(c, u"stream.is_live"_s).value_or(false);
  out.viewers = jsonInteger(c, u"stream.viewer_count"_s);
  out.subscribers = jsonInteger(c, u"active_subscribers_count"_s);
  co_return out;
}

QCoro::Task<Result<void>> updateChannel(PlatformEndpoints endpoints, QString token, QString title, std::optional<int64_t> categoryID,
                                        QStringList tags) {
  QJsonObject body{{u"stream_title"_s, firstCharacters(title, 140)}};
  if (categoryID) body.insert(u"category_id"_s, static_cast<double>(*categoryID));
  if (!tags.isEmpty()) body.insert(u"custom_tags"_s, QJsonArray::fromStringList(tags));
  co_return co_await done(call(endpoints, u"PATCH"_s, u"/public/v1/channels"_s, token, body));
}

QCoro::Task<Result<Profile>> myProfile(PlatformEndpoints endpoints, QString token) {
  auto reply = co_await call(endpoints, u"GET"_s, u"/public/v1/users"_s, token);
  if (!reply) co_return reply.failure();
  co_return Profile{jsonText(*reply, u"data.0.name"_s).value_or(u"Kick"_s),
                    jsonText(*reply, u"data.0.profile_picture"_s)};
}

QCoro::Task<Result<QStringList>> tokenScopes(PlatformEndpoints endpoints, QString token) {
  auto reply = co_await call(endpoints, u"POST"_s, u"/public/v1/token/introspect"_s, token);
  if (!reply) co_return reply.failure();
  co_return jsonText(*reply, u"data.scope"_s).value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QCoro::Task<Result<QList<Category>>> searchCategories(PlatformEndpoints endpoints, QString token, QString text) {
  const QueryItems query = {{u"q"_s, text}};
  auto reply = co_await call(endpoints, u"GET"_s, u"/public/v1/categories"_s, token, std::nullopt, query);
  if (!reply) co_return reply.failure();
  QList<Category> out;
  for (const QJsonObject& item : jsonObjects(*reply, u"data"_s)) {
    const auto id = jsonInteger(item, u"id"_s);
    const auto name = jsonText(item, u"name"_s);
    if (id && name) out.append({*id, *name});
  }
  co_return out;
}

QCoro::Task<Result<ChannelInfo>> channelInfo(PlatformEndpoints endpoints, QString slug) {
  auto page = co_await channelPage(endpoints, slug);
  if (!page) co_return page.failure();
  const auto id = jsonInteger(*page, u"id"_s);
  const auto chatroom = jsonInteger(*page, u"chatroom.id"_s);
  if (!id || !chatroom) co_return noChannelInfo();
  co_return ChannelInfo{*id, *chatroom, followers(*page)};
}

QCoro::Task<Result<ChannelProfile>> channelProfile(PlatformEndpoints endpoints, QString slug) {
  auto page = co_await channelPage(endpoints, slug);
  if (!page) co_return page.failure();
  ChannelProfile p;
  p.name = jsonText(*page, u"user.username"_s).value_or(slug);
  p.avatar = jsonText(*page, u"user.profile_pic"_s);
  p.followers = followers(*page);
  // Kick sends null or a badge object here, not a Boolean.
  const QJsonValue verified = page->value(QLatin1String("verified"));
  p.verified = verified.isBool() ? verified.toBool() : !(verified.isUndefined() || verified.isNull());
  p.bio = jsonText(*page, u"user.bio"_s).value_or(QString());
  co_return p;
}

QCoro::Task<Result<void>> sendMessage(PlatformEndpoints endpoints, QString token, int64_t broadcasterUserID, QString text) {
  const auto body = QJsonObject{{u"broadcaster_user_id"_s, static_cast<double>(broadcasterUserID)},
                                {u"content"_s, firstCharacters(text, 500)},
                                {u"type"_s, u"user"_s}};
  co_return co_await done(call(endpoints, u"POST"_s, u"/public/v1/chat"_s, token, body));
}

QCoro::Task<Result<void>> deleteMessage(PlatformEndpoints endpoints, QString token, QString messageID) {
  auto url = endpointURL(endpoints.kickAPI, u"/public/v1/chat/{}"_s, {messageID});
  if (!url) co_return url.failure();
  co_return co_await done(API::request(u"DELETE"_s, *url, token));
}

QCoro::Task<Result<void>> ban(PlatformEndpoints endpoints, QString token, int64_t broadcasterUserID, int64_t userID, std::optional<int64_t> minutes,
                              std::optional<QString> reason) {
  QJsonObject body{{u"broadcaster_user_id"_s, static_cast<double>(broadcasterUserID)},
                   {u"user_id"_s, static_cast<double>(userID)}};
  if (minutes) body.insert(u"duration"_s, static_cast<double>(std::clamp<int64_t>(*minutes, 1, 10080)));
  if (reason && !reason->isEmpty()) body.insert(u"reason"_s, firstCharacters(*reason, 100));
  co_return co_await done(call(endpoints, u"POST"_s, u"/public/v1/moderation/bans"_s, token, body));
}

QCoro::Task<Result<void>> unban(PlatformEndpoints endpoints, QString token, int64_t broadcasterUserID, int64_t userID) {
  const auto body = QJsonObject{{u"broadcaster_user_id"_s, static_cast<double>(broadcasterUserID)},
                                {u"user_id"_s, static_cast<double>(userID)}};
  co_return co_await done(call(endpoints, u"DELETE"_s, u"/public/v1/moderation/bans"_s, token, body));
}

}  // namespace pellavo::KickAPI
