// A real three.js stage through the script GL host: a lit cube drawn by the
// library, its pictures probed; the host functions the stage reaches.
#include "kits/scripthost/three/ThreeLayer.h"

#include "platform/script/ScriptVM.h"
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

namespace pellavo::three {
namespace {

// A script machine with `S` and `__n`, as interaction scripts have them.
struct Stage {
  std::unique_ptr<script::ScriptVM> vm = script::ScriptVM::create(8.0, QStringLiteral("threetest"));
  std::shared_ptr<ThreeLayer> layer;
  QStringList errors;

  explicit Stage(ThreeLayer::Setup setup = {}) {
    if (!vm) return;
    vm->onException = [this](JSValueRef e) { errors << script::describeException(vm->context(), e); };
    vm->evaluate(QStringLiteral("var S = { time: 0 };"));
    JSObjectRef n = JSObjectMake(vm->context(), nullptr, nullptr);
    script::setProperty(vm->context(), vm->global(), "__n", n);
    layer = ThreeLayer::create(*vm, n, std::move(setup));
  }
  ~Stage() {
    if (layer) layer->detach();
  }
  QString eval(const QString& source) { return script::toQString(vm->context(), vm->evaluate(source)); }
};

QImage imageOf(const PixelBufferRef& surface) {
  QImage image(surface->width(), surface->height(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < surface->height(); ++y)
    memcpy(image.scanLine(y), surface->row(y), size_t(surface->width()) * 4);
  return image;
}

const char* const kCube = R"JS(
  var cube = new THREE.Mesh(new THREE.BoxGeometry(2.2, 2.2, 2.2), new THREE.MeshStandardMaterial({ color: 0xd02020 }));
  S.scene.add(cube);
  S.scene.add(new THREE.AmbientLight(0xffffff, 0.6));
  var sun = new THREE.DirectionalLight(0xffffff, 2.0);
  sun.position.set(3, 4, 5);
  S.scene.add(sun);
  function frame(t, dt) { cube.rotation.x = t * 1.3; cube.rotation.y = t * 0.9; }
)JS";

TEST(ThreeLayer, DrawsALitCubeThatMovesBetweenFrames) {
  Stage s;
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  ASSERT_TRUE(s.layer) << "no GL context";
  ASSERT_TRUE(s.layer->hasStage()) << s.errors.join('\n').toStdString();
  s.eval(QString::fromUtf8(kCube));
  ASSERT_TRUE(s.errors.isEmpty()) << s.errors.join('\n').toStdString();
  s.layer->resize(96, 64, 1);
  ASSERT_TRUE(s.layer->renderFrame(1000000, 0.0, 1.0 / 30)) << s.errors.join('\n').toStdString();
  const PixelBufferRef first = s.layer->currentSurface();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width(), 96);
  EXPECT_EQ(first->height(), 64);
  const QImage a = imageOf(first);
  const QRgb centre = a.pixel(48, 32);
  EXPECT_EQ(qAlpha(centre), 255);
  EXPECT_GT(qRed(centre), qGreen(centre) + 40);
  EXPECT_GT(qRed(centre), qBlue(centre) + 40);
  EXPECT_EQ(qAlpha(a.pixel(1, 1)), 0) << "the clear colour is transparent";

  ASSERT_TRUE(s.layer->renderFrame(1000000, 0.7, 0.7));
  const QImage b = imageOf(s.layer->currentSurface());
  EXPECT_NE(a, b);
  EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join('\n').toStdString();
  b.save(QStringLiteral(PELLAVO_SNAPSHOT_DIR "/three-cube.png"));
}

TEST(ThreeLayer, LoadsAndDrawsAGlbFromThePackage) {
  ThreeLayer::Setup setup;
  setup.files.insert("triangle.glb", QStringLiteral(PELLAVO_FIXTURES "/triangle.glb"));
  Stage s(setup);
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up";
  ASSERT_TRUE(s.layer);
  s.eval("var loaded = 'waiting'; S.gltf('triangle.glb').then(function (g) { S.scene.add(g.scene); loaded = 'yes'; },"
         " function (e) { loaded = String(e); });");
  s.layer->resize(64, 64, 1);
  // The loader finishes in promise jobs, which run after each entry into the script.
  for (int i = 0; i < 5 && s.eval("loaded") == "waiting"; ++i) s.layer->renderFrame(0, i / 30.0, 1.0 / 30);
  ASSERT_EQ(s.eval("loaded"), "yes") << s.errors.join('\n').toStdString();
  ASSERT_TRUE(s.layer->renderFrame(1000000, 0.2, 1.0 / 30));
  const QImage picture = imageOf(s.layer->currentSurface());
  const QRgb centre = picture.pixel(32, 36);
  EXPECT_EQ(qAlpha(centre), 255);
  EXPECT_GT(qGreen(centre), qRed(centre) + 60);
  EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0);
}

