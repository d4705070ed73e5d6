// The YouTube reader against a local Data API: the stream first with history
// posted as not live, falling back to polling after two quick streams, the
// poll waits, the quota wait logged once, and two chats read side by side
// with their labels, rooms and the owner's echo shown once.

#include "chat/hub/tests/HubFixture.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo {
namespace {

using test::waitUntil;

// Builds one text item. The published time decides whether a line after the first chunk is live,
// and the owner flag marks the lines that may be echoed between two chats. Author name and channel
// are the same by default, so they do not tell items apart.
QJsonObject textItem(const QString& id, const QString& text, const QString& published, bool owner = false,
                     const QString& channel = QStringLiteral("UC1")) {
  return QJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("type"), QStringLiteral("textMessageEvent")},
                                              {QStringLiteral("displayMessage"), text},
                                              {QStringLiteral("publishedAt"), published}}},
      {QStringLiteral("authorDetails"), QJsonObject{{QStringLiteral("displayName"), QStringLiteral("Deniz")},
                                                    {QStringLiteral("channelId"), channel},
                                                    {QStringLiteral("isChatOwner"), owner}}}};
}

// Puts items into a list reply. Top-level fields such as nextPageToken come in through extra; kind
// and items are inserted afterwards and would replace fields of the same name there.
QByteArray page(const QJsonArray& items, const QJsonObject& extra = {}) {
  QJsonObject o = extra;
  o.insert(QStringLiteral("kind"), QStringLiteral("youtube#liveChatMessageListResponse"));
  o.insert(QStringLiteral("items"), items);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One server plays both endpoints. A stream request is held open, or refused while streamRefusal
// is set; a poll takes the next scripted reply of its chat. Both log the page token they were
// asked for, which lets the tests check where reading resumed.
class YouTubeReader : public chattest::HubTest {
 protected:
  YouTubeReader() {
    http.on("GET /youtube/v3/liveChat/messages/stream", [this](const testing::FeedRequest& r) {
      // Logged before the refusal is looked at, so refused attempts count as well.
      streamTokens << r.query.queryItemValue(QStringLiteral("pageToken"));
      if (streamRefusal) return *streamRefusal;
      return testing::FeedReply{200, "", true};
    });
    http.on("GET /youtube/v3/liveChat/messages", [this](const testing::FeedRequest& r) {
      const QString chat = r.query.queryItemValue(QStringLiteral("liveChatId"));
      polls << chat + QLatin1Char('@') + r.query.queryItemValue(QStringLiteral("pageToken"));
      // A chat with no scripted reply left gets an empty page with status 200, so an extra poll
      // shows up in the polls list and not as a read error.
      if (pollReplies[chat].isEmpty()) return testing::FeedReply{200, page({})};
      return pollReplies[chat].takeFirst();
    });
    ChatHub::ReaderSetup setup;
    setup.platforms.youtubeAPI = http.base();
    setup.platforms.youtubeChat = http.base();
    setup.clock = &clock;
    hub->setReaderSetup(setup);
  }
  // The hub sits in the base class and would otherwise outlive the clock and the server that its
  // readers are using.
  ~YouTubeReader() override { hub.reset(); }

  ChatHub::TokenProvider token() {
    return []() -> QCoro::Task<Result<QString>> { co_return QString::fromLatin1("erisim-1"); };
  }
  // Relative to the fake clock as it stands at the call: at(-60) lies before a reader that starts
  // now, at(10) after it.
  QString at(int seconds) const { return clock.wallNow().addSecs(seconds).toString(Qt::ISODate); }

  FakeAccountClock clock;
  testing::FeedStandIn http;
  std::optional<testing::FeedReply> streamRefusal;
  QHash<QString, QList<testing::FeedReply>> pollReplies;
  QStringList streamTokens, polls;
};

// Time moves only through clock.advance(). Each step therefore waits until the reader has set the
// expected delay before advancing; moving the clock sooner would leave the reader waiting on a
// delay set afterwards.
TEST_F(YouTubeReader, StreamsFirstThenPollsAndWaitsOutTheQuota) {
  test::LogCapture log;
  hub->connectYouTube({QStringLiteral("sohbet-1")}, token());
  EXPECT_EQ(hub->status().value(Platform::youtube), QStringLiteral("Bağlanıyor…"));
  EXPECT_EQ(hub->youtubeChats(), QStringList{QStringLiteral("sohbet-1")});
  ASSERT_TRUE(waitUntil([&] { return http.openStreams() == 1; }));

  // The first chunk is history; later ones are live when written after the start.
  http.write(page({textItem(QStringLiteral("a"), QStringLiteral("eski"), at(-60))}, {{QStringLiteral("nextPageToken"), QStringLiteral("p1")}}));
  ASSERT_TRUE(waitUntil([&] { return hub->messages().size() == 1; }));
  EXPECT_EQ(hub->status().value(Platform::youtube), QStringLiteral("Bağlı"));
  http.write(page({textItem(QStringLiteral("b"), QStringLiteral("yeni"), at(10)),
                   QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")},
                               {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("type"), QStringLiteral("messageDeletedEvent")},
                                                                       {QStringLiteral("messageDeletedDetails"),
                                                                        QJsonObject{{QStringLiteral("deletedMessageId"), QStringLiteral("a")}}}}}}}));
  // The list held one message before this chunk and holds one after it, since "b" joins and "a" is
  // deleted. The count of posts is what shows that the chunk was handled.
  ASSERT_TRUE(waitUntil([&] { return posted.size() == 2 && hub->messages().size() == 1; }));
  EXPECT_EQ(posted, (QList<QPair<QString, bool>>{{"yt-a", false}, {"yt-b", true}}));
  EXPECT_EQ(hub->messages()[0].room, QStringLiteral("sohbet-1"));
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] YouTube sohbeti akışla okunuyor (anlık)")));

  // Two streams that end quickly (the second with nothing) lead to polling, from the page token.
  http.endStream();
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() == 1.0; }));
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return http.openStreams() == 1; }));
  // The first stream asked without a token and the second went on from "p1". The chunk with "b"
  // brought no token, so the earlier one stayed in use.
  EXPECT_EQ(streamTokens, (QStringList{QString(), QStringLiteral("p1")}));
  http.endStream();
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() == 1.0; }));
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] YouTube akışı kullanılamıyor: aralıklı okumaya geçildi")));

  // Queued before the clock moves, because the first poll goes out as soon as the one-second wait
  // ends. It brings "b", already seen on the stream, and a new "c".
  pollReplies[QStringLiteral("sohbet-1")] = {
      {200, page({textItem(QStringLiteral("b"), QStringLiteral("yeni"), at(10)), textItem(QStringLiteral("c"), QStringLiteral("üçüncü"), at(12))},
                 {{QStringLiteral("pollingIntervalMillis"), 2000}, {QStringLiteral("nextPageToken"), QStringLiteral("p2")}})},
      {403, R"({"error":{"code":403,"message":"The request cannot be completed because you have exceeded your quota.","errors":[{"reason":"quotaExceeded"}]}})"},
  };
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return hub->messages().size() == 2; }));
  EXPECT_EQ(hub->messages()[1].id, QStringLiteral("yt-c"));  // "b" again is no repeat
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() == 5.0; }));  // suggested 2 s, floor 5 s in an active chat
  // The first poll resumes from the token the stream left behind, so changing the way of reading
  // loses no place in the chat.
  EXPECT_EQ(polls, QStringList{QStringLiteral("sohbet-1@p1")});

  clock.advance(5);
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() == 600.0; }));
  EXPECT_EQ(polls.last(), QStringLiteral("sohbet-1@p2"));
  EXPECT_TRUE(hub->status().value(Platform::youtube).startsWith(QStringLiteral("YouTube'un günlük sohbet sınırı doldu")));

  // Past five minutes of polling the stream is tried again; its quota error is
  // not logged twice and does not count toward polling.
  streamRefusal = testing::FeedReply{403, R"({"error":{"code":403,"message":"You have exceeded your quota."}})"};
  // The waits of 5 s and 600 s add up to 605 s since the first poll, past the 300 s after which
  // the stream gets another try.
  clock.advance(600);
  // The refusal above has no reason field, only the message text. The 600 s delay shows that it is
  // still taken as a quota error.
  ASSERT_TRUE(waitUntil([&] { return streamTokens.size() == 3 && clock.nextDelay() == 600.0; }));
  EXPECT_EQ(streamTokens.last(), QStringLiteral("p2"));
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] YouTube akışı yeniden deneniyor")));
  clock.advance(600);
  ASSERT_TRUE(waitUntil([&] { return streamTokens.size() == 4 && clock.nextDelay() == 600.0; }));
  // Three quota errors have come by now, one from a poll and two from streams, and they share one
  // log line.
  EXPECT_EQ(log.count(QStringLiteral("günlük API kotası doldu")), 1);
  // Still the two polls from before: after a refused stream the reader waited and tried the stream
  // again.
  EXPECT_EQ(polls.size(), 2);

  hub->stopYouTube();
  EXPECT_FALSE(hub->status().contains(Platform::youtube));
  EXPECT_TRUE(hub->youtubeChats().isEmpty());
  // Stopping also drops the 600 s wait that was still running.
  EXPECT_EQ(clock.pending(), 0);
}

