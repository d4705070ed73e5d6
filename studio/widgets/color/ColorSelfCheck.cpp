/*
 * Pairs each expectation with a closure that returns true when it holds, so building the list and
 * running it are separate steps. The arithmetic checks call the conversion and hex functions
 * directly, while the last three look at the colours gathered from one small scene made in memory.
 * runColorChecks calls the closures in order, logs each outcome and counts the failures.
 */
#include "studio/widgets/color/ColorSelfCheck.h"

#include "studio/widgets/color/ColorShelves.h"
#include "studio/widgets/color/ColorValues.h"
#include "support/LogLine.h"

#include <QUuid>

#include <cmath>
#include <memory>

namespace pellavo {

namespace {

// Compares at 8 bits, so expectations can be written as whole bytes. An empty colour fails before
// any channel is read.
bool bytesAre(const std::optional<RGBA>& c, int r, int g, int b, int a) {
  return c && colorByte(c->r) == r && colorByte(c->g) == g && colorByte(c->b) == b && colorByte(c->a) == a;
}

Layer testShape(const QString& name, const RGBA& fill) {
  Layer layer;
  layer.id = QUuid::createUuid();
  layer.name = name;
  ShapeStyle shape;
  shape.fill = fill;
  layer.kind = LayerKind::Shape{shape};
  layer.frame = kWholeCanvas;
  layer.crop = kWholeCanvas;
  layer.visible = true;
  layer.locked = false;
  layer.opacity = 1;
  layer.cornerRadius = 0;
  layer.borderWidth = 0;
  layer.borderColor = kOpaqueWhite;
  return layer;
}

// Layers a and b share the fill 145, 70, 255, which the gathering must find. Layer c has its own
// fill with alpha 0, which must be left out; changing these values means changing the checks that
// look for them.
StudioScene testScene() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("deneme");
  scene.background.kind = Background::Kind::color;
  scene.background.color = kOpaqueBlack;
  scene.background.color2 = RGBA{28 / 255.0, 28 / 255.0, 40 / 255.0, 1};
  scene.background.angle = 90;
  scene.layers = {testShape(QStringLiteral("a"), {145 / 255.0, 70 / 255.0, 1, 1}),
                  testShape(QStringLiteral("b"), {145 / 255.0, 70 / 255.0, 1, 1}),
                  testShape(QStringLiteral("c"), {83 / 255.0, 252 / 255.0, 24 / 255.0, 0})};
  return scene;
}

}  // namespace

