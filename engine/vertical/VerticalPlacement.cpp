/*
 * Compares an edited tall scene with a freshly derived layout, matching layers by id, and stores
 * the frames that differ in the wide scene.
 */
#include "engine/vertical/VerticalPlacement.h"

#include <cmath>

namespace pellavo {

namespace {

// Small drifts (rounding of a drag, a canvas resized) are not a placement by hand.
constexpr double kMovedBy = 0.0005;

const Layer* firstWithID(const std::vector<Layer>& layers, const QUuid& id) {
  for (const Layer& layer : layers)
    if (layer.id == id) return &layer;
  return nullptr;
}

}  // namespace

void syncVerticalPlacement(const StudioScene& tall, StudioScene& wide, VerticalLayout::Style style) {
  // Derived before the loop changes `wide`, so a layer still at its earlier hand placement counts
  // as unmoved.
  const StudioScene reference = VerticalLayout::derive(wide, style, VerticalLayout::wholePicture, 0);
  for (const Layer& edited : tall.layers) {
    Layer* target = nullptr;
    for (Layer& layer : wide.layers) {
      if (layer.id == edited.id) {
        target = &layer;
        break;
      }
    }
    if (!target) continue;
    const Layer* derived = firstWithID(reference.layers, edited.id);
    if (!derived) continue;
    const NRect& r = derived->frame;
    const NRect& e = edited.frame;
    // Differences add up: 0.0003 in x and 0.0003 in w exceed the limit together.
    const double moved = std::abs(r.x - e.x) + std::abs(r.y - e.y) + std::abs(r.w - e.w) + std::abs(r.h - e.h);
    if (!(moved > kMovedBy)) continue;  // NaN counts as unmoved
    VerticalPlacement placement;
    placement.frame = e;
    // The placement is replaced whole, so the hidden flag must be carried over.
    if (target->vertical) placement.hidden = target->vertical->hidden;
    target->vertical = placement;
  }
}

}  // namespace pellavo
