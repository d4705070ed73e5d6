// The moderation model against the platforms' stand-ins: what each action
// sends per platform and what the user then sees, the admission refusals,
// failures and the permission re-read they start, undo, and the model's
// readiness answers.

#include "chat/moderation/tests/ModerationFixture.h"

#include "platforms/webapi/testing/PlatformStandIn.h"
#include "platform/MediaClock.h"
#include "test/support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace pellavo;
using namespace pellavo::test;
using pellavo::testing::PlatformStandIn;
using pellavo::testing::StandInReply;
using pellavo::testing::StandInRequest;

namespace {

class Moderation : public ModerationFixture {
 protected:
  // The last request to `path` (any method), or an empty one.
  static StandInRequest last(const PlatformStandIn& server, const QByteArray& path) {
    // Searches from the newest request backwards. The index is signed, so with no requests it
    // starts at -1 and the loop does not run.
    for (qsizetype i = server.requests().size() - 1; i >= 0; --i)
      if (server.requests()[i].path == path) return server.requests()[i];
    return {};
  }
  static QString queryText(const StandInRequest& r) { return QString::fromUtf8(r.query); }
};

// One action on one platform: what it is, the request it must send and what
// the user and the feed see once the platform accepted.
QJsonObject js(const char* text) { return QJsonDocument::fromJson(text).object(); }

// One row for runTable(). An empty query means that the query is not compared, whereas an empty
// body is itself an expectation: the request must have none.
struct ActionCase {
  const char* name;
  // Receives the model when the row runs, not when the table is built, so an undo row can look up
  // recent().first() after the sanction before it was recorded.
  std::function<void(ChatModeration&)> act;
  const PlatformStandIn* server;
  QByteArray method;
  QByteArray path;
  QString query;      // the raw query as sent; empty: not checked
  QJsonObject body;   // empty: no body expected
  QString notice;
  std::function<void(const TestFeed&, const ChatModeration&)> check = nullptr;
};

// Runs the rows in order against one model. settle is passed in as a function so that this free
// function can wait without access to the fixture's protected members.
void runTable(Moderation* t, ChatModeration& mod, const QList<ActionCase>& cases, TestFeed& feed,
              const std::function<void()>& settle) {
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The feed's records are emptied for each row, so a check sees only what its own action
    // caused. The model's recent list is left alone, because undo rows depend on it.
    feed.removed.clear();
    feed.removedSenders.clear();
    feed.moderators.clear();
    // Requests are counted before the action so that one left by an earlier row can't pass for
    // this row's. It also guarantees that last() below has something to return.
    const qsizetype before = c.server->requests().size();
    c.act(mod);
    settle();
    ASSERT_GT(c.server->requests().size(), before);
    // Only the final request is compared. An action that first looks up an id, or that writes to
    // several chats, is judged by its last step, and a row's check looks at the others where they
    // matter.
    const StandInRequest& r = c.server->requests().last();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.path, c.path);
    if (!c.query.isEmpty()) {
      EXPECT_EQ(QString::fromUtf8(r.query), c.query);
    }
    if (c.body.isEmpty()) {
      EXPECT_TRUE(r.body.isEmpty()) << r.body.toStdString();
    } else {
      // Compared as parsed objects, so the order of keys in the sent text has no influence.
      EXPECT_EQ(PlatformStandIn::json(r), c.body);
    }
    ASSERT_TRUE(mod.notice());
    // Prints the notice on failure, which then shows the platform's refusal directly.
    EXPECT_FALSE(mod.notice()->failed) << mod.notice()->text.toStdString();
    EXPECT_EQ(mod.notice()->text, c.notice);
    if (c.check) c.check(feed, mod);
  }
  (void)t;
}

}  // namespace

