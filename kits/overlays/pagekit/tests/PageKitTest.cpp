#include "kits/overlays/pagekit/PageKit.h"
#include "kits/overlays/pagekit/PagePics.h"
#include "engine/livedata/testing/DataStandIn.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

using namespace pellavo;

// 650 has to land on DemiBold (600) and 850 on ExtraBold (800), while 250 goes up to Light (300).
// The second argument is true in the first two calls, yet the one whose third argument is also
// true must not be italic.
TEST(PageKit, StylesPickFamiliesAndWeights) {
  using PageKit::Style;
  const QFont roboto = Style::font(650, true, false, false, std::nullopt, 14);
  EXPECT_EQ(roboto.family(), robotoAvailable() ? QStringLiteral("Roboto") : interFamily().value_or(QString()));
  EXPECT_EQ(roboto.weight(), QFont::DemiBold);
  EXPECT_TRUE(roboto.italic());
  const QFont system = Style::font(850, true, true, false, std::nullopt, 14);
  EXPECT_EQ(system.weight(), QFont::ExtraBold);
  EXPECT_FALSE(system.italic());
  const QFont family = Style::font(250, false, false, false, QStringLiteral("DejaVu Sans"), 9.5);
  EXPECT_EQ(family.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(family.weight(), QFont::Light);
  EXPECT_DOUBLE_EQ(family.pointSizeF(), 9.5);
  if (interFamily()) {
    EXPECT_EQ(Style::font(400, true, false, true, std::nullopt, 12).family(), *interFamily());
  }
}

TEST(PageKit, BreakLinesWidthsAndEllipsis) {
  PageKit::Style style;
  style.size = 14;
  const PageKit::AttributedText text = PageKit::attributedText(QStringLiteral("bir iki üç dört beş altı yedi sekiz dokuz on"), style);
  // The first line may be 60 wide and the next 120. The half unit in the checks allows for
  // fractional text widths.
  const std::vector<PageKit::Line> two = PageKit::breakLines(text, 2, 60, 120);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_LE(two[0].width(), 60.5);
  EXPECT_LE(two[1].width(), 120.5);
  EXPECT_TRUE(two[1].text().endsWith(QStringLiteral("…"))) << two[1].text().toStdString();
  // Everything fits: no ellipsis, every word kept.
  const std::vector<PageKit::Line> all = PageKit::breakLines(text, 40, 1000, 1000);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_FALSE(all[0].text().contains(QStringLiteral("…")));
  EXPECT_TRUE(PageKit::breakLines({}, 3, 100, 100).empty());
  // A width below 24 is widened to 24.
  for (const PageKit::Line& line : PageKit::breakLines(text, 40, 5, 5)) EXPECT_LE(line.width(), 24.5);
}

TEST(PageKit, AvatarColourFromTheName) {
  EXPECT_EQ(PageKit::avatarColorIndex(QString()), 1);
  EXPECT_EQ(PageKit::avatarColorIndex(QStringLiteral("  @@ ")), 1);
  EXPECT_EQ(PageKit::avatarColorIndex(QStringLiteral("@ali ")), PageKit::avatarColorIndex(QStringLiteral("ali")));
  // The expected hash starts at 5381, which is why names left empty give 5381 % 10 = 1. For "ali"
  // (97, 108, 105) it runs 177670, 5863218, 193486299, so the index is 9.
  uint32_t h = 5381;
  for (uint c : QStringLiteral("ali").toUcs4()) h = h * 33 + c;
  EXPECT_EQ(PageKit::avatarColorIndex(QStringLiteral("ali")), int(h % 10));
}

TEST(PagePics, ReducedPictureArrivesLater) {
  pellavo::testing::DataStandIn server;
  QImage big(200, 80, QImage::Format_ARGB32);
  big.fill(QColor(10, 200, 30));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  big.save(&buffer, "PNG");
  server.reply("/a.png", {200, png, "image/png"});
  server.reply("/small.png", {200, png, "image/png"});
  const QString address = server.url("/a.png");
  EXPECT_FALSE(PagePics::image(QString(), 16));
  EXPECT_FALSE(PagePics::image(address, 16));  // asks, does not wait
  ASSERT_TRUE(test::waitUntil([&] { return PagePics::image(address, 16).has_value(); }));
  const QImage reduced = *PagePics::image(address, 16);
  // The shorter side goes from 80 to 16, a factor of 0.2, so 200 becomes 40.
  EXPECT_EQ(reduced.size(), QSize(40, 16));
  EXPECT_EQ(reduced.pixelColor(20, 8), QColor(10, 200, 30));
  // Never enlarged.
  const QString other = server.url("/small.png");
  ASSERT_TRUE(test::waitUntil([&] { return PagePics::image(other, 500).has_value(); }));
  EXPECT_EQ(PagePics::image(other, 500)->size(), QSize(200, 80));
  // The repeated calls while polling must share one download.
  EXPECT_EQ(server.count("/a.png"), 1);
}
