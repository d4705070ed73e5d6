/*
 * Plays Kick's public API, its OAuth service and the website's channel pages for tests. The base
 * class's serve() asks needsToken() first, sends unauthorized() on a wrong bearer, and otherwise
 * calls answer(), which picks a branch by path and method. An empty result from answer() makes the
 * base send notFound(). A PATCH changes `channel`, so a later GET shows the new title, while
 * channel pages are looked up in `pages`, which a test fills, for instance with what channelPage()
 * builds.
 */
#include "platforms/webapi/testing/KickStandIn.h"

namespace pellavo::testing {

namespace {

// Takes a QJsonValue so that the lists (channels, users, categories) and the single objects
// (introspection, chat) share one envelope.
QByteArray wrapped(const QJsonValue& data) {
  return jsonBody(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("message"), QStringLiteral("OK")}});
}

}  // namespace

// The channel starts offline: is_live is false, no viewers, and a start_time in the year 1 that is
// no real start. broadcaster_user_id has to stay equal to the user_id that answer() gives for
// /public/v1/users, as both describe the signed-in account.
KickStandIn::KickStandIn() {
  channel = QJsonObject{
      {QStringLiteral("banner_picture"), QStringLiteral("https://files.kick.com/banner.webp")},
      {QStringLiteral("broadcaster_user_id"), 123456},
      {QStringLiteral("category"),
       QJsonObject{{QStringLiteral("id"), 15},
                   {QStringLiteral("name"), QStringLiteral("Just Chatting")},
                   {QStringLiteral("thumbnail"), QStringLiteral("https://files.kick.com/cat.webp")}}},
      {QStringLiteral("channel_description"), QStringLiteral("Kanal")},
      {QStringLiteral("slug"), QStringLiteral("deniz")},
      {QStringLiteral("stream"),
       QJsonObject{{QStringLiteral("is_live"), false},
                   {QStringLiteral("is_mature"), false},
                   {QStringLiteral("key"), QStringLiteral("sk_us-west-2_gizli-anahtar")},
                   {QStringLiteral("language"), QStringLiteral("tr")},
                   {QStringLiteral("start_time"), QStringLiteral("0001-01-01T00:00:00Z")},
                   {QStringLiteral("thumbnail"), QString()},
                   {QStringLiteral("url"), QStringLiteral("rtmps://fa723fc1b171.global-contribute.live-video.net")},
                   {QStringLiteral("viewer_count"), 0}}},
      {QStringLiteral("stream_title"), QStringLiteral("Akşam yayını")},
      {QStringLiteral("active_subscribers_count"), 42}};
}

// The user id is derived as id + 1000, in both places it appears, so a client that mixes up
// channel id and user id gets a visibly different number: id 5 gives user 1005. The body is only
// returned; the caller stores it in `pages` under the slug.
QByteArray KickStandIn::channelPage(int id, const QString& slug, int chatroom, int followers) {
  const QJsonObject page{
      {QStringLiteral("id"), id},
      {QStringLiteral("user_id"), id + 1000},
      {QStringLiteral("slug"), slug},
      {QStringLiteral("is_banned"), false},
      {QStringLiteral("playback_url"),
       QStringLiteral("https://fa723fc1b171.us-west-2.playback.live-video.net/api/video/v1/x.m3u8")},
      {QStringLiteral("vod_enabled"), true},
      {QStringLiteral("subscription_enabled"), true},
      {QStringLiteral("followers_count"), followers},
      {QStringLiteral("verified"), QJsonValue::Null},
      {QStringLiteral("livestream"), QJsonValue::Null},
      {QStringLiteral("user"),
       QJsonObject{{QStringLiteral("id"), id + 1000},
                   {QStringLiteral("username"), slug},
                   {QStringLiteral("bio"), QStringLiteral("Merhaba")},
                   {QStringLiteral("profile_pic"), QStringLiteral("https://files.kick.com/images/user/p.webp")}}},
      {QStringLiteral("chatroom"),
       QJsonObject{{QStringLiteral("id"), chatroom},
                   {QStringLiteral("chatable_type"), QStringLiteral("App\\Models\\Channel")},
                   {QStringLiteral("channel_id"), id},
                   {QStringLiteral("slow_mode"), false},
                   {QStringLiteral("chat_mode"), QStringLiteral("public")}}}};
  return jsonBody(page);
}

// The website's error has only a message, while the public API keeps its data envelope. A slug
// that is not in `pages` ends up in the first form.
StandInReply KickStandIn::notFound(const StandInRequest& request) const {
  if (request.path.startsWith("/api/v2/channels/")) return {404, R"({"message":"Channel not found"})", {}};
  return {404, R"({"data":{},"message":"Not Found"})", {}};
}

StandInReply KickStandIn::unauthorized() const { return {401, R"({"data":{},"message":"Unauthorized"})", {}}; }

// Channel pages and the OAuth paths pass without a bearer. The token endpoint must, since a client
// calls it to get its first token.
bool KickStandIn::needsToken(const StandInRequest& request) const { return request.path.startsWith("/public/v1/"); }

