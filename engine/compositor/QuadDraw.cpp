// The CPU backend of the quad renderer. Each row is built in premultiplied
// 16-bit fixed point (QuadBlend.h) and written out once: quads are rejected
// per row by their bounds; axis-aligned quads run through the integer span
// loops wherever no edge is near (those at whole-pixel offsets read their
// texels without filtering); edges, mask corners and turned quads take the
// exact per-pixel colour in float and meet the row in fixed point. The part of
// a row hidden under an opaque quad is neither cleared nor drawn below it, and
// where nothing lies over an opaque picture drawn at its own size, its bytes
// are copied straight to the output. Several plans share one pass of row bands.

#include "platform/picture/BandWorkers.h"
#include "engine/compositor/QuadBlend.h"
#include "engine/compositor/QuadDrawParts.h"
#include "engine/compositor/QuadRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pellavo {

namespace {

using quaddraw::Prepared;
using quaddraw::Px;
using quadspans::Blend;

quadspans::Isa isa() {
  static const quadspans::Isa best = quadblend::effective(quadspans::Isa::avx2);
  return best;
}

// Rows of floats and of fixed point for work on part of a row, per thread.
Px* floatRow(int size) {
  thread_local std::vector<Px> row;
  if (static_cast<int>(row.size()) < size) row.resize(static_cast<size_t>(size));
  return row.data();
}

// The straight loops for the simple span [first, last] of a quad. With
// `faded` false the quad's opacity is left out.
void drawSpan(const Prepared& q, float sy, int first, int last, int16_t* acc, Blend blend = Blend::over,
              bool faded = true) {
  const auto& u = q.u;
  const float opacity = faded ? u.params[2] : 1.0f;
  const int n = last - first + 1;
  int16_t* at = acc + 4 * first;
  if (q.kind == 0) {
    const Px c = faded ? Px{q.premultiplied[0], q.premultiplied[1], q.premultiplied[2], q.premultiplied[3]}
                       : Px{u.color[0], u.color[1], u.color[2], u.color[3]};
    quadblend::overColor(quadblend::colorOf(c), at, n, isa(), blend);
    return;
  }
  const float nv = quaddraw::sourceRow(q, sy);
  if (q.kind == 3) {
    // 4:2:0 goes through the matrix and the gamma step in float, then meets the row.
    Px* colors = floatRow(last + 1);
    quaddraw::drawYuvSpan(q, nv, first, last, colors, Blend::replace, opacity);
    quadblend::overFloats(colors + first, at, n, isa(), blend);
    return;
  }
  const quaddraw::Plane& p = q.p0;
  const float fy = nv * p.height - 0.5f;
  if (q.exactTexels) {
    quadblend::overTexels(quaddraw::exactTexels(q, fy, first), opacity, at, n, isa(), blend);
    return;
  }
  // Blend the two source rows once over the columns this span reads, then
  // each output pixel is one lerp.
  const auto [ra, rb, ay, c0, c1] = quaddraw::spanRows(q, fy, first, last);
  thread_local std::vector<int16_t> blended;
  if (blended.size() < 4 * (static_cast<size_t>(p.width) + 1)) blended.resize(4 * (static_cast<size_t>(p.width) + 1));
  int16_t* row = blended.data();
  quadblend::blendRows(ra + 4 * c0, rb + 4 * c0, ay, opacity, row + 4 * c0, c1 - c0 + 1, isa());
  std::memcpy(row + 4 * (c1 + 1), row + 4 * c1, 8);
  quadblend::overLerp(row, q.columns + first, q.fixedWeights + 4 * first, at, n, isa(), blend);
}

// Pixels [first, last] by the exact per-pixel colour.
void drawGeneric(const Prepared& q, float sy, int first, int last, int16_t* acc) {
  if (first > last) return;
  Px* colors = floatRow(last + 1);
  for (int x = first; x <= last; ++x) {
    const auto [px, py] = quaddraw::samplePoint(q, x, sy);
    colors[x] = quaddraw::colorAt(q, px, py);
  }
  quadblend::overFloats(colors + first, acc + 4 * first, last - first + 1, isa());
}

// Pixels [first, last] of a masked quad's row inside its clip and image:
// the colour from the straight loops, then the mask and border pixel by pixel.
void drawMaskedSpan(const Prepared& q, float sy, int first, int last, int16_t* acc) {
  thread_local std::vector<int16_t> fixed;
  if (fixed.size() < 4 * (static_cast<size_t>(last) + 1)) fixed.resize(4 * (static_cast<size_t>(last) + 1));
  drawSpan(q, sy, first, last, fixed.data(), Blend::replace, false);
  Px* colors = floatRow(last + 1);
  quadblend::toFloats(fixed.data() + 4 * first, colors + first, last - first + 1);
  const float opacity = q.u.params[2];
  for (int x = first; x <= last; ++x) colors[x] = quaddraw::scale(quaddraw::maskAndBorder(q, x + 0.5f, sy, colors[x]), opacity);
  quadblend::overFloats(colors + first, acc + 4 * first, last - first + 1, isa());
}

// Pixels [x0, x1] of a row for one quad.
void drawRange(const Prepared& q, float sy, int x0, int x1, int16_t* acc) {
  quaddraw::drawRowParts(
      q, sy, x0, x1, [&](int first, int last) { drawSpan(q, sy, first, last, acc); },
      [&](int first, int last) { drawMaskedSpan(q, sy, first, last, acc); },
      [&](int first, int last) { drawGeneric(q, sy, first, last, acc); });
}

// Whether the occluder's hidden part can go out as a copy of its texels:
// an opaque picture at its own size with no quad over it there.
bool copies(const std::vector<Prepared>& quads, const quaddraw::Occluder& o, float pixY, int width) {
  const Prepared& q = quads[o.index];
  if (!q.exactTexels || q.kind == 0 || q.kind == 3) return false;
  for (size_t i = o.index + 1; i < quads.size(); ++i) {
    int x0 = 0, x1 = -1;
    if (quaddraw::rowReach(quads[i], pixY, width, x0, x1) && x0 <= o.last && x1 >= o.first) return false;
  }
  return true;
}

void drawRow(const std::vector<Prepared>& quads, int y, int width, int height, int16_t* acc, PixelBuffer& target) {
  const float pixY = y + 0.5f;
  const float sy = height - pixY;
  const quaddraw::Occluder o = quaddraw::occluder(quads, sy, width);
  const bool hides = o.first <= o.last;
  const bool copied = hides && copies(quads, o, pixY, width);
  // The hidden part is written whole by the occluder, which finds it
  // transparent black: it need not be cleared first.
  if (hides) {
    std::fill(acc, acc + 4 * o.first, int16_t{0});
    std::fill(acc + 4 * (o.last + 1), acc + 4 * width, int16_t{0});
  } else {
    std::fill(acc, acc + 4 * width, int16_t{0});
  }
  for (size_t i = 0; i < quads.size(); ++i) {
    const Prepared& q = quads[i];
    if (i == o.index && !copied) drawSpan(q, sy, o.first, o.last, acc, Blend::replace);
    int x0 = 0, x1 = -1;
    if (!quaddraw::rowReach(q, pixY, width, x0, x1)) continue;
    if (i <= o.index && hides) {
      // Draw only the pieces left and right of the hidden part.
      drawRange(q, sy, x0, std::min(x1, o.first - 1), acc);
      drawRange(q, sy, std::max(x0, o.last + 1), x1, acc);
    } else {
      drawRange(q, sy, x0, x1, acc);
    }
  }
  uint8_t* out = target.row(y);
  if (!copied) {
    quadblend::store(acc, out, width, isa());
    return;
  }
  const Prepared& q = quads[o.index];
  const uint8_t* texels = q.p0.row(std::clamp(static_cast<int>(std::lround(quaddraw::sourceRow(q, sy) * q.p0.height - 0.5f)),
                                              0, q.p0.height - 1));
  const int offset = static_cast<int>(std::lround(q.u.inv1[0]));
  quadblend::store(acc, out, o.first, isa());
  std::memcpy(out + 4 * o.first, texels + 4 * (o.first + offset), 4 * static_cast<size_t>(o.last - o.first + 1));
  quadblend::store(acc + 4 * (o.last + 1), out + 4 * (o.last + 1), width - o.last - 1, isa());
}

}  // namespace

