/*
 * Blends a list of records into a pixel buffer on the CPU and keeps the textures such records draw
 * from. compose gives each band a float RGBA buffer, runs drawItem on it for each op, then
 * storeRow turns the rows into BGRA bytes. drawItem first offers an image to drawUpright and
 * otherwise maps each pixel back into the item's box. decodedTexture and pictureTexture fill two
 * caches under one mutex, but convert or render with it released. compose takes no lock: each op
 * holds its texture by shared pointer, so eviction cannot free it during drawing.
 */
#include "kits/interactions/InteractionGPU.h"

#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellavo::interaction {

namespace {

struct V4 {
  float r = 0, g = 0, b = 0, a = 0;
};

inline V4 mix(const float* x, const float* y, float t) {
  return {x[0] + (y[0] - x[0]) * t, x[1] + (y[1] - x[1]) * t, x[2] + (y[2] - x[2]) * t, x[3] + (y[3] - x[3]) * t};
}

// Turns a signed distance in pixels into an edge one pixel wide: -0.5 or less gives 1, 0 gives
// 0.5, and 0.5 or more gives 0.
inline float coverage(float dist) { return std::clamp(0.5f - dist, 0.0f, 1.0f); }

// Signed distance to a rounded rectangle with its corner at the origin: negative inside, 0 on the
// edge. For a 100 by 40 box with r = 10, the point (100, 20) gives hx = 10 and hy = -10, so 10 + 0
// - 10 = 0.
inline float roundedDistance(float vx, float vy, float sw, float sh, float r) {
  const float hx = std::fabs(vx - sw / 2) - (sw / 2 - r);
  const float hy = std::fabs(vy - sh / 2) - (sh / 2 - r);
  const float ox = std::max(hx, 0.0f), oy = std::max(hy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(hx, hy), 0.0f) - r;
}

// Bilinear, edges clamped, premultiplied.
inline V4 sample(const PixelBuffer& t, float u, float v) {
  const int w = t.width(), h = t.height();
  // Texel centres lie at half coordinates, hence the -0.5: u = 0.5 / w lands exactly on texel 0.
  // Clamping here and on x1 and y1 keeps all four taps inside the buffer.
  const float fx = std::clamp(u * float(w) - 0.5f, 0.0f, float(w - 1));
  const float fy = std::clamp(v * float(h) - 0.5f, 0.0f, float(h - 1));
  const int x0 = int(fx), y0 = int(fy);
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const float ax = fx - float(x0), ay = fy - float(y0);
  const uint8_t* r0 = t.row(y0);
  const uint8_t* r1 = t.row(y1);
  auto at = [](const uint8_t* row, int x, int c) { return float(row[x * 4 + c]); };
  V4 out;
  // Channels are read in BGRA order, so the pointers put each one in its RGBA field.
  float* o[4] = {&out.b, &out.g, &out.r, &out.a};
  for (int c = 0; c < 4; ++c) {
    const float top = at(r0, x0, c) + (at(r0, x1, c) - at(r0, x0, c)) * ax;
    const float bottom = at(r1, x0, c) + (at(r1, x1, c) - at(r1, x0, c)) * ax;
    *o[c] = (top + (bottom - top) * ay) / 255.0f;
  }
  return out;
}

// One row of an upright texture at whole-pixel offsets over the float band
// (texel BGRA bytes, band RGBA floats). The SIMD form does the same products
// and sums in the same order, so both give the same bits.
inline void blendUprightRow(const uint8_t* src, float* p, int count, float k) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128 kk = _mm_set1_ps(k), one = _mm_set1_ps(1.0f);
  for (int i = 0; i < count; ++i, src += 4, p += 4) {
    // Premultiplied colour is 0 where alpha is 0, so the blend would leave the band as it is.
    if (src[3] == 0) continue;
    int bytes;
    std::memcpy(&bytes, src, 4);
    // Widens the four bytes to 16 and then 32 bits, as the float conversion takes 32-bit integers.
    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    __m128 s = _mm_cvtepi32_ps(wide);  // b g r a
    s = _mm_mul_ps(_mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 0, 1, 2)), kk);  // r g b a, times k
    // Spreads the scaled alpha over all four lanes, so colour and alpha are both kept by 1 -
    // alpha.
    const __m128 keep = _mm_sub_ps(one, _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3)));
    _mm_storeu_ps(p, _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(p), keep)));
  }
