#include "onair/chat/ChatOnAir.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "onair/chat/DemoChat.h"

#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "engine/compositor/ProgramPass.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace pellavo {
namespace {

ChatMessage line(const QString& id, ChatMessage::Kind kind = ChatMessage::Message{}) {
  ChatMessage m;
  m.id = id;
  m.author = QStringLiteral("ayse");
  m.text = QStringLiteral("selam");
  m.platform = Platform::kick;
  m.kind = kind;
  m.time = QDateTime::currentDateTimeUtc();
  return m;
}

struct OnAirFixture : ::testing::Test {
  QTemporaryDir dir;
  Defaults settings{dir.filePath("defaults.json"), {}};
  ChatFeed feed;
  const ChatLibrary looks;
  const AlertLibrary alerts{Defaults::shared()};
  LiveOverlay overlay{&alerts};
  ChatHub hub{settings, feed};
  std::vector<QString> records;
  OnAirFixture() {
    installChatOnAir(hub, overlay);
    // Live events reach the alert queue as the studio's wiring hands them on.
    hub.services().alert = [this](const ChatMessage& m) { overlay.pushAlert(m); };
    overlay.setOnRecord(
        [this](const QString& kind, const std::optional<ChatMessage>&, double) { records.push_back(kind); });
  }
  ~OnAirFixture() override {
    overlay.setOnRecord(nullptr);
  }
};

TEST_F(OnAirFixture, LiveEventsQueueAlertsAndTheHighlightedMessageIsTheOnAirCard) {
  const int queued = overlay.queuedAlerts();
  hub.post(line("kick-1", ChatMessage::Follow{}), true);
  hub.post(line("kick-2"), true);
  EXPECT_EQ(overlay.queuedAlerts(), queued + 1);

  hub.setHighlighted(hub.message("kick-2"));
  hub.remove("kick-2");  // deleting the featured message takes the card down
  EXPECT_EQ(records, (std::vector<QString>{"chat", "chatOff"}));
}

TEST_F(OnAirFixture, DemoChatFillsTheHubOnceAndSetsItsCardAlertAndStatusesEachTime) {
  hub.setStatus(Platform::x, QStringLiteral("Bağlı"));
  const int queued = overlay.queuedAlerts();
  const qsizetype before = hub.messages().size();
  postDemoChat(hub, overlay);
  ASSERT_EQ(hub.messages().size(), before + 9);
  QStringList ids;
  for (qsizetype i = before; i < hub.messages().size(); ++i) ids << hub.messages().at(i).id;
  EXPECT_EQ(ids, QStringList({"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9"}));
  // Posted as not live: the five events raise no alert; only the Super Chat is queued.
  EXPECT_EQ(overlay.queuedAlerts(), queued + 1);
  // The sample speaks the interface language (English here): statuses, names, words and amounts.
  const QMap<Platform, QString> status{{Platform::youtube, "Connected"}, {Platform::kick, "Connecting…"},
                                       {Platform::twitch, "Connection lost"}};
  EXPECT_EQ(hub.status(), status);
  ASSERT_TRUE(hub.highlighted());
  EXPECT_EQ(hub.highlighted()->id, "d2");
  EXPECT_EQ(hub.message("d4")->author, "Sample Supporter");
  EXPECT_EQ(hub.message("d4")->text, "Great stream, thanks for all the work!");
  EXPECT_EQ(hub.message("d4")->kind, ChatMessage::Kind(ChatMessage::SuperChat{"$100.00"}));
  EXPECT_EQ(hub.message("d8")->kind, ChatMessage::Kind(ChatMessage::Tip{"Raid · 42 viewers"}));

  // Again: the ids are seen, the rest is set once more.
  postDemoChat(hub, overlay);
  EXPECT_EQ(hub.messages().size(), before + 9);
  EXPECT_EQ(overlay.queuedAlerts(), queued + 2);
}

TEST_F(OnAirFixture, ChatLayersDrawTheFeedAndTheSampleChatStandsIn) {
  const ChatLayerSources sources = chatFeedSources(feed, looks);
  EXPECT_EQ(sources.looks, &looks);
  EXPECT_TRUE(sources.live().isEmpty());
  hub.post(line("kick-3"), true);
  const auto entries = sources.live();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].msg.id, "kick-3");
  feed.remove("kick-3");
  EXPECT_TRUE(sources.live().isEmpty());

  ChatBox box;
  box.platforms = {QStringLiteral("kick")};
  box.events = false;
  QStringList ids;
  for (const auto& m : sources.placeholders(box)) ids << m.id;
  EXPECT_EQ(ids, (QStringList{"s2", "s7"}));
}

