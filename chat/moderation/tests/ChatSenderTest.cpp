// The sending model against the platforms' stand-ins: where a message goes,
// how long it may be, why nothing can be sent, the stored choices, and a
// send's requests and the one notice it ends with.

#include "chat/moderation/tests/ModerationFixture.h"

#include "support/Defaults.h"
#include "test/support/LogCapture.h"

#include <QJsonArray>

using namespace pellavo;
using namespace pellavo::test;
using pellavo::testing::PlatformStandIn;
using pellavo::testing::StandInReply;

namespace {

class Sending : public ModerationFixture {
 protected:
  QString lastText(const PlatformStandIn& server, const QByteArray& path, const QString& key) const {
    // Only POST requests to exactly this path count, so lookups made on the way to a send don't
    // get in between.
    const auto sent = server.requestsTo("POST", path);
    // The marker tells "no request at all" from "request without this field", which ends as an
    // empty string below.
    if (sent.isEmpty()) return QStringLiteral("<yok>");
    QJsonValue v = PlatformStandIn::json(sent.last());
    // Goes one object deeper per dotted part, so snippet.textMessageDetails.messageText takes
    // three steps. A missing key or a value that is no object gives an undefined value, not a
    // crash, and the remaining steps keep it undefined.
    for (const QString& part : key.split(QLatin1Char('.'))) v = v.toObject().value(part);
    return v.toString();
  }
};

}  // namespace

TEST_F(Sending, TargetsLimitAndProblemFollowTheAccounts) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    QList<Platform> targets;
    // The expected limit follows the tightest target: YouTube alone allows 200, X alone 140, and
    // both together 140. Without any target it is 500.
    int limit;
    QString problem;  // empty: none
  };
  const QList<Case> cases = {
      {"not live, nothing connected", nullptr, {}, 500, QStringLiteral("Yazmak için yayına geç")},
      {"live with nothing writable", [&] { accounts.isLive = true; }, {}, 500,
       QStringLiteral("Yazılabilecek açık bir sohbet yok")},
      {"kick's destination failed",
       [&] {
         // The account is live since the row before, so this row shows that a failed destination
         // replaces the general sentence about no writable chat with one that names the platform.
         accounts.accounts[Platform::kick].enabled = true;
         accounts.failedPlatforms = {Platform::kick};
       },
       {}, 500, QStringLiteral("Kick yayını başlamadı; yazılacak açık sohbet yok")},
      {"youtube and kick failed",
       [&] {
         // Kick is still enabled from the row before, so only YouTube is switched on here, and the
         // sentence has to join two names.
         accounts.accounts[Platform::youtube].enabled = true;
         accounts.failedPlatforms = {Platform::youtube, Platform::kick};
       },
       {}, 500, QStringLiteral("YouTube, Kick yayını başlamadı; yazılacak açık sohbet yok")},
      {"kick's sign-in still unread from the keychain: the sentence says what waits",
       [&] { accounts.accounts[Platform::kick].waiting = true; }, {}, 500,
       QStringLiteral("Kick hesabının oturumu anahtarlıktan bekleniyor")},
      {"twitch connected, scopes not read: the sentence names twitch",
       [&] {
         // Takes back the waiting state of the row before, so that Kick's keychain sentence no
         // longer applies and Twitch is the account to be named.
         accounts.accounts[Platform::kick].waiting = false;
         accounts.connect(Platform::twitch);
       },
       {}, 500,
       QStringLiteral("Sohbete yazmak için Twitch hesabını yeniden bağla")},
      {"x with a token but not in account mode: the sentence names x",
       [&] {
         // Emptying the map drops what earlier rows set for YouTube, Twitch and Kick, which leaves
         // X as the only account. Its token alone is not enough while useAccount is false.
         accounts.accounts.clear();
         accounts.connect(Platform::x);
         accounts.accounts[Platform::x].useAccount = false;
       },
       {}, 500, QStringLiteral("Sohbete yazmak için X hesabını yeniden bağla")},
      {"youtube and x ready",
       [&] {
         // X, connected in the row before, becomes writable through account mode and a broadcast
         // id; YouTube through its connection and an open chat.
         accounts.accounts[Platform::x].useAccount = true;
         accounts.broadcast = QStringLiteral("yayin-1");
         accounts.connect(Platform::youtube);
         feed.chats = {QStringLiteral("sohbet-ana")};
       },
       {Platform::youtube, Platform::x}, 140, {}},
      {"x muted", [&] { sender->setMuted({Platform::x}); }, {Platform::youtube}, 200, {}},
      {"both muted", [&] { sender->setMuted({Platform::x, Platform::youtube}); }, {}, 500,
       QStringLiteral("Mesajın gideceği platformu seç")},
      {"a disabled account never counts",
       [&] {
         // The mutes of the row before go first, so that the disabled account is the only reason
         // for YouTube to drop out.
         sender->setMuted({});
         accounts.accounts[Platform::youtube].enabled = false;
       },
       {Platform::x}, 140, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A row that changes nothing has a null setUp, and calling an empty std::function would throw.
    if (c.setUp) c.setUp();
    EXPECT_EQ(sender->targets(), c.targets);
    EXPECT_EQ(sender->limit(), c.limit);
    // No problem and an empty sentence look the same after value_or; the table uses the empty
    // string for "none".
    EXPECT_EQ(sender->sendProblem().value_or(QString()), c.problem);
  }
}