#else
  for (int i = 0; i < count; ++i, src += 4, p += 4) {
    if (src[3] == 0) continue;
    const float sa = src[3] * k, keep = 1 - sa;
    p[0] = src[2] * k + p[0] * keep;
    p[1] = src[1] * k + p[1] * keep;
    p[2] = src[0] * k + p[2] * keep;
    p[3] = sa + p[3] * keep;
  }
#endif
}

// An upright image drawn at its own size (cached bitmaps: text, finished
// shapes, avatars at their box size): the texture coordinate of a pixel is
// its offset from the item, so the taps are found without the general
// mapping, and transparent texels are skipped before any blending.
bool drawUpright(const InteractionGPU::Op& op, int x0, int x1, int y0, int y1, int width, int rowBegin, float* band) {
  const InteractionItem192& it = op.item;
  const PixelBuffer& t = *op.texture;
  const int tw = t.width(), th = t.height();
  // Rotation, a rounded mask, a partial texture or a resized box needs the general mapping.
  // Returning false before anything is written lets drawItem start over on the same band.
  if (it.angle != 0 || it.mask > 0 || it.uv[0] != 0 || it.uv[1] != 0 || it.uv[2] != 1 || it.uv[3] != 1 ||
      std::fabs(it.rect[2] - float(tw)) > 1e-3f || std::fabs(it.rect[3] - float(th)) > 1e-3f)
    return false;
  const float o = it.opacity;
  // On whole pixels every tap but the first has weight 0.
  const bool whole = it.rect[0] == std::floor(it.rect[0]) && it.rect[1] == std::floor(it.rect[1]);
  for (int gy = y0; gy <= y1; ++gy) {
    const float py = float(gy) + 0.5f;
    if (py < it.bounds[1] || py > it.bounds[3] || py < it.rect[1] || py > it.rect[1] + it.rect[3]) continue;
    if (whole) {
      const int ty = std::clamp(gy - int(it.rect[1]), 0, th - 1);
      const uint8_t* src = t.row(ty);
      float* row = band + size_t(gy - rowBegin) * size_t(width) * 4;
      const int rx = int(it.rect[0]);
      // Solves the pixel-centre test for the whole row at once. With bounds from 10.2 to 20.2,
      // from is ceil(9.7) = 10 and to is floor(19.7) = 19, whose centres 10.5 and 19.5 both lie
      // inside. If the span is empty the count is 0 or less and the row loop does not run.
      const int from = std::max({x0, rx, int(std::ceil(it.bounds[0] - 0.5f))});
      const int to = std::min({x1, rx + tw - 1, int(std::floor(it.bounds[2] - 0.5f))});
      // One factor both brings the bytes to 0…1 and applies the opacity.
      const float k = o / 255.0f;
      blendUprightRow(src + (from - rx) * 4, row + size_t(from) * 4, to - from + 1, k);
      continue;
    }
    // The half pixel of the centre and the half texel cancel out, leaving a plain offset. With the
    // box at y = 10.25, row 12 gives 1.75: a quarter of texel row 1 and three quarters of row 2.
    const float fy = std::clamp(float(gy) - it.rect[1], 0.0f, float(th - 1));
    const int ty0 = int(fy), ty1 = std::min(ty0 + 1, th - 1);
    const float ay = fy - float(ty0);
    const uint8_t* r0 = t.row(ty0);
    const uint8_t* r1 = t.row(ty1);
    float* row = band + size_t(gy - rowBegin) * size_t(width) * 4;
    for (int gx = x0; gx <= x1; ++gx) {
      const float px = float(gx) + 0.5f;
      if (px < it.bounds[0] || px > it.bounds[2] || px < it.rect[0] || px > it.rect[0] + it.rect[2]) continue;
      const float fx = std::clamp(float(gx) - it.rect[0], 0.0f, float(tw - 1));
      const int tx0 = int(fx), tx1 = std::min(tx0 + 1, tw - 1);
      const uint8_t* a = r0 + tx0 * 4;
      const uint8_t* b = r0 + tx1 * 4;
      const uint8_t* c = r1 + tx0 * 4;
      const uint8_t* d = r1 + tx1 * 4;
      if ((a[3] | b[3] | c[3] | d[3]) == 0) continue;
      const float ax = fx - float(tx0);
      // The four weights add up to 1, so a flat area keeps its colour at any fractional position.
      const float wa = (1 - ax) * (1 - ay), wb = ax * (1 - ay), wc = (1 - ax) * ay, wd = ax * ay;
      const float k = o / 255.0f;
      const float sb = (a[0] * wa + b[0] * wb + c[0] * wc + d[0] * wd) * k;
      const float sg = (a[1] * wa + b[1] * wb + c[1] * wc + d[1] * wd) * k;
      const float sr = (a[2] * wa + b[2] * wb + c[2] * wc + d[2] * wd) * k;
      const float sa = (a[3] * wa + b[3] * wb + c[3] * wc + d[3] * wd) * k;
      float* p = row + size_t(gx) * 4;
      const float keep = 1 - sa;
      p[0] = sr + p[0] * keep;
      p[1] = sg + p[1] * keep;
      p[2] = sb + p[2] * keep;
      p[3] = sa + p[3] * keep;
    }
  }
  return true;
}

