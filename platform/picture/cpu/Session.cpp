#include "platform/picture/cpu/Session.h"

#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Filters.h"
#include "platform/picture/cpu/GraphPlan.h"

#include <pixman.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace pellavo::cpu {

namespace {

bool isPrepared(const PictureNode& n) {
  if (const auto* t = n.as<pictureop::Transform>()) return t->sampling == Sampling::lanczos && !isIntegerTranslation(*t);
  return n.as<pictureop::GaussianBlur>() || n.as<pictureop::BoxBlur>() || n.as<pictureop::AreaAverage>() ||
         n.as<pictureop::Pixellate>();
}

pixman_transform_t toPixman(const AffineTransform& m) {
  pixman_transform_t t;
  t.matrix[0][0] = pixman_double_to_fixed(m.a);
  t.matrix[0][1] = pixman_double_to_fixed(m.c);
  t.matrix[0][2] = pixman_double_to_fixed(m.tx);
  t.matrix[1][0] = pixman_double_to_fixed(m.b);
  t.matrix[1][1] = pixman_double_to_fixed(m.d);
  t.matrix[1][2] = pixman_double_to_fixed(m.ty);
  t.matrix[2][0] = 0;
  t.matrix[2][1] = 0;
  t.matrix[2][2] = pixman_fixed_1;
  return t;
}

// pixman takes premultiplied colours, as the working colours are.
pixman_image_t* solidFill(const Rgba& premultiplied) {
  const pixman_color_t pc{static_cast<uint16_t>(std::lround(premultiplied.r * 65535)),
                          static_cast<uint16_t>(std::lround(premultiplied.g * 65535)),
                          static_cast<uint16_t>(std::lround(premultiplied.b * 65535)),
                          static_cast<uint16_t>(std::lround(premultiplied.a * 65535))};
  return pixman_image_create_solid_fill(&pc);
}

// pixman's float combiners work a plain copy out as source + 0 × destination,
// so float destination pixels that are not numbers stay so. Band memory is
// reused between drawings, and the bytes an sRGB drawing left there often read
// as such floats (an opaque pixel with much red is one): a float destination
// is therefore cleared before it is replaced.
pixman_op_t replaceOrOver(bool replace, const RasterView& dst) {
  if (!replace) return PIXMAN_OP_OVER;
  if (dst.format == RasterFormat::rgbaF) clearView(dst);
  return PIXMAN_OP_SRC;
}

// Releases pixman images at the end of a scope.
struct Images {
  pixman_image_t* list[3] = {nullptr, nullptr, nullptr};
  ~Images() {
    for (auto* i : list) {
      if (i) pixman_image_unref(i);
    }
  }
};

// Draws the clamp of `source` over dst: rows and columns outside `edges`
// repeat the nearest edge pixel. `edges` lies inside source.rect.
void clampRows(const RasterView& source, const IRect& edges, const RasterView& dst) {
  const int bpp = dst.bpp();
  const IRect& r = dst.rect;
  const int inside0 = std::clamp(r.x0, edges.x0, edges.x1);
  const int inside1 = std::clamp(r.x1, edges.x0, edges.x1);
  const int leftEnd = std::min(inside0, r.x1);
  for (int y = r.y0; y < r.y1; ++y) {
    const int sy = std::clamp(y, edges.y0, edges.y1 - 1);
    uint8_t* out = dst.rowAt(y);
    const uint8_t* left = source.at(edges.x0, sy);
    const uint8_t* right = source.at(edges.x1 - 1, sy);
    for (int x = r.x0; x < leftEnd; ++x) std::memcpy(out + static_cast<ptrdiff_t>(x - r.x0) * bpp, left, bpp);
    if (inside1 > inside0)
      std::memcpy(out + static_cast<ptrdiff_t>(inside0 - r.x0) * bpp, source.at(inside0, sy),
                  static_cast<size_t>(inside1 - inside0) * bpp);
    for (int x = std::max(inside1, r.x0); x < r.x1; ++x)
      std::memcpy(out + static_cast<ptrdiff_t>(x - r.x0) * bpp, right, bpp);
  }
}

}  // namespace

Session::Session(SessionConfig config) : config_(config) {}

Rgba Session::working(const PictureColor& c) const { return workingColour(c, config_.format == RasterFormat::rgbaF); }

IRect Session::pixelExtent(const PictureNode& node) const { return IRect::outward(node.extent); }

// Every node has its state from planning on; preparations that run side by
// side look theirs up without changing the map.
Session::State& Session::stateOf(const PictureNode& node) { return states_.find(&node)->second; }

const Session::State* Session::state(const PictureNode& node) const {
  auto it = states_.find(&node);
  return it == states_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Planning and preparation

void Session::plan(const PictureNode& root, const IRect& region) {
  states_.clear();
  order_ = inputsFirst(root);
  for (const PictureNode* n : order_) states_.emplace(n, State{});
  for (const PictureNode* n : order_)
    for (const auto& in : n->inputs) ++states_[in.get()].readers;
  addRoi(root, region);
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) propagate(**it);
}

void Session::addRoi(const PictureNode& node, const IRect& roi) {
  const IRect clipped = roi.intersected(pixelExtent(node));
  if (clipped.empty()) return;
  State& s = states_[&node];
  s.roi = s.roi.united(clipped);
}

