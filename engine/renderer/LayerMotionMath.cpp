/*
 * Samples a layer's keyframes at one age and folds them into a single transform and opacity. A
 * one-shot motion and a looping one can act together: offsets and angles add up, scales and
 * opacities multiply. Sums close to rest leave the default transform in place.
 */
#include "engine/renderer/LayerMotionMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo {

LayerMotionState layerMotion(const Layer& layer, const RectF& visible, double age, double width, double height,
                             bool still, bool hasPlayStart) {
  double x = 0, y = 0, s = 1, angle = layer.rotation.value_or(0), opacityFactor = 1;
  if (!(still && !hasPlayStart)) {
    const LayerMotion* once = layer.enter ? &*layer.enter : nullptr;
    const LayerMotion* loop = nullptr;
    if (layer.motion) {
      if (layer.motion->loop) {
        loop = &*layer.motion;
      } else if (!once) {
        // Without a loop, the layer's motion counts only when there is no enter motion.
        once = &*layer.motion;
      }
    }
    if (once) {
      x += keyframeValue(once->x, age, 0);
      y += keyframeValue(once->y, age, 0);
      s *= keyframeValue(once->scale, age, 1);
      angle += keyframeValue(once->rotate, age, 0);
      opacityFactor *= keyframeValue(once->opacity, age, 1);
    }
    if (loop) {
      // The 0.05 floor keeps a zero period from turning fmod into NaN; age 7.5 with a loop of 2
      // samples at 1.5.
      const double t = std::fmod(age, std::max(*loop->loop, 0.05));
      x += keyframeValue(loop->x, t, 0);
      y += keyframeValue(loop->y, t, 0);
      s *= keyframeValue(loop->scale, t, 1);
      angle += keyframeValue(loop->rotate, t, 0);
      opacityFactor *= keyframeValue(loop->opacity, t, 1);
    }
  }
  LayerMotionState state;
  state.opacity = layer.opacity * std::clamp(opacityFactor, 0.0, 1.0);
  if (std::fabs(x) + std::fabs(y) > 0.00001 || std::fabs(s - 1) > 0.0001 || std::fabs(angle) > 0.001) {
    const PointF c = visible.center();
    // Scale and turn need the pivot at the origin; picture y points up, so a downward offset is
    // subtracted.
    state.transform = AffineTransform::translation(-c.x, -c.y)
                          .then(AffineTransform::scale(s, s))
                          .then(AffineTransform::rotation(-angle * std::numbers::pi / 180))
                          .then(AffineTransform::translation(c.x + x * width, c.y - y * height));
    state.moving = true;
  }
  return state;
}

}  // namespace pellavo