// The rows form a sequence. Two timeouts and a ban leave three records, and the undo removes the
// ban, so its check finds two.
TEST_F(Moderation, TwitchActionsSendHelixRequestsAndReportOnlyAfterTheReply) {
  allReady();
  // Without a stored id the model has to ask Twitch who the user is. The checks after the table
  // rely on this to show one lookup and a saved result.
  accounts.accounts[Platform::twitch].savedID.clear();
  // Both ids hold a character with a meaning in URLs. The message id loses its tw- prefix and
  // becomes abc%2F1 in a query; the user id becomes u%262 there, while in a JSON body it stays
  // u&2. Unencoded, the & would start a new parameter.
  const ChatMessage m = line(Platform::twitch, QStringLiteral("tw-abc/1"), QStringLiteral("u&2"));
  const QString broadcaster = QStringLiteral("broadcaster_id=141981764&moderator_id=141981764");
  // Minutes turn into seconds within Twitch's range. 0 minutes would be 0 seconds and is raised to
  // 1; 30 days would be 2592000 seconds and is cut to 1209600, which is 14 days. The notices still
  // name the duration asked for, 0 minutes and 30 days. A ban is the same request without a
  // duration.
  const QList<ActionCase> cases = {
      {"delete", [&](ChatModeration& s) { s.remove(m); }, &twitch, "DELETE", "/helix/moderation/chat",
       broadcaster + QStringLiteral("&message_id=abc%2F1"), {}, QStringLiteral("Ayşe adlı kişinin mesajı silindi"),
       [&](const TestFeed& f, const ChatModeration&) { EXPECT_EQ(f.removed, QStringList{m.id}); }},
      {"timeout of 0 minutes asks for 1 second", [&](ChatModeration& s) { s.sanction(m, 0); }, &twitch, "POST",
       "/helix/moderation/bans", broadcaster,
       js(R"({"data":{"user_id":"u&2","duration":1}})"), QStringLiteral("Ayşe 0 dakika uzaklaştırıldı"),
       [&](const TestFeed& f, const ChatModeration& s) {
         // A sanction takes the sender's lines out of the feed by platform and user id, where a
         // deletion removes a single line by its message id.
         EXPECT_EQ(f.removedSenders, (QList<QPair<Platform, QString>>{{Platform::twitch, QStringLiteral("u&2")}}));
         ASSERT_FALSE(s.recent().isEmpty());
         // The notice carries the id of the newest record, so an undo started from the notice
         // takes back exactly this sanction.
         EXPECT_EQ(s.notice()->undo, s.recent().first().id);
       }},
      {"timeout over 14 days is cut", [&](ChatModeration& s) { s.sanction(m, 30 * 1440); }, &twitch, "POST",
       "/helix/moderation/bans", broadcaster, js(R"({"data":{"user_id":"u&2","duration":1209600}})"),
       QStringLiteral("Ayşe 30 gün uzaklaştırıldı")},
      {"ban", [&](ChatModeration& s) { s.sanction(m, std::nullopt); }, &twitch, "POST", "/helix/moderation/bans",
       broadcaster, js(R"({"data":{"user_id":"u&2"}})"), QStringLiteral("Ayşe yasaklandı")},
      {"undo of the ban", [&](ChatModeration& s) { s.undo(s.recent().first().id); }, &twitch, "DELETE",
       "/helix/moderation/bans", broadcaster + QStringLiteral("&user_id=u%262"), {}, QStringLiteral("Ayşe yeniden yazabilir"),
       [&](const TestFeed&, const ChatModeration& s) { EXPECT_EQ(s.recent().size(), 2); }},
      {"make moderator", [&](ChatModeration& s) { s.setModerator(m, true); }, &twitch, "POST",
       "/helix/moderation/moderators", QStringLiteral("broadcaster_id=141981764&user_id=u%262"), {},
       QStringLiteral("Ayşe artık moderatör"),
       [&](const TestFeed& f, const ChatModeration&) {
         // Fatal, because the next line reads the first entry.
         ASSERT_EQ(f.moderators.size(), 1);
         EXPECT_EQ(f.moderators[0], std::make_tuple(Platform::twitch, QStringLiteral("u&2"), true));
       }},
      {"remove moderator", [&](ChatModeration& s) { s.setModerator(m, false); }, &twitch, "DELETE",
       "/helix/moderation/moderators", QStringLiteral("broadcaster_id=141981764&user_id=u%262"), {},
       QStringLiteral("Ayşe artık moderatör değil")},
      {"pin keeps the feed id", [&](ChatModeration& s) { s.pin(m, true); }, &twitch, "PUT", "/helix/chat/pins",
       broadcaster + QStringLiteral("&message_id=abc%2F1"), {}, QStringLiteral("Mesaj Twitch sohbetine sabitlendi"),
       [&](const TestFeed&, const ChatModeration& s) { EXPECT_EQ(s.pinned(), m.id); }},
      {"unpinning another line empties the pin",
       [&](ChatModeration& s) { s.pin(line(Platform::twitch, QStringLiteral("tw-baska")), false); }, &twitch,
       "DELETE", "/helix/chat/pins", broadcaster + QStringLiteral("&message_id=baska"), {},
       QStringLiteral("Sabitleme kaldırıldı"), [&](const TestFeed&, const ChatModeration& s) { EXPECT_FALSE(s.pinned()); }},
  };
  runTable(this, mod, cases, feed, [&] { settle(); });
  // The user id was looked up once and kept with the account.
  EXPECT_EQ(twitch.requestsTo("GET", "/helix/users").size(), 1);
  EXPECT_EQ(accounts.accounts[Platform::twitch].savedID, twitch.userID);
  // Requests outside /helix/, such as the one that validates the token, are left out of the header
  // check.
  for (const StandInRequest& r : twitch.requests()) {
    if (r.path.startsWith("/helix/")) { EXPECT_EQ(r.header("Client-Id"), "istemci-twitch"); }
  }
}