TEST_F(Sending, ChoicesAreStoredAndPresetsKeptWithinTheirLimits) {
  // Four calls leave two presets: the first is trimmed, the second equals it after trimming and is
  // dropped, 250 characters are cut to 200, and blank text is ignored.
  sender->addPreset(QStringLiteral("  merhaba  "));
  sender->addPreset(QStringLiteral("merhaba"));
  sender->addPreset(QString(250, QLatin1Char('a')));
  sender->addPreset(QStringLiteral(" \n "));
  EXPECT_EQ(sender->presets(), (QStringList{QStringLiteral("merhaba"), QString(200, QLatin1Char('a'))}));
  // With two presets present, ten more fit before the limit of 12, so "hazır 0" to "hazır 9" are
  // kept. Further ones are turned away; they don't push out older presets.
  for (int i = 0; i < 12; ++i) sender->addPreset(QStringLiteral("hazır %1").arg(i));
  EXPECT_EQ(sender->presets().size(), ChatSender::kMostPresets);
  EXPECT_FALSE(sender->presets().contains(QStringLiteral("hazır 10")));
  sender->removePreset(QStringLiteral("merhaba"));
  EXPECT_EQ(settings.stringList(QStringLiteral("chat.send.presets"))->size(), 11);

  // Kick is toggled twice and ends where it began, so only YouTube is left in the stored list.
  sender->toggleMuted(Platform::kick);
  sender->toggleMuted(Platform::youtube);
  sender->toggleMuted(Platform::kick);
  EXPECT_EQ(settings.stringList(QStringLiteral("chat.send.muted")), QStringList{QStringLiteral("youtube")});

  // A stored list is read back; an unknown identifier is skipped.
  (void)settings.set(QStringLiteral("chat.send.muted"), QJsonArray{QStringLiteral("x"), QStringLiteral("myspace")});
  // A second sender on the same settings picks up the stored choices as it is constructed, which
  // shows that they outlive the object that wrote them.
  ChatSender again(mod, settings);
  EXPECT_EQ(again.muted(), QSet<Platform>{Platform::x});
  EXPECT_EQ(again.presets().size(), 11);
}

TEST_F(Sending, EveryTargetIsWrittenAndTheNoticeWaitsForAllOfThem) {
  allReady();
  feed.chats = {QStringLiteral("sohbet-ana"), QStringLiteral("sohbet-dikey")};
  LogCapture log;
  const QString longText = QString(600, QLatin1Char('x'));
  // Trimming takes off the two spaces and the newline and leaves 600 characters, the count that
  // the log line below reports.
  sender->send(QStringLiteral("  ") + longText + QStringLiteral("\n"));
  EXPECT_TRUE(sender->sending());
  sender->send(QStringLiteral("ikinci"));  // dropped: a send is running
  settle();
  EXPECT_FALSE(sender->sending());
  EXPECT_EQ(noticeText(), QStringLiteral("Gönderildi: YouTube, Twitch, Kick, X"));
  EXPECT_FALSE(mod.notice()->failed);
  // Each platform's request cuts the text to its own length.
  EXPECT_EQ(lastText(youtube, "/youtube/v3/liveChat/messages", QStringLiteral("snippet.textMessageDetails.messageText")).size(), 200);
  EXPECT_EQ(lastText(twitch, "/helix/chat/messages", QStringLiteral("message")).size(), 500);
  EXPECT_EQ(lastText(kick, "/public/v1/chat", QStringLiteral("content")).size(), 500);
  EXPECT_EQ(lastText(x, "/2/broadcasts/yayin-1/chat", QStringLiteral("text")).size(), 140);
  // Two open YouTube chats mean two requests, yet the notice names YouTube once.
  EXPECT_EQ(youtube.requestsTo("POST", "/youtube/v3/liveChat/messages").size(), 2);
  // One request is also the proof that the second send() was dropped and not queued for later.
  EXPECT_EQ(kick.requestsTo("POST", "/public/v1/chat").size(), 1);
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] gönderildi: YouTube, Twitch, Kick, X (600 karakter)")));
  EXPECT_FALSE(log.contains(QStringLiteral("ikinci")));
}

