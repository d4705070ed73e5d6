/*
 * Draws a quad plan on the GL device and copies the finished pixels into a buffer in main memory.
 * The caller's side checks the plan and packs each quad's uniforms with a reference to its pixels.
 * A job handed to the device then uploads the planes, blends the quads in plan order into a
 * half-float canvas, turns that into bytes and reads them back. The target is written only after
 * the job has finished in time and succeeded, so the CPU backend can take over after a failure.
 */
#include "engine/compositor/GlQuadRenderer.h"

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/GlUploads.h"
#include "engine/compositor/QuadRenderer.h"

#include <cstring>
#include <vector>

namespace pellavo {

namespace {

// Uniform names follow the fields of QuadRenderer::Uniforms, in their order.
const char* const kQuadShader = R"(#version 430 core
out vec4 fragColor;
uniform vec4 uQ[11];
uniform float uHeight;
uniform sampler2D uTex0;
uniform sampler2D uTex1;

// Bilinear with clamp to edge and full-precision weights: the 4:2:0 decoding
// magnifies every step of the samples (video range by 255/219, chroma by up to
// 1.86 besides), more than a sampler's 8-bit weights leave room for.
vec4 sampleExact(sampler2D t, vec2 uv) {
  ivec2 size = textureSize(t, 0);
  vec2 f = uv * vec2(size) - 0.5;
  vec2 i = floor(f);
  vec2 w = f - i;
  ivec2 lo = clamp(ivec2(i), ivec2(0), size - 1);
  ivec2 hi = clamp(ivec2(i) + 1, ivec2(0), size - 1);
  vec4 a = mix(texelFetch(t, lo, 0), texelFetch(t, ivec2(hi.x, lo.y), 0), w.x);
  vec4 b = mix(texelFetch(t, ivec2(lo.x, hi.y), 0), texelFetch(t, hi, 0), w.x);
  return mix(a, b, w.y);
}
float signedPow(float x, float e) { return sign(x) * pow(abs(x), e); }
// BT.709 video to linear light, then sRGB in extended range.
float transfer(float x) {
  float l = signedPow(x, 1.961);
  float a = abs(l);
  return a <= 0.0031308 ? 12.92 * l : sign(l) * (1.055 * pow(a, 1.0 / 2.4) - 0.055);
}

void main() {
  vec4 clip = uQ[0], inv0 = uQ[1], inv1 = uQ[2], mask = uQ[3], params = uQ[4], color = uQ[5];
  vec4 borderColor = uQ[6], flags = uQ[7], motion0 = uQ[8], motion1 = uQ[9];
  vec2 s = vec2(gl_FragCoord.x, uHeight - gl_FragCoord.y);
  vec2 p = s;
  if (flags.w > 0.5) p = vec2(motion0.x * s.x + motion0.z * s.y + motion1.x, motion0.y * s.x + motion0.w * s.y + motion1.y);
  vec2 cxy = clamp(min(p - clip.xy, clip.zw - p) + 0.5, 0.0, 1.0);
  float cover = cxy.x * cxy.y;
  if (cover <= 0.0) { fragColor = vec4(0.0); return; }
  vec4 c;
  if (params.w < 0.5) {
    c = color;
  } else {
    vec2 q = vec2(inv0.x * p.x + inv0.z * p.y + inv1.x, inv0.y * p.x + inv0.w * p.y + inv1.y);
    vec2 size = inv1.zw;
    if (!(size.x > 0.0) || !(size.y > 0.0)) { fragColor = vec4(0.0); return; }
    vec2 uv = vec2(q.x / size.x, 1.0 - q.y / size.y);  // sources keep their first row at the top
    if (params.w < 1.5) {
      c = texture(uTex0, uv);
    } else {
      vec2 t = clamp(q + 0.5, 0.0, 1.0) * clamp(size - q + 0.5, 0.0, 1.0);
      float a = min(t.x * t.y, cover) / max(cover, 1e-4);
      if (params.w < 2.5) {
        c = texture(uTex0, uv) * a;
      } else {
        float y = sampleExact(uTex0, uv).r;
        vec2 cbcr = sampleExact(uTex1, uv).rg;
        float Y, Cb, Cr;
        if (flags.x > 0.5) {
          Y = y; Cb = cbcr.x - 128.0 / 255.0; Cr = cbcr.y - 128.0 / 255.0;
        } else {
          Y = (255.0 * y - 16.0) / 219.0; Cb = (255.0 * cbcr.x - 128.0) / 224.0; Cr = (255.0 * cbcr.y - 128.0) / 224.0;
        }
        vec3 rgb = flags.y > 0.5
            ? vec3(Y + 1.402 * Cr, Y - 0.344136 * Cb - 0.714136 * Cr, Y + 1.772 * Cb)
            : vec3(Y + 1.5748 * Cr, Y - 0.187324 * Cb - 0.468124 * Cr, Y + 1.8556 * Cb);
        rgb = vec3(transfer(rgb.r), transfer(rgb.g), transfer(rgb.b));
        c = vec4(rgb * a, a);
      }
    }
  }
  if (flags.z > 0.5) {
    float r = params.x;
    vec2 d2 = abs(p - mask.xy) - (mask.zw - r);
    float d = length(max(d2, vec2(0.0))) + min(max(d2.x, d2.y), 0.0) - r;
    c *= clamp(0.5 - d, 0.0, 1.0);
    if (params.y > 0.05) {
      float k = clamp(0.5 - d, 0.0, 1.0) * clamp(0.5 + d + params.y, 0.0, 1.0);
      vec4 b = borderColor * k;
      c = b + c * (1.0 - b.a);
    }
  }
  fragColor = c * (params.z * cover);
}
)";

// The half-float canvas as bytes: a software rasteriser converts in a shader
// pass far faster than in its read-back path.
const char* const kToBytesShader = R"(#version 430 core
out vec4 fragColor;
uniform sampler2D uCanvas;
void main() { fragColor = clamp(texelFetch(uCanvas, ivec2(gl_FragCoord.xy), 0), 0.0, 1.0); }
)";