// The token is asked for before any request is made, so the server never sees a stream attempt.
// The status shows the error on each round, while the same error text is logged just once.
TEST_F(YouTubeReader, AFailingTokenIsRetriedEvery20SecondsAndLoggedOnce) {
  test::LogCapture log;
  hub->connectYouTube({QStringLiteral("sohbet-1")}, []() -> QCoro::Task<Result<QString>> {
    co_return makeFailure(QString::fromUtf8("hesap yok"));
  });
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() == 20.0; }));
    EXPECT_EQ(hub->status().value(Platform::youtube), QStringLiteral("Sohbet alınamadı: hesap yok"));
    clock.advance(20);
  }
  EXPECT_EQ(log.count(QStringLiteral("[sohbet] YouTube sohbeti alınamadı: hesap yok")), 1);
  EXPECT_TRUE(streamTokens.isEmpty());
}

// Both readers feed one list, and each message carries the chat it came from as its room. With two
// chats the log lines name the chat as well.
TEST_F(YouTubeReader, TwoChatsCarryTheirLabelsAndRoomsAndTheOwnersEchoShowsOnce) {
  test::LogCapture log;
  streamRefusal = testing::FeedReply{404, R"({"error":{"code":404,"message":"not found"}})"};
  // "y1" here and "d1" below are the owner's same text sent to both chats, two seconds apart and
  // with different ids, so the id alone cannot show that they are one message. "y2" and "d2" come
  // from viewers and must both stay.
  pollReplies[QStringLiteral("yatay")] = {{200, page({textItem(QStringLiteral("y1"), QStringLiteral("herkese selam"), at(1), true),
                                                      textItem(QStringLiteral("y2"), QStringLiteral("yataydan"), at(2))})}};
  pollReplies[QStringLiteral("dikey")] = {{200, page({textItem(QStringLiteral("d1"), QStringLiteral("herkese selam"), at(3), true),
                                                      textItem(QStringLiteral("d2"), QStringLiteral("dikeyden"), at(4))})}};
  hub->connectYouTube({QStringLiteral("yatay"), QStringLiteral("dikey")}, token());
  // Each reader: two failed streams, then its first poll.
  for (int i = 0; i < 2; ++i) {
    // Two requests after the first round and four after the second, with one running wait per
    // reader. Advancing before both waits are set would leave one reader behind.
    ASSERT_TRUE(waitUntil([&] { return streamTokens.size() == 2 * (i + 1) && clock.pending() == 2; }));
    clock.advance(1);
  }
  // Four items were read and one echo dropped, which leaves three.
  ASSERT_TRUE(waitUntil([&] { return hub->messages().size() == 3; }));
  QStringList rooms;
  for (const ChatMessage& m : hub->messages()) rooms << m.id + QLatin1Char('@') + m.room.value_or(QString());
  // The two readers poll at the same moment: whichever answers first keeps the owner's echo.
  EXPECT_TRUE(rooms.contains("yt-d2@dikey")) << rooms.join(' ').toStdString();
  EXPECT_TRUE(rooms.contains("yt-y2@yatay")) << rooms.join(' ').toStdString();
  EXPECT_EQ(rooms.count("yt-y1@yatay") + rooms.count("yt-d1@dikey"), 1) << rooms.join(' ').toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] YouTube akışı (yatay) kullanılamıyor: aralıklı okumaya geçildi")));
  // Counts the entries read and not those shown, so it is 2 even when this chat's echo was the one
  // dropped.
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] YouTube sohbeti (dikey) bağlı: ilk okumada 2 kayıt")));

  // Connecting again stops the old readers first.
  const int pollsBefore = polls.size();
  hub->connectYouTube({QStringLiteral("yatay")}, token());
  EXPECT_EQ(hub->status().value(Platform::youtube), QStringLiteral("Bağlanıyor…"));
  // A single running wait shows that those of the two old readers are gone; the fifth stream
  // request is the new reader's first.
  ASSERT_TRUE(waitUntil([&] { return streamTokens.size() == 5 && clock.pending() == 1; }));
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return streamTokens.size() == 6 && clock.pending() == 1; }));
  // The new reader has only made its two stream attempts and is waiting to poll, so an added poll
  // could only come from an old one.
  EXPECT_EQ(polls.size(), pollsBefore);  // the old readers are gone
}

}  // namespace
}  // namespace pellavo