TEST_F(Sending, RefusalsAreReportedPerPlatform) {
  allReady();
  struct Case {
    const char* name;
    std::function<void()> setUp;
    // Empty marks the row with two failures, whose text depends on which reply came first and is
    // therefore compared in both orders below.
    QString notice;
    bool failed;
    QString logged;
  };
  const QList<Case> cases = {
      {"twitch drops the message for its rate limit, kick refuses",
       [&] {
         sender->setMuted({Platform::youtube, Platform::x});
         // A dropped message is not an HTTP error, so the notice shows it with the code 0, while
         // Kick's refusal carries its 429.
         twitch.dropReason = QStringLiteral("Your message was not sent because you are sending messages too quickly.");
         kick.queue("POST", "/public/v1/chat", StandInReply{429, R"({"data":{},"message":"Too Many Attempts."})", {}});
       },
       QString(), true, QStringLiteral("[sohbet] gönderilemedi (kick): Too Many Attempts. (429)")},
      {"x refuses while youtube takes it",
       [&] {
         twitch.dropReason.clear();
         sender->setMuted({Platform::twitch, Platform::kick});
         x.queue("POST", "/2/broadcasts/yayin-1/chat", StandInReply{403, R"({"title":"Forbidden","detail":"Not allowed","status":403})", {}});
       },
       QStringLiteral("Gönderildi: YouTube. Gönderilemedi (X: Not allowed (403))"), true,
       QStringLiteral("[sohbet] gönderilemedi (x): Not allowed (403)")},
      {"a further youtube chat refusing is only logged",
       [&] {
         // The first chat takes the message, and that is enough for the send to count as done.
         sender->setMuted({Platform::twitch, Platform::kick, Platform::x});
         feed.chats = {QStringLiteral("sohbet-ana"), QStringLiteral("sohbet-yok")};
       },
       QStringLiteral("Gönderildi: YouTube"), false,
       QStringLiteral("[sohbet] dikey yayının sohbetine yazılamadı: The live chat was not found. (404)")},
      {"every writable platform muted",
       [&] { sender->setMuted({Platform::youtube, Platform::twitch, Platform::kick, Platform::x}); },
       QStringLiteral("Mesajın gideceği platformu seç"), true, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    // Created after setUp and anew for each row, so a line found in it comes from this send and
    // not from an earlier row.
    LogCapture log;
    sender->send(QStringLiteral("hello"));
    settle();
    // Fatal, because the checks below dereference the notice.
    ASSERT_TRUE(mod.notice());
    EXPECT_EQ(mod.notice()->failed, c.failed);
    if (c.notice.isEmpty()) {
      // The two failures come in the order their answers arrived.
      const QString twitchPart = QStringLiteral("Twitch: Your message was not sent because you are sending messages too quickly. (0)");
      const QString kickPart = QStringLiteral("Kick: Too Many Attempts. (429)");
      EXPECT_TRUE(noticeText() == QStringLiteral("Gönderilemedi (%1 · %2)").arg(twitchPart, kickPart) ||
                  noticeText() == QStringLiteral("Gönderilemedi (%1 · %2)").arg(kickPart, twitchPart))
          << noticeText().toStdString();
    } else {
      EXPECT_EQ(noticeText(), c.notice);
    }
    if (!c.logged.isEmpty()) { EXPECT_TRUE(log.contains(c.logged)) << log.text().toStdString(); }
    EXPECT_FALSE(log.contains(accounts.token));
  }
  // Blank text does nothing at all.
  mod.closeNotice();
  // With the mutes of the last row still in place, a missing notice could not be put down to the
  // blank text alone.
  sender->setMuted({});
  sender->send(QStringLiteral(" \n\t "));
  EXPECT_FALSE(sender->sending());
  EXPECT_FALSE(mod.notice());
}
