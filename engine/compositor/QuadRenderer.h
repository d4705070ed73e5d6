#pragma once
// The frame engine's quad renderer: draws a quad plan (placed rectangles of
// solid colour, resident textures or picture buffers, each clipped, optionally
// masked by a rounded box with a border, faded and moved) straight into a BGRA
// output buffer without building a picture graph. It reproduces the graph's
// soft edges and reads BT.709 video the way the picture path does, including
// its gamma step, so that both paths give the same picture.
//
// This is the CPU backend: row bands on BandWorkers, quads rejected per row by
// their bounds, straight loops for axis-aligned buffer quads, and rows built
// in premultiplied 16-bit fixed point (within a level of the float result). The scene
// renderer builds plans under the same capability rules (canDraw).

#include "platform/picture/PixelBuffer.h"
#include "engine/compositor/Quad.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace pellavo {

class BandWorkers;

class QuadRenderer {
 public:
  // More quads than this are refused and drawn another way.
  static constexpr int kMaxQuads = 14;

  // Whether the buffer can be sampled directly: BGRA without colour tags or
  // with sRGB ones; 4:2:0 (either range) unless its transfer or primaries are
  // tagged as something other than BT.709. Pure.
  static bool canDraw(const PixelBuffer& buffer);

  // 0 BT.709 video, 1 BT.709 full, 2 BT.601 video, 3 BT.601 full range; none
  // for a picture that is not 4:2:0 or whose tags do not say exactly that
  // (the transfer and the matrix must be tagged, the primaries BT.709 or absent).
  static std::optional<int> colorCode(const PixelBuffer& buffer);

  // The per-quad record the drawing reads: eleven four-lane vectors.
  struct Uniforms {
    using V = std::array<float, 4>;
    V clip, inv0, inv1, mask, params, color, borderColor, flags, motion0, motion1, bounds;
    bool operator==(const Uniforms&) const = default;
  };
  static_assert(sizeof(Uniforms) == 176);
  // None when `place` or `motion` cannot be inverted.
  static std::optional<Uniforms> uniforms(const Quad& quad, double outputHeight);

  // False when PELLAVO_QUADS is "off"; read once per process.
  static bool enabled();
  // The rule behind enabled() for one value of the variable (none = absent).
  static bool enabledFor(std::optional<std::string_view> value);

  // Draws the plan over the whole of (0, 0, width, height) of `target`, a BGRA
  // buffer at least that large: pixels no quad covers become transparent
  // black. False, with the target untouched, for more than kMaxQuads quads, a
  // target that is not BGRA or too small, or a quad that cannot be inverted.
  static bool draw(const QuadPlan& plan, PixelBuffer& target, int width, int height, BandWorkers& workers);

  // One plan for one target, as draw() takes them; `drawn` tells afterwards
  // whether draw() would have returned true.
  // With `pairDrawn`, the picture's rows are handed on in pairs as soon as
  // both are drawn, on the thread that drew them and while they are still
  // in its cache: pairDrawn(p) follows rows 2p and 2p + 1. Every pair of a
  // drawn job is handed on once (a last odd row is not).
  // With `changedOnly`, the target already holds the picture of a plan that
  // differs from this one only in the pixels of the quads whose bits are set
  // (see changedQuads): only the pixels those quads decide are drawn, the
  // rest is left as it is. With `changedParts` as well, a quad of those
  // whose list is not empty is drawn again only within its rectangles (frame
  // pixels, top-left origin; see changedParts).
  struct Job {
    const QuadPlan* plan = nullptr;
    PixelBuffer* target = nullptr;
    int width = 0, height = 0;
    bool drawn = false;
    std::function<void(int pair)> pairDrawn = nullptr;
    std::optional<uint32_t> changedOnly = std::nullopt;
    std::vector<std::vector<RectF>> changedParts = {};
  };
  // Draws every job in one pass of row bands over the workers: the rows of
  // all targets are handed out together, so a small picture runs beside a
  // large one instead of after it.
  static void drawAll(std::span<Job> jobs, BandWorkers& workers);

  // What a plan drew, without holding its pixels: each quad's geometry, and
  // its source by identity (a buffer's checkout serial, a texture's id; a
  // solid's colour stays in the quad).
  struct Imprint {
    int width = 0, height = 0;
    std::vector<Quad> quads;  // sources of pixels replaced by an empty solid
    std::vector<std::pair<int, uint64_t>> sources;  // kind and identity; 0: unknown
    bool operator==(const Imprint&) const = default;
  };
  static Imprint imprint(const QuadPlan& plan, int width, int height);
  // The quads of `now` whose pixels are not those of `before`, as bits (a
  // source of unknown identity counts as changed); none when anything else
  // differs (size, quads, geometry, opacity), which leaves nothing to keep.
  static std::optional<uint32_t> changedQuads(const Imprint& before, const Imprint& now);
  // The frame pixels (top-left origin) that the quads of `changed` may
  // touch, one rectangle per quad, within width × height.
  static std::vector<RectF> changedArea(const QuadPlan& plan, uint32_t changed, int width, int height);
  // Per quad of `plan`: for one of `changed` whose buffer tells where it
  // differs from the picture `before` drew in its place, the frame pixels
  // (top-left origin, within width × height) that may read those places;
  // empty for any other quad, which is drawn whole if changed.
  static std::vector<std::vector<RectF>> changedParts(const QuadPlan& plan, const Imprint& before, uint32_t changed,
                                                      int width, int height);
};

}  // namespace pellavo
