#include "chat/moderation/tests/ModerationFixture.h"

#include "platforms/webapi/PlatformRequest.h"
#include "support/Defaults.h"

#include <QJsonArray>

namespace pellavo::test {

using testing::StandInReply;
using testing::StandInRequest;

// Builds Twitch's three-field error body. Only 401, 403 and 429 have a name of their own here; the
// numeric status goes into both the reply and the body.
StandInReply TwitchStandIn::error(int status, const QString& message) {
  const char* name = status == 401 ? "Unauthorized" : status == 403 ? "Forbidden" : status == 429 ? "Too Many Requests"
                                                                                                  : "Bad Request";
  return StandInReply{status,
                      testing::jsonBody(QJsonObject{{QStringLiteral("error"), QLatin1String(name)},
                                                    {QStringLiteral("status"), status},
                                                    {QStringLiteral("message"), message}}),
                      {}};
}

StandInReply TwitchStandIn::notFound(const StandInRequest&) const { return error(404, QStringLiteral("Not Found")); }
StandInReply TwitchStandIn::unauthorized() const { return error(401, QStringLiteral("Invalid OAuth token")); }
// Leaves /oauth2/validate out, because answer checks that route's Authorization header itself and
// expects another scheme word there.
bool TwitchStandIn::needsToken(const StandInRequest& request) const { return request.path.startsWith("/helix/"); }

// Tries the routes from top to bottom, so the order matters: token validation comes before the
// Client-Id check, and a POST to bans is taken before the rule that bans and moderators share. The
// replies read the public fields at request time, so a test can change them between calls.
std::optional<StandInReply> TwitchStandIn::answer(const StandInRequest& r) {
  const QUrlQuery q = query(r);
  const auto value = [&](const char* name) { return q.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
  const auto none = StandInReply{204, {}, {}};
  if (r.path == "/oauth2/validate") {
    // The scheme word is "OAuth", so a "Bearer" header fails here even with the right token.
    if (r.header("Authorization") != "OAuth " + validToken.toUtf8())
      return StandInReply{401, R"({"status":401,"message":"invalid access token"})", {}};
    return StandInReply{200,
                        testing::jsonBody(QJsonObject{{QStringLiteral("client_id"), QStringLiteral("twitchistemci")},
                                                      {QStringLiteral("login"), QStringLiteral("deniz")},
                                                      {QStringLiteral("scopes"), QJsonArray::fromStringList(scopes)},
                                                      {QStringLiteral("user_id"), userID},
                                                      {QStringLiteral("expires_in"), 5520838}}),
                        {}};
  }
  // Holds for every route below; validation has already returned and needs no Client-Id.
  if (r.header("Client-Id").isEmpty()) return error(401, QStringLiteral("Client-Id header required"));
  if (r.path == "/helix/users" && r.method == "GET") {
    if (userLookupFails) return error(500, QStringLiteral("Internal Server Error"));
    return StandInReply{200,
                        testing::jsonBody(QJsonObject{{QStringLiteral("data"),
                                                       QJsonArray{QJsonObject{{QStringLiteral("id"), userID},
                                                                              {QStringLiteral("login"), QStringLiteral("deniz")},
                                                                              {QStringLiteral("display_name"), QStringLiteral("Deniz")}}}}}),
                        {}};
  }
  // A missing broadcaster_id reads as an empty string, so it fails this comparison just as a
  // foreign id does.
  const bool broadcaster = value("broadcaster_id") == userID;
  if (r.path == "/helix/moderation/chat" && r.method == "DELETE")
    return broadcaster && !value("message_id").isEmpty() ? none : error(400, QStringLiteral("Missing message_id"));
  // A ban names its target in the JSON body under "data", unlike the routes below, which read
  // user_id from the query. A body without that object gives an empty user_id and a 400.
  if (r.path == "/helix/moderation/bans" && r.method == "POST") {
    const QJsonObject data = json(r).value(QLatin1String("data")).toObject();
    if (!broadcaster || data.value(QLatin1String("user_id")).toString().isEmpty())
      return error(400, QStringLiteral("Missing user_id"));
    return StandInReply{200,
                        testing::jsonBody(QJsonObject{{QStringLiteral("data"),
                                                       QJsonArray{QJsonObject{{QStringLiteral("broadcaster_id"), userID},
                                                                              {QStringLiteral("user_id"), data.value(QLatin1String("user_id"))}}}}}),
                        {}};
  }
  // POST to bans never gets this far, so POST here means adding a moderator, while DELETE covers
  // both lifting a ban and removing a moderator.
  if ((r.path == "/helix/moderation/bans" || r.path == "/helix/moderation/moderators") &&
      (r.method == "DELETE" || r.method == "POST"))
    return broadcaster && !value("user_id").isEmpty() ? none : error(400, QStringLiteral("Missing user_id"));
  if (r.path == "/helix/chat/pins" && (r.method == "PUT" || r.method == "DELETE"))
    return broadcaster ? none : error(400, QStringLiteral("Missing broadcaster_id"));
  if (r.path == "/helix/chat/messages" && r.method == "POST") {
    // A dropped message is still a 200: the caller has to read is_sent and drop_reason to learn
    // that nothing was posted.
    QJsonObject sent{{QStringLiteral("message_id"), QStringLiteral("tw-gonderilen")},
                     {QStringLiteral("is_sent"), dropReason.isEmpty()}};
    if (!dropReason.isEmpty())
      sent.insert(QStringLiteral("drop_reason"), QJsonObject{{QStringLiteral("code"), QStringLiteral("msg_ratelimit")},
                                                            {QStringLiteral("message"), dropReason}});
    return StandInReply{200, testing::jsonBody(QJsonObject{{QStringLiteral("data"), QJsonArray{sent}}}), {}};
  }
  // Reached by an unknown path and also by a known path with another method, such as GET on bans.
  return std::nullopt;
}

// Checks for a token before the renewal failure, so a platform that is not connected reports that
// even when it is also in renewalFails. Each connected platform gets the same token text.
QCoro::Task<Result<QString>> TestAccounts::validToken(Platform platform) {
  if (!accounts.value(platform).hasToken) co_return makeFailure(QStringLiteral("Hesap bağlı değil"));
  if (renewalFails.contains(platform)) co_return makeFailure(QStringLiteral("Oturum yenilenemedi"));
  co_return QString(token);  // a copy: g++ 12 would move the member out
}

// Creates the account entry if there is none; on an existing one it keeps the fields not set here,
// such as savedID.
void TestAccounts::connect(Platform platform) {
  Account& a = accounts[platform];
  a.enabled = true;
  a.useAccount = true;
  a.hasToken = true;
  a.clientID = QStringLiteral("istemci-") + toString(platform);
}

namespace {

// Twitch is absent because its two addresses live under settings keys of their own, which the
// constructor sets.
QJsonObject pointed(const QUrl& youtube, const QUrl& kick, const QUrl& x) {
  return QJsonObject{{QStringLiteral("youtubeAPI"), youtube.toString()},
                     {QStringLiteral("kickAPI"), kick.toString()},
                     {QStringLiteral("xAPI"), x.toString()}};
}

}  // namespace

ModerationFixture::ModerationFixture() {
  pointAtStandIns(settings, pointed(youtube.base(), kick.base(), x.base()));
  (void)settings.set(QStringLiteral("live.endpoint.twitchHelix"), twitch.base().toString() + QStringLiteral("/helix"));
  (void)settings.set(QStringLiteral("live.endpoint.twitchOAuth"), twitch.base().toString());
  mod.probeOnCheck = false;
  sender = new ChatSender(mod, settings, &mod);
  kick.channel = QJsonObject{{QStringLiteral("broadcaster_user_id"), 4242}, {QStringLiteral("slug"), QStringLiteral("deniz")}};
  youtube.liveChats = {QStringLiteral("sohbet-ana"), QStringLiteral("sohbet-dikey")};
  // The same broadcast id that allReady gives to the accounts; the two must stay equal for X to
  // find its chat.
  x.chatOptions.insert(QStringLiteral("yayin-1"), 0);
}

ModerationFixture::~ModerationFixture() { settle(); }

void ModerationFixture::allReady() {
  for (Platform p : ChatSender::kChatPlatforms) accounts.connect(p);
  feed.chats = {QStringLiteral("sohbet-ana")};
  accounts.broadcast = QStringLiteral("yayin-1");
  accounts.isLive = true;
  twitch.scopes = {QStringLiteral("moderator:manage:chat_messages"), QStringLiteral("moderator:manage:banned_users"),
                   QStringLiteral("channel:manage:moderators"), QStringLiteral("user:write:chat")};
  kick.scope = QStringLiteral("moderation:ban moderation:chat_message:manage chat:write");
  finish(mod.loadScopes());
}

void ModerationFixture::settle() {
  // A timeout fails the test but returns only from settle, so the caller's next lines still run.
  ASSERT_TRUE(waitUntil([&] { return mod.running() == 0 && (!sender || !sender->sending()); }));
}

ChatMessage ModerationFixture::line(Platform platform, const QString& id, const QString& senderID,
                                    ChatMessage::Kind kind) const {
  ChatMessage m;
  m.id = id;
  m.platform = platform;
  m.author = QStringLiteral("Ayşe");
  m.text = QStringLiteral("merhaba");
  m.kind = kind;
  // An empty senderID leaves the sender unset instead of storing an empty one, which is how a test
  // gets a line without a sender.
  if (!senderID.isEmpty()) m.sender = senderID;
  return m;
}

}  // namespace pellavo::test
