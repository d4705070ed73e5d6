/*
 * Checks the fitted frames of text and clock layers and the caches behind them. Each test starts
 * with a FreshCaches object, builds layers through the small helpers and either compares the frame
 * with the same formula worked out from measure, or counts measurements and cache entries.
 * Replaced clocks make time-dependent results repeatable. The last test renders the text into its
 * fitted box, which ties the measurements to what is drawn.
 */
#include "engine/textfit/TextFit.h"

#include "engine/text/FontLibrary.h"
#include "engine/text/TextImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellavo;

namespace {

// Belongs at the top of each test: it empties the caches before and after, so the counts do not
// depend on which tests ran earlier.
struct FreshCaches {
  FreshCaches() { TextFit::forTesting::reset(); }
  ~FreshCaches() {
    TextFit::forTesting::reset();
    // Some tests install clocks that refer to their own local variables. Going back to the real
    // ones keeps a later test from calling them.
    TextFit::forTesting::setNow(nullptr);
    TextFit::forTesting::setSeconds(nullptr);
  }
};

// The shadow is off so that the rendering test sees only glyph ink. An absent fixed width is kept
// apart from false so that both can be tested.
TextStyle style(double size = 64, TextStyle::Align align = TextStyle::Align::leading, std::optional<bool> fixed = std::nullopt) {
  TextStyle s;
  s.size = size;
  s.align = align;
  s.fixedWidth = fixed;
  s.shadow = false;
  return s;
}

Layer textLayer(const QString& text, const TextStyle& st, NRect frame = {0.1, 0.2, 0.3, 0.1}) {
  return Layer::make(QStringLiteral("Yazı"), LayerKind(LayerKind::Text{text, st}), frame);
}

// The height of one line in canvas fractions. The line span is left out because an empty text has
// a single baseline; cap height and descent come from the font, so they are there without any
// letters.
double oneLineHeight(const TextStyle& st) {
  const TextFit::Metrics m = TextFit::measure(QString(), st, 1728);
  return std::ceil(m.capHeight + 2 * m.descent) / 1080;
}

}  // namespace

TEST(TextFit, ScenesWithoutTextAreUnchanged) {
  FreshCaches fresh;
  StudioScene empty;
  EXPECT_FALSE(TextFit::fitScene(empty));
  StudioScene shapes;
  shapes.layers.push_back(Layer::make(QStringLiteral("Kutu"), LayerKind(LayerKind::Shape{}), {0.1, 0.1, 0.2, 0.2}));
  const StudioScene before = shapes;
  EXPECT_FALSE(TextFit::fitScene(shapes));
  // Compares the whole scene, so a change to anything else in the layer would show as well as a
  // moved frame.
  EXPECT_EQ(shapes, before);
  EXPECT_FALSE(TextFit::fittedFrame(shapes.layers.front()).has_value());
}

TEST(TextFit, EmptyTextIsOneLineAndPaddingWide) {
  FreshCaches fresh;
  const TextStyle st = style(64);
  const NRect frame = *TextFit::fittedFrame(textLayer(QString(), st));
  const double pad = 64 * 0.06;
  // No text width is left, only padding and the 2 spare pixels: (7.68 + 2) / 1920.
  EXPECT_DOUBLE_EQ(frame.w, (2 * pad + 2) / 1920);
  EXPECT_DOUBLE_EQ(frame.h, oneLineHeight(st));
  EXPECT_GT(frame.h, 0);
}

TEST(TextFit, LineFeedsAndWrapping) {
  FreshCaches fresh;
  const TextStyle st = style(64);
  const NRect one = *TextFit::fittedFrame(textLayer(QStringLiteral("Merhaba"), st));
  // The line feed opens an empty second line, which has to count towards the height although
  // nothing is drawn on it.
  const NRect withFeed = *TextFit::fittedFrame(textLayer(QStringLiteral("Merhaba\n"), st));
  const TextFit::Metrics m = TextFit::measure(QStringLiteral("Merhaba\n"), st, 1728);
  EXPECT_GT(m.lineSpan, 0);
  // Both heights are rounded up to whole pixels on their own, so their difference can be off by
  // almost one pixel; 1.5 allows for that.
  EXPECT_NEAR(withFeed.h - one.h, m.lineSpan / 1080, 1.5 / 1080) << "one line taller";
  EXPECT_EQ(withFeed.w, one.w);

  const QString longText = QStringLiteral("Bu yayın boyunca konuklarımızla birlikte canlı olarak sorularınızı yanıtlıyoruz ve çekiliş yapıyoruz");
  const NRect wrapped = *TextFit::fittedFrame(textLayer(longText, st));
  const double pad = 64 * 0.06;
  // The widest line can reach the limit but not pass it, so the frame is at most 1728 + 7.68 + 2 =
  // 1737.68 pixels wide.
  EXPECT_LE(wrapped.w, (1728 + 2 * pad + 2) / 1920);
  EXPECT_GT(wrapped.w, 1000.0 / 1920);
  EXPECT_GT(wrapped.h, 1.9 * one.h) << "wrapped onto several lines";
}