// Blends one item over the band rows from rowBegin up to, not including, rowEnd. Clipping to that
// range keeps concurrent bands apart.
void drawItem(const InteractionGPU::Op& op, int width, int rowBegin, int rowEnd, float* band) {
  const InteractionItem192& it = op.item;
  // Rounds outwards, so this range can hold a pixel too many on each side; the test on the pixel
  // centre below decides. A left bound of 10.2 starts at 9, and centre 9.5 is then rejected.
  const int x0 = std::max(0, int(std::floor(it.bounds[0] - 0.5f)));
  const int x1 = std::min(width - 1, int(std::ceil(it.bounds[2] - 0.5f)));
  const int y0 = std::max(rowBegin, int(std::floor(it.bounds[1] - 0.5f)));
  const int y1 = std::min(rowEnd - 1, int(std::ceil(it.bounds[3] - 0.5f)));
  if (x0 > x1 || y0 > y1) return;
  const bool image = it.pad1 > 0.5f && op.texture;
  if (image && drawUpright(op, x0, x1, y0, y1, width, rowBegin, band)) return;
  const float ca = std::cos(it.angle), sa = std::sin(it.angle);
  const float sw = it.shape[2], sh = it.shape[3];
  for (int gy = y0; gy <= y1; ++gy) {
    float* row = band + size_t(gy - rowBegin) * size_t(width) * 4;
    const float py = float(gy) + 0.5f;
    for (int gx = x0; gx <= x1; ++gx) {
      const float px = float(gx) + 0.5f;
      if (px < it.bounds[0] || py < it.bounds[1] || px > it.bounds[2] || py > it.bounds[3]) continue;
      const float dx = px - it.center[0], dy = py - it.center[1];
      // Turns the pixel back by the angle to find which point of the unrotated item covers it. At
      // a quarter turn, a pixel 10 below the centre reads the point 10 to its right, which is a
      // clockwise turn on screen.
      const float qx = it.center[0] + dx * ca + dy * sa;
      const float qy = it.center[1] - dx * sa + dy * ca;
      const float lx = qx - it.rect[0], ly = qy - it.rect[1];
      const float cx = lx / it.rect[2], cy = ly / it.rect[3];
      // Written as a negated test so that NaN fails too: a box of zero width or height gives NaN
      // or infinity here and draws nothing.
      if (!(cx >= 0 && cx <= 1 && cy >= 0 && cy <= 1)) continue;
      const float slx = lx - it.shape[0], sly = ly - it.shape[1];
      V4 src;
      if (image) {
        const float u = it.uv[0] + (it.uv[2] - it.uv[0]) * cx;
        const float v = it.uv[1] + (it.uv[3] - it.uv[1]) * cy;
        src = sample(*op.texture, u, v);
        if (it.mask > 0) {
          // The mask value is itself the corner radius. Scaling all four channels keeps the colour
          // premultiplied.
          const float m = coverage(roundedDistance(slx, sly, sw, sh, it.mask));
          src = {src.r * m, src.g * m, src.b * m, src.a * m};
        }
      } else {
        const float dd = roundedDistance(slx, sly, sw, sh, it.radius);
        const float inside = coverage(dd);
        const float t = it.horiz > 0.5f ? std::clamp(slx / sw, 0.0f, 1.0f) : std::clamp(sly / sh, 0.0f, 1.0f);
        if (it.hasFill > 0.5f) {
          // The gradient is mixed in straight colour and multiplied by alpha afterwards, as the
          // record stores straight RGBA.
          const V4 f = mix(it.c0, it.c1, t);
          src = {f.r * f.a * inside, f.g * f.a * inside, f.b * f.a * inside, f.a * inside};
        }
        if (it.hasStroke > 0.5f) {
          // Subtracting the shape shrunk by the line width leaves a band just inside the edge.
          // With line = 2, a point 1 inside gives 1 - 0 = 1, and a point 3 inside gives 1 - 1 = 0.
          const float ring = inside - coverage(dd + it.line);
          const float ty = std::clamp(sly / sh, 0.0f, 1.0f);
          V4 sc;
          // Metal runs from s0 at the top to s1 at 0.55 of the height and back to s0 at the
          // bottom. Both branches give s1 at 0.55, so no seam shows.
          if (it.metal <= 0.5f)
            sc = {it.s0[0], it.s0[1], it.s0[2], it.s0[3]};
          else if (ty < 0.55f)
            sc = mix(it.s0, it.s1, ty / 0.55f);
          else
            sc = mix(it.s1, it.s0, (ty - 0.55f) / 0.45f);
          // The stroke goes over the fill, or over transparent black when there is no fill.
          const float a = sc.a * ring;
          src = {sc.r * a + src.r * (1 - a), sc.g * a + src.g * (1 - a), sc.b * a + src.b * (1 - a),
                 a + src.a * (1 - a)};
        }
      }
      // Opacity comes after fill and stroke are joined, so a faded item does not show its fill
      // through an opaque stroke.
      const float o = it.opacity;
      src = {src.r * o, src.g * o, src.b * o, src.a * o};
      float* p = row + size_t(gx) * 4;
      const float k = 1 - src.a;
      p[0] = src.r + p[0] * k;
      p[1] = src.g + p[1] * k;
      p[2] = src.b + p[2] * k;
      p[3] = src.a + p[3] * k;
    }
  }
}

