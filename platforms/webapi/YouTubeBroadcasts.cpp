/*
 * Creates, finds, edits, binds, ends and deletes YouTube broadcasts, and obtains the ingest stream
 * that feeds them. Each operation is a coroutine that awaits youtube::call and turns the reply
 * into a small value or passes the failure on. The caller carries ids between steps:
 * insertBroadcast yields the broadcast id, liveStream the stream id, and bindStream needs both.
 * Where a lookup returns an optional, an empty one means that the request succeeded but found
 * nothing.
 */
#include "platforms/webapi/TextCleaning.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "platforms/webapi/YouTubeRequest.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace youtube {

Result<QUrl> dataURL(const PlatformEndpoints& endpoints, const QString& path, const QMap<QString, QString>& query) {
  return endpointURL(endpoints.youtubeAPI, path, {}, queryItems(query));
}

// The parameters are taken by value because a coroutine keeps its own copies across suspension,
// while a reference could dangle once the caller has moved on. The other coroutines of the YouTube
// calls follow the same rule.
QCoro::Task<Result<QJsonValue>> call(PlatformEndpoints endpoints, QString method, QString path, QMap<QString, QString> query, QString token,
                                     std::optional<QJsonValue> body) {
  auto url = dataURL(endpoints, path, query);
  if (!url) co_return url.failure();
  co_return co_await API::request(method, *url, token, std::move(body));
}

}  // namespace youtube

