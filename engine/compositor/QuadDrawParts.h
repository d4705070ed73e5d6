#pragma once
// What both pixel loops of the quad renderer's CPU backend share: the quads
// prepared for drawing (uniforms, planes, column tables), the exact per-pixel
// colour of a quad at a point (soft clip and image edges, bilinear sampling,
// 4:2:0 through the matrix and the gamma step, rounded masks with borders) and
// the span where a quad needs no edge handling. The studio draws with the
// integer loops (QuadDraw.cpp); the tests keep the float loops as their
// reference.

#include "engine/compositor/QuadRenderer.h"
#include "engine/compositor/QuadSpans.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace pellavo::quaddraw {

using Px = quadspans::Px;

inline Px scale(const Px& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
inline Px over(const Px& top, const Px& under) {
  const float k = 1 - top.a;
  return {top.r + under.r * k, top.g + under.g * k, top.b + under.b * k, top.a + under.a * k};
}

// One plane of a source, read without calls.
struct Plane {
  const uint8_t* base = nullptr;
  ptrdiff_t stride = 0;
  int width = 0, height = 0;
  const uint8_t* row(int y) const { return base + y * stride; }
};

struct Prepared {
  QuadRenderer::Uniforms u;
  int kind = 0;
  const PixelBuffer* pixels = nullptr;  // BGRA (buffer or resident) or 4:2:0
  Plane p0, p1;                         // BGRA, or luma and chroma
  bool moves = false;
  bool masked = false;
  bool axisAligned = false;  // source axes along the output's: q.x depends on x only, q.y on y only
  bool exactTexels = false;  // unscaled at whole-pixel offsets: no filtering needed
  bool opaque = false;       // covers what lies below wherever its simple span reaches
  float premultiplied[4] = {0, 0, 0, 0};  // a solid's colour times its opacity
  // For filtered axis-aligned pictures: per output column, the source column
  // left of the sample and the weight of the one right of it (4:2:0: luma,
  // and chroma apart); the weight also in 0.15 fixed point, for BGRA pictures
  // four times over (one per channel), for 4:2:0 once per plane.
  const int* columns = nullptr;
  const float* weights = nullptr;
  const int16_t* fixedWeights = nullptr;
  const int* chromaColumns = nullptr;
  const float* chromaWeights = nullptr;
  const int16_t* chromaFixedWeights = nullptr;
};

// A plan made ready for the row loops; the tables live as long as it does.
struct PreparedPlan {
  std::vector<Prepared> quads;
  std::vector<int> columns;
  std::vector<float> weights;
  std::vector<int16_t> fixedWeights;
};

// False for a plan the renderer refuses (see QuadRenderer::draw); `out` is
// reused so that a warm tick allocates nothing.
bool prepare(const QuadPlan& plan, int width, int height, PreparedPlan& out);

// The colour of one quad at scene point p (y up), before the over.
Px colorAt(const Prepared& q, float px, float py);
// A colour cut by the quad's rounded mask, with the border over it.
Px maskAndBorder(const Prepared& q, float px, float py, Px c);

// The pixels of row `y` (scene y `sy`) where a quad's colour needs no edge
// handling: fully inside its clip, its image and (unless `withMask` is false)
// its mask's inner part. None when the quad is not axis-aligned or the row
// misses that inner part. Pixels near the limits are left to the exact
// per-pixel path.
bool simpleSpan(const Prepared& q, float sy, int& first, int& last, bool withMask = true);

// The plain part of a 4:2:0 quad's row at normalised source row `nv`, through
// the matrix and the transfer, times `opacity`, met with acc[first … last].
void drawYuvSpan(const Prepared& q, float nv, int first, int last, Px* acc, quadspans::Blend blend, float opacity);
// The same in the row format of the integer loops (QuadBlend.h), worked in
// fixed point; within a fraction of a level of the float one.
void drawYuvSpan(const Prepared& q, float nv, int first, int last, int16_t* acc, quadspans::Blend blend,
                 float opacity);

// The normalised source row a quad's straight loops read at scene y `sy`.
inline float sourceRow(const Prepared& q, float sy) { return 1 - (q.u.inv0[3] * sy + q.u.inv1[1]) / q.u.inv1[3]; }

// The scene point pixel `x` of the row at scene y `sy` samples: its centre,
// carried by the quad's motion when it moves.
inline std::pair<float, float> samplePoint(const Prepared& q, int x, float sy) {
  const float px = x + 0.5f;
  if (!q.moves) return {px, sy};
  const auto& m = q.u.motion0;
  return {m[0] * px + m[2] * sy + q.u.motion1[0], m[1] * px + m[3] * sy + q.u.motion1[1]};
}

// For a quad whose texels land one to one: the texel under output column
// `first` at plane row `fy` (inside the image: no clamp).
inline const uint8_t* exactTexels(const Prepared& q, float fy, int first) {
  const Plane& p = q.p0;
  const uint8_t* row = p.row(std::clamp(static_cast<int>(std::lround(fy)), 0, p.height - 1));
  const int offset = static_cast<int>(std::lround(q.u.inv1[0]));  // source column of output column x is x + offset
  return row + 4 * (first + offset);
}

// What a bilinear span [first, last] reads at plane row `fy`: the two rows
// around it, the weight of the lower one, and the source columns [c0, c1]
// (one more on the right for the last sample's neighbour, within the plane).
struct SpanRows {
  const uint8_t* above;
  const uint8_t* below;
  float weight;
  int c0, c1;
};
inline SpanRows spanRows(const Prepared& q, float fy, int first, int last) {
  const Plane& p = q.p0;
  const float y0f = std::floor(fy);
  const int y0 = static_cast<int>(y0f);
  return {p.row(std::clamp(y0, 0, p.height - 1)), p.row(std::clamp(y0 + 1, 0, p.height - 1)), fy - y0f,
          q.columns[first], std::min(q.columns[last] + 1, p.width - 1)};
}

// The columns [x0, x1] of a row that a quad's bounds reach; empty when the row misses them.
bool rowReach(const Prepared& q, float pixY, int width, int& x0, int& x1);

// Pixels [x0, x1] of a row for one quad, split as both loops draw it: the
// plain part by `span`; beside it, for a masked quad, the part inside its
// clip and image (the simple span without the mask) by `masked`; the rest
// pixel by pixel by `generic`. Each is called with a column range, first to last.
template <class Span, class Masked, class Generic>
void drawRowParts(const Prepared& q, float sy, int x0, int x1, Span&& span, Masked&& masked, Generic&& generic) {
  // [a, b] around the simple span (with or without the mask): `inside` for
  // the span's part in it, `outside` for the pixels beside that, or for all.
  const auto around = [&q, sy](int a, int b, bool withMask, auto&& inside, auto&& outside) {
    if (a > b) return;
    int first = 0, last = -1;
    if (simpleSpan(q, sy, first, last, withMask)) {
      first = std::max(first, a);
      last = std::min(last, b);
    }
    if (first > last) {
      outside(a, b);
      return;
    }
    outside(a, first - 1);
    inside(first, last);
    outside(last + 1, b);
  };
  const auto edges = [&](int a, int b) {
    if (q.masked)
      around(a, b, false, masked, generic);
    else if (a <= b)
      generic(a, b);
  };
  around(x0, x1, true, span, edges);
}

}  // namespace pellavo::quaddraw
