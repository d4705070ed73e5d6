// A sheet that calls every native once or more, drawn at scale 1 and 2 and
// written as PNGs for looking at (PELLAVO_SNAPSHOTS, else build/snapshots).

#include "kits/overlays/canvas/tests/CanvasTestSupport.h"

#include "platform/gfx/Symbols.h"

#include <QDir>
#include <QTemporaryDir>

using namespace pellavo;
using namespace pellavo::testing;

namespace {

// Gives the folder for the PNGs and makes it if needed. The environment variable wins over the
// path fixed at build time, so a run can write elsewhere without a rebuild.
QString snapshotDir() {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  // mkpath also makes missing parent folders and is content with a folder that exists. Its result
  // is not looked at; if the folder cannot be made, saving the image fails in the test and names
  // the path.
  QDir().mkpath(dir);
  return dir;
}

const char* kSheet = R"JS(
var heart = {parts: [{d: 'M12 21l-1.5-1.3C5.4 15.4 2 12.3 2 8.5 2 5.4 4.4 3 7.5 3c1.7 0 3.4.8 4.5 2.1C13.1 3.8 14.8 3 16.5 3 19.6 3 22 5.4 22 8.5c0 3.8-3.4 6.9-8.5 11.2L12 21z', fill: '#FF4F6D'}]};
var duo = {w: 24, h: 24, parts: [{d: 'M2 2h20v20H2z', fill: '#2A6CFF'}, {d: 'M7 7h10v10H7z', fill: 'white?'}]};
function label(c, s, x, y) { K.text(c, s, {size: 11, color: K.gray(0.75)}, x, y); }
function frame(c, W, H, s, t) {
  c.setFillColor(K.color(0x15171C)); c.fill(rect(0, 0, W, H));
  // Row 1: shapes, paint and state
  label(c, 'rounded / rounded4 / ellipse / path', 10, 4);
  c.setFillColor(K.color(0x4F8BFF)); c.addPath(K.rounded(rect(10, 22, 80, 50), 14)); c.fillPath();
  c.setFillColor(K.color(0xFFB82E)); c.addPath(K.rounded(rect(100, 22, 80, 50), 24, 0, 12, 4)); c.fillPath();
  c.setFillColor(K.color(0x33DBC7)); c.addPath(K.ellipse(rect(190, 22, 70, 50))); c.fillPath();
  c.setFillColor(K.color(0xAD7AFF)); c.addPath(K.path('M270 72 L300 22 L330 72 Z M290 62 L310 62 L300 42 Z')); c.fillPath(true);
  label(c, 'stroke / cap / join / arc / curve', 350, 4);
  c.setStrokeColor(K.white()); c.setLineWidth(6); c.setLineCap('round'); c.setLineJoin('round');
  c.move(350, 70); c.addLine(380, 25); c.addLine(410, 70); c.strokePath();
  c.setLineCap('square'); c.setLineJoin('bevel'); c.setStrokeColor(K.color(0xFF5C8F));
  c.move(425, 70); c.addLine(450, 25); c.addLine(475, 70); c.closePath(); c.strokePath();
  c.setLineCap('butt'); c.setStrokeColor(K.color(0x54FC17)); c.setLineWidth(4);
  c.move(490, 48); c.addArc(515, 48, 22, Math.PI, 0, false); c.addCurve(545, 90, 565, 0, 590, 48); c.strokePath();
  // Row 2: clip, transforms, alpha, shadow, gradients
  label(c, 'clip / translate / scale / rotate / alpha', 10, 84);
  c.saveGState(); c.clip(rect(10, 100, 60, 40)); c.setFillColor(K.color(0xFF8A4C)); c.addPath(K.ellipse(rect(0, 90, 90, 70))); c.fillPath(); c.restoreGState();
  c.saveGState(); c.addPath(K.ellipse(rect(80, 100, 40, 40))); c.clip(); c.drawLinearGradient([[K.color(0xFF5C8F), 0], [K.color(0x4F8BFF), 1]], 80, 100, 120, 140); c.restoreGState();
  c.saveGState(); c.translateBy(150, 120); c.rotate(0.4); c.scaleBy(1.5, 1); c.setFillColor(K.color(0xFFC93C)); c.fill(rect(-15, -10, 30, 20)); c.restoreGState();
  c.saveGState(); c.setAlpha(0.4); c.setFillColor(K.white()); c.fill(rect(200, 100, 40, 40)); c.restoreGState();
  label(c, 'shadow / clearShadow', 260, 84);
  c.saveGState(); c.setShadow(0, 8, 14, [0, 0, 0, 0.9]); c.setFillColor(K.color(0x2E3340)); c.addPath(K.rounded(rect(260, 100, 90, 40), 10)); c.fillPath();
  c.clearShadow(); c.setFillColor(K.color(0x3C4252)); c.addPath(K.rounded(rect(360, 100, 60, 40), 10)); c.fillPath(); c.restoreGState();
  label(c, 'linear / radial gradient', 440, 84);
  c.saveGState(); c.clip(rect(440, 100, 80, 40));
  c.drawLinearGradient([[K.color(0x33DBC7), 0], [K.color(0xAD7AFF), 0.5], [K.color(0xFFB82E), 1]], 440, 0, 520, 0);
  c.restoreGState();
  c.drawRadialGradient([[K.white(), 0], [K.color(0x4F8BFF, 0), 1]], 560, 120, 4, 24);
  // Row 3: text
  var st = {size: 18, weight: 700, color: K.white()};
  label(c, 'text / width / baseline / upper / lower / count', 10, 154);
  var w = K.text(c, 'Merhaba ' + K.upper('dünya') + ' ' + K.lower('İSTANBUL'), st, 10, 170);
  c.setStrokeColor(K.color(0xFF5C8F)); c.setLineWidth(1); c.move(10, K.baseline(st, 170)); c.addLine(10 + w, K.baseline(st, 170)); c.strokePath();
  K.text(c, 'Çok uzun bir başlık kesilir ve sonunda üç nokta olur', {size: 15, color: K.color(0xFFC93C)}, 10, 196, 230);
  K.text(c, 'sağa yaslı · ' + K.count('🇹🇷👨‍👩‍👧') + ' karakter', {size: 14, color: K.gray(0.8), italic: true}, 590, 170, -1, true);
  label(c, 'lines / drawLine', 260, 196);
  var lines = K.lines([K.attributed('Satırlara bölünen ', {size: 14, color: K.white()}),
                       K.attributed('renkli ve kalın ', {size: 14, weight: 800, color: K.color(0x33DBC7)}),
                       K.attributed('bir metin, en çok üç satır; gerisi kesilir ve üç nokta ile biter.', {size: 14, color: K.white()})], 200, 320, 3);
  for (var i = 0; i < lines.length; i++) K.draw(c, lines[i], 260, 230 + i * 20);
  // Row 4: icons, pictures, avatars, platforms, symbols
  label(c, 'icon / iconParts / image / avatar / platform / symbol', 10, 296);
  K.icon(c, heart, rect(10, 312, 40, 40), K.color(0xFF4F6D));
  K.iconParts(c, duo, 60, 320, K.color(0xFFC93C));
  K.image(c, 'sample', rect(100, 312, 60, 40), K.rounded(rect(100, 312, 60, 40), 10));
  K.avatar(c, '', 'Ayşe', rect(170, 312, 40, 40));
  K.avatar(c, 'sample', 'Ali', rect(215, 312, 40, 40));
  var names = ['youtube', 'twitch', 'kick', 'x', 'telegram'];
  for (var j = 0; j < names.length; j++) K.platform(c, names[j], rect(265 + j * 34, 316, 28, 28), j % 2 == 0);
  K.symbol(c, SYMBOL, rect(440, 312, 60, 40), K.color(0x33DBC7));
  K.symbol(c, SYMBOL, rect(510, 312, 40, 40));
  K.ready('sample');
  c.saveGState(); c.saveGState(); c.restoreGState(); c.restoreGState();
}
)JS";

}  // namespace

