/*
 * Plays the parts of X's API v2 that deal with streaming sources, broadcasts, their chat and the
 * signed-in user. answer() goes through its branches from top to bottom, and some prefixes
 * overlap, so their order matters. Creating a source or broadcast stores it in `sources` or
 * `chatOptions`, and later requests for it are looked up there; an unknown one falls through to
 * the 404 of notFound(). The made_ counter numbers sources, broadcasts and chat messages alike.
 */
#include "platforms/webapi/testing/XStandIn.h"

namespace pellavo::testing {

namespace {

QByteArray dataBody(const QJsonValue& data) { return jsonBody(QJsonObject{{QStringLiteral("data"), data}}); }

// The common error shape of notFound(), unauthorized() and the failing region. The status is
// repeated in the body, so it has to match the HTTP status of the reply around it.
QJsonObject problem(const QString& title, int status, const QString& detail) {
  return {{QStringLiteral("title"), title},
          {QStringLiteral("type"), QStringLiteral("about:blank")},
          {QStringLiteral("status"), status},
          {QStringLiteral("detail"), detail}};
}

}  // namespace

// Differs from problem() in that the useful text sits in errors[0].message, while title and detail
// are the same for every invalid request. Being static and public, it can also build a reply for
// queue().
StandInReply XStandIn::invalidRequest(const QString& message) {
  return {400,
          jsonBody(QJsonObject{
              {QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("parameters"), QJsonObject()},
                                                                {QStringLiteral("message"), message}}}},
              {QStringLiteral("title"), QStringLiteral("Invalid Request")},
              {QStringLiteral("detail"), QStringLiteral("One or more parameters to your request was invalid.")},
              {QStringLiteral("type"), QStringLiteral("https://api.twitter.com/2/problems/invalid-request")}}),
          {}};
}

StandInReply XStandIn::notFound(const StandInRequest&) const {
  return {404,
          jsonBody(problem(QStringLiteral("Not Found Error"), 404, QStringLiteral("Could not find the resource."))),
          {}};
}

StandInReply XStandIn::unauthorized() const {
  return {401, jsonBody(problem(QStringLiteral("Unauthorized"), 401, QStringLiteral("Unauthorized"))), {}};
}

// The revocation branch checks the client itself, by a Basic header or a client_id in the body.
// The base class would turn such a request away, because it wants "Bearer" and the valid token.
bool XStandIn::needsToken(const StandInRequest& request) const {
  return request.path != "/2/oauth2/token" && request.path != "/2/oauth2/revoke";
}

// Leaves the stream key out: only the reply to creation and the separate stream_key path give it.
// rtmps_url is missing, not empty, for a source without RTMPS.
QJsonObject XStandIn::sourceObject(const Source& s) const {
  QJsonObject o{{QStringLiteral("id"), s.id},
                {QStringLiteral("name"), QStringLiteral("Pellavo")},
                {QStringLiteral("region"), QStringLiteral("eu-central-1")},
                {QStringLiteral("rtmp_url"), QStringLiteral("rtmp://fra.pscp.tv:80/x")},
                {QStringLiteral("is_stream_active"), s.active}};
  if (s.rtmps) o.insert(QStringLiteral("rtmps_url"), QStringLiteral("rtmps://fra.pscp.tv:443/x"));
  return o;
}

