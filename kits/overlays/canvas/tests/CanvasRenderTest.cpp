/*
 * Renders short scripts through renderFrame and renderEffects and checks image sizes, single
 * pixels, recorded addresses, kept words and error text. A test makes a script, stops if there is
 * none, and holds the script's lock while it renders and reads the fields. The result is empty
 * when the area is refused; otherwise it holds a QImage, or a Picture when the second argument is
 * true. Script globals live on between frames, but drawing state, asked addresses and drawn words
 * must not, so several tests render one script twice.
 */
#include "kits/overlays/canvas/tests/CanvasTestSupport.h"

using namespace pellavo;
using namespace pellavo::testing;

// The cases lie on both sides of the limits. In pixels, 4096 units at scale 2 give a width of 8192
// and pass, while 4097 give 8194 and are refused; heights pass at 16384. The lower limit counts
// script units instead: a width of 0.9 is refused at scale 1, yet 1.2 by 1.2 at scale 0.5 is only
// 0.6 pixels and still gives one pixel.
TEST(CanvasRender, SizeLimits) {
  auto s = makeScript(QStringLiteral("function frame(c) { c.fill(rect(0, 0, 1, 1)); }"));
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  struct Case { double w, h, scale; int pw, ph; };  // pw 0: nothing
  const Case cases[] = {{4096, 1, 2, 8192, 2},  {4097, 1, 2, 0, 0},  {1, 8192, 2, 2, 16384}, {1, 8193, 2, 0, 0},
                        {0.9, 10, 1, 0, 0},     {1.2, 1.2, 0.5, 1, 1}, {10, 10, 1.5, 15, 15}};
  for (const Case& c : cases) {
    const auto out = s->renderFrame(std::nullopt, false, QRectF(0, 0, c.w, c.h), c.scale, c.w, c.h, {}, 0);
    if (c.pw == 0) {
      EXPECT_FALSE(out) << c.w << "x" << c.h << "@" << c.scale;
      continue;
    }
    ASSERT_TRUE(out) << c.w << "x" << c.h << "@" << c.scale;
    EXPECT_EQ(std::get<QImage>(*out).size(), QSize(c.pw, c.ph)) << c.w << "x" << c.h << "@" << c.scale;
  }
  // A refused rectangle leaves the script untouched.
  s->asked = QStringList{QStringLiteral("kept")};
  EXPECT_FALSE(s->renderFrame(QStringLiteral("k"), false, QRectF(0, 0, 0.5, 5), 1, 1, 1, {}, 0));
  EXPECT_EQ(s->asked, QStringList{QStringLiteral("kept")});
  EXPECT_FALSE(s->askedBy.contains(QStringLiteral("k")));
}

// The first frame ends with three saves open, moved 50 to the right, at alpha 0.2 and clipped to
// one unit. renderFrame must unwind them, since the second frame does nothing but the plain fill.
// Opaque black at (5, 5) shows that alpha, clip and red are gone; a move left behind would have
// put the square at 50 to 60, where (55, 5) must be empty.
TEST(CanvasRender, UnbalancedSavesLeaveNoTrace) {
  auto s = makeScript(QStringLiteral(
      "var n = 0;\n"
      "function frame(c, W, H) {\n"
      "  n += 1;\n"
      "  if (n == 1) { c.saveGState(); c.translateBy(50, 0); c.saveGState(); c.setAlpha(0.2); c.saveGState();"
      "    c.clip(rect(0, 0, 1, 1)); c.setFillColor([1, 0, 0]); }\n"
      "  c.fill(rect(0, 0, 10, 10));\n"
      "}"));
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  s->renderFrame(std::nullopt, false, QRectF(0, 0, 100, 20), 1, 100, 20, {}, 0);
  EXPECT_EQ(s->depth, 0);
  const auto second = s->renderFrame(std::nullopt, false, QRectF(0, 0, 100, 20), 1, 100, 20, {}, 0);
  ASSERT_TRUE(second);
  const QImage image = std::get<QImage>(*second);
  EXPECT_TRUE(near(image.pixelColor(5, 5), 0, 0, 0, 255)) << describe(image.pixelColor(5, 5));
  EXPECT_EQ(image.pixelColor(55, 5).alpha(), 0);
}