TEST_F(Moderation, YouTubeActionsActInEveryOpenChat) {
  allReady();
  feed.chats = {QStringLiteral("sohbet-ana"), QStringLiteral("sohbet-dikey")};
  // The yt- prefix is cut off, and +, / and = are percent-encoded to give ABC%2B%2F%3D. A bare +
  // in a query is commonly read as a space, which would name another message.
  ChatMessage m = line(Platform::youtube, QStringLiteral("yt-ABC+/="), QStringLiteral("UCkanal"));
  // The line comes from the second chat in the feed's list. That makes "own chat first" differ
  // from list order, so the two can be told apart in the checks.
  m.room = QStringLiteral("sohbet-dikey");
  LogCapture log;
  // The table sees only the last of two requests. Sanctions start in the line's own chat and so
  // end in sohbet-ana, while the moderator change ends in sohbet-dikey, the last in the feed's
  // list.
  const QList<ActionCase> cases = {
      {"delete sends the id without its prefix", [&](ChatModeration& s) { s.remove(m); }, &youtube, "DELETE",
       "/youtube/v3/liveChat/messages", QStringLiteral("id=ABC%2B%2F%3D"), {},
       QStringLiteral("Ayşe adlı kişinin mesajı silindi")},
      {"timeout starts in the line's own chat, then the others", [&](ChatModeration& s) { s.sanction(m, 10); }, &youtube,
       "POST", "/youtube/v3/liveChat/bans", {},
       js(R"({"snippet":{"liveChatId":"sohbet-ana","type":"temporary","bannedUserDetails":{"channelId":"UCkanal"},"banDurationSeconds":600}})"),
       QStringLiteral("Ayşe 10 dakika uzaklaştırıldı"),
       [&](const TestFeed&, const ChatModeration& s) {
         // The full list of ban requests is needed here, since the first of the two is the one
         // that must go to the line's own chat.
         const auto bans = youtube.requestsTo("POST", "/youtube/v3/liveChat/bans");
         ASSERT_EQ(bans.size(), 2);
         EXPECT_EQ(PlatformStandIn::json(bans[0]).value(QStringLiteral("snippet")).toObject().value(QStringLiteral("liveChatId")).toString(), QStringLiteral("sohbet-dikey"));
         // The record keeps the chats in the order they were written to. The ban in the first chat
         // is the main one, which leaves one entry in otherBans for the second; undo needs both.
         EXPECT_EQ(s.recent().first().chats, (QStringList{QStringLiteral("sohbet-dikey"), QStringLiteral("sohbet-ana")}));
         EXPECT_EQ(s.recent().first().otherBans.size(), 1);
       }},
      {"undo of the timeout overwrites it with one second in each chat",
       [&](ChatModeration& s) { s.undo(s.recent().first().id); }, &youtube, "POST", "/youtube/v3/liveChat/bans", {},
       js(R"({"snippet":{"liveChatId":"sohbet-ana","type":"temporary","bannedUserDetails":{"channelId":"UCkanal"},"banDurationSeconds":1}})"),
       QStringLiteral("Ayşe yeniden yazabilir"),
       [&](const TestFeed&, const ChatModeration& s) {
         EXPECT_TRUE(s.recent().isEmpty());
         // The count covers the whole test so far: two requests for the timeout and two for the
         // one-second timeouts that overwrite it.
         EXPECT_EQ(youtube.requestsTo("POST", "/youtube/v3/liveChat/bans").size(), 4);
       }},
      {"ban", [&](ChatModeration& s) { s.sanction(m, std::nullopt); }, &youtube, "POST", "/youtube/v3/liveChat/bans", {},
       js(R"({"snippet":{"liveChatId":"sohbet-ana","type":"permanent","bannedUserDetails":{"channelId":"UCkanal"}}})"),
       QStringLiteral("Ayşe yasaklandı")},
      {"undo of the ban lifts it in both chats", [&](ChatModeration& s) { s.undo(s.recent().first().id); }, &youtube,
       "DELETE", "/youtube/v3/liveChat/bans", {}, {}, QStringLiteral("Ayşe yeniden yazabilir"),
       [&](const TestFeed&, const ChatModeration&) {
         const auto lifts = youtube.requestsTo("DELETE", "/youtube/v3/liveChat/bans");
         ASSERT_EQ(lifts.size(), 2);
         // Each chat gave its ban an id of its own, so lifting the same id twice would leave the
         // person banned in one of them.
         EXPECT_NE(PlatformStandIn::query(lifts[0]).queryItemValue("id"), PlatformStandIn::query(lifts[1]).queryItemValue("id"));
       }},
      {"make moderator in every chat", [&](ChatModeration& s) { s.setModerator(m, true); }, &youtube, "POST",
       "/youtube/v3/liveChat/moderators", QStringLiteral("part=snippet"),
       js(R"({"snippet":{"liveChatId":"sohbet-dikey","moderatorDetails":{"channelId":"UCkanal"}}})"),
       QStringLiteral("Ayşe artık moderatör")},
  };
  runTable(this, mod, cases, feed, [&] { settle(); });
  // The log gives the length of the ban id, not the id itself.
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] uzaklaştırıldı (10 dk): youtube, yasak kimliği 5 karakter")));
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] geri alınıyor: youtube, 10 dk uzaklaştırma")));
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] geri alınıyor: youtube, kalıcı yasak")));
}

TEST_F(Moderation, KickAndXActionsReachTheirEndpointsWithEncodedIDs) {
  allReady();
  // The user id is text in the model but a number in Kick's body: "777" is sent as 777. The slash
  // in the message id must become %2F, or the path would gain a segment.
  const ChatMessage k = line(Platform::kick, QStringLiteral("kick-a/b"), QStringLiteral("777"));
  // X puts both the message id and, on undo, the user id into the path, so each holds a slash here
  // to be encoded as %2F. In a JSON body u/9 stays as it is.
  const ChatMessage xm = line(Platform::x, QStringLiteral("x-m/1"), QStringLiteral("u/9"));
  // Kick's duration is sent in minutes, so 60 stays 60, unlike the seconds used for Twitch and
  // YouTube. The ban on Kick is not undone, so its record stays on the list; the X undo still
  // finds the right one because the newest comes first.
  const QList<ActionCase> cases = {
      {"kick delete keeps a slash inside the one segment", [&](ChatModeration& s) { s.remove(k); }, &kick, "DELETE",
       "/public/v1/chat/a%2Fb", {}, {}, QStringLiteral("Ayşe adlı kişinin mesajı silindi")},
      {"kick timeout", [&](ChatModeration& s) { s.sanction(k, 60); }, &kick, "POST", "/public/v1/moderation/bans", {},
       js(R"({"broadcaster_user_id":4242,"user_id":777,"duration":60})"), QStringLiteral("Ayşe 1 saat uzaklaştırıldı")},
      {"kick undo", [&](ChatModeration& s) { s.undo(s.recent().first().id); }, &kick, "DELETE",
       "/public/v1/moderation/bans", {}, js(R"({"broadcaster_user_id":4242,"user_id":777})"),
       QStringLiteral("Ayşe yeniden yazabilir")},
      {"kick ban", [&](ChatModeration& s) { s.sanction(k, std::nullopt); }, &kick, "POST", "/public/v1/moderation/bans",
       {}, js(R"({"broadcaster_user_id":4242,"user_id":777})"), QStringLiteral("Ayşe yasaklandı")},
      {"x delete", [&](ChatModeration& s) { s.remove(xm); }, &x, "DELETE", "/2/broadcasts/yayin-1/chat/m%2F1", {}, {},
       QStringLiteral("Ayşe adlı kişinin mesajı silindi")},
      {"x ban", [&](ChatModeration& s) { s.sanction(xm, std::nullopt); }, &x, "POST", "/2/broadcasts/yayin-1/chat/mutes",
       {}, js(R"({"user_id":"u/9"})"), QStringLiteral("Ayşe yasaklandı")},
      {"x undo", [&](ChatModeration& s) { s.undo(s.recent().first().id); }, &x, "DELETE",
       "/2/broadcasts/yayin-1/chat/mutes/u%2F9", {}, {}, QStringLiteral("Ayşe yeniden yazabilir")},
      {"x moderator", [&](ChatModeration& s) { s.setModerator(xm, true); }, &x, "POST", "/2/broadcasts/chat/moderators",
       {}, js(R"({"user_id":"u/9"})"), QStringLiteral("Ayşe artık moderatör")},
      {"x moderator removed", [&](ChatModeration& s) { s.setModerator(xm, false); }, &x, "DELETE",
       "/2/broadcasts/chat/moderators/u%2F9", {}, {}, QStringLiteral("Ayşe artık moderatör değil")},
  };
  runTable(this, mod, cases, feed, [&] { settle(); });
  // The broadcaster id was fetched once and reused.
  EXPECT_EQ(kick.requestsTo("GET", "/public/v1/channels").size(), 1);
  // The id that the Kick requests carry as broadcaster_user_id is kept in the model after the
  // lookup.
  EXPECT_EQ(mod.kickBroadcaster(), 4242);
}

