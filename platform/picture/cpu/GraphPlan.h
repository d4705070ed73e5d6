#pragma once
// What every evaluator of the picture graph decides the same way before it
// draws: the order in which nodes are made, and the region each node asks of
// its inputs. The CPU and GL evaluators both plan with these, so a picture
// needs the same pixels whichever draws it.

#include "platform/picture/PictureNode.h"
#include "platform/picture/cpu/Kernels.h"
#include "platform/picture/cpu/Raster.h"

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::cpu {

// A transform that only moves by whole pixels (and stays inside the pixel plane).
bool isIntegerTranslation(const pictureop::Transform& transform);
// A pixellate centre coordinate as the whole pixel its cells are aligned to.
int pixellateOrigin(double coordinate);

// The pixels of a clamp's input: the rectangle whose edges repeat.
IRect clampEdges(const pictureop::Clamp& clamp);
// The pixels of `edges` that drawing `region` of the clamp reads.
IRect clampSource(const IRect& region, const IRect& edges);

// The whole-pixel region of `bounds` that a target may be drawn over; none
// for an empty, unbounded, far-off or refused region.
std::optional<IRect> pixelRegion(const RectF& bounds);
// A colour in the working space (linear or sRGB), premultiplied.
Rgba workingColour(const PictureColor& color, bool linear);

// Every node reachable from `root` once, each after all of its inputs.
std::vector<const PictureNode*> inputsFirst(const PictureNode& root);

// Calls `need` with each input of `node` and the region of it that drawing
// `region` of the node reads.
void inputRegions(const PictureNode& node, const IRect& region,
                  const std::function<void(const PictureNode& input, const IRect& needed)>& need);

}  // namespace pellavo::cpu
