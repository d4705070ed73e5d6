/*
 * Saves and loads the scene list as JSON and builds the three scenes of a first start. All default
 * scenes come from scenesIn, which takes the language as a text function; relabelFirstStartScenes
 * relies on this to rebuild the scenes in the other language and compare them with the stored
 * ones. Loading ends in one of three ways: scenes, a first start, or a problem with the file moved
 * aside where possible. Apart from the files, the functions depend only on the running language
 * and the bench folder.
 */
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

// Asking for the path also creates the folder, so a save can follow directly.
QString scenesFileFor(const std::optional<QString>& bench) {
  const QString folder = bench ? *bench : Paths::supportDir();
  Paths::ensureFolder(folder);
  return folder + QStringLiteral("/scenes.json");
}

// A failure is logged here and still returned, so the caller decides what to tell the user.
Result<void> saveScenes(const std::vector<StudioScene>& scenes, const QString& path) {
  auto written = writeJsonFile(path, toJson(scenes));
  if (!written) logLine(QStringLiteral("[sahneler] sahne dosyası yazılamadı: %1").arg(written.failure().detail));
  return written;
}

LoadedScenes loadScenes(const QString& path) {
  LoadedScenes loaded;
  // Existence is checked before opening, since a failed open alone would not tell a missing file
  // from an unreadable one.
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
  // Closed before the move, because some systems refuse to rename an open file.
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

// Takes 0 to 255 per channel and gives 0 to 1: 229 becomes about 0.898. The alpha is already a
// fraction and passes unchanged.
RGBA rgb(int r, int g, int b, double a = 1) { return RGBA{r / 255.0, g / 255.0, b / 255.0, a}; }

Background plainBackground() {
  Background background;
  background.kind = Background::Kind::color;
  background.color = rgb(0, 0, 0);
  background.color2 = rgb(28, 28, 40);
  background.angle = 90;
  return background;
}

// `text` gives a text of the scenes in the language they are made in.
using SceneText = QString (*)(const char*);

// The keys are the Turkish texts themselves, so Turkish needs no table.
QString turkishText(const char* key) { return QString::fromUtf8(key); }
QString runningText(const char* key) { return localized(key); }
// Used while the studio runs in Turkish, to rebuild what an English first start made.
QString englishSceneText(const char* key) { return englishText(key); }

Layer cameraLayer(SceneText text, NRect frame, double cornerRadius, bool shadow) {
  Layer layer = Layer::make(text("Kamera"), LayerKind::Source{QStringLiteral("kamera")}, frame);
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

// `text` and `english` must name the same language, as the second scene's name follows `english`
// and the other texts follow `text`. Changing a text or a frame here also means that scenes stored
// earlier no longer match in relabelFirstStartScenes and keep their language.
std::vector<StudioScene> scenesIn(SceneText text, bool english) {
  StudioScene camera;
  camera.id = QUuid::createUuid();
  camera.name = text("Kamera");
  camera.background = plainBackground();
  camera.layers.push_back(cameraLayer(text, kWholeCanvas, 0, false));

  StudioScene frame;
  frame.id = QUuid::createUuid();
  // Chosen from the language itself, not from the string table; the language
  // of this process, like every other text of the scenes.
  frame.name = english ? QStringLiteral("Frame") : QStringLiteral("Çerçeve");
  frame.background.kind = Background::Kind::gradient;
  frame.background.color = rgb(20, 20, 28);
  frame.background.color2 = rgb(35, 35, 47);
  frame.background.angle = 120;
  frame.layers.push_back(cameraLayer(text, NRect{0.08, 0.10, 0.84, 0.80}, 22, true));

  StudioScene guest;
  guest.id = QUuid::createUuid();
  guest.name = text("Konuk");
  guest.background = plainBackground();
  guest.layers.push_back(cameraLayer(text, kWholeCanvas, 0, false));
  // The band ends at 0.76 + 0.085 = 0.845, just above the title's top at 0.85. The name shares the
  // band's height and lies within its width (0.065 to 0.425 inside 0.05 to 0.43); the title stands
  // below the band and gets a shadow.
  Layer band = Layer::make(text("Alt bant"), LayerKind::Shape{ShapeStyle{rgb(229, 53, 43), rgb(176, 34, 26)}},
                           NRect{0.05, 0.76, 0.38, 0.085});
  band.cornerRadius = 10;
  guest.layers.push_back(band);
  guest.layers.push_back(Layer::make(
      text("İsim"),
      LayerKind::Text{text("Adın Soyadın"), textStyle(46, TextStyle::Weight::bold, 1, false)},
      NRect{0.065, 0.76, 0.36, 0.085}));
  guest.layers.push_back(Layer::make(text("Unvan"),
                                     LayerKind::Text{text("Yayıncı"), textStyle(30, TextStyle::Weight::medium, 0.9, true)},
                                     NRect{0.065, 0.85, 0.36, 0.05}));
  return {camera, frame, guest};
}

// `made` with the identities (and the camera a first start bound) of `stored`, layer by layer.
StudioScene withIdentitiesOf(StudioScene made, const StudioScene& stored) {
  // With another number of layers the scene was changed; `made` goes back with its own fresh id
  // and so cannot equal `stored`.
  if (made.layers.size() != stored.layers.size()) return made;
  made.id = stored.id;
  for (size_t i = 0; i < made.layers.size(); ++i) {
    made.layers[i].id = stored.layers[i].id;
    // The kind is taken over for sources only. Texts and shapes keep the made kind, so that a
    // user's edit to them still shows as a difference.
    if (made.layers[i].kind.is<LayerKind::Source>() && stored.layers[i].kind.is<LayerKind::Source>())
      made.layers[i].kind = stored.layers[i].kind;
  }
  return made;
}

}  // namespace

std::vector<StudioScene> defaultScenes() { return scenesIn(runningText, runningLanguage() == QLatin1String("en")); }

bool relabelFirstStartScenes(std::vector<StudioScene>& scenes) {
  // The scenes as a first start in the other language made them.
  const bool english = runningLanguage() == QLatin1String("en");
  const std::vector<StudioScene> other = english ? scenesIn(turkishText, false) : scenesIn(englishSceneText, true);
  // Both lists come from scenesIn, so index i means the same scene in each.
  const std::vector<StudioScene> now = defaultScenes();
  bool changed = false;
  for (StudioScene& scene : scenes)
    for (size_t i = 0; i < other.size(); ++i)
      if (withIdentitiesOf(other[i], scene) == scene) {
        // In an English studio a stored \"Kamera\" scene that equals other[0] becomes now[0],
        // named in English, with its stored ids and camera. A scene that equals none of the three
        // is left alone.
        scene = withIdentitiesOf(now[i], scene);
        changed = true;
        break;
      }
  return changed;
}

}  // namespace pellavo