// Everything is connected and permitted at the start, so each refusal comes from the line itself,
// the platform's abilities or the one thing that a row's setUp takes away.
TEST_F(Moderation, RefusalsAtAdmissionSendNothing) {
  allReady();
  const QString reconnect = QStringLiteral(" hesabını yeniden bağla: sohbeti yönetme izni gerekiyor");
  ChatMessage own = line(Platform::kick, QStringLiteral("kick-1"), QStringLiteral("5"));
  // The owner flag alone makes the sanction row refuse, since the line has a valid sender id. The
  // moderator row uses the same line but is turned down because of the platform.
  own.owner = true;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<void(ChatModeration&)> act;
    QString notice;
  };
  const QList<Case> cases = {
      {"follow event cannot be deleted", nullptr,
       [&](ChatModeration& s) { s.remove(line(Platform::twitch, QStringLiteral("tw-f"), QStringLiteral("u"), ChatMessage::Follow{})); },
       QStringLiteral("Bu mesaj silinemez")},
      {"tiktok", nullptr, [&](ChatModeration& s) { s.remove(line(Platform::tiktok, QStringLiteral("t"))); },
       QStringLiteral("Yönetilecek açık bir sohbet yok")},
      {"own line", nullptr, [&](ChatModeration& s) { s.sanction(own, 10); }, QStringLiteral("Bu kişi uzaklaştırılamaz")},
      {"no sender", nullptr, [&](ChatModeration& s) { s.sanction(line(Platform::kick, QStringLiteral("k"), {}), std::nullopt); },
       QStringLiteral("Bu kişi uzaklaştırılamaz")},
      {"kick has no moderators", nullptr, [&](ChatModeration& s) { s.setModerator(own, true); },
       QStringLiteral("Bu platformda moderatör eklenemiyor")},
      {"kick cannot pin", nullptr, [&](ChatModeration& s) { s.pin(line(Platform::kick, QStringLiteral("k")), true); },
       QStringLiteral("Bu platformda mesaj sabitlenemiyor")},
      {"twitch event cannot be pinned", nullptr,
       [&](ChatModeration& s) { s.pin(line(Platform::twitch, QStringLiteral("tw-f"), QStringLiteral("u"), ChatMessage::Follow{}), true); },
       QStringLiteral("Bu platformda mesaj sabitlenemiyor")},
      {"twitch without the chat scope", [&] { twitch.scopes.removeAll(QStringLiteral("moderator:manage:chat_messages")); finish(mod.loadScopes()); },
       [&](ChatModeration& s) { s.remove(line(Platform::twitch, QStringLiteral("tw-1"))); }, QStringLiteral("Twitch") + reconnect},
      {"x without a broadcast", [&] { accounts.broadcast.reset(); },
       [&](ChatModeration& s) { s.sanction(line(Platform::x, QStringLiteral("x-1")), 1); },
       QStringLiteral("Yönetilecek açık bir sohbet yok")},
      {"youtube not connected", [&] { accounts.accounts[Platform::youtube].hasToken = false; },
       [&](ChatModeration& s) { s.remove(line(Platform::youtube, QStringLiteral("yt-1"))); },
       QStringLiteral("Sohbeti yönetmek için YouTube hesabını bağla")},
  };
  // Adds up all four servers, so a request sent to the wrong platform would be noticed too.
  const auto sent = [&] { return youtube.requests().size() + twitch.requests().size() + kick.requests().size() + x.requests().size(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setUp) c.setUp();
    // Counted after setUp, because re-reading the permissions there sends requests of its own.
    const auto before = sent();
    c.act(mod);
    // Checked before settle(): a refusal is decided within the call, with no action left running
    // and the notice already up.
    EXPECT_EQ(mod.running(), 0);
    ASSERT_TRUE(mod.notice());
    EXPECT_TRUE(mod.notice()->failed);
    EXPECT_EQ(mod.notice()->text, c.notice);
    // Gives a request that was started by mistake the time to arrive before the counts are
    // compared.
    settle();
    EXPECT_EQ(sent(), before);
  }
}

