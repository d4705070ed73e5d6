/*
 * Turns a 16:9 scene into a 9:16 one. derive() filters the layers that are shown, sets aside those
 * with a vertical frame of their own, picks one main content layer and up to two cameras from the
 * rest, and places these in a 1080 by 1920 pixel frame. It then walks the shown layers in scene
 * order and writes out the pinned and the placed ones with unit frames. The sorting for size and
 * position therefore never changes the order of the layers in the result.
 */
#include "studio/vertical/VerticalLayout.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

Rect horizontalPixels(const NRect& f) { return {f.x * 1920, f.y * 1080, f.w * 1920, f.h * 1080}; }

bool isScreen(const Layer& layer) {
  const auto id = layer.sourceID();
  return id && id->startsWith(QStringLiteral("screen:"));
}

}  // namespace

// The part of the 1920 by 1080 frame the layer covers once clipped to it. A full-height layer at x
// 0.5 with width 1 spans 960 to 2880, keeps 960 pixels and has a share of 0.5.
double VerticalLayout::visibleShare(const Layer& layer) {
  const Rect r = horizontalPixels(layer.frame);
  const double w = std::min(r.x + r.w, 1920.0) - std::max(r.x, 0.0);
  const double h = std::min(r.y + r.h, 1080.0) - std::max(r.y, 0.0);
  if (w <= 0 || h <= 0) return 0;
  return w * h / (1920.0 * 1080.0);
}

bool VerticalLayout::isCamera(const Layer& layer) { return layer.sourceID() && !isScreen(layer); }

// A screen counts from a tenth of the frame. A picture needs three tenths and must stay below nine
// tenths, so one that fills the frame is not taken for content.
bool VerticalLayout::isContent(const Layer& layer) {
  const double share = visibleShare(layer);
  if (isScreen(layer)) return share >= 0.1;
  if (std::holds_alternative<LayerKind::Image>(layer.kind.value)) return share >= 0.3 && share < 0.9;
  return false;
}

// A group id that matches no group of the scene does not hide the layer.
bool VerticalLayout::isShown(const Layer& layer, const StudioScene& scene) {
  if (!layer.visible) return false;
  if (layer.group) {
    for (const LayerGroup& g : scene.groups)
      if (g.id == *layer.group && !g.visible) return false;
  }
  if (layer.opacity <= 0.001 || layer.frame.w <= 0 || layer.frame.h <= 0) return false;
  return !(layer.vertical && layer.vertical->hidden.value_or(false));
}

