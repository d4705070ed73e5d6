// Burned-in captions: which phrase shows when, how it pops in, which words
// are lit and how words are cased.

#include "shorts/captions/ShortCaptions.h"

#include "platform/picture/PictureRenderer.h"

#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using Style = EditorEdit::CaptionStyle;

// Leaves the last two fields, the break and glue marks that `marked` sets, empty, so such words
// are grouped by length, pause and span alone. The text goes through fromUtf8 because the Turkish
// letters take several bytes each.
SilenceCut::Span word(double start, double end, const char* text) {
  return SilenceCut::Span{start, end, QString::fromUtf8(text), std::nullopt, std::nullopt};
}

// Pixels whose colour is near `colour`, and pixels that are not transparent.
struct Count {
  // A subset of `drawn`: only almost opaque pixels are compared with the colour, so soft edges and
  // half-faded captions add to `drawn` alone.
  int near = 0;
  int drawn = 0;
};
Count count(const QImage& image, QColor colour) {
  Count c;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // pixel() gives the colour with premultiplication undone, and fromRgba keeps the alpha;
      // building a QColor straight from the QRgb would make each pixel opaque and count the empty
      // background as drawn.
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
  // The lead before a phrase lies between 0.015 s (0.985 shows) and 0.03 s (0.97 does not). 2.25
  // falls in the gap between the phrases, where the first still lingers. 2.6 + 0.3 is the very
  // last moment of the second phrase's lingering, so that limit is inclusive.
  const Case cases[] = {{0.97, false}, {0.985, true}, {1.5, true}, {2.25, true}, {2.6 + 0.3, true}, {2.6 + 0.31, false}};
  for (const Case& c : cases) EXPECT_EQ(captions.drawImage(c.t, 540, 960).has_value(), c.shown) << c.t;
  ShortCaptions none({}, std::nullopt, Style{});
  EXPECT_FALSE(none.drawImage(1.0, 540, 960));
  // 1.5 lies inside the first phrase, so the empty result can only come from the width. Converting
  // NaN to an int is undefined in C++, so the size has to be checked before it is turned into
  // pixels.
  EXPECT_FALSE(captions.drawImage(1.5, std::nan(""), 960));
}

TEST(ShortCaptions, TheSpokenWordIsLitAndANewPhrasePopsIn) {
  Style style;
  style.accent = Style::Accent::cyan;
  // 7 + 1 + 5 characters and a pause of 0.05 s keep both words in one phrase. 1.2 and 1.6 then
  // show the same two words with a different one lit, both well after the pop-in.
  ShortCaptions captions({word(1.0, 1.4, "merhaba"), word(1.45, 1.9, "dünya")}, std::nullopt, style);
  const QColor cyan = captionAccent(Style::Accent::cyan);
  const auto first = captions.drawImage(1.2, 540, 960), second = captions.drawImage(1.6, 540, 960);
  ASSERT_TRUE(first && second);
  const Count a = count(*first, cyan), b = count(*second, cyan);
  EXPECT_GT(a.near, 100);
  EXPECT_GT(b.near, 100);
  EXPECT_GT(count(*first, Qt::white).near, 100) << "the other word is white";
  // The two words cover different areas, so an equal count would mean that the same word is still
  // lit.
  EXPECT_NE(a.near, b.near) << "the lit word moves on";
  // The words stand apart: the lit first word ends left of where the white second one begins.
  int litRight = -1, whiteLeft = first->width();
  // The starting values -1 and the image width would satisfy the final comparison if no pixel
  // matched; the counts above, over 100 of each colour, rule that out.
  for (int y = 0; y < first->height(); ++y)
    for (int x = 0; x < first->width(); ++x) {
      const QColor p = QColor::fromRgba(first->pixel(x, y));
      // Blended edge pixels could pass for either colour or for neither, so only solid ones place
      // the words.
      if (p.alpha() < 250) continue;
      if (std::abs(p.red() - cyan.red()) < 12 && std::abs(p.green() - cyan.green()) < 12 && std::abs(p.blue() - cyan.blue()) < 12)
        litRight = std::max(litRight, x);
      if (p.red() > 245 && p.green() > 245 && p.blue() > 245) whiteLeft = std::min(whiteLeft, x);
    }
  EXPECT_LT(litRight, whiteLeft);
  // Drawn over the lower part of the picture, about the style's line.
  const QImage& image = *first;
  // Started at the opposite ends, so that the first drawn pixel replaces both. The caption line is
  // at 0.65 * 960 = 624, and the drawn rows must reach to both sides of it.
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
  // 0.11 s after the start the picture must cover as many pixels as the one at 1.2, which has the
  // same word lit. The check before this one also needs a picture to come back at 1.0, wholly
  // transparent rather than none, since the result is dereferenced unchecked.
  EXPECT_EQ(count(*captions.drawImage(1.11, 540, 960), cyan).drawn, a.drawn);
}