// Unlike the refusals at admission, these actions are accepted and fail later, so the outcome is
// known only after settle(). A failure must leave the feed and the undo list as they were.
TEST_F(Moderation, FailuresAreShownLoggedAndNeverReportedAsDone) {
  allReady();
  feed.chats = {QStringLiteral("sohbet-ana"), QStringLiteral("sohbet-dikey")};
  LogCapture log;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<void(ChatModeration&)> act;
    QString notice;
    // True where the platform answers 401 or 403, which may mean that permissions have changed. A
    // 400, a 404 or a failure with code 0 says nothing about permissions.
    bool rereadsScopes = false;
  };
  const QList<Case> cases = {
      {"twitch 401 re-reads the permissions",
       [&] { twitch.queue("DELETE", "/helix/moderation/chat", TwitchStandIn::error(401, QStringLiteral("Invalid OAuth token"))); },
       [&](ChatModeration& s) { s.remove(line(Platform::twitch, QStringLiteral("tw-1"))); },
       QStringLiteral("Mesaj silinemedi: Invalid OAuth token (401)"), true},
      {"twitch 400 does not",
       [&] { twitch.queue("POST", "/helix/moderation/bans", TwitchStandIn::error(400, QStringLiteral("The user is already banned"))); },
       [&](ChatModeration& s) { s.sanction(line(Platform::twitch, QStringLiteral("tw-1")), std::nullopt); },
       QStringLiteral("Yasaklanamadı: The user is already banned (400)")},
      {"kick sender that is no number", nullptr,
       [&](ChatModeration& s) { s.sanction(line(Platform::kick, QStringLiteral("k"), QStringLiteral("12a")), 10); },
       QStringLiteral("Uzaklaştırılamadı: kullanıcı kimliği yok (0)")},
      {"x undo after the broadcast ended",
       [&] {
         // A real sanction has to succeed first, or there would be no record to undo. Only then is
         // the broadcast ended, which leaves the undo without a place to send to.
         mod.sanction(line(Platform::x, QStringLiteral("x-1")), 10);
         settle();
         accounts.broadcast.reset();
       },
       [&](ChatModeration& s) { s.undo(s.recent().first().id); }, QStringLiteral("Geri alınamadı: X'te süren yayın yok (0)")},
      {"renewal of the sign-in fails", [&] { accounts.renewalFails.insert(Platform::kick); },
       [&](ChatModeration& s) { s.remove(line(Platform::kick, QStringLiteral("kick-1"))); },
       QStringLiteral("Mesaj silinemedi: Oturum yenilenemedi")},
      {"first youtube chat refuses the ban",
       [&] { youtube.queue("POST", "/youtube/v3/liveChat/bans", pellavo::testing::YouTubeStandIn::error(403, QStringLiteral("forbidden"), QStringLiteral("Not a moderator"))); },
       [&](ChatModeration& s) { s.sanction(line(Platform::youtube, QStringLiteral("yt-1"), QStringLiteral("UC1")), std::nullopt); },
       QStringLiteral("Yasaklanamadı: Not a moderator (403)"), true},
      {"youtube remove of someone who is no moderator", nullptr,
       [&](ChatModeration& s) {
         // The line marks its sender as a moderator, but the platform has no such entry, so the
         // removal must end with the 404 and not be reported as done.
         ChatMessage m = line(Platform::youtube, QStringLiteral("yt-1"), QStringLiteral("UCyok"));
         m.mod = true;
         s.setModerator(m, false);
       },
       QStringLiteral("Moderatörlükten çıkarılamadı: bu kişi moderatör değil (404)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored for each row, because the row about the ended broadcast clears it.
    accounts.broadcast = QStringLiteral("yayin-1");
    if (c.setUp) c.setUp();
    // Cleared after setUp, since the successful sanction in the X row reports to the feed as well.
    feed.removed.clear();
    feed.removedSenders.clear();
    feed.moderators.clear();
    // Also read after setUp, so the record made there is included and the failed undo has to leave
    // it in place.
    const auto recentBefore = mod.recent().size();
    const auto validations = twitch.requestsTo("GET", "/oauth2/validate").size();
    c.act(mod);
    settle();
    ASSERT_TRUE(mod.notice());
    EXPECT_TRUE(mod.notice()->failed);
    EXPECT_EQ(mod.notice()->text, c.notice);
    EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] yönetim hatası: ") + c.notice));
    EXPECT_TRUE(feed.removed.isEmpty());
    EXPECT_TRUE(feed.removedSenders.isEmpty());
    EXPECT_TRUE(feed.moderators.isEmpty());
    EXPECT_EQ(mod.recent().size(), recentBefore);
    // A further call to Twitch's validate endpoint is the sign that permissions were read again.
    // It serves for the YouTube row too, whose 403 starts the same check.
    EXPECT_EQ(twitch.requestsTo("GET", "/oauth2/validate").size() > validations, c.rereadsScopes);
    // Lets Kick's sign-in be renewed again, so the simulated failure stays within its own row.
    accounts.renewalFails.clear();
  }
  // Tokens never reach the log, also not when requests fail.
  EXPECT_FALSE(log.contains(accounts.token));
}

