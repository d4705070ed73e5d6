/*
 * Renders text, clock strings and symbols and judges the result by its pixels or its text. Most
 * tests take a pixel buffer, copy it into an image with imageOf and reduce it with inkOf to the
 * rectangle that holds ink, which is compared with where the layout should have put it. Block
 * images carry a margin around the box, so their rows and columns are offset by that pad. The last
 * test compares a whole picture with a stored one and can also replace it.
 */
#include "engine/text/ClockFormat.h"
#include "engine/text/SymbolImages.h"
#include "engine/text/TextImages.h"

#include "support/Localized.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The QImage constructor only wraps the buffer's memory, so copy() is needed: several callers pass
// a buffer that dies at the end of the statement. The row length is passed because rows may be
// longer than width * 4.
QImage imageOf(const PixelBufferRef& b) {
  return QImage(b->plane(0), b->width(), b->height(), b->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied).copy();
}

// Rows (top first) and columns that hold any pixel with alpha above `level`.
struct Ink {
  // All four stay at -1 when no pixel is above the level, so a test should check one of them
  // before trusting distances.
  int top = -1, bottom = -1, left = -1, right = -1;
  int maxAlpha = 0;
};
// A level of 0 counts any trace of ink. Most tests pass 128, which leaves out the faint edge
// pixels of antialiasing and gives steadier borders.
Ink inkOf(const QImage& image, int level = 0) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(image.pixel(x, y));
      // Updated before the level is applied, so the strongest alpha is known even for an image too
      // faint to have edges.
      ink.maxAlpha = std::max(ink.maxAlpha, a);
      if (a <= level) continue;
      // Rows are visited from the top, so the first hit is the top and the latest is the bottom.
      // Columns start over on every row and need a minimum and a maximum.
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      ink.left = ink.left < 0 ? x : std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

// Opaque white without a shadow, so that all ink in the image belongs to the glyphs.
TextStyle plain(double size = 40) {
  TextStyle s;
  s.size = size;
  s.shadow = false;
  s.color = {1, 1, 1, 1};
  return s;
}

TEST(TextBlock, EmptyTextFillsTheBoxAndPaddingFollowsTheShadow) {
  struct Case {
    bool shadow;
    double scale;
    int pad;
  };
  // The pad grows with the scale: 2 per unit without a shadow and 16 with one, so a shadow at
  // scale 0.5 gives 8.
  for (const Case c : {Case{false, 1, 2}, Case{true, 1, 16}, Case{true, 0.5, 8}, Case{false, 1.5, 3}}) {
    TextStyle style = plain();
    style.shadow = c.shadow;
    const auto bitmap = textBlockImage(QString(), style, 300.4, 100, c.scale);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pad, c.pad);
    // The width is rounded up after the pad is added: 300.4 + 2 * 2 is 304.4 and gives 305 pixels,
    // so no fraction of the box is cut off.
    EXPECT_EQ(bitmap->buffer->width(), int(std::ceil(300.4 + 2 * c.pad)));
    EXPECT_EQ(bitmap->buffer->height(), 100 + 2 * c.pad);
  }
  // Narrower than twice the side inset: laid out at one pixel, not refused.
  EXPECT_TRUE(textBlockImage(QStringLiteral("Pellavo"), plain(), 1, 80, 1));
}

TEST(TextBlock, ATrailingLineFeedKeepsTheHeightOfItsEmptyLine) {
  // Centred vertically, the block with an empty last line sits higher.
  const auto one = textBlockImage(QStringLiteral("HH"), plain(), 400, 300, 1);
  const auto two = textBlockImage(QStringLiteral("HH\n"), plain(), 400, 300, 1);
  const Ink a = inkOf(imageOf(one->buffer), 128);
  const Ink b = inkOf(imageOf(two->buffer), 128);
  ASSERT_GE(a.top, 0);
  // The second block is one line spacing taller. Centring splits that between top and bottom, so
  // the letters rise by half of it, give or take 3 pixels for rounding.
  EXPECT_NEAR(a.bottom - b.bottom, QFontMetricsF(textFont(plain(), 1)).lineSpacing() / 2, 3);
}

