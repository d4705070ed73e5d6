/*
 * Draws a picture graph with GL passes and hands the pixels back in the caller's buffer.
 * GlPictureEvaluator::render posts one job to the device's GL thread; there an Evaluation first
 * works from the root towards the inputs to find the region each node must cover, then draws the
 * nodes inputs first, one texture per node, and reads the root back as bytes. Programs, uploads
 * and pooled textures live in a DeviceState shared by successive jobs, and its endFrame calls must
 * follow each evaluation so that the caches age. A failing step makes the whole render return
 * false, with no partial result.
 */
#include "platform/gpu/GlPictureEvaluator.h"

#include "platform/gpu/GlPictureShaders.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlUploads.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Filters.h"
#include "platform/picture/cpu/GraphPlan.h"
#include "platform/picture/cpu/Raster.h"
#include "support/LogLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pellavo {

using cpu::IRect;
using gl::passes::Pass;

namespace {

// Rounds towards minus infinity for a positive b, where plain division would round a negative a
// towards zero: -5 by 4 gives -(8 / 4) = -2, not -1. Cell grids need this left of and above the
// origin.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounds up by negating twice: 5 by 4 becomes -floorDiv(-5, 4) = 2.
int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

// GL-thread state of one device.
struct DeviceState {
  gl::ProgramCache programs;
  gl::UploadCache uploads;
  gl::TexturePool textures;
  // Bound by pass() wherever an input is absent, so its single texel has to stay transparent
  // black.
  gl::Texture zero{1, 1, GL_RGBA8};
  int maxTextureSide = 0;
  // Textures of data that nodes carry (colour cubes, the grain tile), keyed
  // by the data's address; the entry keeps the data alive, so an address is
  // never reused for other data while its texture is cached.
  struct DataTexture {
    std::shared_ptr<const void> data;
    std::shared_ptr<gl::Texture> texture;
    uint64_t lastUse = 0;
  };
  std::unordered_map<const void*, DataTexture> dataTextures;
  // Counts evaluations, not displayed frames: it advances once per job and serves as the clock for
  // lastUse.
  uint64_t frame = 0;

  // Returns the cached texture for this address or uploads a new one. The size and formats are not
  // part of the key, so the same data must be requested with the same ones each time. A failed
  // upload returns null and caches nothing.
  std::shared_ptr<gl::Texture> dataTexture(std::shared_ptr<const void> data, int width, int height,
                                           GLenum internalFormat, GLenum format, GLenum type) {
    auto it = dataTextures.find(data.get());
    if (it != dataTextures.end()) {
      it->second.lastUse = frame;
      return it->second.texture;
    }
    auto texture = std::make_shared<gl::Texture>(width, height, internalFormat);
    // With an unpack buffer bound, GL would take the data pointer as an offset into that buffer. A
    // row length of 0 means rows follow each other at the given width.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, texture->id());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, data.get());
    if (glGetError() != GL_NO_ERROR) return nullptr;
    // Taken before the pointer is moved into the entry, since afterwards data.get() would be null.
    const void* key = data.get();
    dataTextures[key] = DataTexture{std::move(data), texture, frame};
    return texture;
  }
  void endFrame() {
    ++frame;
    // An entry survives eight idle evaluations: last used at frame 10, it is still kept when the
    // counter reaches 18 and goes at 19.
    std::erase_if(dataTextures, [&](const auto& entry) { return frame - entry.second.lastUse > 8; });
  }

  DeviceState() {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide);
    const uint8_t clear[4] = {0, 0, 0, 0};
    glBindTexture(GL_TEXTURE_2D, zero.id());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, clear);
  }
};
// Only the address matters; it identifies the DeviceState among the thread's states.
const char kStateKey = 0;

// A node's pixels: a texture over `rect`; an empty rect reads as transparent.
struct Pixels {
  std::shared_ptr<gl::Texture> texture;
  IRect rect;
};

// Holds the work of one render. The maps are keyed by node address, so the graph has to outlive
// the object, and an instance is used for a single run.
class Evaluation {
 public:
  Evaluation(DeviceState& state, bool linear) : s_(state), linear_(linear) {}

  // The region as premultiplied sRGB BGRA bytes, rows top-down; false on failure.
  bool run(const PictureNode& root, const IRect& region, std::vector<uint8_t>& out);

