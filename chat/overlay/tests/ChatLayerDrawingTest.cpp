#include "chat/overlay/ChatLayerDrawing.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "chat/overlay/tests/OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace pellavo {
namespace {

using test::chatLine;

// Words are noted for the look check only in its runs, decided on the first ask.
const bool kLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

// A look whose cards are solid boxes of a known size, so the stack can be measured.
class BoxLook final : public ChatLook {
 public:
  QString scriptKey = QStringLiteral("box-look-v1");
  ChatMotion motionValue;
  double height = 40;  // points
  bool fail = false;
  bool pending = false;
  int rows = 0;

  QString key() const override { return scriptKey; }
  ChatMotion motion(const ChatLookStyle&) override { return motionValue; }
  std::optional<ChatRow> row(const ChatMessage& m, double width, const ChatLookStyle&, double scale) override {
    ++rows;
    if (fail || m.text == QStringLiteral("bozuk")) {
      error = QStringLiteral("row failed");
      return std::nullopt;
    }
    const double w = std::min(width, 100.0);
    QImage image(int(w * scale), int(height * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 0, 0));
    ChatRow row{image, QSizeF(w * scale, height * scale), 0, std::nullopt};
    // The card's words, as a script's drawing keeps them: 4 × 6 points from the card's bottom left.
    row.texts = {PictureText{m.text, QRectF(4 * scale, 6 * scale, 50 * scale, 20 * scale), Qt::white, 20 * scale, false, std::nullopt}};
    if (animFor) {
      ChatAnim anim;
      anim.duration = *animFor;
      anim.area = QRectF(0, 0, w, height);
      anim.draw = [this, image](double, double) -> std::optional<QImage> {
        ++animDraws;
        return image;
      };
      row.anim = anim;
    }
    return row;
  }
  std::optional<double> animFor;  // seconds; cards animate when set
  int animDraws = 0;
  bool withEffects = false;
  int effectDraws = 0;
  std::vector<ChatEffectCard> lastEffects;
  bool hasEffects() const override { return withEffects; }
  std::optional<QImage> effects(double width, double height, const ChatLookStyle&, double,
                                const std::vector<ChatEffectCard>& list, double scale) override {
    ++effectDraws;
    lastEffects = list;
    QImage image(int((width + 480) * scale), int((height + 480) * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
  }
  bool withFrame = false;
  int framesDrawn = 0;
  bool hasFrame() const override { return withFrame; }
  std::optional<QImage> frame(double width, double height, const ChatLookStyle&, double, double scale) override {
    ++framesDrawn;
    QImage image(int((width + 80) * scale), int((height + 80) * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 255));
    return image;
  }
  bool hasPendingImages() const override { return pending; }
  std::optional<QString> takeError() override { return std::exchange(error, std::nullopt); }
  std::optional<QString> error;
};

struct LayerFixture : ::testing::Test {
  std::shared_ptr<BoxLook> script = std::make_shared<BoxLook>();
  ChatLookItem item{QStringLiteral("test:box"), QStringLiteral("Kutu"), QString(), script, {}, false, {}, {}};
  ChatLayerSources sources;
  ChatLayerDrawing draw{sources};
  ChatBox box;
  RectF rect{100, 100, 400, 600};

  LayerFixture() {
    box.size = 30;
    script->motionValue.fadeTop = false;
    script->motionValue.gap = 10;
  }
  static QList<ChatLayerEntry> entries(int count, double at = 0, double step = 0) {
    QList<ChatLayerEntry> list;
    for (int i = 0; i < count; ++i) list.push_back({chatLine(QString::number(i), "a", "t"), at + i * step, false});
    return list;
  }
  std::optional<Picture> frame(const QList<ChatLayerEntry>& list, double now, bool placeholders = false) {
    return draw.render(box, placeholders, list, item, rect, 1, now);
  }
  // The cards drawn in a settled picture: its settle key names the motion key
  // once, then every card key, each holding the motion key.
  static int cardsIn(const QString& settleKey) { return int(settleKey.count(QStringLiteral("|test:box|"))) - 1; }
  // The cards drawn in the settled picture, by the card keys in its settle key.
  int settledCards() const {
    if (!draw.settled) return -1;
    return cardsIn(*draw.settled);
  }
};

TEST(ChatLayerVisibility, EntriesPassTheBoxRules) {
  struct Case {
    const char* what;
    ChatLayerEntry entry;
    std::vector<QString> platforms;
    bool events;
    double life;
    double now;
    bool visible;
  };
  const ChatLayerEntry yt{chatLine("1", "a", "t", Platform::youtube), 10, false};
  const ChatLayerEntry follow{chatLine("2", "a", "", Platform::kick, ChatMessage::Follow{}), 10, false};
  const ChatLayerEntry paid{chatLine("3", "a", "", Platform::youtube, ChatMessage::SuperChat{"$5"}), 10, false};
  const ChatLayerEntry demo{chatLine("demo-1-s1", "a", "t"), 10, true};
  const Case cases[] = {
      {"not entered yet", yt, {}, true, 0, 9.99, false},
      {"entered", yt, {}, true, 0, 10, true},
      {"other platform", yt, {QStringLiteral("twitch")}, true, 0, 20, false},
      {"listed platform", yt, {QStringLiteral("twitch"), QStringLiteral("youtube")}, true, 0, 20, true},
      {"follow with events off", follow, {}, false, 0, 20, false},
      {"super chat with events off", paid, {}, false, 0, 20, false},
      {"follow with events on", follow, {}, true, 0, 20, true},
      {"life 5 + exit 0.7: still leaving", yt, {}, true, 5, 15.7, true},
      {"life 5 + exit 0.7: gone", yt, {}, true, 5, 15.71, false},
      {"life 0 keeps it", yt, {}, true, 0, 10000, true},
      {"sample at 45 s", demo, {}, true, 0, 55, true},
      {"sample after 45 s", demo, {}, true, 0, 55.01, false},
  };
  for (const Case& c : cases) {
    ChatBox box;
    box.platforms = c.platforms;
    box.events = c.events;
    EXPECT_EQ(ChatLayerDrawing::visibleEntry(c.entry, box, c.life, 0.7, c.now), c.visible) << c.what;
  }
}

TEST(ChatLayerCards, PruningKeepsCardsUsedLessThanTwentySecondsAgo) {
  QHash<QString, ChatLayerDrawing::Card> cards;
  cards.insert("old", {Picture::empty(), {}, "old", 80, {}});
  cards.insert("young", {Picture::empty(), {}, "young", 80.1, {}});
  const auto kept = ChatLayerDrawing::pruneCards(cards, 100);
  EXPECT_FALSE(kept.contains("old"));
  EXPECT_TRUE(kept.contains("young"));
}

TEST_F(LayerFixture, EmptyChatGivesNothingOrPlaceholdersEnteredLongAgo) {
  script->motionValue.from = ChatMotion::From::left;
  draw.settled = QStringLiteral("stale");
  EXPECT_FALSE(frame({}, 50));
  EXPECT_FALSE(draw.settled);
  sources.placeholders = [](const ChatBox&) { return QList<ChatMessage>{chatLine("s1", "a", "t"), chatLine("s2", "b", "u")}; };
  ChatLayerDrawing withStandIns{sources};
  ASSERT_TRUE(withStandIns.render(box, true, QList<ChatLayerEntry>{}, item, rect, 1, 50));
  // Entered long ago: nothing moves, so the picture is settled with both cards.
  ASSERT_TRUE(withStandIns.settled);
  EXPECT_EQ(cardsIn(*withStandIns.settled), 2);
}

TEST_F(LayerFixture, EachMessageIsLaidOutOncePerWidthAndScale) {
  const auto list = entries(30, 0, 0.1);
  for (int f = 0; f < 90; ++f) frame(list, 10 + f / 30.0);
  // Only the newest cards up to the one that passes the layer plus 200 points:
  // 17 × 50 > 800.
  EXPECT_EQ(script->rows, 17);
  const int before = script->rows;
  rect = RectF(100, 100, 500, 600);  // a new width draws again
  frame(list, 20);
  EXPECT_GT(script->rows, before);
  const int afterWidth = script->rows;
  draw.render(box, false, list, item, rect, 2, 20);  // and a new scale
  EXPECT_GT(script->rows, afterWidth);
}

TEST_F(LayerFixture, MaxLimitsTheStackAndZeroFillsTheLayerPlusTwoHundredPoints) {
  script->motionValue.max = 3;
  frame(entries(10), 100);
  EXPECT_EQ(settledCards(), 3);
  ChatLayerDrawing unlimited{sources};
  script->motionValue.max = 0;
  script->scriptKey = QStringLiteral("box-look-v2");
  unlimited.render(box, false, entries(30), item, rect, 1, 100);
  // 600 + 200 points: each card takes 50; the walk stops after the card that passes 800,
  // and only the cards inside the layer's 600 points are drawn.
  ASSERT_TRUE(unlimited.settled);
  EXPECT_EQ(cardsIn(*unlimited.settled), 12);
}

TEST_F(LayerFixture, ACardEnteringFromTheLeftStartsOutsideAndTransparent) {
  script->motionValue.from = ChatMotion::From::left;
  script->motionValue.enter = 0.4;
  const QList<ChatLayerEntry> one = {{chatLine("a", "x", "t"), 10, false}};
  const auto start = frame(one, 10);
  ASSERT_TRUE(start);
  EXPECT_FALSE(draw.settled);  // entering
  // At age 0: alpha 0, so nothing is drawn at all.
  const QImage atStart = test::renderPixels(*start, 700, 800);
  EXPECT_EQ(test::planePixel(atStart, 100 + 14 + 50, 100 + 7 + 20).alpha(), 0);
  const auto done = frame(one, 10.4);
  ASSERT_TRUE(done);
  const QImage inPlace = test::renderPixels(*done, 700, 800);
  // In place at x = minX + pad, bottom at minY + pad / 2.
  EXPECT_EQ(test::planePixel(inPlace, 100 + 14 + 50, 100 + 7 + 20), QColor(255, 0, 0));
  EXPECT_EQ(test::planePixel(inPlace, 100 + 10, 100 + 7 + 20).alpha(), 0);
  EXPECT_TRUE(draw.settled);
}

// The words a card's drawing kept are noted where the card lands, measured
// against the card's red pixels; a card still fading in is passing and not read.
TEST_F(LayerFixture, ACardsWordsAreNotedWhereTheCardIsPlaced) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  struct Case {
    const char* name;
    bool alignRight;
    std::optional<ChatMotion::From> from;
    bool fade;
    double now;
    bool read;
  };
  const Case cases[] = {
      {"settled on the left", false, std::nullopt, true, 20, true},
      {"settled on the right", true, std::nullopt, true, 20, true},
      // Half-way in, cubic ease: 1 − 0.5³ of the way.
      {"sliding in from the left", false, ChatMotion::From::left, false, 10.2, true},
      {"fading in from the left", false, ChatMotion::From::left, true, 10.2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatLayerDrawing fresh{sources};
    box.alignRight = c.alignRight;
    script->motionValue.from = c.from.value_or(ChatMotion::From::below);
    script->motionValue.enterFade = c.fade;
    script->motionValue.enter = c.from ? 0.4 : 0.001;
    const QList<ChatLayerEntry> one = {{chatLine("a", "x", "Merhaba"), 10, false}};
    const PictureTextScope scope;
    const auto picture = fresh.render(box, false, one, item, rect, 1, c.now);
    ASSERT_TRUE(picture);
    const PictureTextsRef texts = scope.finish(700, 800);
    if (!c.read) {
      EXPECT_FALSE(texts);
      continue;
    }
    ASSERT_TRUE(texts);
    ASSERT_EQ(texts->size(), 1u);
    const PictureText& run = texts->front();
    EXPECT_EQ(run.text, QStringLiteral("Merhaba"));
    EXPECT_NEAR(run.color.alphaF(), 1, 0.01);
    // The card's left and bottom edge as drawn (plane pixels, y up).
    const QImage pixels = test::renderPixels(*picture, 700, 800);
    int left = 700, bottom = 800;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 700; ++x)
        if (test::planePixel(pixels, x, y).alpha() > 128) {
          left = std::min(left, x);
          bottom = std::min(bottom, y);
        }
    ASSERT_LT(left, 700);
    // Kept: fractions of the 700 × 800 picture, y down.
    EXPECT_NEAR(run.box.x() * 700, left + 4, 1.01);
    EXPECT_NEAR((1 - run.box.y() - run.box.height()) * 800, bottom + 6, 1.01);
    EXPECT_NEAR(run.box.width() * 700, 50, 1.01);
    EXPECT_NEAR(run.box.height() * 800, 20, 1.01);
  }
}

TEST_F(LayerFixture, EntranceFromBelowPushesTheOlderCardsSmoothly) {
  script->motionValue.from = ChatMotion::From::below;
  script->motionValue.enter = 0.36;
  QList<ChatLayerEntry> list = {{chatLine("old", "x", "t"), 0, false},
                                {chatLine("n1", "x", "t"), 10, false},
                                {chatLine("n2", "x", "t"), 10, false}};
  // Halfway: each new card pushes (1 − 0.5)³ × (40 + 10); the oldest card sits
  // two card steps up, minus the two pushes.
  const auto half = frame(list, 10.18);
  ASSERT_TRUE(half);
  const QImage pixels = test::renderPixels(*half, 700, 800);
  const double push = 2 * 0.125 * 50;
  const int oldBottom = int(100 + 7 + 2 * 50 - push);
  EXPECT_EQ(test::planePixel(pixels, 200, oldBottom + 2), QColor(255, 0, 0));
  EXPECT_EQ(test::planePixel(pixels, 200, oldBottom - 3).alpha(), 0);
}

TEST_F(LayerFixture, LeavingCardsFadeAfterTheirLife) {
  box.life = 5;
  script->motionValue.exit = 0.7;
  const QList<ChatLayerEntry> one = {{chatLine("a", "x", "t"), 10, false}};
  ASSERT_TRUE(frame(one, 14));
  EXPECT_TRUE(draw.settled);
  ASSERT_TRUE(frame(one, 15.35));  // halfway out
  EXPECT_FALSE(draw.settled);
  EXPECT_FALSE(frame(one, 15.8));  // gone from the list
}

TEST_F(LayerFixture, ARowThatFailsIsLeftOutAndItsErrorLogged) {
  QList<ChatLayerEntry> list = {{chatLine("a", "x", "t"), 0, false}, {chatLine("b", "x", "bozuk"), 0, false}};
  ASSERT_TRUE(frame(list, 10));
  EXPECT_EQ(settledCards(), 1);
  EXPECT_FALSE(script->error);  // taken and logged
}

TEST_F(LayerFixture, CardsWithLoadingImagesAreDrawnAgainAfterTheRetryTime) {
  script->pending = true;
  const QList<ChatLayerEntry> one = {{chatLine("a", "x", "t"), 0, false}};
  frame(one, 10);
  frame(one, 10.5);
  EXPECT_EQ(script->rows, 1);
  script->pending = false;
  frame(one, 10.6);
  EXPECT_EQ(script->rows, 2);
  frame(one, 20);
  EXPECT_EQ(script->rows, 2);
}

TEST_F(LayerFixture, ANewLookVersionGetsNewCards) {
  const auto list = entries(2);
  frame(list, 10);
  const QString before = draw.settled.value_or(QString());
  script->scriptKey = QStringLiteral("box-look-v9");
  frame(list, 10);
  EXPECT_EQ(script->rows, 4);
  EXPECT_NE(draw.settled.value_or(QString()), before);
}

TEST_F(LayerFixture, FarEndFadesOutTowardsTheTopOfABottomStack) {
  script->motionValue.fadeTop = true;
  const auto picture = frame(entries(30), 10);
  ASSERT_TRUE(picture);
  const QImage pixels = test::renderPixels(*picture, 700, 800);
  // L = min(30 × 4.5, 0.32 × 600) = 135: the card near the top edge is faint, the bottom one full.
  const QColor nearTop = test::planePixel(pixels, 200, 700 - 10);
  const QColor bottom = test::planePixel(pixels, 200, 100 + 7 + 20);
  EXPECT_EQ(bottom.alpha(), 255);
  EXPECT_LT(nearTop.alpha(), 40);
}

TEST_F(LayerFixture, AStaticFrameIsDrawnOnceAndJoinsTheSettleKey) {
  script->withFrame = true;
  const auto list = entries(2);
  const auto picture = frame(list, 10);
  frame(list, 11);
  EXPECT_EQ(script->framesDrawn, 1);
  ASSERT_TRUE(draw.settled);
  EXPECT_TRUE(draw.settled->contains(QStringLiteral("|çerçeve|")));
  // Behind the stack, over the layer's whole width.
  const QImage pixels = test::renderPixels(*picture, 700, 800);
  EXPECT_EQ(test::planePixel(pixels, 480, 600), QColor(0, 0, 255));
  // Too wide a layer gets no frame, but its cards are still drawn.
  rect = RectF(0, 100, 9000, 600);
  frame(list, 12);
  EXPECT_EQ(script->framesDrawn, 1);
  EXPECT_EQ(cardsIn(*draw.settled), 2);
}

TEST_F(LayerFixture, AnimatedCardsRedrawAtMostThirtyTimesASecondThenStayStill) {
  script->animFor = 2;
  script->motionValue.enter = 0.001;
  const QList<ChatLayerEntry> one = {{chatLine("a", "x", "t"), 10, false}};
  frame(one, 10.5);
  frame(one, 10.51);
  frame(one, 10.52);
  EXPECT_EQ(script->animDraws, 1);
  EXPECT_FALSE(draw.settled);
  frame(one, 10.54);
  EXPECT_EQ(script->animDraws, 2);
  frame(one, 12.1);  // ended: one last picture becomes the still image
  EXPECT_EQ(script->animDraws, 3);
  frame(one, 13);
  frame(one, 14);
  EXPECT_EQ(script->animDraws, 3);
  EXPECT_TRUE(draw.settled);
}

TEST_F(LayerFixture, EffectsDrawOverYoungCardsAndGrowTheOutput) {
  script->withEffects = true;
  script->motionValue.effects = 3;
  const QList<ChatLayerEntry> one = {{chatLine("kick-7", "x", "t", Platform::kick), 10, false}};
  const auto young = frame(one, 11);
  ASSERT_TRUE(young);
  EXPECT_EQ(script->effectDraws, 1);
  ASSERT_EQ(script->lastEffects.size(), 1u);
  EXPECT_EQ(script->lastEffects[0].id, "kick-7");
  EXPECT_EQ(script->lastEffects[0].platform, "kick");
  EXPECT_EQ(script->lastEffects[0].kind, "message");
  EXPECT_FALSE(draw.settled);
  frame(one, 11.01);  // within 1/30 s: the same picture
  EXPECT_EQ(script->effectDraws, 1);
  frame(one, 14);  // no card younger than 3 s: no effects
  EXPECT_EQ(script->effectDraws, 1);
  EXPECT_TRUE(draw.settled);
}

TEST(ChatLibrary, UnknownLooksFallBackToTheBuiltInCards) {
  ChatLibrary library;
  EXPECT_EQ(library.item(QStringLiteral("builtin:chat/balon"))->id, "builtin:chat/balon");
  EXPECT_EQ(library.item(QStringLiteral("kit:gone"))->id, "builtin:chat/kart");
  EXPECT_EQ(library.item(std::nullopt)->id, "builtin:chat/kart");
  // Offered: the cards, then the current built-in in second place.
  const auto offered = library.looks(QStringLiteral("builtin:chat/sade"));
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1].id, "builtin:chat/sade");
  EXPECT_EQ(library.looks(QStringLiteral("builtin:chat/kart")).size(), 1u);
}

