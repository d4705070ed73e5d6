// The per-pixel colour of a quad and the preparation of a plan, shared by
// the quad renderer's integer loops and the tests' float reference.

#include "engine/compositor/QuadDrawParts.h"

#include "engine/compositor/QuadBlend.h"

#include <algorithm>
#include <cmath>

namespace pellavo::quaddraw {

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

const quadspans::VideoTransfer& videoTransfer() { return quadspans::VideoTransfer::shared(); }

Plane planeOf(const PixelBuffer& b, int index, int width, int height) {
  return {b.plane(index), b.bytesPerRow(index), width, height};
}

// Bilinear read of a BGRA plane at texel coordinates (fx, fy) from the top-left
// texel centre; clamp to edge, or transparent outside with `zero`.
inline Px sampleBgra(const Plane& s, float fx, float fy, bool zero) {
  const int w = s.width, h = s.height;
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  const float ax = fx - x0f, ay = fy - y0f;
  auto at = [&](int x, int y) -> Px {
    if (zero && (x < 0 || y < 0 || x >= w || y >= h)) return {};
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const uint8_t* p = s.row(y) + 4 * x;
    return {p[2] * kInv255, p[1] * kInv255, p[0] * kInv255, p[3] * kInv255};
  };
  const Px a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  auto mix = [&](float p, float q, float r, float t) {
    return (p * (1 - ax) + q * ax) * (1 - ay) + (r * (1 - ax) + t * ax) * ay;
  };
  return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

inline Px texelBgra(const Plane& s, int x, int y) {
  x = std::clamp(x, 0, s.width - 1);
  y = std::clamp(y, 0, s.height - 1);
  const uint8_t* p = s.row(y) + 4 * x;
  return {p[2] * kInv255, p[1] * kInv255, p[0] * kInv255, p[3] * kInv255};
}

// Bilinear, clamp to edge, of one or two interleaved channels of a plane.
inline void samplePlane(const uint8_t* base, int stride, int w, int h, int channels, float fx, float fy, float* out) {
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  const float ax = fx - x0f, ay = fy - y0f;
  const int xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
  const int ya = std::clamp(y0, 0, h - 1), yb = std::clamp(y0 + 1, 0, h - 1);
  const uint8_t* ra = base + static_cast<ptrdiff_t>(ya) * stride;
  const uint8_t* rb = base + static_cast<ptrdiff_t>(yb) * stride;
  for (int ch = 0; ch < channels; ++ch) {
    const float top = ra[xa * channels + ch] * (1 - ax) + ra[xb * channels + ch] * ax;
    const float bottom = rb[xa * channels + ch] * (1 - ax) + rb[xb * channels + ch] * ax;
    out[ch] = (top * (1 - ay) + bottom * ay) * kInv255;
  }
}

inline Px yuvAt(const Prepared& q, float u, float v) {
  const int lw = q.p0.width, lh = q.p0.height;
  const int cw = q.p1.width, ch = q.p1.height;
  float y = 0, c[2] = {0, 0};
  samplePlane(q.p0.base, q.p0.stride, lw, lh, 1, u * lw - 0.5f, v * lh - 0.5f, &y);
  samplePlane(q.p1.base, q.p1.stride, cw, ch, 2, u * cw - 0.5f, v * ch - 0.5f, c);
  float Y, Cb, Cr;
  if (q.u.flags[0] > 0.5f) {
    Y = y;
    Cb = c[0] - 128.0f / 255.0f;
    Cr = c[1] - 128.0f / 255.0f;
  } else {
    Y = (255 * y - 16) / 219;
    Cb = (255 * c[0] - 128) / 224;
    Cr = (255 * c[1] - 128) / 224;
  }
  float R, G, B;
  if (q.u.flags[1] > 0.5f) {
    R = Y + 1.402f * Cr;
    G = Y - 0.344136f * Cb - 0.714136f * Cr;
    B = Y + 1.772f * Cb;
  } else {
    R = Y + 1.5748f * Cr;
    G = Y - 0.187324f * Cb - 0.468124f * Cr;
    B = Y + 1.8556f * Cb;
  }
  const quadspans::VideoTransfer& t = videoTransfer();
  return {t(R), t(G), t(B), 1};
}

// Two rows of a plane blended at weight `ay` over bytes [b0, b1], mapped
// through v ↦ (v − offset) / range.
void blendPlaneRows(const Plane& p, float fy, int b0, int b1, float offset, float range, float* out) {
  const float y0f = std::floor(fy);
  const float ay = fy - y0f;
  const int y0 = static_cast<int>(y0f);
  const uint8_t* ra = p.row(std::clamp(y0, 0, p.height - 1));
  const uint8_t* rb = p.row(std::clamp(y0 + 1, 0, p.height - 1));
  quadspans::blendBytes(ra + b0, rb + b0, 1 - ay, ay, offset, 1.0f / range, out + b0, b1 - b0 + 1, quadspans::best());
}

// Source columns and weights of an axis-aligned filtered picture for every
// output column, from the sample position fx(x) in a plane `columnCount`
// wide; outside the picture a sample takes the edge texel.
template <class Position>
void fillColumns(Position fx, int columnCount, int width, int* columns, float* weights) {
  for (int x = 0; x < width; ++x) {
    const float f = fx(x);
    if (!(f >= 0)) {
      columns[x] = 0, weights[x] = 0;
    } else if (f >= columnCount - 1) {
      columns[x] = columnCount - 1, weights[x] = 0;
    } else {
      const float x0f = std::floor(f);
      columns[x] = static_cast<int>(x0f);
      weights[x] = f - x0f;
    }
  }
}

}  // namespace

// A colour cut by the quad's rounded mask, with the border over it.
Px maskAndBorder(const Prepared& q, float px, float py, Px c) {
  const auto& u = q.u;
  const float r = u.params[0];
  const float dx = std::fabs(px - u.mask[0]) - (u.mask[2] - r);
  const float dy = std::fabs(py - u.mask[1]) - (u.mask[3] - r);
  const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
  const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f) - r;
  c = scale(c, clamp01(0.5f - d));
  const float bw = u.params[1];
  if (bw > 0.05f) {
    const float s = clamp01(0.5f - d) * clamp01(0.5f + d + bw);
    const Px b{u.borderColor[0] * s, u.borderColor[1] * s, u.borderColor[2] * s, u.borderColor[3] * s};
    c = over(b, c);
  }
  return c;
}