TEST(TextFit, FixedWidthKeepsWidthAndWrapsAtLeastAtEight) {
  FreshCaches fresh;
  // One ordinary box and one of a single reference pixel. After the padding the first leaves 571.2
  // pixels to wrap in, and the second would leave -3.8 and is raised to 8.
  for (const double width : {0.3, 1.0 / 1920}) {
    const TextStyle st = style(40, TextStyle::Align::leading, true);
    const Layer layer = textLayer(QStringLiteral("iki kelime"), st, {0.1, 0.1, width, 0.05});
    const NRect frame = *TextFit::fittedFrame(layer);
    // Exact equality is right here, because a fixed width is carried over and not computed.
    EXPECT_EQ(frame.w, width);
    const double wrap = std::max(8.0, width * 1920 - 2 * 40 * 0.06);
    const TextFit::Metrics m = TextFit::measure(QStringLiteral("iki kelime"), st, wrap);
    EXPECT_DOUBLE_EQ(frame.h, std::ceil(m.lineSpan + m.capHeight + 2 * m.descent) / 1080) << width;
  }
  // A narrow box wraps at 8: one word per line at least.
  const TextStyle fixed = style(40, TextStyle::Align::leading, true);
  const NRect narrow = *TextFit::fittedFrame(textLayer(QStringLiteral("iki kelime"), fixed, {0.1, 0.1, 1.0 / 1920, 0.05}));
  const NRect wide = *TextFit::fittedFrame(textLayer(QStringLiteral("iki kelime"), fixed, {0.1, 0.1, 0.5, 0.05}));
  EXPECT_GT(narrow.h, wide.h);
  // Absent fixedWidth is false.
  EXPECT_EQ(*TextFit::fittedFrame(textLayer(QStringLiteral("a"), style(40, TextStyle::Align::leading, std::nullopt))),
            *TextFit::fittedFrame(textLayer(QStringLiteral("a"), style(40, TextStyle::Align::leading, false))));
}

TEST(TextFit, AnchoringByAlignment) {
  FreshCaches fresh;
  struct Case { TextStyle::Align align; const char* name; };
  // Much wider than the short text needs, so the frame shrinks and the three alignments give
  // clearly different x values.
  const NRect old{0.2, 0.3, 0.4, 0.1};
  for (const Case& c : {Case{TextStyle::Align::leading, "leading"}, Case{TextStyle::Align::center, "center"},
                        Case{TextStyle::Align::trailing, "trailing"}}) {
    const NRect f = *TextFit::fittedFrame(textLayer(QStringLiteral("Kısa"), style(64, c.align), old));
    EXPECT_DOUBLE_EQ(f.y, old.y) << c.name << ": the top edge never moves";
    switch (c.align) {
      case TextStyle::Align::leading: EXPECT_DOUBLE_EQ(f.x, old.x) << c.name; break;
      // x is computed from the width and added to it again here, so rounding can leave a tiny
      // difference.
      case TextStyle::Align::center: EXPECT_NEAR(f.x + f.w / 2, old.x + old.w / 2, 1e-12) << c.name; break;
      case TextStyle::Align::trailing: EXPECT_NEAR(f.x + f.w, old.x + old.w, 1e-12) << c.name; break;
    }
  }
}

TEST(TextFit, SmallDifferencesAreNotWrittenBack) {
  FreshCaches fresh;
  StudioScene scene;
  scene.layers.push_back(textLayer(QStringLiteral("Canlı"), style(64)));
  EXPECT_TRUE(TextFit::fitScene(scene));
  const NRect fitted = scene.layers.front().frame;
  // A second fit of the same scene must find nothing to do, otherwise callers would see a change
  // on each pass.
  EXPECT_FALSE(TextFit::fitScene(scene));
  struct Case { double nudge; bool changed; };
  for (const Case& c : {Case{0.0002, false}, Case{0.00049, false}, Case{0.00051, true}}) {
    // Every case starts again from the fitted frame, so the nudges do not add up.
    scene.layers.front().frame = fitted;
    // Only the height is moved, so the summed difference equals the nudge: 0.00049 stays under the
    // limit of 0.0005 and 0.00051 passes it.
    scene.layers.front().frame.h += c.nudge;
    const NRect nudged = scene.layers.front().frame;
    EXPECT_EQ(TextFit::fitScene(scene), c.changed) << c.nudge;
    // An ignored nudge stays in the frame exactly as it was and is not partly corrected.
    EXPECT_EQ(scene.layers.front().frame, c.changed ? fitted : nudged) << c.nudge;
  }
}

