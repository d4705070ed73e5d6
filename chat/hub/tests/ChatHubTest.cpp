// The merged chat: repeats dropped within the window, the 600/500 trim, where
// live events and messages go, removal by id and by sender, moderator marks,
// and the problem lines of the statuses.

#include "chat/hub/tests/HubFixture.h"

#include <QSignalSpy>

namespace pellavo {
namespace {

using chattest::HubTest;
using chattest::message;

// The second post must reach neither the list, the feed nor the posted service. Removal does not
// forget the id, so a late repeat of a deleted message cannot bring it back.
TEST_F(HubTest, RepeatsAreDroppedAlsoAfterRemoval) {
  hub->post(message(QStringLiteral("yt-1")), true);
  hub->post(message(QStringLiteral("yt-1")), true);
  EXPECT_EQ(ids(), QStringList{QStringLiteral("yt-1")});
  EXPECT_EQ(posted.size(), 1);
  EXPECT_EQ(feedIds(), QStringList{QStringLiteral("yt-1")});
  hub->remove(QStringLiteral("yt-1"));
  hub->post(message(QStringLiteral("yt-1")), true);
  EXPECT_TRUE(ids().isEmpty());
  EXPECT_TRUE(feedIds().isEmpty());
  EXPECT_EQ(posted.size(), 1);
}

// The message itself is still accepted; only its avatar is cleared when the URL points to a local
// file. The hub's list and the feed are both checked, because each holds its own copy of the
// message.
TEST_F(HubTest, AvatarsFromPlatformDataAreKeptOnlyWhenSafeToFetch) {
  ChatMessage local = message(QStringLiteral("tw-1"), Platform::twitch);
  local.avatar = QUrl(QStringLiteral("file:///home/kullanici/.ssh/id_rsa"));
  ChatMessage remote = message(QStringLiteral("x-1"), Platform::x);
  remote.avatar = QUrl(QStringLiteral("https://pbs.twimg.com/profile_images/1/a.jpg"));
  hub->post(local, true);
  hub->post(remote, true);
  EXPECT_FALSE(hub->messages()[0].avatar);
  EXPECT_FALSE(feed.snapshot().entries[0].msg.avatar);
  EXPECT_EQ(hub->messages()[1].avatar, remote.avatar);
}

// Posting ids x-0 to x-kSeenWindow is one more than the window holds, so only x-0 falls out and
// can be posted again.
TEST_F(HubTest, TheWindowOfSeenIdsIsBounded) {
  for (int i = 0; i < ChatHub::kSeenWindow + 1; ++i) hub->post(message(QStringLiteral("x-%1").arg(i)), false);
  // The oldest id has left the window; the newest are still refused.
  hub->post(message(QStringLiteral("x-%1").arg(ChatHub::kSeenWindow)), false);
  EXPECT_EQ(hub->messages().back().id, QStringLiteral("x-%1").arg(ChatHub::kSeenWindow));
  hub->post(message(QStringLiteral("x-0")), false);
  EXPECT_EQ(hub->messages().back().id, QStringLiteral("x-0"));
}

// At 600 nothing is cut. Message 601 takes the list over the limit, and the cut to 500 drops m0 to
// m100, leaving m101 in front. Listeners get a single change for the addition and the trim
// together.
TEST_F(HubTest, The601stMessageTrimsToTheNewest500InOneChange) {
  for (int i = 0; i < 600; ++i) hub->post(message(QStringLiteral("m%1").arg(i)), false);
  QSignalSpy changes(hub.get(), &ChatHub::messagesChanged);
  hub->post(message(QStringLiteral("m600")), false);
  EXPECT_EQ(changes.count(), 1);
  ASSERT_EQ(hub->messages().size(), 500);
  EXPECT_EQ(hub->messages().front().id, QStringLiteral("m101"));
  EXPECT_EQ(posted.size(), 601);  // every one counted, the trimmed ones too
}

// A live event becomes an alert when automatic alerts are on and a moment when they are off, never
// both. A live plain message counts only as an interaction. History triggers none of the three,
// yet it still enters the feed, dated 10 s back.
TEST_F(HubTest, WhereMessagesAndEventsGo) {
  struct Case {
    const char* id;
    ChatMessage::Kind kind;
    bool live;
    bool autoAlerts;
    bool alert, moment, interaction;
    double entersAgo;  // how far before now the feed entry enters
  };
  const Case cases[] = {
      {"f-alert", ChatMessage::Follow{}, true, true, true, false, true, 0},
      {"f-moment", ChatMessage::Follow{}, true, false, false, true, true, 0},
      {"f-history", ChatMessage::Follow{}, false, true, false, false, false, 10},
      {"plain", ChatMessage::Message{}, true, true, false, false, true, 0},
      {"tip-old", ChatMessage::Tip{QStringLiteral("100 Bits")}, false, false, false, false, false, 10},
  };
  for (const Case& c : cases) {
    alerts.clear();
    moments.clear();
    interactions.clear();
    // Emptied for each row so that entries[0] below is this row's message and not one from the row
    // before.
    feed.clear(false);
    media.advance(100);  // a quiet moment: a live entry enters at once
    hub->setAutoAlerts(c.autoAlerts);
    hub->post(message(QString::fromLatin1(c.id), Platform::kick, c.kind), c.live);
    SCOPED_TRACE(c.id);
    EXPECT_EQ(alerts.contains(QString::fromLatin1(c.id)), c.alert);
    EXPECT_EQ(moments.contains(QString::fromLatin1(c.id)), c.moment);
    EXPECT_EQ(interactions.contains(QString::fromLatin1(c.id)), c.interaction);
    const auto entries = feed.snapshot().entries;
    ASSERT_EQ(entries.size(), 1);
    EXPECT_DOUBLE_EQ(entries[0].at, MediaClock::now() - c.entersAgo);
    EXPECT_FALSE(entries[0].demo);
  }
  // The posted service hears of history too, with live set to false.
  EXPECT_EQ(posted.back(), qMakePair(QStringLiteral("tip-old"), false));
}

// With nothing stored the switch is on. Each new hub on the same settings reads the stored value
// again, which shows that the change was written and not just held in memory.
TEST_F(HubTest, AutoAlertsStartFromTheSettingAndAreWrittenBack) {
  EXPECT_TRUE(hub->autoAlerts());
  hub->setAutoAlerts(false);
  EXPECT_EQ(settings.boolean(QStringLiteral("live.autoAlerts")), false);
  ChatHub again(settings, feed);
  EXPECT_FALSE(again.autoAlerts());
  (void)settings.set(QStringLiteral("live.autoAlerts"), QStringLiteral("evet"));  // not a Boolean: on
  ChatHub third(settings, feed);
  EXPECT_TRUE(third.autoAlerts());
}

TEST_F(HubTest, RemovingTheHighlightedMessageTakesTheCardDown) {
  hub->post(message(QStringLiteral("a")), true);
  hub->post(message(QStringLiteral("b")), true);
  hub->setHighlighted(hub->messages()[1]);
  // The on-air card follows the highlighted message.
  QStringList cards;
  // Records the state seen from inside the signal, so a "-" shows that the highlight was already
  // empty when listeners were told.
  QObject::connect(hub.get(), &ChatHub::highlightedChanged, hub.get(),
                   [&] { cards << (hub->highlighted() ? hub->highlighted()->id : QStringLiteral("-")); });
  // Removing another message must leave the highlight alone and send no signal.
  hub->remove(QStringLiteral("a"));
  EXPECT_TRUE(hub->highlighted());
  EXPECT_TRUE(cards.isEmpty());
  hub->remove(QStringLiteral("b"));
  EXPECT_FALSE(hub->highlighted());
  EXPECT_EQ(cards, QStringList{QStringLiteral("-")});
  EXPECT_TRUE(feedIds().isEmpty());
}

// A message goes only if platform, sender and kind all match: k1 leaves, while k4 stays as a
// follow and t1 as a Twitch message from the same id.
TEST_F(HubTest, RemoveSenderKeepsEventsAndOtherPlatforms) {
  const auto u1 = std::optional<QString>(QStringLiteral("u1"));
  hub->post(message(QStringLiteral("k1"), Platform::kick, ChatMessage::Message{}, u1), true);
  hub->post(message(QStringLiteral("k2"), Platform::kick, ChatMessage::Message{}, QStringLiteral("u2")), true);
  hub->post(message(QStringLiteral("k3"), Platform::kick, ChatMessage::Message{}), true);
  hub->post(message(QStringLiteral("k4"), Platform::kick, ChatMessage::Follow{}, u1), true);
  hub->post(message(QStringLiteral("t1"), Platform::twitch, ChatMessage::Message{}, u1), true);

  hub->removeSender(Platform::kick, u1);
  EXPECT_EQ(ids(), (QStringList{"k2", "k3", "k4", "t1"}));
  // Without a sender the call covers all plain messages of the platform, so k2 and even the
  // senderless k3 go. The follow k4 still stays.
  hub->removeSender(Platform::kick, std::nullopt);
  EXPECT_EQ(ids(), (QStringList{"k4", "t1"}));
}

// A sender id means something only together with its platform: id 9 on Kick is not id 9 on Twitch.
// The mark reaches messages already in the list.
TEST_F(HubTest, ModeratorMarksFollowTheSender) {
  hub->post(message(QStringLiteral("a"), Platform::twitch, ChatMessage::Message{}, QStringLiteral("9")), true);
  hub->post(message(QStringLiteral("b"), Platform::twitch), true);
  hub->post(message(QStringLiteral("c"), Platform::kick, ChatMessage::Message{}, QStringLiteral("9")), true);
  hub->setModerator(Platform::twitch, QStringLiteral("9"), true);
  EXPECT_TRUE(hub->messages()[0].mod);
  EXPECT_FALSE(hub->messages()[1].mod);  // no sender: never matched
  EXPECT_FALSE(hub->messages()[2].mod);
}

TEST_F(HubTest, ProblemLinesSkipConnectedAndConnecting) {
  hub->setStatus(Platform::twitch, QStringLiteral("Bağlanıyor…"));
  hub->setStatus(Platform::kick, QStringLiteral("Bağlı"));
  hub->setStatus(Platform::x, QStringLiteral("X hesabı bağlı değil"));
  EXPECT_EQ(hub->problems(), QStringList{QStringLiteral("X: X hesabı bağlı değil")});
  hub->setStatus(Platform::youtube, QStringLiteral("Sohbet alınamadı: kapalı"));
  // YouTube comes before X although its status was set last, so the lines do not follow the order
  // of the calls.
  EXPECT_EQ(hub->problems(),
            (QStringList{QStringLiteral("YouTube: Sohbet alınamadı: kapalı"), QStringLiteral("X: X hesabı bağlı değil")}));
  QSignalSpy changes(hub.get(), &ChatHub::statusChanged);
  // Setting the same text again must not wake the listeners.
  hub->setStatus(Platform::kick, QStringLiteral("Bağlı"));
  EXPECT_EQ(changes.count(), 0);
}

// All four messages carry the same text. yt-b is dropped because it comes from the other room 14 s
// after yt-a. yt-c is kept because it shares yt-a's room, and yt-d because it comes 40 s after
// yt-a and 35 s after yt-c.
TEST_F(HubTest, OwnerMessagesSentToBothYouTubeChatsShowOnce) {
  auto owner = [](const char* id, const char* room, int seconds, const char* text = "hoş geldiniz") {
    ChatMessage m = message(QString::fromLatin1(id));
    m.owner = true;
    m.room = QString::fromLatin1(room);
    m.text = QString::fromUtf8(text);
    m.time = m.time.addSecs(seconds);
    return m;
  };
  const QDateTime start = message(QStringLiteral("x")).time;
  hub->applyYouTubeBatch({owner("yt-a", "yatay", 0)}, {}, {}, true, start);
  hub->applyYouTubeBatch({owner("yt-b", "dikey", 14)}, {}, {}, true, start);  // the echo
  hub->applyYouTubeBatch({owner("yt-c", "yatay", 5)}, {}, {}, true, start);   // same chat: shown
  hub->applyYouTubeBatch({owner("yt-d", "dikey", 40)}, {}, {}, true, start);  // much later: shown
  EXPECT_EQ(ids(), (QStringList{"yt-a", "yt-c", "yt-d"}));
  // Applying a batch is enough to report YouTube as connected; no setStatus call is made here.
  EXPECT_EQ(hub->status().value(Platform::youtube), QStringLiteral("Bağlı"));

  // Deletions arrive as YouTube ids, bans as channel ids.
  ChatMessage banned = message(QStringLiteral("yt-e"), Platform::youtube, ChatMessage::Message{}, QStringLiteral("UC1"));
  // The bare id "a" removes the stored "yt-a", so the prefix has to be added before matching. The
  // ban on UC1 also covers yt-e from the same batch, which must not survive it.
  hub->applyYouTubeBatch({banned}, {QStringLiteral("a")}, {QStringLiteral("UC1")}, true, start);
  EXPECT_EQ(ids(), (QStringList{"yt-c", "yt-d"}));
}

// A message is live only if the batch's flag is true and its time is not before the start.
// yt-first fails on the flag and yt-old by one second, while yt-new, dated exactly at the start,
// passes.
TEST_F(HubTest, YouTubeHistoryIsNeverLive) {
  const QDateTime start = message(QStringLiteral("x")).time;
  ChatMessage before = message(QStringLiteral("yt-old"));
  before.time = start.addSecs(-1);
  ChatMessage after = message(QStringLiteral("yt-new"));
  hub->applyYouTubeBatch({message(QStringLiteral("yt-first"))}, {}, {}, false, start);
  hub->applyYouTubeBatch({before, after}, {}, {}, true, start);
  EXPECT_EQ(posted, (QList<QPair<QString, bool>>{{"yt-first", false}, {"yt-old", false}, {"yt-new", true}}));
}

}  // namespace
}  // namespace pellavo
