#pragma once
// Pieces the kit scene check's files share; not for use outside kits/scenes.

#include "kits/scenes/KitScene.h"

#include <QString>

namespace pellavo::kitscene {

// What a layer type's branch gives the layer reader.
struct LayerContent {
  LayerKind kind;
  QString label;  // the layer's name when the document gives none
};

// The widget types, read after the fields every layer shares.
LayerContent parseTicker(KitObject& layer, KitSceneResult& result);
LayerContent parseChat(KitObject& layer, const KitBinding& binding, KitSceneResult& result);
LayerContent parseCaptions(KitObject& layer, KitSceneResult& result);
LayerContent parseMetric(KitObject& layer, KitSceneResult& result);
LayerContent parseThree(KitObject& layer, const KitBinding& binding, KitSceneResult& result);

// A font family the studio can draw; checked at a weight and 20 px.
bool fontInstalled(const QString& family, TextStyle::Weight weight);
QString missingFontMessage(const QString& family);

// Whether `name` is saved as a document of `folder` in the draft at `home`
// under a readable manifest: the library id and the document's path.
struct DraftItem {
  QString id;
  QString path;
};
std::optional<DraftItem> findDraftItem(const QString& home, const QString& folder, const QString& name);

// "p" of a shader: up to four finite numbers of magnitude at most 1000 (a JSON
// boolean is 1 or 0); none and a finding for anything else, none alone when absent.
std::optional<std::vector<double>> shaderParams(KitObject& object);

}  // namespace pellavo::kitscene
