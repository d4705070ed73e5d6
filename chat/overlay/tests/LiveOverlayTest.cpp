#include "chat/overlay/LiveOverlay.h"
#include "chat/overlay/tests/OverlayTestSupport.h"
#include "kits/overlays/alerts/AlertItem.h"
#include "platform/MediaClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pellavo {
namespace {

using test::chatLine;

// Words are noted for the look check only in its runs, decided on the first ask.
const bool kCardLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

struct Recorded {
  QString kind;
  std::optional<QString> id;
  double time;
};

struct OverlayFixture : ::testing::Test {
  FakeMediaClock clock{100};
  LiveOverlay overlay;
  std::vector<Recorded> records;
  OverlayFixture() {
    overlay.setOnRecord([this](const QString& kind, const std::optional<ChatMessage>& m, double t) {
      records.push_back({kind, m ? std::optional(m->id) : std::nullopt, t});
    });
  }
};

TEST_F(OverlayFixture, AlertQueueHoldsThirtyAndDropsTheRest) {
  for (int i = 0; i < 31; ++i) overlay.pushAlert(chatLine(QString::number(i), "a", "", Platform::kick, ChatMessage::Follow{}));
  EXPECT_EQ(overlay.queuedAlerts(), 30);
}

TEST_F(OverlayFixture, FeaturingAndTakingDownRecordsTheirTimes) {
  overlay.pushChat(chatLine("a", "ayse", "bir"));
  clock.advance(2);
  overlay.pushChat(chatLine("b", "mehmet", "iki"));
  clock.advance(1);
  overlay.pushChat(std::nullopt);
  overlay.pushChat(std::nullopt);  // nothing shown: nothing recorded
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].kind, "chat");
  EXPECT_EQ(records[0].id, "a");
  EXPECT_DOUBLE_EQ(records[0].time, 100);
  EXPECT_EQ(records[1].id, "b");
  EXPECT_DOUBLE_EQ(records[1].time, 102 + LiveOverlay::kEnterWait);
  EXPECT_EQ(records[2].kind, "chatOff");
  EXPECT_FALSE(records[2].id);
}

TEST_F(OverlayFixture, ANewCardWaitsForTheLeavingOneAndTheLeavingOneGoes) {
  overlay.pushChat(chatLine("a", "ayse", "bir"));
  clock.advance(1);
  overlay.pushChat(chatLine("b", "mehmet", "iki"));
  auto state = overlay.advance(101);
  ASSERT_TRUE(state.leaving && state.shown);
  EXPECT_EQ(state.leaving->msg.id, "a");
  EXPECT_DOUBLE_EQ(state.shown->since, 101 + LiveOverlay::kEnterWait);
  state = overlay.advance(101 + LiveOverlay::kLeave + 0.01);
  EXPECT_FALSE(state.leaving);
}

TEST_F(OverlayFixture, AnAlertWithoutALookHoldsItsSlotThenTheNextStarts) {
  overlay.setAlertItem(std::make_shared<const AlertItem>());  // a look without a script gives no plan
  std::vector<QString> shown;
  overlay.setOnAlertShown([&](const ChatMessage& m) { shown.push_back(m.id); });
  overlay.pushAlert(chatLine("f1", "a", "", Platform::kick, ChatMessage::Follow{}));
  overlay.pushAlert(chatLine("f2", "b", "", Platform::kick, ChatMessage::Follow{}));
  const Picture base = Picture::color({0.2, 0.2, 0.2, 1}).cropped(RectF(0, 0, 64, 36));
  overlay.composite(base, 64, 36, 200);
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, "alert");
  EXPECT_DOUBLE_EQ(records.back().time, 200 + LiveOverlay::kAlertDelay);
  overlay.composite(base, 64, 36, 200 + LiveOverlay::kAlertDelay + LiveOverlay::kAlertLength - 0.01);
  EXPECT_EQ(shown.size(), 1u);
  overlay.composite(base, 64, 36, 200 + LiveOverlay::kAlertDelay + LiveOverlay::kAlertLength + 0.01);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "f2");
}