// The colour of one quad at scene point p (y up), before the over.
Px colorAt(const Prepared& q, float px, float py) {
  const auto& u = q.u;
  const float cx = clamp01(std::min(px - u.clip[0], u.clip[2] - px) + 0.5f);
  const float cy = clamp01(std::min(py - u.clip[1], u.clip[3] - py) + 0.5f);
  const float cover = cx * cy;
  if (cover <= 0) return {};
  Px c;
  if (q.kind == 0) {
    c = {u.color[0], u.color[1], u.color[2], u.color[3]};
  } else {
    const float qx = u.inv0[0] * px + u.inv0[2] * py + u.inv1[0];
    const float qy = u.inv0[1] * px + u.inv0[3] * py + u.inv1[1];
    const float sw = u.inv1[2], sh = u.inv1[3];
    if (!q.pixels || !(sw > 0) || !(sh > 0)) return {};
    // Normalised source point; sources keep their first row at the top.
    const float nu = qx / sw, nv = 1 - qy / sh;
    const float fx = nu * q.p0.width - 0.5f, fy = nv * q.p0.height - 0.5f;
    if (q.kind == 1) {
      c = sampleBgra(q.p0, fx, fy, true);
    } else {
      const float tx = clamp01(qx + 0.5f) * clamp01(sw - qx + 0.5f);
      const float ty = clamp01(qy + 0.5f) * clamp01(sh - qy + 0.5f);
      const float a = std::min(tx * ty, cover) / std::max(cover, 1e-4f);
      if (q.kind == 2) {
        c = q.exactTexels ? texelBgra(q.p0, static_cast<int>(std::lround(fx)), static_cast<int>(std::lround(fy)))
                          : sampleBgra(q.p0, fx, fy, false);
        c = scale(c, a);
      } else {
        const Px rgb = yuvAt(q, nu, nv);
        c = {rgb.r * a, rgb.g * a, rgb.b * a, a};
      }
    }
  }
  if (q.masked) c = maskAndBorder(q, px, py, c);
  return scale(c, u.params[2] * cover);
}


