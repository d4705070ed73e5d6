/*
 * Turns shader sources into linked GL programs and manages the textures and framebuffers those
 * programs draw into. A program comes from the cache by name, is compiled on its first request and
 * is kept until the cache is destroyed. To draw, a texture is taken from the pool, bound through a
 * scoped render target, and filled by a four-vertex strip whose corners arrive as a uniform. The
 * pool counts frames to decide when idle textures go. GL's current bindings are shared state
 * throughout, so the order of calls matters.
 */
#include "platform/gpu/GlProgram.h"

#include "support/Localized.h"
#include "support/LogLine.h"

#include <vector>

namespace pellavo::gl {

// Bit 0 of the vertex number picks x and bit 1 picks y: 0 to 3 give (x0, y0), (x1, y0), (x0, y1),
// (x1, y1), the order a triangle strip needs to cover the rectangle.
const char* const kRectVertexShader = R"(#version 430 core
uniform vec4 uRect;
void main() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? uRect.z : uRect.x, (gl_VertexID & 2) != 0 ? uRect.w : uRect.y);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

namespace {

QString shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // GL reports length 0 when there is no log; the one zeroed byte then still makes a valid empty
  // string.
  std::vector<char> text(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, text.data());
  return QString::fromUtf8(text.data()).trimmed();
}

QString programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, text.data());
  return QString::fromUtf8(text.data()).trimmed();
}

Failure compileFailure(const QString& detail) {
  return makeFailure(localized("Gölgelendirici derlenemedi"), QStringLiteral("shader"), detail);
}

// On success the caller owns the shader and must delete it; on failure it is already gone, its log
// read first.
Result<GLuint> compileStage(GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    const QString log = shaderLog(shader);
    glDeleteShader(shader);
    return compileFailure((stage == GL_VERTEX_SHADER ? QStringLiteral("vertex: ") : QStringLiteral("fragment: ")) +
                          log);
  }
  return shader;
}

}  // namespace

Result<GLuint> compileProgram(const char* vertexSource, const char* fragmentSource) {
  auto vertex = compileStage(GL_VERTEX_SHADER, vertexSource);
  if (!vertex) return vertex.failure();
  auto fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource);
  if (!fragment) {
    glDeleteShader(*vertex);
    return fragment.failure();
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, *vertex);
  glAttachShader(program, *fragment);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion and go with the program, so from here on the
  // program is the one object left to release.
  glDeleteShader(*vertex);
  glDeleteShader(*fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    const QString log = programLog(program);
    glDeleteProgram(program);
    return compileFailure(QStringLiteral("link: ") + log);
  }
  return program;
}

ProgramCache::~ProgramCache() {
  for (auto& [name, program] : programs_) {
    if (program) glDeleteProgram(program);
  }
}

// The name alone is the key: a later call with the same name but other sources gets the first
// program back.
GLuint ProgramCache::get(const std::string& name, const char* fragmentSource, const char* vertexSource) {
  auto it = programs_.find(name);
  if (it != programs_.end()) return it->second;
  auto program = compileProgram(vertexSource, fragmentSource);
  if (!program) {
    messages_[name] = program.failure().detail;
    logLine(QStringLiteral("[gpu] program %1 does not compile: %2")
                .arg(QString::fromStdString(name), program.failure().detail));
  }
  const GLuint id = program ? *program : 0;
  programs_.emplace(name, id);
  return id;
}

QString ProgramCache::messages(const std::string& name) const {
  auto it = messages_.find(name);
  return it == messages_.end() ? QString() : it->second;
}

Texture::Texture(int width, int height, GLenum internalFormat)
    : width_(width), height_(height), format_(internalFormat) {
  // Making a texture must not change what the active unit samples: a pass
  // that binds its inputs first and takes a fresh target after would
  // otherwise draw from its own (empty) target.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  // Storage is immutable, so another size or format takes a new Texture.
  glTexStorage2D(GL_TEXTURE_2D, 1, internalFormat, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

Texture::~Texture() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (id_) glDeleteTextures(1, &id_);
}

// Zeroing the source's names keeps its destructor from deleting what this object now owns. The
// move constructor relies on the members' zero defaults here, as there is nothing to delete yet.
Texture& Texture::operator=(Texture&& o) noexcept {
  if (this != &o) {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (id_) glDeleteTextures(1, &id_);
    id_ = o.id_;
    fbo_ = o.fbo_;
    width_ = o.width_;
    height_ = o.height_;
    format_ = o.format_;
    o.id_ = 0;
    o.fbo_ = 0;
  }
  return *this;
}

// Gives 0 for an empty texture. The first call leaves the new framebuffer bound and later ones
// bind nothing, so callers bind it themselves.
GLuint Texture::framebuffer() {
  if (!fbo_ && id_) {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id_, 0);
  }
  return fbo_;
}

// Size and format must match exactly. A reused texture still holds its old pixels.
std::shared_ptr<Texture> TexturePool::take(int width, int height, GLenum format) {
  for (Entry& e : entries_) {
    if (e.texture.use_count() == 1 && e.texture->width() == width && e.texture->height() == height &&
        e.texture->format() == format) {
      e.lastUse = frame_;
      return e.texture;
    }
  }
  auto texture = std::make_shared<Texture>(width, height, format);
  entries_.push_back({texture, frame_});
  return texture;
}

void TexturePool::endFrame() {
  ++frame_;
  // Taken at frame 10, a free texture survives frame 40 (30 > 30 is false) and goes at 41. One
  // still held elsewhere stays, whatever its age.
  std::erase_if(entries_, [&](const Entry& e) { return e.texture.use_count() == 1 && frame_ - e.lastUse > kKeepFrames; });
}

RenderTarget::RenderTarget(Texture& texture) {
  fbo_ = texture.framebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // Name 0 is the default framebuffer, which may itself report complete, hence the separate test.
  complete_ = fbo_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glViewport(0, 0, texture.width(), texture.height());
}

// Binds 0, not the previous framebuffer, so targets must not be nested; the viewport stays as set.
RenderTarget::~RenderTarget() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

// Pixels map to clip space: x0 = 480 of 1920 gives -0.5. A target size of 0 keeps the full -1 to 1
// rectangle, which drawWhole uses. The draw happens here, so the pass's other uniforms and
// textures must be set beforehand.
void drawPixelRect(GLuint program, double x0, double y0, double x1, double y1, int targetWidth, int targetHeight) {
  glUseProgram(program);
  float rect[4] = {-1, -1, 1, 1};
  if (targetWidth > 0 && targetHeight > 0) {
    rect[0] = static_cast<float>(x0 / targetWidth * 2 - 1);
    rect[1] = static_cast<float>(y0 / targetHeight * 2 - 1);
    rect[2] = static_cast<float>(x1 / targetWidth * 2 - 1);
    rect[3] = static_cast<float>(y1 / targetHeight * 2 - 1);
  }
  glUniform4fv(glGetUniformLocation(program, "uRect"), 1, rect);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace pellavo::gl
