#pragma once
// The one clip picture that makes a whole edit frame: its key among the
// frame's media pictures, the part of it shown, and whether the burned-in
// captions go over it. Such a frame can be drawn from the file's own planes
// without composing the frame in BGRA.

#include "engine/model/Geometry.h"

#include <QSize>
#include <QString>

#include <optional>

namespace pellavo {

struct WholePicture {
  QString key;                // "clip:<index>"
  NRect crop = kWholeCanvas;  // top-left origin, as a layer's crop
  QSize picture;              // the media's own size
  QSize frame;                // the frame it fills
  std::optional<double> titleTime;    // the edit time whose plain titles are drawn over it
  std::optional<double> captionTime;  // the source time whose caption phrase is drawn over it
  bool operator==(const WholePicture&) const = default;
  // The picture as decoded is the frame itself.
  bool asDecoded() const { return crop == kWholeCanvas && picture == frame && !titleTime && !captionTime; }
};

}  // namespace pellavo
