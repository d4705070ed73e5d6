/*
 * Checks rendered chat cards by their pixel size and by the colour of single pixels, without
 * comparing whole pictures. Expected sizes mostly come from the same fonts and measuring function
 * as the text layout, so they follow the machine's font instead of fixed numbers. The font sizes,
 * wrap width and frame lengths written here have to match the renderer's.
 */
#include "chat/overlay/ChatCardRenderer.h"
#include "chat/overlay/OverlayText.h"
#include "chat/overlay/tests/OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>

namespace pellavo {
namespace {

using test::chatLine;

TEST(ChatNameColor, OnlyHashAndSixHexDigitsGiveTheAuthorsColour) {
  struct Case {
    std::optional<QString> color;
    QColor expected;
  };
  const QColor fallback = QColor::fromRgbF(1, 1, 1, 0.78);
  // Red keeps its full channel while the two zero channels are lifted to 0.35; black is lifted in
  // all three, so it stays readable as a dark grey.
  const Case cases[] = {
      {QStringLiteral("#ff0000"), QColor::fromRgbF(1, 0.35, 0.35)},
      {QStringLiteral("#000000"), QColor::fromRgbF(0.35, 0.35, 0.35)},
      {QStringLiteral("ff0000"), fallback},
      {QStringLiteral("#f00"), fallback},
      {QStringLiteral("#gg0000"), fallback},
      {QStringLiteral("#"), fallback},
      {std::nullopt, fallback},
  };
  for (const Case& c : cases) {
    ChatMessage m = chatLine("a", "ayse", "hi");
    m.color = c.color;
    const QColor got = chatNameColor(m);
    // 0.003 is less than one step of an 8-bit channel (1/255, about 0.0039).
    EXPECT_NEAR(got.redF(), c.expected.redF(), 0.003) << c.color.value_or("none").toStdString();
    EXPECT_NEAR(got.greenF(), c.expected.greenF(), 0.003);
    EXPECT_NEAR(got.alphaF(), c.expected.alphaF(), 0.003);
  }
}

// Width at scale 1 of a name on one line, capped at 620. The pill test also uses it to find where
// the name ends.
double nameWidth(const QString& author) {
  const OverlayText name{author, overlayFont(23, QFont::DemiBold), Qt::white, 1};
  return measureOverlayText(name, 1, 620).width();
}

TEST(ChatCard, WidthIsTheWiderOfNameAndTextPlusTheFixedFrame) {
  const ChatMessage m = chatLine("a", "ayse", "Selamlar herkese");
  const auto card = renderChatCard(m, 1);
  ASSERT_TRUE(card);
  const OverlayText body{m.text, overlayFont(29, QFont::Normal), Qt::white, 1.18};
  const double text = measureOverlayText(body, 4, 620).width();
  // For example, a text 230 wide under a name 60 wide gives 230 + 110 = 340.
  EXPECT_EQ(card->width(), int(std::ceil(std::max(text, nameWidth(m.author)) + 110)));
  // Scale 2 doubles every length (give or take the rounding of text).
  const auto twice = renderChatCard(m, 2);
  ASSERT_TRUE(twice);
  EXPECT_NEAR(twice->width(), 2 * card->width(), 6);
  EXPECT_NEAR(twice->height(), 2 * card->height(), 6);
}

TEST(ChatCard, AuthorNamesAreLaidOutAsPlainText) {
  // Read as markup this would be an image of a local file and nearly no width.
  const QString author = QStringLiteral("<img src=file:///etc/hostname><b>x</b>");
  const auto card = renderChatCard(chatLine("a", author, QString()), 1);
  ASSERT_TRUE(card);
  const double literal = QFontMetricsF(overlayFont(23, QFont::DemiBold)).horizontalAdvance(author);
  // Makes sure the literal name is wide enough to tell the cases apart: a name of nearly no width
  // would leave a card of about 110, far outside the tolerance of 3 below.
  EXPECT_GT(literal, 200);
  EXPECT_NEAR(card->width(), std::ceil(std::min(literal, 620.0) + 110), 3);
}

TEST(ChatCard, EventsGetAnOrangeBorderAndAFollowWithoutTextIsCentred) {
  const auto follow = renderChatCard(chatLine("f", "ayse", QString(), Platform::kick, ChatMessage::Follow{}), 1);
  const auto plain = renderChatCard(chatLine("p", "ayse", QString(), Platform::kick), 1);
  ASSERT_TRUE(follow && plain);
  // Name only: the card is the glyph's height plus padding.
  EXPECT_EQ(follow->height(), 46 + 48);
  // The middle of the top row lies on the border and away from the corners.
  const QColor edge = follow->pixelColor(follow->width() / 2, 0);
  const QColor plainEdge = plain->pixelColor(plain->width() / 2, 0);
  EXPECT_GT(edge.red(), edge.blue() + 20);
  EXPECT_LT(std::abs(plainEdge.red() - plainEdge.blue()), 6);
}

TEST(ChatCard, SuperChatAmountGetsAPillAndAnEmptyAmountNone) {
  const auto paid =
      renderChatCard(chatLine("s", "ayse", "tesekkurler", Platform::youtube, ChatMessage::SuperChat{"₺50,00"}), 1);
  const auto empty =
      renderChatCard(chatLine("s", "ayse", "tesekkurler", Platform::youtube, ChatMessage::SuperChat{QString()}), 1);
  ASSERT_TRUE(paid && empty);
  // The sample sits 4 pixels past the pill's left edge: 86 to the name, the name's width, then a
  // gap of 10. A name 60 wide puts it at 160.
  const double pillX = 86 + nameWidth(QStringLiteral("ayse")) + 10 + 4;
  // Name line centre: 24 below the top plus half the name's height.
  const int y = 24 + 14;
  const QColor pill = paid->pixelColor(int(pillX), y);
  EXPECT_GT(pill.red(), 200);
  EXPECT_LT(pill.blue(), 120);
  // The same spot without a pill shows the dark card, so an empty amount must not leave an empty
  // pill behind.
  EXPECT_LT(empty->pixelColor(int(pillX), y).red(), 120);
}

TEST(ChatCard, LongTextIsCutAfterFourLines) {
  QString eight;
  // 480 characters without a line break, so wrapping alone makes the lines.
  for (int i = 0; i < 8; ++i) eight += QStringLiteral("satir satir satir satir satir satir satir satir satir satir ");
  const auto card = renderChatCard(chatLine("l", "ayse", eight), 1);
  ASSERT_TRUE(card);
  const QFontMetricsF metrics(overlayFont(29, QFont::Normal));
  // The same cap as in measureOverlayText: four lines of 1.2 times the font's height, plus 2.
  const double four = 4 * 1.2 * (metrics.ascent() + metrics.descent() + metrics.leading()) + 2;
  EXPECT_LE(card->height(), int(std::ceil(28 + 7 + four + 48)) + 1);
  // The widest card possible: the 620 wrap width plus the fixed 110.
  EXPECT_LE(card->width(), 730);
}

}  // namespace
}  // namespace pellavo
