// The CPU backend of the quad renderer. Each row is built in premultiplied
// 16-bit fixed point (QuadBlend.h) and written out once: quads are rejected
// per row by their bounds; axis-aligned quads run through the integer span
// loops wherever no edge is near (those at whole-pixel offsets read their
// texels without filtering); edges, mask corners and turned quads take the
// exact per-pixel colour in float and meet the row in fixed point. A row is
// cut into runs of columns over which the same quads matter: in each, what
// lies under the topmost opaque quad is neither cleared nor drawn, and where
// nothing lies over an opaque picture drawn at its own size, its bytes are
// copied straight to the output. Several plans share one pass of row bands.

#include "platform/picture/BandWorkers.h"
#include "engine/compositor/QuadBlend.h"
#include "engine/compositor/QuadDrawParts.h"
#include "engine/compositor/QuadRenderer.h"

#include <algorithm>
#include <bit>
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
    quaddraw::drawYuvSpan(q, nv, first, last, acc, blend, opacity);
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

// A run of a row's columns over which the same quads matter: `base` is the
// topmost opaque quad whose plain part covers the whole run (none: nothing
// hides what lies below), `above` the quads over it that reach the run.
struct Run {
  int first, last;
  size_t base;
  uint32_t above;
};

// An opaque picture at its own size with nothing over it: its bytes are the
// output as they are.
bool copiesTexels(const Prepared& q) { return q.exactTexels && (q.kind == 1 || q.kind == 2); }

