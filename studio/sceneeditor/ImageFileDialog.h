#pragma once
// The image file panel: several image or video files at once to add them,
// or one for an image layer's source.

#include "engine/sceneedits/EditorServices.h"

namespace pellavo {

class ImageFileDialog final : public ImageFileChooser {
 public:
  QStringList chooseImages() override;
  QStringList chooseImage() override;
  // The panel's one filter: the pictures Qt reads and the videos a layer plays.
  static QString nameFilter();
};

}  // namespace pellavo
