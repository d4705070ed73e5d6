/*
 * Turns an author's lens source into a program that can be run, and works out which inputs it
 * reads. A source passes the rule check, then translation, then a build of the generated fragment;
 * the first stage to fail ends the work with its text. Only a shader that built is cached, so a
 * failing source is tried again on each call. The flags come from text patterns, not from the
 * compiled program, and decide what tracking and masks are prepared for the lens.
 */
#include "kits/lens/KitLensShader.h"

#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShader.h"
#include "kits/shader/KitShaderRules.h"
#include "support/HexDigest.h"

#include <QRegularExpression>

namespace pellavo {

namespace {

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
KitProgram::Cache<KitLensShader>& kernelCache() {
  static KitProgram::Cache<KitLensShader> cache(KitLensShader::kKernelCacheLimit);
  return cache;
}

// Handed to the build step as its message about the entry function; it starts with a dash like the
// other failure lines.
QString entrySentence() {
  return QStringLiteral("- the entry function is missing or has the wrong parameters. It must be exactly: ") +
         KitLensShader::entrySignature() + QStringLiteral(" (add `, KitSet s` at the end to read settings)");
}

// The lens block: KitLens as the author sees it, its helpers and macros.
const char* const kLensBlock = R"(#define PIC(uv) kitPic(src, size, (uv))
struct KitLens {
  vec2 eyeL; vec2 eyeR; vec2 mouth; float mouthOpen; vec2 face; vec2 faceSize; float faceOn;
  vec2 hand1; vec2 hand2; vec2 tip1; vec2 tip2; float hand1On; float hand2On; float pinch1; float pinch2;
  float maskOn; vec2 img1Size; vec2 img2Size; sampler2D mask; sampler2D img1; sampler2D img2; vec2 frame;
  sampler2D soft; float roll; float yaw; float pitch; float bodyOn; sampler2D pts; sampler2D blur1; sampler2D blur2;
};
vec3 kitPt(sampler2D pts, float i) { return texelFetch(pts, ivec2(clamp(int(floor(i + 0.5)), 0, 255), 0), 0).rgb; }
vec3 kitPt(sampler2D pts, int i) { return texelFetch(pts, ivec2(clamp(i, 0, 255), 0), 0).rgb; }
float kitSeg(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a; vec2 ba = b - a;
  float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-9), 0.0, 1.0);
  return length(pa - ba * h);
}
vec4 kitImg(sampler2D img, vec2 sz, vec2 uv) {
  if (sz.x < 1.0 || uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) return vec4(0.0);
  return texture(img, uv);
}
#define MASK(k, uv) (kitPic((k).mask, (k).frame, (uv)).r)
#define SOFT(k, uv) (kitPic((k).soft, (k).frame, (uv)).r)
#define PT(k, i) kitPt((k).pts, (i))
#define IMG1(k, uv) kitImg((k).img1, (k).img1Size, (uv))
#define IMG2(k, uv) kitImg((k).img2, (k).img2Size, (uv))
#define BLUR1(k, uv) kitPic((k).blur1, (k).frame, (uv))
#define BLUR2(k, uv) kitPic((k).blur2, (k).frame, (uv))
)";

bool found(const QString& pattern, const QString& text) {
  return QRegularExpression(pattern).match(text).hasMatch();
}

}  // namespace

const QString& KitLensShader::entrySignature() {
  static const QString s = QStringLiteral(
      "float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k)");
  return s;
}

