// Burned-in captions: which phrase shows when, how it pops in, which words
// are lit and how words are cased.

#include "shorts/captions/ShortCaptions.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using Style = EditorEdit::CaptionStyle;

SilenceCut::Span word(double start, double end, const char* text) {
  return SilenceCut::Span{start, end, QString::fromUtf8(text), std::nullopt, std::nullopt};
}

// Pixels whose colour is near `colour`, and pixels that are not transparent.
struct Count {
  int near = 0;
  int drawn = 0;
};
Count count(const QImage& image, QColor colour) {
  Count c;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = QColor::fromRgba(image.pixel(x, y));
      if (p.alpha() > 0) ++c.drawn;
      if (p.alpha() > 250 && std::abs(p.red() - colour.red()) < 12 && std::abs(p.green() - colour.green()) < 12 &&
          std::abs(p.blue() - colour.blue()) < 12)
        ++c.near;
    }
  return c;
}

TEST(ShortCaptions, APhraseShowsFromJustBeforeItsStartUntilShortlyAfterItsEnd) {
  // Three words fill the first phrase; the second starts 0.1 s after the
  // first ends, before the first's 0.3 s of lingering is over.
  ShortCaptions captions({word(1.0, 1.3, "bir"), word(1.35, 1.7, "iki"), word(1.8, 2.2, "üç"), word(2.3, 2.6, "dört")},
                         std::nullopt, Style{});
  ASSERT_EQ(captions.phrases().size(), 2u);
  struct Case {
    double t;
    bool shown;
  };
  const Case cases[] = {{0.97, false}, {0.985, true}, {1.5, true}, {2.25, true}, {2.6 + 0.3, true}, {2.6 + 0.31, false}};
  for (const Case& c : cases) EXPECT_EQ(captions.drawImage(c.t, 540, 960).has_value(), c.shown) << c.t;
  ShortCaptions none({}, std::nullopt, Style{});
  EXPECT_FALSE(none.drawImage(1.0, 540, 960));
  EXPECT_FALSE(captions.drawImage(1.5, std::nan(""), 960));
}

TEST(ShortCaptions, TheSpokenWordIsLitAndANewPhrasePopsIn) {
  Style style;
  style.accent = Style::Accent::cyan;
  ShortCaptions captions({word(1.0, 1.4, "merhaba"), word(1.45, 1.9, "dünya")}, std::nullopt, style);
  const QColor cyan = captionAccent(Style::Accent::cyan);
  const auto first = captions.drawImage(1.2, 540, 960), second = captions.drawImage(1.6, 540, 960);
  ASSERT_TRUE(first && second);
  const Count a = count(*first, cyan), b = count(*second, cyan);
  EXPECT_GT(a.near, 100);
  EXPECT_GT(b.near, 100);
  EXPECT_GT(count(*first, Qt::white).near, 100) << "the other word is white";
  EXPECT_NE(a.near, b.near) << "the lit word moves on";
  // The words stand apart: the lit first word ends left of where the white second one begins.
  int litRight = -1, whiteLeft = first->width();
  for (int y = 0; y < first->height(); ++y)
    for (int x = 0; x < first->width(); ++x) {
      const QColor p = QColor::fromRgba(first->pixel(x, y));
      if (p.alpha() < 250) continue;
      if (std::abs(p.red() - cyan.red()) < 12 && std::abs(p.green() - cyan.green()) < 12 && std::abs(p.blue() - cyan.blue()) < 12)
        litRight = std::max(litRight, x);
      if (p.red() > 245 && p.green() > 245 && p.blue() > 245) whiteLeft = std::min(whiteLeft, x);
    }
  EXPECT_LT(litRight, whiteLeft);
  // Drawn over the lower part of the picture, about the style's line.
  const QImage& image = *first;
  int top = image.height(), bottom = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_LT(top, 0.65 * 960);
  EXPECT_GT(bottom, 0.65 * 960);
  // Pop-in: transparent at the very start, whole from 0.11 s on.
  EXPECT_EQ(count(*captions.drawImage(1.0, 540, 960), cyan).drawn, 0);
  EXPECT_EQ(count(*captions.drawImage(1.11, 540, 960), cyan).drawn, a.drawn);
}

