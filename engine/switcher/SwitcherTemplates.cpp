// The add-layer templates: each makes its ready layers and inserts them into
// the edited scene as one update, selecting what it made.

#include "engine/switcher/Switcher.h"

#include "engine/animated/AnimatedMedia.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/sceneedits/NewLayers.h"
#include "engine/livedata/DataSources.h"
#include "engine/livedata/ListGuesses.h"
#include "engine/model/CaptionPlace.h"
#include "engine/model/LayerPresentation.h"
#include "support/Localized.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace pellavo {

void Switcher::insertLayers(const std::vector<Layer>& layers, const std::vector<LayerGroup>& groups,
                            std::optional<QUuid> select) {
  emit insertingLayers();
  std::optional<StudioScene> scene = editingScene();
  if (!scene || layers.empty()) return;
  scene->groups.insert(scene->groups.end(), groups.begin(), groups.end());
  scene->layers.insert(scene->layers.end(), layers.begin(), layers.end());
  // Captions already in the scene move where the words will be drawn once a
  // new text covers their place, so the editor frames them where they show.
  for (Layer& l : scene->layers)
    if (l.kind.is<LayerKind::Caption>()) l.frame = captionClearFrame(l.frame, *scene);
  sceneList_->updateScene(*scene);
  setSelection({select.value_or(layers.back().id)});
}

void Switcher::addNameTag(const QString& name, const QString& title) {
  newlayers::NameTag tag = newlayers::nameTag(name, title);
  insertLayers(tag.layers, {tag.group}, tag.group.id);
}

// A chat or a ticker over a name tag hides it as captions would: each starts
// at the nearest height where it covers no text of the scene.
Layer Switcher::clearOfTexts(Layer layer) const {
  if (const std::optional<StudioScene> scene = editingScene()) layer.frame = captionClearFrame(layer.frame, *scene);
  return layer;
}

void Switcher::addTextLayer(int kind) {
  switch (newlayers::textKind(kind)) {
    case newlayers::TextKind::text: insertLayers({newlayers::title()}); break;
    case newlayers::TextKind::lowerThird:
      addNameTag(localized("Adın Soyadın"), localized("Unvan veya Konu"));
      break;
    case newlayers::TextKind::ticker: insertLayers({clearOfTexts(newlayers::ticker())}); break;
    case newlayers::TextKind::clock: insertLayers({newlayers::clock()}); break;
  }
}

void Switcher::addShapeLayer(int kind) { insertLayers({newlayers::shape(newlayers::shapeKind(kind))}); }

void Switcher::addImageLayers() { addImageLayers(editor_.images->chooseImages()); }

void Switcher::addImageLayers(const QStringList& paths) {
  std::vector<Layer> layers;
  for (const QString& path : paths) {
    // Read first, so that a file that is no picture leaves no copy behind.
    QSize size;
    if (AnimatedMedia::isVideoFile(path)) {
      if (const auto video = AnimatedMedia::videoInfo(path)) size = QSize(video->width, video->height);
    } else {
      size = QImage(path).size();
    }
    if (size.isEmpty()) continue;
    Result<QString> copy = importMediaFile(path);
    if (!copy) continue;
    layers.push_back(newlayers::picture(QFileInfo(path).completeBaseName(), *copy, size, 0.25));
  }
  if (!layers.empty()) insertLayers(layers);
}

void Switcher::addCameraLayer(const CameraInfo& camera) { insertLayers({newlayers::camera(camera.name, camera.id)}); }

void Switcher::addGuestLayer(int slot) { insertLayers({newlayers::guest(slot)}); }

void Switcher::addTestPatternLayer() { insertLayers({newlayers::testPattern()}); }

void Switcher::addChatLayer() { insertLayers({clearOfTexts(newlayers::chat())}); }

void Switcher::addCaptionLayer() {
  const std::optional<StudioScene> scene = editingScene();
  insertLayers({newlayers::caption(scene ? scene->layers : std::vector<Layer>{})});
  editor_.captions->enableForCaptionLayer();
}

void Switcher::addScreenLayer(const ScreenSource& source) {
  editor_.screens->add(source);
  insertLayers({newlayers::screen(source.id, source.name, source.contentSize, source.displaySize)});
}

void Switcher::addDataTextLayer(const newlayers::DataPick& pick, const DataSources& data) {
  // A list shows what the live data's first row suggests.
  const bool list = pick.kind == newlayers::DataPick::Kind::list;
  const std::vector<PathValue> members = list ? data.fieldPaths(pick.path) : std::vector<PathValue>{};
  insertLayers({newlayers::dataLayer(pick, list ? guessTextFieldIn(members) : std::nullopt,
                                     list ? guessImageFieldIn(members) : std::nullopt)});
}

void Switcher::addThreeLayer(const InteractionItem& item) {
  // The item's files sit in its own folder inside the kit package's.
  std::optional<QString> folder;
  if (const std::optional<InteractionLibrary::Entry> entry = editor_.interactions->entry(item.id))
    folder = entry->origin.item.isEmpty() ? QDir(entry->folder).path() : QDir(entry->folder).filePath(entry->origin.item);
  insertLayers({newlayers::three(item.id, item.title, item.place, folder)});
}

}  // namespace pellavo