std::vector<ColorCheck> colorPanelChecks() {
  // Checks 10 to 12 share one gathering, made when the first of them runs.
  auto gathered = std::make_shared<std::optional<std::vector<RGBA>>>();
  // Each check holds a copy of this lambda, but the copies share one optional through the
  // shared_ptr. It therefore outlives this function, and the returned reference stays valid while
  // a check holds it.
  auto sceneColors = [gathered]() -> const std::vector<RGBA>& {
    if (!*gathered) *gathered = gatherSceneColors(testScene(), 10);
    return **gathered;
  };
  std::vector<ColorCheck> checks;
  checks.push_back({QStringLiteral("RGB → HSB → RGB aynen döner (4096 renk)"), [] {
                      // Steps of 17 from 0 to 255 give 16 values per channel, and 16 × 16 × 16 is
                      // the 4096 in the name. The comparison is by byte, so tiny floating-point
                      // differences on the way back are allowed.
                      for (int r = 0; r <= 255; r += 17)
                        for (int g = 0; g <= 255; g += 17)
                          for (int b = 0; b <= 255; b += 17) {
                            const RGBA back = HSB::fromRGB(r / 255.0, g / 255.0, b / 255.0).rgba(1);
                            if (colorByte(back.r) != r || colorByte(back.g) != g || colorByte(back.b) != b) return false;
                          }
                      return true;
                    }});
  checks.push_back({QStringLiteral("kırmızı: ton 0, doygunluk 1, parlaklık 1"),
                    [] { return HSB::fromRGB(1, 0, 0) == HSB{0, 1, 1}; }});
  // Blue is the largest channel and the spread is 1, so the hue is (0 - 0) / 1 + 4 = 4 sixths, or
  // 2/3. The tolerance allows for the division.
  checks.push_back({QStringLiteral("mavi: ton 2/3"), [] { return std::abs(HSB::fromRGB(0, 0, 1).h - 2.0 / 3) < 0.0001; }});
  checks.push_back({QStringLiteral("gri: doygunluk 0"), [] {
                      const double v = 128 / 255.0;
                      // Three equal channels have a spread of exactly 0, so the exact comparison
                      // with 0 holds.
                      return HSB::fromRGB(v, v, v).s == 0;
                    }});
  checks.push_back({QStringLiteral("hex yazılır"), [] {
                      // The first half tests the format string itself rather than hex6. In the
                      // second, alpha 0.5 × 255 = 127.5 rounds up to 128, written as 80.
                      return QString::asprintf("%02X%02X%02X", 255, 123, 44) == u"FF7B2C" &&
                             hex8({10 / 255.0, 132 / 255.0, 1, 0.5}) == u"0A84FF80";
                    }});
  checks.push_back({QStringLiteral("hex okunur: # ve küçük harf"),
                    [] { return bytesAre(fromHex(QStringLiteral("#ff7b2c")), 255, 123, 44, 255); }});
  checks.push_back({QStringLiteral("hex okunur: üç hane"),
                    [] { return bytesAre(fromHex(QStringLiteral("f80")), 255, 136, 0, 255); }});
  checks.push_back({QStringLiteral("hex okunur: saydamlıklı sekiz hane"), [] {
                      const auto c = fromHex(QStringLiteral("0A84FF80"));
                      return c && colorByte(c->a) == 128;
                    }});
  checks.push_back({QStringLiteral("geçersiz hex reddedilir"), [] {
                      // Covers the separate reasons to refuse: characters that are not
                      // hexadecimal, a length of five, and no digits.
                      return !fromHex(QStringLiteral("zzzzzz")) && !fromHex(QStringLiteral("12345")) && !fromHex(QString());
                    }});
  checks.push_back({QStringLiteral("sahnedeki renkler bulunur"), [sceneColors] {
                      const auto& colors = sceneColors();
                      for (const RGBA& c : colors)
                        if (bytesAre(c, 145, 70, 255, 255)) return true;
                      return false;
                    }});
  checks.push_back({QStringLiteral("tamamen saydam renk rafa girmez"), [sceneColors] {
                      // hex6 leaves alpha out, so this finds layer c's fill whatever opacity it
                      // might be listed with.
                      for (const RGBA& c : sceneColors())
                        if (hex6(c) == u"53FC18") return false;
                      return true;
                    }});
  // The 10 here must match the limit passed to gatherSceneColors above.
  checks.push_back({QStringLiteral("raf en çok ") + QString::number(10) + QStringLiteral(" renk tutar"),
                    [sceneColors] { return sceneColors().size() <= 10; }});
  return checks;
}

// A failure does not stop the run, so the log shows the result of each check.
int runColorChecks(const std::vector<ColorCheck>& checks) {
  int failed = 0;
  for (const ColorCheck& check : checks) {
    const bool ok = check.holds();
    if (!ok) ++failed;
    logLine(QStringLiteral("[renklab] ") + (ok ? QStringLiteral("tamam") : QStringLiteral("HATA")) +
            QStringLiteral(" · ") + check.name);
  }
  logLine(QStringLiteral("[renklab] ") +
          (failed == 0 ? QStringLiteral("hepsi tamam") : QString::number(failed) + QStringLiteral(" HATA")));
  return failed;
}

void colorPanelSelfCheck() { (void)runColorChecks(colorPanelChecks()); }

}  // namespace pellavo
