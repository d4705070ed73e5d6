#include "app/content/LaunchDemos.h"

#include "studio/switcher/Switcher.h"

#include <QString>

namespace pellavo {

namespace {

Layer text(const QString& name, const QString& words, double size, TextStyle::Weight weight, NRect frame) {
  TextStyle style;
  style.size = size;
  style.weight = weight;
  return Layer::make(name, LayerKind::Text{words, style}, frame);
}

Layer shape(const QString& name, RGBA fill, NRect frame) {
  return Layer::make(name, LayerKind::Shape{ShapeStyle{fill, std::nullopt}}, frame);
}

StudioScene scene(const QString& name, std::vector<Layer> layers) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = name;
  s.background.color = RGBA{0.08, 0.1, 0.16, 1};
  s.layers = std::move(layers);
  return s;
}

StudioScene textDemo() {
  return scene(QStringLiteral("Yazı denemesi"),
               {text(QStringLiteral("Başlık"), QStringLiteral("Hoş geldiniz"), 96, TextStyle::Weight::heavy,
                     {0.08, 0.2, 0.84, 0.18}),
                text(QStringLiteral("Alt yazı"), QStringLiteral("Canlı yayında birazdan başlıyoruz"), 48,
                     TextStyle::Weight::medium, {0.08, 0.42, 0.84, 0.1}),
                text(QStringLiteral("Not"), QStringLiteral("Türkçe: ğüşıöç İĞÜŞÖÇ"), 36, TextStyle::Weight::regular,
                     {0.08, 0.6, 0.6, 0.08})});
}

StudioScene circleDemo() {
  std::vector<Layer> layers;
  const RGBA colours[] = {{0.95, 0.29, 0.16, 1}, {0.2, 0.6, 0.95, 1}, {0.3, 0.8, 0.4, 1}};
  for (int i = 0; i < 3; ++i) {
    Layer c = shape(QStringLiteral("Daire %1").arg(i + 1), colours[i], {0.12 + 0.28 * i, 0.3, 0.2, 0.36});
    c.circle = true;
    c.squareCircleFrame();
    layers.push_back(std::move(c));
  }
  return scene(QStringLiteral("Daire denemesi"), std::move(layers));
}

StudioScene groupDemo() {
  LayerGroup group{QUuid::createUuid(), QStringLiteral("Kartlar"), true, false};
  Layer a = shape(QStringLiteral("Kart A"), {0.95, 0.29, 0.16, 1}, {0.1, 0.15, 0.3, 0.3});
  Layer b = shape(QStringLiteral("Kart B"), {0.2, 0.6, 0.95, 1}, {0.45, 0.2, 0.2, 0.25});
  Layer c = shape(QStringLiteral("Kart C"), {0.3, 0.8, 0.4, 1}, {0.6, 0.55, 0.3, 0.3});
  b.group = group.id;
  c.group = group.id;
  StudioScene s = scene(QStringLiteral("Grup denemesi"), {a, b, c});
  s.groups = {group};
  return s;
}

StudioScene rotationDemo() {
  std::vector<Layer> layers;
  const double angles[] = {-30, 15, 90};
  for (int i = 0; i < 3; ++i) {
    Layer l = shape(QStringLiteral("Dönen %1").arg(i + 1), {0.95, 0.75 - 0.2 * i, 0.2, 1}, {0.1 + 0.3 * i, 0.35, 0.2, 0.25});
    l.rotation = angles[i];
    layers.push_back(std::move(l));
  }
  layers.push_back(text(QStringLiteral("Eğik yazı"), QStringLiteral("Açılı yazı"), 64, TextStyle::Weight::bold,
                        {0.3, 0.7, 0.4, 0.12}));
  layers.back().rotation = -8;
  return scene(QStringLiteral("Döndürme denemesi"), std::move(layers));
}

// One layer placed by hand in the tall layout, one hidden there, one automatic.
StudioScene verticalDemo() {
  Layer title = text(QStringLiteral("Başlık"), QStringLiteral("Dikey yayın"), 80, TextStyle::Weight::heavy,
                     {0.05, 0.08, 0.5, 0.14});
  title.vertical = VerticalPlacement{NRect{0.08, 0.12, 0.84, 0.1}, std::nullopt};
  Layer wideOnly = shape(QStringLiteral("Yalnız yatay"), {0.2, 0.6, 0.95, 1}, {0.7, 0.1, 0.25, 0.2});
  wideOnly.vertical = VerticalPlacement{std::nullopt, true};
  Layer card = shape(QStringLiteral("Kart"), {0.95, 0.29, 0.16, 1}, {0.3, 0.45, 0.4, 0.4});
  return scene(QStringLiteral("Dikey denemesi"), {card, wideOnly, title});
}

}  // namespace

bool buildLaunchDemo(const QString& key, Switcher& sw) {
  StudioScene s;
  if (key == QLatin1String("textdemo")) s = textDemo();
  else if (key == QLatin1String("circledemo")) s = circleDemo();
  else if (key == QLatin1String("groupdemo")) s = groupDemo();
  else if (key == QLatin1String("rotdemo")) s = rotationDemo();
  else if (key == QLatin1String("verticaldemo")) s = verticalDemo();
  else return false;
  sw.transient.insert(s.id);
  const QUuid id = sw.addScene(std::move(s));
  sw.setEditingSceneID(id);
  sw.setIsEditing(true);
  if (key == QLatin1String("verticaldemo")) sw.setEditVertical(true);
  return true;
}

}  // namespace pellavo