bool simpleSpan(const Prepared& q, float sy, int& first, int& last, bool withMask) {
  if (!q.axisAligned) return false;
  // Pixel centres within e outside a limit still count as inside: their
  // coverage is at least 1 − e, a quarter of a level at most, and the centres
  // of edges on whole pixels (by far the most common) land exactly on it.
  constexpr float e = -1e-3f;
  const auto& u = q.u;
  if (sy < u.clip[1] + 0.5f + e || sy > u.clip[3] - 0.5f - e) return false;
  float lo = u.clip[0] + 0.5f + e, hi = u.clip[2] - 0.5f - e;  // pixel centres px
  if (q.kind != 0) {
    if (!q.pixels || (!q.exactTexels && !q.columns) || (q.kind == 3 && !q.chromaColumns)) return false;
    const float a = u.inv0[0], d = u.inv0[3], tx = u.inv1[0], ty = u.inv1[1];
    const float qy = d * sy + ty;
    if (qy < 0.5f + e || qy > u.inv1[3] - 0.5f - e) return false;
    lo = std::max(lo, (0.5f + e - tx) / a);
    hi = std::min(hi, (u.inv1[2] - 0.5f - e - tx) / a);
  }
  if (q.masked && withMask) {
    // Where the rounded box's distance is at most −t the mask lets everything
    // through and the border adds nothing: the box shrunk by t, whose corners
    // keep radius r − t. A small margin absorbs float error.
    const float r = u.params[0];
    const float t = 0.5f + (u.params[1] > 0.05f ? u.params[1] : 0) + 0.02f;
    const float dyAbs = std::fabs(sy - u.mask[1]);
    if (dyAbs > u.mask[3] - t) return false;
    const float dy = dyAbs - (u.mask[3] - r);  // above 0 only within a corner's rows, and then r > t
    const float reach = dy > 0 ? (u.mask[2] - r) + std::sqrt(std::max((r - t) * (r - t) - dy * dy, 0.0f))
                               : u.mask[2] - t;
    lo = std::max(lo, u.mask[0] - reach);
    hi = std::min(hi, u.mask[0] + reach);
  }
  first = static_cast<int>(std::ceil(lo - 0.5f));
  last = static_cast<int>(std::floor(hi - 0.5f));
  return first <= last;
}

void drawYuvSpan(const Prepared& q, float nv, int first, int last, Px* acc, quadspans::Blend blend, float opacity) {
  const auto& u = q.u;
  const bool full = u.flags[0] > 0.5f;
  const Plane& lp = q.p0;
  const Plane& cp = q.p1;
  const int l0 = q.columns[first], l1 = std::min(q.columns[last] + 1, lp.width - 1);
  const int k0 = q.chromaColumns[first], k1 = std::min(q.chromaColumns[last] + 1, cp.width - 1);
  thread_local std::vector<float> luma, chroma;
  const size_t lumaSize = static_cast<size_t>(lp.width) + 1 + quadspans::kRowSlack;
  const size_t chromaSize = 2 * (static_cast<size_t>(cp.width) + 1) + quadspans::kRowSlack;
  if (luma.size() < lumaSize) luma.resize(lumaSize);
  if (chroma.size() < chromaSize) chroma.resize(chromaSize);
  // Y in 0…1 and Cb, Cr around 0, as the per-pixel path normalises them;
  // one more column on the right for the last sample's neighbour.
  blendPlaneRows(lp, nv * lp.height - 0.5f, l0, l1, full ? 0 : 16, full ? 255 : 219, luma.data());
  blendPlaneRows(cp, nv * cp.height - 0.5f, 2 * k0, 2 * k1 + 1, 128, full ? 255 : 224, chroma.data());
  luma[l1 + 1] = luma[l1];
  chroma[2 * k1 + 2] = chroma[2 * k1];
  chroma[2 * k1 + 3] = chroma[2 * k1 + 1];
  const bool bt601 = u.flags[1] > 0.5f;
  quadspans::YuvRow row;
  row.luma = luma.data();
  row.chroma = chroma.data();
  row.lumaColumns = q.columns + first;
  row.lumaWeights = q.weights + first;
  row.chromaColumns = q.chromaColumns + first;
  row.chromaWeights = q.chromaWeights + first;
  row.rCr = bt601 ? 1.402f : 1.5748f;
  row.gCb = bt601 ? 0.344136f : 0.187324f;
  row.gCr = bt601 ? 0.714136f : 0.468124f;
  row.bCb = bt601 ? 1.772f : 1.8556f;
  row.opacity = opacity;
  quadspans::overYuv(row, acc + first, last - first + 1, quadspans::best(), blend);
}

