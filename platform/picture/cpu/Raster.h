#pragma once
// Pixel memory of the CPU evaluator. Rasters cover whole-pixel rectangles of
// the picture plane; rows run top-down in memory (the first row holds the
// highest y), as in pixel buffers.

#include "platform/picture/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pellavo::cpu {

// bgra8: premultiplied 8-bit B, G, R, A (the sRGB working space).
// rgbaF: premultiplied float R, G, B, A (the linear working space).
enum class RasterFormat : uint8_t { bgra8, rgbaF };
inline int bytesPerPixel(RasterFormat f) { return f == RasterFormat::bgra8 ? 4 : 16; }

// Pixels [x0, x1) × [y0, y1) of the y-up plane.
struct IRect {
  static constexpr int kLimit = 1 << 28;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  int width() const { return x1 > x0 ? x1 - x0 : 0; }
  int height() const { return y1 > y0 ? y1 - y0 : 0; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int64_t area() const { return static_cast<int64_t>(width()) * height(); }
  IRect intersected(const IRect& o) const {
    IRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.empty() ? IRect{} : r;
  }
  IRect united(const IRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  IRect outset(int d) const { return empty() ? IRect{} : IRect{x0 - d, y0 - d, x1 + d, y1 + d}; }
  IRect offset(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
  bool contains(const IRect& o) const {
    return o.empty() || (o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1);
  }
  bool operator==(const IRect&) const = default;

  // The pixels a rectangle touches (clamped to ±kLimit for infinite extents).
  static IRect outward(const RectF& r);
  // The pixels whose centres lie inside the rectangle.
  static IRect centres(const RectF& r);
  RectF toRect() const { return RectF(x0, y0, width(), height()); }
};

inline int clampCoordinate(double v) {
  if (!(v > -IRect::kLimit)) return -IRect::kLimit;
  if (!(v < IRect::kLimit)) return IRect::kLimit;
  return static_cast<int>(v);
}

inline IRect IRect::outward(const RectF& r) {
  if (r.isEmpty()) return {};
  IRect o{clampCoordinate(std::floor(r.minX())), clampCoordinate(std::floor(r.minY())),
          clampCoordinate(std::ceil(r.maxX())), clampCoordinate(std::ceil(r.maxY()))};
  return o.empty() ? IRect{} : o;
}

inline IRect IRect::centres(const RectF& r) {
  if (r.isEmpty()) return {};
  IRect o{clampCoordinate(std::ceil(r.minX() - 0.5)), clampCoordinate(std::ceil(r.minY() - 0.5)),
          clampCoordinate(std::ceil(r.maxX() - 0.5)), clampCoordinate(std::ceil(r.maxY() - 0.5))};
  return o.empty() ? IRect{} : o;
}

// A window onto pixel memory covering `rect`.
struct RasterView {
  uint8_t* data = nullptr;  // the pixel (rect.x0, rect.y1 - 1)
  ptrdiff_t stride = 0;
  IRect rect;
  RasterFormat format = RasterFormat::bgra8;
  bool opaque = false;  // every alpha is 1
  bool grey = false;    // every pixel's B, G and R are equal

  int bpp() const { return bytesPerPixel(format); }
  uint8_t* at(int x, int y) const {
    return data + static_cast<ptrdiff_t>(rect.y1 - 1 - y) * stride + static_cast<ptrdiff_t>(x - rect.x0) * bpp();
  }
  // The row holding y, starting at rect.x0.
  uint8_t* rowAt(int y) const { return data + static_cast<ptrdiff_t>(rect.y1 - 1 - y) * stride; }
  // A smaller window; `r` must lie inside rect.
  RasterView sub(const IRect& r) const {
    RasterView v = *this;
    v.rect = r;
    v.data = r.empty() ? data : at(r.x0, r.y1 - 1);
    return v;
  }
  // The same memory seen at another place of the plane.
  RasterView shifted(int dx, int dy) const {
    RasterView v = *this;
    v.rect = rect.offset(dx, dy);
    return v;
  }
};

// Owned, 64-byte aligned memory with a view.
class Raster {
 public:
  static std::shared_ptr<Raster> make(const IRect& rect, RasterFormat format);
  ~Raster();
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  const RasterView& view() const { return view_; }
  RasterView& view() { return view_; }

 private:
  Raster() = default;
  void* memory_ = nullptr;
  size_t capacity_ = 0;
  RasterView view_;
};

// Per-thread scratch rasters reused between bands. A Scratch holds its memory
// until it goes out of scope; nested scratches get separate memory.
class Scratch {
 public:
  Scratch(const IRect& rect, RasterFormat format);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const RasterView& view() const { return view_; }

 private:
  RasterView view_;
};

// Per-thread scratch bytes (coverage masks), with the same nesting rule.
class ScratchBytes {
 public:
  explicit ScratchBytes(size_t count);
  ~ScratchBytes();
  ScratchBytes(const ScratchBytes&) = delete;
  ScratchBytes& operator=(const ScratchBytes&) = delete;
  uint8_t* data() const { return data_; }

 private:
  uint8_t* data_;
};

}  // namespace pellavo::cpu