TEST(TextBlock, VerticalPlacementAndAlignment) {
  TextStyle style = plain();
  style.vertical = TextStyle::Align::leading;
  const Ink top = inkOf(imageOf(textBlockImage(QStringLiteral("H"), style, 400, 300, 1)->buffer), 128);
  style.vertical = TextStyle::Align::trailing;
  const Ink bottom = inkOf(imageOf(textBlockImage(QStringLiteral("H"), style, 400, 300, 1)->buffer), 128);
  // One render serves two checks, vertical centring and right alignment. Half of the 300 box plus
  // the pad of 2 puts the expected middle at row 152.
  style.vertical = TextStyle::Align::center;
  style.align = TextStyle::Align::trailing;
  const Ink right = inkOf(imageOf(textBlockImage(QStringLiteral("H"), style, 400, 300, 1)->buffer), 128);
  EXPECT_LT(top.top, 40);
  EXPECT_GT(bottom.bottom, 250);
  // Centred on the band from the baseline to the cap top: "H" sits in the middle.
  EXPECT_NEAR((right.top + right.bottom) / 2.0, 150 + 2, 2);
  EXPECT_GT(right.right, 380);
  // This image was made before align was set, so it also shows that the default alignment starts
  // at the left edge.
  EXPECT_LT(top.left, 10);
}

TEST(TextBlock, ShadowFallsBelowAndIsHalfTransparentBlack) {
  TextStyle style = plain(80);
  style.color = {1, 1, 1, 0};  // only the shadow shows
  style.shadow = true;
  const QImage image = imageOf(textBlockImage(QStringLiteral("I"), style, 200, 200, 1)->buffer);
  style.shadow = false;
  style.color = {1, 1, 1, 1};
  const Ink glyph = inkOf(imageOf(textBlockImage(QStringLiteral("I"), style, 200, 200, 1)->buffer), 128);
  // The low level of 2 keeps most of the soft edge of the blur and drops only what is almost
  // invisible.
  const Ink shadow = inkOf(image, 2);
  // At most 0.55 * 255, which is 140 after truncation, plus 1 for rounding. The lower bound of 51
  // makes sure a shadow was drawn at all.
  EXPECT_LE(shadow.maxAlpha, int(0.55 * 255) + 1);
  EXPECT_GT(shadow.maxAlpha, int(0.2 * 255));
  EXPECT_GT(shadow.bottom, glyph.bottom + 3) << "dropped by 3 and blurred";
  EXPECT_EQ(qRed(image.pixel(100, 100)), 0);
}

TEST(TextAttributes, UpperCasingFollowsTheAppLanguage) {
  TextStyle style = plain();
  style.uppercase = true;
  const QString expected = runningLanguage() == QLatin1String("tr") ? QStringLiteral("İSTANBUL ILIK") : QStringLiteral("ISTANBUL ILIK");
  EXPECT_EQ(textAttributes(QStringLiteral("istanbul ılık"), style, 1).text, expected);
  style.uppercase = false;
  EXPECT_EQ(textAttributes(QStringLiteral("istanbul"), style, 1).text, QStringLiteral("istanbul"));
}

TEST(TextLine, IsCentredVerticallyAndStartsAtZero) {
  const TextAttributes a = textAttributes(QStringLiteral("Haber"), plain(40), 1);
  const double w = typographicWidth(a);
  EXPECT_GT(w, 60);
  // The measured width is rounded up with 2 pixels to spare, so the last letter's edge is not cut
  // off.
  const PixelBufferRef line = textLineImage(a, std::ceil(w) + 2, 80);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->height(), 80);
  const Ink ink = inkOf(imageOf(line), 128);
  EXPECT_LT(ink.left, 5);
  // The ink should lie around row 40, the middle of the 80 rows; the tolerance of 8 leaves room
  // for the shape of the letters.
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 40, 8);
}