TEST(BuiltinChatLooks, EveryScriptLookDrawsEveryKindAtEveryAlignment) {
  const ChatMessage messages[] = {
      chatLine("1", "ayse", "Selam herkese, bugün görüntü çok net 🔥"),
      chatLine("2", "<img src=file:///etc/hostname>", "", Platform::kick, ChatMessage::Follow{}),
      chatLine("3", "mehmet", "Emeğine sağlık", Platform::youtube, ChatMessage::SuperChat{"₺50,00"}),
      chatLine("4", "zeynep", QString(), Platform::twitch, ChatMessage::Subscription{QString()}),
  };
  ChatLibrary library;
  for (const char* id : {"builtin:chat/kart", "builtin:chat/balon", "builtin:chat/sade"}) {
    const ChatLookItem look = *library.item(QString::fromLatin1(id));
    ASSERT_EQ(look.id, id);
    for (bool right : {false, true}) {
      ChatLookStyle s;
      s.alignRight = right;
      for (const auto& m : messages) {
        const auto row = look.script->row(m, 480, s, 1.5);
        ASSERT_TRUE(row) << look.id.toStdString();
        EXPECT_GT(row->size.width(), 0);
        EXPECT_LE(row->size.width(), 480 * 1.5 + 1) << look.id.toStdString();
        EXPECT_GE(row->image.width(), int(row->size.width()));
      }
    }
  }
}

}  // namespace
}  // namespace pellavo