 private:
  void plan(const PictureNode& root, const IRect& region);
  void addRoi(const PictureNode& node, const IRect& roi);
  void propagate(const PictureNode& node);
  bool evaluate(const PictureNode& node);
  Pixels input(const PictureNode& node, size_t i) const;

  using Uniforms = std::function<void(GLuint)>;
  // One pass over `rect` into a new texture of `format` (the working format by default).
  std::optional<Pixels> pass(Pass p, const IRect& rect, const std::vector<Pixels>& inputs, const Uniforms& set,
                             GLenum format = 0);
  // Says whether a rect can be a render target. An empty rect is refused as well, so callers with
  // nothing to draw must return before reaching pass().
  bool fits(const IRect& r) const {
    return !r.empty() && r.width() <= s_.maxTextureSide && r.height() <= s_.maxTextureSide &&
           r.area() <= GlPictureEvaluator::kMaxNodePixels;
  }
  cpu::Rgba working(const PictureColor& c) const { return cpu::workingColour(c, linear_); }

  DeviceState& s_;
  bool linear_;
  std::vector<const PictureNode*> order_;
  // The rectangle each node has to produce, in picture coordinates; complete only once plan() has
  // finished.
  std::unordered_map<const PictureNode*, IRect> rois_;
  // Results for later consumers. A node that succeeded without drawing has no entry and is read as
  // transparent.
  std::unordered_map<const PictureNode*, Pixels> done_;
};

// The glUniform calls act on the program in use, so these helpers are valid only after
// glUseProgram(p). A name the program lacks yields location -1, which GL ignores.
void set4f(GLuint p, const char* name, float a, float b, float c, float d) {
  glUniform4f(glGetUniformLocation(p, name), a, b, c, d);
}
void set4i(GLuint p, const char* name, int a, int b, int c, int d) {
  glUniform4i(glGetUniformLocation(p, name), a, b, c, d);
}
void set4f(GLuint p, const char* name, const cpu::Rgba& c) { set4f(p, name, c.r, c.g, c.b, c.a); }
void set1f(GLuint p, const char* name, float v) { glUniform1f(glGetUniformLocation(p, name), v); }
float f(double v) { return static_cast<float>(v); }

// Finds the drawing order and the region of each node before anything is drawn.
void Evaluation::plan(const PictureNode& root, const IRect& region) {
  order_ = cpu::inputsFirst(root);
  addRoi(root, region);
  // Going backwards visits all consumers of a node before the node itself, so its region is final
  // when it is passed on to its inputs. In forward order a shared input could be sized for one
  // consumer only.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) propagate(**it);
}

// Adds one consumer's need to a node, clipped to what the node can cover. Needs are merged into
// one rectangle: x 0 to 10 for one consumer and 20 to 30 for another make the node draw 0 to 30
// once.
void Evaluation::addRoi(const PictureNode& node, const IRect& roi) {
  const IRect clipped = roi.intersected(IRect::outward(node.extent));
  if (clipped.empty()) return;
  IRect& r = rois_[&node];
  r = r.united(clipped);
}

// Passes a node's region on as the regions its inputs must supply. A node nobody needs gets an
// empty region here, which stops the walk and later makes evaluate() skip it.
void Evaluation::propagate(const PictureNode& node) {
  const IRect roi = rois_[&node];
  if (roi.empty()) return;
  cpu::inputRegions(node, roi, [this](const PictureNode& input, const IRect& needed) { addRoi(input, needed); });
}

// The index has to lie within node.inputs. An input that drew nothing is not in done_ and comes
// back without a texture, which pass() turns into transparency.
Pixels Evaluation::input(const PictureNode& node, size_t i) const {
  auto it = done_.find(node.inputs[i].get());
  return it == done_.end() ? Pixels{} : it->second;
}

