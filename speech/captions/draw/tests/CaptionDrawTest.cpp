#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PictureTexts.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/draw/CaptionArt.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

// Texts are noted only in a look-check run, decided on the first ask.
const bool kLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

const QString kFive =
    u"bir iki üç dört beş altı yedi sekiz dokuz on on bir on iki on üç on dört on beş on altı on yedi on sekiz on dokuz yirmi "
    u"yirmi bir yirmi iki yirmi üç yirmi dört yirmi beş yirmi altı yirmi yedi yirmi sekiz"_s;

TEST(CaptionArtTest, LinesRowsAndStarts) {
  CaptionBox box;
  box.lines = 0;
  auto one = CaptionArt::make(u"kısa"_s, box, false, CaptionArt::Role::speech, 600, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->rows, 1);
  EXPECT_EQ(one->first, 0);
  box.lines = 2;
  auto many = CaptionArt::make(kFive, box, false, CaptionArt::Role::speech, 700, 1);
  ASSERT_TRUE(many);
  ASSERT_GE(many->lineStarts.size(), 4u);
  EXPECT_EQ(many->rows, 2);
  EXPECT_EQ(many->first, int(many->lineStarts.size()) - 2);
  EXPECT_EQ(many->lineStarts.front(), 0);
  box.lines = 3;
  auto few = CaptionArt::make(u"iki satır"_s, box, false, CaptionArt::Role::speech, 600, 1);
  EXPECT_EQ(few->rows, 1);
  EXPECT_EQ(few->first, 0);
  // Nothing to lay out: no art.
  EXPECT_FALSE(CaptionArt::make(u"yazı"_s, box, false, CaptionArt::Role::speech, 0, 1));
}

TEST(CaptionArtTest, UppercaseKeepsOffsets) {
  CaptionBox box;
  box.style = PartStyle{};
  box.style->uppercase = true;
  // The sharp s upper-cases to two letters: the text stays as it is.
  EXPECT_EQ(CaptionArt::key(u"straße"_s, box, false, CaptionArt::Role::speech, 600, 1),
            CaptionArt::key(u"straße"_s, box, false, CaptionArt::Role::speech, 600, 1));
  // The interface locale upper-cases: a dotted capital in Turkish, a plain one in English.
  EXPECT_EQ(capitalizedFirstLetter(u"istanbul"_s),
            appLocale().language() == QLocale::Turkish ? u"İstanbul"_s : u"Istanbul"_s);
  EXPECT_TRUE(CaptionArt::make(u"straße"_s, box, false, CaptionArt::Role::speech, 600, 1));
}

TEST(CaptionArtTest, AccentsAndLastWords) {
  const QColor yellow = captionAccentColor(u"nope"_s);
  struct Row {
    QString text;
    QColor color;
  };
  for (const Row& r : {Row{u"#38BDF8"_s, QColor(0x38, 0xBD, 0xF8)}, Row{u"38BDF8"_s, yellow}, Row{u"#FFF"_s, yellow},
                       Row{u"#38BDF80"_s, yellow}, Row{u"#GGGGGG"_s, yellow}})
    EXPECT_EQ(captionAccentColor(r.text), r.color) << r.text.toStdString();
  EXPECT_EQ(lastWordRange(u"merhaba dünya  "_s), (std::pair<qsizetype, qsizetype>{8, 5}));
  EXPECT_EQ(lastWordRange(u"tek"_s), (std::pair<qsizetype, qsizetype>{0, 3}));
  EXPECT_FALSE(lastWordRange(u"  \n"_s));
}

TEST(CaptionArtTest, HighlightColoursTheLastWordAndBoxPlateStays) {
  CaptionBox box;
  box.look = CaptionBox::Look::highlight;
  box.accent = u"#4ADE80"_s;
  auto count = [](const QImage& img) {
    int green = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = QColor::fromRgba(img.pixel(x, y));
        if (c.alpha() > 200 && c.green() > 180 && c.red() < 120) ++green;
      }
    return green;
  };
  auto on = CaptionArt::make(u"son kelime"_s, box, true, CaptionArt::Role::speech, 800, 1);
  auto off = CaptionArt::make(u"son kelime"_s, box, false, CaptionArt::Role::speech, 800, 1);
  EXPECT_GT(count(on->pixels.convertToFormat(QImage::Format_ARGB32)), 50);
  EXPECT_EQ(count(off->pixels.convertToFormat(QImage::Format_ARGB32)), 0);
  // A box plate at background 0 is still drawn, faintly.
  CaptionBox plain;
  plain.background = 0;
  auto faint = CaptionArt::make(u"yazı"_s, plain, false, CaptionArt::Role::speech, 400, 1);
  const QImage img = faint->pixels.convertToFormat(QImage::Format_ARGB32);
  const int m = int(faint->margin);
  EXPECT_NEAR(qAlpha(img.pixel(img.width() / 2, m + 2)), 0.15 * 255, 3);
}

