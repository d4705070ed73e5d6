/*
 * Draws through the `c2d` functions of `__gl` from script and compares pixels read back with
 * expected values. The helpers in kBlocks pack drawing state, paths and paints into Float64Arrays,
 * the form in which the calls take them. A test starts its own ScriptHost and runs the helpers
 * first; canvases then stay in script globals, so later steps build on what earlier ones drew and
 * their order matters. Results come back through `text` and `number`, and script errors gathered
 * in `errors` are checked in three of the four tests. The last test also saves its picture as a
 * PNG.
 */
#include "kits/scripthost/gl/tests/ScriptHostFixture.h"

#include <QDir>

using namespace pellavo;
using namespace pellavo::scripthost;
using pellavo::scripthost::gltest::ScriptHost;

namespace {

// Script helpers that build the blocks the way a Canvas 2D wrapper would.
const char* kBlocks = R"JS(
  var gl = __gl;
  function state(o) {
    o = o || {};
    var s = [1,0,0,1,0,0, 1, o.op || 0, 0,0,0,0, 0,0,0, o.width || 1, o.cap || 0, 0, 10, 0, 1];
    if (o.t) for (var i = 0; i < 6; ++i) s[i] = o.t[i];
    if (o.alpha !== undefined) s[6] = o.alpha;
    if (o.shadow) { s[8] = o.shadow[0]; s[9] = o.shadow[1]; s[10] = o.shadow[2]; s[11] = o.shadow[3];
                    s[12] = o.shadow[4]; s[13] = o.shadow[5]; s[14] = o.shadow[6]; }
    return new Float64Array(s.concat(o.dash || []));
  }
  function rect(x, y, w, h) { return new Float64Array([0,x,y, 1,x+w,y, 1,x+w,y+h, 1,x,y+h, 4]); }
  function circle(cx, cy, r) {
    var k = 0.5523 * r;
    return new Float64Array([0, cx + r, cy,
      3, cx + r, cy + k, cx + k, cy + r, cx, cy + r,
      3, cx - k, cy + r, cx - r, cy + k, cx - r, cy,
      3, cx - r, cy - k, cx - k, cy - r, cx, cy - r,
      3, cx + k, cy - r, cx + r, cy - k, cx + r, cy, 4]);
  }
  function colour(r, g, b, a) { return new Float64Array([0, r, g, b, a === undefined ? 1 : a]); }
  function linear(x0, y0, x1, y1, stops) { return new Float64Array([1, x0, y0, x1, y1].concat(stops)); }
  function pixel(cv, x, y) { return Array.from(gl.c2dGetImageData(cv, x, y, 1, 1)).join(','); }
)JS";

}  // namespace

