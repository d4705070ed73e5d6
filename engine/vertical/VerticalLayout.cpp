/*
 * Rearranges a 16:9 scene into a 9:16 one. derive() first gives the main content and the chosen
 * cameras their large rectangles, then derives face zones and bounds from these, and finally
 * places the remaining overlay groups one at a time, clear of faces and of slots placed earlier
 * where there is room. That order matters, since each stage reads the results of the one before.
 * Geometry is worked out in pixels of the wide or tall frame and turned back into fractions for
 * the layers. The other derive functions differ in the picture facts they pass in, and no state is
 * kept between calls.
 */
#include "engine/vertical/VerticalLayout.h"

#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

using Box = VerticalLayout::Box;
using FaceZone = VerticalLayout::FaceZone;

constexpr double kWideW = 1920, kWideH = 1080, kTallW = 1080, kTallH = 1920;
constexpr Box kWhole{0, 0, kTallW, kTallH};
// Overlays are normally kept within this area: x from 36 to 1044 and y from 110 to 1670.
constexpr Box kSafe{36, 110, 1008, 1560};
constexpr Box kWideWhole{0, 0, kWideW, kWideH};

double maxX(const Box& b) { return b.x + b.w; }
double maxY(const Box& b) { return b.y + b.h; }
double midX(const Box& b) { return b.x + b.w / 2; }
double midY(const Box& b) { return b.y + b.h / 2; }

// Touching edges do not intersect; a miss is none (the null rectangle).
std::optional<Box> intersection(const Box& a, const Box& b) {
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(maxX(a), maxX(b)), y1 = std::min(maxY(a), maxY(b));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Box{x0, y0, x1 - x0, y1 - y0};
}
bool intersects(const Box& a, const Box& b) { return intersection(a, b).has_value(); }

// An absent first box lets a caller grow bounds starting from nothing.
Box unite(const std::optional<Box>& a, const Box& b) {
  if (!a) return b;
  const double x0 = std::min(a->x, b.x), y0 = std::min(a->y, b.y);
  return {x0, y0, std::max(maxX(*a), maxX(b)) - x0, std::max(maxY(*a), maxY(b)) - y0};
}

// The right and bottom edges are outside, so a point on the border between two neighbours belongs
// to one of them only.
bool containsPoint(const Box& b, double x, double y) { return x >= b.x && x < maxX(b) && y >= b.y && y < maxY(b); }

Box widePixels(const NRect& f) { return {f.x * kWideW, f.y * kWideH, f.w * kWideW, f.h * kWideH}; }
NRect normalized(const Box& b) { return {b.x / kTallW, b.y / kTallH, b.w / kTallW, b.h / kTallH}; }

// A shared screen, or a test pattern: pictures whose text runs to their
// edges (a pattern's name is written at its left) and that have no face to
// crop around, so they are shown whole as the content, never cut as a camera.
bool isScreen(const Layer& layer) {
  const auto id = layer.sourceID();
  return id && (id->startsWith(QStringLiteral("screen:")) || id->startsWith(sourceid::testPattern(QString())));
}

// Two rectangles stand side by side when they overlap vertically by more
// than half the lower one.
bool sameRow(const Box& a, const Box& b) {
  // Negative when the boxes are apart. For heights of 100 and 60 the overlap must exceed 30.
  const double overlap = std::min(maxY(a), maxY(b)) - std::max(a.y, b.y);
  return overlap > 0.5 * std::min(a.h, b.h);
}

// Overlay layers that move and scale as one. The key is the layer group's id or, for a layer
// without one, its own; r is their union in 16:9 pixels.
struct Group {
  QUuid key;
  std::vector<const Layer*> layers;
  Box r;
};

// A rectangle already taken in the tall frame. v is where it lies there and h where it was in the
// 16:9 frame, so later groups can tell whether they overlapped or shared a row with it. A fixed
// slot must not be shifted to make room.
struct Slot {
  Box v;
  Box h;
  Box region;
  bool fixed = false;
  std::vector<QUuid> ids;
};