// The comparison is false for NaN, which therefore gives 0. Adding 0.5 before the cut rounds to
// nearest: 0.5 becomes 128.
inline uint8_t toByte(float v) { return uint8_t((v > 0.0f ? std::min(v, 1.0f) : 0.0f) * 255.0f + 0.5f); }

// Band RGBA floats to BGRA bytes, rounded as toByte does (a NaN becomes 0).
void storeRow(const float* in, uint8_t* out, int width) {
  int x = 0;
#if defined(__SSE2__)
  const __m128 lo = _mm_setzero_ps(), hi = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
  auto bytes = [&](const float* f) {
    __m128 v = _mm_loadu_ps(f);
    // The operand order matters: _mm_max_ps returns its second operand when one is NaN, so NaN
    // becomes 0 as in toByte.
    v = _mm_min_ps(_mm_max_ps(v, lo), hi);
    v = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2)), scale), half);
    return _mm_cvttps_epi32(v);
  };
  for (; x + 4 <= width; x += 4) {
    // Both packs saturate, but the values are already within 0 to 255, so nothing is lost in the
    // narrowing.
    const __m128i a = _mm_packs_epi32(bytes(in + x * 4), bytes(in + x * 4 + 4));
    const __m128i b = _mm_packs_epi32(bytes(in + x * 4 + 8), bytes(in + x * 4 + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_packus_epi16(a, b));
  }
#endif
  // Takes the pixels left after the groups of four, or the whole row without SSE2. A width of 10
  // leaves two.
  for (; x < width; ++x) {
    out[x * 4 + 0] = toByte(in[x * 4 + 2]);
    out[x * 4 + 1] = toByte(in[x * 4 + 1]);
    out[x * 4 + 2] = toByte(in[x * 4 + 0]);
    out[x * 4 + 3] = toByte(in[x * 4 + 3]);
  }
}

}  // namespace