TEST(ShortCaptions, EmphasisLightsOneWordInPhrasesAtLeastThreeSecondsApart) {
  Style style;
  // "HARİKA!" has to match the spoken "harika" despite its case and exclamation mark. "..." holds
  // no letters and must match nothing.
  style.emphasis = {"HARİKA!", "...", "Süper"};
  ShortCaptions captions({word(0, 0.3, "bu"), word(0.35, 0.7, "harika"), word(1.5, 1.8, "çok"), word(1.85, 2.2, "süper"),
                          word(4.0, 4.3, "yine"), word(4.35, 4.7, "süper")},
                         std::nullopt, style);
  // Pauses of 0.8 s and 1.8 s split the six words into pairs starting at 0, 1.5 and 4.0 s.
  ASSERT_EQ(captions.phrases().size(), 3u);
  // The second phrase starts 1.5 s after the first emphasised one: left plain.
  EXPECT_EQ(captions.emphasized(), (std::map<size_t, size_t>{{0, 1}, {2, 1}}));
}

TEST(ShortCaptions, WordsAreUpperCasedInTheCaptionLanguageUnlessKept) {
  Style style;
  style.keepCase = {"iPhone"};
  // Without a language the Turkish rules apply, which the dotted İ of "İSTANBUL" shows; "en-US"
  // turns the same i into a plain I.
  ShortCaptions turkish({}, std::nullopt, style), english({}, QString("en-US"), style);
  struct Case {
    const char* text;
    const char* turkish;
    const char* english;
  };
  // The kept word is found whatever its case or trailing comma, under either language's rules.
  // What comes back is the word as it was written, so "iphone," does not take on the list's
  // spelling "iPhone".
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
  // The objects above hold their own copy of the style, so this change reaches only the one made
  // next.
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
    // No accent is set here, so this also fixes yellow as the default.
    EXPECT_GT(count(*image, captionAccent(Style::Accent::yellow)).near, 100) << int(preset);
  }
  ShortCaptions captions({word(1.0, 1.4, "merhaba")}, std::nullopt, Style{});
  (void)captions.drawImage(1.2, 100, 100);
  (void)captions.drawImage(1.3, 100, 100);
  // 1.2 and 1.3 both fall within the only word and after the pop-in, so nothing that goes into the
  // picture differs.
  EXPECT_EQ(captions.renders(), 1) << "the same phrase, word and size is drawn once";
  // Widths 101 to 165 add 65 new sizes to the one at 100, making 66 distinct pictures.
  for (int w = 101; w < 101 + 65; ++w) (void)captions.drawImage(1.2, w, 100);
  (void)captions.drawImage(1.2, 100, 100);
  // 1 + 65 + 1: the last request, again at width 100, had to be rendered anew. Had the first
  // picture still been cached, the count would be 66.
  EXPECT_EQ(captions.renders(), 67) << "the 66th picture emptied the cache";
}

// The columns and rows an image's inked pixels span.
QRect inked(const QImage& image) {
  // Starts null, and uniting a null rectangle with a pixel gives just that pixel. Taking only
  // pixels more than half opaque keeps the faint fringe left by smooth scaling from widening the
  // bounds.
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 128) r = r.united(QRect(x, y, 1, 1));
  return r;
}

