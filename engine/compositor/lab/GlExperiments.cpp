// The lab's experiments on the GL path: what handing work over to the GL
// thread costs per frame in different texture set-ups (`submit`), and what
// single GL objects cost in memory (the GL variants of `rpmem`). Every job is
// waited for (glFinish inside it), so measurements never overlap. GL objects
// live on the device's thread and are reached only from jobs, which hold
// their state by shared pointer: a job must never see the caller's stack.

#include "engine/compositor/lab/GlExperiments.h"

#include "platform/gpu/Gl.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlPictureEvaluator.h"
#include "platform/gpu/GlQueue.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/compositor/lab/Probes.h"
#include "support/Localized.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace pellavo::lab {

namespace {

// Long enough for a software rasteriser on a loaded machine.
constexpr std::chrono::milliseconds kJobTimeout{60000};
// A probe times up to 300 frames, and no more than three seconds of them: a
// software GL driver uploads six 1080p textures in some 50 ms, and 300 such
// frames would take a quarter of a minute to give the same mean.
constexpr int kProbeFrames = 300;
constexpr double kProbeSeconds = 3;

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Writes white into texel (0, 0); every other invocation does nothing.
const char* const kMarkTexel = R"(#version 430 core
layout(local_size_x = 1, local_size_y = 1) in;
layout(rgba8, binding = 0) writeonly uniform image2D target;
void main() {
  if (gl_GlobalInvocationID.xy == uvec2(0)) imageStore(target, ivec2(0), vec4(1.0));
}
)";

// Writes 0.5 into every channel of every texel.
const char* const kFillTexels = R"(#version 430 core
layout(local_size_x = 16, local_size_y = 16) in;
layout(rgba8, binding = 0) writeonly uniform image2D target;
void main() {
  ivec2 at = ivec2(gl_GlobalInvocationID.xy);
  if (all(lessThan(at, imageSize(target)))) imageStore(target, at, vec4(0.5));
}
)";

// Reads the red value of texel (0, 0) into element 0 of a float buffer.
const char* const kReadTexel = R"(#version 430 core
layout(local_size_x = 1) in;
layout(binding = 0) uniform sampler2D source;
layout(std430, binding = 1) buffer Values { float value[]; };
void main() { value[0] = texelFetch(source, ivec2(0), 0).r; }
)";

// Writes 1 into element g of a float buffer for every invocation g.
const char* const kFillBuffer = R"(#version 430 core
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Values { float value[]; };
void main() { value[gl_GlobalInvocationID.x] = 1.0; }
)";

// Compiles a compute program on the GL thread; 0 and the compiler's messages on failure.
GLuint computeProgram(const char* source, QString& messages) {
  const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    messages = QString::fromUtf8(log);
    glDeleteShader(shader);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, shader);
  glLinkProgram(program);
  glDeleteShader(shader);
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    messages = QString::fromUtf8(log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

GLuint makeTexture(int width, int height) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

// The buffer's pixels into the texture (BGRA bytes, rows of the buffer's stride).
void upload(GLuint texture, const PixelBuffer& buffer) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, buffer.bytesPerRow(0) / 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, buffer.width(), buffer.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                  buffer.plane(0));
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void dispatchOn(GLuint program, GLuint texture, int width, int height, int group) {
  glUseProgram(program);
  glBindImageTexture(0, texture, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
  glDispatchCompute(GLuint((width + group - 1) / group), GLuint((height + group - 1) / group), 1);
  glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
}

std::vector<PixelBufferRef> takeBuffers(int count, int width, int height) {
  std::vector<PixelBufferRef> out;
  auto pool = PixelBufferPool::create(width, height, PixelFormat::bgra, std::nullopt, count);
  for (int i = 0; pool && i < count; ++i)
    if (auto b = pool->make()) out.push_back(std::move(b));
  return out;
}

Picture redPicture(double w, double h) { return Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, w, h)); }

}  // namespace

// NVIDIA's and AMD's extensions tell it; a software rasteriser does not.
std::optional<int64_t> deviceFreeMiB(GlDevice& device) {
  auto value = std::make_shared<std::optional<int64_t>>();
  device.run([value] {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
      if (!name) continue;
      const QByteArray ext(name);
      GLint kb[4] = {};
      if (ext == "GL_NVX_gpu_memory_info") {
        glGetIntegerv(0x9049, kb);  // current available video memory, KiB
        *value = kb[0] / 1024;
        return;
      }
      if (ext == "GL_ATI_meminfo") {
        glGetIntegerv(0x87FC, kb);  // texture free memory, KiB
        *value = kb[0] / 1024;
        return;
      }
    }
  }, kJobTimeout);
  return *value;
}