InteractionGPU& InteractionGPU::shared() {
  // Allocated once and not deleted, so it stays usable while other static objects are destroyed at
  // exit.
  static InteractionGPU* gpu = new InteractionGPU;  // for the process
  return *gpu;
}

InteractionGPU::InteractionGPU() : renderer_(std::make_unique<PictureRenderer>(WorkingSpace::srgb, 0)) {}

// Writes to the ops as well as the target: the image flag and slot are set from the texture
// pointer, whatever the caller put there. Every target row is overwritten, so its earlier content
// does not show through.
void InteractionGPU::compose(std::vector<Op>& ops, PixelBuffer& target) const {
  // Texture slots are a binding detail of a GPU; here the flag is what counts.
  for (Op& op : ops) {
    op.item.pad1 = op.texture ? 1 : 0;
    op.item.tex = op.texture ? 0 : -1;
  }
  const int width = target.width(), height = target.height();
  BandWorkers::shared().run(height, kBandRows, [&](int begin, int end) {
    // Zeros are transparent black. Each call owns its band and writes its own target rows, and the
    // ops are just read from here on, so bands need no lock. At 1000 pixels wide, 32 rows take
    // 512,000 bytes.
    std::vector<float> band(size_t(end - begin) * size_t(width) * 4, 0.0f);
    for (const Op& op : ops) drawItem(op, width, begin, end, band.data());
    for (int y = begin; y < end; ++y) storeRow(band.data() + size_t(y - begin) * size_t(width) * 4, target.row(y), width);
  });
}

// Returns the image as a BGRA texture, from the cache when its key is known. The result is null
// for an empty image or when no buffer can be made, and neither case is stored.
std::shared_ptr<const PixelBuffer> InteractionGPU::decodedTexture(const QImage& image) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
  const qint64 key = image.cacheKey();
  {
    std::lock_guard guard(lock_);
    if (auto it = decoded_.find(key); it != decoded_.end()) {
      // A hit takes the newest clock value, which moves the entry to the end of the eviction
      // order.
      it->used = ++useClock_;
      return it->texture;
    }
  }
  // Done without the lock so that a large conversion does not hold up other threads. Two threads
  // may convert the same image at once; the later one replaces the entry. On a little-endian
  // machine this format lies in memory as B, G, R, A.
  const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  PixelBufferRef buffer = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
  if (!buffer) return nullptr;
  // Copied row by row, since the two buffers may pad their rows differently.
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(buffer->row(y), premultiplied.constScanLine(y), size_t(image.width()) * 4);
  std::shared_ptr<const PixelBuffer> texture = buffer;
  const int64_t bytes = int64_t(image.width()) * image.height() * 4;
  std::lock_guard guard(lock_);
  // Another thread may have stored this key during the conversion. Its bytes come off first, or
  // the replaced entry would be counted twice.
  if (auto old = decoded_.find(key); old != decoded_.end())
    decodedBytes_ -= int64_t(old->image.width()) * old->image.height() * 4;
  decoded_.insert(key, Decoded{image, texture, ++useClock_});
  decodedBytes_ += bytes;
  // Trimming well below the limit spares the next inserts another sort. The new entry has the
  // highest clock value and goes last, but it can go too: a 5000 by 4000 image counts 80,000,000
  // bytes and empties the cache, while the returned pointer stays valid.
  if (decodedBytes_ > kDecodedLimit) {
    std::vector<std::pair<uint64_t, qint64>> byUse;
    // Collected apart because the loop below erases from the hash. Pairs sort by clock value
    // first, and those values are unique as the clock rises under the lock.
    for (auto it = decoded_.begin(); it != decoded_.end(); ++it) byUse.emplace_back(it->used, it.key());
    std::sort(byUse.begin(), byUse.end());
    for (const auto& [used, k] : byUse) {
      if (decodedBytes_ <= kDecodedTrim) break;
      auto it = decoded_.find(k);
      // The size must be read before the erase, which ends the iterator's life.
      decodedBytes_ -= int64_t(it->image.width()) * it->image.height() * 4;
      decoded_.erase(it);
    }
  }
  return texture;
}