void Session::propagate(const PictureNode& node) {
  State& s = states_[&node];
  const IRect roi = s.roi;
  if (roi.empty()) return;
  if (isPrepared(node)) {
    if (auto cached = std::static_pointer_cast<const CachedOutput>(node.cache.get(config_.cacheTag))) {
      if (cached->rect.contains(roi)) {
        s.output = cached->raster;
        s.small = cached->small;
        return;  // nothing below is needed
      }
    }
  }
  inputRegions(node, roi, [this](const PictureNode& input, const IRect& needed) { addRoi(input, needed); });
}

std::shared_ptr<const Raster> Session::materialize(const PictureNode& node, const IRect& region) {
  // Regions this large only come from extreme transforms of unbounded
  // pictures; they are left out rather than exhausting memory.
  if (region.empty() || region.area() > kMaxIntermediatePixels) return nullptr;
  auto raster = Raster::make(region, config_.format);
  if (!raster) return nullptr;
  const RasterView view = raster->view();
  config_.workers->run(region.height(), bandRowsFor(region.height()), [&](int begin, int end) {
    draw(node, view.sub({region.x0, region.y1 - end, region.x1, region.y1 - begin}), Mode::src, 1);
  });
  return raster;
}

std::shared_ptr<const Raster> Session::materializeInput(const PictureNode& input) {
  if (sourceOf(input)) return nullptr;
  // Made over everything any reader needs and kept as the input's output,
  // so that its other readers (a look's full-size picture and its reduced
  // copy, two blurs of one highlight picture) copy it instead of drawing it again.
  State& st = stateOf(input);
  st.output = materialize(input, st.roi);
  return st.output;
}

RasterView Session::inputView(const PictureNode& input) {
  if (auto s = sourceOf(input)) return *s;
  State& st = stateOf(input);
  if (!st.output) st.output = materialize(input, st.roi);
  if (st.output) return st.output->view();
  RasterView empty;
  empty.format = config_.format;
  return empty;
}

// Mirrors the early returns of prepare: a node for which this is false is
// left alone. Inputs whose pixels already lie in memory are not made again.
bool Session::changesWhenPrepared(const PictureNode& node) const {
  const State* s = state(node);
  if (!s || s->roi.empty() || s->output || s->small) return false;
  if (const auto* t = node.as<pictureop::Transform>()) return !isIntegerTranslation(*t);
  if (node.as<pictureop::MatteKernel>()) return s->readers > 1;
  if (node.as<pictureop::Clamp>() || node.as<pictureop::ColorSplit>()) return !sourceOf(node.input(0));
  return isPrepared(node);
}

void Session::prepare(const PictureNode& node) {
  State& s = stateOf(node);
  if (s.roi.empty() || s.output || s.small) return;
  BandWorkers& workers = *config_.workers;
  if (const auto* t = node.as<pictureop::Transform>()) {
    if (isIntegerTranslation(*t)) return;
    if (t->sampling == Sampling::linear) {
      if (prepareReducedKernel(node)) return;
      if (const auto* cl = node.input(0).as<pictureop::Clamp>()) {
        const PictureNode& clamped = node.input(0).input(0);
        // The clamp, prepared first, has made its input's pixels where they needed work.
        const std::optional<RasterView> source = sourceOf(clamped);
        const State* own = state(node.input(0));
        if (source && own && !own->output) {
          const IRect edges = clampEdges(*cl).intersected(source->rect);
          if (!edges.empty()) {
            s.padded = source->sub(edges);
            return;
          }
        }
      }
      s.input = materializeInput(node.input(0));
      return;
    }
  }
  if (node.as<pictureop::MatteKernel>() && s.readers > 1) {
    // A matte step that several others read (the gated alpha, a weighted
    // frame that is both blurred and averaged) is made once, not once per reader.
    if (materializeWithReduction(node)) return;
    s.output = materialize(node, s.roi);
    return;
  }
  if (node.as<pictureop::Clamp>() || node.as<pictureop::ColorSplit>()) {
    // Bands read the input's edge rows or columns beside their own, which may lie outside them.
    s.input = materializeInput(node.input(0));
    return;
  }
  if (!isPrepared(node)) return;
  ++filtersComputed_;
  if (s.roi.area() > kMaxIntermediatePixels) return;
  if (const auto* g = node.as<pictureop::GaussianBlur>(); g && gaussianShrink(g->sigma) > 1) {
    prepareShrunkBlur(node, *g);
    return;
  }
  const RasterView in = inputView(node.input(0));
  std::shared_ptr<Raster> out;
  try {
    if (const auto* t = node.as<pictureop::Transform>()) {
      if (lanczosInputRegion(s.roi, t->transform).intersected(in.rect).area() <= kMaxIntermediatePixels) {
        out = lanczos(in, s.roi, t->transform, workers);
      }
    } else if (const auto* g = node.as<pictureop::GaussianBlur>()) {
      out = gaussianBlur(in, s.roi, g->sigma, workers);
    } else if (const auto* b = node.as<pictureop::BoxBlur>()) {
      out = boxBlur(in, s.roi, static_cast<int>(b->radius), workers);
    } else if (const auto* a = node.as<pictureop::AreaAverage>()) {
      out = areaAverage(in, IRect::centres(a->rect), pixelExtent(node));
    } else if (const auto* p = node.as<pictureop::Pixellate>()) {
      out = pixellate(in, s.roi, pixellateOrigin(p->center.x), pixellateOrigin(p->center.y),
                      static_cast<int>(p->scale), workers);
    }
  } catch (const std::exception&) {
    // OpenCV reports a failed allocation by throwing; the filter then draws nothing.
    out.reset();
  }
  if (!out) return;
  s.output = out;
  auto cached = std::make_shared<CachedOutput>();
  cached->rect = out->view().rect;
  cached->raster = out;
  node.cache.put(config_.cacheTag, std::move(cached));
}

