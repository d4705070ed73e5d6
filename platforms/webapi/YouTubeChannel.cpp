/*
 * Holds the calls about the signed-in channel and its videos, the OAuth settings needed to obtain
 * a token, and the wording of YouTube failures. The calls await youtube::call and pick fields from
 * the JSON by path, where items.0 is the single expected match. Missing optional fields get a
 * fallback or stay empty, while a missing channel becomes a failure. The uploads playlist id that
 * channelDetails reads is what recentUploads takes, and explainError turns a failure from such
 * calls into text for the user.
 */
#include "platforms/webapi/TextCleaning.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "platforms/webapi/YouTubeRequest.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"

#include <QJsonArray>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace pellavo::YouTubeAPI {

namespace {

const QString kChannels = u"/youtube/v3/channels"_s;
const QString kVideos = u"/youtube/v3/videos"_s;

Failure noChannel() { return platformFailure(404, localized("Bu hesapta YouTube kanalı yok")); }

// YouTube writes counts as decimal text; anything else is no count.
std::optional<int64_t> countText(const QJsonValue& root, const QString& path) {
  // Absent text gives no count rather than zero, so an unknown subscriber number is not shown as
  // an empty channel.
  auto text = jsonText(root, path);
  if (!text) return std::nullopt;
  return parseDecimalInt(*text);
}

}  // namespace

// Broadcast and video edits both go through this one function, so a description is treated the
// same way in either place.
QString cleanDescription(const QString& text) { return youtubeDescription(text); }

// An endpoint address that cannot be built becomes an empty QUrl here instead of a failure, so a
// caller that needs to notice must check the two addresses.
OAuthConfig oauthConfig(const QString& clientID, const std::optional<QString>& clientSecret,
                        const PlatformEndpoints& endpoints) {
  OAuthConfig c;
  c.authorize = endpointURL(endpoints.googleAccounts, u"/o/oauth2/v2/auth"_s).valueOr(QUrl());
  c.token = endpointURL(endpoints.googleOAuth, u"/token"_s).valueOr(QUrl());
  c.clientID = clientID;
  c.clientSecret = clientSecret;
  c.scopes = {u"https://www.googleapis.com/auth/youtube"_s};
  c.basicAuth = false;
  // Google hands out a refresh token for offline access, and asking for consent each time makes it
  // do so again for an account that has already agreed.
  c.extra = {{u"access_type"_s, u"offline"_s}, {u"prompt"_s, u"consent"_s}};
  return c;
}

// Starts from the ordinary settings but passes no client secret and sends the token exchange to
// serviceBase. The token address must be replaced after oauthConfig has run, since that call fills
// in Google's own.
OAuthConfig builtInOAuthConfig(const QUrl& serviceBase, const PlatformEndpoints& endpoints) {
  OAuthConfig c = oauthConfig(endpoints.googleClientID, std::nullopt, endpoints);
  c.token = endpointURL(serviceBase, u"/v1/oauth/google/token"_s).valueOr(QUrl());
  return c;
}

QCoro::Task<Result<Channel>> myChannel(PlatformEndpoints endpoints, QString token) {
  const QMap<QString, QString> query = {{u"part"_s, u"snippet,statistics"_s}, {u"mine"_s, u"true"_s}};
  auto reply = co_await youtube::call(endpoints, u"GET"_s, kChannels, query, token);
  if (!reply) co_return reply.failure();
  const auto id = jsonText(*reply, u"items.0.id"_s);
  // An account without a channel gets a successful reply with no items, so the missing id is what
  // reveals it.
  if (!id) co_return noChannel();
  co_return Channel{*id, jsonText(*reply, u"items.0.snippet.title"_s).value_or(u"YouTube"_s),
                    countText(*reply, u"items.0.statistics.subscriberCount"_s)};
}

QCoro::Task<Result<ChannelDetails>> channelDetails(PlatformEndpoints endpoints, QString token) {
  const QMap<QString, QString> query = {{u"part"_s, u"snippet,statistics,contentDetails"_s}, {u"mine"_s, u"true"_s}};
  auto reply = co_await youtube::call(endpoints, u"GET"_s, kChannels, query, token);
  if (!reply) co_return reply.failure();
  if (!jsonText(*reply, u"items.0.id"_s)) co_return noChannel();
  ChannelDetails d;
  d.title = jsonText(*reply, u"items.0.snippet.title"_s).value_or(u"YouTube"_s);
  d.avatar = jsonText(*reply, u"items.0.snippet.thumbnails.medium.url"_s);
  // The default thumbnail is a fallback for a channel that has no medium one; with neither, the
  // avatar stays empty.
  if (!d.avatar) d.avatar = jsonText(*reply, u"items.0.snippet.thumbnails.default.url"_s);
  d.subscribers = countText(*reply, u"items.0.statistics.subscriberCount"_s);
  d.uploadsPlaylist = jsonText(*reply, u"items.0.contentDetails.relatedPlaylists.uploads"_s);
  co_return d;
}