TEST(ThreeLayer, ResizeRoundsAndCountsOnlyChanges) {
  Stage s;
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up";
  ASSERT_TRUE(s.layer);
  s.eval("var sizes = []; function resize(w, h) { sizes.push(w + 'x' + h + '@' + S.pixelRatio); }");
  const int64_t before = threeBufferSetups();
  s.layer->resize(10.4, 0, 1.234);
  s.layer->resize(10.2, 0.3, 1.2349);
  EXPECT_EQ(threeBufferSetups() - before, 1);
  EXPECT_EQ(s.eval("sizes.join(',')"), QStringLiteral("16x16@1.23"));
}

TEST(ThreeLayer, HostFunctions) {
  QTemporaryDir dir;
  QFile seat(dir.path() + "/seat.glb");
  ASSERT_TRUE(seat.open(QIODevice::WriteOnly));
  seat.write("glTF!");
  seat.close();
  ThreeLayer::Setup setup;
  setup.files.insert("seat.glb", seat.fileName());
  setup.allowURL = [](const QString&) { return true; };
  Stage s(setup);
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up";
  ASSERT_TRUE(s.layer);
  // Package files by name, by a path's last part and with backslashes; others are null.
  EXPECT_EQ(s.eval("new Uint8Array(__n.asset('models\\\\seat.glb')).length"), "5");
  EXPECT_EQ(s.eval("__n.asset('other.glb')"), "null");
  // The clock stands still in virtual time.
  s.layer->virtualTime = 0;
  EXPECT_EQ(s.eval("__n.now()"), "0");
  s.layer->virtualTime = 1.5;
  EXPECT_EQ(s.eval("__n.now()"), "1500");
  // Keys are cut to 120 characters; load uses the key as given.
  const QString longKey(200, QLatin1Char('k'));
  EXPECT_EQ(s.eval("__n.save('" + longKey + "', 'v')"), "true");
  EXPECT_EQ(s.eval("__n.load('" + longKey + "')"), "null");
  EXPECT_EQ(s.eval("__n.load('" + longKey.left(120) + "')"), "v");
  EXPECT_EQ(s.eval("__n.save('n', 42); __n.load('n')"), "42");
  EXPECT_EQ(s.eval("__n.save('n', null); __n.load('n')"), "null");
  // A plain web address is refused before the call returns.
  EXPECT_EQ(s.eval("var got = 'no call'; __n.fetchImage('http://example.com/a.png', function (b) { got = b; }); String(got)"),
            "null");
  // After the layer ends the functions answer their defaults.
  s.layer->detach();
  auto keep = s.layer;
  s.layer.reset();
  keep.reset();
  EXPECT_EQ(s.eval("__n.now()"), "0");
  EXPECT_EQ(s.eval("__n.save('a', 'b')"), "false");
  EXPECT_EQ(s.eval("__n.asset('seat.glb')"), "null");
}

}  // namespace
}  // namespace pellavo::three

namespace pellavo::three {
namespace {

// A layer turned from landscape to portrait draws over the whole new box:
// the cube stays in the middle and fills as much of the height as before.
TEST(ThreeLayer, TurningTheBoxKeepsTheSceneCentred) {
  Stage s;
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up";
  ASSERT_TRUE(s.layer);
  s.eval("var cube = new THREE.Mesh(new THREE.BoxGeometry(2, 2, 2), new THREE.MeshBasicMaterial({ color: 0xffffff }));"
         "S.scene.add(cube);");
  auto extent = [&](int w, int h) {
    s.layer->resize(w, h, 1);
    EXPECT_TRUE(s.layer->renderFrame(1000000, 0, 1.0 / 30));
    const QImage image = imageOf(s.layer->currentSurface());
    EXPECT_EQ(image.size(), QSize(w, h));
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
    return ink;
  };
  const QRect wide = extent(192, 108);
  const QRect tall = extent(108, 192);
  ASSERT_FALSE(wide.isEmpty());
  ASSERT_FALSE(tall.isEmpty());
  EXPECT_NEAR(tall.center().x(), 54, 3);
  EXPECT_NEAR(tall.center().y(), 96, 3);
  EXPECT_NEAR(tall.height() / 192.0, wide.height() / 108.0, 0.05) << "the same share of the height";
}

// The stage is antialiased: the slanted edges of a flat white square have
// pixels it covers in part, where an aliased stage has only empty and full ones.
TEST(ThreeLayer, SlantedEdgesAreAntialiased) {
  Stage s;
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  ASSERT_TRUE(s.layer) << "no GL context";
  ASSERT_TRUE(s.layer->hasStage()) << s.errors.join('\n').toStdString();
  s.eval(QStringLiteral("var m = new THREE.Mesh(new THREE.PlaneGeometry(5, 5), new THREE.MeshBasicMaterial({color: 0xffffff}));"
                        "m.rotation.z = 0.4; S.scene.add(m);"));
  s.layer->resize(160, 90, 1);
  ASSERT_TRUE(s.layer->renderFrame(1000000, 0.0, 1.0 / 30)) << s.errors.join('\n').toStdString();
  const QImage image = imageOf(s.layer->currentSurface());
  int partial = 0, full = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(image.pixel(x, y));
      partial += a > 20 && a < 235;
      full += a >= 235;
    }
  EXPECT_GT(full, 500) << "the square is drawn";
  EXPECT_GT(partial, 50) << "its edges are smoothed";
  EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join('\n').toStdString();
}

}  // namespace
}  // namespace pellavo::three