void Session::prepareShrunkBlur(const PictureNode& node, const pictureop::GaussianBlur& blur) {
  State& s = stateOf(node);
  std::shared_ptr<const SmallBlur> small;
  try {
    // A blur of a clamped picture reads through the clamp, rather than
    // having the repeated edges copied out whole first.
    const PictureNode& input = node.input(0);
    const auto* clamp = input.as<pictureop::Clamp>();
    std::optional<RasterView> clamped;
    if (clamp) {
      clamped = sourceOf(input.input(0));
      if (!clamped) {
        if (const State* cs = state(input); cs && cs->input) clamped = cs->input->view();
      }
    }
    const IRect edges = clamped ? clampEdges(*clamp).intersected(clamped->rect) : IRect{};
    if (const State* cs = state(input); clamped && !edges.empty() && cs && !cs->output) {
      const ClampedRead read{edges, cs->roi};
      small = shrunkGaussianBlur(*clamped, s.roi, blur.sigma, *config_.workers, &read);
    } else {
      small = shrunkGaussianBlur(inputView(input), s.roi, blur.sigma, *config_.workers);
    }
  } catch (const std::exception&) {
    small.reset();  // out of memory: the blur draws nothing
  }
  if (!small) return;
  s.small = small;
  auto cached = std::make_shared<CachedOutput>();
  cached->rect = s.roi;
  cached->small = std::move(small);
  node.cache.put(config_.cacheTag, std::move(cached));
}

int Session::bandRowsFor(int rows) const {
  const int threads = config_.workers->threads(), wanted = std::max(1, config_.bandRows);
  if (threads < 2 || rows <= wanted) return wanted;
  // Bands are handed out as threads come free: a last round that only some
  // threads have work in leaves the others idle for a whole band. Rows stay
  // a multiple of four, so that halvings and quarterings made with a pass
  // find both rows they read in one band.
  const int rounds = (rows + threads * wanted - 1) / (threads * wanted);
  const int band = (rows + threads * rounds - 1) / (threads * rounds);
  return std::max(4, (band + 3) / 4 * 4);
}

void Session::render(const PictureNodeRef& root, const RasterView& dst) {
  plan(*root, dst.rect);
  prepareAll();
  const IRect region = dst.rect;
  config_.workers->run(region.height(), bandRowsFor(region.height()), [&](int begin, int end) {
    draw(*root, dst.sub({region.x0, region.y1 - end, region.x1, region.y1 - begin}), Mode::src, 1);
  });
}

void Session::renderBands(const PictureNodeRef& root, const IRect& region,
                          const std::function<void(const RasterView&)>& sink) {
  plan(*root, region);
  prepareAll();
  config_.workers->run(region.height(), bandRowsFor(region.height()), [&](int begin, int end) {
    const IRect band{region.x0, region.y1 - end, region.x1, region.y1 - begin};
    Scratch scratch(band, config_.format);
    draw(*root, scratch.view(), Mode::src, 1);
    sink(scratch.view());
  });
}

// ---------------------------------------------------------------------------
// Drawing one band

bool Session::coversOpaque(const PictureNode& node, const IRect& region) const {
  if (const auto* c = node.as<pictureop::Color>()) return c->color.a >= 1;
  if (const auto* b = node.as<pictureop::Buffer>()) {
    return b->buffer->isOpaque() && IRect{0, 0, b->buffer->width(), b->buffer->height()}.contains(region);
  }
  if (const auto* crop = node.as<pictureop::Crop>()) {
    return IRect::centres(crop->rect).contains(region) && coversOpaque(node.input(0), region);
  }
  if (const auto* t = node.as<pictureop::Transform>(); t && isIntegerTranslation(*t)) {
    return coversOpaque(node.input(0),
                        region.offset(-static_cast<int>(t->transform.tx), -static_cast<int>(t->transform.ty)));
  }
  if (const auto* c = node.as<pictureop::Clamp>()) {
    return coversOpaque(node.input(0), clampSource(region, clampEdges(*c)));
  }
  if (node.as<pictureop::Over>()) return coversOpaque(node.input(0), region) || coversOpaque(node.input(1), region);
  return false;
}

const pictureop::Color* Session::opaqueColourUnder(const PictureNode& node, const RasterView& dst) const {
  if (dst.format != RasterFormat::bgra8) return nullptr;
  if (const auto* crop = node.as<pictureop::Crop>())
    return IRect::centres(crop->rect).contains(dst.rect) ? opaqueColourUnder(node.input(0), dst) : nullptr;
  const auto* c = node.as<pictureop::Color>();
  return c && c->color.a >= 1 ? c : nullptr;
}