// Reads the current snippet, then builds a new one, because the PUT replaces the whole part.
// Category, tags and the two language fields are carried over explicitly when the caller gives
// none; another field that must survive an edit has to be copied here too.
QCoro::Task<Result<void>> updateVideo(PlatformEndpoints endpoints, QString token, QString videoID, QString title, QString description,
                                      std::optional<QString> categoryID, QStringList tags,
                                      std::optional<QString> language) {
  const QMap<QString, QString> query = {{u"part"_s, u"snippet"_s}, {u"id"_s, videoID}};
  auto read = co_await youtube::call(endpoints, u"GET"_s, kVideos, query, token);
  if (!read) co_return read.failure();
  const auto found = jsonValue(*read, u"items.0.snippet"_s);
  // Unlike updateBroadcast, which treats a missing snippet as nothing to do, this reports a
  // missing video as a failure.
  if (!found || !found->isObject()) co_return platformFailure(404, localized("Yayın bulunamadı"));
  const QJsonObject current = found->toObject();
  QJsonObject snippet{{u"title"_s, youtubeTitle(title)}, {u"description"_s, cleanDescription(description)}};
  const QJsonValue currentCategory = current.value(QLatin1String("categoryId"));
  // The caller's category wins, then the video's current one, then the fixed fallback. With no
  // argument and a current value of 20, the update sends 20.
  snippet.insert(u"categoryId"_s, categoryID                   ? *categoryID
                                  : currentCategory.isString() ? currentCategory.toString()
                                                               : u"22"_s);
  // An empty list means that the video keeps its present tags, not that they are removed.
  if (!tags.isEmpty())
    snippet.insert(u"tags"_s, QJsonArray::fromStringList(tags));
  else if (current.contains(QLatin1String("tags")))
    snippet.insert(u"tags"_s, current.value(QLatin1String("tags")));
  // A given language is written to both fields. Without one, each field keeps its own old value,
  // and a field that was not set stays out of the update.
  for (const char* key : {"defaultLanguage", "defaultAudioLanguage"}) {
    const QJsonValue was = current.value(QLatin1String(key));
    if (language)
      snippet.insert(QLatin1String(key), *language);
    else if (was.isString())
      snippet.insert(QLatin1String(key), was);
  }
  const QMap<QString, QString> writeQuery = {{u"part"_s, u"snippet"_s}};
  const auto update = QJsonObject{{u"id"_s, videoID}, {u"snippet"_s, snippet}};
  auto written = co_await youtube::call(endpoints, u"PUT"_s, kVideos, writeQuery, token, update);
  if (!written) co_return written.failure();
  co_return success();
}

QCoro::Task<Result<QList<CategoryItem>>> videoCategories(PlatformEndpoints endpoints, QString token, QString region) {
  if (region.isEmpty()) {
    const QLocale locale;
    // A locale without a territory, such as the C locale, would give no usable region code, so US
    // stands in; the check below covers an empty code too.
    region = locale.territory() == QLocale::AnyTerritory ? u"US"_s : QLocale::territoryToCode(locale.territory());
    if (region.isEmpty()) region = u"US"_s;
  }
  static const QString language = appLanguage();  // read once per run
  const QMap<QString, QString> query = {{u"part"_s, u"snippet"_s}, {u"regionCode"_s, region}, {u"hl"_s, language}};
  auto reply = co_await youtube::call(endpoints, u"GET"_s, u"/youtube/v3/videoCategories"_s, query, token);
  if (!reply) co_return reply.failure();
  QList<CategoryItem> out;
  for (const QJsonObject& item : jsonObjects(*reply, u"items"_s)) {
    const auto id = jsonText(item, u"id"_s);
    const auto name = jsonText(item, u"snippet.title"_s);
    // The comparison with true also drops entries whose assignable flag is absent, so the list
    // offers just categories that can be set on a video.
    if (jsonBool(item, u"snippet.assignable"_s) == true && id && name) out.append({*id, *name});
  }
  co_return out;
}

// An id that matches no video is not turned into a failure here, unlike in updateVideo.
QCoro::Task<Result<VideoStats>> videoStats(PlatformEndpoints endpoints, QString token, QString videoID) {
  const QMap<QString, QString> query = {{u"part"_s, u"liveStreamingDetails,statistics"_s}, {u"id"_s, videoID}};
  auto reply = co_await youtube::call(endpoints, u"GET"_s, kVideos, query, token);
  if (!reply) co_return reply.failure();
  co_return VideoStats{jsonInteger(*reply, u"items.0.liveStreamingDetails.concurrentViewers"_s),
                       jsonInteger(*reply, u"items.0.statistics.viewCount"_s),
                       jsonInteger(*reply, u"items.0.statistics.likeCount"_s)};
}