// The reading order is not transitive: A may share a row with B and B with C while A and C do not.
// std::sort requires a consistent order; this loop stays within bounds with any comparison and
// keeps equal items in sequence.
template <class T, class Before>
void insertionSort(std::vector<T>& items, Before before) {
  for (size_t i = 1; i < items.size(); ++i)
    for (size_t j = i; j > 0 && before(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
}

// The first zone whose inscribed ellipse reaches the rectangle.
const FaceZone* firstFaceZone(const std::vector<FaceZone>& zones, const Box& r) {
  for (const FaceZone& z : zones) {
    if (!intersects(z.rect, r)) continue;
    const double cx = midX(z.rect), cy = midY(z.rect), hw = z.rect.w / 2, hh = z.rect.h / 2;
    if (hw <= 0 || hh <= 0) continue;
    // The point of the rectangle nearest the centre, measured in half axes. For a 200 × 200 zone
    // centred on (100, 100), a rectangle starting at (180, 180) gives 0.64 + 0.64 = 1.28 and
    // misses, although the two boxes overlap.
    const double qx = std::clamp(cx, r.x, maxX(r)), qy = std::clamp(cy, r.y, maxY(r));
    const double dx = (qx - cx) / hw, dy = (qy - cy) / hh;
    if (dx * dx + dy * dy < 1) return &z;
  }
  return nullptr;
}

// Moves the laid-out members of a slot so that the leftmost lands on the
// slot's (new) left edge.
void alignLeft(const Slot& slot, QHash<QUuid, Layer>& laidOut) {
  std::optional<double> least;
  for (const QUuid& id : slot.ids)
    if (auto it = laidOut.constFind(id); it != laidOut.constEnd())
      least = least ? std::min(*least, it->frame.x) : it->frame.x;
  if (!least) return;
  // Layer frames are fractions while slots are pixels. One shift for all members keeps their
  // spacing.
  const double shift = slot.v.x / kTallW - *least;
  for (const QUuid& id : slot.ids)
    if (auto it = laidOut.find(id); it != laidOut.end()) it->frame.x += shift;
}

// Glyph advances do not follow the text size exactly (at one size a line is
// about 1 % wider for its size than at another), so a title that filled its
// box at its own size wraps once box and size shrink by the same factor.
// Text the layout resizes is therefore set a little smaller than its box.
constexpr double kTextFit = 0.97;

// Scales the content, then applies the extra margin to text and clocks: size 40 at k = 0.5 becomes
// 19.4, not 20.
Layer resized(const Layer& layer, double k) {
  Layer d = VerticalLayout::scaleContent(layer, k);
  if (auto* t = d.kind.as<LayerKind::Text>()) t->style.size *= kTextFit;
  if (auto* c = d.kind.as<LayerKind::Clock>()) c->style.size *= kTextFit;
  return d;
}

}  // namespace

// Share of the 16:9 frame the layer covers, counting only the part inside it: a full-size layer
// moved half out to the right gives 0.5.
double VerticalLayout::visibleShare(const Layer& layer) {
  const auto r = intersection(widePixels(layer.frame), kWideWhole);
  return r ? r->w * r->h / (kWideW * kWideH) : 0;
}

bool VerticalLayout::isCamera(const Layer& layer) { return layer.sourceID() && !isScreen(layer); }

// Screens count from a tenth of the frame, images from 0.3 to just under 0.9. Larger images are
// left for derive() to treat as backgrounds.
bool VerticalLayout::isContent(const Layer& layer) {
  const double share = visibleShare(layer);
  if (isScreen(layer)) return share >= 0.1;
  if (layer.kind.is<LayerKind::Image>()) return share >= 0.3 && share < 0.9;
  return false;
}

// A layer is also hidden by its group or by its own setting for the tall layout.
bool VerticalLayout::isShown(const Layer& layer, const StudioScene& scene) {
  if (!layer.visible) return false;
  if (layer.group) {
    for (const LayerGroup& g : scene.groups)
      if (g.id == *layer.group && !g.visible) return false;
  }
  if (layer.opacity <= 0.001 || layer.frame.w <= 0 || layer.frame.h <= 0) return false;
  return !(layer.vertical && layer.vertical->hidden.value_or(false));
}

// Works on a copy and leaves the frame alone, so the caller must resize that itself. Scroll speeds
// scale with the text, which keeps the pace relative to the letters.
Layer VerticalLayout::scaleContent(Layer layer, double k) {
  auto& v = layer.kind.value;
  if (auto* t = std::get_if<LayerKind::Text>(&v)) t->style.size *= k;
  if (auto* c = std::get_if<LayerKind::Clock>(&v)) c->style.size *= k;
  if (auto* t = std::get_if<LayerKind::Ticker>(&v)) {
    t->content.speed *= k;
    t->content.style.size *= k;
  }
  if (auto* l = std::get_if<LayerKind::List>(&v)) {
    l->list.spacing *= k;
    l->list.style.size *= k;
    l->list.speed *= k;
  }
  if (auto* m = std::get_if<LayerKind::Metric>(&v)) m->metric.style.size *= k;
  if (auto* c = std::get_if<LayerKind::Chat>(&v)) c->box.size *= k;
  if (auto* c = std::get_if<LayerKind::Caption>(&v)) c->box.size *= k;
  return layer;
}

// Predicts where the face will appear once the camera is cropped into `placed`, and returns a
// padded box around it, or none if that box misses the camera.
std::optional<FaceZone> VerticalLayout::faceZone(const Box& placed, const Face& face, double pictureAspect,
                                                 const NRect& cameraFrame) {
  const double p = pictureAspect > 0 ? pictureAspect : 16.0 / 9;
  const double r = placed.w / placed.h;
  // Visible fractions of the picture. A 16:9 picture in a 1080 × 960 box shows cw = 0.633 of its
  // width, so a face 0.2 wide becomes about 341 pixels.
  const double cw = std::min(1.0, r / p), ch = std::min(1.0, p / r);
  // The framer puts the face centre at 40 % of the visible height.
  const double cx = std::clamp(face.x, cw / 2, 1 - cw / 2);
  // Must match the headroom shift in AutoFramer, or the zone would lie beside the face actually
  // shown.
  const double cy = std::clamp(face.y + (0.5 - 0.4) * ch, ch / 2, 1 - ch / 2);
  const double ox = cx - cw / 2, oy = cy - ch / 2;
  const double fx = placed.x + (face.x - ox) / cw * placed.w, fy = placed.y + (face.y - oy) / ch * placed.h;
  const double fw = face.w / cw * placed.w, fh = face.h / ch * placed.h;
  // Padding is uneven: 0.3 face heights above the face box, 0.15 below and 0.12 face widths on
  // each side.
  const Box zone{fx - 0.62 * fw, fy - 0.8 * fh, 1.24 * fw, 1.45 * fh};
  if (!intersects(zone, placed)) return std::nullopt;
  // The last value stays in 16:9 pixels, because derive() compares it with where an overlay sat in
  // that frame.
  return FaceZone{zone, intersection(placed, kSafe).value_or(Box{}),
                  cameraFrame.y * kWideH + face.y * cameraFrame.h * kWideH};
}

// Leaves the given scene untouched. The working lists hold pointers into scene.layers, so they are
// valid only during the call.
StudioScene VerticalLayout::derive(const StudioScene& scene, Style style, const CropProvider& crop, double time,
                                   const PictureFacts& facts) {
  // Dereferences the source id, so it may be called for cameras only; isCamera() guarantees one.
  auto cropOf = [&](const Layer& l, double aspect) { return crop ? crop(*l.sourceID(), aspect, time) : NRect{0, 0, 1, 1}; };
  auto aspectOf = [&](const QString& source) -> std::optional<double> {
    if (!facts.aspect) return std::nullopt;
    const auto a = facts.aspect(source);
    // Written as !(a > 0) so that NaN is rejected as well.
    if (!a || !(*a > 0) || !std::isfinite(*a)) return std::nullopt;
    return a;
  };

  // Shown layers; the camera style drops the content when it has a camera.
  std::vector<const Layer*> shown;
  for (const Layer& l : scene.layers)
    if (isShown(l, scene)) shown.push_back(&l);
  // Without a camera the content stays, as the picture would otherwise lose its subject.
  if (style == Style::camera && std::any_of(shown.begin(), shown.end(), [](auto* l) { return isCamera(*l); }))
    std::erase_if(shown, [](auto* l) { return isContent(*l); });

  // Layers with a tall frame set by hand are kept out of the automatic choice of main content and
  // cameras.
  std::vector<const Layer*> pinned, free;
  for (const Layer* l : shown) (l->vertical && l->vertical->frame ? pinned : free).push_back(l);

  const Layer* main = nullptr;
  if (style == Style::automatic)
    for (const Layer* l : free)
      if (isContent(*l) && (!main || visibleShare(*l) > visibleShare(*main))) main = l;

  std::vector<const Layer*> cameras;
  for (const Layer* l : free)
    if (isCamera(*l)) cameras.push_back(l);
  // Largest first, so the cuts below keep the biggest cameras.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](auto* a, auto* b) { return visibleShare(*a) > visibleShare(*b); });
  if (style == Style::automatic) {
    // Beside main content a camera of any size gets a large box. Without it, one covering less
    // than a quarter of the frame stays an overlay.
    std::erase_if(cameras, [main](auto* c) { return !(visibleShare(*c) >= 0.25 || main); });
    if (cameras.size() > 2) cameras.resize(2);
  } else if (cameras.size() > 1) {
    cameras.resize(1);
  }
  // Puts the remaining cameras back in spatial order along the axis that separates them more, so
  // the left or upper one comes first. At most two are left here, so the comparison cannot
  // contradict itself.
  std::stable_sort(cameras.begin(), cameras.end(), [](auto* a, auto* b) {
    const double dx = std::abs(a->frame.x - b->frame.x), dy = std::abs(a->frame.y - b->frame.y);
    return dx > dy ? a->frame.x < b->frame.x : a->frame.y < b->frame.y;
  });

  // Main content and camera rectangles.
  QHash<QUuid, Box> placed;
  if (main) {
    double aspect = main->frame.w * kWideW / std::max(main->frame.h * kWideH, 1.0);
    // The real picture shape, reduced to the layer's crop, replaces the frame's shape when it is
    // known: a crop of half the width halves the aspect.
    if (const auto source = main->sourceID(); source && main->crop.w > 0 && main->crop.h > 0)
      if (const auto p = aspectOf(*source)) aspect = *p * main->crop.w / main->crop.h;
    double height = kTallW / std::max(aspect, 0.2);
    // Content goes on top, at most 960 high, and the cameras share the rest side by side. A 16:9
    // screen takes 607.5 pixels, which leaves two cameras 540 × 1312.5 each.
    if (!cameras.empty()) {
      height = std::min(height, 960.0);
      placed.insert(main->id, {0, 0, kTallW, height});
      const double n = double(cameras.size());
      for (size_t i = 0; i < cameras.size(); ++i)
        placed.insert(cameras[i]->id, {i * kTallW / n, height, kTallW / n, kTallH - height});
    } else {
      height = std::min(height, kSafe.h);
      // Alone, the content sits a little above the middle, with 40 % of the free height over it:
      // 525 pixels for a 16:9 screen. It never starts above the safe area.
      placed.insert(main->id, {0, std::max(kSafe.y, (kTallH - height) * 0.4), kTallW, height});
    }
  } else if (cameras.size() == 1) {
    placed.insert(cameras[0]->id, kWhole);
  } else if (cameras.size() == 2) {
    placed.insert(cameras[0]->id, {0, 0, kTallW, 960});
    placed.insert(cameras[1]->id, {0, 960, kTallW, 960});
  }

  // Face zones of the placed cameras.
  std::vector<FaceZone> zones;
  // Covers the cameras given large boxes. Cameras pinned by hand or left as overlays add no zone.
  if (facts.face)
    for (const Layer* c : cameras) {
      const auto r = placed.constFind(c->id);
      if (r == placed.constEnd()) continue;
      const auto face = facts.face(*c->sourceID());
      if (!face) continue;
      if (auto z = faceZone(*r, *face, aspectOf(*c->sourceID()).value_or(16.0 / 9), c->frame)) zones.push_back(*z);
    }

  // Placed bounds.
  std::vector<const Layer*> placedLayers;
  // Both bounds cover the same layers, so an overlay found above or below the wide one can go to
  // the same side of the tall one.
  std::optional<Box> wideBounds, tallBounds;
  for (const Layer* l : free)
    if (auto r = placed.constFind(l->id); r != placed.constEnd()) {
      placedLayers.push_back(l);
      wideBounds = unite(wideBounds, widePixels(l->frame));
      tallBounds = unite(tallBounds, *r);
    }
  std::optional<double> mainBottom;
  // The seam between content and cameras, where full-width strips without a host are put.
  if (main && !cameras.empty()) mainBottom = maxY(placed.value(main->id));

  // Full-frame backgrounds and overlay groups, in reading order.
  QHash<QUuid, Layer> laidOut;
  std::vector<Group> groups;
  for (const Layer* l : free) {
    if (placed.contains(l->id)) continue;
    // Backgrounds get no slot, so overlays are not pushed away from them.
    if ((l->kind.is<LayerKind::Image>() || l->kind.is<LayerKind::Shape>()) && visibleShare(*l) >= 0.9) {
      Layer full = *l;
      full.frame = {0, 0, 1, 1};
      laidOut.insert(l->id, full);
      continue;
    }
    const QUuid key = l->group.value_or(l->id);
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.key == key; });
    if (g == groups.end()) {
      groups.push_back({key, {l}, widePixels(l->frame)});
    } else {
      g->layers.push_back(l);
      g->r = unite(g->r, widePixels(l->frame));
    }
  }
  // Order decides who yields: a group avoids only the slots laid out before it.
  insertionSort(groups, [](const Group& a, const Group& b) {
    return sameRow(a.r, b.r) ? a.r.x < b.r.x : midY(a.r) < midY(b.r);
  });

  // Layers placed by hand keep their rectangle and become fixed slotList.
  std::vector<Slot> slotList;
  for (const Layer* p : pinned) {
    Layer d = *p;
    d.frame = *p->vertical->frame;
    const double newW = d.frame.w * kTallW, newH = d.frame.h * kTallH;
    const double oldW = p->frame.w * kWideW, oldH = p->frame.h * kWideH;
    // The smaller ratio, so the content fits both ways: 480 × 270 moved to 540 × 540 gives min(2,
    // 1.125) = 1.125.
    const double factor = std::min(newH / std::max(oldH, 1.0), newW / std::max(oldW, 1.0));
    if (std::abs(factor - 1) > 0.01) {
      const auto& v = d.kind.value;
      if (std::holds_alternative<LayerKind::Text>(v) || std::holds_alternative<LayerKind::Ticker>(v) ||
          std::holds_alternative<LayerKind::Clock>(v) || std::holds_alternative<LayerKind::List>(v) ||
          std::holds_alternative<LayerKind::Metric>(v))
        d = resized(d, factor);
      if (!d.kind.is<LayerKind::Source>() && !d.kind.is<LayerKind::Image>()) {
        d.cornerRadius *= factor;
        d.borderWidth *= factor;
      }
    }
    if (isCamera(*p)) {
      // The new rectangle usually has another shape, so the camera is cropped afresh; a circle
      // needs a square crop.
      d.fit = Layer::Fit::fill;
      d.crop = cropOf(*p, p->isCircle() ? 1.0 : newW / std::max(newH, 1.0));
    }
    laidOut.insert(p->id, d);
    // Entered before the overlay groups, so those make way for layers placed by hand.
    slotList.push_back({{d.frame.x * kTallW, d.frame.y * kTallH, newW, newH}, widePixels(p->frame), kWhole, true, {p->id}});
  }

  // Each overlay group: its host, area, size and position, then off faces
  // and away from the slotList laid out before it.
  for (const Group& g : groups) {
    const Box& R = g.r;
    // Empty groups are left out of the result; the scale factors further down divide by these
    // sizes.
    if (R.w < 1 || R.h < 1) continue;
    const Layer* single = g.layers.size() == 1 ? g.layers.front() : nullptr;
    const bool chat = single && single->kind.is<LayerKind::Chat>();
    const bool caption = single && single->kind.is<LayerKind::Caption>();

    // The host is the smallest placed picture that contains the group's centre, so an overlay on
    // an inset follows the inset. Chat and captions take no host and are laid out against the
    // whole frame.
    const Layer* host = nullptr;
    if (!chat && !caption)
      for (const Layer* l : placedLayers)
        if (containsPoint(widePixels(l->frame), midX(R), midY(R)) && (!host || visibleShare(*l) < visibleShare(*host)))
          host = l;
    const Box region = host ? placed.value(host->id) : kWhole;

    // A frame drawn around its host follows it with the same pixel margins.
    if (single && host && (single->kind.is<LayerKind::Shape>() || single->kind.is<LayerKind::Image>())) {
      const Box hw = widePixels(host->frame);
      // For a host of 960 × 540 with a frame of 980 × 560 around it, the 10-pixel margins stay: a
      // region of 1080 × 607.5 gets a frame of 1100 × 627.5. It takes no slot, so it pushes
      // nothing aside.
      if (R.w >= 0.9 * hw.w && R.h >= 0.9 * hw.h) {
        Layer d = *single;
        d.frame = normalized(
            {region.x - (hw.x - R.x), region.y - (hw.y - R.y), R.w - hw.w + region.w, R.h - hw.h + region.h});
        laidOut.insert(single->id, d);
        continue;
      }
    }

    Box reference = kWideWhole;
    std::optional<Box> area;
    if (host) {
      reference = widePixels(host->frame);
      Box shrunk = region;
      // Keeps 16 pixels from the host's top and bottom edges, but not when the host fills the
      // whole frame.
      if (!(region == kWhole)) shrunk = {region.x, region.y + 16, region.w, region.h - 32};
      area = intersection(shrunk, kSafe);
    } else if (wideBounds && tallBounds) {
      // The group lay above all placed pictures, give or take 4 pixels, and at least 80 pixels are
      // free there. With the pictures starting at 525, the area is 399 high.
      if (maxY(R) <= wideBounds->y + 4 && tallBounds->y - 110 >= 80) {
        area = Box{36, 110, 1008, tallBounds->y - 110 - 16};
        // The reference shrinks to the matching strip of the 16:9 frame, so the group's relative
        // position is measured within that strip.
        reference = {0, 0, kWideW, wideBounds->y};
      } else if (R.y >= maxY(*wideBounds) - 4 && maxY(kSafe) - maxY(*tallBounds) >= 80) {
        // The same below the pictures: if they end at 1132.5, 521.5 pixels remain down to the end
        // of the safe area.
        area = Box{36, maxY(*tallBounds) + 16, 1008, maxY(kSafe) - maxY(*tallBounds) - 16};
        reference = {0, maxY(*wideBounds), kWideW, kWideH - maxY(*wideBounds)};
      } else {
        area = kSafe;
      }
    } else {
      area = kSafe;
    }
    // An area too small to hold anything legible is replaced by the whole safe area.
    if (!area || area->w < 40 || area->h < 40) area = kSafe;
    const Box A = *area;

    // m is the least height the group accepts when space is short, and s the scale of its content.
    // Chat, captions and full-width strips keep s at 1, so their text is not scaled.
    double w = 0, h = 0, m = 0, s = 1;
    bool fullWidth = false;
    std::optional<int64_t> lines;
    if (chat) {
      w = std::min(0.92 * A.w, R.w);
      h = std::min(0.32 * A.h, R.h);
      // Chat can be cut down to 230 pixels later on, unless it is already smaller.
      m = std::min(h, 230.0);
    } else if (caption) {
      const int64_t had = single->kind.as<LayerKind::Caption>()->box.lines;
      w = std::min(A.w, R.w);
      h = R.h;
      // A narrower caption gets more lines instead of smaller text: 2 lines at 1400 wide squeezed
      // into 1008 need ceil(2.78) = 3, and the height grows by half. Four lines are the limit.
      if (R.w - 1 > w) {
        lines = std::min<int64_t>(static_cast<int64_t>(std::ceil(R.w / w * double(had))), 4);
        h = double(*lines) * R.h / double(std::max<int64_t>(had, 1));
      }
      m = h;
    } else if (single &&
               (single->kind.is<LayerKind::Shape>() || single->kind.is<LayerKind::Image>() ||
                single->kind.is<LayerKind::Ticker>()) &&
               R.w >= 0.9 * reference.w) {
      // Strips that spanned the reference span the whole region, past the safe margins, and keep
      // their height.
      fullWidth = true;
      w = region.w;
      h = m = R.h;
    } else {
      // Only ever shrinks: 1200 × 200 in an area of 1008 × 399 gives s = 0.84 and 1008 × 168.
      s = std::min({1.0, A.w / R.w, A.h / R.h});
      w = R.w * s;
      h = m = R.h * s;
    }

    // Keep the share of free space on each side that the group had.
    const double left = std::max(0.0, R.x - reference.x), right = std::max(0.0, maxX(reference) - maxX(R));
    const double top = std::max(0.0, R.y - reference.y), bottom = std::max(0.0, maxY(reference) - maxY(R));
    // Margins of 100 on the left and 300 on the right give 0.25, so a quarter of the new free
    // width goes to the left. With practically no margin the group is centred.
    const double ax = left + right > 1 ? left / (left + right) : 0.5;
    const double ay = top + bottom > 1 ? top / (top + bottom) : 0.5;
    double x = fullWidth ? region.x : A.x + std::max(A.w - w, 0.0) * ax;
    double y = A.y + std::max(A.h - h, 0.0) * ay;

    if (fullWidth) {
      // The strip starts at the seam, but is moved up if it would pass the end of its area.
      if (!host && mainBottom) y = std::min(maxY(A) - h, *mainBottom);
    } else if (const FaceZone* zone = firstFaceZone(zones, {x, y, w, h})) {
      const Box bounds = host ? zone->bounds : kSafe;
      const double above = zone->rect.y - 16 - bounds.y, below = maxY(bounds) - (maxY(zone->rect) + 16);
      // The side follows the 16:9 frame: an overlay below the face stays below it. It switches
      // only if that side lacks the minimum height and the other has it; if neither does, the
      // group stays where it is.
      bool goBelow = midY(R) >= zone->faceY;
      if ((goBelow ? below : above) < m && (goBelow ? above : below) >= m) goBelow = !goBelow;
      const double space = goBelow ? below : above;
      if (space >= m) {
        // Only chat can shrink here, since for the other groups reaching this point h equals m.
        h = std::min(h, space);
        y = goBelow ? maxY(zone->rect) + 16 : zone->rect.y - 16 - h;
      }
    }

    // Elements that overlapped in the 16:9 frame may overlap here; others
    // are pushed below the first slot they run into.
    for (int round = 0; round < 8; ++round) {
      const Box me{x, y, w, h};
      auto hit = std::find_if(slotList.begin(), slotList.end(), [&](const Slot& sl) {
        // The slot is tested with 8 extra pixels above and below, so near misses count as hits
        // too.
        return intersects({sl.v.x, sl.v.y - 8, sl.v.w, sl.v.h + 16}, me) && !intersects(sl.h, R);
      });
      if (hit == slotList.end()) break;
      y = maxY(hit->v) + 16;
      // Former neighbours in a row are now stacked, so the narrower one is centred on the wider.
      // Groups from different rows keep their x.
      if (!sameRow(hit->h, R)) continue;
      if (hit->v.w >= w || hit->fixed) {
        x = std::min(std::max(A.x, midX(hit->v) - w / 2), std::max(A.x, maxX(A) - w));
      } else {
        // The earlier slot is narrower and gets centred instead. Its layers are already laid out,
        // so alignLeft() must move them along.
        hit->v.x = x + w / 2 - hit->v.w / 2;
        alignLeft(*hit, laidOut);
      }
    }

    // The end of the area takes precedence over the position found above: chat gives up height
    // while at least m remains, and everything else moves up.
    if (!fullWidth && y + h > maxY(A)) {
      if (chat && maxY(A) - y >= m)
        h = maxY(A) - y;
      else
        y = std::max(A.y, maxY(A) - h);
    }

    Slot slot{{x, y, w, h}, R, A, false, {}};
    // Members keep their relative place in the group. The two factors can differ, for instance
    // when chat loses only height.
    const double sx = w / R.w, sy = h / R.h;
    for (const Layer* l : g.layers) {
      const Box L = widePixels(l->frame);
      Layer d = s < 0.999 ? resized(*l, s) : *l;
      if (s < 0.999) {
        d.cornerRadius *= s;
        d.borderWidth *= s;
      }
      if (lines)
        if (auto* c = d.kind.as<LayerKind::Caption>()) c->box.lines = *lines;
      d.frame = normalized({x + (L.x - R.x) * sx, y + (L.y - R.y) * sy, L.w * sx, L.h * sy});
      laidOut.insert(l->id, d);
      slot.ids.push_back(l->id);
    }
    slotList.push_back(std::move(slot));
  }

  StudioScene out = scene;
  // The background has its own picture for the tall frame; an empty path counts as none.
  if (out.background.kind == Background::Kind::image && out.background.verticalImagePath &&
      !out.background.verticalImagePath->isEmpty())
    out.background.imagePath = out.background.verticalImagePath;
  out.layers.clear();
  // Goes through the layers in scene order, not layout order, so what lay on top still does.
  // Layers that received no rectangle are dropped.
  for (const Layer* l : shown) {
    if (const auto r = placed.constFind(l->id); r != placed.constEnd()) {
      Layer d = *l;
      d.frame = normalized(*r);
      // The large pictures fill their boxes edge to edge, so shape and decoration from the 16:9
      // frame are removed.
      d.circle.reset();
      d.cornerRadius = 0;
      d.borderWidth = 0;
      d.shadow = false;
      if (isCamera(*l)) {
        d.fit = Layer::Fit::fill;
        // The crop is asked for with the final box's shape, the same one faceZone() assumed.
        d.crop = cropOf(*l, r->w / r->h);
      }
      out.layers.push_back(std::move(d));
    } else if (const auto it = laidOut.constFind(l->id); it != laidOut.constEnd()) {
      out.layers.push_back(*it);
    }
  }
  return out;
}

