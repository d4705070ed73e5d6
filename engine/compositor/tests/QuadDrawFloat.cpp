// The quad renderer's CPU loops as they were before rows were built in fixed
// point: every pixel in premultiplied float, clipped and rounded once at the
// end. The integer loops must stay within a level of these.

#include "engine/compositor/tests/QuadDrawFloat.h"

#include "platform/picture/BandWorkers.h"
#include "engine/compositor/QuadDrawParts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::testing {

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

using quaddraw::Prepared;
using quaddraw::Px;
using quaddraw::Plane;

// Over for the simple span: straight loops per kind. With `faded` false the
// quad's opacity is left out.
void drawSpan(const Prepared& q, float sy, int first, int last, Px* acc,
              quadspans::Blend blend = quadspans::Blend::over, bool faded = true) {
  const auto& u = q.u;
  const float opacity = faded ? u.params[2] : 1.0f;
  const int n = last - first + 1;
  const quadspans::Isa isa = quadspans::best();
  if (q.kind == 0) {
    const Px c = faded ? Px{q.premultiplied[0], q.premultiplied[1], q.premultiplied[2], q.premultiplied[3]}
                       : Px{u.color[0], u.color[1], u.color[2], u.color[3]};
    quadspans::overColor(c, acc + first, n, isa, blend);
    return;
  }
  const float nv = quaddraw::sourceRow(q, sy);
  if (q.kind == 3) {
    quaddraw::drawYuvSpan(q, nv, first, last, acc, blend, opacity);
    return;
  }
  const Plane& p = q.p0;
  const float fy = nv * p.height - 0.5f;
  const float k255 = kInv255 * opacity;
  if (q.exactTexels) {
    quadspans::overTexels(quaddraw::exactTexels(q, fy, first), k255, acc + first, n, isa, blend);
    return;
  }
  const auto [ra, rb, ay, c0, c1] = quaddraw::spanRows(q, fy, first, last);
  thread_local std::vector<Px> blended;
  if (static_cast<int>(blended.size()) < p.width + 1) blended.resize(static_cast<size_t>(p.width) + 1);
  quadspans::blendRows(ra + 4 * c0, rb + 4 * c0, (1 - ay) * k255, ay * k255, blended.data() + c0, c1 - c0 + 1, isa);
  blended[c1 + 1] = blended[c1];
  quadspans::overLerp(blended.data(), q.columns + first, q.weights + first, acc + first, n, isa, blend);
}

void drawGeneric(const Prepared& q, float sy, int first, int last, Px* acc) {
  for (int x = first; x <= last; ++x) {
    const auto [px, py] = quaddraw::samplePoint(q, x, sy);
    const Px c = quaddraw::colorAt(q, px, py);
    if (c.a == 0 && c.r == 0 && c.g == 0 && c.b == 0) continue;
    acc[x] = quaddraw::over(c, acc[x]);
  }
}

// Pixels [first, last] of a masked quad's row inside its clip and image:
// the colour from the straight loops, then the mask and border pixel by pixel.
void drawMaskedSpan(const Prepared& q, float sy, int first, int last, Px* acc) {
  thread_local std::vector<Px> colors;
  if (static_cast<int>(colors.size()) <= last) colors.resize(static_cast<size_t>(last) + 1);
  drawSpan(q, sy, first, last, colors.data(), quadspans::Blend::replace, false);
  const float opacity = q.u.params[2];
  for (int x = first; x <= last; ++x) {
    const Px c = quaddraw::scale(quaddraw::maskAndBorder(q, x + 0.5f, sy, colors[x]), opacity);
    if (c.a == 0 && c.r == 0 && c.g == 0 && c.b == 0) continue;
    acc[x] = quaddraw::over(c, acc[x]);
  }
}

// Pixels [x0, x1] of a row for one quad.
void drawRange(const Prepared& q, float sy, int x0, int x1, Px* acc) {
  quaddraw::drawRowParts(
      q, sy, x0, x1, [&](int first, int last) { drawSpan(q, sy, first, last, acc); },
      [&](int first, int last) { drawMaskedSpan(q, sy, first, last, acc); },
      [&](int first, int last) { drawGeneric(q, sy, first, last, acc); });
}

}  // namespace

bool drawQuadsInFloat(const QuadPlan& plan, PixelBuffer& target, int width, int height, BandWorkers& workers) {
  if (target.format() != PixelFormat::bgra || width <= 0 || height <= 0 || target.width() < width ||
      target.height() < height)
    return false;
  quaddraw::PreparedPlan prepared;
  if (!quaddraw::prepare(plan, width, height, prepared)) return false;
  const std::vector<Prepared>& quads = prepared.quads;
  workers.run(height, 32, [&](int begin, int end) {
    thread_local std::vector<Px> acc;
    acc.resize(static_cast<size_t>(width));
    for (int y = begin; y < end; ++y) {
      const float pixY = y + 0.5f;
      const float sy = height - pixY;
      // Under the topmost opaque quad whose plain part spans most of the row,
      // the quads below only need drawing outside that part.
      size_t occluder = quads.size();
      int hiddenFirst = 0, hiddenLast = -1;
      for (size_t i = quads.size(); i-- > 0;) {
        int first = 0, last = -1;
        if (quads[i].opaque && quaddraw::simpleSpan(quads[i], sy, first, last) && last - first >= width / 2) {
          occluder = i;
          hiddenFirst = std::max(first, 0);
          hiddenLast = std::min(last, width - 1);
          break;
        }
      }
      // The hidden part is written whole by the occluder, which finds it
      // transparent black: it need not be cleared first.
      if (hiddenFirst <= hiddenLast) {
        std::fill(acc.begin(), acc.begin() + hiddenFirst, Px{});
        std::fill(acc.begin() + hiddenLast + 1, acc.end(), Px{});
      } else {
        std::fill(acc.begin(), acc.end(), Px{});
      }
      for (size_t i = 0; i < quads.size(); ++i) {
        const Prepared& q = quads[i];
        if (i == occluder) drawSpan(q, sy, hiddenFirst, hiddenLast, acc.data(), quadspans::Blend::replace);
        const auto& b = q.u.bounds;
        if (pixY < b[1] || pixY > b[3]) continue;
        int x0 = std::max(0, static_cast<int>(std::ceil(b[0] - 0.5f)));
        int x1 = std::min(width - 1, static_cast<int>(std::floor(b[2] - 0.5f)));
        if (x0 > x1) continue;
        if (i <= occluder && hiddenFirst <= hiddenLast) {
          // Draw only the pieces left and right of the hidden part.
          drawRange(q, sy, x0, std::min(x1, hiddenFirst - 1), acc.data());
          drawRange(q, sy, std::max(x0, hiddenLast + 1), x1, acc.data());
        } else {
          drawRange(q, sy, x0, x1, acc.data());
        }
      }
      quadspans::store(acc.data(), target.row(y), width, quadspans::best());
    }
  });
  return true;
}

}  // namespace pellavo::testing