// One script draws both scales, so the second pass also runs on whatever state the first one left
// behind.
TEST(CanvasSheet, EveryNativeAtScaleOneAndTwo) {
  QTemporaryDir dir;
  QImage sample(60, 40, QImage::Format_ARGB32);
  // The hue goes once round over the width, 6 degrees a pixel for 60 pixels, and the brightness
  // rises from 90 to 90 + 39 * 4 = 246, within the limit of 255. A flipped or cropped picture is
  // therefore easy to spot on the sheet.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) sample.setPixelColor(x, y, QColor::fromHsv((x * 6) % 360, 200, 90 + y * 4));
  ASSERT_TRUE(sample.save(dir.path() + "/sample.png"));
  // value(0) gives an empty name instead of reading past the end when the list has no entries.
  const QString symbol = gfx::symbolNames().value(0);
  // SYMBOL is not defined in the script. It is replaced here by the name in single quotes, at both
  // places where it is used, before the source is parsed. The replacement is case sensitive, so
  // K.symbol and the label stay as they are.
  auto s = makeScript(QString::fromUtf8(kSheet).replace(QStringLiteral("SYMBOL"), QLatin1Char('\'') + symbol + QLatin1Char('\'')),
                      {{QStringLiteral("sample"), dir.path() + "/sample.png"}});
  ASSERT_TRUE(s);
  // Catches a sheet that fails to parse or fails at its top level, before a frame is drawn.
  ASSERT_FALSE(s->lastError) << s->lastError->toStdString();
  std::lock_guard guard(s->lock);
  for (double scale : {1.0, 2.0}) {
    const auto out = s->renderFrame(std::nullopt, false, QRectF(0, 0, 600, 370), scale, 600, 370, {}, 0);
    ASSERT_TRUE(out);
    // renderFrame hands back an image even when the script throws halfway, so having a result is
    // not enough; without this check a sheet cut short by an error could pass.
    ASSERT_FALSE(s->lastError) << s->lastError->toStdString();
    const QImage image = std::get<QImage>(*out);
    // The units stay 600 by 370 in both passes and only the pixels grow: 600 by 370, then 1200 by
    // 740.
    EXPECT_EQ(image.size(), QSize(int(600 * scale), int(370 * scale)));
    EXPECT_EQ(s->depth, 0);
    // The package picture is drawn through its rounded clip.
    EXPECT_GT(at(image, 130, 332, scale).alpha(), 250);
    // The scale in the name keeps the two passes from overwriting each other. It is cut to a whole
    // number, so a scale of 1.5 would take the name of scale 1.
    const QString path = snapshotDir() + QStringLiteral("/canvas-natives@%1x.png").arg(int(scale));
    ASSERT_TRUE(image.save(path)) << path.toStdString();
  }
}
