#pragma once
// A title item as a box on the output picture and as a small studio scene the
// scene renderer can draw: the editor's frame renderer, the stage handles and
// the inspector all measure a title the same way.

#include "editor/model/EditorEdit.h"
#include "engine/model/StudioScene.h"

#include <QRectF>
#include <QUuid>

namespace pellavo {

struct TitleLayout {
  QRectF box;   // output pixels, origin top left
  QRectF text;  // the box inset by its padding
};

TitleLayout titleLayout(const EditorEdit::TitleItem& item, double width, double height);

// One or two layers (the box when the title has a background, then the text)
// on a transparent picture; every layer carries the title's enter motion.
StudioScene titleScene(const EditorEdit::TitleItem& item, const QUuid& sceneID, double width, double height);

// The scene with its layers' enter motion evaluated at `motionTime` seconds
// and taken off, so drawing it needs no memory of when it came on.
StudioScene settledTitleScene(StudioScene scene, double motionTime);

}  // namespace pellavo