QCoro::Task<Result<QList<Subscriber>>> recentSubscribers(PlatformEndpoints endpoints, QString token) {
  const QMap<QString, QString> query = {
      {u"part"_s, u"subscriberSnippet"_s}, {u"myRecentSubscribers"_s, u"true"_s}, {u"maxResults"_s, u"20"_s}};
  auto reply = co_await youtube::call(endpoints, u"GET"_s, u"/youtube/v3/subscriptions"_s, query, token);
  if (!reply) co_return reply.failure();
  QList<Subscriber> out;
  for (const QJsonObject& item : jsonObjects(*reply, u"items"_s)) {
    const auto id = jsonText(item, u"id"_s);
    const auto name = jsonText(item, u"subscriberSnippet.title"_s);
    if (id && name) out.append({*id, *name});
  }
  co_return out;
}

// Works in two requests: the playlist supplies the video ids and their order, and one videos
// request supplies the details for all of them. Filtering comes afterwards, so fewer than the
// eight requested may be returned.
QCoro::Task<Result<QList<Upload>>> recentUploads(PlatformEndpoints endpoints, QString token, QString uploadsPlaylistID) {
  const QMap<QString, QString> query = {
      {u"part"_s, u"contentDetails"_s}, {u"playlistId"_s, uploadsPlaylistID}, {u"maxResults"_s, u"8"_s}};
  auto playlist = co_await youtube::call(endpoints, u"GET"_s, u"/youtube/v3/playlistItems"_s, query, token);
  if (!playlist) co_return playlist.failure();
  QStringList ids;
  for (const QJsonObject& item : jsonObjects(*playlist, u"items"_s))
    if (auto id = jsonText(item, u"contentDetails.videoId"_s)) ids.append(*id);
  // Without ids the second request would have nothing to ask for, so an empty playlist ends here
  // as a success.
  if (ids.isEmpty()) co_return QList<Upload>();
  const QMap<QString, QString> details = {{u"part"_s, u"snippet,statistics"_s}, {u"id"_s, ids.join(QLatin1Char(','))}};
  auto videos = co_await youtube::call(endpoints, u"GET"_s, kVideos, details, token);
  if (!videos) co_return videos.failure();
  const QList<QJsonObject> items = jsonObjects(*videos, u"items"_s);
  QList<Upload> out;
  // Walking the ids rather than the returned videos keeps the playlist order whatever order the
  // second reply has. With ids A, B, C and a reply of C, A, the result is A, C.
  for (const QString& id : ids) {
    const auto item =
        std::find_if(items.begin(), items.end(), [&](const QJsonObject& o) { return jsonText(o, u"id"_s) == id; });
    if (item == items.end()) continue;
    const auto title = jsonText(*item, u"snippet.title"_s);
    if (!title) continue;
    // Running and scheduled broadcasts are not uploads yet.
    if (jsonText(*item, u"snippet.liveBroadcastContent"_s).value_or(u"none"_s) != QLatin1String("none")) continue;
    Upload upload{*title, jsonText(*item, u"snippet.thumbnails.medium.url"_s), std::nullopt,
                  jsonInteger(*item, u"statistics.viewCount"_s)};
    if (!upload.thumbnail) upload.thumbnail = jsonText(*item, u"snippet.thumbnails.default.url"_s);
    if (auto published = jsonText(*item, u"snippet.publishedAt"_s)) upload.published = parseTimestamp(*published);
    out.append(upload);
  }
  co_return out;
}

// Goes from the general to the specific: a failure that did not come from the API keeps its own
// message, one without a reason gets the API description, and known reasons get advice.
QString explainError(const Failure& failure) {
  const auto api = API::Failure::from(failure);
  if (!api) return failure.message;
  if (!api->reason) return api->errorDescription();
  const QString& reason = *api->reason;
  if (reason == QLatin1String("liveStreamingNotEnabled"))
    return localized(
        "Bu YouTube kanalında canlı yayın açık değil. YouTube Studio › Oluştur › Canlı yayına geç ile aç; "
        "YouTube ilk açılışta 24 saate kadar bekletebilir.");
  if (reason == QLatin1String("invalidScheduledStartTime"))
    return localized("YouTube başlangıç saatini kabul etmedi: bilgisayarın tarih ve saatini denetle.");
  if (reason == QLatin1String("invalidTitle") || reason == QLatin1String("titleRequired"))
    return localized("YouTube bu başlığı kabul etmedi (1–100 karakter, < ve > olmadan).");
  if (reason == QLatin1String("invalidDescription"))
    return localized("YouTube bu açıklamayı kabul etmedi (en çok 5000 karakter, < ve > olmadan).");
  if (reason == QLatin1String("quotaExceeded") || reason == QLatin1String("dailyLimitExceeded"))
    return localized(
        "YouTube'un günlük sınırı doldu; sınır sıfırlanınca yeniden dene (Türkiye saatiyle 10.00–11.00 arası).");
  // An unlisted reason stays visible for support: message Forbidden, reason forbidden and status
  // 403 give "Forbidden (forbidden, 403)".
  return api->message + u" ("_s + reason + u", "_s + QString::number(api->status) + QLatin1Char(')');
}

}  // namespace pellavo::YouTubeAPI
