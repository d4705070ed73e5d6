#pragma once
// The image file panel of "add images": several image files at once.

#include "studio/editor/EditorServices.h"

namespace pellavo {

class ImageFileDialog final : public ImageFileChooser {
 public:
  QStringList chooseImages() override;
};

}  // namespace pellavo
