/*
 * Runs short scripts against the drawing interface and checks them by painted pixels or by the
 * text of a result. Two tables cover most rules: one draws script bodies and probes points of the
 * picture, the other evaluates expressions on one script outside a drawing. The later tests call
 * the style and icon readers directly, or scan a picture for where its ink begins and ends. Values
 * made while drawing are left on `globalThis` and read from the kept script afterwards.
 */
#include "kits/overlays/canvas/tests/CanvasTestSupport.h"

#include "platform/gfx/Symbols.h"
#include "support/KitLanguage.h"

using namespace pellavo;
using namespace pellavo::testing;

namespace {

// Positions are in the units the script draws in, not in pixels; `at` is given the scale along
// with them.
struct Probe {
  double x, y;
  int r, g, b, a;  // a < 0: only "some paint" (alpha above 40); a == 0: transparent
};

struct PixelCase {
  const char* what;
  const char* body;
  double w, h, scale;
  std::vector<Probe> probes;
};

// Compared by exact value, so another negative alpha would be taken as a colour to match. The r, g
// and b of such a probe are ignored.
constexpr int kAny = -1;

}  // namespace

// Most probes sit just on either side of a limit. A radius of 50 on height 40 becomes 20, so the
// point 1,1 is about 27 from the corner's centre at 20,20 and stays empty, while 10,5 is about 18
// away and is painted. The shadow of a square from 20 to 40 moves to 30 to 50, so 44 is half black
// and 54, past the blur, is clear.
TEST(CanvasNatives, DrawingTable) {
  // More rows by their numbers. Sixteen green stops end at 15/20, and the red seventeenth is
  // dropped, so 98 is still green. In the gradient from 25 to 75, point 26 is 1/50 along, which
  // gives 250 red and 5 blue. The stretched icon has no usable sides, so both are 24; its path
  // fills half of that, and 20 is painted while 30 is not. Icon parts start every 3 units: the
  // 24th covers 69 to 71, and the next would have covered 73.
  const PixelCase cases[] = {
      {"colour as a name is magenta", "c.setFillColor('red'); c.fill(rect(0,0,W,H));", 10, 10, 1, {{5, 5, 255, 0, 255, 255}}},
      {"two components are magenta", "c.setFillColor([1,0]); c.fill(rect(0,0,W,H));", 10, 10, 1, {{5, 5, 255, 0, 255, 255}}},
      {"three components are opaque", "c.setFillColor([1,0,0]); c.fill(rect(0,0,W,H));", 10, 10, 1, {{5, 5, 255, 0, 0, 255}}},
      {"default fill is black", "c.fill(rect(0,0,W,H));", 10, 10, 1, {{5, 5, 0, 0, 0, 255}}},
      {"radius limited to half the height",
       "c.setFillColor([1,1,1]); c.addPath(K.rounded(rect(0,0,100,40), 50)); c.fillPath();", 100, 40, 1,
       {{10, 5, 255, 255, 255, 255}, {1, 1, 0, 0, 0, 0}, {50, 20, 255, 255, 255, 255}}},
      {"negative radius is a plain rectangle",
       "c.setFillColor([1,1,1]); c.addPath(K.rounded(rect(0,0,100,40), -5)); c.fillPath();", 100, 40, 1,
       {{0.5, 0.5, 255, 255, 255, 255}}},
      {"four radii", "c.setFillColor([1,1,1]); c.addPath(K.rounded(rect(0,0,100,40), 20, 0, 0, 0)); c.fillPath();",
       100, 40, 1, {{1, 1, 0, 0, 0, 0}, {99, 1, 255, 255, 255, 255}, {99, 39, 255, 255, 255, 255}}},
      {"line on an empty path draws nothing",
       "c.setLineWidth(10); c.addLine(100, 50); c.addLine(0, 50); c.strokePath();", 100, 100, 1, {{50, 50, 0, 0, 0, 0}}},
      {"line after move draws", "c.setLineWidth(10); c.move(0, 50); c.addLine(100, 50); c.strokePath();", 100, 100, 1,
       {{50, 50, 0, 0, 0, 255}, {50, 30, 0, 0, 0, 0}}},
      {"restore with nothing saved", "c.restoreGState(); c.restoreGState(); c.setFillColor([0,0,1]); c.fill(rect(0,0,W,H));",
       10, 10, 1, {{5, 5, 0, 0, 255, 255}}},
      {"save and restore the fill colour",
       "c.setFillColor([0,1,0]); c.saveGState(); c.setFillColor([1,0,0]); c.restoreGState(); c.fill(rect(0,0,W,H));",
       10, 10, 1, {{5, 5, 0, 255, 0, 255}}},
      {"the path is placed when added, not when filled",
       "c.setFillColor([1,1,1]); c.addPath(K.rounded(rect(0,0,10,10), 0)); c.translateBy(50, 50); c.fillPath();",
       100, 100, 1, {{5, 5, 255, 255, 255, 255}, {55, 55, 0, 0, 0, 0}}},
      {"shadow 10 units below at scale 2",
       "c.setShadow(0, 10, 4); c.setFillColor([1,1,1]); c.fill(rect(20, 20, 20, 20));", 60, 60, 2,
       {{30, 30, 255, 255, 255, 255}, {30, 44, 0, 0, 0, 127}, {30, 54, 0, 0, 0, 0}, {30, 14, 0, 0, 0, 0}}},
      {"shadow offset limited to 400 units", "c.setShadow(0, 1000, 0); c.fill(rect(0, 0, W, 10));", 20, 600, 1,
       {{10, 405, 0, 0, 0, 127}, {10, 395, 0, 0, 0, 0}}},
      {"cleared shadow", "c.setShadow(0, 10, 0); c.clearShadow(); c.fill(rect(0, 0, W, 10));", 20, 40, 1,
       {{10, 15, 0, 0, 0, 0}}},
      {"one gradient stop paints nothing", "c.drawLinearGradient([[[1,0,0],0]], 0, 0, W, 0);", 100, 10, 1,
       {{50, 5, 0, 0, 0, 0}}},
      {"only sixteen stops count",
       "var s = []; for (var i = 0; i < 16; i++) s.push([[0,1,0], i / 20]); s.push([[1,0,0], 1]);"
       "c.drawLinearGradient(s, 0, 0, W, 0);",
       100, 10, 1, {{98, 5, 0, 255, 0, 255}}},
      {"nothing beyond the gradient's ends", "c.drawLinearGradient([[[1,0,0],0],[[0,0,1],1]], 25, 0, 75, 0);", 100, 10, 1,
       {{10, 5, 0, 0, 0, 0}, {90, 5, 0, 0, 0, 0}, {26, 5, 250, 0, 5, 255}}},
      {"radial ring", "c.drawRadialGradient([[[1,1,1],0],[[1,1,1],1]], 50, 50, 10, 30);", 100, 100, 1,
       {{50, 50, 0, 0, 0, 0}, {50, 30, 255, 255, 255, 255}, {50, 5, 0, 0, 0, 0}}},
      {"forged path objects draw nothing",
       "var p = K.rounded(rect(0,0,W,H), 0); c.addPath({}); c.addPath(Object.create(p)); c.addPath(JSON.parse('{}'));"
       "c.fillPath();",
       10, 10, 1, {{5, 5, 0, 0, 0, 0}}},
      {"clip to a path", "c.addPath(K.ellipse(rect(0,0,W,H))); c.clip(); c.fill(rect(0,0,W,H));", 100, 100, 1,
       {{50, 50, 0, 0, 0, 255}, {2, 2, 0, 0, 0, 0}}},
      {"alpha clamped", "c.setAlpha(7); c.fill(rect(0,0,W,H));", 10, 10, 1, {{5, 5, 0, 0, 0, 255}}},
      {"arc clockwise and not", "c.setFillColor([1,1,1]); c.move(50,50); c.addArc(50, 50, 40, 0, Math.PI / 2, false); c.fillPath();",
       100, 100, 1, {{70, 70, 255, 255, 255, 255}, {30, 30, 0, 0, 0, 0}}},
      {"platform glyph of 4000 units draws nothing", "K.platform(c, 'twitch', rect(0, 0, 4000, 20));", 100, 20, 1,
       {{10, 10, 0, 0, 0, 0}}},
      {"platform glyph", "K.platform(c, 'twitch', rect(0, 0, 20, 20));", 100, 20, 1, {{10, 2, 0, 0, 0, kAny}}},
      {"unknown platform", "K.platform(c, 'myspace', rect(0, 0, 20, 20));", 100, 20, 1, {{10, 10, 0, 0, 0, 0}}},
      {"icon stretched in one colour",
       "K.icon(c, {w: 0, parts: [{d: 'M0 0H12V24H0Z', fill: '#00FF00'}]}, rect(0, 0, 48, 10), [1, 0, 0]);", 48, 10, 1,
       {{20, 5, 255, 0, 0, 255}, {30, 5, 0, 0, 0, 0}}},
      {"icon parts keep their colours and only 24 count",
       "var ps = []; for (var i = 0; i < 30; i++) ps.push({d: 'M' + (i * 3) + ' 0h2v4h-2z', fill: i == 0 ? '#00FF00' : 'nope'});"
       "K.iconParts(c, {parts: ps}, 0, 0, [0, 0, 1]);",
       100, 4, 1, {{1, 2, 0, 255, 0, 255}, {4, 2, 0, 0, 255, 255}, {70, 2, 0, 0, 255, 255}, {73, 2, 0, 0, 0, 0}}},
      {"avatar without picture is a disc", "K.avatar(c, '', 'ali', rect(0, 0, 40, 40));", 40, 40, 1,
       {{2, 2, 0, 0, 0, 0}, {8, 20, 0, 0, 0, kAny}}},
  };
  for (const PixelCase& c : cases) {
    const QImage image = drawBody(QString::fromUtf8(c.body), c.w, c.h, c.scale);
    // Stops the whole test, because without a picture the probes have nothing to read. The probes
    // below only expect, so one run shows all that differ.
    ASSERT_FALSE(image.isNull()) << c.what;
    for (const Probe& p : c.probes) {
      const QColor got = at(image, p.x, p.y, c.scale);
      // The three kinds of probe differ in strictness: some paint, almost none, or a colour within
      // 8 per channel. "Almost none" allows alpha up to 5, which leaves room for soft edges.
      if (p.a == kAny)
        EXPECT_GT(got.alpha(), 40) << c.what << " at " << p.x << "," << p.y << " " << describe(got);
      else if (p.a == 0)
        EXPECT_LT(got.alpha(), 6) << c.what << " at " << p.x << "," << p.y << " " << describe(got);
      else
        EXPECT_TRUE(near(got, p.r, p.g, p.b, p.a, 8)) << c.what << " at " << p.x << "," << p.y << " " << describe(got);
    }
  }
}

