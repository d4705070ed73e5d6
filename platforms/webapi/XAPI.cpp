/*
 * Turns each studio operation on X into a request under /2 and its JSON reply into a small typed
 * result. xURL builds the address, call sends the request or passes an address failure on, and
 * done drops the reply where only success matters. Nothing is remembered between calls: the caller
 * takes the source id from streamSource to createBroadcast, and the broadcast id from there to the
 * chat, viewer and ending calls. Failures travel back as Result values, except in isSourceActive,
 * which folds them into false.
 */
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/PlatformRequest.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"
#include "support/LogLine.h"

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {

// Read in both directions by toString and xChatAudienceFromString, so a name written by one is
// understood by the other. An audience without a row here would be written as "standard".
constexpr std::array<std::pair<XChatAudience, const char*>, 6> kAudiences = {
    {{XChatAudience::standard, "standard"},
     {XChatAudience::everyone, "everyone"},
     {XChatAudience::verified, "verified"},
     {XChatAudience::following, "following"},
     {XChatAudience::subscribers, "subscribers"},
     {XChatAudience::off, "off"}}};

// X's chat option codes; only `standard` differs between creating and changing.
int chatCode(XChatAudience audience) {
  // The codes do not follow the order of the enum (`off` is last there but 1 here), so a cast
  // cannot replace this switch.
  switch (audience) {
    case XChatAudience::standard:
      return 0;
    case XChatAudience::everyone:
      return 2;
    case XChatAudience::verified:
      return 3;
    case XChatAudience::following:
      return 4;
    case XChatAudience::subscribers:
      return 5;
    case XChatAudience::off:
      return 1;
  }
  return 0;
}

Result<QUrl> xURL(const PlatformEndpoints& endpoints, const QString& path, const QStringList& segments = {}, const QueryItems& query = {}) {
  return endpointURL(endpoints.xAPI, u"/2"_s + path, segments, query);
}

// An address that was refused ends here without a request, which lets callers nest xURL directly
// in the arguments. Everything is taken by value, so the coroutine owns it while it waits.
QCoro::Task<Result<QJsonValue>> call(QString method, Result<QUrl> url, QString token,
                                     std::optional<QJsonValue> body = std::nullopt) {
  if (!url) co_return url.failure();
  co_return co_await API::request(method, *url, token, std::move(body));
}

// Lets calls without a useful reply value be plain functions that return this task; `call` already
// holds copies of their arguments.
QCoro::Task<Result<void>> done(QCoro::Task<Result<QJsonValue>> request) {
  auto reply = co_await std::move(request);
  if (!reply) co_return reply.failure();
  co_return success();
}

// The first path that exists decides, even when its value is not a text: with a numeric
// "data.broadcast_id" the result is none, and "data.id" is not tried.
std::optional<QString> firstPresentText(const QJsonValue& root, std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (auto v = jsonValue(root, QLatin1String(path)))
      return v->isString() ? std::optional(v->toString()) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

QString toString(XChatAudience audience) {
  for (const auto& [a, name] : kAudiences)
    if (a == audience) return QLatin1String(name);
  return u"standard"_s;
}

// The comparison is exact, so "Everyone" or an empty text gives none.
std::optional<XChatAudience> xChatAudienceFromString(const QString& text) {
  for (const auto& [a, name] : kAudiences)
    if (text == QLatin1String(name)) return a;
  return std::nullopt;
}

// Text for display only; xChatAudienceFromString reads the names of toString, not these.
QString label(XChatAudience audience) {
  switch (audience) {
    case XChatAudience::standard:
      return localized("X'in ayarı");
    case XChatAudience::everyone:
      return localized("Herkes");
    case XChatAudience::verified:
      return localized("Onaylı hesaplar");
    case XChatAudience::following:
      return localized("Takip ettiklerim");
    case XChatAudience::subscribers:
      return localized("Abonelerim");
    case XChatAudience::off:
      return localized("Sohbet kapalı");
  }
  return {};
}

namespace XAPI {

OAuthConfig oauthConfig(const QString& clientID, const std::optional<QString>& clientSecret,
                        const PlatformEndpoints& endpoints) {
  OAuthConfig c;
  // An address that cannot be built becomes an empty QUrl here rather than a failure, so the
  // configuration is still returned.
  c.authorize = endpointURL(endpoints.xWeb, u"/i/oauth2/authorize"_s).valueOr(QUrl());
  c.token = endpointURL(endpoints.xAPI, u"/2/oauth2/token"_s).valueOr(QUrl());
  c.clientID = clientID;
  c.clientSecret = clientSecret;
  // X issues a refresh token only when offline.access is among the granted scopes.
  c.scopes = {u"broadcast.read"_s, u"broadcast.write"_s, u"users.read"_s,
              u"tweet.read"_s,     u"follows.read"_s,    u"offline.access"_s};
  // A secret that is present but empty counts as none, the same test revokeToken makes.
  c.basicAuth = clientSecret && !clientSecret->isEmpty();
  return c;
}

// Tries the saved source first, with one request for its address and another for its key, and
// creates a new source only if that yields nothing usable. The returned id can differ from the
// saved one, so the caller has to keep the new id or the next call may create yet another source.
QCoro::Task<Result<Source>> streamSource(PlatformEndpoints endpoints, QString token, std::optional<QString> savedSourceID) {
  if (savedSourceID) {
    // An empty saved id is refused by endpointURL, which counts as a failed lookup and leads to a
    // new source.
    const auto lookup = xURL(endpoints, u"/sources/{}"_s, {*savedSourceID});
    auto saved = co_await call(u"GET"_s, lookup, token);
    const auto url = saved ? firstPresentText(*saved, {"data.rtmps_url", "data.rtmp_url"}) : std::nullopt;
    // A lookup that fails only leads to a new source; a key request that fails ends it.
    if (url) {
      const auto keyURL = xURL(endpoints, u"/sources/{}/stream_key"_s, {*savedSourceID});
      auto key = co_await call(u"GET"_s, keyURL, token);
      if (!key) co_return key.failure();
      // A reply that succeeds but holds no key text falls through to the creation below.
      if (auto k = firstPresentText(*key, {"data.stream_key", "data.key"})) co_return Source{*savedSourceID, *url, *k};
    }
  }
  // The region is only a suggestion: if the request fails or none of the four reply shapes
  // matches, the fallback stays in use.
  QString region = QLatin1String(kFallbackRegion);
  if (auto asked = co_await call(u"GET"_s, xURL(endpoints, u"/region"_s), token)) {
    if (auto r = firstPresentText(*asked, {"data.region", "data.0.region", "data.0.id", "data.0"})) region = *r;
  }
  const auto body = QJsonObject{{u"name"_s, QLatin1String(kSourceName)}, {u"region"_s, region}};
  auto made = co_await call(u"POST"_s, xURL(endpoints, u"/sources"_s), token, body);
  if (!made) co_return made.failure();
  const auto id = jsonText(*made, u"data.id"_s);
  const auto url = firstPresentText(*made, {"data.rtmps_url", "data.rtmp_url"});
  const auto key = jsonText(*made, u"data.stream_key"_s);
  // A source is of use only with all three values, so a successful reply that lacks one is still a
  // failure.
  if (!id || !url || !key) co_return platformFailure(0, localized("X yayın kaynağı oluşturulamadı"));
  co_return Source{*id, *url, *key};
}

QCoro::Task<bool> isSourceActive(PlatformEndpoints endpoints, QString token, QString sourceID) {
  const auto url = xURL(endpoints, u"/sources/{}"_s, {sourceID});
  auto reply = co_await call(u"GET"_s, url, token);
  // Comparing an empty optional with true gives false, so a missing or non-Boolean field needs no
  // check of its own.
  co_return reply&& jsonBool(*reply, u"data.is_stream_active"_s) == true;
}

QCoro::Task<Result<NewBroadcast>> createBroadcast(PlatformEndpoints endpoints, QString token, QString sourceID, QString title, bool announce,
                                                  std::optional<QString> categoryID, std::optional<QString> language,
                                                  XChatAudience audience) {
  // The field is the opposite of `announce`: announcing sends should_not_tweet as false.
  QJsonObject body{
      {u"source_id"_s, sourceID}, {u"title"_s, firstCharacters(title, 100)}, {u"should_not_tweet"_s, !announce}};
  if (categoryID) body.insert(u"live_category_id"_s, *categoryID);
  if (language) body.insert(u"locale"_s, *language);
  // At creation `standard` is expressed by leaving the field out; setChatOption has to send its
  // code 0 instead.
  if (audience != XChatAudience::standard) body.insert(u"chat_option"_s, chatCode(audience));
  auto reply = co_await call(u"POST"_s, xURL(endpoints, u"/broadcasts"_s), token, body);
  if (!reply) {
    const auto refused = API::Failure::from(reply.failure());
    // Without a category or language the second body would equal the first, so the refusal is
    // returned at once. A 400 with another cause is also tried again, and then the second failure
    // is the one reported.
    if (!refused || refused->status != 400 || !(categoryID || language)) co_return reply.failure();
    logLine(u"[yayın:x] kategori ya da dil kabul edilmedi ("_s + refused->message + u"); onlarsız deneniyor"_s);
    // Title, source, announcement and audience stay in the body; removing a key that was not set
    // does nothing.
    body.remove(u"live_category_id"_s);
    body.remove(u"locale"_s);
    reply = co_await call(u"POST"_s, xURL(endpoints, u"/broadcasts"_s), token, body);
    if (!reply) co_return reply.failure();
  }
  // Only a missing broadcast_id turns to data.id; one of another kind is a failure.
  const auto id = firstPresentText(*reply, {"data.broadcast_id", "data.id"});
  if (!id) co_return platformFailure(0, localized("X yayını başlatılamadı"));
  // A missing share address does not fail the call, since the broadcast already exists by then.
  co_return NewBroadcast{*id, jsonText(*reply, u"data.share_url"_s)};
}

QCoro::Task<Result<void>> setChatOption(PlatformEndpoints endpoints, QString token, QString broadcastID, XChatAudience audience) {
  return done(call(u"PUT"_s, xURL(endpoints, u"/broadcasts/{}"_s, {broadcastID}), token,
                   QJsonObject{{u"chat_option"_s, chatCode(audience)}}));
}

// The state is fixed to END, so this call can only finish a broadcast.
QCoro::Task<Result<void>> setBroadcastState(PlatformEndpoints endpoints, QString token, QString broadcastID) {
  return done(
      call(u"PUT"_s, xURL(endpoints, u"/broadcasts/{}/state"_s, {broadcastID}), token, QJsonObject{{u"state"_s, u"END"_s}}));
}

QCoro::Task<Result<Viewers>> broadcastViewers(PlatformEndpoints endpoints, QString token, QString broadcastID) {
  // The counters have to be asked for by name. Each is read on its own, so one may be none while
  // the other has a value.
  const auto url =
      xURL(endpoints, u"/broadcasts/{}"_s, {broadcastID}, {{u"broadcast.fields"_s, u"state,total_watching,total_watched"_s}});
  auto reply = co_await call(u"GET"_s, url, token);
  if (!reply) co_return reply.failure();
  co_return Viewers{jsonInteger(*reply, u"data.total_watching"_s), jsonInteger(*reply, u"data.total_watched"_s)};
}

QCoro::Task<Result<QList<CategoryItem>>> broadcastCategories(PlatformEndpoints endpoints, QString token) {
  auto reply = co_await call(u"GET"_s, xURL(endpoints, u"/broadcasts/categories"_s), token);
  if (!reply) co_return reply.failure();
  QList<CategoryItem> out;
  for (const QJsonObject& item : jsonObjects(*reply, u"data"_s)) {
    const auto id = jsonText(item, u"id"_s);
    auto name = jsonText(item, u"name"_s);
    // The title stands in only when the name is missing or not a text; an entry without an id or
    // any label is left out.
    if (!name) name = jsonText(item, u"title"_s);
    if (id && name) out.append({*id, *name});
  }
  co_return out;
}

QCoro::Task<Result<QString>> userID(PlatformEndpoints endpoints, QString token) {
  auto reply = co_await call(u"GET"_s, xURL(endpoints, u"/users/me"_s), token);
  if (!reply) co_return reply.failure();
  // Unlike myHandle, which falls back to "X", a reply without the value is a failure here.
  if (auto id = jsonText(*reply, u"data.id"_s)) co_return *id;
  co_return platformFailure(0, localized("X kullanıcı kimliği alınamadı"));
}

QCoro::Task<Result<QString>> myHandle(PlatformEndpoints endpoints, QString token) {
  auto reply = co_await call(u"GET"_s, xURL(endpoints, u"/users/me"_s), token);
  if (!reply) co_return reply.failure();
  if (auto name = jsonText(*reply, u"data.username"_s)) co_return u"@"_s + *name;
  co_return u"X"_s;
}

QCoro::Task<Result<Profile>> myProfile(PlatformEndpoints endpoints, QString token) {
  const auto url =
      xURL(endpoints, u"/users/me"_s, {}, {{u"user.fields"_s, u"name,username,profile_image_url,verified,verified_type"_s}});
  auto reply = co_await call(u"GET"_s, url, token);
  if (!reply) co_return reply.failure();
  const auto handle = jsonText(*reply, u"data.username"_s);
  if (!handle) co_return platformFailure(0, localized("X hesap bilgisi alınamadı"));
  Profile p;
  p.handle = *handle;
  p.name = jsonText(*reply, u"data.name"_s).value_or(*handle);
  // Asks for a larger picture by changing the size part of the file name: "a_normal.jpg" becomes
  // "a_200x200.jpg". An address without "_normal." stays as it is.
  if (auto avatar = jsonText(*reply, u"data.profile_image_url"_s))
    p.avatar = QString(*avatar).replace(u"_normal."_s, u"_200x200."_s);
  p.verified = jsonBool(*reply, u"data.verified"_s).value_or(false);
  co_return p;
}

QCoro::Task<Result<int64_t>> followerCount(PlatformEndpoints endpoints, QString token) {
  const auto url = xURL(endpoints, u"/users/me"_s, {}, {{u"user.fields"_s, u"public_metrics"_s}});
  auto reply = co_await call(u"GET"_s, url, token);
  if (!reply) co_return reply.failure();
  // The test is for presence, not for the number, so an account with 0 followers succeeds with 0.
  if (auto n = jsonInteger(*reply, u"data.public_metrics.followers_count"_s)) co_return *n;
  co_return platformFailure(0, localized("X takipçi sayısı alınamadı"));
}

QCoro::Task<Result<QList<Follower>>> recentFollowers(PlatformEndpoints endpoints, QString token, int count) {
  // Keeps the request and the cut below at one entry or more; a count of 0 or -5 asks for 1.
  count = std::max(count, 1);
  const auto url = xURL(endpoints, u"/users/me/followers"_s, {},
                        {{u"max_results"_s, QString::number(count)}, {u"user.fields"_s, u"name,username"_s}});
  auto reply = co_await call(u"GET"_s, url, token);
  if (!reply) co_return reply.failure();
  QList<Follower> out;
  // The list is cut before entries without an id are skipped, so the result can be shorter than
  // `count` but not longer.
  for (const QJsonObject& item : jsonObjects(*reply, u"data"_s).mid(0, count)) {
    const auto id = jsonText(item, u"id"_s);
    if (!id) continue;
    QString name = u"X"_s;
    // An empty name counts as missing and gives way to the username, then to "X".
    if (auto n = jsonText(item, u"name"_s); n && !n->isEmpty())
      name = *n;
    else if (auto u = jsonText(item, u"username"_s))
      name = *u;
    out.append({*id, name});
  }
  co_return out;
}

QCoro::Task<Result<void>> sendMessage(PlatformEndpoints endpoints, QString token, QString broadcastID, QString text) {
  // A longer text is shortened to its first 140 user-perceived characters without telling the
  // caller.
  return done(call(u"POST"_s, xURL(endpoints, u"/broadcasts/{}/chat"_s, {broadcastID}), token,
                   QJsonObject{{u"text"_s, firstCharacters(text, 140)}}));
}

QCoro::Task<Result<void>> deleteMessage(PlatformEndpoints endpoints, QString token, QString broadcastID, QString messageID) {
  return done(call(u"DELETE"_s, xURL(endpoints, u"/broadcasts/{}/chat/{}"_s, {broadcastID, messageID}), token));
}

// Without `minutes` the body carries no end time.
QCoro::Task<Result<void>> mute(PlatformEndpoints endpoints, QString token, QString broadcastID, QString userID, std::optional<int64_t> minutes) {
  QJsonObject body{{u"user_id"_s, userID}};
  if (minutes) {
    // The end is an absolute time from this computer's clock, sent as a text in milliseconds. If
    // the clock reads 1000 s, 10 minutes give (10 * 60 + 1000) * 1000 = "1600000".
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    body.insert(u"end_at_ms"_s,
                QString::number(static_cast<int64_t>((static_cast<double>(*minutes) * 60 + now) * 1000)));
  }
  return done(call(u"POST"_s, xURL(endpoints, u"/broadcasts/{}/chat/mutes"_s, {broadcastID}), token, body));
}

QCoro::Task<Result<void>> unmute(PlatformEndpoints endpoints, QString token, QString broadcastID, QString userID) {
  // The user is named in the path here, while mute names them in the body.
  return done(call(u"DELETE"_s, xURL(endpoints, u"/broadcasts/{}/chat/mutes/{}"_s, {broadcastID, userID}), token));
}

// No broadcast id is involved, so the change is not tied to one broadcast. Adding sends the user
// in the body, removing puts them in the path.
QCoro::Task<Result<void>> setModerator(PlatformEndpoints endpoints, QString token, QString userID, bool add) {
  if (add)
    return done(call(u"POST"_s, xURL(endpoints, u"/broadcasts/chat/moderators"_s), token, QJsonObject{{u"user_id"_s, userID}}));
  return done(call(u"DELETE"_s, xURL(endpoints, u"/broadcasts/chat/moderators/{}"_s, {userID}), token));
}

}  // namespace XAPI

}  // namespace pellavo