TEST(ShortCaptions, EmphasisLightsOneWordInPhrasesAtLeastThreeSecondsApart) {
  Style style;
  style.emphasis = {"HARİKA!", "...", "Süper"};
  ShortCaptions captions({word(0, 0.3, "bu"), word(0.35, 0.7, "harika"), word(1.5, 1.8, "çok"), word(1.85, 2.2, "süper"),
                          word(4.0, 4.3, "yine"), word(4.35, 4.7, "süper")},
                         std::nullopt, style);
  ASSERT_EQ(captions.phrases().size(), 3u);
  // The second phrase starts 1.5 s after the first emphasised one: left plain.
  EXPECT_EQ(captions.emphasized(), (std::map<size_t, size_t>{{0, 1}, {2, 1}}));
}

TEST(ShortCaptions, WordsAreUpperCasedInTheCaptionLanguageUnlessKept) {
  Style style;
  style.keepCase = {"iPhone"};
  ShortCaptions turkish({}, std::nullopt, style), english({}, QString("en-US"), style);
  struct Case {
    const char* text;
    const char* turkish;
    const char* english;
  };
  const Case cases[] = {
      {"istanbul", "İSTANBUL", "ISTANBUL"},
      {"ılık", "ILIK", "ILIK"},
      {"iphone,", "iphone,", "iphone,"},
      {"iPhone", "iPhone", "iPhone"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(turkish.shownWord(QString::fromUtf8(c.text)), QString::fromUtf8(c.turkish)) << c.text;
    EXPECT_EQ(english.shownWord(QString::fromUtf8(c.text)), QString::fromUtf8(c.english)) << c.text;
  }
  style.upper = false;
  EXPECT_EQ(ShortCaptions({}, std::nullopt, style).shownWord("istanbul"), "istanbul");
}

TEST(ShortCaptions, EveryPresetDrawsAndTheCacheIsBounded) {
  for (Style::Preset preset : {Style::Preset::classic, Style::Preset::bold, Style::Preset::clean, Style::Preset::box}) {
    Style style;
    style.preset = preset;
    ShortCaptions captions({word(1.0, 1.4, "merhaba"), word(1.45, 1.9, "dünya")}, std::nullopt, style);
    const auto image = captions.drawImage(1.2, 540, 960);
    ASSERT_TRUE(image) << int(preset);
    EXPECT_GT(count(*image, captionAccent(Style::Accent::yellow)).near, 100) << int(preset);
  }
  ShortCaptions captions({word(1.0, 1.4, "merhaba")}, std::nullopt, Style{});
  (void)captions.drawImage(1.2, 100, 100);
  (void)captions.drawImage(1.3, 100, 100);
  EXPECT_EQ(captions.renders(), 1) << "the same phrase, word and size is drawn once";
  for (int w = 101; w < 101 + 65; ++w) (void)captions.drawImage(1.2, w, 100);
  (void)captions.drawImage(1.2, 100, 100);
  EXPECT_EQ(captions.renders(), 67) << "the 66th picture emptied the cache";
}

// Set SHORT_CAPTIONS_KEEP to a folder to get a caption of every preset over a grey 9:16 picture.
TEST(ShortCaptions, PicturesForLooking) {
  const QString keep = qEnvironmentVariable("SHORT_CAPTIONS_KEEP");
  if (keep.isEmpty()) GTEST_SKIP() << "SHORT_CAPTIONS_KEEP not set";
  const char* names[] = {"classic", "bold", "clean", "box"};
  for (Style::Preset preset : {Style::Preset::classic, Style::Preset::bold, Style::Preset::clean, Style::Preset::box}) {
    Style style;
    style.preset = preset;
    style.emphasis = {"bugün"};
    ShortCaptions captions({word(1.0, 1.3, "bugün"), word(1.35, 1.7, "çok"), word(1.75, 2.1, "şanslıyız")}, std::nullopt,
                           style);
    const auto caption = captions.drawImage(1.5, 540, 960);
    ASSERT_TRUE(caption);
    QImage out(540, 960, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor(90, 100, 110));
    QPainter(&out).drawImage(0, 0, *caption);
    EXPECT_TRUE(out.save(keep + "/" + names[int(preset)] + ".png"));
  }
}

}  // namespace
}  // namespace pellavo