bool QuadRenderer::draw(const QuadPlan& plan, PixelBuffer& target, int width, int height, BandWorkers& workers) {
  Job job{&plan, &target, width, height};
  drawAll({&job, 1}, workers);
  return job.drawn;
}

void QuadRenderer::drawAll(std::span<Job> jobs, BandWorkers& workers) {
  // Kept per calling thread so that a tick allocates nothing here once warm;
  // the band workers reach the caller's copies through these references.
  thread_local std::vector<quaddraw::PreparedPlan> store;
  if (store.size() < jobs.size()) store.resize(jobs.size());
  struct Rows {
    int begin, width, height;
    const std::vector<Prepared>* quads;
    PixelBuffer* target;
  };
  thread_local std::vector<Rows> rows;
  rows.clear();
  int total = 0, widest = 0;
  for (size_t j = 0; j < jobs.size(); ++j) {
    Job& job = jobs[j];
    job.drawn = false;
    if (!job.plan || !job.target) continue;
    PixelBuffer& target = *job.target;
    if (target.format() != PixelFormat::bgra || job.width <= 0 || job.height <= 0 || target.width() < job.width ||
        target.height() < job.height)
      continue;
    if (!quaddraw::prepare(*job.plan, job.width, job.height, store[j])) continue;
    job.drawn = true;
    rows.push_back({total, job.width, job.height, &store[j].quads, job.target});
    total += job.height;
    widest = std::max(widest, job.width);
  }
  if (total == 0) return;
  // One pass of bands over the rows of every target, so that small pictures
  // share the cores with large ones instead of waiting for them.
  const std::vector<Rows>& all = rows;
  workers.run(total, 32, [&](int begin, int end) {
    thread_local std::vector<int16_t> acc;
    if (acc.size() < 4 * static_cast<size_t>(widest)) acc.resize(4 * static_cast<size_t>(widest));
    size_t j = 0;
    for (int r = begin; r < end; ++r) {
      while (r >= all[j].begin + all[j].height) ++j;
      const Rows& t = all[j];
      drawRow(*t.quads, r - t.begin, t.width, t.height, acc.data(), *t.target);
    }
  });
}

}  // namespace pellavo
