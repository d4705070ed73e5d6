#pragma once
// The animated transform and opacity of a layer at a scene age: enter motion
// once, loop motion on repeat, plus the layer's fixed rotation.

#include "platform/picture/Geometry.h"
#include "platform/picture/Picture.h"
#include "engine/model/Layer.h"

namespace pellavo {

struct LayerMotionState {
  AffineTransform transform;  // identity when the layer does not move
  bool moving = false;
  double opacity = 1;  // the layer's opacity times the motion's
};

// `visible` is the rectangle the layer draws into (its centre is the pivot);
// offsets are fractions of the W × H canvas, positive y moving down on screen.
// With `still` and no play start, only the fixed rotation counts.
LayerMotionState layerMotion(const Layer& layer, const RectF& visible, double age, double width, double height,
                             bool still, bool hasPlayStart);

// The rectangle a layer's corners, border and shadow follow: the layer's
// rectangle, or the visible picture for fitted media and captured screens;
// a circle's centred square.
RectF visibleLayerRect(const Layer& layer, const RectF& rect, const Picture& content);

}  // namespace pellavo
