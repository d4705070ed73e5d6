#pragma once
// validate_scene, preview_scene and save_scene: a kit scene checked in both
// languages, drawn as the studio puts it on air over stand-in sources, and
// stored with its landscape and portrait pictures into a draft.

#include "agent/toolserver/kinds/KindTools.h"

#include <QJsonObject>

namespace pellavo {

class KitKinds;
struct KitPreviews;

// The scenes are checked and drawn with `previews`.
QJsonObject validateScene(const QJsonObject& arguments, const KitPreviews& previews);
QJsonObject previewScene(const QJsonObject& arguments, const KitPreviews& previews);
QJsonObject saveScene(const QJsonObject& arguments, const KitPreviews& previews, const KitKinds& kinds);

// The picture sizes the agent gets: 1280 × 720 landscape, 540 × 960 portrait.
inline constexpr int kSceneLandscapeWidth = 1280;
inline constexpr int kScenePortraitWidth = 540;

// The scene's row of the tool server: its three tools (the catalogue
// places them itself) and no documents of the kit kinds'.
KindTools sceneKindTools();

}  // namespace pellavo
