/*
 * Plays YouTube's Data API and live chat for tests, over lists the test can fill and the client
 * can change. answer() picks a branch by path and method, edits `broadcasts`, `streams` or
 * `videoSnippets`, and lets broadcastResource(), streamResource() or listReply() build the JSON.
 * New broadcasts, streams, moderators, bans and messages draw their numbers from the one counter
 * made_. Posting to a chat first needs liveChatKnown() to find it. The chat stream is held open by
 * the base class, and the test feeds it.
 */
#include "platforms/webapi/testing/YouTubeStandIn.h"

namespace pellavo::testing {

namespace {

QJsonObject pageInfo(qsizetype total, qsizetype perPage) {
  return {{QStringLiteral("totalResults"), static_cast<int>(total)},
          {QStringLiteral("resultsPerPage"), static_cast<int>(perPage)}};
}

}  // namespace

// The code and message are for people and logs; clients tell failures apart by errors[0].reason,
// so that is the argument to choose with care. The domain stays the same for every error, also
// those about videos or chats. As it is static, a test can pass the result to queue().
StandInReply YouTubeStandIn::error(int status, const QString& reason, const QString& message) {
  const QJsonObject body{
      {QStringLiteral("error"),
       QJsonObject{{QStringLiteral("code"), status},
                   {QStringLiteral("message"), message},
                   {QStringLiteral("errors"),
                    QJsonArray{QJsonObject{{QStringLiteral("message"), message},
                                           {QStringLiteral("domain"), QStringLiteral("youtube.liveBroadcast")},
                                           {QStringLiteral("reason"), reason}}}}}}};
  return {status, jsonBody(body), {}};
}

// Builds one entry for `channel`. Subscriber, view and video counts are strings, as YouTube sends
// them, so `subscribers` is passed as text and goes out unchecked.
QJsonObject YouTubeStandIn::channelResource(const QString& id, const QString& title, const QString& subscribers) {
  // The size name goes into the URL and the side length into both width and height, so the client
  // can choose by either.
  const auto thumb = [](const QString& size, int side) {
    return QJsonObject{{QStringLiteral("url"), QStringLiteral("https://yt3.ggpht.com/kanal-%1.jpg").arg(size)},
                       {QStringLiteral("width"), side},
                       {QStringLiteral("height"), side}};
  };
  return {{QStringLiteral("kind"), QStringLiteral("youtube#channel")},
          {QStringLiteral("etag"), QStringLiteral("etag-kanal")},
          {QStringLiteral("id"), id},
          {QStringLiteral("snippet"),
           QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("description"), QString()},
                       {QStringLiteral("customUrl"), QStringLiteral("@kanal")},
                       {QStringLiteral("publishedAt"), QStringLiteral("2015-03-01T09:00:00Z")},
                       {QStringLiteral("thumbnails"),
                        QJsonObject{{QStringLiteral("default"), thumb(QStringLiteral("88"), 88)},
                                    {QStringLiteral("medium"), thumb(QStringLiteral("240"), 240)},
                                    {QStringLiteral("high"), thumb(QStringLiteral("800"), 800)}}}}},
          {QStringLiteral("contentDetails"),
           QJsonObject{{QStringLiteral("relatedPlaylists"),
                        QJsonObject{{QStringLiteral("likes"), QString()},
                                    {QStringLiteral("uploads"), QStringLiteral("UU") + id.mid(2)}}}}},
          {QStringLiteral("statistics"), QJsonObject{{QStringLiteral("viewCount"), QStringLiteral("120345")},
                                                     {QStringLiteral("subscriberCount"), subscribers},
                                                     {QStringLiteral("hiddenSubscriberCount"), false},
                                                     {QStringLiteral("videoCount"), QStringLiteral("87")}}}};
}

// The two OAuth paths go without a bearer; revocation carries its token in the form body.
bool YouTubeStandIn::needsToken(const StandInRequest& request) const {
  return request.path != "/token" && request.path != "/revoke";
}

// Reached for a path or method that no branch of answer() handles. Branches that miss a single
// broadcast, video or chat return their own error with a more exact reason.
StandInReply YouTubeStandIn::notFound(const StandInRequest&) const {
  return error(404, QStringLiteral("notFound"), QStringLiteral("Not Found"));
}