// Runs one program over rect and returns the new texture with its position. The inputs fill the
// sampler units in order, so their order must match what the shader expects, and there may be at
// most eight. The callback runs with the program already in use, just before the draw.
std::optional<Pixels> Evaluation::pass(Pass p, const IRect& rect, const std::vector<Pixels>& inputs,
                                       const Uniforms& set, GLenum format) {
  if (!fits(rect)) return std::nullopt;
  const GLuint program = s_.programs.get(gl::passes::name(p), gl::passes::fragmentSource(p).c_str());
  if (!program) {
    // Without the look program the frame is drawn by the CPU evaluator, which
    // always has the look kernels.
    static std::once_flag logged;
    if (p == Pass::look || p == Pass::colorCube || p == Pass::matte) {
      // The three programs share this flag, so only the first failure among them is logged in the
      // life of the process.
      std::call_once(logged, [&] {
        logLine(QStringLiteral("[filtre] program derlenemedi: ") + s_.programs.messages(gl::passes::name(p)));
      });
    }
    return std::nullopt;
  }
  // Linear light needs far more than 8 bits in the dark tones, so it is kept in float; sRGB values
  // fit in bytes.
  if (!format) format = linear_ ? GL_RGBA32F : GL_RGBA8;
  auto texture = s_.textures.take(rect.width(), rect.height(), format);
  gl::RenderTarget target(*texture);
  if (!target.complete()) return std::nullopt;
  glUseProgram(program);
  // Shaders work in picture coordinates: the origin places the target's texels there, and each
  // input's box says which part of the same plane its texture covers.
  glUniform2i(glGetUniformLocation(program, "uOrigin"), rect.x0, rect.y0);
  glUniform1i(glGetUniformLocation(program, "uLinear"), linear_ ? 1 : 0);
  static const char* const samplers[] = {"uIn0", "uIn1", "uIn2", "uIn3", "uIn4", "uIn5", "uIn6", "uIn7"};
  static const char* const boxes[] = {"uBox0", "uBox1", "uBox2", "uBox3", "uBox4", "uBox5", "uBox6", "uBox7"};
  int unit = 0;
  for (const Pixels& in : inputs) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, in.texture ? in.texture->id() : s_.zero.id());
    glUniform1i(glGetUniformLocation(program, samplers[unit]), unit);
    // An absent input gets an empty box, so no position falls inside it.
    const IRect box = in.texture ? in.rect : IRect{};
    set4i(program, boxes[unit], box.x0, box.y0, box.x1, box.y1);
    ++unit;
  }
  // Uniform values and texture bindings outlast a draw. Without this reset a shader could see an
  // earlier pass's box, or a pooled texture could still be bound for reading while it is the
  // render target, which GL leaves undefined.
  for (; unit < 8; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, s_.zero.id());
    glUniform1i(glGetUniformLocation(program, samplers[unit]), unit);
    set4i(program, boxes[unit], 0, 0, 0, 0);
  }
  // Code such as dataTexture() binds without choosing a unit, so unit 0 is made active again.
  glActiveTexture(GL_TEXTURE0);
  if (set) set(program);
  gl::drawWhole(program);
  return Pixels{std::move(texture), rect};
}