void Session::putColourUnder(const pictureop::Color& colour, const RasterView& dst) const {
  // The colour's bytes as a fill writes them, so that an uncovered pixel
  // reads as it did when the colour was filled first.
  uint32_t pixel = 0;
  fillView(RasterView{reinterpret_cast<uint8_t*>(&pixel), 4, IRect{0, 0, 1, 1}, RasterFormat::bgra8}, working(colour.color));
  uint8_t b[4];
  std::memcpy(b, &pixel, 4);
  const pixman_color_t pc{static_cast<uint16_t>(b[2] * 257), static_cast<uint16_t>(b[1] * 257),
                          static_cast<uint16_t>(b[0] * 257), static_cast<uint16_t>(b[3] * 257)};
  // Rows the picture covers wholly keep their bytes under the reverse
  // blend, and a camera over the backdrop covers most or all of them: only
  // the runs of rows with a pixel short of opaque go through pixman, whose
  // reverse blend with a colour has no fast path and cost as much as the
  // picture's own drawing over a whole frame.
  const int width = dst.rect.width();
  const auto rowOpaque = [&](int y) {
    const uint8_t* row = dst.rowAt(y);
    uint32_t all = ~0u;
    for (int x = 0; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, row + static_cast<ptrdiff_t>(x) * 4, 4);
      all &= p;
    }
    return (all >> 24) == 0xffu;
  };
  const auto blendRows = [&](int y0, int y1) {
    RasterView below = dst.sub({dst.rect.x0, y0, dst.rect.x1, y1});
    below.opaque = false;  // its alpha is what says where the colour shows
    Images images;
    images.list[0] = pixman_image_create_solid_fill(&pc);
    images.list[2] = pixmanImage(below);
    pixman_image_composite32(PIXMAN_OP_OVER_REVERSE, images.list[0], nullptr, images.list[2], 0, 0, 0, 0, 0, 0,
                             width, y1 - y0);
  };
  int runEnd = dst.rect.y1;  // the run of rows still to blend ends here, exclusive
  for (int y = dst.rect.y1 - 1; y >= dst.rect.y0; --y) {
    if (!rowOpaque(y)) continue;
    if (y + 1 < runEnd) blendRows(y + 1, runEnd);
    runEnd = y;
  }
  if (dst.rect.y0 < runEnd) blendRows(dst.rect.y0, runEnd);
}

std::optional<RasterView> Session::repeatedPixel(const PictureNode& node) const {
  const auto* cl = node.as<pictureop::Clamp>();
  if (!cl) return std::nullopt;
  std::optional<RasterView> source = sourceOf(node.input(0));
  if (!source) {
    if (const State* s = state(node); s && s->input) source = s->input->view();
  }
  if (!source) return std::nullopt;
  const IRect edges = clampEdges(*cl).intersected(source->rect);
  if (edges.width() != 1 || edges.height() != 1) return std::nullopt;
  return source->sub(edges);
}

std::optional<RasterView> Session::sourceOf(const PictureNode& node) const {
  if (const State* s = state(node); s && s->output) return s->output->view();
  if (const auto* b = node.as<pictureop::Buffer>()) {
    const PixelBuffer& buffer = *b->buffer;
    if (config_.format != RasterFormat::bgra8 || buffer.format() != PixelFormat::bgra) return std::nullopt;
    RasterView v;
    v.data = const_cast<uint8_t*>(buffer.plane(0));
    v.stride = buffer.bytesPerRow(0);
    v.rect = {0, 0, buffer.width(), buffer.height()};
    v.format = RasterFormat::bgra8;
    v.opaque = buffer.isOpaque();
    v.grey = buffer.isGrey();
    return v;
  }
  if (const auto* crop = node.as<pictureop::Crop>()) {
    auto s = sourceOf(node.input(0));
    if (!s) return std::nullopt;
    return s->sub(s->rect.intersected(IRect::centres(crop->rect)));
  }
  if (const auto* t = node.as<pictureop::Transform>(); t && isIntegerTranslation(*t)) {
    auto s = sourceOf(node.input(0));
    if (!s) return std::nullopt;
    return s->shifted(static_cast<int>(t->transform.tx), static_cast<int>(t->transform.ty));
  }
  return std::nullopt;
}

void Session::draw(const PictureNode& node, const RasterView& dst, Mode mode, float opacity) {
  if (dst.rect.empty()) return;
  if (opacity <= 0) {
    if (mode == Mode::src) clearView(dst);
    return;
  }
  const IRect inner = dst.rect.intersected(pixelExtent(node));
  if (inner.empty()) {
    if (mode == Mode::src) clearView(dst);
    return;
  }
  if (inner != dst.rect) {
    if (mode == Mode::src) clearView(dst);
    draw(node, dst.sub(inner), mode, opacity);
    return;
  }
  if (auto s = sourceOf(node)) {
    blit(*s, dst, mode, opacity, nullptr, 0);
    return;
  }
  drawKind(node, dst, mode, opacity);
}

void Session::drawViaScratch(const PictureNode& node, const RasterView& dst, float opacity) {
  Scratch scratch(dst.rect, config_.format);
  drawKind(node, scratch.view(), Mode::src, 1);
  blit(scratch.view(), dst, Mode::over, opacity, nullptr, 0);
}