std::optional<StandInReply> XStandIn::answer(const StandInRequest& r) {
  const QUrlQuery q = query(r);
  // The decoded path serves the broadcast prefixes below; branches that compare r.path see it as
  // it was sent.
  const QString path = QUrl::fromPercentEncoding(r.path);
  if (r.path == "/2/region") {
    // Lets a test see how the client copes without a suggested region. Otherwise regionData goes
    // out as it is, whatever JSON a test has put there.
    if (regionFails)
      return StandInReply{
          503, jsonBody(problem(QStringLiteral("Service Unavailable"), 503, QStringLiteral("Try later"))), {}};
    return StandInReply{200, dataBody(regionData), {}};
  }
  if (r.path == "/2/sources" && r.method == "POST") {
    // A braced list is evaluated left to right, so the key reuses the number just made: the first
    // source is "kaynak-1" with "x-anahtar-1". As the counter is shared, a broadcast created next
    // would be "1yoKMZ2".
    Source s{QStringLiteral("kaynak-%1").arg(++made_), QStringLiteral("x-anahtar-%1").arg(made_), true, false};
    sources.append(s);
    QJsonObject o = sourceObject(s);
    // The region asked for replaces the fixed one in this reply only, as Source does not store it.
    // Without a region in the request the value is undefined, and insert() then removes the key.
    o.insert(QStringLiteral("region"), json(r).value(QLatin1String("region")));
    o.insert(QStringLiteral("stream_key"), s.key);
    return StandInReply{201, dataBody(o), {}};
  }
  if (r.path.startsWith("/2/sources/") && r.method == "GET") {
    // Skips the 11 characters of "/2/sources/" and splits before decoding, so an escaped slash
    // stays inside the id. "/2/sources/kaynak-1/stream_key" gives "kaynak-1" and "stream_key".
    const QList<QByteArray> parts = r.path.mid(11).split('/');
    const QString id = QUrl::fromPercentEncoding(parts[0]);
    const bool keyAsked = parts.size() == 2 && parts[1] == "stream_key";
    for (const Source& s : sources) {
      if (s.id != id) continue;
      if (keyAsked) return StandInReply{200, dataBody(QJsonObject{{QStringLiteral("stream_key"), s.key}}), {}};
      return StandInReply{200, dataBody(sourceObject(s)), {}};
    }
    return std::nullopt;
  }
  if (r.path == "/2/broadcasts" && r.method == "POST") {
    const QJsonObject body = json(r);
    // Category and locale are optional and are checked only when sent. A value that is not a
    // string turns into an empty string, which the default lists do not hold, so it is refused
    // too.
    if (body.contains(QLatin1String("live_category_id")) &&
        !categories.contains(body.value(QLatin1String("live_category_id")).toString()))
      return invalidRequest(QStringLiteral("The `live_category_id` query parameter value is not valid"));
    if (body.contains(QLatin1String("locale")) && !locales.contains(body.value(QLatin1String("locale")).toString()))
      return invalidRequest(QStringLiteral("The `locale` query parameter value is not valid"));
    const QString id = QStringLiteral("1yoKMZ%1").arg(++made_);
    // The entry also marks the broadcast as existing for the update and chat branches. A missing
    // chat_option is stored as 0.
    chatOptions.insert(id, body.value(QLatin1String("chat_option")).toInt(0));
    return StandInReply{
        201,
        dataBody(QJsonObject{{QStringLiteral("broadcast_id"), id},
                             {QStringLiteral("share_url"), QStringLiteral("https://x.com/i/broadcasts/") + id},
                             {QStringLiteral("state"), QStringLiteral("RUNNING")}}),
        {}};
  }
  // Changes the chat option of a known broadcast. A path ending in /state is kept out, or
  // "<id>/state" would be taken for the id.
  if (path.startsWith(QLatin1String("/2/broadcasts/")) && r.method == "PUT" &&
      !path.endsWith(QLatin1String("/state"))) {
    const QString id = path.mid(14);
    if (!chatOptions.contains(id)) return std::nullopt;
    // The fallback is -1 here and 0 at creation, so a test can tell an update that left
    // chat_option out from one that sent 0.
    chatOptions.insert(id, json(r).value(QLatin1String("chat_option")).toInt(-1));
    return StandInReply{200, dataBody(QJsonObject{{QStringLiteral("updated"), true}}), {}};
  }
  // One category has a name, one a title instead, and the last has neither. That last id is also
  // absent from the default `categories`, so a broadcast created with it is refused.
  if (r.path == "/2/broadcasts/categories")
    return StandInReply{200,
                        dataBody(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("sohbet")},
                                                        {QStringLiteral("name"), QStringLiteral("Sohbet")}},
                                            QJsonObject{{QStringLiteral("id"), QStringLiteral("oyun")},
                                                        {QStringLiteral("title"), QStringLiteral("Oyun")}},
                                            QJsonObject{{QStringLiteral("id"), QStringLiteral("adsiz")}}}),
                        {}};
  if (r.path == "/2/users/me") {
    QJsonObject user{{QStringLiteral("id"), QStringLiteral("2244994945")},
                     {QStringLiteral("name"), QStringLiteral("Deniz")},
                     {QStringLiteral("username"), QStringLiteral("deniz")}};
    // Beyond id, name and username, X sends only the fields asked for, so a client that forgets
    // one finds it missing. Whole names are compared: "verified_type" does not bring in
    // "verified".
    const QStringList fields =
        q.queryItemValue(QStringLiteral("user.fields"), QUrl::FullyDecoded).split(QLatin1Char(','));
    if (fields.contains(QLatin1String("profile_image_url")))
      user.insert(QStringLiteral("profile_image_url"),
                  QStringLiteral("https://pbs.twimg.com/profile_images/1354494203451961345/d8HkZl6p_normal.jpg"));
    if (fields.contains(QLatin1String("verified"))) user.insert(QStringLiteral("verified"), true);
    if (fields.contains(QLatin1String("verified_type")))
      user.insert(QStringLiteral("verified_type"), QStringLiteral("blue"));
    if (fields.contains(QLatin1String("public_metrics")))
      user.insert(QStringLiteral("public_metrics"), QJsonObject{{QStringLiteral("followers_count"), 507902},
                                                                {QStringLiteral("following_count"), 1863},
                                                                {QStringLiteral("tweet_count"), 3561},
                                                                {QStringLiteral("listed_count"), 1550},
                                                                {QStringLiteral("like_count"), 0}});
    return StandInReply{200, dataBody(user), {}};
  }
  if (r.path == "/2/users/me/followers") {
    // Without max_results the limit is 0 and the page is empty. With three followers and
    // max_results=2, the first two come back and result_count is 2, the size of the page and not
    // of the list.
    const int max = q.queryItemValue(QStringLiteral("max_results")).toInt();
    QJsonArray page;
    for (qsizetype i = 0; i < followers.size() && i < max; ++i) page.append(followers.at(i));
    // next_token is sent with every page and is not read back, so a request that carries it gets
    // the same page again.
    return StandInReply{
        200,
        jsonBody(QJsonObject{{QStringLiteral("data"), page},
                             {QStringLiteral("meta"),
                              QJsonObject{{QStringLiteral("result_count"), page.size()},
                                          {QStringLiteral("next_token"), QStringLiteral("7140dibdnow9c7btw3w29n")}}}}),
        {}};
  }
  // Broadcast chat: messages, mutes and moderators.
  if (path.startsWith(QLatin1String("/2/broadcasts/chat/moderators"))) {
    // Must stand before the general broadcast branch, which would take "chat" in this path for a
    // broadcast id.
    if (r.method == "POST" && path == QLatin1String("/2/broadcasts/chat/moderators"))
      return StandInReply{200, dataBody(QJsonObject{{QStringLiteral("user_id"), json(r).value(QLatin1String("user_id"))}}), {}};
    if (r.method == "DELETE") return StandInReply{200, dataBody(QJsonObject{{QStringLiteral("removed"), true}}), {}};
  }
  if (path.startsWith(QLatin1String("/2/broadcasts/"))) {
    // Cuts the 14 characters of "/2/broadcasts/" and splits the raw path: "1yoKMZ1/chat/mutes/7"
    // has four parts, the last being the muted user. The number of parts tells the chat actions
    // below apart.
    const QStringList parts = QString::fromUtf8(r.path.mid(14)).split(QLatin1Char('/'));
    const QString broadcast = QUrl::fromPercentEncoding(parts.value(0).toUtf8());
    const bool live = chatOptions.contains(broadcast);
    if (parts.size() >= 2 && parts[1] == QLatin1String("chat")) {
      // Chat works only for a broadcast in chatOptions, that is, one created above or entered by
      // the test.
      if (!live) return std::nullopt;
      if (parts.size() == 2 && r.method == "POST")
        return StandInReply{201, dataBody(QJsonObject{{QStringLiteral("id"), QStringLiteral("xm-%1").arg(++made_)},
                                                      {QStringLiteral("text"), json(r).value(QLatin1String("text"))}}),
                            {}};
      if (parts.size() == 3 && parts[2] == QLatin1String("mutes") && r.method == "POST")
        return StandInReply{200, dataBody(QJsonObject{{QStringLiteral("muted"), true}}), {}};
      if (parts.size() == 4 && parts[2] == QLatin1String("mutes") && r.method == "DELETE")
        return StandInReply{200, dataBody(QJsonObject{{QStringLiteral("muted"), false}}), {}};
      // With three parts the last one is the message id; it is not checked against messages sent
      // earlier.
      if (parts.size() == 3 && r.method == "DELETE")
        return StandInReply{200, dataBody(QJsonObject{{QStringLiteral("deleted"), true}}), {}};
    }
  }
  if (r.path == "/2/oauth2/revoke") {
    const QUrlQuery form(QString::fromUtf8(r.body));
    const bool basic =
        r.header("Authorization") == "Basic " + (clientID + QLatin1Char(':') + clientSecret).toUtf8().toBase64();
    const bool publicClient = form.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded) == clientID;
    // With a clientSecret set, only the Basic header counts; without one, the client is public and
    // must name itself by client_id in the form body.
    if (!(clientSecret.isEmpty() ? publicClient : basic))
      return StandInReply{
          401, R"({"error":"unauthorized_client","error_description":"Missing valid authorization header"})", {}};
    return StandInReply{200, R"({"revoked":true})", {}};
  }
  return std::nullopt;
}

}  // namespace pellavo::testing
