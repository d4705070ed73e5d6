/*
 * Copies picture planes into GL textures and reads textures back into memory, both by way of
 * pixel-buffer objects. UploadCache::plane() answers from its table or fills a pooled texture, and
 * endFrame() must follow each evaluation so that unused entries age out. All of it except
 * nv12DecodeConstants() needs the GL context current.
 */
#include "platform/gpu/GlUploads.h"

#include <cmath>
#include <cstring>

namespace pellavo::gl {

UploadCache::~UploadCache() {
  if (pbo_) glDeleteBuffers(1, &pbo_);
}

std::shared_ptr<Texture> UploadCache::plane(const PixelBuffer& buffer, int index) {
  const Key key{buffer.serial(), index, buffer.format()};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUse = frame_;
    return it->second.texture;
  }
  const bool bgra = buffer.format() == PixelFormat::bgra;
  if (index < 0 || index >= buffer.planeCount()) return nullptr;
  const int height = buffer.planeHeight(index);
  // Chroma is rounded up, so a 1919-pixel row has 960 chroma texels of two bytes each.
  const int width = bgra ? buffer.width() : (index == 0 ? buffer.width() : (buffer.width() + 1) / 2);
  const int bytesPerPixel = bgra ? 4 : (index == 0 ? 1 : 2);
  const GLenum internal = bgra ? GL_RGBA8 : (index == 0 ? GL_R8 : GL_RG8);
  const GLenum format = bgra ? GL_BGRA : (index == 0 ? GL_RED : GL_RG);
  auto texture = textures_.take(width, height, internal);
  const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
  const size_t size = rowBytes * height;
  if (!pbo_) glGenBuffers(1, &pbo_);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_);
  // Passing null gives the buffer fresh storage, so an earlier upload still being read does not
  // hold up this one.
  glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
  auto* mapped = static_cast<uint8_t*>(
      glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(size),
                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
  if (!mapped) {
    // Left bound, the buffer would make later texture uploads read their pointers as offsets into
    // it.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return nullptr;
  }
  const uint8_t* source = buffer.plane(index);
  for (int y = 0; y < height; ++y) {
    // Copied row by row because the source stride can be longer than the packed row.
    std::memcpy(mapped + y * rowBytes, source + static_cast<ptrdiff_t>(y) * buffer.bytesPerRow(index), rowBytes);
  }
  glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
  // Rows are packed: with the default alignment of 4, a 5-byte luma row would be read as 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, texture->id());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, nullptr);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  entries_[key] = Entry{texture, frame_};
  return texture;
}

void UploadCache::endFrame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // An entry last used at frame 10 goes when the counter reaches 18.
    if (frame_ - it->second.lastUse >= kKeepFrames) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  textures_.endFrame();
}

std::array<int, 6> nv12DecodeConstants(const PixelBuffer& buffer) {
  // BT.709 weights, which stay in force for any matrix other than the two tested below.
  double kr = 0.2126, kb = 0.0722;
  if (buffer.tags().matrix == ColorMatrix::bt601) {
    kr = 0.299;
    kb = 0.114;
  } else if (buffer.tags().matrix == ColorMatrix::bt2020) {
    kr = 0.2627;
    kb = 0.0593;
  }
  const double kg = 1 - kr - kb;
  const bool video = buffer.format() == PixelFormat::nv12Video;
  // Video range has 219 luma and 224 chroma steps; in 16.16 fixed point 255/219 becomes 76309, and
  // full range gives 65536.
  const double ys = video ? 255.0 / 219.0 : 1.0;
  const double cs = video ? 255.0 / 224.0 : 1.0;
  auto fixed = [](double v) { return static_cast<int>(std::lround(v * 65536)); };
  return {video ? 16 : 0,
          fixed(ys),
          fixed(2 * (1 - kb) * cs),
          fixed(2 * (1 - kr) * cs),
          fixed(-2 * (1 - kb) * kb / kg * cs),
          fixed(-2 * (1 - kr) * kr / kg * cs)};
}

bool readBackRows(Texture& texture, std::vector<uint8_t>& out) {
  RenderTarget source(texture);
  if (!source.complete()) return false;
  const size_t rowBytes = static_cast<size_t>(texture.width()) * 4;
  const size_t size = rowBytes * texture.height();
  GLuint pbo = 0;
  glGenBuffers(1, &pbo);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
  glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_READ);
  // With a pack buffer bound, the null pointer means offset 0 in it.
  glReadPixels(0, 0, texture.width(), texture.height(), GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  const auto* mapped =
      static_cast<const uint8_t*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(size),
                                                   GL_MAP_READ_BIT));
  const bool ok = mapped != nullptr;
  if (ok) {
    out.resize(size);
    std::memcpy(out.data(), mapped, size);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glDeleteBuffers(1, &pbo);
  return ok;
}

bool readBack(Texture& texture, std::vector<uint8_t>& out) {
  std::vector<uint8_t> rows;
  if (!readBackRows(texture, rows)) return false;
  const size_t rowBytes = static_cast<size_t>(texture.width()) * 4;
  out.resize(rows.size());
  for (int y = 0; y < texture.height(); ++y) {
    // In a texture of three rows, row 0 lands in output row 2.
    std::memcpy(out.data() + static_cast<size_t>(texture.height() - 1 - y) * rowBytes, rows.data() + y * rowBytes,
                rowBytes);
  }
  return true;
}

}  // namespace pellavo::gl