TEST_F(OverlayFixture, NothingOnAirReturnsTheVeryPicture) {
  const Picture base = Picture::color({0.2, 0.2, 0.2, 1});
  EXPECT_EQ(overlay.composite(base, 64, 36, 100).id(), base.id());
}

TEST_F(OverlayFixture, TheCardSitsAtItsCornerOnWideAndTallFrames) {
  struct Case {
    int width, height;
    int x, y;  // lower-left corner of the card, from the frame's lower-left
  };
  const Case cases[] = {{1920, 1080, 56, 120}, {1080, 1920, 36, 270}, {3840, 2160, 112, 240}};
  for (const Case& c : cases) {
    LiveOverlay local;
    local.pushChat(chatLine("a", "ayse", "Merhaba"));
    const Picture base = Picture::color({1, 1, 1, 1}).cropped(RectF(0, 0, c.width, c.height));
    const Picture frame = local.composite(base, c.width, c.height, 100 + 1);
    const QImage pixels = test::renderPixels(frame, c.width, c.height);
    // Just inside the card: the dark fill. Just outside to the left and below: the white frame
    // (the shadow darkens it a little below).
    const int s = c.width >= c.height ? c.height / 1080 : c.width / 1080;
    EXPECT_LT(test::planePixel(pixels, c.x + 30 * s, c.y + 4 * s).red(), 120) << c.width;
    EXPECT_GT(test::planePixel(pixels, c.x - 4 * s, c.y + 40 * s).red(), 200) << c.width;
  }
}

// The featured card's author and words are noted where they show, when the
// card is drawn and when it comes from the cache, as strong as drawn.
TEST_F(OverlayFixture, TheCardsWordsAreNotedWhereTheyShow) {
  ASSERT_TRUE(kCardLookCheckOn && pictureTextsKept());
  const int W = 1920, H = 1080;
  LiveOverlay local;
  local.pushChat(chatLine("a", "ayse", "Merhaba, bugün yayın çok güzel"));
  const Picture base = Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, W, H));
  for (double now : {101.0, 101.5}) {  // drawn, then from the cache
    const PictureTextScope scope;
    const Picture frame = local.composite(base, W, H, now);
    const PictureTextsRef texts = scope.finish(W, H);
    ASSERT_TRUE(texts) << now;
    QStringList words;
    std::vector<QRectF> boxes;
    for (const PictureText& t : *texts) {
      words << t.text;
      boxes.push_back(QRectF(t.box.x() * W - 1, t.box.y() * H - 1, t.box.width() * W + 2, t.box.height() * H + 2));
      EXPECT_NEAR(t.color.alphaF(), t.text == QStringLiteral("ayse") ? 0.78 : 0.93, 0.01);
    }
    EXPECT_EQ(words.join(QLatin1Char('|')), QStringLiteral("ayse|Merhaba, bugün yayın çok güzel")) << now;
    // The letters right of the platform's badge are the only light pixels there.
    const QImage pixels = test::renderPixels(frame, W, H);
    int lit = 0, outside = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 56 + 80; x < W; ++x) {
        if (pixels.pixelColor(x, y).red() < 150) continue;
        ++lit;
        if (std::none_of(boxes.begin(), boxes.end(), [&](const QRectF& b) { return b.contains(QPointF(x + 0.5, y + 0.5)); }))
          ++outside;
      }
    EXPECT_GT(lit, 100) << now;
    EXPECT_EQ(outside, 0) << now;
  }
}

TEST_F(OverlayFixture, CardPicturesAreCachedPerMessageAndScaleAndFlushedPastForty) {
  const Picture base = Picture::color({0, 0, 0, 1});
  for (int i = 0; i < 41; ++i) {
    overlay.pushChat(chatLine(QString::number(i), "ayse", "x"));
    overlay.composite(base, 1920, 1080, 101 + i);
  }
  EXPECT_EQ(overlay.cachedCards(), 41);  // the leaving card adds none: it was cached when shown
  overlay.composite(base, 1920, 1080, 200);
  EXPECT_EQ(overlay.cachedCards(), 1);  // emptied, then the shown card drawn again
}

}  // namespace
}  // namespace pellavo