TEST_F(OnAirFixture, TheProgramPassLayerDrawsTheOverlay) {
  const ProgramPass::Layer layer = liveOverlayLayer(overlay);
  const Picture base = Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, 1920, 1080));
  hub.post(line("kick-9"), true);
  hub.setHighlighted(hub.message("kick-9"));
  const Picture aired = layer(base, MediaClock::now() + 1, 1920, 1080);
  EXPECT_NE(aired.id(), base.id());
}

TEST_F(OnAirFixture, AFollowShowsTheChosenAlertLookOnTheProgram) {
  Defaults::shared().remove(QStringLiteral("live.alertLook"));  // the built-in kart card
  overlay.pushChat(std::nullopt);  // no featured card from an earlier test
  hub.post(line("kick-follow", ChatMessage::Follow{}), true);
  const Picture base = Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, 1920, 1080));
  // Far ahead, so that an alert of an earlier test has ended and the queue moves on.
  const double start = MediaClock::now() + 1000;
  const ProgramPass::Layer layer = liveOverlayLayer(overlay);
  (void)layer(base, start, 1920, 1080);
  const Picture aired = layer(base, start + 1.5, 1920, 1080);
  PictureRenderer context(WorkingSpace::srgb);
  const QImage pixels = context.renderImage(aired, RectF(0, 0, 1920, 1080));
  ASSERT_FALSE(pixels.isNull());
  // The card hangs centred below the top edge; its name is drawn in white.
  int lit = 0;
  for (int y = 60; y < 220; y += 2)
    for (int x = 560; x < 1360; x += 2) lit += qGray(pixels.pixel(x, y)) > 200;
  EXPECT_GT(lit, 30);
  int corner = 0;  // nothing else is drawn
  for (int y = 700; y < 1000; y += 4)
    for (int x = 40; x < 400; x += 4) corner += qGray(pixels.pixel(x, y)) > 20;
  EXPECT_EQ(corner, 0);
}

// What a take logs of the feed: each entry with the kind and detail the
// editor's cards read back, the time its card enters, and the sample chat marked.
TEST(ChatTakeState, EntriesKeepTheirKindDetailEntryTimeAndDemoMark) {
  ChatFeed feed;
  ChatMessage paid = line(QStringLiteral("p"), ChatMessage::SuperChat{QStringLiteral("₺50,00")});
  paid.platform = Platform::youtube;
  paid.mod = true;
  feed.push(false, line(QStringLiteral("a")), false);
  feed.push(false, paid, false);
  feed.push(true, line(QStringLiteral("d")), true);

  const TakeFeeds::ChatState state = chatTakeState(feed);
  EXPECT_EQ(state.version, feed.version());
  const ChatFeed::Snapshot snapshot = feed.snapshot();
  ASSERT_EQ(state.entries.size(), 3u);
  struct Expected {
    const char* id;
    const char* platform;
    const char* kind;
    std::optional<QString> detail;
    std::optional<bool> mod, demo;
  };
  const Expected expected[] = {{"a", "kick", "chat", std::nullopt, std::nullopt, std::nullopt},
                               {"p", "youtube", "superChat", QStringLiteral("₺50,00"), true, std::nullopt},
                               {"d", "kick", "chat", std::nullopt, std::nullopt, true}};
  for (size_t i = 0; i < 3; ++i) {
    const TakeFormat::Chat& c = state.entries[i];
    const Expected& e = expected[i];
    // In feed order, whatever order the entries enter in.
    EXPECT_EQ(c.id, snapshot.entries[qsizetype(i)].msg.id);
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.platform, e.platform) << e.id;
    EXPECT_EQ(c.kind, e.kind) << e.id;
    EXPECT_EQ(c.detail, e.detail) << e.id;
    EXPECT_EQ(c.mod, e.mod) << e.id;
    EXPECT_EQ(c.demo, e.demo) << e.id;
    EXPECT_EQ(c.author, "ayse");
    EXPECT_EQ(c.at, snapshot.entries[qsizetype(i)].at) << e.id;
  }
}

}  // namespace
}  // namespace pellavo
