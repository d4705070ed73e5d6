#pragma once
// The compositor of interaction node views. Each item is one 192-byte record
// (a shape the compositor draws itself, or a textured image) blended over the
// target with premultiplied alpha in list order. It runs on the CPU in
// 32-row bands on the band workers, each item only over its `bounds`, which
// gives the same pixels as walking every item for every pixel.
//
// Textures are premultiplied BGRA pixel buffers: decoded images (QImage) are
// kept by their cache key within 64 MiB (trimmed to 48 MiB, least recently
// used first); pictures are rendered at most 1024 px per side and kept by a
// caller's key, 300 at most (the oldest 100 go together).

#include "platform/picture/Picture.h"
#include "platform/picture/PixelBuffer.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {
class PictureRenderer;
}  // namespace pellavo

namespace pellavo::interaction {

struct alignas(16) InteractionItem192 {
  float rect[4] = {0, 0, 0, 0};    // x, y, w, h of the node's own box
  float bounds[4] = {0, 0, 0, 0};  // minX, minY, maxX, maxY the item may touch
  float shape[4] = {0, 0, 0, 0};   // rounded rectangle inside rect: x, y, w, h
  float uv[4] = {0, 0, 1, 1};      // texture coordinates at rect's top-left and bottom-right
  float c0[4] = {0, 0, 0, 0};      // fill gradient start, straight RGBA 0…1
  float c1[4] = {0, 0, 0, 0};
  float s0[4] = {0, 0, 0, 0};      // stroke (metal: top and bottom colour)
  float s1[4] = {0, 0, 0, 0};      // metal: colour at 55 % of the height
  float target[2] = {0, 0};
  float center[2] = {0, 0};
  float radius = 0;
  float line = 0;
  float opacity = 1;
  float angle = 0;  // radians, clockwise on screen
  float horiz = 0;
  float hasFill = 0;
  float hasStroke = 0;
  float metal = 0;
  float mask = 0;
  float tex = -1;
  float pad1 = 0;  // image flag
  float pad2 = 0;
};
static_assert(sizeof(InteractionItem192) == 192);

class InteractionGPU {
 public:
  using Item = InteractionItem192;
  // A texture; null for a shape.
  struct Op {
    Item item;
    std::shared_ptr<const PixelBuffer> texture;
  };

  static constexpr int64_t kDecodedLimit = 67108864;
  static constexpr int64_t kDecodedTrim = 50331648;
  static constexpr int kPictureKeys = 300;
  static constexpr int kPictureDrop = 100;
  static constexpr int kBandRows = 32;

  // Process-wide: a cache of decoded and rendered textures shared by every interaction's drawing, within one memory cap.
  static InteractionGPU& shared();

  // Draws the ops in order into `target` (BGRA), from transparent.
  void compose(std::vector<Op>& ops, PixelBuffer& target) const;

  std::shared_ptr<const PixelBuffer> decodedTexture(const QImage& image);
  std::shared_ptr<const PixelBuffer> pictureTexture(const Picture& picture, const QString& key);

  int64_t decodedBytes() const;
  int decodedCount() const;
  int pictureCount() const;
  void clearCaches();

 private:
  InteractionGPU();
  struct Decoded {
    QImage image;
    std::shared_ptr<const PixelBuffer> texture;
    uint64_t used = 0;
  };
  mutable std::mutex lock_;
  QHash<qint64, Decoded> decoded_;
  int64_t decodedBytes_ = 0;
  uint64_t useClock_ = 0;
  QHash<QString, std::shared_ptr<const PixelBuffer>> pictures_;
  QStringList pictureOrder_;
  std::unique_ptr<PictureRenderer> renderer_;
};

}  // namespace pellavo::interaction