TEST_F(Moderation, FurtherYouTubeChatsOnlyLogTheirRefusals) {
  allReady();
  feed.chats = {QStringLiteral("sohbet-ana"), QStringLiteral("sohbet-yok")};
  LogCapture log;
  mod.sanction(line(Platform::youtube, QStringLiteral("yt-1"), QStringLiteral("UC1")), 1);
  settle();
  ASSERT_TRUE(mod.notice());
  EXPECT_FALSE(mod.notice()->failed);
  ASSERT_EQ(mod.recent().size(), 1);
  // The chat that refused is not recorded, so an undo would not try to lift a ban that was never
  // set there.
  EXPECT_EQ(mod.recent().first().chats, QStringList{QStringLiteral("sohbet-ana")});
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] öteki YouTube sohbetinde uzaklaştırılamadı: The live chat was not found. (404)")));

  mod.setModerator(line(Platform::youtube, QStringLiteral("yt-2"), QStringLiteral("UC2")), true);
  settle();
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] öteki YouTube sohbetinde moderatörlük değişmedi: ")));
  // The notice speaks of success although one chat refused; that refusal shows up in the log only.
  EXPECT_EQ(noticeText(), QStringLiteral("Ayşe artık moderatör"));

  // A ban whose reply carried no id is recorded with an empty one; its undo fails and keeps it.
  feed.chats = {QStringLiteral("sohbet-ana")};
  youtube.queue("POST", "/youtube/v3/liveChat/bans", StandInReply{200, "{}", {}});
  mod.sanction(line(Platform::youtube, QStringLiteral("yt-3"), QStringLiteral("UC3")), std::nullopt);
  settle();
  // The ban took effect even though its id is unknown, so it is recorded all the same.
  ASSERT_EQ(mod.recent().first().banID, QString());
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] yasaklandı: youtube, yasak kimliği 0 karakter\n")) ||
              log.contains(QStringLiteral("[sohbet] yasaklandı: youtube, yasak kimliği 0 karakter")));
  mod.undo(mod.recent().first().id);
  settle();
  EXPECT_EQ(noticeText(), QStringLiteral("Geri alınamadı: yasağın kimliği yok (0)"));
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] yönetim hatası: Geri alınamadı: yasağın kimliği yok (0)")));
  // The first timeout and the ban that could not be undone; a failed undo must not drop its
  // record.
  EXPECT_EQ(mod.recent().size(), 2);

  youtube.queue("POST", "/youtube/v3/liveChat/bans", StandInReply{200, R"({"id":"AB=/c="})", {}});
  mod.sanction(line(Platform::youtube, QStringLiteral("yt-4"), QStringLiteral("UC4")), std::nullopt);
  settle();
  // AB=/c= has six characters. The special ones are listed once each, so the two equals signs
  // appear as one.
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] yasaklandı: youtube, yasak kimliği 6 karakter, özel karakterler: /=")));
}

// Users 1 to 51 are sanctioned in turn. The newest record comes first, so user 51 leads, user 2
// ends the list and user 1 has fallen off.
TEST_F(Moderation, RecentKeepsTheNewestFifty) {
  allReady();
  for (int i = 0; i < 51; ++i) {
    mod.sanction(line(Platform::kick, QStringLiteral("kick-%1").arg(i), QString::number(i + 1)), 1);
    // Waiting in each round keeps the replies, and so the records, in the order of the loop.
    settle();
  }
  // Fatal, because first() and last() need a list that is not empty.
  ASSERT_EQ(mod.recent().size(), ChatModeration::kRecentLimit);
  EXPECT_EQ(mod.recent().first().user, QStringLiteral("51"));
  EXPECT_EQ(mod.recent().last().user, QStringLiteral("2"));
  // An id that matches no record does nothing.
  const auto requests = kick.requests().size();
  mod.undo(QUuid::createUuid());
  EXPECT_EQ(mod.running(), 0);
  EXPECT_EQ(kick.requests().size(), requests);
}

// Starts without allReady(), so nothing is connected until a row connects it, and the rows follow
// accounts on their way to being usable.
TEST_F(Moderation, ReadinessFollowsAccountsScopesAndChats) {
  const QString reconnect = QStringLiteral(" hesabını yeniden bağla: sohbeti yönetme izni gerekiyor");
  using A = ChatModeration::Ability;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    Platform platform;
    A ability;
    QString readiness;  // empty: none
    // Separate from the ability: Twitch can be ready for moderation and still ask for a new
    // sign-in because the permission to write in chat is missing.
    bool needsReconnect = false;
  };
  const QList<Case> cases = {
      {"twitch before the first check", [&] { accounts.connect(Platform::twitch); }, Platform::twitch, A::reconnect,
       QStringLiteral("Twitch") + reconnect},
      {"twitch with the moderation scopes but not chat writing",
       [&] {
         // These three permissions cover deleting, banning and naming moderators, which makes
         // Twitch ready. user:write:chat is left out on purpose, so needsReconnect is still true.
         // The next row removes the last of the three, and the ability falls back to reconnect.
         twitch.scopes = {"moderator:manage:chat_messages", "moderator:manage:banned_users", "channel:manage:moderators"};
         finish(mod.loadScopes());
       },
       Platform::twitch, A::ready, {}, true},
      {"twitch with two of three", [&] { twitch.scopes.removeLast(); finish(mod.loadScopes()); }, Platform::twitch,
       A::reconnect, QStringLiteral("Twitch") + reconnect, true},
      {"kick's sign-in still unread from the keychain", [&] { accounts.accounts[Platform::kick].waiting = true; },
       Platform::kick, A::reconnect, QStringLiteral("Kick hesabının oturumu anahtarlıktan bekleniyor")},
      {"kick not connected", [&] { accounts.accounts[Platform::kick].waiting = false; }, Platform::kick, A::reconnect,
       QStringLiteral("Sohbeti yönetmek için Kick hesabını bağla")},
      {"youtube without an open chat", [&] { accounts.connect(Platform::youtube); }, Platform::youtube, A::unsupported,
       QStringLiteral("Yönetilecek açık bir sohbet yok")},
      {"youtube with a chat", [&] { feed.chats = {QStringLiteral("c")}; }, Platform::youtube, A::ready, {}},
      {"x not in account mode",
       [&] {
         // Connecting X gives it a token, but outside account mode that does not count as usable.
         // The row after it switches the mode on and gets as far as the missing broadcast.
         accounts.connect(Platform::x);
         accounts.accounts[Platform::x].useAccount = false;
       },
       Platform::x, A::reconnect, QStringLiteral("X") + reconnect},
      {"x without a broadcast", [&] { accounts.accounts[Platform::x].useAccount = true; }, Platform::x, A::unsupported,
       QStringLiteral("Yönetilecek açık bir sohbet yok")},
      {"tiktok connected", [&] { accounts.connect(Platform::tiktok); }, Platform::tiktok, A::unsupported,
       QStringLiteral("Yönetilecek açık bir sohbet yok")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setUp) c.setUp();
    EXPECT_EQ(mod.ability(c.platform), c.ability);
    // Turns "nothing to report" into the empty string that the table uses for it.
    EXPECT_EQ(mod.readiness(c.platform).value_or(QString()), c.readiness);
    EXPECT_EQ(mod.needsReconnect(c.platform), c.needsReconnect);
  }
  // The answer is false both for YouTube, which is connected by now, and for Kick, which no row
  // connected.
  EXPECT_FALSE(mod.hasScope(Platform::youtube, QStringLiteral("x")));
  EXPECT_FALSE(mod.hasScope(Platform::kick, QStringLiteral("chat:write")));
}