TEST(TextFit, ClocksAndFontsMeasureAgainOnlyWhenNeeded) {
  FreshCaches fresh;
  QDateTime moment(QDate(2026, 3, 4), QTime(10, 20, 30));
  // The moment is captured by reference, so moving the variable on later also moves the clock that
  // the fit reads.
  TextFit::forTesting::setNow([&moment] { return moment; });
  StudioScene scene;
  scene.layers.push_back(Layer::make(QStringLiteral("Saat"), LayerKind(LayerKind::Clock{QStringLiteral("HH:mm:ss"), style(48)}),
                                     {0.1, 0.1, 0.2, 0.1}));
  TextFit::fitScene(scene);
  // Read as a starting point, since resetting the caches does not set this count back to zero.
  const std::size_t first = TextFit::forTesting::measurements();
  TextFit::fitScene(scene);
  EXPECT_EQ(TextFit::forTesting::measurements(), first) << "same text: a cache hit";
  // The pattern shows seconds, so one second is enough to give a new text and a new key.
  moment = moment.addSecs(1);
  TextFit::fitScene(scene);
  EXPECT_EQ(TextFit::forTesting::measurements(), first + 1) << "the text changed";
  // The generation is part of the key. The entry for the same text is still in the cache but no
  // longer matches, so the text is laid out again.
  FontLibrary::resetFaceCache();
  TextFit::fitScene(scene);
  EXPECT_EQ(TextFit::forTesting::measurements(), first + 2) << "a new font generation";
}

TEST(TextFit, CachesAreBounded) {
  FreshCaches fresh;
  double now = 100;
  // A hand-driven clock keeps the flush by age out of the first half, however slowly the layouts
  // run.
  TextFit::forTesting::setSeconds([&now] { return now; });
  const TextStyle st = style(20);
  // The size is checked before each insert. The last of the 513 calls finds 512 entries, which is
  // not over the limit, and adds one more.
  for (int i = 0; i < 513; ++i) TextFit::measure(QString::number(i), st, 1728);
  EXPECT_EQ(TextFit::forTesting::cacheSize(), 513u);
  // This call finds 513 entries, empties the cache and then stores its own result.
  TextFit::measure(QStringLiteral("bir tane daha"), st, 1728);
  EXPECT_EQ(TextFit::forTesting::cacheSize(), 1u) << "flushed whole past 512";
  TextFit::measure(QStringLiteral("x"), st, 1728);
  // The last flush was at 100 and the time is now 131, which is more than 30 seconds later. The
  // two entries go, and only "y" is left.
  now += 31;
  TextFit::measure(QStringLiteral("y"), st, 1728);
  EXPECT_EQ(TextFit::forTesting::cacheSize(), 1u) << "flushed after 30 s";

  const QDateTime moment(QDate(2026, 1, 2), QTime(3, 4, 5));
  // The patterns differ only in the number of trailing spaces, from 0 to 32, which is enough to
  // make 33 separate entries.
  for (int i = 0; i < 33; ++i) TextFit::forTesting::formatClock(QStringLiteral("HH:mm") + QString(i, QLatin1Char(' ')), moment);
  EXPECT_EQ(TextFit::forTesting::formatterCount(), 33u);
  // Finds 33 formatters, over the limit of 32, so the map is emptied before this one is added.
  TextFit::forTesting::formatClock(QStringLiteral("yyyy"), moment);
  EXPECT_EQ(TextFit::forTesting::formatterCount(), 1u);
  // ICU pattern letters, not Qt's: "SS" is hundredths, "EEEE" the day name.
  EXPECT_EQ(TextFit::forTesting::formatClock(QStringLiteral("HH:mm:ss:SS"), moment.addMSecs(470)), QStringLiteral("03:04:05:47"));
}

TEST(TextFit, RenderedInkStaysInsideTheFittedBox) {
  FreshCaches fresh;
  struct Case { const char* text; TextStyle::Weight weight; double size; };
  // The cases mix accents above capitals, descenders, several lines and large heavy letters, which
  // reach furthest towards the edges of the box.
  const Case cases[] = {
      {"Merhaba", TextStyle::Weight::regular, 64},   {"Çığ Şölen gÿ", TextStyle::Weight::heavy, 96},
      {"İyi yayınlar", TextStyle::Weight::bold, 40}, {"jpqy ÂÊ", TextStyle::Weight::semibold, 120},
      {"1\n2\n3", TextStyle::Weight::medium, 30},    {"WWWW", TextStyle::Weight::heavy, 200},
  };
  for (const Case& c : cases) {
    TextStyle st = style(c.size);
    st.weight = c.weight;
    const NRect frame = *TextFit::fittedFrame(textLayer(QString::fromUtf8(c.text), st));
    // Back from canvas fractions to reference pixels, so the block is rendered at scale 1 into
    // exactly the box that was fitted.
    const double w = frame.w * 1920, h = frame.h * 1080;
    const auto bitmap = textBlockImage(QString::fromUtf8(c.text), st, w, h, 1);
    ASSERT_TRUE(bitmap.has_value());
    PixelBuffer& b = *bitmap->buffer;
    const int pad = bitmap->pad;
    int outside = 0;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        // The fourth byte of each pixel is its alpha; the colour does not matter for where ink
        // lies.
        const uint8_t alpha = b.row(y)[4 * x + 3];
        // The box starts at the pad, not at 0, and one pixel of tolerance is given on each side
        // for rounding.
        const bool inside = x >= pad - 1 && x <= pad + w + 1 && y >= pad - 1 && y <= pad + h + 1;
        // Alpha up to 24 is passed over, so the faint rim of antialiased glyphs does not count as
        // ink outside.
        if (alpha > 24 && !inside) ++outside;
      }
    EXPECT_EQ(outside, 0) << c.text;
  }
}