namespace {

struct Programs {
  GLuint mark = 0, fill = 0, read = 0, buffer = 0;
  QString messages;
};

// Compiles the four kernels on `device`; false with the compiler's messages printed.
bool compileKernels(GlDevice& device, const std::shared_ptr<Programs>& programs, const Out& out) {
  const bool ran = device.run([programs] {
    programs->mark = computeProgram(kMarkTexel, programs->messages);
    if (programs->mark) programs->fill = computeProgram(kFillTexels, programs->messages);
    if (programs->fill) programs->read = computeProgram(kReadTexel, programs->messages);
    if (programs->read) programs->buffer = computeProgram(kFillBuffer, programs->messages);
  }, kJobTimeout);
  if (ran && programs->buffer) return true;
  out(localized("GL çekirdeği derlenmedi: %@", ran ? programs->messages : localized("GL işi bitmedi")));
  return false;
}

std::shared_ptr<GlDevice> makeDevice(const Out& out) { return labDevice(out); }

}  // namespace

std::shared_ptr<GlDevice> labDevice(const Out& out) {
  auto made = GlDevice::create();
  if (!made) {
    out(localized("GL yok: %@", made.failure().message));
    return nullptr;
  }
  return std::move(*made);
}

int glSubmit(const Out& out) {
  const auto device = makeDevice(out);
  if (!device) return 1;
  auto programs = std::make_shared<Programs>();
  if (!compileKernels(*device, programs, out)) return 1;

  // Six buffers of the picture pool, six textures holding their pixels
  // (uploaded once), and six textures of the GL device's own.
  struct Textures {
    std::vector<PixelBufferRef> buffers;
    std::vector<GLuint> owned, uploaded;
  };
  auto t = std::make_shared<Textures>();
  t->buffers = takeBuffers(6, 1920, 1080);
  if (t->buffers.size() != 6) return 1;
  if (!device->run([t] {
        for (const PixelBufferRef& b : t->buffers) {
          t->owned.push_back(makeTexture(1920, 1080));
          t->uploaded.push_back(makeTexture(1920, 1080));
          upload(t->uploaded.back(), *b);
        }
        glFinish();
      }, kJobTimeout))
    return 1;

  const GLuint mark = programs->mark;
  auto probe = [&](const QString& label, std::function<void()> frame) {
    const probes::Sample before = probes::sample();
    int frames = 0;
    for (; probes::anotherFrame(before, frames, kProbeFrames, kProbeSeconds); ++frames)
      if (!device->run(frame, kJobTimeout)) {
        out(localized("%@: GL işi bitmedi", label));
        return false;
      }
    const double after = probes::sample().cpu;
    out(localized("%@: kare başına işlemci %@ ms", label,
                  QString::asprintf("%.3f", (after - before.cpu) * 1000 / frames)));
    return true;
  };
  auto marking = [t, mark](bool owned, int count) {
    return [t, mark, owned, count] {
      for (int i = 0; i < count; ++i) dispatchOn(mark, owned ? t->owned[i] : t->uploaded[i], 1, 1, 1);
      glFinish();
    };
  };
  const bool all =
      probe(localized("boş iş"), [] { glFinish(); }) &&
      probe(localized("1 kalıcı özel doku"), marking(true, 1)) &&
      probe(localized("6 kalıcı özel doku"), marking(true, 6)) &&
      probe(localized("1 tampon dokusu (bir kez yüklenmiş)"), marking(false, 1)) &&
      probe(localized("6 tampon dokusu (bir kez yüklenmiş)"), marking(false, 6)) &&
      probe(localized("6 tampon dokusu (her karede yüklenen)"), [t, mark] {
        for (size_t i = 0; i < t->buffers.size(); ++i) {
          upload(t->uploaded[i], *t->buffers[i]);
          dispatchOn(mark, t->uploaded[i], 1, 1, 1);
        }
        glFinish();
      }) &&
      probe(localized("6 tampon dokusu (her karede yeni doku)"), [t, mark] {
        for (const PixelBufferRef& b : t->buffers) {
          GLuint texture = makeTexture(1920, 1080);
          upload(texture, *b);
          dispatchOn(mark, texture, 1, 1, 1);
          glDeleteTextures(1, &texture);
        }
        glFinish();
      });
  return all ? 0 : 1;
}