TEST(ClockFormat, UnicodePatternsInTheGivenLocale) {
  // An afternoon hour with a one-digit minute and second, so that 24-hour and 12-hour patterns
  // differ and missing zeros would show.
  const QDateTime date(QDate(2026, 12, 17), QTime(14, 5, 9));
  struct Case {
    const char* pattern;
    const char* locale;
    const char* text;
  };
  // Letters in single quotes are literal text, so 'Saat' HH gives "Saat 14". The same date pattern
  // appears under two locales to show that the names follow the locale and the order follows the
  // pattern.
  const Case cases[] = {
      {"HH:mm", "tr_TR", "14:05"},
      {"HH:mm:ss", "en_US", "14:05:09"},
      {"h:mm a", "en_US", "2:05 PM"},
      {"d MMMM EEEE", "tr_TR", "17 Aralık Perşembe"},
      {"d MMMM EEEE", "en_US", "17 December Thursday"},
      {"'Saat' HH", "tr_TR", "Saat 14"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatClock(QString::fromUtf8(c.pattern), date, QString::fromLatin1(c.locale)), QString::fromUtf8(c.text))
        << c.pattern;
  }
}

TEST(Symbols, EveryNameResolvesToAShippedFile) {
  for (const char* name : {"checkmark", "chevron.right", "chevron.up.chevron.down", "magnifyingglass",
                           "xmark.circle.fill", "exclamationmark.triangle.fill", "square.and.arrow.down",
                           "video.slash.fill", "macwindow"}) {
    // Finding a path and finding the file are checked apart, since a name can map to a path where
    // nothing was installed.
    const auto file = symbolFile(QString::fromLatin1(name));
    ASSERT_TRUE(file) << name;
    EXPECT_TRUE(QFileInfo::exists(*file)) << file->toStdString();
  }
  EXPECT_FALSE(symbolFile(QStringLiteral("no.such.symbol")));
  const auto image = symbolBitmap(QStringLiteral("checkmark"), 32, QColor(255, 0, 0));
  ASSERT_TRUE(image);
  const Ink ink = inkOf(*image, 200);
  // Without this check a blank image would pass the loop below, which looks only at nearly opaque
  // pixels.
  EXPECT_GE(ink.top, 0);
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x)
      if (qAlpha(image->pixel(x, y)) > 200) { EXPECT_EQ(qGreen(image->pixel(x, y)), 0); }
  EXPECT_FALSE(symbolBitmap(QStringLiteral("no.such.symbol"), 32, Qt::white));
}

// Our own output is the reference: a change in layout or glyph drawing shows
// here and is looked at before the golden is replaced (PELLAVO_UPDATE_GOLDEN=1).
TEST(TextBlock, GoldenTurkishLine) {
  TextStyle style;
  style.size = 64;
  style.weight = TextStyle::Weight::semibold;
  style.color = {1, 1, 1, 1};
  style.shadow = true;
  const auto bitmap = textBlockImage(QStringLiteral("Pellavo ğüşiöç İ"), style, 640, 120, 1);
  ASSERT_TRUE(bitmap);
  // The text is painted over an opaque colour, so comparing red, green and blue also catches
  // differences in transparency.
  QImage image(bitmap->buffer->width(), bitmap->buffer->height(), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(40, 60, 110));
  {
    // The painter lives in its own block so that it has finished before the image is saved and
    // read.
    QPainter p(&image);
    p.drawImage(0, 0, imageOf(bitmap->buffer));
  }
  const QString golden = QDir(QStringLiteral(PELLAVO_TEXT_GOLDEN)).filePath(QStringLiteral("text-64.png"));
  // Saved before anything is compared, so a failing run leaves its picture behind to look at.
  image.save(QDir::temp().filePath(QStringLiteral("pellavo-text-64.png")));
  // The golden is written before it is read back, so an updating run compares the picture with
  // itself.
  if (qEnvironmentVariableIsSet("PELLAVO_UPDATE_GOLDEN")) image.save(golden);
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
  // Has to stop the test on a mismatch, because the loop reads both images at the same
  // coordinates.
  ASSERT_EQ(expected.size(), image.size());
  int64_t total = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb a = image.pixel(x, y), b = expected.pixel(x, y);
      total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  }
  // The mean difference per colour channel, out of 255. For the 672 by 152 image (640 + 32 by 120
  // + 32) the sum has to stay below 459,648.
  EXPECT_LT(double(total) / (3.0 * image.width() * image.height()), 1.5);
}

}  // namespace
}  // namespace pellavo
