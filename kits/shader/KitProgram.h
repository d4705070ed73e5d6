#pragma once
// A kit shader program as every kit kind meets it: effects, lenses,
// transitions, backgrounds and the moments' effects. The kinds differ in
// their entry function, the inputs they take and what they read from the
// source; compiling and drawing is the same for all of them:
// - the author's text is checked (by the kind), translated, wrapped in the
//   kind's preamble and entry, and compiled on the kit GL device within
//   kCompileTimeout, giving either nothing or the failure sentences the kit
//   tools report (lines beginning "- ");
// - compiled shaders are kept in a process-wide cache by digest, emptied
//   whole at its limit, its lock held only for a lookup or an insert;
// - a draw runs on the device: the caller's pictures, drawn on the caller's
//   thread into pixel buffers, are uploaded, the uniforms set, the program
//   drawn into a target of the draw's size and read back.
// Every kind's programs share one program cache, upload cache and target
// pool per GL context, so a replaced device simply compiles again.

#include "platform/gpu/Gl.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Picture.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pellavo {

class GlDevice;
class PictureRenderer;
namespace gl {
class Texture;
}

class KitProgram {
 public:
  // Compiles take 140–200 ms on a software rasteriser; a busy machine gets room.
  static constexpr std::chrono::milliseconds kCompileTimeout{20000};

  // The lines as failure text: each begins "- ".
  static QString dashed(const QStringList& lines);

  // The author's source in GLSL, or the translator's problems as failure text.
  struct Translation {
    QString glsl;
    QString failure;  // empty when it translated
  };
  static Translation translate(const QString& source);

  // The translated text after the kind's preamble, numbered from line 1 as
  // the author wrote it; what the kind then adds counts from line 9000, which
  // the compiler's messages name as the kind's entry sentence.
  static QString authorText(const QString& preamble, const QString& translated);

  // Mesa's "0:LINE(COL): error: MESSAGE" lines as the author's problems (the
  // first six, repeats removed); lines from 9000 on give `entrySentence`.
  static QString compilerErrors(const QString& log, const QString& entrySentence);

  // The failures that are not the author's.
  static QString noDeviceSentence();
  static QString lateSentence();

  // Compiles the fragment (with the rectangle vertex stage) under `name` on
  // the kit device: empty text when it compiled, else the failure text, the
  // compiler's messages given as the author's lines or `entrySentence`.
  static QString build(const std::string& name, const std::string& fragment, const QString& entrySentence);

  // Compiled shaders of one kind by key; a cached failure is a null entry.
  template <typename T>
  class Cache {
   public:
    explicit Cache(int limit) : limit_(limit) {}
    // The entry when the key is cached (null for a cached failure).
    std::optional<std::shared_ptr<const T>> find(const QString& key) const {
      std::lock_guard guard(lock_);
      if (auto it = entries_.constFind(key); it != entries_.constEnd()) return *it;
      return std::nullopt;
    }
    // At the limit the cache is emptied whole before the insert.
    void insert(const QString& key, std::shared_ptr<const T> value) {
      std::lock_guard guard(lock_);
      if (entries_.size() >= limit_) entries_.clear();
      entries_.insert(key, std::move(value));
    }
    bool contains(const QString& key) const {
      std::lock_guard guard(lock_);
      return entries_.contains(key);
    }
    void remove(const QString& key) {
      std::lock_guard guard(lock_);
      entries_.remove(key);
    }
    int size() const {
      std::lock_guard guard(lock_);
      return static_cast<int>(entries_.size());
    }

   private:
    mutable std::mutex lock_;
    QHash<QString, std::shared_ptr<const T>> entries_;
    int limit_;
  };

  // One draw of a program, only inside a job on a GL device. Textures go to
  // units in the order they are bound; the units' samplers are reset when the
  // draw is done, since the device may be the studio's.
  class Draw {
   public:
    // The program compiled once per context; false below when it does not compile.
    Draw(const std::string& name, const char* fragment);
    ~Draw();
    Draw(const Draw&) = delete;
    Draw& operator=(const Draw&) = delete;
    explicit operator bool() const { return program_ != 0; }
    GLuint program() const { return program_; }

    // The buffer uploaded, linearly filtered, to the next unit, which the
    // sampler uniforms then read; false when the upload failed.
    bool bind(std::initializer_list<const char*> uniforms, const PixelBuffer& buffer);
    // A texture of the caller's, linearly filtered, to the next unit.
    void bindTexture(const char* uniform, GLuint texture);
    // RGBA float texels from memory as a texels × 1 texture, read unfiltered;
    // missing values are 0.
    void bindTexels(const char* uniform, const std::vector<float>& values, int texels);