// A viewer draws the captions smaller than the export: the words run as wide
// and break where the export's do, the full-size picture made smaller.
TEST(ShortCaptions, APhraseDrawnSmallIsTheFullSizeOneMadeSmaller) {
  const std::vector<SilenceCut::Span> words{word(1.0, 1.3, "ekmeğin"), word(1.3, 1.6, "kabuğu"), word(1.6, 1.9, "nasıl"),
                                            word(1.9, 2.2, "böyle"),   word(2.2, 2.5, "çıtır"),  word(2.5, 2.8, "oluyor"),
                                            word(2.8, 3.1, "hepimiz"), word(3.1, 3.4, "merak")};
  // Each small size keeps the shape of its full one (800 / 1920 = 450 / 1080), so stretching the
  // full picture to it below does not distort the letters. The full sizes all have a shorter side
  // of 1080, the size at which phrases are set.
  struct Case {
    QSize full, small;
  } cases[] = {{{1920, 1080}, {800, 450}}, {{1920, 1080}, {640, 360}}, {{1080, 1920}, {450, 800}}};
  for (const Style::Preset preset : {Style::Preset::classic, Style::Preset::box}) {
    Style style;
    style.preset = preset;
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(int(preset)).arg(c.small.width()).arg(c.small.height()).toStdString());
      ShortCaptions captions(words, std::nullopt, style);
      const auto full = captions.drawImage(3.2, c.full.width(), c.full.height());
      const auto small = captions.drawImage(3.2, c.small.width(), c.small.height());
      ASSERT_TRUE(full && small);
      const QRect expected = inked(full->scaled(c.small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      const QRect drawn = inked(*small);
      // Two empty pictures would agree on all four edges, so there must be something to compare.
      ASSERT_FALSE(expected.isEmpty());
      // One pixel of leeway on each edge, as the two ways of scaling may round an edge
      // differently.
      EXPECT_LE(std::abs(drawn.left() - expected.left()), 1) << drawn.left() << " for " << expected.left();
      EXPECT_LE(std::abs(drawn.right() - expected.right()), 1) << drawn.right() << " for " << expected.right();
      EXPECT_LE(std::abs(drawn.top() - expected.top()), 1) << drawn.top() << " for " << expected.top();
      EXPECT_LE(std::abs(drawn.bottom() - expected.bottom()), 1) << drawn.bottom() << " for " << expected.bottom();
    }
  }
}

// A false argument leaves the mark unset rather than storing false, so the words are either marked
// true or not marked at all.
SilenceCut::Span marked(double start, double end, const char* text, bool brk, bool glue) {
  return SilenceCut::Span{start, end, QString::fromUtf8(text), brk ? std::optional<bool>(true) : std::nullopt,
                          glue ? std::optional<bool>(true) : std::nullopt};
}