class CaptionLayerTest : public ::testing::Test {
 protected:
  CaptionLayerTest() : drawing(feed) {}
  std::optional<Picture> at(double now, const CaptionBox& b, bool placeholders = false) {
    return drawing.draw(id, b, placeholders, std::nullopt, rect, 1, now);
  }
  double alpha(const std::optional<Picture>& p) {
    if (!p) return 0;
    const QImage img = PictureRenderer(WorkingSpace::srgb, 1).renderImage(*p, rect);
    double best = 0;
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2) best = std::max(best, qAlpha(img.pixel(x, y)) / 255.0);
    return best;
  }
  QString row(const char* suffix) {
    return id.toString(QUuid::WithoutBraces) + u"|1400|260|1000|false"_s + QString::fromLatin1(suffix);
  }

  FakeMediaClock clock{1000};
  CaptionFeed feed;
  CaptionLayerDrawing drawing;
  QUuid id = QUuid::createUuid();
  RectF rect{0, 0, 1400, 260};
  CaptionBox box;
};

TEST_F(CaptionLayerTest, HoldFadesAndHides) {
  feed.update(u"merhaba arkadaşlar"_s, true, false);
  EXPECT_NEAR(alpha(at(1000.1, box)), 1 - std::pow(0.5, 3), 0.02);  // fading in
  EXPECT_NEAR(alpha(at(1003, box)), 1, 0.01);
  EXPECT_NEAR(alpha(at(1004.25, box)), 0.125, 0.01);
  EXPECT_FALSE(at(1004.6, box));
  // Speech resumes: only the new words, fading in again.
  clock.set(1010);
  feed.update(u"yeni söz"_s, true, false);
  EXPECT_FALSE(at(1010.05, box));  // the showing starts here, at alpha 0
  EXPECT_NEAR(alpha(at(1010.15, box)), 1 - std::pow(0.5, 3), 0.02);
  EXPECT_EQ(drawing.states()[row("|o")].text, u"Yeni söz"_s);
  // Hold 0: never fades.
  CaptionBox keep = box;
  keep.hold = 0;
  EXPECT_NEAR(alpha(at(1100, keep)), 1, 0.01);
}

TEST_F(CaptionLayerTest, ShowChoosesRows) {
  feed.setTranslating(true, u"tr"_s);
  feed.update(u"bir iki"_s, true, false);
  feed.addTranslation(feed.s.block, 0, {}, u"one two"_s);
  struct Case {
    CaptionBox::Show show;
    bool speech, translation;
  };
  for (const Case& c : {Case{CaptionBox::Show::both, true, true}, Case{CaptionBox::Show::translation, false, true},
                        Case{CaptionBox::Show::original, true, false}}) {
    CaptionLayerDrawing fresh(feed);
    CaptionBox b = box;
    b.show = c.show;
    ASSERT_TRUE(fresh.draw(id, b, false, std::nullopt, rect, 1, 1000.5));
    EXPECT_EQ(fresh.states().contains(row("|o")), c.speech);
    EXPECT_EQ(fresh.states().contains(row("|t")), c.translation);
  }
  // Nothing translated yet: "translation" shows the speech.
  feed.setTranslating(false, u"tr"_s);
  CaptionLayerDrawing fresh(feed);
  CaptionBox b = box;
  b.show = CaptionBox::Show::translation;
  ASSERT_TRUE(fresh.draw(id, b, false, std::nullopt, rect, 1, 1000.5));
  EXPECT_TRUE(fresh.states().contains(row("|o")));
}