void Session::blit(const RasterView& source, const RasterView& dst, Mode mode, float opacity, const uint8_t* mask,
                   ptrdiff_t maskStride) {
  if (source.rect.empty()) {
    if (mode == Mode::src) clearView(dst);
    return;
  }
  if (mode == Mode::src && !mask && opacity >= 1 && !source.opaque && source.rect.contains(dst.rect)) {
    copyView(source, dst);
    return;
  }
  Images images;
  images.list[0] = pixmanImage(source);
  images.list[1] = mask ? pixmanMask(mask, dst.rect.width(), dst.rect.height(), maskStride)
                        : (opacity < 1 ? pixmanOpacity(opacity) : nullptr);
  images.list[2] = pixmanImage(dst);
  pixman_image_composite32(replaceOrOver(mode == Mode::src, dst), images.list[0], images.list[1], images.list[2],
                           dst.rect.x0 - source.rect.x0, source.rect.y1 - dst.rect.y1, 0, 0, 0, 0,
                           dst.rect.width(), dst.rect.height());
}

bool Session::compositeDirect(const PictureNode& node, const RasterView& dst, Mode mode, float opacity,
                              const uint8_t* mask, ptrdiff_t maskStride) {
  if (auto s = sourceOf(node)) {
    blit(*s, dst, mode, opacity, mask, maskStride);
    return true;
  }
  const auto* t = node.as<pictureop::Transform>();
  if (!t || t->sampling != Sampling::linear || isIntegerTranslation(*t)) return false;
  const State* own = state(node);
  const bool pad = own && own->padded;
  std::optional<RasterView> source = pad ? own->padded : sourceOf(node.input(0));
  if (!source) {
    if (!own || !own->input) return false;
    source = own->input->view();
  }
  if (source->rect.empty()) return false;
  // Doubling by whole-pixel moves (the half-resolution blurs drawn back at
  // full size) has fixed weights, which a loop of our own applies faster.
  if (const AffineTransform& m = t->transform; mode == Mode::src && !mask && opacity >= 1 && m.a == 2 && m.d == 2 &&
                                               m.b == 0 && m.c == 0 && m.tx == std::floor(m.tx) &&
                                               m.ty == std::floor(m.ty) && std::abs(m.tx) < IRect::kLimit &&
                                               std::abs(m.ty) < IRect::kLimit) {
    if (enlargeTwice(*source, static_cast<int>(m.tx), static_cast<int>(m.ty), dst)) return true;
  }
  const auto inverse = t->transform.inverted();
  if (!inverse) return false;
  // Grid pixel coordinates -> plane -> input plane -> source pixel coordinates.
  // The grid is the node's region, rows counted from its top, the same for
  // every band: a band's place goes in as a whole-pixel offset, so that a
  // pixel samples the same point (to pixman's fixed-point bit) whichever band
  // draws it. Counted from the region, not the plane's origin, the numbers
  // stay within pixman's 16-bit whole part.
  const IRect grid = own && !own->roi.empty() ? own->roi : dst.rect;
  const AffineTransform fromGrid{1, 0, 0, -1, static_cast<double>(grid.x0), static_cast<double>(grid.y1)};
  const int gridX = dst.rect.x0 - grid.x0, gridY = grid.y1 - dst.rect.y1;
  const AffineTransform toSource{1, 0, 0, -1, -static_cast<double>(source->rect.x0),
                                 static_cast<double>(source->rect.y1)};
  const pixman_transform_t matrix = toPixman(fromGrid.then(*inverse).then(toSource));
  // Sources are read as a8r8g8b8 even when opaque (their alpha is 255
  // anyway): pixman's fast bilinear paths exist for that format only.
  RasterView sampled = *source;
  sampled.opaque = false;
  // A plain scale (a look's glows enlarged fourfold, its reduced copy) is
  // sampled by our own rows, which make pixman's bytes at a fraction of its
  // cost; the first sample sits at the first pixel's centre.
  if (mode == Mode::src && !mask && opacity >= 1 && !dst.opaque && matrix.matrix[0][1] == 0 &&
      matrix.matrix[1][0] == 0) {
    const int64_t x0 = static_cast<int64_t>(matrix.matrix[0][2]) + static_cast<int64_t>(matrix.matrix[0][0]) * gridX +
                       matrix.matrix[0][0] / 2;
    const int64_t y0 = static_cast<int64_t>(matrix.matrix[1][2]) + static_cast<int64_t>(matrix.matrix[1][1]) * gridY +
                       matrix.matrix[1][1] / 2;
    if (x0 >= INT32_MIN && x0 <= INT32_MAX && y0 >= INT32_MIN && y0 <= INT32_MAX) {
      const AxisSampling sampling{static_cast<int32_t>(x0), static_cast<int32_t>(y0), matrix.matrix[0][0],
                                  matrix.matrix[1][1]};
      if (sampleBilinearBytes(sampled, pad, sampling, dst)) return true;
    }
  }
  Images images;
  images.list[0] = pixmanImage(sampled);
  pixman_image_set_transform(images.list[0], &matrix);
  pixman_image_set_filter(images.list[0], PIXMAN_FILTER_BILINEAR, nullptr, 0);
  if (pad) pixman_image_set_repeat(images.list[0], PIXMAN_REPEAT_PAD);
  images.list[1] = mask ? pixmanMask(mask, dst.rect.width(), dst.rect.height(), maskStride)
                        : (opacity < 1 ? pixmanOpacity(opacity) : nullptr);
  images.list[2] = pixmanImage(dst);
  pixman_image_composite32(replaceOrOver(mode == Mode::src, dst), images.list[0], images.list[1], images.list[2], gridX,
                           gridY, 0, 0, 0, 0, dst.rect.width(), dst.rect.height());
  return true;
}

