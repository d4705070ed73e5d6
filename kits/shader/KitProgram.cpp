/*
 * Turns shader source into GL programs, reports compile errors in the author's line numbers, and
 * draws the programs into CPU pixel buffers. Source is translated, framed with line markers and
 * test-compiled by build; run then draws in a device job: construct a Draw, bind its inputs, draw
 * into a pooled texture, read the rows back. Programs, uploads and targets are kept per GL
 * context, so code that touches them must run inside such a job. Jobs own their data, because the
 * caller may stop waiting before they finish. The helpers at the end turn pictures into pixel
 * buffers of the size a draw needs.
 */
#include "kits/shader/KitProgram.h"

#include "kits/shader/KitShaderDevice.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/GlUploads.h"
#include "platform/gpu/MslTranslate.h"
#include "platform/picture/PictureRenderer.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace pellavo {

namespace {

// What the kit programs keep per GL context.
struct ContextState {
  gl::ProgramCache programs;
  gl::UploadCache uploads;
  gl::TexturePool targets;
  // Zero until linearSampler first needs it. Deleting it is a GL call, so the state must be
  // destroyed while its context is current.
  GLuint linear = 0;
  ~ContextState() {
    if (linear) glDeleteSamplers(1, &linear);
  }
};
// The address is the key; the value is not used.
const char kStateKey = 0;

ContextState& contextState() {
  return GlDevice::threadState<ContextState>(&kStateKey, [] { return std::make_shared<ContextState>(); });
}

// A bound sampler overrides the texture's own filtering and wrapping. That matters for textures
// without mipmaps, whose default minifying filter would make them incomplete.
GLuint linearSampler(ContextState& state) {
  if (!state.linear) {
    glGenSamplers(1, &state.linear);
    glSamplerParameteri(state.linear, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(state.linear, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(state.linear, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(state.linear, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return state.linear;
}

}  // namespace

QString KitProgram::dashed(const QStringList& lines) {
  QStringList out;
  for (const QString& l : lines) out << QStringLiteral("- ") + l;
  return out.join(QLatin1Char('\n'));
}

// Exactly one half of the result is meant to be used: a single problem discards the GLSL and
// returns the list of problems instead.
KitProgram::Translation KitProgram::translate(const QString& source) {
  const MslTranslation translated = translateMsl(source);
  if (translated.problems.empty()) return {translated.glsl, QString()};
  QStringList lines;
  for (const MslProblem& p : translated.problems) lines << QStringLiteral("line %1: %2").arg(p.line).arg(p.message);
  return {QString(), dashed(lines)};
}

QString KitProgram::authorText(const QString& preamble, const QString& translated) {
  QString text = preamble;
  text += QStringLiteral("\n#line 1\n");
  text += translated;
  text += QStringLiteral("\n#line 9000\n");
  return text;
}

// Must not return an empty text, since build uses that for success; entrySentence must therefore
// not be empty either.
QString KitProgram::compilerErrors(const QString& log, const QString& entrySentence) {
  // Matches entries such as "0:12(5): error: text", capturing 12 and the text. The text ends at a
  // newline, a backslash or a double quote.
  static const QRegularExpression error(QStringLiteral("\\d+:(\\d+)\\(\\d+\\): error: ([^\\n\\\\\"]+)"));
  QStringList entries;
  auto it = error.globalMatch(log);
  int seen = 0;
  while (it.hasNext() && seen < 6) {
    const auto m = it.next();
    // Indented lines continue the error before them (Mesa's list of candidates).
    if (m.captured(2).startsWith(u' ')) continue;
    // Repeated errors count towards the six as well, so the list can come out shorter than that.
    ++seen;
    bool ok = false;
    int line = m.captured(1).toInt(&ok);
    if (!ok) line = 0;
    const QString message = m.captured(2).trimmed();
    QString entry = line < 9000 ? QStringLiteral("- line %1: %2").arg(line).arg(kitTypeNames(message)) : entrySentence;
    // The linker finds recursion and names no line.
    if (message.contains(QLatin1String("recursion"))) entry = QStringLiteral("- functions must not call themselves");
    if (!entries.contains(entry)) entries << entry;
  }
  // Nothing matched the pattern. The whole log is searched for recursion before falling back to a
  // general sentence.
  if (entries.isEmpty()) {
    if (log.contains(QLatin1String("recursion"), Qt::CaseInsensitive)) {
      return QStringLiteral("- functions must not call themselves");
    }
    return QStringLiteral("- the shader does not compile");
  }
  return entries.join(QLatin1Char('\n'));
}

QString KitProgram::noDeviceSentence() { return QStringLiteral("- the shader cannot be compiled: no GL device"); }

QString KitProgram::lateSentence() { return QStringLiteral("- the shader could not be compiled in time"); }

// An empty result means the program compiled. Compilation goes through the same per-context cache
// as Draw's constructor, under the same name.
QString KitProgram::build(const std::string& name, const std::string& fragment, const QString& entrySentence) {
  const auto device = kitShaderDevice();
  if (!device) return noDeviceSentence();
  struct Job {
    std::string name, fragment;
    QString messages;
    bool ok = false;
  };
  // Shared with the job, which may still run after a timeout has sent the caller away. Its results
  // are read only when run reports that the job ran.
  auto job = std::make_shared<Job>();
  job->name = name;
  job->fragment = fragment;
  const bool ran = device->run([job] { job->ok = Draw::program(job->name, job->fragment.c_str(), &job->messages) != 0; },
                               kCompileTimeout);
  if (!ran) return lateSentence();
  if (job->ok) return QString();
  return compilerErrors(job->messages, entrySentence);
}

// The program stays 0 when it cannot be built, so the Draw must be tested before anything is
// bound, as run does. The uniform setters rely on the program being in use from here on.
KitProgram::Draw::Draw(const std::string& name, const char* fragment)
    : program_(contextState().programs.get(name, fragment)) {
  if (program_) glUseProgram(program_);
}

KitProgram::Draw::~Draw() { release(); }

// A sampler left on a unit would override the textures of whatever draws there next. Resetting the
// count makes a second call harmless, such as the destructor's after drawInto.
void KitProgram::Draw::release() {
  for (int k = 0; k < unit_; ++k) glBindSampler(static_cast<GLuint>(k), 0);
  if (unit_ > 0) glActiveTexture(GL_TEXTURE0);
  unit_ = 0;
}

GLuint KitProgram::Draw::program(const std::string& name, const char* fragment, QString* messages) {
  auto& programs = contextState().programs;
  const GLuint program = programs.get(name, fragment);
  if (!program && messages) *messages = programs.messages(name);
  return program;
}

// Units are handed out in call order from 0. The texture remains the caller's and must live until
// the draw.
void KitProgram::Draw::bindTexture(const char* uniform, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit_);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindSampler(static_cast<GLuint>(unit_), linearSampler(contextState()));
  glUniform1i(glGetUniformLocation(program_, uniform), unit_);
  ++unit_;
}

// One upload can serve several uniforms, which then share a unit. On failure the unit is not used
// up, and the next bind takes it.
bool KitProgram::Draw::bind(std::initializer_list<const char*> uniforms, const PixelBuffer& buffer) {
  // Uploads bind their texture to the active unit: make that this one, so an
  // upload never takes the place of a texture bound before.
  glActiveTexture(GL_TEXTURE0 + unit_);
  auto texture = contextState().uploads.plane(buffer, 0);
  if (!texture) return false;
  // Holds the uploaded texture for as long as this Draw needs it.
  held_.push_back(texture);
  glBindTexture(GL_TEXTURE_2D, texture->id());
  glBindSampler(static_cast<GLuint>(unit_), linearSampler(contextState()));
  for (const char* uniform : uniforms) glUniform1i(glGetUniformLocation(program_, uniform), unit_);
  ++unit_;
  return true;
}

// Fits the values to four floats per texel, cutting any excess and filling with zeros: six values
// for two texels become eight, the last two 0. A count below 1 becomes 1, so the texture always
// has a texel.
void KitProgram::Draw::bindTexels(const char* uniform, const std::vector<float>& values, int texels) {
  texels = std::max(texels, 1);
  std::vector<float> strip(values.begin(), values.begin() + std::min(values.size(), static_cast<size_t>(texels) * 4));
  strip.resize(static_cast<size_t>(texels) * 4, 0.f);
  glActiveTexture(GL_TEXTURE0 + unit_);
  auto& texture = own_.emplace_back(std::make_unique<gl::Texture>(texels, 1, GL_RGBA32F));
  glBindTexture(GL_TEXTURE_2D, texture->id());
  // Uploads leave their pixel buffer bound; this one comes from memory.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texels, 1, GL_RGBA, GL_FLOAT, strip.data());
  // No sampler here, unlike the pictures: one left on the unit would filter between neighbouring
  // data values.
  glBindSampler(static_cast<GLuint>(unit_), 0);
  glUniform1i(glGetUniformLocation(program_, uniform), unit_);
  ++unit_;
}

// The setters write to the program in use. GL ignores a location of -1, so a uniform the compiler
// removed does no harm.
void KitProgram::Draw::set(const char* uniform, float x) { glUniform1f(glGetUniformLocation(program_, uniform), x); }

void KitProgram::Draw::set(const char* uniform, float x, float y) {
  glUniform2f(glGetUniformLocation(program_, uniform), x, y);
}

void KitProgram::Draw::set(const char* uniform, float x, float y, float z) {
  glUniform3f(glGetUniformLocation(program_, uniform), x, y, z);
}

void KitProgram::Draw::set(const char* uniform, const std::array<float, 4>& v) {
  glUniform4fv(glGetUniformLocation(program_, uniform), 1, v.data());
}

// The pointer must lead to at least 16 floats; naming element 0 addresses the whole array.
void KitProgram::Draw::setSettings(const float* sixteen) {
  glUniform1fv(glGetUniformLocation(program_, "kitSet.v[0]"), 16, sixteen);
}

// Flattens the vectors in order: k = 6 takes vectors[1][2].
void KitProgram::Draw::setSettings(const std::array<std::array<float, 4>, 4>& vectors) {
  float v[16];
  for (size_t k = 0; k < 16; ++k) v[k] = vectors[k / 4][k % 4];
  setSettings(v);
}

// Takes three texture units. The layout is read as four floats per texel, so ten floats make two
// texels and the last two are dropped; an empty layout still binds one zero texel.
bool KitProgram::Draw::bindText(const PixelBuffer& glyphs, const PixelBuffer& soft, const std::vector<float>& layout,
                                const std::array<float, 4>& info, const std::array<float, 4>& more) {
  if (!bind({"kitSet.tg"}, glyphs) || !bind({"kitSet.ts"}, soft)) return false;
  bindTexels("kitSet.tl", layout, static_cast<int>(layout.size() / 4));
  set("kitSet.ti", info);
  set("kitSet.tj", more);
  return true;
}

// Reads six vectors, m[0] to m[5], so the caller must supply that many. Members are addressed as
// prefix, dot, name.
void KitProgram::Draw::setTracking(const char* prefix, const std::array<float, 4>* m) {
  auto name = [&](const char* member) { return QByteArray(prefix) + '.' + member; };
  auto set2 = [&](const char* member, float x, float y) { set(name(member).constData(), x, y); };
  auto set1 = [&](const char* member, float x) { set(name(member).constData(), x); };
  set2("eyeL", m[0][0], m[0][1]);
  set2("eyeR", m[0][2], m[0][3]);
  set2("mouth", m[1][0], m[1][1]);
  set1("mouthOpen", m[1][2]);
  set1("faceOn", m[1][3]);
  set2("face", m[2][0], m[2][1]);
  set2("faceSize", m[2][2], m[2][3]);
  set2("hand1", m[3][0], m[3][1]);
  set2("hand2", m[3][2], m[3][3]);
  set2("tip1", m[4][0], m[4][1]);
  set2("tip2", m[4][2], m[4][3]);
  set1("hand1On", m[5][0]);
  set1("hand2On", m[5][1]);
  set1("pinch1", m[5][2]);
  set1("pinch2", m[5][3]);
}

// Blending is off so that the shader's colour and alpha replace the target's content. The inner
// scope ends the render target's binding before the inputs are released, which happens whether or
// not the draw succeeded.
bool KitProgram::Draw::drawInto(gl::Texture& target) {
  bool complete = false;
  {
    gl::RenderTarget bound(target);
    complete = bound.complete();
    if (complete) {
      glDisable(GL_BLEND);
      gl::drawWhole(program_);
    }
  }
  release();
  return complete;
}

bool KitProgram::Draw::finish(int width, int height, PixelBuffer& output, bool opaque) {
  auto drawn = target(width, height);
  if (!drawn || !drawInto(*drawn) || !readInto(*drawn, output, opaque)) return false;
  endFrame();
  return true;
}

std::shared_ptr<gl::Texture> KitProgram::Draw::target(int width, int height) {
  return contextState().targets.take(width, height, GL_RGBA8);
}

// The rows read back are tightly packed while the output may pad its own, hence the copy per row.
// The output must be at least as large as the target.
bool KitProgram::Draw::readInto(gl::Texture& target, PixelBuffer& output, bool opaque) {
  std::vector<uint8_t> rows;
  if (!gl::readBackRows(target, rows)) return false;
  const size_t rowBytes = static_cast<size_t>(target.width()) * 4;
  for (int y = 0; y < target.height(); ++y) std::memcpy(output.row(y), rows.data() + y * rowBytes, rowBytes);
  output.setOpaque(opaque);
  return true;
}

void KitProgram::Draw::endFrame() {
  auto& state = contextState();
  state.uploads.endFrame();
  state.targets.endFrame();
}

// The output must match the given size exactly. The bindings run inside the device job, possibly
// after this call has timed out, so they must own or share whatever they capture.
bool KitProgram::run(GlDevice& device, std::string name, std::string fragment, int width, int height,
                     const PixelBufferRef& output, std::function<bool(Draw&)> bindings) {
  if (!output || output->width() != width || output->height() != height) return false;
  struct Job {
    std::string name, fragment;
    int width = 0, height = 0;
    PixelBufferRef output;
    std::function<bool(Draw&)> bindings;
    bool ok = false;
  };
  // Copied before name is moved into the job, because the names are needed again after the draw.
  const std::vector<std::string> names{name};
  const std::chrono::milliseconds wait = drawTimeout(names);
  auto job = std::make_shared<Job>(
      Job{std::move(name), std::move(fragment), width, height, output, std::move(bindings), false});
  const bool ran = device.run(
      [job] {
        Draw draw(job->name, job->fragment.c_str());
        if (!draw || !job->bindings(draw)) return;
        job->ok = draw.finish(job->width, job->height, *job->output);
      },
      wait);
  // A wait of the default length means the names were recorded already, so only a draw given the
  // compile timeout adds them.
  if (ran && job->ok && wait == kCompileTimeout) drawnOnce(names);
  return ran && job->ok;
}

namespace {

// Process-wide: the lock of this file's own cache.
std::mutex drawnLock;
// Process-wide: a counter the benches and checks read.
std::set<std::string>& drawnPrograms() {
  // Callers must hold drawnLock for as long as they use the returned reference.
  static std::set<std::string> drawn;
  return drawn;
}

}  // namespace

// A program's first draw may include its compilation, so one name not yet drawn earns the longer
// wait for the whole list. An empty list gets the default timeout.
std::chrono::milliseconds KitProgram::drawTimeout(const std::vector<std::string>& names) {
  std::lock_guard guard(drawnLock);
  const auto& drawn = drawnPrograms();
  const bool all = std::all_of(names.begin(), names.end(), [&](const std::string& n) { return drawn.count(n) != 0; });
  return all ? GlQueue::kDefaultTimeout : kCompileTimeout;
}

void KitProgram::drawnOnce(const std::vector<std::string>& names) {
  std::lock_guard guard(drawnLock);
  drawnPrograms().insert(names.begin(), names.end());
}

// Measures again only when the first cost is over the limit, and keeps the smaller, so one slow
// frame does not decide alone. A first cost at the limit or below is returned as it is.
double kitConfirmedCost(double first, const std::function<double()>& again) {
  return first > kKitRefusedFrameMs ? std::min(first, again()) : first;
}

PixelBufferRef kitPooledBuffer(int width, int height) {
  static std::mutex lock;
  static std::map<std::pair<int, int>, std::shared_ptr<PixelBufferPool>> pools;
  std::shared_ptr<PixelBufferPool> pool;
  {
    std::lock_guard guard(lock);
    auto it = pools.find({width, height});
    if (it == pools.end()) {
      // Caps the map at twelve sizes by dropping them all when another is needed. A thread that
      // already took its pool keeps it alive through its own shared pointer.
      if (pools.size() >= 12) pools.clear();
      auto made = PixelBufferPool::create(width, height, PixelFormat::bgra);
      if (!made) return nullptr;
      it = pools.emplace(std::make_pair(width, height), std::move(made)).first;
    }
    pool = it->second;
  }
  if (auto buffer = pool->make()) return buffer;
  return PixelBuffer::make(width, height, PixelFormat::bgra);  // every pooled one is still out
}

// A picture whose buffer already fits is returned without a copy, so callers must not write into
// the result. Otherwise the part starting at the rect's origin is rendered into a pooled buffer;
// null means no buffer could be had or the rendering failed.
PixelBufferRef kitDrawnPixels(const Picture& picture, const RectF& rect, int width, int height,
                              const PictureRenderer& renderer) {
  if (auto buffer = picture.buffer(); buffer && buffer->format() == PixelFormat::bgra && rect.minX() == 0 &&
                                      rect.minY() == 0 && buffer->width() == width && buffer->height() == height) {
    return buffer;
  }
  auto buffer = kitPooledBuffer(width, height);
  if (!buffer) return nullptr;
  if (!renderer.render(picture, *buffer, {rect.minX(), rect.minY()})) return nullptr;
  return buffer;
}

PixelBufferRef kitWholePixels(const Picture& picture, const PictureRenderer& renderer) {
  if (auto buffer = picture.buffer(); buffer && buffer->format() == PixelFormat::bgra) return buffer;
  const RectF e = picture.extent();
  // An infinite or empty extent has no pixel size to render at.
  if (!e.isFinite() || e.isEmpty()) return nullptr;
  return renderer.renderBuffer(picture, e);
}

KitPixels::KitPixels(const PictureRenderer& renderer, const RectF& frame, int width, int height)
    : renderer_(renderer), frame_(frame), width_(width), height_(height) {}

// The id is enough as a key because the frame and size are fixed for this object. A failed drawing
// leaves the slot null, so the next call tries again.
PixelBufferRef KitPixels::framed(const Picture& picture) {
  auto& slot = drawn_[picture.id()];
  if (!slot) slot = kitDrawnPixels(picture, frame_, width_, height_, renderer_);
  return slot;
}

// Not remembered here: a picture without a usable buffer is rendered anew on each call.
PixelBufferRef KitPixels::whole(const Picture& picture) const { return kitWholePixels(picture, renderer_); }

}  // namespace pellavo