// Draws one node over its region from the results of its inputs. True without an entry in done_
// means the node is transparent; false means GL could not draw it and ends the evaluation. The
// inputs must have been evaluated before.
bool Evaluation::evaluate(const PictureNode& node) {
  const IRect roi = rois_[&node];
  if (roi.empty()) return true;
  std::optional<Pixels> out;
  auto none = [](GLuint) {};

  if (const auto* c = node.as<pictureop::Color>()) {
    const auto w = working(c->color);
    out = pass(Pass::color, roi, {}, [&](GLuint p) { set4f(p, "uV0", w); });
  } else if (const auto* b = node.as<pictureop::Buffer>()) {
    const PixelBuffer& buffer = *b->buffer;
    // Any format other than bgra is read as two planes, luma in plane 0 and chroma in plane 1.
    if (buffer.format() == PixelFormat::bgra) {
      auto texture = s_.uploads.plane(buffer, 0);
      if (!texture) return false;
      out = pass(Pass::bufferBgra, roi, {Pixels{texture, IRect{0, 0, buffer.width(), buffer.height()}}},
                 [&](GLuint p) { set4i(p, "uI0", buffer.width(), buffer.height(), 0, 0); });
    } else {
      auto luma = s_.uploads.plane(buffer, 0);
      auto chroma = s_.uploads.plane(buffer, 1);
      if (!luma || !chroma) return false;
      const auto k = gl::nv12DecodeConstants(buffer);
      out = pass(Pass::bufferNv12, roi, {Pixels{luma, IRect{0, 0, 1, 1}}, Pixels{chroma, IRect{0, 0, 1, 1}}},
                 [&](GLuint p) {
                   set4i(p, "uI0", buffer.height(), k[0], k[1], k[2]);
                   set4i(p, "uI1", k[3], k[4], k[5], 0);
                 });
    }
  } else if (const auto* lg = node.as<pictureop::LinearGradient>()) {
    const auto c0 = working(lg->c0), c1 = working(lg->c1);
    const double dx = lg->p1.x - lg->p0.x, dy = lg->p1.y - lg->p0.y;
    out = pass(Pass::linearGradient, roi, {}, [&](GLuint p) {
      set4f(p, "uV0", c0);
      set4f(p, "uV1", c1);
      // Points are made relative to the region while still in double, so that large coordinates do
      // not lose their fraction when narrowed to float. The radial gradient, rounded shapes and
      // vignette do the same.
      set4f(p, "uV2", f(lg->p0.x - roi.x0), f(lg->p0.y - roi.y0), f(dx), f(dy));
      // The squared length of the axis: a step of (3, 4) gives 25, and coinciding points give 0.
      set1f(p, "uF", f(dx * dx + dy * dy));
    });
  } else if (const auto* rg = node.as<pictureop::RadialGradient>()) {
    const auto c0 = working(rg->c0), c1 = working(rg->c1);
    out = pass(Pass::radialGradient, roi, {}, [&](GLuint p) {
      set4f(p, "uV0", c0);
      set4f(p, "uV1", c1);
      set4f(p, "uV2", f(rg->center.x - roi.x0), f(rg->center.y - roi.y0), f(rg->r0), f(rg->r1));
    });
  } else if (node.as<pictureop::RoundedRect>() || node.as<pictureop::RoundedStroke>()) {
    const auto* rr = node.as<pictureop::RoundedRect>();
    const auto* rs = node.as<pictureop::RoundedStroke>();
    const RectF rect = rr ? rr->rect : rs->rect;
    const double radius = rr ? rr->radius : rs->radius;
    const auto c = working(rr ? rr->color : rs->color);
    out = pass(Pass::rounded, roi, {}, [&](GLuint p) {
      set4f(p, "uV0", c);
      // The last two values run from the centre to the corner circles' centres: a 100 by 60 rect
      // with radius 10 gives 40 and 20.
      set4f(p, "uV1", f(rect.midX() - roi.x0), f(rect.midY() - roi.y0), f(rect.width() / 2 - radius),
            f(rect.height() / 2 - radius));
      // A stroke width of 0 marks the filled shape, since both shapes share this program.
      set4f(p, "uV2", f(radius), rs ? f(rs->width) : 0.0f, 0, 0);
    });
  } else if (const auto* crop = node.as<pictureop::Crop>()) {
    const IRect keep = IRect::centres(crop->rect);
    out = pass(Pass::crop, roi, {input(node, 0)}, [&](GLuint p) { set4i(p, "uI0", keep.x0, keep.y0, keep.x1, keep.y1); });
  } else if (const auto* cl = node.as<pictureop::Clamp>()) {
    const Pixels source = input(node, 0);
    // Edges are limited to the pixels the source really drew; an edge outside them would spread
    // transparency instead of colour.
    const IRect edges = cpu::clampEdges(*cl).intersected(source.rect);
    if (edges.empty() || !source.texture) return true;
    out = pass(Pass::clampEdges, roi, {source}, [&](GLuint p) { set4i(p, "uI0", edges.x0, edges.y0, edges.x1, edges.y1); });
  } else if (const auto* t = node.as<pictureop::Transform>()) {
    // A whole-pixel move copies texels unchanged, with no resampling and so no softening.
    if (cpu::isIntegerTranslation(*t)) {
      out = pass(Pass::shift, roi, {input(node, 0)}, [&](GLuint p) {
        set4i(p, "uI0", static_cast<int>(t->transform.tx), static_cast<int>(t->transform.ty), 0, 0);
      });
    } else if (t->sampling == Sampling::linear) {
      const auto inv = t->transform.inverted();
      // The shader goes from output pixels back to the source, so it needs the inverse. A
      // transform that flattens the picture has none and leaves the node transparent.
      if (!inv) return true;
      out = pass(Pass::bilinear, roi, {input(node, 0)}, [&](GLuint p) {
        set4f(p, "uV0", f(inv->a), f(inv->b), f(inv->c), f(inv->d));
        set4f(p, "uV1", f(inv->tx), f(inv->ty), 0, 0);
      });
    } else {
      Pixels source = input(node, 0);
      // For strong reductions, blocks of k by k pixels are averaged first and the Lanczos filter
      // does only the remaining scale.
      const int k = cpu::lanczosReduction(t->transform);
      IRect sourceRect = cpu::lanczosInputRegion(roi, t->transform).intersected(source.rect);
      AffineTransform toOutput = t->transform;
      if (sourceRect.empty() || !source.texture) return true;
      if (k > 1) {
        // Snapped outwards so that each reduced texel stands for a whole block: with k = 4, x from
        // -5 to 10 becomes -8 to 12, which is -2 to 3 in reduced texels.
        const IRect aligned{floorDiv(sourceRect.x0, k) * k, floorDiv(sourceRect.y0, k) * k,
                            ceilDiv(sourceRect.x1, k) * k, ceilDiv(sourceRect.y1, k) * k};
        sourceRect = {aligned.x0 / k, aligned.y0 / k, aligned.x1 / k, aligned.y1 / k};
        auto reduced = pass(Pass::areaReduce, sourceRect, {source}, [&](GLuint p) { set4i(p, "uI0", k, 0, 0, 0); });
        if (!reduced) return false;
        source = *reduced;
        // Reduced texels are first scaled back to source pixels: with k = 4 and an original scale
        // of 0.2, the filter sees a scale of 0.8.
        toOutput = AffineTransform::scale(k, k).then(t->transform);
      }
      const auto inv = toOutput.inverted();
      if (!inv) return true;
      out = pass(Pass::lanczos, roi, {source}, [&](GLuint p) {
        set4f(p, "uV0", f(inv->a), f(inv->b), f(inv->c), f(inv->d));
        set4f(p, "uV1", f(inv->tx), f(inv->ty), 0, 0);
        set4i(p, "uI0", sourceRect.x0, sourceRect.y0, sourceRect.x1, sourceRect.y1);
      });
    }
  } else if (node.as<pictureop::Over>()) {
    out = pass(Pass::over, roi, {input(node, 0), input(node, 1)}, none);
  } else if (const auto* cm = node.as<pictureop::ColorMatrix>()) {
    const auto scale = cm->matrix.alphaScale();
    out = pass(Pass::colorMatrix, roi, {input(node, 0)}, [&](GLuint p) {
      // Real scales are clamped to 0 to 1, so -1 can stand for a matrix without a plain alpha
      // scale.
      set1f(p, "uF", scale ? f(std::clamp(*scale, 0.0, 1.0)) : -1.0f);
      float m[16];
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m[r * 4 + c] = f(cm->matrix.m[r][c]);
      }
      // The array is filled row by row while GLSL matrices are stored by column, hence the
      // transpose flag.
      glUniformMatrix4fv(glGetUniformLocation(p, "uM"), 1, GL_TRUE, m);
      set4f(p, "uV0", f(cm->matrix.bias[0]), f(cm->matrix.bias[1]), f(cm->matrix.bias[2]), f(cm->matrix.bias[3]));
    });
  } else if (const auto* bm = node.as<pictureop::BlendWithMask>()) {
    out = pass(Pass::blend, roi, {input(node, 0), input(node, 1), input(node, 2)},
               [&](GLuint p) { set4i(p, "uI0", bm->alphaMask ? 1 : 0, 0, 0, 0); });
  } else if (const auto* d = node.as<pictureop::Dissolve>()) {
    out = pass(Pass::dissolve, roi, {input(node, 0), input(node, 1)}, [&](GLuint p) { set1f(p, "uF", f(d->progress)); });
  } else if (const auto* tc = node.as<pictureop::ToneCurve>()) {
    out = pass(Pass::toneCurve, roi, {input(node, 0)}, [&](GLuint p) { set4i(p, "uI0", tc->toLinear ? 1 : 0, 0, 0, 0); });
  } else if (const auto* cc = node.as<pictureop::ColorControls>()) {
    out = pass(Pass::colorControls, roi, {input(node, 0)},
               [&](GLuint p) { set4f(p, "uV0", f(cc->saturation), f(cc->brightness), f(cc->contrast), 0); });
  } else if (const auto* vg = node.as<pictureop::Vignette>()) {
    out = pass(Pass::vignette, roi, {input(node, 0)}, [&](GLuint p) {
      // Darkening spans the range from the third value to the fourth: radius 200 with falloff 0.25
      // gives 150 to 200.
      set4f(p, "uV0", f(vg->center.x - roi.x0), f(vg->center.y - roi.y0), f(vg->radius * (1 - vg->falloff)),
            f(vg->radius));
      set1f(p, "uF", f(vg->intensity));
    });
  } else if (const auto* cs = node.as<pictureop::ColorSplit>()) {
    // Floor keeps the fraction from 0 up to 1 for negative distances too: 2.75 splits into 2 and
    // 0.75, -0.5 into -1 and 0.5.
    const double whole = std::floor(cs->distance);
    out = pass(Pass::colorSplit, roi, {input(node, 0)}, [&](GLuint p) {
      set4i(p, "uI0", static_cast<int>(whole), 0, 0, 0);
      set1f(p, "uF", f(cs->distance - whole));
    });
  } else if (const auto* g = node.as<pictureop::GaussianBlur>()) {
    // A wide blur is done on a shrunken copy to keep the kernel short: with a factor of 4, a sigma
    // of 24 is blurred as 6.
    const int factor = cpu::gaussianShrink(g->sigma);
    const double sigma = g->sigma / factor;
    const int reach = cpu::gaussianReach(sigma);
    // The weight count is odd, so a reach of 31 with 63 weights is the largest accepted; 32 would
    // need 65.
    if (2 * reach + 1 > 64) return false;
    const std::vector<float> weights = cpu::gaussianKernel(sigma, reach);
    auto blur = [&](Pass direction, const Pixels& from, const IRect& rect, GLenum format) {
      return pass(direction, rect, {from}, [&](GLuint p) {
        set4i(p, "uI0", reach, 0, 0, 0);
        glUniform1fv(glGetUniformLocation(p, "uWeights"), static_cast<GLsizei>(weights.size()), weights.data());
      }, format);
    };
    if (factor == 1) {
      // Drawn reach rows taller at the top and bottom because the downward pass reads them. Float
      // keeps the half-finished sums from being rounded to bytes.
      auto across = blur(Pass::blurAcross, input(node, 0), IRect{roi.x0, roi.y0 - reach, roi.x1, roi.y1 + reach},
                         GL_RGBA32F);
      if (!across) return false;
      out = blur(Pass::blurDown, *across, roi, 0);
    } else {
      // Measured in cells: reach cells feed the blur and two more keep exact cells around the
      // region for the enlargement. With reach 6 and factor 4 the margin is 32 pixels per side.
      const int margin = (reach + 2) * factor;
      IRect padded = roi.outset(margin);
      padded = {floorDiv(padded.x0, factor) * factor, floorDiv(padded.y0, factor) * factor,
                ceilDiv(padded.x1, factor) * factor, ceilDiv(padded.y1, factor) * factor};
      // The small textures count cells from 0, so the enlarge pass is given the way back to the
      // region: a region starting at x = 10 with margin 32 and factor 4 is padded to -24, an
      // offset of 34.
      const IRect cells{0, 0, padded.width() / factor, padded.height() / factor};
      auto small = pass(Pass::cellAverage, cells, {input(node, 0)},
                        [&](GLuint p) { set4i(p, "uI0", padded.x0, padded.y0, factor, 0); }, GL_RGBA32F);
      if (!small) return false;
      auto across = blur(Pass::blurAcross, *small, cells, GL_RGBA32F);
      if (!across) return false;
      auto down = blur(Pass::blurDown, *across, cells, GL_RGBA32F);
      if (!down) return false;
      out = pass(Pass::enlarge, roi, {*down}, [&](GLuint p) {
        set4i(p, "uI0", cells.width(), cells.height(), factor, 0);
        set4i(p, "uI1", roi.x0 - padded.x0, roi.y0 - padded.y0, 0, 0);
      });
    }
  } else if (const auto* bb = node.as<pictureop::BoxBlur>()) {
    // The fraction of the radius is dropped. As in the Gaussian, the first pass covers r extra
    // rows at each end for the second one.
    const int r = static_cast<int>(bb->radius);
    auto across = pass(Pass::boxAcross, IRect{roi.x0, roi.y0 - r, roi.x1, roi.y1 + r}, {input(node, 0)},
                       [&](GLuint p) { set4i(p, "uI0", r, 0, 0, 0); }, GL_RGBA32F);
    if (!across) return false;
    out = pass(Pass::boxDown, roi, {*across}, [&](GLuint p) { set4i(p, "uI0", r, 0, 0, 0); });
  } else if (const auto* a = node.as<pictureop::AreaAverage>()) {
    const IRect cells = IRect::centres(a->rect);
    // An empty area is transparent. Without this return, pass() would refuse the empty rect and
    // fail the whole picture.
    if (cells.empty()) return true;
    // Each row is summed into one texel of a single column, then the column is summed and divided
    // by the pixel count. The sums exceed 1, which a byte format would clip, hence float.
    auto rows = pass(Pass::rowSums, IRect{0, 0, 1, cells.height()}, {input(node, 0)},
                     [&](GLuint p) { set4i(p, "uI0", cells.x0, cells.y0, cells.x1, cells.y1); }, GL_RGBA32F);
    if (!rows) return false;
    out = pass(Pass::areaAverage, roi, {*rows}, [&](GLuint p) {
      set4i(p, "uI0", cells.height(), 0, 0, 0);
      set1f(p, "uF", static_cast<float>(cells.area()));
    });
  } else if (const auto* px = node.as<pictureop::Pixellate>()) {
    const int size = static_cast<int>(px->scale);
    const int ox = cpu::pixellateOrigin(px->center.x), oy = cpu::pixellateOrigin(px->center.y);
    const IRect aligned = cpu::pixellateCells(roi, ox, oy, size);
    // One texel per cell: an aligned region 64 pixels wide with size 16 becomes 4 texels. The
    // expand pass must receive the same origin and size to find each pixel's cell again.
    auto cells = pass(Pass::cellAverage, IRect{0, 0, aligned.width() / size, aligned.height() / size},
                      {input(node, 0)}, [&](GLuint p) { set4i(p, "uI0", aligned.x0, aligned.y0, size, 0); });
    if (!cells) return false;
    out = pass(Pass::expandCells, roi, {*cells}, [&](GLuint p) { set4i(p, "uI0", aligned.x0, aligned.y0, size, 0); });
  } else if (const auto* cube = node.as<pictureop::ColorCube>()) {
    const int n = cube->size;
    // The data must hold n³ entries of four floats: n = 33 makes a 33 by 1089 texture of 35937
    // entries.
    auto texture = s_.dataTexture(cube->data, n, n * n, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    if (!texture) return false;
    out = pass(Pass::colorCube, roi, {input(node, 0), Pixels{texture, IRect{0, 0, n, n * n}}},
               [&](GLuint p) { set4i(p, "uI0", n, 0, 0, 0); });
  } else if (const auto* look = node.as<pictureop::LookKernel>()) {
    using Kind = pictureop::LookKernel::Kind;
    Pixels second = input(node, 1), third = input(node, 2);
    if (look->kind == Kind::finish) {
      // The finish look takes its grain tile in the place of the second input. The tile must hold
      // 256 × 256 × 4 = 262144 bytes.
      auto tile = s_.dataTexture(look->grain, 256, 256, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
      if (!tile) return false;
      second = Pixels{tile, IRect{0, 0, 256, 256}};
    }
    const auto& v = look->params;
    out = pass(Pass::look, roi, {input(node, 0), second, third}, [&](GLuint p) {
      // The enum value selects the branch in the shader, so the order of Kind must match the
      // numbers in kLookBody.
      set4i(p, "uI0", static_cast<int>(look->kind), 0, 0, 0);
      set4f(p, "uV0", v[0], v[1], v[2], v[3]);
      set4f(p, "uV1", v[4], v[5], v[6], v[7]);
      set4f(p, "uV2", f(look->frame.minX()), f(look->frame.minY()), f(look->frame.width()), f(look->frame.height()));
    });
  } else if (const auto* mk = node.as<pictureop::MatteKernel>()) {
    // pass() has names for eight samplers and boxes; a ninth input would index past them.
    if (node.inputs.size() > 8) return false;
    std::vector<Pixels> ins;
    for (size_t i = 0; i < node.inputs.size(); ++i) ins.push_back(input(node, i));
    out = pass(Pass::matte, roi, ins, [&](GLuint p) {
      // As with the looks, the enum's order has to match the numbers tested in kMatteBody.
      set4i(p, "uI0", static_cast<int>(mk->kind), 0, 0, 0);
      set4f(p, "uV0", mk->params[0], mk->params[1], mk->params[2], mk->params[3]);
    });
  } else if (node.as<pictureop::Empty>()) {
    return true;  // nothing to draw
  } else {
    return false;  // an operation without a GL pass: the CPU draws the frame
  }
  if (!out) return false;
  done_[&node] = std::move(*out);
  return true;
}

// Plans, draws the nodes in order and reads the root back. Each step relies on the one before:
// drawing needs the final regions, and the last pass needs the root's result.
bool Evaluation::run(const PictureNode& root, const IRect& region, std::vector<uint8_t>& out) {
  if (!fits(region)) return false;
  plan(root, region);
  for (const PictureNode* n : order_) {
    if (!evaluate(*n)) return false;
    // Inputs are dropped once nothing later reads them would save memory;
    // graphs are small, so they live until the end of the evaluation.
  }
  auto it = done_.find(&root);
  const Pixels result = it == done_.end() ? Pixels{} : it->second;
  // The root covers only its own extent, so one more pass places it in the full region with
  // transparency around it. It also yields the byte texture for the readback, encoding to sRGB
  // when the work was linear.
  auto final = pass(linear_ ? Pass::encodeSrgb : Pass::shift, region, {result},
                    [](GLuint p) { set4i(p, "uI0", 0, 0, 0, 0); }, GL_RGBA8);
  if (!final) return false;
  return gl::readBack(*final->texture, out);
}

}  // namespace