void drawYuvSpan(const Prepared& q, float nv, int first, int last, int16_t* acc, quadspans::Blend blend,
                 float opacity) {
  const auto& u = q.u;
  const Plane& lp = q.p0;
  const Plane& cp = q.p1;
  const int l0 = q.columns[first], l1 = std::min(q.columns[last] + 1, lp.width - 1);
  const int k0 = q.chromaColumns[first], k1 = std::min(q.chromaColumns[last] + 1, cp.width - 1);
  thread_local std::vector<int32_t> luma, chroma;
  const size_t lumaSize = static_cast<size_t>(lp.width) + 1 + quadspans::kRowSlack;
  const size_t chromaSize = 2 * (static_cast<size_t>(cp.width) + 1) + quadspans::kRowSlack;
  if (luma.size() < lumaSize) luma.resize(lumaSize);
  if (chroma.size() < chromaSize) chroma.resize(chromaSize);
  const auto rows = [nv](const Plane& p, int b0, int b1, int32_t* out) {
    const float fy = nv * p.height - 0.5f;
    const float y0f = std::floor(fy);
    const int y0 = static_cast<int>(y0f);
    const float w = fy - y0f;
    const auto fixed = static_cast<int16_t>(w > 0 ? std::min(std::lround(w * 32768.0f), 32767L) : 0L);
    quadblend::blendPlane(p.row(std::clamp(y0, 0, p.height - 1)) + b0, p.row(std::clamp(y0 + 1, 0, p.height - 1)) + b0,
                          fixed, out + b0, b1 - b0 + 1, quadblend::effective(quadspans::best()));
  };
  // One more column on the right for the last sample's neighbour.
  rows(lp, l0, l1, luma.data());
  rows(cp, 2 * k0, 2 * k1 + 1, chroma.data());
  luma[l1 + 1] = luma[l1];
  chroma[2 * k1 + 2] = chroma[2 * k1];
  chroma[2 * k1 + 3] = chroma[2 * k1 + 1];
  quadblend::YuvRow row;
  row.luma = luma.data();
  row.chroma = chroma.data();
  row.lumaColumns = q.columns + first;
  row.lumaWeights = q.fixedWeights + first;
  row.chromaColumns = q.chromaColumns + first;
  row.chromaWeights = q.chromaFixedWeights + first;
  row.matrix = quadblend::yuvMatrix(u.flags[0] > 0.5f, u.flags[1] > 0.5f);
  row.opacity = opacity;
  quadblend::overYuv(row, acc + 4 * first, last - first + 1, quadblend::effective(quadspans::best()), blend);
}