// Without picture facts there are no face zones and aspects come from the layer frames.
StudioScene VerticalLayout::deriveForCheck(const StudioScene& scene, Style style, const CropProvider& crop,
                                           double time) {
  return derive(scene, style, crop, time, {});
}

// Takes real aspects from the store, if there is one, but uses a fixed placeholder face for
// sources with the given prefix and no face for others. The store is used during this call only.
StudioScene VerticalLayout::deriveForPreview(const StudioScene& scene, Style style, const CropProvider& crop,
                                             double time, const FrameStore* store) {
  PictureFacts facts;
  if (store) facts.aspect = [store](const QString& source) -> std::optional<double> {
    const auto frame = store->latest(source);
    if (!frame || !frame->buffer || frame->buffer->height() <= 0) return std::nullopt;
    return double(frame->buffer->width()) / frame->buffer->height();
  };
  facts.face = [](const QString& source) -> std::optional<Face> {
    if (!source.startsWith(QStringLiteral("kit-c"))) return std::nullopt;
    return kPlaceholderFace;
  };
  return derive(scene, style, crop, time, facts);
}

StudioScene VerticalLayout::deriveForEditor(const StudioScene& scene, Style style, const CropProvider& crop,
                                            double time,
                                            const std::function<std::optional<double>(const QString&)>& sourceAspect,
                                            const std::function<std::optional<Face>(const QString&, double)>& face,
                                            double faceTime) {
  PictureFacts facts;
  if (sourceAspect) facts.aspect = sourceAspect;
  // Capturing `face` by reference is fine because facts does not outlive this call. Faces are
  // asked for at faceTime, which may differ from the time used for the crops.
  if (face) facts.face = [&face, faceTime](const QString& source) { return face(source, faceTime); };
  return derive(scene, style, crop, time, facts);
}

NRect centredCrop(double pictureAspect, double aspect) {
  if (!(pictureAspect > 0) || !(aspect > 0)) return {0, 0, 1, 1};
  const double w = std::min(1.0, aspect / pictureAspect);
  const double h = std::min(1.0, pictureAspect / aspect);
  return {(1 - w) / 2, (1 - h) / 2, w, h};
}

}  // namespace pellavo