void Session::drawBuffer(const PictureNode& node, const RasterView& dst) {
  const PixelBuffer& buffer = *node.as<pictureop::Buffer>()->buffer;
  const int height = buffer.height();
  const int width = dst.rect.width();
  const bool nv12 = buffer.format() != PixelFormat::bgra;
  ScratchBytes bytes(nv12 && dst.format == RasterFormat::rgbaF ? static_cast<size_t>(width) * 4 : 0);
  for (int y = dst.rect.y0; y < dst.rect.y1; ++y) {
    const int row = height - 1 - y;
    if (nv12) {
      if (dst.format == RasterFormat::bgra8) {
        convertNv12ToBgra(buffer, row, row + 1, dst.rect.x0, dst.rect.x1, dst.rowAt(y), dst.stride);
      } else {
        convertNv12ToBgra(buffer, row, row + 1, dst.rect.x0, dst.rect.x1, bytes.data(), width * 4);
        srgbBytesToLinear(bytes.data(), width, reinterpret_cast<float*>(dst.rowAt(y)));
      }
    } else {
      const uint8_t* src = buffer.plane(0) + static_cast<ptrdiff_t>(row) * buffer.bytesPerRow(0) + dst.rect.x0 * 4;
      srgbBytesToLinear(src, width, reinterpret_cast<float*>(dst.rowAt(y)));
    }
  }
}

void Session::drawBlend(const PictureNode& node, const RasterView& dst, Mode mode, float opacity) {
  const bool alphaMask = node.as<pictureop::BlendWithMask>()->alphaMask;
  const PictureNode& input = node.input(0);
  const PictureNode& mask = node.input(1);
  const PictureNode& background = node.input(2);
  const bool noBackground = background.extent.isEmpty();
  if (!noBackground && mode == Mode::over) {
    drawViaScratch(node, dst, opacity);
    return;
  }
  const int width = dst.rect.width();
  const int height = dst.rect.height();
  const ptrdiff_t stride = maskStride(width);
  ScratchBytes coverage(static_cast<size_t>(stride) * height);
  const float scale = noBackground ? opacity : 1;
  auto weight = [&](const PictureColor& c) {
    if (alphaMask) return static_cast<float>(c.a);
    const Rgba w = working(c);
    return 0.2126f * w.r + 0.7152f * w.g + 0.0722f * w.b;
  };
  if (const auto* rr = mask.as<pictureop::RoundedRect>()) {
    roundedCoverage(rr->rect, rr->radius, 0, dst.rect, coverage.data(), stride, weight(rr->color) * scale);
  } else if (const auto* rs = mask.as<pictureop::RoundedStroke>()) {
    roundedCoverage(rs->rect, rs->radius, rs->width, dst.rect, coverage.data(), stride, weight(rs->color) * scale);
  } else {
    Scratch rendered(dst.rect, config_.format);
    draw(mask, rendered.view(), Mode::src, 1);
    maskFromView(rendered.view(), alphaMask, coverage.data(), stride, scale);
  }
  if (noBackground) {
    if (compositeDirect(input, dst, mode, 1, coverage.data(), stride)) return;
    if (mode == Mode::src) {
      draw(input, dst, Mode::src, 1);
      multiplyByMask(dst, coverage.data(), stride);
    } else {
      Scratch rendered(dst.rect, config_.format);
      draw(input, rendered.view(), Mode::src, 1);
      blit(rendered.view(), dst, Mode::over, 1, coverage.data(), stride);
    }
    return;
  }
  draw(background, dst, Mode::src, 1);
  Scratch rendered(dst.rect, config_.format);
  draw(input, rendered.view(), Mode::src, 1);
  lerpView(dst, rendered.view(), coverage.data(), stride, 0);
  scaleView(dst, opacity);
}