// With every destination connected and every permission granted, only the
// platforms with a chat API can be moderated or written to; a stream-key
// destination must say so rather than reach for an API it does not have.
TEST_F(Moderation, OnlyPlatformsWithAChatApiCanBeModeratedOrWritten) {
  using A = ChatModeration::Ability;
  allReady();
  // Destinations without a chat API are connected too, so a missing account can't be the reason
  // for their "unsupported".
  for (Platform p : kAllPlatforms) accounts.connect(p);
  // Permissions are read again after the accounts were connected anew, so that the answers rest on
  // the current ones.
  finish(mod.loadScopes());
  struct Case {
    Platform platform;
    A moderate, write;
    bool moderator;
  };
  const Case cases[] = {
      {Platform::youtube, A::ready, A::ready, true},          {Platform::twitch, A::ready, A::ready, true},
      {Platform::kick, A::ready, A::ready, false},            {Platform::x, A::ready, A::ready, true},
      {Platform::tiktok, A::unsupported, A::unsupported, false},   {Platform::instagram, A::unsupported, A::unsupported, false},
      {Platform::facebook, A::unsupported, A::unsupported, false}, {Platform::linkedin, A::unsupported, A::unsupported, false},
      {Platform::telegram, A::unsupported, A::unsupported, false}, {Platform::rumble, A::unsupported, A::unsupported, false},
      {Platform::custom, A::unsupported, A::unsupported, false},
  };
  // A platform added to kAllPlatforms fails here until it gets a row, so its abilities must be
  // decided on purpose.
  ASSERT_EQ(std::size(cases), kAllPlatforms.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.platform).toStdString());
    EXPECT_EQ(mod.ability(c.platform), c.moderate);
    EXPECT_EQ(sender->canWrite(c.platform), c.write);
    // Not implied by the ability: Kick is ready for moderation, yet moderators can't be set there.
    EXPECT_EQ(mod.canSetModerator(line(c.platform, QStringLiteral("m1"))), c.moderator);
  }
}

TEST_F(Moderation, PermissionCheckKeepsWhatItCannotReread) {
  accounts.connect(Platform::twitch);
  // Four permissions that the model uses and five made-up ones add up to the 9 in the log line.
  // The log counts them and does not need to know them.
  twitch.scopes = {"moderator:manage:chat_messages", "moderator:manage:banned_users", "channel:manage:moderators",
                   "user:write:chat", "a", "b", "c", "d", "e"};
  LogCapture log;
  finish(mod.loadScopes());
  // Twitch shows the number of permissions read, while Kick, which is not connected, shows -1 for
  // "not known". An empty list would be 0.
  EXPECT_TRUE(log.contains(QStringLiteral(
      "[sohbet] yönetim: youtube=reconnect twitch=ready kick=reconnect · twitch izinleri 9 · kick izinleri -1")));

  // A server error says nothing about the permissions, so the set from the last good read stays
  // and Twitch remains ready. Dropping it would ask the user to sign in again for a passing fault.
  twitch.queue("GET", "/oauth2/validate", StandInReply{500, R"({"status":500,"message":"busy"})", {}});
  finish(mod.loadScopes());
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] Twitch izinleri okunamadı: busy (500)")));
  EXPECT_EQ(mod.ability(Platform::twitch), ChatModeration::Ability::ready);

  // Without a token there is no sign-in for the old set to belong to, so here it is discarded and
  // the count returns to -1.
  accounts.accounts[Platform::twitch].hasToken = false;
  finish(mod.loadScopes());
  EXPECT_FALSE(mod.hasScope(Platform::twitch, QStringLiteral("a")));
  EXPECT_TRUE(log.contains(QStringLiteral("twitch=reconnect kick=reconnect · twitch izinleri -1")));
  // The self-test has to stay silent in the checks so far, because it was not asked for.
  EXPECT_FALSE(log.contains(QStringLiteral("[sohbet] yoklama")));

  // With the self-test asked for, the check ends with it.
  mod.probeOnCheck = true;
  finish(mod.loadScopes());
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] yoklama youtube: hesap bağlı değil")));
}