TEST(CanvasRender, RectangleOriginAndMissingFrame) {
  auto s = makeScript(QStringLiteral("function frame(c, W, H) { c.setFillColor([1, 1, 1]); c.fill(rect(0, 0, W, H)); }"));
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  const double W = 100, H = 50;
  // The area starts 40 units left of and above the script's origin, so at scale 2 the origin is
  // pixel (80, 80) and the image is (100 + 80) * 2 by (50 + 80) * 2. The fill covers 80 to 280
  // across and 80 to 180 down; the probes sit just inside and outside two opposite corners.
  const auto out = s->renderFrame(std::nullopt, false, QRectF(-40, -40, W + 80, H + 80), 2, W, H, {}, 0);
  ASSERT_TRUE(out);
  const QImage image = std::get<QImage>(*out);
  EXPECT_EQ(image.size(), QSize(360, 260));
  EXPECT_EQ(image.pixelColor(79, 79).alpha(), 0);
  EXPECT_EQ(image.pixelColor(81, 81).alpha(), 255);
  EXPECT_EQ(image.pixelColor(279, 179).alpha(), 255);
  EXPECT_EQ(image.pixelColor(281, 181).alpha(), 0);

  auto none = makeScript(QStringLiteral("var x = 1;"));
  std::lock_guard guard2(none->lock);
  // A script without a frame function still gives a result, and a Picture's extent is in pixels:
  // 10 * 3 by 4 * 3.
  const auto empty = none->renderFrame(std::nullopt, true, QRectF(0, 0, 10, 4), 3, 10, 4, {}, 0);
  ASSERT_TRUE(empty);
  const Picture* picture = std::get_if<Picture>(&*empty);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->extent().width(), 30);
  EXPECT_EQ(picture->extent().height(), 12);
}

TEST(CanvasRender, AskedByKeepsEachKeysAddresses) {
  auto s = makeScript(QStringLiteral(
      "var a = 'https://127.0.0.1:9/a.png', b = 'https://127.0.0.1:9/b.png';\n"
      "function effects(c, W, H, s, t, list) { for (var i = 0; i < list.length; i++) K.image(c, list[i].src, rect(0, 0, 5, 5)); }"));
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  const QVariantList both{QVariantMap{{"src", "https://127.0.0.1:9/a.png"}}, QVariantMap{{"src", "https://127.0.0.1:9/b.png"}},
                          QVariantMap{{"src", "https://127.0.0.1:9/a.png"}}, QVariantMap{{"src", "https://127.0.0.1:9/z.png"}}};
  s->renderEffects(QStringLiteral("input"), false, QRectF(0, 0, 10, 10), 1, 10, 10, {}, 0, both);
  s->renderEffects(QStringLiteral("sub"), false, QRectF(0, 0, 10, 10), 1, 10, 10, {}, 0,
                   QVariantList{QVariantMap{{"src", "https://127.0.0.1:9/b.png"}}});
  EXPECT_EQ(s->askedBy.value(QStringLiteral("input")),
            (QStringList{"https://127.0.0.1:9/a.png", "https://127.0.0.1:9/b.png", "https://127.0.0.1:9/a.png"}));
  EXPECT_EQ(s->askedBy.value(QStringLiteral("sub")), QStringList{"https://127.0.0.1:9/b.png"});
  EXPECT_EQ(s->asked, QStringList{"https://127.0.0.1:9/b.png"});
}

TEST(CanvasRender, ScriptErrorKeepsWhatWasDrawn) {
  auto s = makeScript(QStringLiteral("function frame(c) { c.fill(rect(0, 0, 5, 5)); null.boom; c.fill(rect(5, 5, 5, 5)); }"));
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  const auto out = s->renderFrame(std::nullopt, false, QRectF(0, 0, 10, 10), 1, 10, 10, {}, 0);
  // A throw ends the script's function but not the render: what was drawn before it is still
  // handed back.
  ASSERT_TRUE(out);
  EXPECT_EQ(std::get<QImage>(*out).pixelColor(2, 2).alpha(), 255);
  EXPECT_EQ(std::get<QImage>(*out).pixelColor(7, 7).alpha(), 0);
  EXPECT_TRUE(s->lastError.value_or(QString()).startsWith(QStringLiteral("line 1: TypeError")));
}

