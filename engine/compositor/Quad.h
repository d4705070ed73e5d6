#pragma once
// The frame engine's quad plan: a short list of rectangles that the quad
// renderer draws straight from picture buffers, resident textures or constant
// colours, without evaluating a picture graph. The scene renderer fills a plan
// when its owner can draw one; the frame engine draws it.

#include "platform/picture/Geometry.h"
#include "platform/picture/PixelBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

// Pixels the quad renderer keeps resident and samples directly: a BGRA buffer
// (premultiplied, first row at the top) that nobody writes to again. On the
// CPU backend the buffer itself is sampled; a GPU backend uploads it once per
// id. Ids are never reused within a process, so a backend may key on them.
class QuadTexture {
 public:
  // None for a null buffer or a format other than BGRA.
  static std::shared_ptr<const QuadTexture> make(PixelBufferRef pixels) {
    if (!pixels || pixels->format() != PixelFormat::bgra) return nullptr;
    return std::shared_ptr<const QuadTexture>(new QuadTexture(std::move(pixels)));
  }
  const PixelBufferRef& pixels() const { return pixels_; }
  int width() const { return pixels_->width(); }
  int height() const { return pixels_->height(); }
  uint64_t id() const { return id_; }

 private:
  explicit QuadTexture(PixelBufferRef pixels) : pixels_(std::move(pixels)), id_(nextId()) {}
  static uint64_t nextId() {
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  PixelBufferRef pixels_;
  uint64_t id_;
};
using QuadTextureRef = std::shared_ptr<const QuadTexture>;

// The three things a quad can sample (Quad::Solid, Quad::Resident, Quad::Buffer).
struct QuadSolid {
  std::array<float, 4> color{};  // premultiplied sRGB
  bool operator==(const QuadSolid&) const = default;
};
struct QuadResident {
  QuadTextureRef texture;
  bool operator==(const QuadResident& o) const { return texture == o.texture; }
};
struct QuadBuffer {
  PixelBufferRef buffer;
  bool operator==(const QuadBuffer& o) const { return buffer == o.buffer; }
};

struct Quad {
  using Solid = QuadSolid;
  using Resident = QuadResident;
  using Buffer = QuadBuffer;
  using Source = std::variant<Solid, Resident, Buffer>;

  Source source;
  AffineTransform place;           // source pixel space (origin bottom left) to frame pixels
  double width = 0, height = 0;    // the source's size in pixels (0 × 0 for a solid)
  RectF clip;                      // frame pixels; nothing is drawn outside
  std::optional<RectF> mask;       // rounded-corner mask; none without corners and border
  double radius = 0;
  double border = 0;               // width in frame pixels; 0 = none
  std::array<float, 4> borderColor{0, 0, 0, 0};  // premultiplied
  float opacity = 1;
  AffineTransform motion;          // applied after `place`

  bool operator==(const Quad&) const = default;
};

struct QuadPlan {
  std::vector<Quad> quads;
  bool operator==(const QuadPlan&) const = default;
};

}  // namespace pellavo
