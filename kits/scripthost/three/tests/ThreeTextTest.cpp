// The stage's Canvas 2D and the text helpers over it: colours and fonts read
// the way browsers read them, text drawn into canvases sized to it, labels and
// bloom drawn by three.js.
#include "kits/scripthost/three/ThreeLayer.h"

#include "platform/script/ScriptVM.h"

#include <gtest/gtest.h>

#include <QImage>

namespace pellavo::three {
namespace {

// Each test builds its own VM and layer, so no script state passes between tests. The layer stays
// null when the VM or the layer cannot be made; the tests assert on it before using either.
// Members are destroyed in reverse order, so the layer goes before the VM it was created on.
struct Stage {
  std::unique_ptr<script::ScriptVM> vm = script::ScriptVM::create(8.0, QStringLiteral("threetext"));
  std::shared_ptr<ThreeLayer> layer;
  QStringList errors;

  // The exception handler is set before the first script runs, so a failure during setup is
  // collected too. S starts with nothing but a time.
  Stage() {
    if (!vm) return;
    vm->onException = [this](JSValueRef e) { errors << script::describeException(vm->context(), e); };
    vm->evaluate(QStringLiteral("var S = { time: 0 };"));
    JSObjectRef n = JSObjectMake(vm->context(), nullptr, nullptr);
    script::setProperty(vm->context(), vm->global(), "__n", n);
    layer = ThreeLayer::create(*vm, n, {});
  }
  // Runs before the members are destroyed, so the layer detaches while its VM is still alive.
  ~Stage() {
    if (layer) layer->detach();
  }
  // A script exception does not stop the test: it lands in errors, which the tests check
  // separately.
  QString eval(const QString& source) { return script::toQString(vm->context(), vm->evaluate(source)); }
  std::string text(const QString& source) { return eval(source).toStdString(); }
  std::string problems() const { return errors.join('\n').toStdString(); }
};

// Copies row by row, because the surface and the QImage may pad their rows differently. It expects
// four bytes per pixel, and the copy stays as it is when a later frame is drawn.
QImage imageOf(const PixelBufferRef& surface) {
  QImage image(surface->width(), surface->height(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < surface->height(); ++y) memcpy(image.scanLine(y), surface->row(y), size_t(surface->width()) * 4);
  return image;
}

TEST(StageCanvas2D, ReadsColoursAndFontsAsBrowsersDo) {
  Stage s;
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  ASSERT_TRUE(s.layer) << "no GL context";
  struct Case {
    const char* expression;
    const char* expected;
  };
  // Channels are fractions of 255: 0x80 is 128 / 255 = 0.502, and 51 / 255 = 0.2. The numeric
  // colour 0x336699 splits the same way, with alpha 1. A 12pt font is 16 px, at 96 px and 72 pt to
  // the inch. Unreadable colours give null, while an unreadable font gives the canvas default of
  // 10px sans-serif.
  const Case cases[] = {
      {"__cssColour('#f00')", "1,0,0,1"},
      {"__cssColour('#00ff0080').map(function (v) { return v.toFixed(3); })", "0.000,1.000,0.000,0.502"},
      {"__cssColour('rgba(0, 51, 255, 0.5)')", "0,0.2,1,0.5"},
      {"__cssColour('rgb(0 0 0 / 25%)')", "0,0,0,0.25"},
      {"__cssColour('hsl(120, 100%, 50%)')", "0,1,0,1"},
      {"__cssColour('White')", "1,1,1,1"},
      {"__cssColour(0x336699).map(function (v) { return v.toFixed(1); })", "0.2,0.4,0.6,1.0"},
      {"String(__cssColour('not a colour'))", "null"},
      {"String(__cssColour('#12345'))", "null"},
      {"JSON.stringify(__cssFont('bold 48px Inter, sans-serif'))",
       R"({"size":48,"weight":700,"italic":false,"family":"Inter, sans-serif"})"},
      {"JSON.stringify(__cssFont('italic 600 12pt serif'))", R"({"size":16,"weight":600,"italic":true,"family":"serif"})"},
      {"JSON.stringify(__cssFont('garbage'))", R"({"size":10,"weight":400,"italic":false,"family":"sans-serif"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(s.text(c.expression), c.expected) << c.expression;
  EXPECT_TRUE(s.errors.isEmpty()) << s.problems();
}

TEST(StageCanvas2D, DrawsPathsArcsTextAndClearsOnResize) {
  Stage s;
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up";
  ASSERT_TRUE(s.layer);
  // The shapes keep to separate areas so that each probe tests one of them: the square covers x 0
  // to 16, the circle x 24 to 40, and the letter starts at x 44. The globals cv, c, px and green
  // stay in the VM for the later evaluations.
  s.eval(R"JS(
    var cv = document.createElement('canvas'); cv.width = 64; cv.height = 32;
    var c = cv.getContext('2d');
    function px(x, y) { return Array.prototype.join.call(c.getImageData(x, y, 1, 1).data, ','); }
    c.fillStyle = '#ff0000'; c.fillRect(0, 0, 16, 16);
    c.save(); c.translate(32, 16); c.fillStyle = 'rgb(0, 0, 255)';
    c.beginPath(); c.arc(0, 0, 8, 0, Math.PI * 2); c.fill(); c.restore();
    c.fillStyle = '#00ff00'; c.font = 'bold 20px sans-serif'; c.textBaseline = 'top'; c.fillText('W', 44, 4);
    var green = 0, d = c.getImageData(40, 0, 24, 32).data;
    for (var i = 0; i < d.length; i += 4) if (d[i + 1] > 200 && d[i + 3] > 200) green++;
  )JS");
  ASSERT_TRUE(s.errors.isEmpty()) << s.problems();
  struct Probe {
    const char* expression;
    const char* expected;
  };
  // With the centre at (32, 16) and a radius of 8, (32, 5) lies 11 px away and stays empty, while
  // (38, 16) lies 6 px away and is filled.
  const Probe drawn[] = {
      {"px(4, 4)", "255,0,0,255"},     // the rectangle
      {"px(20, 4)", "0,0,0,0"},        // beside it
      {"px(32, 16)", "0,0,255,255"},   // the circle's centre, after the translate
      {"px(32, 5)", "0,0,0,0"},        // outside its radius
      {"px(38, 16)", "0,0,255,255"},   // inside it, along the x axis
      {"c.getTransform().e", "0"},     // restore undid the translate
      {"green > 20", "true"},          // the letter has ink
  };
  for (const Probe& p : drawn) EXPECT_EQ(s.text(p.expression), p.expected) << p.expression;
  // One expression makes two checks: if getContext returned another object the text would be
  // "false" instead of the pixel.
  EXPECT_EQ(s.text("cv.width = 20; cv.getContext('2d') === c && px(4, 4)"), "0,0,0,0")
      << "a canvas given a new size starts empty";
  // The canvas is 20 px wide by now, yet a region 30 wide comes back at its full size: 30 × 5 × 4
  // = 600 bytes.
  EXPECT_EQ(s.text("c.getImageData(0, 0, 30, 5) && c.getImageData(0, 0, 30, 5).data.length"), "600");
  EXPECT_EQ(s.text("c.fillStyle = '#00ff00'; c.fillStyle = 'nonsense'; c.fillStyle"), "#00ff00")
      << "an unreadable colour leaves the style as it was";
}

TEST(StageText, TextTexturesAreSizedToTheirText) {
  Stage s;
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up";
  ASSERT_TRUE(s.layer);
  struct Case {
    const char* call;
    int height;  // 1.25 × size a line, plus the padding above and below
  };
  // At size 40 a line takes 1.25 × 40 = 50 px, so two lines take 100. At size 64 a line takes 80,
  // and the default padding adds the other 32. Size 2 is raised to 4, which gives 5.
  const Case cases[] = {
      {"S.textTexture('Merhaba', { size: 40, padding: 0 })", 50},
      {"S.textTexture('iki\\nsatır', { size: 40, padding: 0 })", 100},
      {"S.textTexture('Merhaba', { size: 64 })", 112},
      {"S.textTexture('x', { size: 2, padding: 0 })", 5},  // sizes below 4 px are 4
  };
  for (const Case& c : cases) {
    // The calls hold non-ASCII letters, so they are decoded as UTF-8 before they reach the script.
    const QString t = QString::fromUtf8(c.call);
    EXPECT_EQ(s.text(t + ".image.height"), std::to_string(c.height)) << c.call;
    EXPECT_EQ(s.text(t + ".isCanvasTexture"), "true") << c.call;
  }
  // Four times the letters should be about four times as wide; asking for more than three leaves
  // room for rounding. Failed evaluations turn into 0, which the lower bound on the short width
  // catches.
  const int shortWidth = s.eval("S.textTexture('ab', { size: 40, padding: 0 }).image.width").toInt();
  const int longWidth = s.eval("S.textTexture('abababab', { size: 40, padding: 0 }).image.width").toInt();
  EXPECT_GT(shortWidth, 20);
  EXPECT_GT(longWidth, 3 * shortWidth);
  EXPECT_TRUE(s.errors.isEmpty()) << s.problems();
}

TEST(StageText, ALabelShowsItsTextInThePicture) {
  Stage s;
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up";
  ASSERT_TRUE(s.layer);
  // The background #1040c0 is (16, 64, 192), which meets the blue test. Blended pixels at the
  // edges of the letters may count as neither colour.
  s.eval(R"JS(
    var label = S.label('OYUN', { size: 96, color: '#ffffff', background: '#1040c0', height: 2.5 });
    S.scene.add(label);
    var tex = label.material.map, c = tex.image.getContext('2d');
    var d = c.getImageData(0, 0, tex.image.width, tex.image.height).data, white = 0, blue = 0;
    for (var i = 0; i < d.length; i += 4) {
      if (d[i] > 230 && d[i + 1] > 230 && d[i + 2] > 230) white++;
      else if (d[i + 2] > 150 && d[i] < 40) blue++;
    }
  )JS");
  ASSERT_TRUE(s.errors.isEmpty()) << s.problems();
  EXPECT_GT(s.eval("white").toInt(), 500) << "the letters are drawn";
  EXPECT_GT(s.eval("blue").toInt(), s.eval("white").toInt()) << "on the background";
  EXPECT_EQ(s.text("(label.scale.y).toFixed(2)"), "2.50");
  EXPECT_EQ(s.text("label.scale.x > label.scale.y * 1.5"), "true") << "as wide as the text";

  s.layer->resize(160, 90, 1);
  ASSERT_TRUE(s.layer->renderFrame(1000000, 0, 1.0 / 30)) << s.problems();
  const QImage picture = imageOf(s.layer->currentSurface());
  int whiteInPicture = 0, bluePicture = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      // The limits are looser than those for the canvas: the label's texture is over 90 px high
      // and is shrunk into this picture, which blends thin strokes with the background.
      const QRgb p = picture.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) ++whiteInPicture;
      if (qBlue(p) > 120 && qRed(p) < 60) ++bluePicture;
    }
  EXPECT_GT(whiteInPicture, 40);
  EXPECT_GT(bluePicture, 300);
  // The label does not reach the corner, and the stage leaves pixels without content transparent.
  EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0);
  picture.save(QStringLiteral(PELLAVO_SNAPSHOT_DIR "/three-label.png"));

  // The same label object is changed, so its earlier width is kept in a script variable first. Ten
  // characters replace four, which makes a factor of 1.8 a modest demand.
  s.eval("var before = label.scale.x; label.userData.setText('OYUN BİTTİ')");
  EXPECT_EQ(s.text("label.scale.x > before * 1.8"), "true") << "a longer text makes a wider label";
  EXPECT_TRUE(s.errors.isEmpty()) << s.problems();
}

TEST(StageText, BloomSetsTheComposerThatTheStageDraws) {
  Stage s;
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up";
  ASSERT_TRUE(s.layer);
  s.layer->resize(64, 64, 1);
  s.eval(R"JS(
    var ball = new THREE.Mesh(new THREE.SphereGeometry(1, 24, 12), new THREE.MeshBasicMaterial({ color: 0xffffff }));
    S.scene.add(ball);
    var pass = S.bloom(1.5, 0.5, 0.2);
  )JS");
  ASSERT_TRUE(s.errors.isEmpty()) << s.problems();
  // A null composer would give the text "false", so this checks both that the composer is set and
  // that the strength arrived.
  EXPECT_EQ(s.text("S.composer !== null && pass.strength"), "1.5");
  ASSERT_TRUE(s.layer->renderFrame(1000000, 0, 1.0 / 30)) << s.problems();
  const QImage bloomed = imageOf(s.layer->currentSurface());
  EXPECT_TRUE(s.errors.isEmpty()) << s.problems();
  EXPECT_GT(qRed(bloomed.pixel(32, 32)), 200) << "the ball is drawn through the composer";
  // Glow reaches beyond the ball's edge (radius 1 at z 10: about 8 px here).
  EXPECT_GT(qRed(bloomed.pixel(32, 16)), 0);
  // No frame is drawn after this, so the resize itself must pass the new width on to the composer.
  s.layer->resize(96, 64, 1);
  EXPECT_EQ(s.text("S.composer.renderTarget1.width"), "96") << "the composer follows the box";
}

}  // namespace
}  // namespace pellavo::three