    void set(const char* uniform, float x);
    void set(const char* uniform, float x, float y);
    void set(const char* uniform, float x, float y, float z);
    void set(const char* uniform, const std::array<float, 4>& v);
    // The KitSet values (v[0] … v[15]).
    void setSettings(const float* sixteen);
    void setSettings(const std::array<std::array<float, 4>, 4>& vectors);
    // The text a KitSet reads: the glyph atlas and its soft copy, the layout
    // strip (four floats a character) and its two vectors.
    bool bindText(const PixelBuffer& glyphs, const PixelBuffer& soft, const std::vector<float>& layout,
                  const std::array<float, 4>& info, const std::array<float, 4>& more);
    // The tracking points of a KitMore-shaped struct (eyes, mouth, face,
    // palms, tips, hands as six vectors) under `prefix` ("kitMore", …).
    void setTracking(const char* prefix, const std::array<float, 4>* six);

    // Draws over the whole target; false when it cannot be drawn into.
    bool drawInto(gl::Texture& target);
    // Draws into a pooled target of the size and reads it back into `output`
    // (rows top-down), which is then marked opaque or not; ends the frame of
    // the pools.
    bool finish(int width, int height, PixelBuffer& output, bool opaque = true);

    // A pooled target of the context.
    static std::shared_ptr<gl::Texture> target(int width, int height);
    // The target's pixels into `output`, rows top-down.
    static bool readInto(gl::Texture& target, PixelBuffer& output, bool opaque);
    // Lets the context's upload and target pools forget what went unused.
    static void endFrame();
    // The context's program cache (the kinds compile several programs at once).
    static GLuint program(const std::string& name, const char* fragment, QString* messages);

   private:
    void release();
    GLuint program_ = 0;
    int unit_ = 0;
    std::vector<std::shared_ptr<gl::Texture>> held_;
    std::vector<std::unique_ptr<gl::Texture>> own_;
  };

  // Runs `bindings` and the draw of the program on the device, into a
  // width × height target read back into `output`; false when the job did not
  // run in time or nothing came out. What the job captures outlives a caller
  // that gave up waiting.
  static bool run(GlDevice& device, std::string name, std::string fragment, int width, int height,
                  const PixelBufferRef& output, std::function<bool(Draw&)> bindings);

  // How long a draw of the named programs may wait on the device. A software
  // rasteriser builds a program's machine code at its first draw, not at the
  // compile: on a busy machine that draw alone can pass the queue's usual
  // wait, and a device given up for it would take every later kit draw with
  // it. Until each program has drawn once, the draw gets the compile's wait.
  static std::chrono::milliseconds drawTimeout(const std::vector<std::string>& names);
  // Called after a draw of these programs came back in time.
  static void drawnOnce(const std::vector<std::string>& names);
};

// Milliseconds of one 1080p frame above which a kit check refuses the item.
inline constexpr double kKitRefusedFrameMs = 120;
// A frame's cost as the checks judge it, `first` being one measured series:
// a series over the refusal limit is measured `again` and the better of the
// two counts. A machine busy with other work, not the item, can slow one
// series down; a truly slow item stays over.
double kitConfirmedCost(double first, const std::function<double()>& again);

// A BGRA buffer of that size from a shared pool (a dozen sizes at most), or a
// fresh one while every pooled one is still out.
PixelBufferRef kitPooledBuffer(int width, int height);
// The picture's pixels over the rectangle, rows top-down: its own buffer when
// that is already exactly the rectangle, else drawn into a pooled buffer.
PixelBufferRef kitDrawnPixels(const Picture& picture, const RectF& rect, int width, int height,
                              const PictureRenderer& renderer);

// The picture's pixels over its own extent: its own buffer when that is BGRA;
// none when the extent is empty or endless.
PixelBufferRef kitWholePixels(const Picture& picture, const PictureRenderer& renderer);

// The caller's side of a draw: the pictures a program reads, drawn on the
// caller's thread into pixel buffers for the device to upload.
class KitPixels {
 public:
  // `frame` is the rectangle of the draw, `width` × `height` its pixels.
  KitPixels(const PictureRenderer& renderer, const RectF& frame, int width, int height);
  // The picture over the frame; a picture handed in again is drawn once.
  PixelBufferRef framed(const Picture& picture);
  // The picture over its own extent; none when that is empty or endless.
  PixelBufferRef whole(const Picture& picture) const;

 private:
  const PictureRenderer& renderer_;
  RectF frame_;
  int width_, height_;
  std::map<uint64_t, PixelBufferRef> drawn_;
};

}  // namespace pellavo
