#pragma once
// The 9:16 layout of a 16:9 scene: the main content (a screen share or a
// large picture) on top, the largest cameras below it or filling the frame,
// each camera cropped by a crop provider. A pure function of its inputs.
//
// Layers this layout does not place (overlays, full-frame decorations) are
// left out for now; layers placed by hand keep their own rectangle.

#include "studio/model/StudioScene.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

class VerticalLayout {
 public:
  enum class Style { automatic, camera };
  // The unit rectangle of a source's picture that fills a rectangle of the
  // given aspect (width / height) at a time.
  using CropProvider = std::function<NRect(const QString& source, double aspect, double time)>;

  static StudioScene derive(const StudioScene& scene, Style style, const CropProvider& crop, double time);
  static NRect wholePicture(const QString&, double, double) { return {0, 0, 1, 1}; }

  static bool isShown(const Layer& layer, const StudioScene& scene);
  static bool isCamera(const Layer& layer);
  static bool isContent(const Layer& layer);
  static double visibleShare(const Layer& layer);
};

// The least automatic framer: the centred part of a picture of aspect
// `pictureAspect` that fills the aspect asked for.
NRect centredCrop(double pictureAspect, double aspect);

}  // namespace pellavo