namespace YouTubeAPI {

namespace {

const QString kBroadcasts = u"/youtube/v3/liveBroadcasts"_s;

// Builds a fresh object each time, so insertBroadcast can change its copy for a retry without
// affecting later broadcasts.
QJsonObject contentDetails() {
  return QJsonObject{
      {u"enableAutoStart"_s, true},       {u"enableAutoStop"_s, true},
      {u"latencyPreference"_s, u"low"_s}, {u"enableDvr"_s, true},
      {u"recordFromStart"_s, true},       {u"monitorStream"_s, QJsonObject{{u"enableMonitorStream"_s, false}}}};
}

// Converting to UTC first makes the ISO text end in Z: a local 15:30 at UTC+3 is written as
// 12:30:00Z after the date.
QString isoSeconds(const QDateTime& time) { return time.toUTC().toString(Qt::ISODate); }

}  // namespace

// The query filters by state alone, so the match on the bound stream is made here, over one page
// of at most ten active broadcasts.
QCoro::Task<Result<std::optional<BoundBroadcast>>> broadcastInfo(PlatformEndpoints endpoints, QString token, QString streamID) {
  const QMap<QString, QString> query = {
      {u"part"_s, u"snippet,contentDetails,status"_s}, {u"broadcastStatus"_s, u"active"_s}, {u"maxResults"_s, u"10"_s}};
  auto reply = co_await youtube::call(endpoints, u"GET"_s, kBroadcasts, query, token);
  if (!reply) co_return reply.failure();
  for (const QJsonObject& item : jsonObjects(*reply, u"items"_s)) {
    const auto bound = jsonText(item, u"contentDetails.boundStreamId"_s);
    const auto id = jsonText(item, u"id"_s);
    if (!bound || *bound != streamID || !id) continue;
    BoundBroadcast found{*id, jsonText(item, u"snippet.liveChatId"_s), std::nullopt};
    if (auto start = jsonText(item, u"snippet.actualStartTime"_s)) found.actualStart = parseTimestamp(*start);
    co_return std::optional<BoundBroadcast>(found);
  }
  co_return std::optional<BoundBroadcast>();
}

QCoro::Task<Result<std::optional<BroadcastState>>> broadcast(PlatformEndpoints endpoints, QString token, QString broadcastID) {
  const QMap<QString, QString> query = {{u"part"_s, u"snippet,status"_s}, {u"id"_s, broadcastID}};
  auto reply = co_await youtube::call(endpoints, u"GET"_s, kBroadcasts, query, token);
  if (!reply) co_return reply.failure();
  const auto status = jsonText(*reply, u"items.0.status.lifeCycleStatus"_s);
  // An unknown id gives an empty items list, so items.0 leads nowhere and the result is an empty
  // optional, not a failure.
  if (!status) co_return std::optional<BroadcastState>();
  BroadcastState state{*status, jsonText(*reply, u"items.0.snippet.liveChatId"_s), std::nullopt};
  if (auto start = jsonText(*reply, u"items.0.snippet.scheduledStartTime"_s))
    state.scheduledStart = parseTimestamp(*start);
  co_return std::optional<BroadcastState>(state);
}

// Sends at most two requests. If YouTube refuses the first for one of three known reasons, one
// setting is changed and the broadcast is tried once more; other refusals, and a second one, go
// back to the caller.
QCoro::Task<Result<NewBroadcast>> insertBroadcast(PlatformEndpoints endpoints, QString token, QString title, QString description, QString privacy,
                                                  std::optional<QString> categoryID, std::optional<QDateTime> start) {
  QJsonObject details = contentDetails();
  int offsetSeconds = 30;
  // The lambda captures by reference and runs again for the retry, so it picks up the changed
  // details or offset and a newly read clock. Without a start from the caller, the first attempt
  // asks for now plus 30 seconds, and the retry after a refused time asks for now plus 900, which
  // is 15 minutes.
  const auto body = [&] {
    QJsonObject snippet{
        {u"title"_s, youtubeTitle(title)},
        {u"description"_s, cleanDescription(description)},
        {u"scheduledStartTime"_s, isoSeconds(start.value_or(QDateTime::currentDateTimeUtc().addSecs(offsetSeconds)))}};
    if (categoryID) snippet.insert(u"categoryId"_s, *categoryID);
    return QJsonObject{{u"snippet"_s, snippet},
                       {u"status"_s, QJsonObject{{u"privacyStatus"_s, privacy}, {u"selfDeclaredMadeForKids"_s, false}}},
                       {u"contentDetails"_s, details}};
  };
  const QMap<QString, QString> query{{u"part"_s, u"snippet,status,contentDetails"_s}};
  auto reply = co_await youtube::call(endpoints, u"POST"_s, kBroadcasts, query, token, body());
  if (!reply) {
    const auto refused = API::Failure::from(reply.failure());
    const QString reason = refused ? refused->reason.value_or(QString()) : QString();
    const bool known = reason == QLatin1String("invalidScheduledStartTime") ||
                       reason == QLatin1String("invalidEmbedSetting") ||
                       reason == QLatin1String("invalidLatencyPreferenceOptions");
    // A start the caller chose is never moved.
    if (!refused || !known || (start && reason == QLatin1String("invalidScheduledStartTime")))
      co_return reply.failure();
    logLine(u"[yayın:youtube] yayın açılamadı ("_s + reason + u"), ayar değiştirilip yeniden deneniyor"_s);
    // The last branch relies on known having ruled out other reasons: one added to known alone
    // would fall into the latency change.
    if (reason == QLatin1String("invalidScheduledStartTime"))
      offsetSeconds = 900;
    else if (reason == QLatin1String("invalidEmbedSetting"))
      details.insert(u"enableEmbed"_s, false);
    else
      details.insert(u"latencyPreference"_s, u"normal"_s);
    reply = co_await youtube::call(endpoints, u"POST"_s, kBroadcasts, query, token, body());
    if (!reply) co_return reply.failure();
  }
  const auto id = jsonText(*reply, u"id"_s);
  // Binding, ending and deleting all need the id, so a reply without one counts as a failure. A
  // missing chat id does not.
  if (!id) co_return platformFailure(0, localized("Yayın oluşturulamadı"));
  co_return NewBroadcast{*id, jsonText(*reply, u"snippet.liveChatId"_s)};
}

// Reuses the saved stream when YouTube still returns its RTMPS address and name, and otherwise
// creates a new one. The returned id can therefore differ from savedStreamID.
QCoro::Task<Result<IngestPoint>> liveStream(PlatformEndpoints endpoints, QString token, std::optional<QString> savedStreamID, QString title) {
  const QString path = u"/youtube/v3/liveStreams"_s;
  if (savedStreamID) {
    const QMap<QString, QString> lookup = {{u"part"_s, u"cdn"_s}, {u"id"_s, *savedStreamID}};
    auto saved = co_await youtube::call(endpoints, u"GET"_s, path, lookup, token);
    // A lookup that fails for any reason only leads to a new stream.
    if (saved) {
      const auto address = jsonText(*saved, u"items.0.cdn.ingestionInfo.rtmpsIngestionAddress"_s);
      const auto name = jsonText(*saved, u"items.0.cdn.ingestionInfo.streamName"_s);
      if (address && name) co_return IngestPoint{*savedStreamID, *address, *name};
    }
  }
  const QJsonObject body{
      {u"snippet"_s, QJsonObject{{u"title"_s, title}}},
      {u"cdn"_s,
       QJsonObject{{u"ingestionType"_s, u"rtmp"_s}, {u"resolution"_s, u"variable"_s}, {u"frameRate"_s, u"variable"_s}}},
      {u"contentDetails"_s, QJsonObject{{u"isReusable"_s, true}}}};
  const QMap<QString, QString> query = {{u"part"_s, u"snippet,cdn,contentDetails"_s}};
  auto made = co_await youtube::call(endpoints, u"POST"_s, path, query, token, body);
  if (!made) co_return made.failure();
  const auto id = jsonText(*made, u"id"_s);
  // Only an absent RTMPS address turns to the plain one.
  const QString addressKey = jsonValue(*made, u"cdn.ingestionInfo.rtmpsIngestionAddress"_s)
                                 ? u"cdn.ingestionInfo.rtmpsIngestionAddress"_s
                                 : u"cdn.ingestionInfo.ingestionAddress"_s;
  // The key was chosen by presence, not by content, so an RTMPS value that is there but yields no
  // text ends in the failure below instead of using the plain address.
  const auto address = jsonText(*made, addressKey);
  const auto name = jsonText(*made, u"cdn.ingestionInfo.streamName"_s);
  if (!id || !address || !name) co_return platformFailure(0, localized("Akış oluşturulamadı"));
  co_return IngestPoint{*id, *address, *name};
}

// Reads the snippet first and writes it back with two fields changed, because a PUT replaces the
// part it names: sending just the new texts would not preserve the other fields.
QCoro::Task<Result<void>> updateBroadcast(PlatformEndpoints endpoints, QString token, QString broadcastID, QString title, QString description) {
  const QMap<QString, QString> query = {{u"part"_s, u"snippet"_s}, {u"id"_s, broadcastID}};
  auto read = co_await youtube::call(endpoints, u"GET"_s, kBroadcasts, query, token);
  if (!read) co_return read.failure();
  const auto current = jsonValue(*read, u"items.0.snippet"_s);
  // A broadcast that is no longer listed leaves nothing to edit, and this counts as success.
  if (!current || !current->isObject()) co_return success();
  QJsonObject snippet = current->toObject();
  snippet.insert(u"title"_s, youtubeTitle(title));
  snippet.insert(u"description"_s, cleanDescription(description));
  const QMap<QString, QString> writeQuery = {{u"part"_s, u"snippet"_s}};
  const auto update = QJsonObject{{u"id"_s, broadcastID}, {u"snippet"_s, snippet}};
  auto written = co_await youtube::call(endpoints, u"PUT"_s, kBroadcasts, writeQuery, token, update);
  if (!written) co_return written.failure();
  co_return success();
}

QCoro::Task<Result<void>> bindStream(PlatformEndpoints endpoints, QString token, QString broadcastID, QString streamID) {
  const QMap<QString, QString> query = {
      {u"id"_s, broadcastID}, {u"part"_s, u"id,contentDetails"_s}, {u"streamId"_s, streamID}};
  auto reply = co_await youtube::call(endpoints, u"POST"_s, kBroadcasts + u"/bind"_s, query, token);
  if (!reply) co_return reply.failure();
  co_return success();
}

// Ending is a status transition with its own path, not an edit of the broadcast; the reply body is
// dropped.
QCoro::Task<Result<void>> completeBroadcast(PlatformEndpoints endpoints, QString token, QString broadcastID) {
  const QMap<QString, QString> query = {
      {u"broadcastStatus"_s, u"complete"_s}, {u"id"_s, broadcastID}, {u"part"_s, u"status"_s}};
  auto reply = co_await youtube::call(endpoints, u"POST"_s, kBroadcasts + u"/transition"_s, query, token);
  if (!reply) co_return reply.failure();
  co_return success();
}

QCoro::Task<Result<void>> deleteBroadcast(PlatformEndpoints endpoints, QString token, QString broadcastID) {
  const QMap<QString, QString> query = {{u"id"_s, broadcastID}};
  auto reply = co_await youtube::call(endpoints, u"DELETE"_s, kBroadcasts, query, token);
  if (!reply) co_return reply.failure();
  co_return success();
}

}  // namespace YouTubeAPI

}  // namespace pellavo