// totalResults counts the items of this page only. resultsPerPage is at least 5: no items give 5,
// seven items give 7. The page token is left out when empty, so its absence marks the last page.
StandInReply YouTubeStandIn::listReply(const QString& kind, const QJsonArray& items,
                                       const QString& nextPageToken) const {
  QJsonObject body{{QStringLiteral("kind"), kind},
                   {QStringLiteral("etag"), QStringLiteral("etag-liste")},
                   {QStringLiteral("pageInfo"), pageInfo(items.size(), std::max<qsizetype>(items.size(), 5))},
                   {QStringLiteral("items"), items}};
  if (!nextPageToken.isEmpty()) body.insert(QStringLiteral("nextPageToken"), nextPageToken);
  return {200, jsonBody(body), {}};
}

QJsonObject YouTubeStandIn::broadcastResource(const Broadcast& b) const {
  // Works on a copy, so the defaults filled in below reach the reply but not the stored broadcast.
  QJsonObject snippet = b.snippet;
  // The publishing time and channel id overwrite whatever the client sent, while title and
  // scheduledStartTime are only filled in when missing.
  snippet.insert(QStringLiteral("publishedAt"), QStringLiteral("2024-05-01T09:58:00Z"));
  snippet.insert(QStringLiteral("channelId"), QStringLiteral("UCkanal"));
  if (!snippet.contains(QLatin1String("title"))) snippet.insert(QStringLiteral("title"), QStringLiteral("Yayın"));
  if (!snippet.contains(QLatin1String("scheduledStartTime")))
    snippet.insert(QStringLiteral("scheduledStartTime"), QStringLiteral("2024-05-01T10:00:00Z"));
  // These two are left out while empty, as for a broadcast that has not started or has no chat.
  // The start time comes from the test: the transition branch does not set it.
  if (!b.actualStartTime.isEmpty()) snippet.insert(QStringLiteral("actualStartTime"), b.actualStartTime);
  if (!b.liveChatId.isEmpty()) snippet.insert(QStringLiteral("liveChatId"), b.liveChatId);
  snippet.insert(QStringLiteral("isDefaultBroadcast"), false);
  QJsonObject details{{QStringLiteral("monitorStream"), QJsonObject{{QStringLiteral("enableMonitorStream"), false},
                                                                    {QStringLiteral("broadcastStreamDelayMs"), 0}}},
                      {QStringLiteral("enableEmbed"), true},
                      {QStringLiteral("enableDvr"), true},
                      {QStringLiteral("recordFromStart"), true},
                      {QStringLiteral("latencyPreference"), QStringLiteral("low")},
                      {QStringLiteral("enableAutoStart"), true},
                      {QStringLiteral("enableAutoStop"), true}};
  // The bound stream and its update time appear together, and only once a stream is bound.
  if (!b.boundStreamId.isEmpty()) {
    details.insert(QStringLiteral("boundStreamId"), b.boundStreamId);
    details.insert(QStringLiteral("boundStreamLastUpdateTimeMs"), QStringLiteral("2024-05-01T09:59:00Z"));
  }
  return {{QStringLiteral("kind"), QStringLiteral("youtube#liveBroadcast")},
          {QStringLiteral("etag"), QStringLiteral("etag-") + b.id},
          {QStringLiteral("id"), b.id},
          {QStringLiteral("snippet"), snippet},
          {QStringLiteral("status"), QJsonObject{{QStringLiteral("lifeCycleStatus"), b.lifeCycleStatus},
                                                 {QStringLiteral("privacyStatus"), QStringLiteral("public")},
                                                 {QStringLiteral("recordingStatus"), QStringLiteral("recording")},
                                                 {QStringLiteral("madeForKids"), false},
                                                 {QStringLiteral("selfDeclaredMadeForKids"), false}}},
          {QStringLiteral("contentDetails"), details}};
}

