/*
 * Plans a picture draw without touching any pixels. inputsFirst gives the order for making nodes,
 * and inputRegions turns the region wanted of one node into the regions wanted of its direct
 * inputs, handing each to a callback. It looks one level down, so regions for a whole graph come
 * from applying it node by node, users before their inputs. The small helpers settle the rounding
 * and clamping these regions rest on.
 */
#include "platform/picture/cpu/GraphPlan.h"

#include "platform/picture/PixelBuffer.h"
#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Filters.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace pellavo::cpu {

bool isIntegerTranslation(const pictureop::Transform& t) {
  return t.transform.isIntegerTranslation() && std::fabs(t.transform.tx) < IRect::kLimit &&
         std::fabs(t.transform.ty) < IRect::kLimit;
}

int pixellateOrigin(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e8, 1e8))); }

IRect clampEdges(const pictureop::Clamp& clamp) { return IRect::outward(clamp.rect); }

IRect clampSource(const IRect& region, const IRect& edges) {
  if (region.empty() || edges.empty()) return {};
  // Ends are exclusive, so the last pixel is clamped and one added back. A region wholly past the
  // edges shrinks to the nearest edge pixel: 20 to 30 against 0 to 10 gives 9 to 10.
  return {std::clamp(region.x0, edges.x0, edges.x1 - 1), std::clamp(region.y0, edges.y0, edges.y1 - 1),
          std::clamp(region.x1 - 1, edges.x0, edges.x1 - 1) + 1, std::clamp(region.y1 - 1, edges.y0, edges.y1 - 1) + 1};
}

std::optional<IRect> pixelRegion(const RectF& bounds) {
  if (bounds.isEmpty() || bounds.isInfinite()) return std::nullopt;
  const double x = std::round(bounds.minX());
  const double y = std::round(bounds.minY());
  const double w = std::round(bounds.width());
  const double h = std::round(bounds.height());
  // Range checks run on the doubles, since casting one that does not fit an int is undefined.
  if (std::fabs(x) > IRect::kLimit / 2 || std::fabs(y) > IRect::kLimit / 2) return std::nullopt;
  if (!PixelBuffer::sizeAllowed(static_cast<int>(std::min(w, 1e9)), static_cast<int>(std::min(h, 1e9)))) {
    return std::nullopt;
  }
  const int x0 = static_cast<int>(x);
  const int y0 = static_cast<int>(y);
  // Corner and size are rounded apart: 0.4 to 2.8 becomes 0 to 2, because the width 2.4 rounds to
  // 2.
  return IRect{x0, y0, x0 + static_cast<int>(w), y0 + static_cast<int>(h)};
}

Rgba workingColour(const PictureColor& c, bool linear) {
  const float a = static_cast<float>(std::clamp(c.a, 0.0, 1.0));
  float r = static_cast<float>(std::clamp(c.r, 0.0, 1.0));
  float g = static_cast<float>(std::clamp(c.g, 0.0, 1.0));
  float b = static_cast<float>(std::clamp(c.b, 0.0, 1.0));
  // The curve applies to straight colour, so it has to come before the multiplication by alpha.
  if (linear) {
    r = srgbToLinear(r);
    g = srgbToLinear(g);
    b = srgbToLinear(b);
  }
  return {r * a, g * a, b * a, a};
}

std::vector<const PictureNode*> inputsFirst(const PictureNode& root) {
  std::vector<const PictureNode*> order;
  std::unordered_set<const PictureNode*> seen{&root};
  std::vector<std::pair<const PictureNode*, size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next < node->inputs.size()) {
      const PictureNode* child = node->inputs[next++].get();
      // The push may move the stack's storage and leave node and next dangling, so next is
      // advanced beforehand and the loop starts over.
      if (seen.insert(child).second) stack.push_back({child, 0});
      continue;
    }
    order.push_back(node);
    stack.pop_back();
  }
  return order;
}

void inputRegions(const PictureNode& node, const IRect& roi,
                  const std::function<void(const PictureNode&, const IRect&)>& need) {
  if (const auto* crop = node.as<pictureop::Crop>()) {
    need(node.input(0), roi.intersected(IRect::centres(crop->rect)));
  } else if (const auto* c = node.as<pictureop::Clamp>()) {
    need(node.input(0), clampSource(roi, clampEdges(*c)));
  } else if (const auto* t = node.as<pictureop::Transform>()) {
    if (isIntegerTranslation(*t)) {
      need(node.input(0), roi.offset(-static_cast<int>(t->transform.tx), -static_cast<int>(t->transform.ty)));
    } else if (t->sampling == Sampling::lanczos) {
      need(node.input(0), lanczosInputRegion(roi, t->transform));
    } else if (auto inverse = t->transform.inverted()) {
      // A transform with no inverse asks for nothing.
      need(node.input(0), IRect::outward(inverse->mapRect(roi.toRect())).outset(2));
    }
  } else if (const auto* g = node.as<pictureop::GaussianBlur>()) {
    need(node.input(0), roi.outset(gaussianInputMargin(g->sigma)));
  } else if (const auto* b = node.as<pictureop::BoxBlur>()) {
    need(node.input(0), roi.outset(static_cast<int>(b->radius) + 1));
  } else if (const auto* a = node.as<pictureop::AreaAverage>()) {
    need(node.input(0), IRect::centres(a->rect));
  } else if (const auto* cs = node.as<pictureop::ColorSplit>()) {
    // The kernel reads one column past the whole distance even when the fraction is zero: distance
    // 2 reads up to 3 away.
    const int reach = static_cast<int>(std::ceil(std::abs(cs->distance))) + 1;
    need(node.input(0), IRect{roi.x0 - reach, roi.y0, roi.x1 + reach, roi.y1});
  } else if (const auto* p = node.as<pictureop::Pixellate>()) {
    need(node.input(0), pixellateCells(roi, pixellateOrigin(p->center.x), pixellateOrigin(p->center.y),
                                       static_cast<int>(p->scale)));
  } else {
    for (const auto& in : node.inputs) need(*in, roi);
  }
}

}  // namespace pellavo::cpu