TEST_F(Moderation, ProbeLogsOneLinePerRequest) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    // The complete output in its order, so an extra line fails the row as much as a missing one.
    // Deleting and lifting bans come first for all platforms, and the lines about writing follow.
    QStringList lines;
  };
  const QList<Case> cases = {
      {"nothing connected", nullptr,
       {"[sohbet] yoklama youtube: hesap bağlı değil", "[sohbet] yoklama twitch: hesap bağlı değil",
        "[sohbet] yoklama kick: hesap bağlı değil"}},
      {"kick only", [&] { accounts.connect(Platform::kick); },
       {"[sohbet] yoklama youtube: hesap bağlı değil", "[sohbet] yoklama twitch: hesap bağlı değil",
        "[sohbet] yoklama kick mesaj silme: kabul edildi", "[sohbet] yoklama kick mesaj gönderme (boş): kabul edildi"}},
      {"twitch whose user cannot be found",
       [&] {
         // Removes Kick, connected in the row before, which must then be reported as not
         // connected. The failing user lookup leaves Twitch without an id to send with, and it is
         // logged with the same words.
         accounts.accounts.clear();
         accounts.connect(Platform::twitch);
         twitch.userLookupFails = true;
       },
       {"[sohbet] yoklama youtube: hesap bağlı değil", "[sohbet] yoklama twitch: hesap bağlı değil",
        "[sohbet] yoklama kick: hesap bağlı değil"}},
      {"youtube and twitch",
       [&] {
         // Starts again from no accounts and lets the user lookup work, so Twitch gets past the
         // point where it stopped in the row before.
         accounts.accounts.clear();
         accounts.connect(Platform::youtube);
         accounts.connect(Platform::twitch);
         twitch.userLookupFails = false;
       },
       {"[sohbet] yoklama youtube mesaj silme: kabul edildi", "[sohbet] yoklama youtube yasak kaldırma: kabul edildi",
        "[sohbet] yoklama twitch mesaj silme: kabul edildi", "[sohbet] yoklama kick: hesap bağlı değil",
        "[sohbet] yoklama youtube mesaj gönderme (olmayan sohbet): The live chat was not found. (404)",
        "[sohbet] yoklama twitch mesaj gönderme (boş): kabul edildi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setUp) c.setUp();
    LogCapture log;
    finish(mod.probe());
    QStringList got;
    // The log holds other lines as well. Only those with the probe's tag are kept, and anything in
    // front of "[sohbet]" is cut off so that it can't affect the comparison.
    for (const QString& l : log.text().split(QLatin1Char('\n')))
      if (l.contains(QStringLiteral("[sohbet] yoklama"))) got.append(l.mid(l.indexOf(QStringLiteral("[sohbet]"))));
    EXPECT_EQ(got, c.lines);
  }
  // Fetched in the row with Kick connected and still there, although later rows emptied the
  // accounts.
  EXPECT_EQ(mod.kickBroadcaster(), 4242);
}

// Time moves only through advance(), so no real seconds pass. A plain notice lasts about 4 seconds
// and one with an undo about 8.
TEST_F(Moderation, NoticesReplaceEachOtherAndClearOnTheMediaClock) {
  FakeMediaClock clock;
  mod.notify(QStringLiteral("bir"));
  // The second notice starts at 2. At 5.5 the first would have ended, but the second is only 3.5
  // old and must stay; at 6.1 it is 4.1 old and goes.
  clock.advance(2);
  mod.notify(QStringLiteral("iki"));
  clock.advance(3.5);  // the first notice's time is long over
  // Lets a timer that is already due run. Without this, the notice would still be there merely
  // because nothing had a chance to clear it.
  QCoreApplication::processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("iki"));
  clock.advance(0.6);
  // The notice is cleared from the event loop and not inside advance(), so the test has to wait
  // for it.
  EXPECT_TRUE(waitUntil([&] { return !mod.notice(); }));

  const QUuid undo = QUuid::createUuid();
  mod.notify(QStringLiteral("geri alınabilir"), undo);
  // Still there at 7.9 and gone at 8.1. The undo id is what buys the longer time, which gives the
  // user room to react.
  clock.advance(7.9);
  QCoreApplication::processEvents();
  EXPECT_EQ(mod.notice()->undo, undo);
  clock.advance(0.2);
  EXPECT_TRUE(waitUntil([&] { return !mod.notice(); }));

  mod.refuse(QStringLiteral("olmadı"));
  // Closing takes effect at once, with no clock or event loop involved.
  mod.closeNotice();
  EXPECT_FALSE(mod.notice());
}

TEST(ModerationWords, DurationText) {
  // The largest unit that divides evenly is used: 1440 is 1 day, 1500 is no whole day but 25
  // hours, and 90 is no whole hour and stays in minutes. Zero and negative values also stay in
  // minutes, although 0 divides evenly by everything.
  const QList<std::pair<int64_t, const char*>> cases = {{0, "0 dakika"},    {59, "59 dakika"}, {60, "1 saat"},
                                                        {90, "90 dakika"},  {1440, "1 gün"},   {1500, "25 saat"},
                                                        {2880, "2 gün"},    {10080, "7 gün"},  {-5, "-5 dakika"}};
  // The words depend on the running language, so it is fixed before the first comparison.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  for (const auto& [minutes, text] : cases) EXPECT_EQ(ChatModeration::durationText(minutes), QString::fromUtf8(text)) << minutes;
}