// Joins the preamble with the lens block, the author's translated code and a generated main. The
// uniforms follow the author's text because kitLens needs the KitLens type declared first.
// takesSet must agree with the author's parameter list, or the generated call to lens matches no
// function.
QString kitLensFragment(const QString& translated, bool takesSet) {
  QString text = KitProgram::authorText(kitShaderPreamble(QString::fromLatin1(kLensBlock), false, false), translated);
  text += QStringLiteral(
      "uniform sampler2D kitSrc;\nuniform vec2 kitSize;\nuniform float kitTime;\nuniform float kitAmount;\n"
      "uniform vec4 kitP;\nuniform KitLens kitLens;\n");
  if (takesSet) text += QStringLiteral("uniform KitSet kitSet;\n");
  text += QStringLiteral(
      "void main() {\n"
      "  vec4 o = lens(kitSrc, kitSize, gl_FragCoord.xy / kitSize, kitTime, kitAmount, kitP, kitLens");
  if (takesSet) text += QStringLiteral(", kitSet");
  // Colour is clamped and alpha forced to 1, so the lens always gives an opaque picture whatever
  // alpha it returns.
  text += QStringLiteral(");\n  kitOut = vec4(clamp(o.rgb, 0.0, 1.0), 1.0);\n}\n");
  return text;
}

// Order matters: needsPoints_ feeds needsFace_, and needsSoft_ feeds needsMask_, so each must be
// set first.
KitLensShader::KitLensShader(QString digest, const QString& source) : digest_(std::move(digest)) {
  const QString s = stripShaderComments(source);
  takesSet_ = kitrules::takesKitSet(s, QStringLiteral("lens"));
  needsPoints_ = found(QStringLiteral("\\bPT\\s*\\("), s);
  needsBody_ = found(QStringLiteral("\\.bodyOn\\b"), s);
  // Matches any member access with one of these names, whatever the variable is called. The
  // closing word boundary keeps .face from matching inside .faceOn, which has its own entry.
  needsFace_ = found(QStringLiteral("\\.(eyeL|eyeR|mouth|mouthOpen|face|faceSize|faceOn|roll|yaw|pitch)\\b"), s) ||
               needsPoints_;
  needsHands_ = found(QStringLiteral("\\.(hand1|hand2|tip1|tip2|hand1On|hand2On|pinch1|pinch2)\\b"), s);
  needsSoft_ = found(QStringLiteral("\\bSOFT\\s*\\("), s);
  // SOFT alone also asks for the person mask: a lens with SOFT(k, uv) and no MASK sets both flags.
  needsMask_ = found(QStringLiteral("\\bMASK\\s*\\("), s) || needsSoft_;
  needsBlur1_ = found(QStringLiteral("\\bBLUR1\\s*\\("), s);
  needsBlur2_ = found(QStringLiteral("\\bBLUR2\\s*\\("), s);
}

KitLensShader::Compiled KitLensShader::compile(const QString& source) {
  // The digest covers the source exactly as written, so a changed space or comment gives a new
  // cache entry. It also names the program for the GL device, here and in run.
  const QString digest = sha256Hex(QStringLiteral("mercek:") + source);
  if (auto cached = kernelCache().find(digest)) return *cached;
  const QStringList problems = kitrules::checkSource(source, QStringLiteral("lens"), entrySignature());
  if (!problems.isEmpty()) return KitProgram::dashed(problems);
  // Taken from the source as written, comments included.
  const bool takesSet = kitrules::takesKitSet(source, QStringLiteral("lens"));
  const KitProgram::Translation translated = KitProgram::translate(source);
  if (!translated.failure.isEmpty()) return translated.failure;
  auto shader = std::make_shared<KitLensShader>(digest, source);
  shader->takesSet_ = takesSet;
  shader->glsl_ = kitLensFragment(translated.glsl, takesSet);
  const QString failure =
      KitProgram::build(("lens:" + digest).toStdString(), shader->glsl_.toStdString(), entrySentence());
  if (!failure.isEmpty()) return failure;
  // Inserted only once its fields are filled, because other threads may read the entry from then
  // on. Two callers missing at the same time may both build the same source.
  kernelCache().insert(digest, shader);
  return std::shared_ptr<const KitLensShader>(shader);
}

int KitLensShader::kernelCacheSize() { return kernelCache().size(); }

}  // namespace pellavo