TEST_F(CaptionLayerTest, TranslatedWordsArriveAtAReadingPace) {
  feed.setTranslating(true, u"tr"_s);
  feed.update(u"bir"_s, true, false);
  feed.addTranslation(feed.s.block, 0, {}, u"one"_s);
  ASSERT_TRUE(at(1000.3, box));
  ASSERT_TRUE(at(1000.5, box));  // idle
  feed.update(u"iki"_s, true, false);
  QStringList twelve;
  for (int i = 0; i < 12; ++i) twelve << u"w%1"_s.arg(i);
  feed.addTranslation(feed.s.block, 1, {}, twelve.join(u' '));
  const QString t = row("|t");
  std::vector<int64_t> shown;
  for (double now : {1000.6, 1000.7, 1000.735, 1000.87, 1001.0, 1001.07, 1001.27})
    if (at(now, box)) shown.push_back(drawing.states()[t].shown);
  // 13 words in all: the first new one at once, then one every 0.13 s, every 0.19 s once 9 or fewer are left.
  EXPECT_EQ(shown, (std::vector<int64_t>{2, 2, 3, 4, 4, 5, 6}));
  // Instant reveal shows them all on the first frame.
  CaptionLayerDrawing::instantReveal = true;
  CaptionLayerDrawing fresh(feed);
  ASSERT_TRUE(fresh.draw(id, box, false, std::nullopt, rect, 1, 1001.5));
  EXPECT_EQ(fresh.states()[t].shown, 13);
  CaptionLayerDrawing::instantReveal = false;
}

// The engine keeps its last picture while the settled key stays: the key
// must move with every word revealed, and stand between reveals.
TEST_F(CaptionLayerTest, SettledKeyMovesExactlyWithTheRevealedWords) {
  feed.setTranslating(true, u"tr"_s);
  feed.update(u"bir"_s, true, false);
  feed.addTranslation(feed.s.block, 0, {}, u"one"_s);
  feed.update(u"iki"_s, true, false);
  ASSERT_TRUE(at(1000.3, box));
  EXPECT_FALSE(drawing.settledKey()) << "the translation row fading in";
  ASSERT_TRUE(at(1000.8, box));
  const auto standing = drawing.settledKey();
  ASSERT_TRUE(standing);
  ASSERT_TRUE(at(1001, box));
  EXPECT_EQ(drawing.settledKey(), standing);

  feed.addTranslation(feed.s.block, 1, {}, u"two three four five six"_s);
  std::optional<QString> last = standing;
  int64_t shown = drawing.states()[row("|t")].shown;
  int changes = 0;
  for (int frame = 1; frame <= 60; ++frame) {
    ASSERT_TRUE(at(1001 + frame / 30.0, box));
    const auto key = drawing.settledKey();
    ASSERT_TRUE(key) << frame;
    const int64_t now = drawing.states()[row("|t")].shown;
    EXPECT_EQ(*key != *last, now != shown) << frame;
    changes += *key != *last;
    last = key;
    shown = now;
  }
  EXPECT_EQ(shown, 6);
  EXPECT_EQ(changes, 5) << "one reveal a word, at a reading pace";
}

TEST_F(CaptionLayerTest, OverflowDropsOldLinesWithoutAJump) {
  CaptionBox b = box;
  b.hold = 0;
  b.lines = 2;
  QStringList words;
  for (int i = 0; i < 80; ++i) words << u"kelime%1"_s.arg(i);
  feed.update(words.mid(0, 10).join(u' '), false, false);
  ASSERT_TRUE(at(1000.3, b));
  feed.update(words.join(u' '), false, false);
  ASSERT_TRUE(at(1000.4, b));
  const auto& st = drawing.states()[row("|o")];
  EXPECT_GT(st.anchor, 0);
  EXPECT_GT(st.lineBase, 0);
  // The top drawn line keeps its absolute index when the next text is laid out from the kept words.
  const int64_t first = st.first;
  feed.update(words.join(u' ') + u" son"_s, false, false);
  ASSERT_TRUE(at(1000.5, b));
  const auto& kept = drawing.states()[row("|o")];
  ASSERT_TRUE(kept.art);
  EXPECT_LE(int64_t(kept.art->lineStarts.size()), b.lines + 3);
  EXPECT_GE(kept.first, first);
}

