#pragma once
// GLSL programs compiled at run time on the GL thread, and the small GL
// objects the passes share. Everything here must be called on the GL thread
// of a GlDevice (inside GlDevice::run).

#include "platform/gpu/Gl.h"
#include "support/Result.h"

#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pellavo::gl {

// The vertex stage every pass uses: a rectangle `uRect` (x0, y0, x1, y1 in
// clip coordinates) drawn as a four-vertex strip, no attributes.
extern const char* const kRectVertexShader;

// Compiles and links; a failure carries the compiler's or linker's messages
// (with their line numbers) in its detail.
Result<GLuint> compileProgram(const char* vertexSource, const char* fragmentSource);

// Programs by name, compiled once per context; a failed compile is kept too,
// so that it is neither retried every frame nor logged twice.
class ProgramCache {
 public:
  ~ProgramCache();
  // 0 when the program does not compile.
  GLuint get(const std::string& name, const char* fragmentSource, const char* vertexSource = kRectVertexShader);
  // The compiler's or linker's messages for a program that failed; empty otherwise.
  QString messages(const std::string& name) const;

 private:
  std::unordered_map<std::string, GLuint> programs_;
  std::unordered_map<std::string, QString> messages_;
};

// A texture name, deleted with its owner.
class Texture {
 public:
  Texture() = default;
  Texture(int width, int height, GLenum internalFormat);
  ~Texture();
  Texture(Texture&& o) noexcept { *this = std::move(o); }
  Texture& operator=(Texture&& o) noexcept;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  GLuint id() const { return id_; }
  int width() const { return width_; }
  int height() const { return height_; }
  GLenum format() const { return format_; }
  explicit operator bool() const { return id_ != 0; }
  // A framebuffer over the texture, made on first use and kept with it.
  GLuint framebuffer();

 private:
  GLuint id_ = 0;
  GLuint fbo_ = 0;
  int width_ = 0, height_ = 0;
  GLenum format_ = 0;
};

// Textures reused between evaluations: a software rasteriser spends more on
// making a full-HD texture than on drawing into it. A texture is free again
// once nobody but the pool holds it.
class TexturePool {
 public:
  static constexpr uint64_t kKeepFrames = 30;
  std::shared_ptr<Texture> take(int width, int height, GLenum format);
  // Drops textures not taken during the last kKeepFrames calls.
  void endFrame();

 private:
  struct Entry {
    std::shared_ptr<Texture> texture;
    uint64_t lastUse = 0;
  };
  std::vector<Entry> entries_;
  uint64_t frame_ = 0;
};

// The texture's framebuffer bound for drawing with the viewport set to the
// whole texture; unbound at the end of the scope.
class RenderTarget {
 public:
  explicit RenderTarget(Texture& texture);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;
  bool complete() const { return complete_; }
  GLuint framebuffer() const { return fbo_; }

 private:
  GLuint fbo_ = 0;
  bool complete_ = false;
};

// Draws `uRect` = (x0, y0, x1, y1) of the current target, in its pixels.
void drawPixelRect(GLuint program, double x0, double y0, double x1, double y1, int targetWidth, int targetHeight);
inline void drawWhole(GLuint program) { drawPixelRect(program, -1, -1, -1, -1, 0, 0); }

}  // namespace pellavo::gl