// GL objects reused from one job to the next, since compiling programs and allocating textures for
// every frame would be costly.
struct QuadState {
  gl::ProgramCache programs;
  gl::UploadCache uploads;
  gl::TexturePool canvases;
  // `edge` repeats the outermost texels beyond the border; `zero` fades into transparent black
  // there.
  GLuint edge = 0;
  GLuint zero = 0;
  // Bound to a texture unit the quad does not use, so no texture from an earlier quad stays there.
  gl::Texture blank{1, 1, GL_RGBA8};
  QuadState() {
    glGenSamplers(1, &edge);
    glGenSamplers(1, &zero);
    for (GLuint s : {edge, zero}) {
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glSamplerParameteri(edge, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(edge, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(zero, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glSamplerParameteri(zero, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {0, 0, 0, 0};
    glSamplerParameterfv(zero, GL_TEXTURE_BORDER_COLOR, border);
  }
  ~QuadState() {
    // Deleting GL objects needs their context to be current, so the state has to be destroyed
    // where it was used.
    glDeleteSamplers(1, &edge);
    glDeleteSamplers(1, &zero);
  }
};
// Only the address matters, as the key under which the state is found; the value is not read.
const char kQuadStateKey = 0;

struct Prepared {
  QuadRenderer::Uniforms u;
  PixelBufferRef pixels;  // kept alive until the job is done
};

}  // namespace

// Checks everything that can be checked without the device first, then runs one job and waits up
// to `timeout` for it.
bool GlQuadRenderer::draw(GlDevice& device, const QuadPlan& plan, PixelBuffer& target, int width, int height,
                          std::chrono::milliseconds timeout) {
  if (static_cast<int>(plan.quads.size()) > QuadRenderer::kMaxQuads) return false;
  // The target may be larger than the drawn size; only its first `height` rows and `width` columns
  // are written.
  if (target.format() != PixelFormat::bgra || width <= 0 || height <= 0 || target.width() < width ||
      target.height() < height)
    return false;
  // Shared with the job and captured by value, like the outcome: if the wait times out, a job
  // still running uses memory it co-owns and not this call's stack.
  auto quads = std::make_shared<std::vector<Prepared>>();
  for (const Quad& quad : plan.quads) {
    // One quad that cannot be expressed refuses the whole plan, because a frame with a quad left
    // out would be wrong without anyone noticing.
    const auto u = QuadRenderer::uniforms(quad, height);
    if (!u) return false;
    Prepared p{*u, nullptr};
    if (const auto* b = std::get_if<Quad::Buffer>(&quad.source)) {
      if (!b->buffer) return false;
      p.pixels = b->buffer;
    } else if (const auto* r = std::get_if<Quad::Resident>(&quad.source)) {
      // A resident source without pixels is let through and skipped in the job, while a buffer
      // source without a buffer fails the plan.
      if (r->texture) p.pixels = r->texture->pixels();
    }
    quads->push_back(std::move(p));
  }
  struct Outcome {
    bool ok = false;
    std::vector<uint8_t> pixels;
  };
  auto outcome = std::make_shared<Outcome>();
  const bool finished = device.run(
      [quads, outcome, width, height] {
        auto& s = GlDevice::threadState<QuadState>(&kQuadStateKey, [] { return std::make_shared<QuadState>(); });
        const GLuint program = s.programs.get("quads", kQuadShader);
        // This and the other early returns leave `ok` false, which the caller reads as a failed
        // draw.
        if (!program) return;
        // Half floats keep the premultiplied sums well within a level and cost a
        // software rasteriser far less to blend and read back than full floats.
        auto canvasTexture = s.canvases.take(width, height, GL_RGBA16F);
        gl::Texture& canvas = *canvasTexture;
        {
          // The block ends the use of the canvas as a target before the second pass samples it;
          // reading a texture while drawing into it is undefined in GL.
          gl::RenderTarget target(canvas);
          if (!target.complete()) return;
          glClearColor(0, 0, 0, 0);
          glClear(GL_COLOR_BUFFER_BIT);
          glEnable(GL_BLEND);
          // Sources arrive multiplied by their alpha: white at half cover is 0.5, and over 0.4 it
          // gives 0.5 + 0.4 * 0.5 = 0.7.
          glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
          glUseProgram(program);
          // GL counts fragment rows from the bottom. The shader subtracts from the height to get y
          // down: at 1080 the lowest row centre, 0.5, becomes 1079.5.
          glUniform1f(glGetUniformLocation(program, "uHeight"), static_cast<float>(height));
          glUniform1i(glGetUniformLocation(program, "uTex0"), 0);
          glUniform1i(glGetUniformLocation(program, "uTex1"), 1);
          const GLint uniforms = glGetUniformLocation(program, "uQ");
          for (const Prepared& q : *quads) {
            // 0 is a plain colour, 1 a texture without edge softening, 2 a texture whose edges the
            // shader softens, and 3 separate luma and chroma planes.
            const int kind = static_cast<int>(q.u.params[3]);
            std::shared_ptr<gl::Texture> t0, t1;
            if (kind != 0) {
              if (!q.pixels) continue;  // a resident quad without pixels draws nothing
              t0 = s.uploads.plane(*q.pixels, 0);
              if (kind == 3) t1 = s.uploads.plane(*q.pixels, 1);
              // Blending is context state that outlives the job, so it is switched off before
              // giving up.
              if (!t0 || (kind == 3 && !t1)) {
                glDisable(GL_BLEND);
                return;
              }
            }
            // Kind 1 gets no edge factor in the shader, so the transparent border has to supply
            // the fade. The other textures are faded by the shader and need their edge texels
            // unmixed with black.
            const GLuint sampler = kind == 1 ? s.zero : s.edge;
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, t0 ? t0->id() : s.blank.id());
            glBindSampler(0, sampler);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, t1 ? t1->id() : s.blank.id());
            glBindSampler(1, sampler);
            glActiveTexture(GL_TEXTURE0);
            // Uploads eleven vec4s, 44 floats, starting at `clip`, so the uniform fields must lie
            // in one unbroken run in the shader's order.
            glUniform4fv(uniforms, 11, q.u.clip.data());
            const auto& b = q.u.bounds;  // y down, as the canvas rows run
            // Cuts the quad to the canvas: bounds from -20 to 100 start at 0. A quad wholly
            // outside ends up with start at or past end and is skipped.
            const double x0 = std::max(0.0, double(b[0])), y0 = std::max(0.0, double(b[1]));
            const double x1 = std::min(double(width), double(b[2])), y1 = std::min(double(height), double(b[3]));
            if (x0 >= x1 || y0 >= y1) continue;
            gl::drawPixelRect(program, x0, y0, x1, y1, width, height);
          }
          // A bound sampler object overrides the texture's own settings for its unit, so both are
          // released before other passes use those units.
          glBindSampler(0, 0);
          glBindSampler(1, 0);
          glDisable(GL_BLEND);
        }
        const GLuint toBytes = s.programs.get("quadsToBytes", kToBytesShader);
        if (!toBytes) return;
        // The second pass clamps to 0..1, which matters because extended-range colours can leave
        // the canvas with values outside it.
        auto bytes = s.canvases.take(width, height, GL_RGBA8);
        {
          gl::RenderTarget target(*bytes);
          if (!target.complete()) return;
          glUseProgram(toBytes);
          glActiveTexture(GL_TEXTURE0);
          glBindTexture(GL_TEXTURE_2D, canvas.id());
          glUniform1i(glGetUniformLocation(toBytes, "uCanvas"), 0);
          gl::drawWhole(toBytes);
        }
        outcome->ok = gl::readBackRows(*bytes, outcome->pixels);
        s.uploads.endFrame();
        s.canvases.endFrame();
      },
      timeout);
  // `finished` is tested first: after a timeout the job may still be writing the outcome, which
  // must not be read then.
  if (!finished || !outcome->ok) return false;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  // Copied row by row, as the read-back is tightly packed (7680 bytes a row at width 1920) while
  // the target's rows may be longer.
  for (int y = 0; y < height; ++y) std::memcpy(target.row(y), outcome->pixels.data() + y * rowBytes, rowBytes);
  return true;
}

// No GL choice, no device and a failed GL draw all end in the CPU draw, so false means that the
// CPU backend could not draw the plan either.
bool GlQuadRenderer::drawChosen(const QuadPlan& plan, PixelBuffer& target, int width, int height,
                                BandWorkers& workers) {
  if (auto queue = GlQueue::chosen()) {
    if (auto device = queue->device()) {
      if (draw(*device, plan, target, width, height, queue->timeout())) return true;
    }
  }
  return QuadRenderer::draw(plan, target, width, height, workers);
}

}  // namespace pellavo