void Session::drawKind(const PictureNode& node, const RasterView& dst, Mode mode, float opacity) {
  // Pointwise filters: draw the input, then change it in place.
  auto pointwise = [&](auto&& apply) {
    if (mode == Mode::over) {
      drawViaScratch(node, dst, opacity);
      return;
    }
    draw(node.input(0), dst, Mode::src, 1);
    apply(dst);
    scaleView(dst, opacity);
  };
  // Generators that fill rows.
  auto generated = [&](auto&& fill) {
    if (mode == Mode::over) {
      drawViaScratch(node, dst, opacity);
      return;
    }
    fill(dst);
    scaleView(dst, opacity);
  };

  if (const auto* c = node.as<pictureop::Color>()) {
    Rgba w = working(c->color);
    w = {w.r * opacity, w.g * opacity, w.b * opacity, w.a * opacity};
    if (mode == Mode::src || w.a >= 1) {
      fillView(dst, w);
      return;
    }
    Images images;
    images.list[0] = solidFill(working(c->color));
    images.list[1] = opacity < 1 ? pixmanOpacity(opacity) : nullptr;
    images.list[2] = pixmanImage(dst);
    pixman_image_composite32(PIXMAN_OP_OVER, images.list[0], images.list[1], images.list[2], 0, 0, 0, 0, 0, 0,
                             dst.rect.width(), dst.rect.height());
  } else if (node.as<pictureop::Buffer>()) {
    generated([&](const RasterView& v) { drawBuffer(node, v); });
  } else if (const auto* lg = node.as<pictureop::LinearGradient>()) {
    generated([&](const RasterView& v) { linearGradientRows(v, *lg, working(lg->c0), working(lg->c1)); });
  } else if (const auto* rg = node.as<pictureop::RadialGradient>()) {
    generated([&](const RasterView& v) { radialGradientRows(v, *rg, working(rg->c0), working(rg->c1)); });
  } else if (node.as<pictureop::RoundedRect>() || node.as<pictureop::RoundedStroke>()) {
    const auto* rr = node.as<pictureop::RoundedRect>();
    const auto* rs = node.as<pictureop::RoundedStroke>();
    const ptrdiff_t stride = maskStride(dst.rect.width());
    ScratchBytes coverage(static_cast<size_t>(stride) * dst.rect.height());
    if (rr) {
      roundedCoverage(rr->rect, rr->radius, 0, dst.rect, coverage.data(), stride, opacity);
    } else {
      roundedCoverage(rs->rect, rs->radius, rs->width, dst.rect, coverage.data(), stride, opacity);
    }
    const Rgba color = working(rr ? rr->color : rs->color);
    if (mode == Mode::src) {
      fillWithCoverage(dst, color, coverage.data(), stride);
      return;
    }
    Images images;
    images.list[0] = solidFill(color);
    images.list[1] = pixmanMask(coverage.data(), dst.rect.width(), dst.rect.height(), stride);
    images.list[2] = pixmanImage(dst);
    pixman_image_composite32(PIXMAN_OP_OVER, images.list[0], images.list[1], images.list[2], 0, 0, 0, 0, 0, 0,
                             dst.rect.width(), dst.rect.height());
  } else if (const auto* crop = node.as<pictureop::Crop>()) {
    const IRect sub = dst.rect.intersected(IRect::centres(crop->rect));
    if (mode == Mode::src && sub != dst.rect) clearView(dst);
    if (!sub.empty()) draw(node.input(0), dst.sub(sub), mode, opacity);
  } else if (const auto* cl = node.as<pictureop::Clamp>()) {
    if (mode == Mode::over) {
      drawViaScratch(node, dst, opacity);
      return;
    }
    std::optional<RasterView> source = sourceOf(node.input(0));
    if (!source) {
      if (const State* s = state(node); s && s->input) source = s->input->view();
    }
    const IRect edges = source ? clampEdges(*cl).intersected(source->rect) : IRect{};
    if (edges.empty()) {
      clearView(dst);
      return;
    }
    clampRows(*source, edges, dst);
    scaleView(dst, opacity);
  } else if (const auto* cs = node.as<pictureop::ColorSplit>()) {
    if (mode == Mode::over) {
      drawViaScratch(node, dst, opacity);
      return;
    }
    std::optional<RasterView> source = sourceOf(node.input(0));
    if (!source) {
      if (const State* s = state(node); s && s->input) source = s->input->view();
    }
    if (!source || source->rect.empty()) {
      clearView(dst);
      return;
    }
    colorSplitRows(*source, dst, cs->distance);
    scaleView(dst, opacity);
  } else if (const State* blurred = node.as<pictureop::GaussianBlur>() ? state(node) : nullptr;
             blurred && blurred->small) {
    generated([&](const RasterView& v) { enlargeBlur(*blurred->small, v); });
  } else if (const auto* t = node.as<pictureop::Transform>()) {
    if (isIntegerTranslation(*t)) {
      draw(node.input(0), dst.shifted(-static_cast<int>(t->transform.tx), -static_cast<int>(t->transform.ty)), mode,
           opacity);
      return;
    }
    if (!compositeDirect(node, dst, mode, opacity, nullptr, 0) && mode == Mode::src) clearView(dst);
  } else if (node.as<pictureop::Over>()) {
    const IRect top = pixelExtent(node.input(0));
    if (opacity >= 1 && coversOpaque(node.input(0), dst.rect)) {
      draw(node.input(0), dst, mode, 1);  // nothing of the background would show
    } else if (mode == Mode::src && opacity >= 1 && top.intersected(pixelExtent(node.input(1))).empty()) {
      // Pieces side by side: each is drawn as it is in its own part, which
      // lets it take the ways only plain drawing has.
      draw(node.input(1), dst, Mode::src, 1);
      const IRect part = dst.rect.intersected(top);
      if (!part.empty()) draw(node.input(0), dst.sub(part), Mode::src, 1);
    } else if (const auto under = mode == Mode::src && opacity >= 1 ? opaqueColourUnder(node.input(1), dst) : nullptr) {
      // A picture over a plain colour that it nearly covers (a scaled camera
      // over the scene's backdrop, the edge rows half its): drawn as it is,
      // it takes the ways only plain drawing has, and the colour goes under
      // what it leaves uncovered after. Source-over and its reverse with the
      // colour make the same bytes; filling first, then blending the picture
      // over it, took pixman's slowest path for the whole frame.
      RasterView top = dst;
      top.opaque = false;
      draw(node.input(0), top, Mode::src, 1);
      putColourUnder(*under, dst);
    } else if (mode == Mode::src) {
      draw(node.input(1), dst, Mode::src, 1);
      draw(node.input(0), dst, Mode::over, 1);
      scaleView(dst, opacity);
    } else if (opacity >= 1) {
      // Source-over is associative: (a over b) over c = a over (b over c).
      draw(node.input(1), dst, Mode::over, 1);
      draw(node.input(0), dst, Mode::over, 1);
    } else {
      drawViaScratch(node, dst, opacity);
    }
  } else if (const auto* cm = node.as<pictureop::ColorMatrix>()) {
    if (auto k = cm->matrix.alphaScale()) {
      draw(node.input(0), dst, mode, opacity * static_cast<float>(*k));
      return;
    }
    pointwise([&](const RasterView& v) { colorMatrixRows(v, cm->matrix); });
  } else if (node.as<pictureop::BlendWithMask>()) {
    drawBlend(node, dst, mode, opacity);
  } else if (const auto* d = node.as<pictureop::Dissolve>()) {
    pointwise([&](const RasterView& v) {
      Scratch target(v.rect, config_.format);
      draw(node.input(1), target.view(), Mode::src, 1);
      lerpView(v, target.view(), nullptr, 0, static_cast<float>(d->progress));
    });
  } else if (const auto* tc = node.as<pictureop::ToneCurve>()) {
    pointwise([&](const RasterView& v) { toneCurveRows(v, tc->toLinear); });
  } else if (const auto* cc = node.as<pictureop::ColorControls>()) {
    pointwise([&](const RasterView& v) { colorControlsRows(v, *cc); });
  } else if (const auto* vg = node.as<pictureop::Vignette>()) {
    pointwise([&](const RasterView& v) { vignetteRows(v, *vg); });
  } else if (const auto* cube = node.as<pictureop::ColorCube>()) {
    const bool linear = config_.format == RasterFormat::rgbaF;
    // An input whose pixels already lie in memory (a camera frame, a made
    // picture) is read from there: the grade writes the band once, with no
    // copy of the input first.
    if (mode == Mode::src && opacity >= 1) {
      // A source marked opaque (whatever its alpha bytes hold) only on byte rows.
      if (const auto source = sourceOf(node.input(0));
          source && source->format == dst.format && source->rect.contains(dst.rect) &&
          (!source->opaque || dst.format == RasterFormat::bgra8)) {
        colorCubeRows(dst, *cube, linear, &*source);
        return;
      }
    }
    pointwise([&](const RasterView& v) { colorCubeRows(v, *cube, linear); });
  } else if (const auto* look = node.as<pictureop::LookKernel>()) {
    const bool linear = config_.format == RasterFormat::rgbaF;
    // A first input already in memory (the graded frame that the reduced
    // copy was also made from) is read from there, not copied into dst first.
    std::optional<RasterView> first;
    if (mode == Mode::src && opacity >= 1) {
      first = sourceOf(node.input(0));
      if (first && (first->format != dst.format || !first->rect.contains(dst.rect) || first->opaque)) first.reset();
    }
    const auto apply = [&](const RasterView& v) {
      std::optional<Scratch> second, third;
      if (node.inputs.size() > 1 && !node.input(1).extent.isEmpty()) {
        second.emplace(v.rect, config_.format);
        draw(node.input(1), second->view(), Mode::src, 1);
      }
      if (node.inputs.size() > 2 && !node.input(2).extent.isEmpty()) {
        third.emplace(v.rect, config_.format);
        draw(node.input(2), third->view(), Mode::src, 1);
      }
      const RasterView s1 = second ? second->view() : RasterView{};
      const RasterView s2 = third ? third->view() : RasterView{};
      lookKernelRows(v, second ? &s1 : nullptr, third ? &s2 : nullptr, *look, linear, first ? &*first : nullptr);
    };
    if (first) {
      apply(dst);
      return;
    }
    pointwise(apply);
  } else if (const auto* mk = node.as<pictureop::MatteKernel>()) {
    if (mode == Mode::over) {
      drawViaScratch(node, dst, opacity);
      return;
    }
    // Inputs already in memory are read in place, and an average repeated
    // by a clamp as one colour, instead of being copied out for every band.
    std::vector<std::unique_ptr<Scratch>> scratches;
    std::vector<MatteInput> views;
    for (size_t i = 0; i < node.inputs.size(); ++i) {
      const PictureNode& in = node.input(i);
      if (in.extent.isEmpty()) {
        views.push_back({});
        continue;
      }
      if (auto px = repeatedPixel(in)) {
        views.push_back({*px, true});
        continue;
      }
      if (auto s = sourceOf(in); s && s->rect.contains(dst.rect) && pixelExtent(in).contains(dst.rect)) {
        views.push_back({s->sub(dst.rect), false});
        continue;
      }
      scratches.push_back(std::make_unique<Scratch>(dst.rect, config_.format));
      draw(in, scratches.back()->view(), Mode::src, 1);
      views.push_back({scratches.back()->view(), false});
    }
    matteKernelRows(dst, views, *mk, config_.format == RasterFormat::rgbaF);
    scaleView(dst, opacity);
  } else if (mode == Mode::src) {
    // Empty, or a prepared filter whose pixels could not be made.
    clearView(dst);
  }
}

}  // namespace pellavo::cpu