TEST(ShortCaptions, WordsGroupIntoPhrasesByLengthPauseAndSpan) {
  struct Case {
    const char* name;
    std::vector<SilenceCut::Span> words;
    std::vector<size_t> sizes;  // words per phrase
  };
  // The spaces between words count: 5 + 1 + 5 + 1 + 6 is 18, the most that fits, and 8 + 1 + 10 is
  // 19. The span limit applies from the third word on: a second word may end 1.5 s after the
  // phrase began, while a third ending at 1.21 s starts anew. Glue overrides the limits on words,
  // pause and span together, and a break mark overrides glue. Words with missing or empty text are
  // dropped before grouping.
  const std::vector<Case> cases = {
      {"5, 5 and 6 characters make 18", {word(0, .1, "abcde"), word(.2, .3, "fghij"), word(.4, .5, "klmnop")}, {3}},
      {"a fourth word starts anew",
       {word(0, .1, "a"), word(.2, .3, "b"), word(.4, .5, "c"), word(.6, .7, "d")},
       {3, 1}},
      {"8 + 1 + 9 stay together", {word(0, .1, "abcdefgh"), word(.2, .3, "abcdefghi")}, {2}},
      {"8 + 1 + 10 split", {word(0, .1, "abcdefgh"), word(.2, .3, "abcdefghij")}, {1, 1}},
      {"a pause of 0.26 s splits", {word(0, .1, "bir"), word(.36, .5, "iki")}, {1, 1}},
      {"a pause of 0.25 s does not", {word(0, .1, "bir"), word(.35, .5, "iki")}, {2}},
      {"two words, a third ending 1.21 s on", {word(0, .5, "bir"), word(.6, 1.0, "iki"), word(1.1, 1.21, "üç")}, {2, 1}},
      {"one word, a second ending 1.5 s on", {word(0, 1.0, "bir"), word(1.1, 1.5, "iki")}, {2}},
      {"glued after a long pause and as a fourth word",
       {word(0, .1, "a"), word(.2, .3, "b"), word(.4, .5, "c"), marked(3, 3.1, "d", false, true)},
       {4}},
      {"glued but marked to break", {word(0, .1, "a"), marked(.2, .3, "b", true, true)}, {1, 1}},
      {"marked to break", {word(0, .1, "a"), marked(.2, .3, "b", true, false)}, {1, 1}},
      {"words without text", {SilenceCut::Span{0, .1, std::nullopt, {}, {}}, word(.1, .2, ""), word(.2, .3, "a")}, {1}},
  };
  for (const Case& c : cases) {
    ShortCaptions captions(c.words, std::nullopt, Style{});
    std::vector<size_t> sizes;
    for (const auto& phrase : captions.phrases()) sizes.push_back(phrase.words.size());
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
  ShortCaptions spans({word(1.0, 1.3, "bir"), word(1.35, 1.7, "iki")}, std::nullopt, Style{});
  ASSERT_EQ(spans.phrases().size(), 1u);
  // A phrase runs exactly from its first word's start to its last word's end. The short lead and
  // the lingering are not part of these times; they are applied when a picture is asked for.
  EXPECT_EQ(spans.phrases()[0].start, 1.0);
  EXPECT_EQ(spans.phrases()[0].end, 1.7);
}

TEST(ShortCaptions, EmphasisMatchesWordsUnderTurkishCaseRules) {
  struct Case {
    const char* emphasis;
    const char* spoken;
    bool lit;
  };
  const Case cases[] = {
      {"İyi", "iyi", true},          {"IŞIK", "ışık,", true}, {"Ilık", "ilik", false},
      {"Harika!", "\"harika\"", true}, {"...", "...", false},   {"süper", "super", false},
  };
  for (const Case& c : cases) {
    Style style;
    style.emphasis = {QString::fromUtf8(c.emphasis)};
    // "bu" comes first so that the tested word has index 1, which tells its position apart from
    // the phrase's index 0.
    ShortCaptions captions({word(0, .3, "bu"), word(.35, .7, c.spoken)}, std::nullopt, style);
    const std::map<size_t, size_t> lit = c.lit ? std::map<size_t, size_t>{{0, 1}} : std::map<size_t, size_t>{};
    EXPECT_EQ(captions.emphasized(), lit) << c.emphasis << " / " << c.spoken;
  }
  // Phrases 2.9 s apart: the second keeps quiet; 3 s apart both are lit.
  for (const auto& [gap, lit] : {std::pair{2.9, std::map<size_t, size_t>{{0, 0}}},
                                 std::pair{3.0, std::map<size_t, size_t>{{0, 0}, {1, 0}}}}) {
    Style style;
    style.emphasis = {"harika"};
    // `gap` is the distance from one phrase's start to the next. The pause, 0.3 s shorter, is
    // still long enough to split the two words. At exactly 3.0 s the second is lit, so the limit
    // is inclusive.
    ShortCaptions captions({word(0, .3, "harika"), word(gap, gap + .3, "harika")}, std::nullopt, style);
    ASSERT_EQ(captions.phrases().size(), 2u);
    EXPECT_EQ(captions.emphasized(), lit) << gap;
  }
}

TEST(ShortCaptions, TheNextPhraseTakesOverAtItsStart) {
  ShortCaptions captions({word(1.0, 1.3, "bir"), word(1.35, 1.7, "iki"), word(1.8, 2.2, "üç"), word(2.3, 2.6, "dört")},
                         std::nullopt, Style{});
  // The first phrase ends at 2.2 and the second starts at 2.3. 2.27 is still the first one
  // lingering; 2.29 is already within the second one's lead, which cuts the lingering short.
  const auto late = captions.drawImage(2.2, 540, 960), lingering = captions.drawImage(2.27, 540, 960),
             next = captions.drawImage(2.29, 540, 960);
  ASSERT_TRUE(late && lingering && next);
  // Copies of a QImage share a cacheKey until one is modified, so equal keys mean that the very
  // same picture was handed out again, not just one with equal pixels.
  EXPECT_EQ(late->cacheKey(), lingering->cacheKey()) << "the first phrase still shows, the same picture";
  EXPECT_NE(next->cacheKey(), late->cacheKey());
}

// Bounds of pixels that pass `test`.
QRect boundsOf(const QImage& image, const std::function<bool(const QColor&)>& test) {
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (test(image.pixelColor(x, y))) r |= QRect(x, y, 1, 1);
  return r;
}
// value() is the largest of the three channels, so white and a saturated accent both pass; pure
// yellow has a value of 255 but a lightness of only about half that.
bool filled(const QColor& c) { return c.alpha() > 250 && c.value() > 200; }
bool dark(const QColor& c) { return c.alpha() > 200 && c.lightness() < 40; }
// Bounded on both sides: above 10 to skip the last traces of a blur, below 170 to leave out
// outlines and boxes.
bool faint(const QColor& c) { return c.alpha() > 10 && c.alpha() < 170 && c.lightness() < 40; }
int countOf(const QImage& image, const std::function<bool(const QColor&)>& test) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += test(image.pixelColor(x, y));
  return n;
}

