/*
 * Checks how family lists turn into fonts, what outlines and metrics scripts get for a glyph, how
 * font bytes handed over by a script join the lookup, and how pictures and text are converted.
 * Font lookup is called directly from C++, the rest goes through __gl. Files and pictures made in
 * C++ reach the scripts as properties of the global object. The expected families, Inter and the
 * DejaVu faces, have to be available where the tests run.
 */
#include "kits/scripthost/gl/ScriptFonts.h"
#include "kits/scripthost/gl/tests/ScriptHostFixture.h"

#include <QFile>
#include <QFontInfo>
#include <QBuffer>

using namespace pellavo;
using namespace pellavo::scripthost;
using pellavo::scripthost::gltest::ScriptHost;

TEST(ScriptFonts, FamilyListsResolveWithGenericNamesAndWeights) {
  struct Case {
    const char* list;
    int weight;
    const char* family;
    QFont::Weight want;
  };
  // A list is tried from left to right and the first name that gives a font wins, with spaces and
  // quotes around names ignored. If none does, the result is Inter. Weights between or beyond the
  // named steps go to one of them: 650 to DemiBold, 0 to Thin and 1000 to Black.
  const Case cases[] = {
      {" 'DejaVu Serif' , sans-serif", 400, "DejaVu Serif", QFont::Normal},
      {"\"No Such Face\", sans-serif", 650, "Inter", QFont::DemiBold},
      {"No Such Face, Another One", 0, "Inter", QFont::Thin},
      {"rounded, monospace", 1000, "DejaVu Sans Mono", QFont::Black},
      {"serif, monospace", 700, "DejaVu Serif", QFont::Bold},
      {"system-ui", 300, "Inter", QFont::Light},
  };
  for (const Case& c : cases) {
    const QFont f = resolveFont(QString::fromUtf8(c.list), c.weight, false, 12);
    // QFontInfo tells which font was really matched; the QFont alone would only repeat the family
    // asked for.
    EXPECT_EQ(QFontInfo(f).family(), QString::fromUtf8(c.family)) << c.list;
    EXPECT_EQ(f.weight(), c.want) << c.list;
  }
  // Sizes are held to 1..1000 points.
  EXPECT_EQ(resolveFont(QStringLiteral("sans-serif"), 400, false, 0).pointSizeF(), 1);
  EXPECT_EQ(resolveFont(QStringLiteral("sans-serif"), 400, false, 5000).pointSizeF(), 1000);
  EXPECT_TRUE(resolveFont(QStringLiteral("sans-serif"), 400, true, 10).italic());
}

