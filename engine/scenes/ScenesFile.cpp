#include "engine/scenes/ScenesFile.h"

#include "engine/model/SceneJson.h"
#include "support/DiagnosticOptions.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QFile>
#include <QFileInfo>

namespace pellavo {

QString scenesFileURL() { return scenesFileFor(benchFolder()); }

QString scenesFileFor(const std::optional<QString>& bench) {
  const QString folder = bench ? *bench : Paths::supportDir();
  Paths::ensureFolder(folder);
  return folder + QStringLiteral("/scenes.json");
}

Result<void> saveScenes(const std::vector<StudioScene>& scenes, const QString& path) {
  auto written = writeJsonFile(path, toJson(scenes));
  if (!written) logLine(QStringLiteral("[sahneler] sahne dosyası yazılamadı: %1").arg(written.failure().detail));
  return written;
}

LoadedScenes loadScenes(const QString& path) {
  LoadedScenes loaded;
  if (!QFileInfo::exists(path)) {
    loaded.fresh = true;
    return loaded;
  }
  QString detail;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    auto scenes = decodeScenes(file.readAll());
    if (scenes) {
      loaded.scenes = std::move(*scenes);
      loaded.fresh = loaded.scenes.empty();
      return loaded;
    }
    detail = scenes.failure().detail;
  } else {
    detail = file.errorString();
  }
  file.close();
  auto aside = moveAside(path, QStringLiteral(".broken-"));
  if (aside) {
    loaded.keptAside = *aside;
    loaded.problem = localized("Sahne dosyası okunamadı; eski dosya %@ olarak saklandı.", *aside);
    logLine(QStringLiteral("[sahneler] sahne dosyası okunamadı (%1), %2 olarak kenara alındı").arg(detail, *aside));
  } else {
    loaded.problem = localized("Sahne dosyası okunamadı ve kenara alınamadı: %@", path);
    logLine(QStringLiteral("[sahneler] sahne dosyası okunamadı (%1) ve kenara alınamadı").arg(detail));
  }
  return loaded;
}

namespace {

RGBA rgb(int r, int g, int b, double a = 1) { return RGBA{r / 255.0, g / 255.0, b / 255.0, a}; }

Background plainBackground() {
  Background background;
  background.kind = Background::Kind::color;
  background.color = rgb(0, 0, 0);
  background.color2 = rgb(28, 28, 40);
  background.angle = 90;
  return background;
}

Layer cameraLayer(NRect frame, double cornerRadius, bool shadow) {
  Layer layer = Layer::make(localized("Kamera"), LayerKind::Source{QStringLiteral("kamera")}, frame);
  layer.cornerRadius = cornerRadius;
  layer.shadow = shadow;
  return layer;
}

TextStyle textStyle(double size, TextStyle::Weight weight, double alpha, bool shadow) {
  TextStyle style;
  style.size = size;
  style.weight = weight;
  style.color = RGBA{1, 1, 1, alpha};
  style.align = TextStyle::Align::leading;
  style.shadow = shadow;
  style.uppercase = false;
  style.vertical = TextStyle::Align::center;
  return style;
}

}  // namespace

std::vector<StudioScene> defaultScenes() {
  StudioScene camera;
  camera.id = QUuid::createUuid();
  camera.name = localized("Kamera");
  camera.background = plainBackground();
  camera.layers.push_back(cameraLayer(kWholeCanvas, 0, false));

  StudioScene frame;
  frame.id = QUuid::createUuid();
  // Chosen from the language itself, not from the string table; the language
  // of this process, like every other text of the scenes.
  frame.name = runningLanguage() == QLatin1String("en") ? QStringLiteral("Frame") : QStringLiteral("Çerçeve");
  frame.background.kind = Background::Kind::gradient;
  frame.background.color = rgb(20, 20, 28);
  frame.background.color2 = rgb(35, 35, 47);
  frame.background.angle = 120;
  frame.layers.push_back(cameraLayer(NRect{0.08, 0.10, 0.84, 0.80}, 22, true));

  StudioScene guest;
  guest.id = QUuid::createUuid();
  guest.name = localized("Konuk");
  guest.background = plainBackground();
  guest.layers.push_back(cameraLayer(kWholeCanvas, 0, false));
  Layer band = Layer::make(localized("Alt bant"), LayerKind::Shape{ShapeStyle{rgb(229, 53, 43), rgb(176, 34, 26)}},
                           NRect{0.05, 0.76, 0.38, 0.085});
  band.cornerRadius = 10;
  guest.layers.push_back(band);
  guest.layers.push_back(Layer::make(
      localized("İsim"),
      LayerKind::Text{localized("Adın Soyadın"), textStyle(46, TextStyle::Weight::bold, 1, false)},
      NRect{0.065, 0.76, 0.36, 0.085}));
  guest.layers.push_back(Layer::make(localized("Unvan"),
                                     LayerKind::Text{localized("Yayıncı"), textStyle(30, TextStyle::Weight::medium, 0.9, true)},
                                     NRect{0.065, 0.85, 0.36, 0.05}));
  return {camera, frame, guest};
}

}  // namespace pellavo
