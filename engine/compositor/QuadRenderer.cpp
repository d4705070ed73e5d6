/*
 * Decides which buffers can be drawn directly, turns a quad into the float record that drawing
 * reads, and works out how little of a plan needs drawing again. For the last, imprint() records
 * what a plan drew, changedQuads() compares two imprints into a bit mask, and changedArea() and
 * changedParts() turn that mask into frame rectangles. Bit i stands for quad i throughout, so the
 * plan, its imprint and the mask must keep the same order. Nothing is stored here between calls
 * except the cached answer of enabled().
 */
#include "engine/compositor/QuadRenderer.h"

#include <cstdlib>

namespace pellavo {

bool QuadRenderer::canDraw(const PixelBuffer& buffer) {
  const ColorTags& tags = buffer.tags();
  switch (buffer.format()) {
    case PixelFormat::bgra:
      // An untagged BGRA picture counts as sRGB, like one tagged so.
      if (tags == ColorTags{}) return true;
      // Each tag may be absent on its own, but a matrix tag rules the buffer out, since BGRA needs
      // no YUV conversion.
      return (tags.transfer == ColorTransfer::srgb || tags.transfer == ColorTransfer::unspecified) &&
             (tags.primaries == ColorPrimaries::bt709 || tags.primaries == ColorPrimaries::unspecified) &&
             tags.matrix == ColorMatrix::unspecified;
    case PixelFormat::nv12Video:
    case PixelFormat::nv12Full:
      // The matrix is not looked at, so a buffer may pass here and still get no code from
      // colorCode(), for example when its transfer is untagged.
      return (tags.transfer == ColorTransfer::unspecified || tags.transfer == ColorTransfer::bt709) &&
             (tags.primaries == ColorPrimaries::unspecified || tags.primaries == ColorPrimaries::bt709);
  }
  return false;
}

// The matrix gives 0 or 2 and full range adds 1, so BT.601 full range is 2 + 1 = 3. uniforms()
// takes this apart again with % 2 and >= 2, so the numbering must change in both places.
std::optional<int> QuadRenderer::colorCode(const PixelBuffer& buffer) {
  if (buffer.format() == PixelFormat::bgra) return std::nullopt;
  const ColorTags& tags = buffer.tags();
  int code = 0;
  if (tags.matrix == ColorMatrix::bt709)
    code = 0;
  else if (tags.matrix == ColorMatrix::bt601)
    code = 2;
  else
    return std::nullopt;
  if (tags.transfer != ColorTransfer::bt709) return std::nullopt;
  if (tags.primaries != ColorPrimaries::unspecified && tags.primaries != ColorPrimaries::bt709) return std::nullopt;
  return code + (buffer.format() == PixelFormat::nv12Full ? 1 : 0);
}

// Stores the inverses of place and motion because drawing goes from an output pixel back to the
// source. outputHeight serves only to flip the bounds to a top-left origin; clip and mask keep the
// quad's own axes.
std::optional<QuadRenderer::Uniforms> QuadRenderer::uniforms(const Quad& quad, double H) {
  const auto inv = quad.place.inverted();
  const auto minv = quad.motion.inverted();
  if (!inv || !minv) return std::nullopt;
  auto f = [](double v) { return static_cast<float>(v); };
  // Zeroing first matters: mask and color are filled only for some quads, and the rest must
  // compare equal and read as zero.
  Uniforms u{};
  u.clip = {f(quad.clip.minX()), f(quad.clip.minY()), f(quad.clip.maxX()), f(quad.clip.maxY())};
  u.inv0 = {f(inv->a), f(inv->b), f(inv->c), f(inv->d)};
  u.inv1 = {f(inv->tx), f(inv->ty), f(quad.width), f(quad.height)};
  if (quad.mask)
    u.mask = {f(quad.mask->midX()), f(quad.mask->midY()), f(quad.mask->width() / 2), f(quad.mask->height() / 2)};
  float kind = 0;
  float full = 0, bt601 = 0;
  if (const auto* solid = std::get_if<Quad::Solid>(&quad.source)) {
    u.color = solid->color;
  } else if (std::holds_alternative<Quad::Resident>(quad.source)) {
    kind = 1;
  } else if (const auto* b = std::get_if<Quad::Buffer>(&quad.source)) {
    if (b->buffer && b->buffer->format() == PixelFormat::bgra) {
      kind = 2;
    } else {
      // A null buffer also ends up here. Without a colour code both flags stay 0, which reads as
      // BT.709 video range.
      kind = 3;
      if (b->buffer) {
        if (const auto code = colorCode(*b->buffer)) {
          full = (*code % 2 == 1) ? 1 : 0;
          bt601 = (*code >= 2) ? 1 : 0;
        }
      }
    }
  }
  u.params = {f(quad.radius), f(quad.border), quad.opacity, kind};
  u.borderColor = quad.borderColor;
  const bool moves = !quad.motion.isIdentity();
  u.flags = {full, bt601, quad.mask ? 1.0f : 0.0f, moves ? 1.0f : 0.0f};
  u.motion0 = {f(minv->a), f(minv->b), f(minv->c), f(minv->d)};
  u.motion1 = {f(minv->tx), f(minv->ty), 0, 0};
  // One extra pixel on each side leaves room for the soft edges. With H = 100, a clip from y = 10
  // to 30 grows to 9 to 31 and becomes rows 69 to 91 from the top.
  const RectF moved = quad.motion.mapRect(quad.clip).outsetBy(1);
  u.bounds = {f(moved.minX()), f(H - moved.maxY()), f(moved.maxX()), f(H - moved.minY())};
  return u;
}

// Swaps pixel sources for an empty solid, so the imprint holds no buffer or texture and comparing
// its quads tests geometry only. A missing texture or buffer gets identity 0, which changedQuads()
// treats as changed.
QuadRenderer::Imprint QuadRenderer::imprint(const QuadPlan& plan, int width, int height) {
  Imprint m;
  m.width = width;
  m.height = height;
  m.quads.reserve(plan.quads.size());
  m.sources.reserve(plan.quads.size());
  for (const Quad& q : plan.quads) {
    Quad kept = q;
    if (const auto* r = std::get_if<Quad::Resident>(&q.source)) {
      m.sources.emplace_back(1, r->texture ? r->texture->id() : 0);
      kept.source = Quad::Solid{};
    } else if (const auto* b = std::get_if<Quad::Buffer>(&q.source)) {
      m.sources.emplace_back(2, b->buffer ? b->buffer->serial() : 0);
      kept.source = Quad::Solid{};
    } else {
      m.sources.emplace_back(0, 1);  // the colour is in the quad
    }
    m.quads.push_back(std::move(kept));
  }
  return m;
}

std::optional<uint32_t> QuadRenderer::changedQuads(const Imprint& before, const Imprint& now) {
  if (before.width != now.width || before.height != now.height || before.quads != now.quads ||
      before.sources.size() != now.sources.size() || now.quads.size() > size_t(kMaxQuads))
    return std::nullopt;
  uint32_t changed = 0;
  // The test for 0 comes first because two unknown identities would otherwise compare equal. A
  // result of 0 means nothing changed, unlike none, which means nothing can be kept.
  for (size_t i = 0; i < now.sources.size(); ++i)
    if (now.sources[i].second == 0 || before.sources[i] != now.sources[i]) changed |= uint32_t{1} << i;
  return changed;
}

std::vector<RectF> QuadRenderer::changedArea(const QuadPlan& plan, uint32_t changed, int width, int height) {
  std::vector<RectF> area;
  const RectF frame(0, 0, width, height);
  // The limit of 32 keeps the shift within the width of the mask.
  for (size_t i = 0; i < plan.quads.size() && i < 32; ++i) {
    if (!(changed >> i & 1)) continue;
    const auto u = uniforms(plan.quads[i], height);
    // A quad that cannot be drawn changes nothing; one the bounds cannot tell changes it all.
    if (!u) continue;
    const RectF r = RectF::fromEdges(u->bounds[0], u->bounds[1], u->bounds[2], u->bounds[3]).intersected(frame);
    if (!r.isEmpty()) area.push_back(r.integral());
  }
  return area;
}

std::vector<std::vector<RectF>> QuadRenderer::changedParts(const QuadPlan& plan, const Imprint& before,
                                                         uint32_t changed, int width, int height) {
  std::vector<std::vector<RectF>> parts(plan.quads.size());
  const RectF frame(0, 0, width, height);
  for (size_t i = 0; i < plan.quads.size() && i < before.sources.size() && i < 32; ++i) {
    // Only an earlier buffer (kind 2) has a serial that the tile changes can be asked about.
    // Leaving the list empty makes the quad be drawn whole, the fallback for each check below.
    if (!(changed >> i & 1) || before.sources[i].first != 2) continue;
    const Quad& q = plan.quads[i];
    const auto* b = std::get_if<Quad::Buffer>(&q.source);
    if (!b || !b->buffer || !b->buffer->changes() || q.width <= 0 || q.height <= 0) continue;
    const PixelBuffer& buffer = *b->buffer;
    const TileChanges& changes = *buffer.changes();
    const std::vector<uint8_t>* flags = changes.against(before.sources[i].second);
    if (!flags || changes.tile <= 0 || flags->size() != size_t(changes.columns) * size_t(changes.rows)) continue;
    std::vector<RectF> area;
    // A pixel reads the texels beside its sample point, the chroma's at half
    // the rows and columns: a margin of four texels, and one of two frame
    // pixels for the edges' smoothing, keep every pixel that reads a change.
    constexpr double kTexels = 4, kPixels = 2;
    const double sx = q.width / buffer.width(), sy = q.height / buffer.height();
    for (int ty = 0; ty < changes.rows; ++ty)
      for (int tx = 0; tx < changes.columns;) {
        if (!(*flags)[size_t(ty) * size_t(changes.columns) + size_t(tx)]) {
          ++tx;
          continue;
        }
        // Joins neighbouring flagged tiles into one rectangle: with 16-texel tiles and flags 0 1 1
        // 0, tx = 1 and end = 3 give x from 16 - 4 = 12 to 48 + 4 = 52.
        int end = tx;
        while (end < changes.columns && (*flags)[size_t(ty) * size_t(changes.columns) + size_t(end)]) ++end;
        // Buffer rows run from the top, the source's space from the bottom.
        const double x0 = tx * changes.tile - kTexels, x1 = end * changes.tile + kTexels;
        const double top = ty * changes.tile - kTexels, bottom = (ty + 1) * changes.tile + kTexels;
        // Flips the rows: in a buffer 64 high, tile row 0 of 16 texels has top -4 and bottom 20,
        // so it spans 44 to 68 before scaling by sy.
        const RectF source = RectF::fromEdges(x0 * sx, (buffer.height() - bottom) * sy, x1 * sx,
                                              (buffer.height() - top) * sy);
        // The clip applies after place but before motion, so it has to be intersected between the
        // two mappings.
        const RectF placed = q.motion.mapRect(q.place.mapRect(source).intersected(q.clip));
        const RectF r = RectF::fromEdges(placed.minX(), height - placed.maxY(), placed.maxX(), height - placed.minY())
                            .outsetBy(kPixels)
                            .intersected(frame);
        if (!r.isEmpty()) area.push_back(r.integral());
        tx = end;
      }
    // Nothing of it changed: an empty list would draw it whole, one empty
    // rectangle outside the frame draws nothing.
    if (area.empty()) area.push_back(RectF::fromEdges(-2, -2, -1, -1));
    parts[i] = std::move(area);
  }
  return parts;
}

// Only the exact text "off" disables the renderer; an empty value or "OFF" leaves it on.
bool QuadRenderer::enabledFor(std::optional<std::string_view> value) { return !(value && *value == "off"); }

bool QuadRenderer::enabled() {
  // The static is initialised once, so later changes to the environment have no effect.
  static const bool on = [] {
    const char* v = std::getenv("PELLAVO_QUADS");
    return enabledFor(v ? std::optional<std::string_view>(v) : std::nullopt);
  }();
  return on;
}

}  // namespace pellavo
