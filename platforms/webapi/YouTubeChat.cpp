/*
 * Reads live chat and moderates it. Messages arrive either over a long-lived stream, cut into
 * objects by a splitter and handed to a callback, or page by page through chatMessages. Both
 * accept a page token to continue from an earlier position. The remaining operations are single
 * requests through youtube::call, except removeModerator, which must first search for the entry to
 * delete.
 */
#include "platforms/webapi/ChatStreamSplitter.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "platforms/webapi/YouTubeRequest.h"
#include "net/api/JsonPath.h"
#include "net/api/WebHelpers.h"
#include "support/Localized.h"

using namespace Qt::Literals::StringLiterals;

namespace pellavo::YouTubeAPI {

namespace {

const QString kMessages = u"/youtube/v3/liveChat/messages"_s;
const QString kModerators = u"/youtube/v3/liveChat/moderators"_s;

// Keeps the outcome of a request and drops its JSON. Callers can return this task without being
// coroutines themselves, because youtube::call holds its own copies of the arguments after they
// have returned.
QCoro::Task<Result<void>> done(QCoro::Task<Result<QJsonValue>> request) {
  auto reply = co_await std::move(request);
  if (!reply) co_return reply.failure();
  co_return success();
}

}  // namespace

QCoro::Task<Result<void>> chatStream(PlatformEndpoints endpoints, QString liveChatID, std::optional<QString> pageToken, QString token,
                                     std::function<void(const QByteArray&)> onObject,
                                     std::shared_ptr<API::StreamStop> stop) {
  QueryItems query{
      {u"liveChatId"_s, liveChatID}, {u"part"_s, u"snippet,authorDetails"_s}, {u"profileImageSize"_s, u"64"_s}};
  if (pageToken) query.append({u"pageToken"_s, *pageToken});
  auto url = endpointURL(endpoints.youtubeChat, kMessages + u"/stream"_s, {}, query);
  if (!url) co_return url.failure();

  // Caps how much of an error reply is kept. With 500 bytes held and 300 arriving, 101 are added,
  // the body reaches 601 and the callback returns false; the message later uses at most the first
  // 200 bytes.
  constexpr qsizetype kFailureRead = 601;
  ChatStreamSplitter splitter;
  QByteArray failureBody;
  bool overflowed = false;
  const API::Headers headers = {{u"Authorization"_s, u"Bearer "_s + token}, {u"Accept"_s, u"application/json"_s}};
  auto status = co_await API::stream(
      u"GET"_s, *url, headers,
      [&](int code, QByteArrayView bytes) {
        if (code != 200) {
          failureBody.append(bytes.first(std::min(bytes.size(), kFailureRead - failureBody.size())));
          return failureBody.size() < kFailureRead;
        }
        // The callback also returns false for a full error body, so a separate flag records that
        // the splitter was the one to refuse.
        if (splitter.feed(bytes, onObject)) return true;
        overflowed = true;
        return false;
      },
      kChatStreamTimeoutMs, stop);
  if (!status) co_return status.failure();
  // This check comes before the status check because an overflow happens on a stream whose status
  // is 200.
  if (overflowed) co_return platformFailure(0, localized("Sohbet akışında çok büyük bir ileti geldi"));
  // A stop requested by the caller is a normal end, so the status is then ignored. The pointer is
  // tested first because stop may be null.
  if (*status != 200 && !(stop && stop->stopped()))
    co_return platformFailure(*status, utf8String(failureBody.left(200)));
  co_return success();
}

QCoro::Task<Result<ChatPage>> chatMessages(PlatformEndpoints endpoints, QString token, QString liveChatID, std::optional<QString> pageToken) {
  QMap<QString, QString> query{{u"liveChatId"_s, liveChatID},
                               {u"part"_s, u"snippet,authorDetails"_s},
                               {u"maxResults"_s, u"200"_s},
                               {u"profileImageSize"_s, u"64"_s}};
  if (pageToken) query.insert(u"pageToken"_s, *pageToken);
  auto reply = co_await youtube::call(endpoints, u"GET"_s, kMessages, query, token);
  if (!reply) co_return reply.failure();
  ChatPage page;
  page.items = jsonObjects(*reply, u"items"_s);
  page.nextPageToken = jsonText(*reply, u"nextPageToken"_s);
  // YouTube gives the wait in milliseconds: 5000 becomes 5.0 seconds. Without a numeric value the
  // page keeps its initial pollingSeconds.
  if (auto ms = jsonValue(*reply, u"pollingIntervalMillis"_s); ms && ms->isDouble())
    page.pollingSeconds = ms->toDouble() / 1000.0;
  co_return page;
}

QCoro::Task<Result<void>> deleteMessage(PlatformEndpoints endpoints, QString token, QString messageID) {
  return done(youtube::call(endpoints, u"DELETE"_s, kMessages, {{u"id"_s, messageID}}, token));
}

QCoro::Task<Result<void>> unban(PlatformEndpoints endpoints, QString token, QString banID) {
  // A ban id that arrives percent-encoded travels encoded once, not twice.
  const QByteArray decoded = QByteArray::fromPercentEncoding(banID.toUtf8());
  // For example, abc%3D becomes abc= here, while an id without percent signs passes through
  // unchanged.
  const QString plain = utf8String(decoded);
  return done(youtube::call(endpoints, u"DELETE"_s, u"/youtube/v3/liveChat/bans"_s, {{u"id"_s, plain}}, token));
}

QCoro::Task<Result<void>> sendMessage(PlatformEndpoints endpoints, QString token, QString liveChatID, QString text) {
  const QJsonObject body{{u"snippet"_s, QJsonObject{{u"liveChatId"_s, liveChatID},
                                                    {u"type"_s, u"textMessageEvent"_s},
                                                    {u"textMessageDetails"_s,
                                                     QJsonObject{{u"messageText"_s, firstCharacters(text, 200)}}}}}};
  return done(youtube::call(endpoints, u"POST"_s, kMessages, {{u"part"_s, u"snippet"_s}}, token, body));
}

// The presence of seconds decides the kind of ban: 300 gives a temporary one with that duration,
// and no value gives a permanent one. The returned id is the one unban takes.
QCoro::Task<Result<QString>> ban(PlatformEndpoints endpoints, QString token, QString liveChatID, QString channelID, std::optional<int64_t> seconds) {
  QJsonObject snippet{{u"liveChatId"_s, liveChatID},
                      {u"type"_s, seconds ? u"temporary"_s : u"permanent"_s},
                      {u"bannedUserDetails"_s, QJsonObject{{u"channelId"_s, channelID}}}};
  if (seconds) snippet.insert(u"banDurationSeconds"_s, static_cast<double>(*seconds));
  const QMap<QString, QString> query = {{u"part"_s, u"snippet"_s}};
  const auto body = QJsonObject{{u"snippet"_s, snippet}};
  auto reply = co_await youtube::call(endpoints, u"POST"_s, u"/youtube/v3/liveChat/bans"_s, query, token, body);
  if (!reply) co_return reply.failure();
  // The ban stands even if the reply has no id, so this is a success with an empty string, which
  // callers must check before trying to unban.
  co_return jsonText(*reply, u"id"_s).value_or(QString());
}

QCoro::Task<Result<void>> addModerator(PlatformEndpoints endpoints, QString token, QString liveChatID, QString channelID) {
  const QJsonObject body{
      {u"snippet"_s,
       QJsonObject{{u"liveChatId"_s, liveChatID}, {u"moderatorDetails"_s, QJsonObject{{u"channelId"_s, channelID}}}}}};
  return done(youtube::call(endpoints, u"POST"_s, kModerators, {{u"part"_s, u"snippet"_s}}, token, body));
}

// Deletion needs the id of the moderator entry, not the channel id, so the list is walked in pages
// of 50 until the channel matches. The first match is deleted and its outcome returned; running
// out of pages gives the 404 at the end.
QCoro::Task<Result<void>> removeModerator(PlatformEndpoints endpoints, QString token, QString liveChatID, QString channelID) {
  std::optional<QString> pageToken;
  for (;;) {
    QMap<QString, QString> query{{u"liveChatId"_s, liveChatID}, {u"part"_s, u"snippet"_s}, {u"maxResults"_s, u"50"_s}};
    if (pageToken) query.insert(u"pageToken"_s, *pageToken);
    auto page = co_await youtube::call(endpoints, u"GET"_s, kModerators, query, token);
    if (!page) co_return page.failure();
    for (const QJsonObject& item : jsonObjects(*page, u"items"_s)) {
      const auto channel = jsonText(item, u"snippet.moderatorDetails.channelId"_s);
      const auto id = jsonText(item, u"id"_s);
      if (!channel || *channel != channelID || !id) continue;
      const QMap<QString, QString> removal = {{u"id"_s, *id}};
      co_return co_await done(youtube::call(endpoints, u"DELETE"_s, kModerators, removal, token));
    }
    auto next = jsonText(*page, u"nextPageToken"_s);
    // A page token that repeats would walk the same page for ever.
    if (!next || next == pageToken) break;
    pageToken = next;
  }
  co_return platformFailure(404, localized("bu kişi moderatör değil"));
}

}  // namespace pellavo::YouTubeAPI
