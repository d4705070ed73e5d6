#pragma once
// A transition kit played between the two placeholder cameras: frame by
// frame for clips (camera 1, the way to camera 2, camera 2, the way back)
// and as a strip of eight moments of one way for authors. Both run the
// transition's own kernel with the compositor's argument order.
//
// The entry points are KitPreview's (KitPreview.h); this header holds what
// one frame of a run is bound to.

#include "kits/previews/KitPreview.h"
#include "kits/shader/KitTextAtlas.h"
#include "kits/transition/KitTransitionItem.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

// The picture a feedback transition gets back as its previous output; one per
// run, shared by its frames and emptied whenever a frame rests on a camera.
struct KitPreviewLast {
  std::optional<Picture> image;
};

struct KitTransitionFrame {
  int index = 0;
  double fps = 30;
  double rest = 0.8;  // seconds on each camera before each transition
  std::shared_ptr<const KitTransitionItem> item;
  std::shared_ptr<KitPreviewLast> last;
  std::function<double(double)> standin;  // preview time → placeholder camera time; unset: the same
  RectF rect{0, 0, 1920, 1080};
  std::vector<float> settings;
  std::optional<KitTextAtlas::Request> textThere, textBack;
  double scale = 1;
  RectF crop{0, 0, 1920, 1080};
};

// The sample first names that stand in for the scene's name in text
// settings: the way there and the way back.
inline constexpr const char* kSampleNameThere = "Deniz";
inline constexpr const char* kSampleNameBack = "Ece";

// The eight progress values of the transition sheet, in tile order.
inline constexpr double kTransitionSheetProgress[8] = {0, 0.14, 0.28, 0.42, 0.56, 0.7, 0.85, 1.0};

// The caption of tile k (0…7) of a transition of that many seconds.
QString transitionTileCaption(int k, double seconds);

// The transition kind's sheet, shot and clip; they draw with `previews`, which must outlive them.
KitPreviewKind transitionPreviews(const KitPreviews& previews);

}  // namespace pellavo