bool prepare(const QuadPlan& plan, int width, int height, PreparedPlan& out) {
  std::vector<Prepared>& quads = out.quads;
  quads.clear();
  if (static_cast<int>(plan.quads.size()) > QuadRenderer::kMaxQuads || width <= 0 || height <= 0) return false;
  for (const Quad& quad : plan.quads) {
    const auto u = QuadRenderer::uniforms(quad, height);
    if (!u) return false;
    Prepared p;
    p.u = *u;
    p.kind = static_cast<int>(u->params[3]);
    p.moves = u->flags[3] > 0.5f;
    p.masked = u->flags[2] > 0.5f;
    p.axisAligned = !p.moves && u->inv0[1] == 0 && u->inv0[2] == 0 && u->inv0[0] > 0 && u->inv0[3] > 0;
    for (int i = 0; i < 4; ++i) p.premultiplied[i] = u->color[i] * u->params[2];
    if (const auto* b = std::get_if<Quad::Buffer>(&quad.source)) {
      p.pixels = b->buffer.get();
      if (!p.pixels) return false;
      const int w = p.pixels->width(), h = p.pixels->height();
      p.p0 = planeOf(*p.pixels, 0, w, h);
      if (p.kind == 3) p.p1 = planeOf(*p.pixels, 1, std::max(w / 2, 1), std::max(h / 2, 1));
      p.opaque = p.pixels->isOpaque();
    } else if (const auto* r = std::get_if<Quad::Resident>(&quad.source)) {
      p.pixels = r->texture ? r->texture->pixels().get() : nullptr;
      if (p.pixels) {
        p.p0 = planeOf(*p.pixels, 0, p.pixels->width(), p.pixels->height());
        p.opaque = p.pixels->isOpaque();
      }
    } else {
      p.opaque = u->color[3] >= 1;
    }
    p.opaque = p.opaque && u->params[2] >= 1;
    // Exact texels when a picture is drawn at its own size at whole-pixel offsets.
    if (p.pixels && (p.kind == 1 || p.kind == 2))
      p.exactTexels = quad.width == p.pixels->width() && quad.height == p.pixels->height() &&
                      quad.place.isIntegerTranslation();
    quads.push_back(p);
  }
  // Column tables for the filtered straight loops, made once per picture.
  const size_t columnsPerTable = static_cast<size_t>(width);
  out.columns.resize(2 * quads.size() * columnsPerTable);
  out.weights.resize(2 * quads.size() * columnsPerTable);
  out.fixedWeights.resize(4 * quads.size() * columnsPerTable);
  size_t table = 0, fixedTable = 0;
  auto nextTable = [&](const int*& c, const float*& w) {
    int* columns = out.columns.data() + table * columnsPerTable;
    float* weights = out.weights.data() + table * columnsPerTable;
    c = columns;
    w = weights;
    ++table;
    return std::pair{columns, weights};
  };
  for (Prepared& p : quads) {
    if (!p.axisAligned || p.kind == 0 || p.exactTexels || !p.pixels || p.p0.width <= 0 || !(p.u.inv1[2] > 0)) continue;
    const float a = p.u.inv0[0], tx = p.u.inv1[0], sw = p.u.inv1[2];
    if (p.kind == 3) {
      if (p.p1.width <= 0) continue;
      // The per-pixel path's normalised position, then each plane's texels.
      auto nu = [&](int x) { return (a * (x + 0.5f) + tx) / sw; };
      auto [lc, lw] = nextTable(p.columns, p.weights);
      fillColumns([&](int x) { return nu(x) * p.p0.width - 0.5f; }, p.p0.width, width, lc, lw);
      auto [cc, cw] = nextTable(p.chromaColumns, p.chromaWeights);
      fillColumns([&](int x) { return nu(x) * p.p1.width - 0.5f; }, p.p1.width, width, cc, cw);
      int16_t* fixed = out.fixedWeights.data() + 4 * columnsPerTable * fixedTable++;
      for (int x = 0; x < width; ++x) {
        fixed[x] = static_cast<int16_t>(std::min(std::lround(lw[x] * 32768.0f), 32767L));
        fixed[width + x] = static_cast<int16_t>(std::min(std::lround(cw[x] * 32768.0f), 32767L));
      }
      p.fixedWeights = fixed;
      p.chromaFixedWeights = fixed + width;
    } else {
      const float sx = p.p0.width / sw;  // source texels per source unit
      auto [c, w] = nextTable(p.columns, p.weights);
      fillColumns([&](int x) { return (a * (x + 0.5f) + tx) * sx - 0.5f; }, p.p0.width, width, c, w);
      int16_t* fixed = out.fixedWeights.data() + 4 * columnsPerTable * fixedTable++;
      for (int x = 0; x < width; ++x) {
        const auto v = static_cast<int16_t>(std::min(std::lround(w[x] * 32768.0f), 32767L));
        fixed[4 * x] = fixed[4 * x + 1] = fixed[4 * x + 2] = fixed[4 * x + 3] = v;
      }
      p.fixedWeights = fixed;
    }
  }
  return true;
}

bool rowReach(const Prepared& q, float pixY, int width, int& x0, int& x1) {
  const auto& b = q.u.bounds;
  if (pixY < b[1] || pixY > b[3]) return false;
  x0 = std::max(0, static_cast<int>(std::ceil(b[0] - 0.5f)));
  x1 = std::min(width - 1, static_cast<int>(std::floor(b[2] - 0.5f)));
  return x0 <= x1;
}

}  // namespace pellavo::quaddraw