int glVariantMemory(const QString& variant, const Out& out) {
  const double baseline = probes::residentMB();
  auto change = [&] { return QString::asprintf("%+.0f", probes::residentMB() - baseline); };
  const auto device = makeDevice(out);
  if (!device) return 1;
  auto programs = std::make_shared<Programs>();
  if (!compileKernels(*device, programs, out)) return 1;
  // What the variant made, kept until the final line.
  std::vector<std::shared_ptr<void>> kept;
  auto run = [&](GlDevice& on, std::function<void()> job) {
    if (on.run(std::move(job), kJobTimeout)) return true;
    out(localized("%@: GL işi bitmedi", variant));
    return false;
  };

  if (variant == QStringLiteral("ci-tex-write") || variant == QStringLiteral("ci-tex-rt") ||
      variant == QStringLiteral("ci-blur-write")) {
    // GL draws every picture node into a texture it renders to, so the
    // write-only and the render-target texture are one path here.
    auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
    Picture red = redPicture(1920, 1080);
    if (variant == QStringLiteral("ci-blur-write")) red = red.gaussianBlurred(10).cropped(RectF(0, 0, 1920, 1080));
    if (target) GlPictureEvaluator::render(*device, red, *target, {0, 0}, WorkingSpace::srgb, kJobTimeout);
    kept.push_back(target);
  } else if (variant == QStringLiteral("ci-release") || variant == QStringLiteral("ci-release-ownq")) {
    // One picture through a queue that is then let go: the engine's queue
    // ("ci-release"), or a bare device of its own ("ci-release-ownq").
    {
      auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
      if (variant == QStringLiteral("ci-release")) {
        if (auto queue = GlQueue::create(kJobTimeout); queue && target)
          queue->renderPicture(redPicture(1920, 1080), *target, {0, 0}, WorkingSpace::srgb);
      } else if (auto own = GlDevice::create(); own && target) {
        GlPictureEvaluator::render(**own, redPicture(1920, 1080), *target, {0, 0}, WorkingSpace::srgb, kJobTimeout);
      }
    }
    pause(2);
  } else if (variant == QStringLiteral("keep-texture-image")) {
    // A composite of a buffer drawn on the GL path, the source picture kept.
    auto source = PixelBuffer::make(1280, 720, PixelFormat::bgra);
    auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
    if (!source || !target) return 1;
    auto composite = std::make_shared<Picture>(Picture::fromBuffer(source)
                                                   .transformed(AffineTransform::scale(1.5, 1.5))
                                                   .compositedOver(Picture::color({0, 0, 1, 1}).cropped(RectF(0, 0, 1920, 1080))));
    GlPictureEvaluator::render(*device, *composite, *target, {0, 0}, WorkingSpace::srgb, kJobTimeout);
    kept.push_back(composite);
    kept.push_back(target);
    out(localized("çizimden sonra %@ MB", change()));
  } else if (variant == QStringLiteral("surf-write") || variant == QStringLiteral("surf-read") ||
             variant == QStringLiteral("cv-write") || variant == QStringLiteral("priv-write")) {
    // Six 2560×1440 textures: holding a pool buffer's pixels ("surf-…"),
    // refilled from it before the kernel as a cache would ("cv-write"), or
    // the device's own ("priv-write"); the kernel writes them, or reads one
    // texel each into a small buffer ("surf-read").
    struct Surfaces {
      std::vector<PixelBufferRef> buffers;
      std::vector<GLuint> textures;
      GLuint values = 0;
    };
    auto s = std::make_shared<Surfaces>();
    s->buffers = takeBuffers(6, 2560, 1440);
    if (s->buffers.size() != 6) return 1;
    kept.push_back(s);
    const bool fromBuffers = variant != QStringLiteral("priv-write");
    const bool reads = variant == QStringLiteral("surf-read");
    const bool refill = variant == QStringLiteral("cv-write");
    const GLuint fill = programs->fill, read = programs->read;
    if (!run(*device, [s, fromBuffers, reads, refill, fill, read] {
          glGenBuffers(1, &s->values);
          glBindBuffer(GL_SHADER_STORAGE_BUFFER, s->values);
          glBufferData(GL_SHADER_STORAGE_BUFFER, 16, nullptr, GL_DYNAMIC_READ);
          for (const PixelBufferRef& b : s->buffers) {
            const GLuint texture = makeTexture(2560, 1440);
            s->textures.push_back(texture);
            if (fromBuffers) upload(texture, *b);
            if (refill) upload(texture, *b);
            if (reads) {
              glUseProgram(read);
              glActiveTexture(GL_TEXTURE0);
              glBindTexture(GL_TEXTURE_2D, texture);
              glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, s->values);
              glDispatchCompute(1, 1, 1);
              glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
            } else {
              dispatchOn(fill, texture, 2560, 1440, 16);
            }
            glFinish();
          }
        }))
      return 1;
    const auto freeMiB = deviceFreeMiB(*device);
    out(localized("6 doku (2560×1440) sonrası %@ MB, %@", change(),
                  freeMiB ? localized("cihazda boş %@ MB", QString::number(*freeMiB)) : localized("cihaz belleği okunamıyor")));
  } else if (variant == QStringLiteral("queues")) {
    const GLuint fillBuffer = programs->buffer;
    auto fillOn = [&](GlDevice& on, GLuint program) {
      auto name = std::make_shared<GLuint>(0);
      kept.push_back(name);
      return run(on, [name, program] {
        glGenBuffers(1, name.get());
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, *name);
        glBufferData(GL_SHADER_STORAGE_BUFFER, 4096, nullptr, GL_DYNAMIC_DRAW);
        glUseProgram(program);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, *name);
        glDispatchCompute(1024 / 64, 1, 1);
        glFinish();
      });
    };
    if (!fillOn(*device, fillBuffer)) return 1;
    out(localized("1. kuyruk: %@ MB", change()));
    {
      // Two further devices, each with its own thread and context, let go afterwards.
      std::vector<std::shared_ptr<GlDevice>> extra;
      for (int n = 2; n <= 3; ++n) {
        auto more = makeDevice(out);
        if (!more) return 1;
        auto own = std::make_shared<Programs>();
        if (!compileKernels(*more, own, out) || !fillOn(*more, own->buffer)) return 1;
        out(localized("%@. kuyruk: %@ MB", QString::number(n), change()));
        extra.push_back(std::move(more));
      }
    }
    pause(1);
    out(localized("2. ve 3. kuyruk bırakıldı: %@ MB", change()));
    auto small = PixelBuffer::make(64, 64, PixelFormat::bgra);
    if (!small) return 1;
    if (auto own = GlQueue::create(kJobTimeout)) {
      own->renderPicture(redPicture(64, 64), *small, {0, 0}, WorkingSpace::srgb);
      kept.push_back(own);
    }
    out(localized("kendi kuyruklu GL resim çizici: %@ MB", change()));
    GlPictureEvaluator::render(*device, redPicture(64, 64), *small, {0, 0}, WorkingSpace::srgb, kJobTimeout);
    out(localized("ortak kuyruklu GL resim çizici: %@ MB", change()));
  } else if (variant == QStringLiteral("rp-small") || variant == QStringLiteral("rp-big")) {
    // An empty pass: a render target cleared and stored.
    const int side = variant == QStringLiteral("rp-small") ? 64 : 4096;
    auto texture = std::make_shared<GLuint>(0);
    kept.push_back(texture);
    if (!run(*device, [texture, side] {
          *texture = makeTexture(side, side);
          GLuint framebuffer = 0;
          glGenFramebuffers(1, &framebuffer);
          glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
          glViewport(0, 0, side, side);
          glClearColor(0, 0, 0, 0);
          glClear(GL_COLOR_BUFFER_BIT);
          glFinish();
          glBindFramebuffer(GL_FRAMEBUFFER, 0);
          glDeleteFramebuffers(1, &framebuffer);
        }))
      return 1;
  } else {
    out(localized("kip?"));
    return 1;
  }
  pause(0.5);
  out(variant + QStringLiteral(": ") + change() + QStringLiteral(" MB"));
  return 0;
}

}  // namespace pellavo::lab