// Describes a stream as ready but without data, whatever the state of the broadcast it is bound
// to.
QJsonObject YouTubeStandIn::streamResource(const Stream& s) const {
  QJsonObject ingestion{
      {QStringLiteral("streamName"), s.streamName},
      {QStringLiteral("ingestionAddress"), QStringLiteral("rtmp://a.rtmp.youtube.com/live2")},
      {QStringLiteral("backupIngestionAddress"), QStringLiteral("rtmp://b.rtmp.youtube.com/live2?backup=1")}};
  // A stream without RTMPS has neither of the two keys, so a client has to fall back to the plain
  // RTMP address.
  if (s.rtmps) {
    ingestion.insert(QStringLiteral("rtmpsIngestionAddress"), rtmpsIngestion);
    ingestion.insert(QStringLiteral("rtmpsBackupIngestionAddress"),
                     QStringLiteral("rtmps://b.rtmps.youtube.com/live2?backup=1"));
  }
  return {
      {QStringLiteral("kind"), QStringLiteral("youtube#liveStream")},
      {QStringLiteral("etag"), QStringLiteral("etag-") + s.id},
      {QStringLiteral("id"), s.id},
      {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("publishedAt"), QStringLiteral("2024-05-01T09:00:00Z")},
                                              {QStringLiteral("channelId"), QStringLiteral("UCkanal")},
                                              {QStringLiteral("title"), QStringLiteral("Akış")},
                                              {QStringLiteral("description"), QString()},
                                              {QStringLiteral("isDefaultStream"), false}}},
      {QStringLiteral("cdn"), QJsonObject{{QStringLiteral("ingestionType"), QStringLiteral("rtmp")},
                                          {QStringLiteral("ingestionInfo"), ingestion},
                                          {QStringLiteral("resolution"), QStringLiteral("variable")},
                                          {QStringLiteral("frameRate"), QStringLiteral("variable")}}},
      {QStringLiteral("status"), QJsonObject{{QStringLiteral("streamStatus"), QStringLiteral("ready")},
                                             {QStringLiteral("healthStatus"),
                                              QJsonObject{{QStringLiteral("status"), QStringLiteral("noData")}}}}},
      {QStringLiteral("contentDetails"),
       QJsonObject{{QStringLiteral("closedCaptionsIngestionUrl"),
                    QStringLiteral("http://upload.youtube.com/closedcaption?cid=") + s.id},
                   {QStringLiteral("isReusable"), true}}}};
}

// A chat is known if the test listed it in liveChats or if a broadcast owns it. Broadcasts without
// a chat are skipped, so an empty id, as from a request without liveChatId, does not match one of
// them.
bool YouTubeStandIn::liveChatKnown(const QString& id) const {
  if (liveChats.contains(id)) return true;
  for (const Broadcast& b : broadcasts)
    if (!b.liveChatId.isEmpty() && b.liveChatId == id) return true;
  return false;
}

