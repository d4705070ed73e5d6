#pragma once
// The texts a scene's layers draw into the picture with their places, for
// the look check of the views that show the engine's pictures: titles, name
// tags and other text layers.

#include "engine/model/Geometry.h"

#include <QColor>
#include <QString>

#include <vector>

namespace pellavo {

struct StudioScene;

struct SceneText {
  QString text;   // as drawn (upper-cased when the style says so)
  NRect frame;    // the layer's frame on the canvas
  QColor color;   // the style's colour, with the layer's opacity
  double size = 0;  // the letters' size as a fraction of the canvas height
  bool bold = false;
};

// The shown text layers of `scene`, back to front; empty texts are left out.
std::vector<SceneText> sceneTexts(const StudioScene& scene);

}  // namespace pellavo