// Renders a picture once per key. The key alone decides a hit, so the caller must change it when
// the picture changes. An extent that is not finite or is under 1 on a side gives null.
std::shared_ptr<const PixelBuffer> InteractionGPU::pictureTexture(const Picture& picture, const QString& key) {
  {
    std::lock_guard guard(lock_);
    if (auto it = pictures_.constFind(key); it != pictures_.constEnd()) return *it;
  }
  const RectF e = picture.extent();
  if (!e.isFinite() || e.width() < 1 || e.height() < 1) return nullptr;
  // Shrinks but does not enlarge: 2048 by 512 gets s = 0.5 and becomes 1024 by 256, while 200 by
  // 100 keeps its size.
  const double s = std::min(1024.0 / std::max(e.width(), e.height()), 1.0);
  // The shift follows the scaling, so the origin is scaled as well: with x = 100 and s = 0.5 the
  // left edge lies at 50 and moves back by 50.
  const Picture scaled = picture.transformed(AffineTransform::scale(s, s)).translated(-e.x() * s, -e.y() * s);
  // A thin picture keeps at least one pixel: 4096 by 1 scales to a height of 0.25, which would
  // round to 0.
  const int w = std::max(1, int(std::round(e.width() * s))), h = std::max(1, int(std::round(e.height() * s)));
  PixelBufferRef buffer = renderer_->renderBuffer(scaled, RectF(0, 0, double(w), double(h)));
  if (!buffer) return nullptr;
  std::shared_ptr<const PixelBuffer> texture = buffer;
  std::lock_guard guard(lock_);
  // Age here means insertion, as a hit does not move its key. With 300 keys held, 100 go and the
  // new one follows.
  if (pictureOrder_.size() >= kPictureKeys) {
    for (int i = 0; i < kPictureDrop; ++i) pictures_.remove(pictureOrder_.takeFirst());
  }
  pictures_.insert(key, texture);
  pictureOrder_ << key;
  return texture;
}

int64_t InteractionGPU::decodedBytes() const {
  std::lock_guard guard(lock_);
  return decodedBytes_;
}
int InteractionGPU::decodedCount() const {
  std::lock_guard guard(lock_);
  return int(decoded_.size());
}
int InteractionGPU::pictureCount() const {
  std::lock_guard guard(lock_);
  return int(pictures_.size());
}
// Each hash is emptied together with its byte count or order list, as eviction relies on them
// agreeing. Textures already handed out live on with their holders.
void InteractionGPU::clearCaches() {
  std::lock_guard guard(lock_);
  decoded_.clear();
  decodedBytes_ = 0;
  pictures_.clear();
  pictureOrder_.clear();
}

}  // namespace pellavo::interaction
