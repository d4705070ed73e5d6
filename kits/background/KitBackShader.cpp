/*
 * Turns the source of a shader background into GLSL programs and keeps the finished shaders in a
 * process-wide cache. compile() checks the source, translates it, wraps it in a main() for the
 * picture and, if there is one, a second main() for the finish pass, and has KitProgram build
 * them. Its result is either the shared shader or a text that tells the author what is wrong.
 * Programs are named by a hash of their text, so a shader can give their names again later without
 * storing them.
 */
#include "kits/background/KitBackShader.h"

#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShader.h"
#include "kits/shader/KitShaderRules.h"
#include "support/HexDigest.h"

#include <QRegularExpression>

namespace pellavo {

namespace {

// Limit for the loops of finish(), per pixel: 16384 steps still pass, 16385 are refused.
constexpr int64_t kStepLimit = 16384;

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
KitProgram::Cache<KitBackShader>& pixelCache() {
  static KitProgram::Cache<KitBackShader> cache(KitBackShader::kCacheLimit);
  return cache;
}

// The background's own part of the preamble: KitBack with its spectrum,
// glyph and image readers. Pictures are uploaded top row first, so uv and
// the glyph cell's q both count from the top left.
const char* const kBack = R"(struct KitBack {
  vec3 base; vec3 accent; float light; float level; float onset; vec4 bands; float phase; float scale;
  float quality; vec2 cell; float glyphCount; float glyphCols; vec2 img1Size; vec2 img2Size;
  sampler2D spec; sampler2D glyphs; sampler2D glyphsSoft; sampler2D img1; sampler2D img2;
};
float kitBand(sampler2D s, float i) { return texelFetch(s, ivec2(int(clamp(floor(i), 0.0, 47.0)), 0), 0).r; }
float kitSpec(sampler2D s, float f) {
  float x = clamp(f, 0.0, 1.0) * 47.0; float i0 = floor(x);
  return mix(kitBand(s, i0), kitBand(s, min(i0 + 1.0, 47.0)), fract(x));
}
float kitGlyph(sampler2D atlas, vec2 cell, float cols, float count, float index, vec2 q) {
  if (count < 1.0) return 0.0;
  float gi = clamp(floor(index), 0.0, count - 1.0);
  float column = kitFmod(gi, cols); float row = floor(gi / cols);
  vec2 at = vec2((column + q.x) * cell.x, (row + q.y) * cell.y);
  return texture(atlas, at / vec2(textureSize(atlas, 0))).a;
}
vec4 kitImg(sampler2D pic, vec2 size, vec2 uv) {
  if (size.x < 1.0 || uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) return vec4(0.0);
  return texture(pic, uv);
}
#define SPEC(k, f) kitSpec((k).spec, (f))
#define BAND(k, i) kitBand((k).spec, float(i))
#define GLYPH(k, i, q) kitGlyph((k).glyphs, (k).cell, (k).glyphCols, (k).glyphCount, (i), (q))
#define GLYPHSOFT(k, i, q) kitGlyph((k).glyphsSoft, (k).cell, (k).glyphCols, (k).glyphCount, (i), (q))
#define IMG1(k, uv) kitImg((k).img1, (k).img1Size, (uv))
#define IMG2(k, uv) kitImg((k).img2, (k).img2Size, (uv))
)";

// The uniforms come after the author's code, which therefore can't name them and gets their values
// as parameters from main(). kitSet is declared under the same flag that adds it to the call in
// main().
QString body(const QString& translated, bool takesSet) {
  QString text = KitProgram::authorText(kitShaderPreamble(QString::fromLatin1(kBack), false, false), translated);
  text += QStringLiteral(
      "uniform vec2 kitSize;\nuniform float kitTime;\nuniform vec4 kitP;\nuniform KitBack kitBack;\n"
      "uniform vec2 kitOffset;\n");
  if (takesSet) text += QStringLiteral("uniform KitSet kitSet;\n");
  return text;
}

}  // namespace

// Expects source without comments, or a commented-out line would count. The test is purely
// textual: "k.level" and "SPEC(k, 0.5)" match, "k.levels" does not, and a member called level on
// any other variable counts too.
bool kitBackReactsToSound(const QString& stripped) {
  static const QRegularExpression re(QStringLiteral("\\.(level|onset|bands|phase)\\b|\\b(SPEC|BAND)\\s*\\("));
  return re.match(stripped).hasMatch();
}

// Looks for the macro calls, so "GLYPHSOFT(k, 3, q)" matches while reading k.glyphCount alone does
// not.
bool kitBackUsesGlyphs(const QString& stripped) {
  static const QRegularExpression re(QStringLiteral("\\bGLYPH(SOFT)?\\s*\\("));
  return re.match(stripped).hasMatch();
}

// Used both for checking the source and in the message to the author, so the two can't drift
// apart.
const QString& KitBackShader::backgroundSignature() {
  static const QString s = QStringLiteral("float4 background(float2 size, float2 uv, float time, float4 p, KitBack k)");
  return s;
}

const QString& KitBackShader::finishSignature() {
  static const QString s =
      QStringLiteral("float4 finish(float4 color, float2 size, float2 uv, float time, KitBack k)");
  return s;
}