TEST(CanvasNatives, ValueTable) {
  // Set before the table because the row for `K.upper('i')` holds the Turkish answer.
  setKitLanguage(QStringLiteral("tr"));
  auto s = makeScript(QString());
  ASSERT_TRUE(s);
  struct Case { const char* expr; const char* expected; };
  // All rows run outside a drawing, so `K.image` and `K.symbol` answer false whatever they are
  // given, and `K.text` only measures. A rectangle holds its left and top edges but not its right
  // one. 0x80 is 128, and 128/255 gives the long fraction. The flag counts as one character, so
  // with a space and two letters the count is 4. The last row fixes the number of natives: adding
  // or removing one means changing it.
  const Case cases[] = {
      {"rect(0, 0, 10, 10).contains(10, 5)", "false"},
      {"rect(0, 0, 10, 10).contains(0, 0)", "true"},
      {"rect(1, 2, 3, 4).insetBy(1, 1).width", "1"},
      {"rect(0, 0, 2, 2).union(rect(5, 5, 1, 1)).maxX", "6"},
      {"K.color(0xFF8000, 0.5).join()", "1,0.5019607843137255,0,0.5"},
      {"K.ease(0.25)", "0.0625"},
      {"K.ramp(5, 0, 10)", "0.5"},
      {"K.width('abc', 12) == K.width('abc', {size: 14, color: [1,1,1]})", "true"},
      {"K.width('abc', {size: 0}) == K.width('abc', {size: 1})", "true"},
      {"K.width('abc', {size: 1000}) == K.width('abc', {size: 400})", "true"},
      {"K.width('', {})", "0"},
      {"K.text(null, 'abc', {}, 0, 0) == K.width('abc', {})", "true"},
      {"K.upper('i')", "İ"},
      {"K.lower('I')", "i"},
      {"K.count('\\uD83C\\uDDF9\\uD83C\\uDDF7 ab')", "4"},
      {"K.lines(K.attributed('bir iki üç dört beş altı yedi', {size: 14}), 30, 30, 0).length", "1"},
      {"K.lines(K.attributed('a '.repeat(400), {size: 14}), 24, 24, 100).length", "40"},
      {"K.lines(K.attributed('mmmmmmmmmm', {size: 14}), 10, 10, 3)[0].width <= 24", "true"},
      {"K.lines([], 100, 100, 3).length", "0"},
      {"K.image(c, 'https://127.0.0.1:9/x.png', rect(0,0,10,10))", "false"},
      {"K.symbol(c, 'heart.fill', rect(0,0,10,10))", "false"},
      {"K.baseline({size: 10, line: 20}, 100) > 100", "true"},
      {"typeof __n.rounded(0, 0, 1, 1, 0)", "object"},
      {"Object.keys(__n).length", "44"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(evalText(*s, QString::fromUtf8(c.expr)), QString::fromUtf8(c.expected)) << c.expr;
  // None of the odd values above may have raised a script error. The message reads the error only
  // when the check fails, so an empty one is not touched.
  EXPECT_FALSE(s->lastError) << s->lastError->toStdString();

  // The same script is used on purpose: the new language must reach a machine that is already
  // running.
  setKitLanguage(QStringLiteral("en"));
  EXPECT_EQ(evalText(*s, QStringLiteral("K.upper('i')")), QStringLiteral("I"));
  EXPECT_EQ(evalText(*s, QStringLiteral("K.lower('I')")), QStringLiteral("i"));
  // Leaves Turkish in force again, as the setting outlives this test's script.
  setKitLanguage(QStringLiteral("tr"));
}

TEST(CanvasNatives, TextStyleReading) {
  auto s = makeScript(QString());
  ASSERT_TRUE(s);
  // Held because the test calls the machine and the reader directly, and both expect the caller to
  // own the script.
  std::lock_guard guard(s->lock);
  // The objects are written in round brackets because a brace at the start of a statement would be
  // read as a block, not as an object.
  auto style = [&](const char* expr) { return s->textStyle(s->vm()->evaluate(QString::fromLatin1(expr))); };
  EXPECT_EQ(style("({weight: 0})").weight, 1);
  EXPECT_EQ(style("({weight: 950.7})").weight, 950);
  EXPECT_EQ(style("({weight: 5000})").weight, 1000);
  // An empty object and a value that is no object take different paths: the first has its missing
  // colour read as magenta, the second keeps the untouched style with white and a line of 20.
  EXPECT_EQ(style("({})").color, colorFromRGBInt(0xFF00FF));
  EXPECT_EQ(style("12").color, QColor(255, 255, 255));
  EXPECT_EQ(style("12").line, 20);
  EXPECT_DOUBLE_EQ(style("({size: 10})").line, 14);
  // NaN counts as missing and gives the default 14; it is not pushed to the lower limit of 1.
  EXPECT_EQ(style("({size: NaN})").size, 14);
  EXPECT_FALSE(style("({font: 'Hiç Yok'})").family);
}

TEST(CanvasNatives, TextIsCutAndPlaced) {
  // Keeps the script alive after the picture is finished, so that the globals it set can still be
  // read.
  std::shared_ptr<CanvasScript> keep;
  const QImage cut = drawBody(QStringLiteral(
      "var st = {size: 14, color: [1,1,1]};"
      "globalThis.w50 = K.text(c, 'a long title that is wide', st, 10, 0, 50);"
      "globalThis.w0 = K.text(c, 'abc', st, 10, 30, 0);"
      "globalThis.empty = K.text(c, '', st, 0, 0);"
      "globalThis.wide = K.width('MMMM', st);"
      "K.text(c, 'MMMM', st, 200, 60, -1, true);"),
      300, 100, 1, &keep);
  ASSERT_FALSE(cut.isNull());
  // The returned width is the limit itself, not that of the shortened text. The next check shows
  // that 0 is a limit too, while the -1 of the last call means none.
  EXPECT_EQ(evalText(*keep, QStringLiteral("w50")), QStringLiteral("50"));
  EXPECT_EQ(evalText(*keep, QStringLiteral("w0")), QStringLiteral("0"));
  EXPECT_EQ(evalText(*keep, QStringLiteral("empty")), QStringLiteral("0"));
  // The cut line stays inside its 50 units.
  for (int y = 0; y < 25; ++y)
    for (int x = 61; x < 300; ++x) ASSERT_LT(cut.pixelColor(x, y).alpha(), 10) << x << "," << y;
  // Right-aligned at 200: ink starts near 200 − width and ends before 200.
  const double wide = evalText(*keep, QStringLiteral("wide")).toDouble();
  // Starting from crossed values makes a picture without ink fail the check on the left edge.
  int left = 300, right = -1;
  // Only the last text lies in these rows. At size 14 a line is 19.6 high, so the three texts take
  // about 0 to 20, 30 to 50 and 60 to 80.
  for (int y = 60; y < 80; ++y)
    for (int x = 0; x < 300; ++x)
      if (cut.pixelColor(x, y).alpha() > 60) left = std::min(left, x), right = std::max(right, x);
  // The 3 units allow for the empty space a letter has beside its ink.
  EXPECT_NEAR(left, 200 - wide, 3);
  EXPECT_LE(right, 200);
}

TEST(CanvasNatives, SymbolsFitTheirBox) {
  const QStringList names = gfx::symbolNames();
  ASSERT_FALSE(names.isEmpty());
  std::shared_ptr<CanvasScript> keep;
  const QImage image = drawBody(
      QStringLiteral("globalThis.drawn = K.symbol(c, '%1', rect(0, 0, 40, 20), [1, 1, 1]);"
                     "globalThis.none = K.symbol(c, 'no.such.symbol', rect(0, 0, 40, 20));")
          .arg(names.first()),
      40, 20, 1, &keep);
  // Needed beside the edge checks below, which a picture without ink would also meet.
  EXPECT_EQ(evalText(*keep, QStringLiteral("drawn")), QStringLiteral("true"));
  EXPECT_EQ(evalText(*keep, QStringLiteral("none")), QStringLiteral("false"));
  int left = 40, right = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      if (image.pixelColor(x, y).alpha() > 30) left = std::min(left, x), right = std::max(right, x);
  // The fitted square runs from 10 to 30, and each limit leaves one pixel for soft edges.
  EXPECT_GE(left, 9);  // a square symbol 20 high sits in the middle of 40
  EXPECT_LE(right, 31);
}

TEST(CanvasNatives, IconsAreReadOnceBySequence) {
  auto s = makeScript(QString());
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  // The closing `ic` makes the object the result of the script, and the variable keeps it
  // reachable for the change below.
  JSValueRef ic = s->vm()->evaluate(QStringLiteral("var ic = {__k: 7, w: 10, h: 5, parts: [{d: 'M0 0h1v1z', fill: '#fff'}]}; ic"));
  const std::optional<PageIcon> first = s->readIcon(ic);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->w, 10);
  // Without the number in `__k`, the changed object would now be refused, as its parts are no
  // longer a list.
  s->vm()->evaluate(QStringLiteral("ic.w = 99; ic.parts = 5;"));
  EXPECT_EQ(s->readIcon(ic)->w, 10);  // kept as first seen
  // The same broken parts without a number: nothing is stored for this object, so it is read and
  // refused.
  EXPECT_FALSE(s->readIcon(s->vm()->evaluate(QStringLiteral("({parts: 5})"))));
  EXPECT_FALSE(s->readIcon(s->vm()->evaluate(QStringLiteral("'icon'"))));
}

TEST(CanvasNatives, ReadyRecordsPermittedAddressesOutsideADrawing) {
  // The address stands whole in the source; the last check uses one that does not.
  auto s = makeScript(QStringLiteral("var a = 'https://127.0.0.1:9/r.png';"));
  ASSERT_TRUE(s);
  EXPECT_EQ(evalText(*s, QStringLiteral("K.image(c, a, rect(0, 0, 5, 5))")), QStringLiteral("false"));
  EXPECT_TRUE(s->asked.isEmpty());  // outside a drawing nothing is fetched
  // False because the picture is not there yet, but the request is recorded for the owner in
  // `asked`.
  EXPECT_EQ(evalText(*s, QStringLiteral("K.ready(a)")), QStringLiteral("false"));
  EXPECT_EQ(s->asked, QStringList{QStringLiteral("https://127.0.0.1:9/r.png")});
  // Joined from two pieces while running and named nowhere in the source, so it is answered false
  // and `asked` stays at one entry.
  EXPECT_EQ(evalText(*s, QStringLiteral("K.ready('https://127.0.0.1:9/' + 'other.png')")), QStringLiteral("false"));
  EXPECT_EQ(s->asked.size(), 1);
}