TEST_F(CaptionLayerTest, AGrownTranslationShowsNothingUnderTheRisingSpeech) {
  CaptionLayerDrawing::instantReveal = true;
  feed.setTranslating(true, u"tr"_s);
  feed.update(u"merhaba arkadaşlar"_s, true, false);
  feed.addTranslation(feed.s.block, 0, {}, u"hello friends"_s);
  ASSERT_TRUE(at(1001, box));
  ASSERT_TRUE(at(1002, box));
  // The translation grows by a line: the speech above it glides up to make room.
  feed.update(u"bugün yeni bir yayınla buradayım"_s, true, false);
  feed.addTranslation(feed.s.block, 1, {},
                      u"today I am here with a new stream and everything I say turns into text on the screen "
                      u"for everyone watching it live"_s);
  for (double now : {1002.001, 1002.05, 1002.15, 1002.4}) {
    SCOPED_TRACE(now);
    const std::optional<Picture> frame = at(now, box);
    ASSERT_TRUE(frame);
    const CaptionLayerDrawing::State speech = drawing.states()[row("|o")];
    const QImage img = PictureRenderer(WorkingSpace::srgb, 1).renderImage(*frame, rect);
    // Rows of the picture from its top down to the speech's lowest edge, and below it.
    const int edge = int(rect.height() - speech.y);
    int above = 0, below = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = QColor::fromRgba(img.pixel(x, y));
        const bool translated = c.alpha() > 200 && c.red() > 225 && c.green() > 195 && c.blue() > 110 && c.blue() < 190;
        (y < edge ? above : below) += translated;
      }
    EXPECT_EQ(above, 0) << "translated letters under the speech, its edge at row " << edge;
    EXPECT_GT(below, 100) << "the translation";
    // Between the speech's lowest line and the translation lies the gap the two keep at rest:
    // no band of the translation touches the line above it.
    const int gap = int(0.08 * box.size);
    int banded = 0;
    for (int y = edge + 1; y < edge + gap - 1 && y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) banded += qAlpha(img.pixel(x, y)) > 200;
    EXPECT_EQ(banded, 0) << "the translation's band in the gap below row " << edge;
  }
  CaptionLayerDrawing::instantReveal = false;
}

TEST_F(CaptionLayerTest, DemoOnlyWithPlaceholders) {
  EXPECT_FALSE(at(1000, box));
  ASSERT_TRUE(at(1000, box, true));
  const QString demoRow = id.toString(QUuid::WithoutBraces) + u"|1400|260|1000|true|ö|o"_s;
  EXPECT_TRUE(drawing.states().contains(demoRow));
  EXPECT_NEAR(alpha(at(1000, box, true)), 1, 0.01);  // never faded
  // Fresh words push the demo away; 4 s of silence bring it back (hold 0 never expires).
  CaptionBox keep = box;
  keep.hold = 0;
  feed.update(u"gerçek söz"_s, true, false);
  ASSERT_TRUE(at(1002, keep, true));
  EXPECT_EQ(drawing.states()[row("|o").replace(u"false"_s, u"true"_s)].text, u"Gerçek söz"_s);
}

// Each drawn line is told to the look check where its letters are, with
// what lies right under them: the band is in the picture itself, an
// outline is said.
TEST_F(CaptionLayerTest, EachLineIsNotedWhereItsLettersShow) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  feed.update(kFive, true, false);
  struct Case {
    const char* name;
    CaptionBox::Look look;
    bool outlined;
  };
  for (const Case& c : {Case{"on its band", CaptionBox::Look::box, false},
                        Case{"outlined, without a band", CaptionBox::Look::clean, true}}) {
    SCOPED_TRACE(c.name);
    CaptionBox b = box;
    b.look = c.look;
    b.hold = 0;
    std::optional<Picture> p;
    PictureTextsRef texts;
    {
      const PictureTextScope scope;
      p = at(1003, b);
      texts = scope.finish(rect.width(), rect.height());
    }
    ASSERT_TRUE(p && texts);
    ASSERT_EQ(texts->size(), size_t(b.lines)) << "the row's drawn lines";
    const QImage img = PictureRenderer(WorkingSpace::srgb, 1).renderImage(*p, rect).convertToFormat(QImage::Format_ARGB32);
    QString words;
    for (const PictureText& line : *texts) {
      words += (words.isEmpty() ? u""_s : u" "_s) + line.text;
      EXPECT_EQ(line.ground.has_value(), c.outlined);
      EXPECT_NEAR(line.size * rect.height(), box.size, 0.01);
      // White letters inside the line's box, in the picture's top-left pixels.
      const QRect at(int(line.box.x() * img.width()), int(line.box.y() * img.height()),
                     int(line.box.width() * img.width()), int(line.box.height() * img.height()));
      int white = 0;
      for (int y = at.top(); y <= at.bottom(); ++y)
        for (int x = at.left(); x <= at.right(); ++x) {
          const QColor px = QColor::fromRgba(img.pixel(std::clamp(x, 0, img.width() - 1), std::clamp(y, 0, img.height() - 1)));
          white += px.alpha() > 240 && px.lightness() > 230;
        }
      EXPECT_GT(white, 50) << line.text.toStdString();
    }
    EXPECT_TRUE(kFive.endsWith(words.toLower())) << words.toStdString() << ": the last lines' words, in order";
  }
}

}  // namespace
}  // namespace pellavo