TEST(Canvas2D, PathsPaintsAndTextByPixels) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  s.run(QString::fromUtf8(kBlocks) + QStringLiteral("var cv = gl.c2dNew(200, 100);"));
  // An empty `draw` runs nothing and only reads the canvas as the earlier cases left it.
  struct Case {
    const char* draw;
    int x, y;
    const char* want;
  };
  // Some points are picked to tell near misses apart. The scaled line has width 3 x 2 = 6 around y
  // = 90 and covers 87 to 93, so row 87 is green; at width 3 it would begin at 88.5. The ring of
  // radius 30 and width 4 covers 28 to 32 from its centre. The adding case needs the green that
  // the case before it left. A gradient stop takes five numbers, so three make no whole stop.
  const Case cases[] = {
      {"gl.c2dFill(cv, state(), rect(10, 10, 30, 20), colour(1, 0, 0), false)", 20, 20, "255,0,0,255"},
      {"", 50, 20, "0,0,0,0"},
      // a 20-number state is no state: drawn plainly
      {"gl.c2dFill(cv, new Float64Array(20).fill(3), rect(60, 10, 10, 10), colour(0, 0, 1), false)", 65, 15, "0,0,255,255"},
      // a stroked circle: on the ring, not inside
      {"gl.c2dStroke(cv, state({width: 4}), circle(150, 50, 30), colour(0, 0, 1))", 180, 50, "0,0,255,255"},
      {"", 150, 50, "0,0,0,0"},
      // a transform that scales by 2 doubles the line, along the same path
      {"gl.c2dStroke(cv, state({width: 3, t: [2,0,0,2,0,0]}), new Float64Array([0, 100, 90, 1, 190, 90]), colour(0, 1, 0))",
       150, 87, "0,255,0,255"},
      // composite code 26 is no mode: normal; 8 adds
      {"gl.c2dFill(cv, state({op: 26}), rect(10, 40, 10, 10), colour(0, 1, 0))", 15, 45, "0,255,0,255"},
      {"gl.c2dFill(cv, state({op: 8}), rect(10, 40, 10, 10), colour(1, 0, 0))", 15, 45, "255,255,0,255"},
      // colours that do not read draw magenta
      {"gl.c2dFill(cv, state(), rect(30, 40, 5, 5), new Float64Array([0, NaN, 0, 0, 1]), false)", 32, 42, "255,0,255,255"},
      // a gradient without a whole stop paints nothing
      {"gl.c2dFill(cv, state(), rect(40, 40, 5, 5), linear(40, 0, 45, 0, [0, 1, 0]), false)", 42, 42, "0,0,0,0"},
  };
  for (const Case& c : cases) {
    if (c.draw[0]) s.run(QString::fromUtf8(c.draw));
    EXPECT_EQ(s.text(QStringLiteral("pixel(cv, %1, %2)").arg(c.x).arg(c.y)), QString::fromUtf8(c.want)) << c.draw;
  }
  // A linear gradient runs red to blue from left to right.
  s.run(QStringLiteral("gl.c2dFill(cv, state(), rect(0, 60, 200, 10), linear(0, 0, 200, 0, [0, 1,0,0,1, 1, 0,0,1,1]), false);"));
  // The centre of column 2 lies at 2.5 / 200, about 1% along, so red is near 252 and blue near 3;
  // column 197 mirrors that at about 99%.
  const QStringList left = s.text(QStringLiteral("pixel(cv, 2, 65)")).split(QLatin1Char(','));
  const QStringList right = s.text(QStringLiteral("pixel(cv, 197, 65)")).split(QLatin1Char(','));
  EXPECT_GT(left[0].toInt(), 240);
  EXPECT_LT(left[2].toInt(), 15);
  EXPECT_GT(right[2].toInt(), 240);
  // A line of text in black: ink inside its box, centred on x with align 1.
  s.run(QStringLiteral("var tc = gl.c2dNew(200, 60);"
                       "gl.c2dText(tc, state(), 'HHHH', 100, 40, 0, 'Inter', 30, 400, false, 1, 0, colour(0, 0, 0));"
                       "var img = gl.c2dGetImageData(tc, 0, 0, 200, 60);"
                       "function inkColumns() { var l = 999, r = -1; for (var y = 0; y < 60; ++y) for (var x = 0; x < 200; ++x)"
                       "  if (img[(y * 200 + x) * 4 + 3] > 128) { l = Math.min(l, x); r = Math.max(r, x); } return [l, r]; }"
                       "var cols = inkColumns();"));
  const double l = s.number(QStringLiteral("cols[0]")), r = s.number(QStringLiteral("cols[1]"));
  // Without ink the columns stay at 999 and -1, so the difference is negative and this fails.
  EXPECT_GT(r - l, 40);
  EXPECT_NEAR((l + r) / 2, 100, 3);
  // The measured width is typographic and includes the space beside the letters, while the columns
  // span ink alone; the tolerance covers that gap.
  EXPECT_NEAR(s.number(QStringLiteral("gl.c2dMeasure('HHHH', 'Inter', 30, 400, false)[0]")), r - l, 8);
  EXPECT_EQ(s.number(QStringLiteral("gl.c2dMeasure('HHHH', 'Inter', 30, 400, false).length")), 7);
  // Half the width squeezes the line to half.
  s.run(QStringLiteral("gl.c2dResize(tc, 200, 60); var w = gl.c2dMeasure('HHHH', 'Inter', 30, 400, false)[0];"
                       "gl.c2dText(tc, state(), 'HHHH', 100, 40, w / 2, 'Inter', 30, 400, false, 1, 0, colour(0, 0, 0));"
                       "img = gl.c2dGetImageData(tc, 0, 0, 200, 60); cols = inkColumns();"));
  // The resize clears the first line, whose wider ink would otherwise be counted again. `l` and
  // `r` still hold the first measurement, since only the script's `cols` was overwritten.
  EXPECT_NEAR(s.number(QStringLiteral("cols[1] - cols[0]")), (r - l) / 2, 4);
  EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join(QLatin1Char('\n')).toStdString();
}

