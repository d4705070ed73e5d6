#pragma once
// Moving pixels between picture buffers and GL textures, on the GL thread:
// uploads go through a pixel-buffer object into textures cached by the
// buffer's serial, plane and format (a pooled buffer gets a new serial on
// every checkout, so a cached texture is never a stale picture); read-backs
// go through a pixel-buffer object too.

#include "platform/gpu/GlProgram.h"
#include "platform/picture/PixelBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pellavo::gl {

class UploadCache {
 public:
  // Evaluations an unused texture survives. Cameras bring a new buffer every
  // frame, so their old textures go soon and are reused for the new ones;
  // a still picture drawn every frame stays.
  static constexpr uint64_t kKeepFrames = 8;

  ~UploadCache();
  // A texture of the plane: BGRA as RGBA8 (channels in their usual order),
  // 4:2:0 luma as R8 and chroma as RG8 at half size, rounded up. Null when
  // the upload failed.
  std::shared_ptr<Texture> plane(const PixelBuffer& buffer, int plane);
  // Ages the entries and drops those unused for kKeepFrames calls.
  void endFrame();
  size_t size() const { return entries_.size(); }

 private:
  struct Key {
    uint64_t serial;
    int plane;
    PixelFormat format;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()(k.serial) ^ (static_cast<size_t>(k.plane) << 1) ^
             (static_cast<size_t>(k.format) << 3);
    }
  };
  struct Entry {
    std::shared_ptr<Texture> texture;
    uint64_t lastUse = 0;
  };
  std::unordered_map<Key, Entry, KeyHash> entries_;
  TexturePool textures_;
  uint64_t frame_ = 0;
  GLuint pbo_ = 0;
};

// The CPU evaluator's fixed-point 4:2:0 decoding constants for the buffer's
// matrix and range: yOffset, yMul, bu, rv, gu, gv.
std::array<int, 6> nv12DecodeConstants(const PixelBuffer& buffer);

// The texture's pixels as BGRA bytes, rows top-down (the texture's last row
// first: textures run up the plane). False when the read failed.
bool readBack(Texture& texture, std::vector<uint8_t>& out);
// The same without the flip: rows in the texture's own order.
bool readBackRows(Texture& texture, std::vector<uint8_t>& out);

}  // namespace pellavo::gl