TEST(ShortCaptions, EachPresetDrawsItsOwnLook) {
  struct Probe {
    Style::Preset preset;
    int outlinePixels;  // 0: none; 1: some
    bool shadow;
    bool box;
  };
  const Probe probes[] = {{Style::Preset::classic, 1, false, false},
                          {Style::Preset::bold, 1, false, false},
                          {Style::Preset::clean, 0, true, false},
                          {Style::Preset::box, 0, false, true}};
  // Filled during the loop and compared after it, since the presets are also judged against each
  // other.
  std::map<Style::Preset, int> heights, outlines;
  for (const Probe& p : probes) {
    Style style;
    style.preset = p.preset;
    ShortCaptions captions({word(1.0, 1.4, "selam"), word(1.45, 1.9, "dostlar")}, std::nullopt, style);
    // With a shorter side of 1080 the caption is at its full size, so the pixel distances below
    // need no scaling.
    const auto image = captions.drawImage(1.2, 1080, 1920);
    ASSERT_TRUE(image) << int(p.preset);
    const QRect text = boundsOf(*image, filled);
    ASSERT_FALSE(text.isEmpty()) << int(p.preset);
    heights[p.preset] = text.height();
    // Centred on the caption line at 0.65 of the height.
    EXPECT_NEAR(text.center().x(), 540, 12) << int(p.preset);
    // The line is at 0.65 * 1920 = 1248. The leeway is wide because the bounds of the ink need not
    // be centred on the line the text is set about.
    EXPECT_NEAR(text.center().y(), 0.65 * 1920, 40) << int(p.preset);
    const int darkPixels = countOf(*image, dark);
    outlines[p.preset] = darkPixels;
    if (p.outlinePixels) {
      EXPECT_GT(darkPixels, 2000) << int(p.preset);
      // The outline rings the letters: dark within a few pixels left of the leftmost fill, none far out.
      const QRect ring = boundsOf(*image, dark);
      EXPECT_GE(text.left() - ring.left(), 3) << int(p.preset);
      EXPECT_LE(text.left() - ring.left(), 12) << int(p.preset);
      EXPECT_GE(ring.bottom() - text.bottom(), 3) << int(p.preset);
    }
    if (p.shadow) {
      EXPECT_EQ(darkPixels, 0) << "no outline, no box";
      const QRect soft = boundsOf(*image, faint);
      ASSERT_FALSE(soft.isEmpty());
      EXPECT_GT(soft.bottom(), text.bottom()) << "the shadow falls below the letters";
    }
    if (p.box) {
      // The box is partly transparent, so this range of alpha picks it out from the opaque letters
      // on top of it.
      const QRect box = boundsOf(*image, [](const QColor& c) {
        return c.alpha() > 190 && c.alpha() < 225 && c.red() < 30 && c.blue() < 35;
      });
      ASSERT_FALSE(box.isEmpty());
      // The box preset's size factor. The padding comes to 26 * 0.9 = 23.4 pixels, so 15.4 to 31.4
      // passes.
      const double V = 0.9;
      // Padded by 26 V on both sides of the text.
      EXPECT_NEAR(text.left() - box.left(), 26 * V, 8);
      EXPECT_NEAR(box.right() - text.right(), 26 * V, 8);
      EXPECT_LT(box.top(), text.top());
      EXPECT_GT(box.bottom(), text.bottom());
    }
  }
  // Letters grow with the preset's size factor: bold 1.18, classic 1, box 0.9, clean 0.86.
  EXPECT_GT(heights[Style::Preset::bold], heights[Style::Preset::classic]);
  EXPECT_GT(heights[Style::Preset::classic], heights[Style::Preset::box]);
  // Equality is allowed here because 0.9 and 0.86 are so close that the heights can round to the
  // same number of pixels.
  EXPECT_GE(heights[Style::Preset::box], heights[Style::Preset::clean]);
  EXPECT_GT(outlines[Style::Preset::bold], outlines[Style::Preset::classic]) << "15 V against 13 V";
}