TEST(Canvas2D, HueSaturationColorAndLuminosityBlendWithTheBackdrop) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  s.run(QString::fromUtf8(kBlocks) + QStringLiteral("var cv = gl.c2dNew(60, 20);"));
  struct Case {
    int op;                // 22 hue … 25 luminosity
    const char* backdrop;  // colour(...) arguments
    const char* source;
    // Take the last case: red has luminosity 0.3 and green 0.59, so adding 0.29 gives (1.29, 0.29,
    // 0.29). Clipping pulls the channels towards 0.59 by 0.41 / 0.70, which gives (1, 0.414,
    // 0.414), or 255, 106, 106.
    int want[3];
  };
  // Worked out by hand from the standard's SetLum, SetSat and ClipColor.
  const Case cases[] = {
      {22, "1, 0, 0", "0, 0, 1", {54, 54, 255}},      // blue's hue at red's saturation and lightness
      {22, "0.5, 0.5, 0.5", "0, 0, 1", {128, 128, 128}},  // a grey backdrop has no saturation to give
      {23, "1, 0, 0", "0, 0, 1", {255, 0, 0}},        // blue is as saturated as red: no change
      {24, "0.5, 0.5, 0.5", "0, 0, 1", {112, 112, 255}},  // blue brought to the grey's lightness
      {25, "1, 0, 0", "0, 1, 0", {255, 106, 106}},    // red at green's lightness
  };
  // Resizing to the same size wipes the canvas, so the cases do not affect one another. The
  // blended fill covers the whole canvas but is clipped to the left half, which leaves the plain
  // backdrop on the right for comparison.
  for (const Case& c : cases) {
    s.run(QStringLiteral("gl.c2dResize(cv, 60, 20);"
                         "gl.c2dFill(cv, state(), rect(0, 0, 60, 20), colour(%1), false);"
                         "gl.c2dSave(cv); gl.c2dClip(cv, rect(0, 0, 30, 20), false);"
                         "gl.c2dFill(cv, state({op: %2}), rect(0, 0, 60, 20), colour(%3), false);"
                         "gl.c2dRestore(cv);")
              .arg(QString::fromLatin1(c.backdrop))
              .arg(c.op)
              .arg(QString::fromLatin1(c.source)));
    const QStringList inside = s.text(QStringLiteral("pixel(cv, 10, 10)")).split(QLatin1Char(','));
    // Stops before the loop indexes the list, which is shorter if the read failed.
    ASSERT_EQ(inside.size(), 4) << c.op;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(inside[i].toInt(), c.want[i], 1) << "mode " << c.op << " channel " << i;
    EXPECT_EQ(inside[3].toInt(), 255);
    // Outside the clip the backdrop stays.
    const QStringList outside = s.text(QStringLiteral("pixel(cv, 45, 10)")).split(QLatin1Char(','));
    const QStringList back = QString::fromLatin1(c.backdrop).split(QStringLiteral(", "));
    // Half intensity is 127.5, which may be stored as 127 or 128, hence the tolerance of 1.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(outside[i].toInt(), back[i].toDouble() * 255, 1) << "mode " << c.op;
  }
  EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join(QLatin1Char('\n')).toStdString();
}