// Draws the part of the picture whose top-left corner is origin into target, waiting at most
// timeout for the GL thread. The target is not written until the GL job has succeeded.
bool GlPictureEvaluator::render(GlDevice& device, const Picture& picture, PixelBuffer& target, PointF origin,
                                WorkingSpace space, std::chrono::milliseconds timeout) {
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return false;
  const auto region = cpu::pixelRegion(RectF(origin.x, origin.y, target.width(), target.height()));
  if (!region) return false;
  struct Outcome {
    bool ok = false;
    std::vector<uint8_t> pixels;
  };
  // Shared with the job because after a timeout this function returns while the job may still run.
  // For the same reason the job captures its inputs by value and never touches target.
  auto outcome = std::make_shared<Outcome>();
  const bool linear = space == WorkingSpace::linear;
  const bool finished = device.run(
      [outcome, node = picture.node(), region = *region, linear] {
        // Created on the GL thread at first use, since the constructor of DeviceState itself makes
        // GL calls.
        auto& state = GlDevice::threadState<DeviceState>(&kStateKey, [] { return std::make_shared<DeviceState>(); });
        Evaluation evaluation(state, linear);
        outcome->ok = evaluation.run(*node, region, outcome->pixels);
        // Runs after a failed evaluation as well, so unused textures are still released.
        state.uploads.endFrame();
        state.textures.endFrame();
        state.endFrame();
      },
      timeout);
  // The order of the tests matters: until the job has finished, it may still be writing the
  // outcome.
  if (!finished || !outcome->ok) return false;
  const int width = region->width();
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  // The read-back rows are tightly packed while the buffer's rows may be longer, so they are
  // copied one at a time.
  auto copyInto = [&](PixelBuffer& bgra) {
    for (int y = 0; y < bgra.height(); ++y) std::memcpy(bgra.row(y), outcome->pixels.data() + y * rowBytes, rowBytes);
  };
  if (target.format() == PixelFormat::bgra) {
    copyInto(target);
    return true;
  }
  // A target that is not bgra is filled through a temporary BGRA buffer, which is then converted
  // to NV12.
  auto bgra = PixelBuffer::make(target.width(), target.height(), PixelFormat::bgra);
  if (!bgra) return false;
  copyInto(*bgra);
  return convertBgraToNv12(*bgra, target, BandWorkers::shared());
}

}  // namespace pellavo