TEST(ShortCaptions, PhrasesTooWideAreShrunkOrBrokenIntoTwoLines) {
  // Rows of filled text: the number of separate bands and their widths.
  const auto bands = [](const QImage& image) {
    // A row without filled pixels closes the current band, and the next filled row opens another.
    // The test words have no dotted or accented capitals, whose marks could be cut off by an empty
    // row and counted as a line of their own.
    std::vector<QRect> out;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
      QRect row;
      for (int x = 0; x < image.width(); ++x)
        if (filled(image.pixelColor(x, y))) row |= QRect(x, y, 1, 1);
      if (row.isEmpty()) {
        inBand = false;
        continue;
      }
      // The new band is a null rectangle, which takes on the row's bounds when united with it.
      if (!inBand) out.emplace_back();
      out.back() |= row;
      inBand = true;
    }
    return out;
  };
  // One line between 0.78 and 1.0 of the width: set smaller to fit 0.78.
  ShortCaptions shrunk({word(1.0, 1.4, "merhaba"), word(1.45, 1.9, "yaratıcı")}, std::nullopt, Style{});
  const auto one = shrunk.drawImage(1.2, 1000, 1920);
  ASSERT_TRUE(one);
  const auto oneBands = bands(*one);
  ASSERT_EQ(oneBands.size(), 1u);
  EXPECT_LE(oneBands[0].width(), 0.78 * 1000);
  // The lower bound checks that the line is made only as small as needed: it has to fill most of
  // the 780 pixels allowed.
  EXPECT_GT(oneBands[0].width(), 0.7 * 1000);
  // Wider than the picture: broken before the word that keeps the wider line narrowest.
  ShortCaptions broken({word(1.0, 1.2, "ab"), word(1.25, 1.5, "cdefgh"), word(1.55, 1.8, "klmnop")}, std::nullopt,
                       Style{});
  // The 16 characters form one phrase, so the break is one of layout. Breaking after "AB" would
  // leave "CDEFGH KLMNOP" as the wider line; breaking after "CDEFGH" leaves the shorter "AB
  // CDEFGH", so that one is chosen.
  const auto two = broken.drawImage(1.3, 760, 1920);
  ASSERT_TRUE(two);
  if (qEnvironmentVariableIsSet("SHORT_CAPTIONS_KEEP")) two->save(qEnvironmentVariable("SHORT_CAPTIONS_KEEP") + "/two.png");
  const auto twoBands = bands(*two);
  ASSERT_EQ(twoBands.size(), 2u);
  EXPECT_GT(twoBands[0].width(), twoBands[1].width()) << "\"AB CDEFGH\" over \"KLMNOP\"";
  // Each line is centred on its own, at half of 760, rather than aligned with the other.
  EXPECT_NEAR(twoBands[0].center().x(), 380, 12);
  EXPECT_NEAR(twoBands[1].center().x(), 380, 12);
}