TEST(Canvas2D, ClipsClearsAndImageData) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  s.run(QString::fromUtf8(kBlocks) + QStringLiteral("var cv = gl.c2dNew(40, 40);"
                                                    "gl.c2dFill(cv, state(), rect(0, 0, 40, 40), colour(1, 1, 1), false);"
                                                    "gl.c2dSave(cv); gl.c2dClip(cv, rect(0, 0, 20, 40), false);"
                                                    "gl.c2dClear(cv, rect(10, 10, 20, 20));"));
  // Both points lie in the cleared square from 10 to 30, but the clip ends at x = 20, so only the
  // first is cleared.
  EXPECT_EQ(s.text(QStringLiteral("pixel(cv, 15, 15)")), QStringLiteral("0,0,0,0"));
  EXPECT_EQ(s.text(QStringLiteral("pixel(cv, 25, 15)")), QStringLiteral("255,255,255,255"));
  // The first restore removes the clip, and the same clear now reaches x = 25. The two further
  // restores have no matching save and must do no harm.
  s.run(QStringLiteral("gl.c2dRestore(cv); gl.c2dClear(cv, rect(10, 10, 20, 20)); gl.c2dRestore(cv); gl.c2dRestore(cv);"));
  EXPECT_EQ(s.text(QStringLiteral("pixel(cv, 25, 15)")), QStringLiteral("0,0,0,0"));

  s.run(QStringLiteral("gl.c2dPutImageData(cv, new Uint8Array([255,0,0,128, 9,9,9,0]), 2, 1, 0, 0);"));
  // Of the four pixels from (-1,-1), only the last is on the canvas; the others read as
  // transparent. The half-transparent red replaced the white there rather than blending with it.
  EXPECT_EQ(s.text(QStringLiteral("Array.from(gl.c2dGetImageData(cv, -1, -1, 2, 2)).join(',')")),
            QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,255,0,0,128"));
  // The pixel was written as 9,9,9,0; premultiplied storage keeps no colour at alpha 0, so zeros
  // come back.
  EXPECT_EQ(s.text(QStringLiteral("pixel(cv, 1, 0)")), QStringLiteral("0,0,0,0"));
  // A width of 0 is read as 1, giving 1 x 3 x 4 = 12 bytes, and in the next check a width of 10000
  // is cut to 4096.
  EXPECT_EQ(s.number(QStringLiteral("gl.c2dGetImageData(cv, 0, 0, 0, 3).length")), 12);
  EXPECT_EQ(s.number(QStringLiteral("gl.c2dGetImageData(cv, 0, 0, 10000, 1).length")), 4096 * 4);
  EXPECT_EQ(s.text(QStringLiteral("String(gl.c2dGetImageData({}, 0, 0, 1, 1))")), QStringLiteral("null"));
  // Too few bytes, or sizes that do not make a picture: nothing is written.
  s.run(QStringLiteral("gl.c2dPutImageData(cv, new Uint8Array(7).fill(255), 2, 1, 0, 0);"
                       "gl.c2dPutImageData(cv, new Uint8Array(16).fill(255), -2, -2, 0, 0);"
                       "gl.c2dPutImageData(cv, new Uint8Array(16).fill(255), 2, 2, 39, 39);"));
  // Two pixels need 8 bytes, so 7 are refused. The sides -2 and -2 multiply to a plausible 16
  // bytes, so the signs have to be checked apart from the size.
  EXPECT_EQ(s.text(QStringLiteral("pixel(cv, 1, 0)")), QStringLiteral("0,0,0,0"));
  EXPECT_EQ(s.text(QStringLiteral("pixel(cv, 39, 39)")), QStringLiteral("255,255,255,255"));
  // A corner of a picture lands where the source rectangle says.
  s.run(QStringLiteral("var src = gl.c2dNew(100, 100); gl.c2dFill(src, state(), rect(0, 0, 100, 100), colour(0, 0, 1), false);"
                       "var dst = gl.c2dNew(60, 60); gl.c2dImage(dst, state(), src, -10, -10, 20, 20, 0, 0, 40, 40);"));
  // The 20 x 20 source square starts at -10 and is drawn at twice its size, so the picture's
  // corner lands at (20,20). Point 15 maps to source -2.5, outside the picture, and 45 lies beyond
  // the 40 x 40 target.
  EXPECT_EQ(s.text(QStringLiteral("pixel(dst, 25, 25)")), QStringLiteral("0,0,255,255"));
  EXPECT_EQ(s.text(QStringLiteral("pixel(dst, 15, 15)")), QStringLiteral("0,0,0,0"));
  EXPECT_EQ(s.text(QStringLiteral("pixel(dst, 45, 45)")), QStringLiteral("0,0,0,0"));
  // Sides 0 and -5 still make a small canvas. Index 7 is the alpha of the second pixel, which is
  // off that canvas and reads as 0.
  EXPECT_EQ(s.number(QStringLiteral("var small = gl.c2dNew(0, -5); gl.c2dGetImageData(small, 0, 0, 2, 1)[7]")), 0);
}

