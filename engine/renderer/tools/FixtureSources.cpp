/*
 * Paints test cards for scenes drawn without cameras and puts them in the frame store under the
 * identifiers that the scene's layers ask for. The fixture functions below build such layers and
 * scenes; a camera made by fixtureCamera gets its picture only once putFixtureSources has run over
 * its scene.
 */
#include "engine/renderer/tools/FixtureSources.h"

#include <QUuid>

#include "engine/frames/FrameStore.h"

#include <QSet>

#include <algorithm>

namespace pellavo {

PixelBufferRef fixtureSourcePicture(const QString& id, int width, int height) {
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  if (!buffer) return nullptr;
  const bool grid = id == QLatin1String("test.grid");
  static const uint8_t bars[7][3] = {{192, 192, 192}, {0, 192, 192}, {192, 192, 0}, {0, 192, 0},
                                     {192, 0, 192},   {0, 0, 192},   {192, 0, 0}};  // B, G, R
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + 4 * x;
      if (grid) {
        // Blue rises down the rows from 120 to at most 219 and green across the columns from 60 to
        // at most 179, so neither overflows a byte.
        p[0] = static_cast<uint8_t>(120 + 100 * y / height);
        p[1] = static_cast<uint8_t>(60 + 120 * x / width);
        p[2] = 40;
        // Draws light lines three pixels wide every 80 pixels, over the wash set just above.
        if (x % 80 < 3 || y % 80 < 3) p[0] = p[1] = p[2] = 235;
      } else if (y < height * 2 / 3) {
        const auto& bar = bars[x * 7 / width];
        p[0] = bar[0];
        p[1] = bar[1];
        p[2] = bar[2];
      } else {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      }
      p[3] = 255;
    }
  }
  buffer->setOpaque(true);
  return buffer;
}

int putFixtureSources(const StudioScene& scene, FrameStore& store) {
  QSet<QString> done;
  for (const Layer& layer : scene.layers) {
    const auto id = layer.sourceID();
    // The empty check comes first because the others read the identifier. Layers sharing a source
    // get one picture, and it counts once in the result.
    if (!id || !id->startsWith(QLatin1String("test.")) || done.contains(*id)) continue;
    store.put(fixtureSourcePicture(*id), *id);
    done.insert(*id);
  }
  return static_cast<int>(done.size());
}

Layer fixtureShape(const char* name, NRect frame, RGBA fill, double radius, bool shadow) {
  Layer l = Layer::make(QString::fromLatin1(name), LayerKind::Shape{ShapeStyle{fill, std::nullopt}}, frame);
  l.cornerRadius = radius;
  l.shadow = shadow;
  return l;
}

Layer fixtureCamera(const char* id, NRect frame) {
  return Layer::make(QStringLiteral("camera"), LayerKind::Source{QString::fromLatin1(id)}, frame);
}

Layer fixtureStill(const QString& path, NRect frame) {
  Layer l = Layer::make(QStringLiteral("image"), LayerKind::Image{path}, frame);
  // Shows the whole still inside its frame, whatever its proportions.
  l.fit = Layer::Fit::fit;
  return l;
}

StudioScene fixtureScene(const char* name, std::vector<Layer> layers) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = QString::fromLatin1(name);
  s.background.kind = Background::Kind::gradient;
  s.background.color = {0.10, 0.12, 0.30, 1};
  s.background.color2 = {0.45, 0.10, 0.35, 1};
  s.layers = std::move(layers);
  return s;
}

}  // namespace pellavo