// Green is set before the first save and red at the innermost level, so a green pixel shows that
// the restores came all the way back.
TEST(CanvasRender, DeepSavesStayBalanced) {
  auto s = makeScript(QStringLiteral(
      "function frame(c) {\n"
      "  c.setFillColor([0, 1, 0]);\n"
      "  for (var i = 0; i < 100000; i++) c.saveGState();\n"
      "  c.setFillColor([1, 0, 0]);\n"
      "  for (var j = 0; j < 100000; j++) c.restoreGState();\n"
      "  c.fill(rect(0, 0, 4, 4));\n"
      "}"));
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  const auto out = s->renderFrame(std::nullopt, false, QRectF(0, 0, 4, 4), 1, 4, 4, {}, 0);
  ASSERT_TRUE(out);
  EXPECT_FALSE(s->lastError) << s->lastError->toStdString();
  EXPECT_TRUE(near(std::get<QImage>(*out).pixelColor(2, 2), 0, 255, 0, 255)) << describe(std::get<QImage>(*out).pixelColor(2, 2));
}

namespace {

// Words are kept for the look check only in its runs, decided on the first ask.
const bool kLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

}  // namespace

// The words a script draws are kept where the picture made of its image has
// them (y up): every lit pixel of the letters lies in the box, at the size
// and strength the drawing gives them, whatever moves or fades them.
TEST(CanvasRender, DrawnWordsAreKeptWhereTheirLettersLie) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  struct Case {
    const char* name;
    const char* before;  // drawing state set before the words
    QRectF rect;
    double scale;
    double size;   // the letters' size in pixels
    double alpha;
  };
  // The expected size is the script's 20 times its own scaling times the render scale: 20 * 2 =
  // 40, and 20 * 1.5 * 1.5 = 45 in the last case.
  const Case cases[] = {
      {"plain", "", QRectF(0, 0, 200, 80), 1, 20, 1},
      {"at twice the scale", "", QRectF(0, 0, 200, 80), 2, 40, 1},
      {"moved, half strong", "c.translateBy(30, 25); c.setAlpha(0.5);", QRectF(0, 0, 200, 80), 1, 20, 0.5},
      {"a padded area, enlarged", "c.scaleBy(1.5, 1.5);", QRectF(-40, -40, 280, 160), 1.5, 45, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = makeScript(QStringLiteral("function frame(c, W, H) {\n"
                                       "  c.setFillColor([0.1, 0.1, 0.1]); c.fill(rect(-40, -40, 400, 400));\n"
                                       "  %1\n"
                                       "  K.text(c, 'Merhaba dünya', {size: 20, weight: 700, color: [1, 1, 1]}, 8, 6);\n"
                                       "}")
                            .arg(QLatin1String(c.before)));
    ASSERT_TRUE(s);
    std::lock_guard guard(s->lock);
    const auto out = s->renderFrame(std::nullopt, false, c.rect, c.scale, 200, 80, {}, 0);
    ASSERT_TRUE(out);
    const QImage image = std::get<QImage>(*out);
    ASSERT_EQ(s->drawnTexts.size(), 1u);
    const PictureText& run = s->drawnTexts.front();
    EXPECT_EQ(run.text, QStringLiteral("Merhaba dünya"));
    EXPECT_NEAR(run.size, c.size, 0.01);
    EXPECT_TRUE(run.bold);
    EXPECT_NEAR(run.color.alphaF(), c.alpha, 0.01);
    // Back in the image's rows, a pixel of slack for the letters' soft edges.
    const QRectF box(run.box.x() - 1, image.height() - run.box.y() - run.box.height() - 1, run.box.width() + 2,
                     run.box.height() + 2);
    int lit = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // The background's red is about 26 and white letters at half strength come to about 140,
        // so 60 tells letters from ground.
        if (image.pixelColor(x, y).red() < 60) continue;
        ++lit;
        if (!box.contains(QPointF(x + 0.5, y + 0.5))) ++outside;
      }
    // With no lit pixels the next check would pass without testing anything.
    EXPECT_GT(lit, 50);
    EXPECT_EQ(outside, 0);
  }
  // A drawing without words keeps none of the last one's.
  auto s = makeScript(QStringLiteral("var n = 0; function frame(c) { n += 1; if (n == 1) K.text(c, 'bir', {}, 0, 0); }"));
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  ASSERT_TRUE(s->renderFrame(std::nullopt, false, QRectF(0, 0, 50, 20), 1, 50, 20, {}, 0));
  EXPECT_EQ(s->drawnTexts.size(), 1u);
  ASSERT_TRUE(s->renderFrame(std::nullopt, false, QRectF(0, 0, 50, 20), 1, 50, 20, {}, 0));
  EXPECT_TRUE(s->drawnTexts.empty());
}