TEST(ScriptFonts, GlyphOutlinesAndMetricsInFontUnits) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  // The glyph stays in a global that the checks below read. Its outline is text: a letter followed
  // by 2 numbers for m and l, 4 for q and 6 for b. The first pair after a letter is the point
  // reached, ahead of any control points, so that is the pair compared with the start of the
  // contour.
  s.run(QStringLiteral("var g = __gl.glyph('Inter', 400, false, 'A');"));
  EXPECT_GT(s.number(QStringLiteral("g.ha")), 400);
  EXPECT_LT(s.number(QStringLiteral("g.x_min")), s.number(QStringLiteral("g.x_max")));
  // Every contour ends where it began.
  EXPECT_TRUE(s.flag(QStringLiteral(R"JS(
    var t = g.o.trim().split(' '), ok = t[0] === 'm', start = null, last = null, i = 0;
    function close() { if (start && (start[0] !== last[0] || start[1] !== last[1])) ok = false; }
    while (i < t.length) {
      var c = t[i];
      var n = c === 'm' || c === 'l' ? 2 : c === 'q' ? 4 : c === 'b' ? 6 : -1;
      if (n < 0) { ok = false; break; }
      var p = [t[i + 1], t[i + 2]];
      if (c === 'm') { close(); start = p; }
      last = p;
      i += n + 1;
    }
    close();
    ok && g.o.endsWith(' ')
  )JS")));
  // Upward y: the apex of "A" lies above the baseline.
  EXPECT_TRUE(s.flag(QStringLiteral("g.o.split(' ').filter(function (v, k, a) { return k % 1 == 0; }).some(function (v) { return Number(v) > 600; })")));
  // A space has no contours and an empty box, but it still moves the pen on.
  EXPECT_EQ(s.text(QStringLiteral("var b = __gl.glyph('Inter', 400, false, ' '); [b.o, b.x_min, b.x_max, b.ha > 0].join('|')")),
            QStringLiteral("|0|0|true"));
  // No character means no glyph, and the script gets null.
  EXPECT_EQ(s.text(QStringLiteral("String(__gl.glyph('Inter', 400, false, ''))")), QStringLiteral("null"));
  EXPECT_TRUE(s.flag(QStringLiteral("var m = __gl.fontMetrics('Inter', 400, false); m.length == 4 && m[0] > 700 && m[1] > 100 && m[2] < 0 && m[3] > 0")));
}

TEST(ScriptFonts, ARegisteredFontIsFoundByItsFamilyAndAlias) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  JSObjectRef buffer = script::arrayBufferCopy(s.ctx(), bytes.constData(), static_cast<size_t>(bytes.size()));
  // As a global property the buffer can be named by scripts, and it stays alive for all the calls
  // below.
  script::setProperty(s.ctx(), JSContextGetGlobalObject(s.ctx()), "fontBytes", buffer);
  // The result is the family name found in the font itself, not the alias passed in.
  EXPECT_EQ(s.text(QStringLiteral("__gl.registerFont(fontBytes, 'Kod Yazisi')")), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(s.text(QStringLiteral("__gl.registerFont(fontBytes, '')")), QStringLiteral("DejaVu Sans Mono"));
  // The alias is matched without regard to case and, standing first in the list, wins over serif.
  EXPECT_EQ(QFontInfo(resolveFont(QStringLiteral("'KOD YAZISI', serif"), 400, false, 12)).family(),
            QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(s.text(QStringLiteral("String(__gl.registerFont(new Uint8Array(0), 'x'))")), QStringLiteral("null"));
  // 4194305 is 4 * 1024 * 1024 + 1, one byte more than 4 MiB.
  EXPECT_EQ(s.text(QStringLiteral("String(__gl.registerFont(new Uint8Array(4194305), 'x'))")), QStringLiteral("null"));
  EXPECT_EQ(s.text(QStringLiteral("String(__gl.registerFont(new Uint8Array(100), 'x'))")), QStringLiteral("null"));
}

TEST(ScriptFonts, PicturesAndTextCodecs) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.text(QStringLiteral("__gl.utf8Decode(new Uint8Array([0xC3, 0xA7]))")), QStringLiteral("ç"));
  // A lone 0xE7 is not valid UTF-8. It is then read as a single-byte character, which in Latin-1
  // is the same letter.
  EXPECT_EQ(s.text(QStringLiteral("__gl.utf8Decode(new Uint8Array([0xE7]))")), QStringLiteral("ç"));
  EXPECT_EQ(s.text(QStringLiteral("Array.from(new Uint8Array(__gl.utf8Encode('ş'))).join(',')")), QStringLiteral("197,159"));
  // An undefined argument gives no bytes, rather than the nine letters of its name.
  EXPECT_EQ(s.number(QStringLiteral("__gl.utf8Encode(undefined).byteLength")), 0);

  // Wider than the 4096 that decoding allows, so the picture is scaled by 4096 / 5000. The height
  // becomes 2000 * 0.8192 = 1638.4, kept as 1638.
  QImage wide(5000, 2000, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  // Twenty rows shrink to about 16, so the top row is still pure red after scaling and tells top
  // from bottom.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < wide.width(); ++x) wide.setPixel(x, y, qRgb(255, 0, 0));  // a red band on top
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(wide.save(&out, "PNG"));
  JSObjectRef buffer = script::arrayBufferCopy(s.ctx(), png.constData(), static_cast<size_t>(png.size()));
  script::setProperty(s.ctx(), JSContextGetGlobalObject(s.ctx()), "png", buffer);
  EXPECT_EQ(s.text(QStringLiteral("var r = __gl.decodeImage(png); [r[1], r[2]].join('x')")), QStringLiteral("4096x1638"));
  // Without keep rows the picture's bottom row comes first.
  EXPECT_EQ(s.text(QStringLiteral("var top = __gl.imageCopy(__gl.decodeImage(new Uint8Array(png), true)[0], true);"
                                  "var cv = __gl.c2dNew(1, 1); __gl.c2dImage(cv, null, top[0], 0, 0, 1, 1, 0, 0, 1, 1);"
                                  "Array.from(__gl.c2dGetImageData(cv, 0, 0, 1, 1)).join(',')")),
            QStringLiteral("255,0,0,255"));
  // Input that cannot make a picture gives null instead of an exception. Two by two pixels need 16
  // bytes, so 15 are refused.
  for (const char* call : {"__gl.decodeImage(new Uint8Array([1,2,3,4]))", "__gl.decodeImage(new Uint8Array(0))",
                           "__gl.imageFromPixels(new Uint8Array(16), 0, 1)", "__gl.imageFromPixels(new Uint8Array(16), 4097, 1)",
                           "__gl.imageFromPixels(new Uint8Array(15), 2, 2)", "__gl.imageCopy({})", "__gl.imageCopy(null)"}) {
    EXPECT_EQ(s.text(QStringLiteral("String(%1)").arg(QString::fromUtf8(call))), QStringLiteral("null")) << call;
  }
  // Spare bytes are allowed: 20 are given and 16 used. Dropping the first entry, the picture,
  // leaves the width and height.
  EXPECT_EQ(s.text(QStringLiteral("__gl.imageFromPixels(new Uint8Array(20), 2, 2).slice(1).join('x')")), QStringLiteral("2x2"));
}