std::optional<StandInReply> YouTubeStandIn::answer(const StandInRequest& r) {
  const QUrlQuery q = query(r);
  // A missing parameter reads as an empty string, so the branches below cannot tell it from one
  // sent empty.
  const auto value = [&](const char* name) { return q.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };

  if (r.path == "/youtube/v3/liveStreams" && r.method == "GET") {
    QJsonArray items;
    // Streams are found by id only. An unknown id gives an empty list with status 200, not a 404,
    // so a client must look at the items.
    for (const Stream& s : streams)
      if (s.id == value("id")) items.append(streamResource(s));
    return listReply(QStringLiteral("youtube#liveStreamListResponse"), items);
  }
  if (r.path == "/youtube/v3/liveStreams" && r.method == "POST") {
    // The number is raised for the id and reused for the key, left to right: the first stream is
    // "strm-1" with "anahtar-1". The request body is not read, so title and format settings have
    // no effect.
    Stream s{QStringLiteral("strm-%1").arg(++made_), QStringLiteral("anahtar-%1").arg(made_), true};
    streams.append(s);
    return StandInReply{200, jsonBody(streamResource(s)), {}};
  }
  if (r.path == "/youtube/v3/liveBroadcasts" && r.method == "GET") {
    QJsonArray items;
    for (const Broadcast& b : broadcasts) {
      // Both filters apply together, and an empty id lets every broadcast through.
      if (!value("id").isEmpty() && b.id != value("id")) continue;
      // Only "active" filters, and it means a lifecycle of "live"; a broadcast just created is
      // therefore not listed. Any other broadcastStatus returns all.
      if (value("broadcastStatus") == QLatin1String("active") && b.lifeCycleStatus != QLatin1String("live")) continue;
      items.append(broadcastResource(b));
    }
    return listReply(QStringLiteral("youtube#liveBroadcastListResponse"), items);
  }
  if (r.path == "/youtube/v3/liveBroadcasts" && r.method == "POST") {
    // Each refusal uses up one reason from the list. With two reasons set, the first two attempts
    // get a 400 and the third creates the broadcast. Nothing is stored and no number is spent on a
    // refusal.
    if (!refuseBroadcast.isEmpty()) return error(400, refuseBroadcast.takeFirst(), QStringLiteral("Invalid value"));
    const QJsonObject body = json(r);
    Broadcast b;
    // Broadcast and chat share a number, such as "yayin-2" and "sohbet-2" when a stream took
    // number 1. Storing the chat id makes the chat known to liveChatKnown() at once.
    b.id = QStringLiteral("yayin-%1").arg(++made_);
    b.lifeCycleStatus = QStringLiteral("created");
    b.liveChatId = QStringLiteral("sohbet-%1").arg(made_);
    // Without a snippet this is an empty object, and broadcastResource() supplies the title and
    // the scheduled start.
    b.snippet = body.value(QLatin1String("snippet")).toObject();
    broadcasts.append(b);
    return StandInReply{200, jsonBody(broadcastResource(b)), {}};
  }
  if (r.path == "/youtube/v3/liveBroadcasts" && r.method == "PUT") {
    const QJsonObject body = json(r);
    // Loops by reference, because the stored broadcast is to change and not a copy.
    for (Broadcast& b : broadcasts)
      if (b.id == body.value(QLatin1String("id")).toString()) {
        // An update replaces the whole snippet, as YouTube does: a field the client leaves out is
        // lost. If only a title is sent, the description is gone and the scheduled start falls
        // back to the default.
        b.snippet = body.value(QLatin1String("snippet")).toObject();
        return StandInReply{200, jsonBody(broadcastResource(b)), {}};
      }
    return error(404, QStringLiteral("liveBroadcastNotFound"), QStringLiteral("Broadcast not found"));
  }
  if (r.path == "/youtube/v3/liveBroadcasts/transition" && r.method == "POST") {
    for (Broadcast& b : broadcasts)
      if (b.id == value("id")) {
        // The status is stored as sent, without checking that the step is allowed from the current
        // one. Moving to "live" is what makes the broadcast appear in the "active" list.
        b.lifeCycleStatus = value("broadcastStatus");
        return StandInReply{200, jsonBody(broadcastResource(b)), {}};
      }
    return error(404, QStringLiteral("liveBroadcastNotFound"), QStringLiteral("Broadcast not found"));
  }
  if (r.path == "/youtube/v3/liveBroadcasts" && r.method == "DELETE") {
    const qsizetype before = broadcasts.size();
    broadcasts.removeIf([&](const Broadcast& b) { return b.id == value("id"); });
    // An unchanged size means that no broadcast had this id.
    if (broadcasts.size() == before)
      return error(404, QStringLiteral("liveBroadcastNotFound"), QStringLiteral("Broadcast not found"));
    return StandInReply{204, {}, {}};
  }
  if (r.path == "/youtube/v3/liveBroadcasts/bind" && r.method == "POST") {
    for (Broadcast& b : broadcasts)
      if (b.id == value("id")) {
        // The stream id is not looked up in `streams`. Without a streamId the stored value becomes
        // empty, which unbinds the broadcast, and the reply then has no boundStreamId.
        b.boundStreamId = value("streamId");
        return StandInReply{200, jsonBody(broadcastResource(b)), {}};
      }
    return error(404, QStringLiteral("liveBroadcastNotFound"), QStringLiteral("Broadcast not found"));
  }
  if (r.path == "/youtube/v3/videos" && r.method == "GET") {
    QJsonArray items;
    // Several ids come separated by commas, and empty parts are skipped. Unknown ids are passed
    // over in silence, so the reply can hold fewer items than were asked for, and a client must
    // match them by id and not by position.
    for (const QString& id : value("id").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      if (!videoSnippets.contains(id)) continue;
      // The counts are fixed strings. The chat id is built from the video id, so "yayin-1" gives
      // "sohbet-yayin-1" and not the "sohbet-1" of the broadcast; to post to it, a test has to add
      // it to liveChats.
      items.append(QJsonObject{
          {QStringLiteral("kind"), QStringLiteral("youtube#video")},
          {QStringLiteral("etag"), QStringLiteral("etag-") + id},
          {QStringLiteral("id"), id},
          {QStringLiteral("snippet"), videoSnippets.value(id)},
          {QStringLiteral("statistics"), QJsonObject{{QStringLiteral("viewCount"), QStringLiteral("1520")},
                                                     {QStringLiteral("likeCount"), QStringLiteral("87")},
                                                     {QStringLiteral("favoriteCount"), QStringLiteral("0")},
                                                     {QStringLiteral("commentCount"), QStringLiteral("4")}}},
          {QStringLiteral("liveStreamingDetails"),
           QJsonObject{{QStringLiteral("actualStartTime"), QStringLiteral("2024-05-01T10:00:05Z")},
                       {QStringLiteral("concurrentViewers"), QStringLiteral("1234")},
                       {QStringLiteral("activeLiveChatId"), QStringLiteral("sohbet-") + id}}}});
    }
    return listReply(QStringLiteral("youtube#videoListResponse"), items);
  }
  if (r.path == "/youtube/v3/videos" && r.method == "PUT") {
    const QJsonObject body = json(r);
    const QString id = body.value(QLatin1String("id")).toString();
    if (!videoSnippets.contains(id))
      return error(404, QStringLiteral("videoNotFound"), QStringLiteral("Video not found"));
    // Replaces the whole stored snippet, so fields left out of the request disappear from the next
    // GET. The reply echoes the request body and not the full video resource.
    videoSnippets.insert(id, body.value(QLatin1String("snippet")).toObject());
    return StandInReply{200, body.isEmpty() ? QByteArray("{}") : jsonBody(body), {}};
  }
  if (r.path == "/youtube/v3/videoCategories") {
    QJsonArray items;
    // Category 18 is not assignable, so a client that offers categories for a video has to filter
    // by that flag. Ids are strings, and the region or language asked for makes no difference.
    const QList<std::tuple<const char*, const char*, bool>> known = {{"1", "Film & Animation", true},
                                                                     {"18", "Short Movies", false},
                                                                     {"20", "Gaming", true},
                                                                     {"22", "People & Blogs", true}};
    for (const auto& [id, title, assignable] : known)
      items.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("youtube#videoCategory")},
                               {QStringLiteral("etag"), QStringLiteral("etag-kategori")},
                               {QStringLiteral("id"), QLatin1String(id)},
                               {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), QLatin1String(title)},
                                                                       {QStringLiteral("assignable"), assignable},
                                                                       {QStringLiteral("channelId"),
                                                                        QStringLiteral("UCBR8-60-B28hp2BmDPdntcQ")}}}});
    return listReply(QStringLiteral("youtube#videoCategoryListResponse"), items);
  }
  if (r.path == "/youtube/v3/liveChat/moderators" && r.method == "GET") {
    // Reads the page number after the plus: "sayfa+1" gives 1, no token gives 0. The token must be
    // sent as "sayfa%2B1"; a bare plus becomes a space in query(), the part after it is then
    // empty, and the first page comes back again.
    const int page = value("pageToken").isEmpty() ? 0 : value("pageToken").section(QLatin1Char('+'), 1).toInt();
    QJsonArray items;
    // Each entry of moderatorPages is one page, written as channel ids with commas between them. A
    // page number past the end reads as an empty string and gives no items.
    for (const QString& channelId : moderatorPages.value(page).split(QLatin1Char(','), Qt::SkipEmptyParts))
      items.append(QJsonObject{
          {QStringLiteral("kind"), QStringLiteral("youtube#liveChatModerator")},
          {QStringLiteral("etag"), QStringLiteral("etag-mod")},
          {QStringLiteral("id"), QStringLiteral("mod/") + channelId},
          {QStringLiteral("snippet"),
           QJsonObject{
               {QStringLiteral("liveChatId"), value("liveChatId")},
               {QStringLiteral("moderatorDetails"),
                QJsonObject{
                    {QStringLiteral("channelId"), channelId},
                    {QStringLiteral("channelUrl"), QStringLiteral("http://www.youtube.com/channel/") + channelId},
                    {QStringLiteral("displayName"), QStringLiteral("Moderatör")},
                    {QStringLiteral("profileImageUrl"), QStringLiteral("https://yt3.ggpht.com/m.jpg")}}}}}});
    // Page tokens carry a "+", as YouTube's opaque tokens often do.
    const QString next = page + 1 < moderatorPages.size() ? QStringLiteral("sayfa+%1").arg(page + 1) : QString();
    return listReply(QStringLiteral("youtube#liveChatModeratorListResponse"), items, next);
  }
  // Removal succeeds for any id and leaves moderatorPages alone; the bans and messages below are
  // deleted in the same way. A test checks such calls through the recorded requests.
  if (r.path == "/youtube/v3/liveChat/moderators" && r.method == "DELETE") return StandInReply{204, {}, {}};
  // Checks only that the chat is known, then returns the snippet as sent with a new id. The
  // moderator is not added to moderatorPages, so a later list does not show it.
  if (r.path == "/youtube/v3/liveChat/moderators" && r.method == "POST") {
    const QJsonObject snippet = json(r).value(QLatin1String("snippet")).toObject();
    if (!liveChatKnown(snippet.value(QLatin1String("liveChatId")).toString()))
      return error(404, QStringLiteral("liveChatNotFound"), QStringLiteral("The live chat was not found."));
    return StandInReply{200,
                        jsonBody(QJsonObject{{QStringLiteral("kind"), QStringLiteral("youtube#liveChatModerator")},
                                             {QStringLiteral("etag"), QStringLiteral("etag-mod")},
                                             {QStringLiteral("id"), QStringLiteral("mod-%1").arg(++made_)},
                                             {QStringLiteral("snippet"), snippet}}),
                        {}};
  }
  // Follows the same steps as adding a moderator. The ban is not stored; its new id in the reply
  // is what the client needs to lift it.
  if (r.path == "/youtube/v3/liveChat/bans" && r.method == "POST") {
    const QJsonObject snippet = json(r).value(QLatin1String("snippet")).toObject();
    if (!liveChatKnown(snippet.value(QLatin1String("liveChatId")).toString()))
      return error(404, QStringLiteral("liveChatNotFound"), QStringLiteral("The live chat was not found."));
    return StandInReply{200,
                        jsonBody(QJsonObject{{QStringLiteral("kind"), QStringLiteral("youtube#liveChatBan")},
                                             {QStringLiteral("etag"), QStringLiteral("etag-ban")},
                                             {QStringLiteral("id"), QStringLiteral("ban-%1").arg(++made_)},
                                             {QStringLiteral("snippet"), snippet}}),
                        {}};
  }
  if (r.path == "/youtube/v3/liveChat/bans" && r.method == "DELETE") return StandInReply{204, {}, {}};
  if (r.path == "/youtube/v3/liveChat/messages" && r.method == "DELETE") return StandInReply{204, {}, {}};
  // The text is not checked, and the message is not passed on to an open chat stream; a test that
  // wants it to arrive there writes it with streamWrite().
  if (r.path == "/youtube/v3/liveChat/messages" && r.method == "POST") {
    const QJsonObject snippet = json(r).value(QLatin1String("snippet")).toObject();
    if (!liveChatKnown(snippet.value(QLatin1String("liveChatId")).toString()))
      return error(404, QStringLiteral("liveChatNotFound"), QStringLiteral("The live chat was not found."));
    return StandInReply{200,
                        jsonBody(QJsonObject{{QStringLiteral("kind"), QStringLiteral("youtube#liveChatMessage")},
                                             {QStringLiteral("etag"), QStringLiteral("etag-mesaj")},
                                             {QStringLiteral("id"), QStringLiteral("mesaj-%1").arg(++made_)},
                                             {QStringLiteral("snippet"), snippet}}),
                        {}};
  }
  if (r.path == "/youtube/v3/liveChat/messages/stream") {
    // Has the base class send only the headers and keep the socket. The empty result below does
    // not turn into a 404, because serve() looks at the hold flag first. The body then comes from
    // the test, through streamWrite() until streamEnd().
    startStream(200);
    return std::nullopt;
  }
  if (r.path == "/youtube/v3/channels") {
    QJsonArray items;
    // An empty `channel` stands for an account without a channel: the list is empty and the status
    // still 200.
    if (!channel.isEmpty()) items.append(channel);
    return listReply(QStringLiteral("youtube#channelListResponse"), items);
  }
  if (r.path == "/revoke") {
    // The token has to be in the form body, not the query string. It only must not be empty: it is
    // not compared with validToken, which goes on working after the revocation.
    if (QUrlQuery(QString::fromUtf8(r.body)).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).isEmpty())
      return StandInReply{400, R"({"error":"invalid_token","error_description":"Bad Request"})", {}};
    return StandInReply{200, "{}", {}};
  }
  return std::nullopt;
}

}  // namespace pellavo::testing