TEST(Canvas2D, RendersATestCard) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  s.run(QString::fromUtf8(kBlocks) + QStringLiteral(R"JS(
    var card = gl.c2dNew(640, 360);
    gl.c2dFill(card, state(), rect(0, 0, 640, 360), linear(0, 0, 640, 360, [0, 0.08,0.09,0.14,1, 1, 0.16,0.12,0.28,1]), false);
    var bars = [[1,1,1],[1,1,0],[0,1,1],[0,1,0],[1,0,1],[1,0,0],[0,0,1]];
    for (var i = 0; i < bars.length; ++i)
      gl.c2dFill(card, state(), rect(40 + i * 80, 40, 80, 120), colour(bars[i][0], bars[i][1], bars[i][2]), false);
    gl.c2dStroke(card, state({width: 6, cap: 1}), circle(320, 240, 70), linear(250, 0, 390, 0, [0, 1,0.5,0,1, 1, 0.2,0.6,1,1]));
    gl.c2dFill(card, state({shadow: [0,0,0,0.7, 8, 4, 4]}), circle(120, 250, 40), colour(0.95, 0.3, 0.4), false);
    gl.c2dStroke(card, state({width: 3, dash: [12, 6]}), rect(460, 200, 140, 100), colour(1, 1, 1));
    gl.c2dText(card, state(), 'Pellavo 2D', 320, 345, 0, 'Inter', 28, 700, false, 1, 0, colour(1, 1, 1));
    gl.c2dText(card, state(), 'gradient', 530, 258, 0, 'DejaVu Serif', 26, 400, true, 1, 2,
               linear(470, 0, 590, 0, [0, 1,0.8,0,1, 1, 1,0.2,0.5,1]));
  )JS"));
  EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join(QLatin1Char('\n')).toStdString();
  const QString bytes = s.text(QStringLiteral("Array.from(gl.c2dGetImageData(card, 0, 0, 640, 360)).join(',')"));
  const QStringList values = bytes.split(QLatin1Char(','));
  // The loop below reads exactly this many values, so a shorter list must stop the test here.
  ASSERT_EQ(values.size(), 640 * 360 * 4);
  QImage image(640, 360, QImage::Format_RGBA8888);
  // Rows of 640 x 4 = 2560 bytes need no padding in a QImage, so the values can be written as one
  // flat run. The format has straight alpha, as the image data does.
  for (int i = 0; i < 640 * 360 * 4; ++i) image.bits()[i] = static_cast<uint8_t>(values[i].toInt());
  // The first bar is white and spans x 40 to 120 and y 40 to 160, so this point is well inside it.
  EXPECT_EQ(image.pixelColor(80, 100), QColor(255, 255, 255));
  // QImage::save does not create missing directories.
  QDir().mkpath(QStringLiteral(PELLAVO_SNAPSHOT_DIR));
  EXPECT_TRUE(image.save(QStringLiteral(PELLAVO_SNAPSHOT_DIR "/scripthost-canvas2d-card.png")));
}