QString KitBackShader::fallbackSentence() {
  return QStringLiteral("- the entry function is missing or has the wrong parameters. It must be exactly: ") +
         backgroundSignature() +
         QStringLiteral(" (add `, KitSet s` at the end to read settings); the optional second function is ") +
         finishSignature();
}

// The name depends on nothing but the fragment text, so compile() and programNames() arrive at the
// same one, and equal fragments share it.
std::string KitBackShader::programName(const QString& fragment) {
  return ("bg:" + hexDigest(sha256(fragment.toUtf8()))).toStdString();
}

std::vector<std::string> KitBackShader::programNames() const {
  std::vector<std::string> names{programName(main_)};
  if (hasFinish()) names.push_back(programName(finish_));
  return names;
}

// kitOffset lets a target hold one part of a larger picture. With a kitSize of 1920x1080 and an
// offset of 960 the first pixel has x = 960.5, so uv.x is about 0.5 and the pattern runs on
// without a seam.
QString KitBackShader::mainFragment(const QString& translated, bool takesSet) {
  QString text = body(translated, takesSet);
  text += QStringLiteral(
      "void main() {\n"
      "  vec2 c = gl_FragCoord.xy + kitOffset;\n"
      "  vec4 o = background(kitSize, c / kitSize, kitTime, kitP, kitBack");
  if (takesSet) text += QStringLiteral(", kitSet");
  text += QStringLiteral(");\n  kitOut = clamp(o, 0.0, 1.0);\n}\n");
  return text;
}

// The source colour is read without kitOffset, because kitSrc is addressed by the pixels of the
// target, while the position given to finish() includes the offset. takesSet comes from the
// parameters of background(), so when that takes a KitSet, finish() must accept one too.
QString KitBackShader::finishFragment(const QString& translated, bool takesSet) {
  QString text = body(translated, takesSet);
  text += QStringLiteral(
      "uniform sampler2D kitSrc;\n"
      "void main() {\n"
      "  vec2 c = gl_FragCoord.xy + kitOffset;\n"
      "  vec4 src = texture(kitSrc, gl_FragCoord.xy / vec2(textureSize(kitSrc, 0)));\n"
      "  vec4 o = finish(src, kitSize, c / kitSize, kitTime, kitBack");
  if (takesSet) text += QStringLiteral(", kitSet");
  text += QStringLiteral(");\n  kitOut = clamp(o, 0.0, 1.0);\n}\n");
  return text;
}

KitBackShader::KitBackShader(QString digest, QString source, QString main, QString finish, bool takesSet)
    : digest_(std::move(digest)),
      source_(std::move(source)),
      main_(std::move(main)),
      finish_(std::move(finish)),
      takesSet_(takesSet) {
  // Reads the member, since the parameter has already been moved from.
  const QString stripped = stripShaderComments(source_);
  reactsToSound_ = kitBackReactsToSound(stripped);
  usesGlyphs_ = kitBackUsesGlyphs(stripped);
}

KitBackShader::Compiled KitBackShader::compile(const QString& source) {
  // The prefix is part of the hashed text, so the digest differs from that of the bare source.
  const QString digest = hexDigest(sha256((QStringLiteral("arka plan:") + source).toUtf8()));
  if (auto cached = pixelCache().find(digest)) return *cached;
  // Rule problems are collected and returned together, before translation; later steps stop at
  // their first failure.
  QStringList problems = kitrules::checkSource(source, QStringLiteral("background"), backgroundSignature());
  const QString stripped = stripShaderComments(source);
  static const QRegularExpression finishCall(QStringLiteral("\\bfinish\\s*\\("));
  // Any "finish(" outside comments counts as having the second pass, even a mere call.
  const bool hasFinish = finishCall.match(stripped).hasMatch();
  if (hasFinish && kitrules::loopSteps(stripped, QStringLiteral("finish")) > kStepLimit) {
    problems << QStringLiteral("finish() can run more than %1 loop steps per pixel").arg(kStepLimit);
  }
  if (!problems.isEmpty()) return KitProgram::dashed(problems);
  const bool takesSet = kitrules::takesKitSet(stripped, QStringLiteral("background"));
  const KitProgram::Translation translated = KitProgram::translate(source);
  if (!translated.failure.isEmpty()) return translated.failure;
  const QString main = mainFragment(translated.glsl, takesSet);
  const QString finish = hasFinish ? finishFragment(translated.glsl, takesSet) : QString();
  // The finish fragment is empty when the source has no second pass.
  for (const QString& fragment : {main, finish}) {
    if (fragment.isEmpty()) continue;
    const QString failure = KitProgram::build(programName(fragment), fragment.toStdString(), fallbackSentence());
    if (!failure.isEmpty()) return failure;
  }
  auto shader = std::make_shared<const KitBackShader>(digest, source, main, finish, takesSet);
  // Reached after the builds have succeeded, so a cached shader is one whose programs were built.
  // Failures are not stored, and the same faulty source is checked again next time.
  pixelCache().insert(digest, shader);
  return shader;
}

int KitBackShader::cacheSize() { return pixelCache().size(); }

}  // namespace pellavo