// With `redraw` other than all bits, the target holds the row as it was
// drawn before and only the runs that a quad of `redraw` decides are drawn.
// Of those, a quad with a list in `parts` is drawn again only over the
// columns of its rectangles that cross this row.
void drawRow(const std::vector<Prepared>& quads, int y, int width, int height, int16_t* acc, PixelBuffer& target,
             uint32_t redraw, const std::vector<std::vector<RectF>>& parts) {
  static_assert(QuadRenderer::kMaxQuads <= 32, "the quads over a run are kept as bits");
  const float pixY = y + 0.5f;
  const float sy = height - pixY;
  const size_t n = quads.size();
  uint32_t reaching = 0;
  // Where each quad reaches and where it hides what lies below, in this row.
  int reach0[QuadRenderer::kMaxQuads], reach1[QuadRenderer::kMaxQuads];
  int hide0[QuadRenderer::kMaxQuads], hide1[QuadRenderer::kMaxQuads];
  int cuts[4 * QuadRenderer::kMaxQuads + 2];
  int cutCount = 0;
  cuts[cutCount++] = 0;
  cuts[cutCount++] = width;
  const auto cut = [&](int x) {
    if (x > 0 && x < width) cuts[cutCount++] = x;
  };
  for (size_t i = 0; i < n; ++i) {
    reach0[i] = 0, reach1[i] = -1, hide0[i] = 0, hide1[i] = -1;
    if (!quaddraw::rowReach(quads[i], pixY, width, reach0[i], reach1[i])) {
      reach0[i] = 0, reach1[i] = -1;
      continue;
    }
    reaching |= uint32_t{1} << i;
    cut(reach0[i]);
    cut(reach1[i] + 1);
    int first = 0, last = -1;
    if (quads[i].opaque && quaddraw::simpleSpan(quads[i], sy, first, last)) {
      hide0[i] = std::max(first, 0);
      hide1[i] = std::min(last, width - 1);
      cut(hide0[i]);
      cut(hide1[i] + 1);
    }
  }
  // The quads to draw again only in part, and the columns [first, last] of
  // this row where any of them is.
  uint32_t partly = 0;
  struct Span {
    int first, last;
  };
  thread_local std::vector<Span> spans;
  spans.clear();
  if (redraw != ~uint32_t{0})
    for (size_t i = 0; i < n && i < parts.size(); ++i) {
      if (!(redraw >> i & 1) || parts[i].empty()) continue;
      partly |= uint32_t{1} << i;
      for (const RectF& r : parts[i])
        if (r.minY() <= y && y < r.maxY())
          spans.push_back({std::max(0, int(r.minX())), std::min(width, int(r.maxX())) - 1});
    }
  const uint32_t whole = redraw & ~partly;
  if (!spans.empty()) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    size_t kept = 0;
    for (const Span& s : spans) {
      if (s.first > s.last) continue;
      if (kept > 0 && s.first <= spans[kept - 1].last + 1)
        spans[kept - 1].last = std::max(spans[kept - 1].last, s.last);
      else
        spans[kept++] = s;
    }
    spans.resize(kept);
  }
  // No quad to draw again reaches the row: it holds its pixels already.
  if ((reaching & whole) == 0 && spans.empty() && redraw != ~uint32_t{0}) return;
  std::sort(cuts, cuts + cutCount);
  cutCount = static_cast<int>(std::unique(cuts, cuts + cutCount) - cuts);

  Run runs[4 * QuadRenderer::kMaxQuads + 1];
  int runCount = 0;
  for (int c = 0; c + 1 < cutCount; ++c) {
    const int a = cuts[c], b = cuts[c + 1] - 1;
    size_t base = n;
    for (size_t i = n; i-- > 0;)
      if (hide0[i] <= a && hide1[i] >= b) {
        base = i;
        break;
      }
    uint32_t above = 0;
    for (size_t i = base == n ? 0 : base + 1; i < n; ++i)
      if (reach0[i] <= a && reach1[i] >= b) above |= uint32_t{1} << i;
    if (runCount > 0 && runs[runCount - 1].base == base && runs[runCount - 1].above == above)
      runs[runCount - 1].last = b;
    else
      runs[runCount++] = {a, b, base, above};
  }

  uint8_t* out = target.row(y);
  // Columns composed in `acc` since the last store: [pending, x).
  int pending = 0;
  const auto flush = [&](int to) {
    if (to > pending) quadblend::store(acc + 4 * pending, out + 4 * pending, to - pending, isa());
  };
  // Columns [first, last] of a run, drawn whole.
  const auto drawPiece = [&](const Run& run, int first, int last) {
    if (run.base < n && run.above == 0 && copiesTexels(quads[run.base])) {
      flush(first);
      const Prepared& q = quads[run.base];
      const float fy = quaddraw::sourceRow(q, sy) * q.p0.height - 0.5f;
      std::memcpy(out + 4 * first, quaddraw::exactTexels(q, fy, first), 4 * static_cast<size_t>(last - first + 1));
      pending = last + 1;
      return;
    }
    // What lies under the base is hidden: the base writes the piece whole.
    if (run.base < n)
      drawSpan(quads[run.base], sy, first, last, acc, Blend::replace);
    else
      std::fill(acc + 4 * first, acc + 4 * (last + 1), int16_t{0});
    for (uint32_t above = run.above; above != 0; above &= above - 1)
      drawRange(quads[static_cast<size_t>(std::countr_zero(above))], sy, first, last, acc);
  };
  // Columns [first, last] left as they are.
  const auto keep = [&](int first, int last) {
    flush(first);
    pending = last + 1;
  };
  for (int r = 0; r < runCount; ++r) {
    const Run& run = runs[r];
    const uint32_t decides = run.above | (run.base < n ? uint32_t{1} << run.base : 0);
    if (redraw == ~uint32_t{0} || (decides & whole) != 0) {
      drawPiece(run, run.first, run.last);
      continue;
    }
    if ((decides & partly) == 0) {
      keep(run.first, run.last);
      continue;
    }
    int at = run.first;
    for (const Span& s : spans) {
      const int first = std::max(s.first, at), last = std::min(s.last, run.last);
      if (first > last) continue;
      if (first > at) keep(at, first - 1);
      drawPiece(run, first, last);
      at = last + 1;
    }
    if (at <= run.last) keep(at, run.last);
  }
  flush(width);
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
    const Job* job;
    uint32_t redraw;
  };
  static const std::vector<std::vector<RectF>> none;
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
    // Bands start on even rows: a picture whose pairs are handed on starts
    // on one, so that each pair lies within one band.
    if (job.pairDrawn && total % 2 != 0) total += 1;
    rows.push_back({total, job.width, job.height, &store[j].quads, job.target, &job,
                    job.changedOnly.value_or(~uint32_t{0})});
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
      if (r < t.begin) continue;  // the row left out before a picture handed on in pairs
      const int y = r - t.begin;
      drawRow(*t.quads, y, t.width, t.height, acc.data(), *t.target, t.redraw,
              t.job->changedOnly ? t.job->changedParts : none);
      if (y % 2 == 1 && t.job->pairDrawn) t.job->pairDrawn(y / 2);
    }
  });
}

}  // namespace pellavo