std::optional<StandInReply> KickStandIn::answer(const StandInRequest& r) {
  const QUrlQuery q = query(r);
  if (r.path == "/public/v1/channels" && r.method == "GET") return StandInReply{200, wrapped(QJsonArray{channel}), {}};
  // Only stream_title is taken over; other fields of the PATCH are accepted and dropped. A body
  // without the title leaves the channel as it was and still gets the 204.
  if (r.path == "/public/v1/channels" && r.method == "PATCH") {
    const QJsonObject body = json(r);
    if (body.contains(QLatin1String("stream_title")))
      channel.insert(QStringLiteral("stream_title"), body.value(QLatin1String("stream_title")));
    return StandInReply{204, {}, {}};
  }
  // The method is not checked here, nor for introspection, categories and bans below.
  if (r.path == "/public/v1/users")
    return StandInReply{200,
                        wrapped(QJsonArray{QJsonObject{
                            {QStringLiteral("email"), QStringLiteral("deniz@example.com")},
                            {QStringLiteral("name"), QStringLiteral("Deniz")},
                            {QStringLiteral("profile_picture"), QStringLiteral("https://files.kick.com/p.webp")},
                            {QStringLiteral("user_id"), 123456}}}),
                        {}};
  // The base class has already compared the bearer with validToken, so a request that gets here
  // holds the valid token and `active` can be fixed. The expiry is a constant, not counted from
  // now.
  if (r.path == "/public/v1/token/introspect")
    return StandInReply{200,
                        wrapped(QJsonObject{{QStringLiteral("active"), true},
                                            {QStringLiteral("client_id"), clientID},
                                            {QStringLiteral("exp"), 1767225600},
                                            {QStringLiteral("scope"), scope},
                                            {QStringLiteral("token_type"), QStringLiteral("user")}}),
                        {}};
  // Searches a fixed list by the `q` parameter; a missing or empty `q` returns the whole list.
  if (r.path == "/public/v1/categories") {
    const QString text = q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    QJsonArray data;
    // The entries differ in shape on purpose of parsing: an id as a number, an id as a numeric
    // string, an id that is no number, and an entry with no name.
    const QList<std::pair<QJsonValue, QJsonValue>> known = {{15, QStringLiteral("Just Chatting")},
                                                            {QStringLiteral("12"), QStringLiteral("Counter-Strike 2")},
                                                            {QStringLiteral("1a"), QStringLiteral("Bozuk")},
                                                            {7, QJsonValue()}};
    for (const auto& [id, name] : known) {
      QJsonObject o{{QStringLiteral("id"), id},
                    {QStringLiteral("thumbnail"), QStringLiteral("https://files.kick.com/c.webp")}};
      // A null name is left out of the object altogether, so the client meets a missing key and
      // not a null value.
      if (!name.isNull()) o.insert(QStringLiteral("name"), name);
      // The nameless entry passes any search, so a client meets it whatever it looks for. With
      // q=counter the result is "12" (Counter-Strike 2) and 7.
      if (text.isEmpty() || name.toString().contains(text, Qt::CaseInsensitive) || name.isNull()) data.append(o);
    }
    return StandInReply{200, wrapped(data), {}};
  }
  if (r.path == "/public/v1/chat" && r.method == "POST")
    return StandInReply{
        200,
        wrapped(QJsonObject{{QStringLiteral("is_sent"), true}, {QStringLiteral("message_id"), QStringLiteral("m-1")}}),
        {}};
  // Any message id is accepted, whether or not it was ever sent.
  if (r.path.startsWith("/public/v1/chat/") && r.method == "DELETE") return StandInReply{204, {}, {}};
  if (r.path == "/public/v1/moderation/bans") return StandInReply{200, wrapped(QJsonObject()), {}};
  if (r.path.startsWith("/api/v2/channels/")) {
    // The site turns away clients that do not look like a browser, with HTML in place of JSON; a
    // client must check the status before it parses the body.
    if (r.header("User-Agent").indexOf("Safari") < 0)
      return StandInReply{403, "<html><body>Forbidden</body></html>", {}};
    // sizeof counts the closing null character, hence the - 1: 17 characters are cut, and
    // "/api/v2/channels/deniz" leaves "deniz". Decoding follows, because `pages` is keyed by the
    // plain slug.
    const QString slug = QUrl::fromPercentEncoding(r.path.mid(int(sizeof("/api/v2/channels/")) - 1));
    if (!pages.contains(slug)) return std::nullopt;
    return StandInReply{200, pages.value(slug), {}};
  }
  if (r.path == "/oauth/token") {
    const QUrlQuery form(QString::fromUtf8(r.body));
    const auto field = [&](const char* name) { return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
    // The client id must match in any case; the secret is compared only when a test has set
    // clientSecret. The grant type, code and refresh token are not looked at.
    if (field("client_id") != clientID || (!clientSecret.isEmpty() && field("client_secret") != clientSecret))
      return StandInReply{401, R"({"error":"invalid_client","error_description":"client authentication failed"})", {}};
    // Hands out the very token serve() compares against. When a test changes validToken, the old
    // bearer gets a 401 and the next call here returns the new one.
    return StandInReply{200,
                        jsonBody(QJsonObject{{QStringLiteral("access_token"), validToken},
                                             {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                             {QStringLiteral("refresh_token"), refreshToken},
                                             {QStringLiteral("expires_in"), 3600},
                                             {QStringLiteral("scope"), scope}}),
                        {}};
  }
  // The token is read from the query string, so one sent in the body counts as missing and gets
  // the 400.
  if (r.path == "/oauth/revoke") {
    if (q.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).isEmpty())
      return StandInReply{400, R"({"message":"token required"})", {}};
    return StandInReply{200, {}, {}};
  }
  return std::nullopt;
}

}  // namespace pellavo::testing