StudioScene VerticalLayout::derive(const StudioScene& scene, Style style, const CropProvider& crop, double time) {
  std::vector<const Layer*> shown;
  for (const Layer& l : scene.layers)
    if (isShown(l, scene)) shown.push_back(&l);
  // Looks at all shown layers, so a camera with its own vertical frame counts here too, and
  // content with such a frame is dropped as well.
  if (style == Style::camera && std::any_of(shown.begin(), shown.end(), [](auto* l) { return isCamera(*l); }))
    std::erase_if(shown, [](auto* l) { return isContent(*l); });

  std::vector<const Layer*> free;
  for (const Layer* l : shown)
    if (!(l->vertical && l->vertical->frame)) free.push_back(l);

  const Layer* main = nullptr;
  if (style == Style::automatic)
    for (const Layer* l : free)
      if (isContent(*l) && (!main || visibleShare(*l) > visibleShare(*main))) main = l;

  std::vector<const Layer*> cameras;
  for (const Layer* l : free)
    if (isCamera(*l)) cameras.push_back(l);
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](auto* a, auto* b) { return visibleShare(*a) > visibleShare(*b); });
  if (style == Style::automatic) {
    // Without main content a camera needs a quarter of the frame to be placed; beside main content
    // its size does not matter.
    std::erase_if(cameras, [main](auto* c) { return !(visibleShare(*c) >= 0.25 || main); });
    if (cameras.size() > 2) cameras.resize(2);
  } else if (cameras.size() > 1) {
    cameras.resize(1);
  }
  // Left to right or top to bottom, by the axis on which the two lie further apart: x 0.05 and 0.6
  // at equal y sort by x. The axis is chosen anew for each pair, which gives a consistent order
  // for two cameras but not for more, so the cuts above must come first.
  std::stable_sort(cameras.begin(), cameras.end(), [](auto* a, auto* b) {
    const double dx = std::abs(a->frame.x - b->frame.x), dy = std::abs(a->frame.y - b->frame.y);
    return dx > dy ? a->frame.x < b->frame.x : a->frame.y < b->frame.y;
  });

  QHash<QUuid, Rect> placed;
  if (main) {
    const double aspect = main->frame.w * 1920 / std::max(main->frame.h * 1080, 1.0);
    // The height that keeps the layer's aspect at the full width of 1080: 16:9 gives 607.5.
    double height = 1080 / std::max(aspect, 0.2);
    if (!cameras.empty()) {
      // The cap leaves the cameras at least half of the 1920; with a height of 607.5 they get
      // 1312.5.
      height = std::min(height, 960.0);
      placed.insert(main->id, {0, 0, 1080, height});
      const double n = double(cameras.size());
      for (size_t i = 0; i < cameras.size(); ++i)
        placed.insert(cameras[i]->id, {i * 1080 / n, height, 1080 / n, 1920 - height});
    } else {
      height = std::min(height, 1560.0);
      // Four tenths of the free height go above the content: (1920 - 607.5) * 0.4 = 525.
      placed.insert(main->id, {0, std::max(110.0, (1920 - height) * 0.4), 1080, height});
    }
  } else if (cameras.size() == 1) {
    placed.insert(cameras[0]->id, {0, 0, 1080, 1920});
  } else if (cameras.size() == 2) {
    placed.insert(cameras[0]->id, {0, 0, 1080, 960});
    placed.insert(cameras[1]->id, {0, 960, 1080, 960});
  }

  StudioScene out = scene;
  if (out.background.kind == Background::Kind::image && out.background.verticalImagePath &&
      !out.background.verticalImagePath->isEmpty())
    out.background.imagePath = out.background.verticalImagePath;
  out.layers.clear();
  for (const Layer* l : shown) {
    if (l->vertical && l->vertical->frame) {
      Layer pinned = *l;
      pinned.frame = *l->vertical->frame;
      out.layers.push_back(std::move(pinned));
      continue;
    }
    const auto r = placed.constFind(l->id);
    // Neither pinned nor placed, so the layer is left out.
    if (r == placed.constEnd()) continue;
    Layer d = *l;
    d.frame = {r->x / 1080, r->y / 1920, r->w / 1080, r->h / 1920};
    d.circle.reset();
    d.cornerRadius = 0;
    d.borderWidth = 0;
    d.shadow = false;
    if (isCamera(*l)) {
      d.fit = Layer::Fit::fill;
      // The provider is asked for the aspect in pixels, such as 540 / 1312.5 = 0.411 for one of
      // two cameras under a 16:9 screen. With no provider the whole picture is used.
      d.crop = crop ? crop(*l->sourceID(), r->w / r->h, time) : NRect{0, 0, 1, 1};
    }
    out.layers.push_back(std::move(d));
  }
  return out;
}

// The negated comparisons catch NaN as well as zero and negative aspects. One side always stays
// whole: 16:9 cut to 9:16 keeps the full height and a width of 0.5625 / 1.7778 = 0.316, starting
// at 0.342.
NRect centredCrop(double pictureAspect, double aspect) {
  if (!(pictureAspect > 0) || !(aspect > 0)) return {0, 0, 1, 1};
  const double w = std::min(1.0, aspect / pictureAspect);
  const double h = std::min(1.0, pictureAspect / aspect);
  return {(1 - w) / 2, (1 - h) / 2, w, h};
}

}  // namespace pellavo
