/*
 * Builds a fixed sample scene in memory and can register it with the switcher as transient. Names,
 * frames and visibility are the same on each call, but the ids are new, so two calls give two
 * separate scenes.
 */
#include "studio/stage/ItemListDemo.h"

#include "engine/model/StudioScene.h"
#include "engine/switcher/Switcher.h"

namespace pellavo {
namespace {

TextStyle demoText() {
  TextStyle style;
  style.size = 40;
  style.weight = TextStyle::Weight::semibold;
  style.color = kOpaqueWhite;
  style.align = TextStyle::Align::leading;
  style.shadow = true;
  style.uppercase = false;
  style.vertical = TextStyle::Align::center;
  return style;
}

// The name doubles as the text the layer displays.
Layer textLayer(const QString& name, NRect frame) {
  return Layer::make(name, LayerKind::Text{name, demoText()}, frame);
}

}  // namespace

StudioScene itemListDemoScene() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("Öğe listesi demo");
  scene.background.kind = Background::Kind::gradient;
  scene.background.color = RGBA{16.0 / 255, 16.0 / 255, 20.0 / 255, 1};
  // Both ends of the gradient have one colour, so the background looks flat.
  scene.background.color2 = scene.background.color;
  scene.background.angle = 0;
  const NRect small{0.1, 0.1, 0.2, 0.1};
  for (const char* name : {"Alt Bant", "Skor Tablosu", "Sponsorlar", "Sosyal"}) {
    LayerGroup group;
    group.id = QUuid::createUuid();
    group.name = QString::fromUtf8(name);
    group.visible = group.name != QStringLiteral("Sponsorlar");
    scene.groups.push_back(group);
    for (int i = 1; i <= 6; ++i) {
      const QString layerName = QStringLiteral("%1 %2").arg(group.name).arg(i);
      // The third and sixth layers are shapes and the rest text, so the two hidden in "Skor
      // Tablosu" are one of each kind.
      Layer layer = i == 3 || i == 6
                        ? Layer::make(layerName, LayerKind::Shape{ShapeStyle{RGBA{229.0 / 255, 53.0 / 255, 43.0 / 255, 1}, {}}}, small)
                        : textLayer(layerName, small);
      layer.group = group.id;
      layer.visible = !(group.name == QStringLiteral("Skor Tablosu") && i >= 5);
      scene.layers.push_back(layer);
    }
  }
  for (const char* name : {"Kamera", "Saat", "Sohbet", "Logo"})
    scene.layers.push_back(textLayer(QString::fromUtf8(name), NRect{0.5, 0.5, 0.2, 0.1}));
  return scene;
}

QUuid addItemListDemo(Switcher& sw) {
  StudioScene scene = itemListDemoScene();
  // Marked before the scene is added, so anything addScene() sets off already finds the id here.
  // The id must also be read before the scene is moved from.
  sw.sceneList().transient.insert(scene.id);
  return sw.sceneList().addScene(std::move(scene));
}

}  // namespace pellavo