TEST(ShortCaptions, PopInGrowsFromNinetyFivePercentAboutTheCaptionLine) {
  ShortCaptions captions({word(1.0, 1.4, "merhaba"), word(1.45, 1.9, "dünya")}, std::nullopt, Style{});
  const auto whole = captions.drawImage(1.11, 1080, 1920), early = captions.drawImage(1.02, 1080, 1920);
  ASSERT_TRUE(whole && early);
  const auto drawn = [](const QColor& c) { return c.alpha() > 0; };
  const QRect a = boundsOf(*whole, drawn), b = boundsOf(*early, drawn);
  // k = 1 - (1 - 0.02 / 0.11)^3, about 0.45: scaled by about 0.977, faded to about 45 %.
  EXPECT_LT(b.width(), a.width());
  // Growth starts at 95 %, so even the earliest picture is no narrower than that.
  EXPECT_GT(b.width(), 0.95 * a.width());
  EXPECT_NEAR(b.center().y(), a.center().y(), 4) << "about the caption line";
  int strongest = 0;
  for (int y = b.top(); y <= b.bottom(); ++y)
    for (int x = b.left(); x <= b.right(); ++x) strongest = std::max(strongest, early->pixelColor(x, y).alpha());
  // 0.45 * 255 is about 115. The strongest pixel is used because it was opaque before the fade, so
  // its alpha shows the fade alone.
  EXPECT_NEAR(strongest, 0.45 * 255, 12);
  EXPECT_EQ(captions.renders(), 1) << "the pop-in reuses the rendered phrase";
}

TEST(ShortCaptions, ThePictureAndThePixelsAgree) {
  // The editor composes the picture, the preview shows the pixels: both the
  // same, popping in or not, whichever way up each counts its rows.
  ShortCaptions captions({word(1.0, 1.4, "merhaba"), word(1.45, 1.9, "dünya")}, std::nullopt, Style{});
  // Renders in sRGB so that its result can be set beside the pixels drawImage returns.
  PictureRenderer renderer(WorkingSpace::srgb);
  // 1.03 is during the pop-in; 1.2 and 1.6 are after it, with the first and then the second word
  // lit.
  for (double t : {1.03, 1.2, 1.6}) {
    const auto picture = captions.drawPhrase(t, 360, 640);
    const auto pixels = captions.drawImage(t, 360, 640);
    ASSERT_TRUE(picture && pixels) << t;
    const RectF e = picture->extent();
    EXPECT_TRUE(e.minX() >= 0 && e.minY() >= 0 && e.maxX() <= 360 && e.maxY() <= 640) << t << ": inside the frame";
    // Renders the whole frame rather than the caption's extent, so that both images have the same
    // size and a pixel has the same place in each.
    const QImage drawn = renderer.renderImage(*picture, RectF{0, 0, 360, 640});
    ASSERT_EQ(drawn.size(), pixels->size());
    int differing = 0, covered = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const QColor a = drawn.pixelColor(x, y), b = pixels->pixelColor(x, y);
        covered += b.alpha() > 0;
        // The tolerance of 40 lets soft edges differ slightly. A picture turned upside down would
        // still fail: its caption would lie about row 224 instead of 0.65 * 640 = 416, and hardly
        // a pixel would match.
        differing += std::abs(a.alpha() - b.alpha()) > 40;
      }
    EXPECT_GT(covered, 500) << t;
    // At most about 2 % may differ. The division is between integers, but with more than 500
    // covered pixels the limit is at least 10.
    EXPECT_LT(differing, covered / 50) << t;
  }
}

// Set SHORT_CAPTIONS_KEEP to a folder to get a caption of every preset over a grey 9:16 picture.
TEST(ShortCaptions, PicturesForLooking) {
  const QString keep = qEnvironmentVariable("SHORT_CAPTIONS_KEEP");
  if (keep.isEmpty()) GTEST_SKIP() << "SHORT_CAPTIONS_KEEP not set";
  // Indexed by the preset's numeric value, so the order has to follow the enum's.
  const char* names[] = {"classic", "bold", "clean", "box"};
  for (Style::Preset preset : {Style::Preset::classic, Style::Preset::bold, Style::Preset::clean, Style::Preset::box}) {
    Style style;
    style.preset = preset;
    // At 1.5 the spoken word is "çok", so the picture shows the emphasised word and the spoken one
    // lit side by side.
    style.emphasis = {"bugün"};
    ShortCaptions captions({word(1.0, 1.3, "bugün"), word(1.35, 1.7, "çok"), word(1.75, 2.1, "şanslıyız")}, std::nullopt,
                           style);
    const auto caption = captions.drawImage(1.5, 540, 960);
    ASSERT_TRUE(caption);
    QImage out(540, 960, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor(90, 100, 110));
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is saved.
    QPainter(&out).drawImage(0, 0, *caption);
    // save() does not create folders, so the one named in the variable has to exist.
    EXPECT_TRUE(out.save(keep + "/" + names[int(preset)] + ".png"));
  }
}

}  // namespace
}  // namespace pellavo
