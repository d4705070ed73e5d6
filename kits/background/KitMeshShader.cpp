// Strand backgrounds compiled: `point` becomes a vertex shader over the
// vertex and instance index, `light` the fragment shader whose light adds up
// in a half-float target, and `finish` the full-screen pass that mixes that
// light with its three bloom levels; the glow stage links them into its two
// programs on the kit device.

#include "kits/background/KitBackShader.h"

#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShader.h"
#include "kits/shader/KitShaderRules.h"
#include "engine/renderer/GlowStage.h"
#include "support/HexDigest.h"

#include <QRegularExpression>

namespace pellavo {

namespace {

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
KitProgram::Cache<KitMeshShader>& strandCache() {
  // Built on first use; C++ makes that initialisation happen once even when several threads arrive
  // together.
  static KitProgram::Cache<KitMeshShader> cache(KitMeshShader::kCacheLimit);
  return cache;
}

// The types and helpers the author's functions are written against. BAND picks one of the 48
// spectrum entries by index, clamped to 0..47, while SPEC takes a position from 0 to 1 and blends
// two neighbours: 0.5 lands on 23.5, halfway between entries 23 and 24. At 1 both indices are 47,
// so the read stays inside the array.
const char* const kMesh = R"(struct KitMesh {
  vec2 size; float time; float phase; float level; float onset; vec4 bands; float scale; float quality;
  vec3 base; vec3 accent; float light; vec4 p; float vertices; float instances; float spec[48];
};
struct KitPoint { vec2 pos; vec4 a; vec4 b; };
float kitMeshBand(KitMesh k, float i) { return k.spec[int(clamp(floor(i), 0.0, 47.0))]; }
float kitMeshSpec(KitMesh k, float f) {
  float x = clamp(f, 0.0, 1.0) * 47.0; int i0 = int(floor(x)); int i1 = min(i0 + 1, 47);
  return mix(k.spec[i0], k.spec[i1], fract(x));
}
vec3 kitAces(vec3 x) { return aces(x); }
float kitGrain(vec2 px, float t) { return grain(px, t); }
#define SPEC(k, f) kitMeshSpec((k), (f))
#define BAND(k, i) kitMeshBand((k), float(i))
)";

// The entries. Clip space has y up while row 0 of the targets is the
// picture's top, so the strip positions are mirrored vertically here.
const char* const kEntries = R"(uniform float glowParams0[40];
uniform float glowParams1[48];
KitMesh kitMeshBuild() {
  KitMesh k;
  k.size = vec2(glowParams0[0], glowParams0[1]); k.time = glowParams0[2]; k.phase = glowParams0[3];
  k.level = glowParams0[4]; k.onset = glowParams0[5]; k.scale = glowParams0[6]; k.quality = glowParams0[7];
  k.bands = vec4(glowParams0[8], glowParams0[9], glowParams0[10], glowParams0[11]);
  k.base = vec3(glowParams0[12], glowParams0[13], glowParams0[14]);
  k.accent = vec3(glowParams0[15], glowParams0[16], glowParams0[17]);
  k.light = dot(k.base, vec3(0.299, 0.587, 0.114)) > 0.5 ? 1.0 : 0.0;
  k.p = vec4(glowParams0[18], glowParams0[19], glowParams0[20], glowParams0[21]);
  k.vertices = glowParams0[22]; k.instances = glowParams0[23];
  for (int i = 0; i < 48; ++i) k.spec[i] = glowParams1[i];
  return k;
}
KitSet kitMeshSet() {
  KitSet s;
  for (int i = 0; i < 16; ++i) s.v[i] = glowParams0[24 + i];
  return s;
}
#ifdef GLOW_VERTEX
out vec4 kitVaryA;
out vec4 kitVaryB;
void kitMeshVertex() {
  KitPoint q = point(gl_VertexID, gl_InstanceID, kitMeshBuild()KIT_SET_ARG);
  gl_Position = vec4(q.pos.x, -q.pos.y, 0.0, 1.0);
  kitVaryA = q.a;
  kitVaryB = q.b;
}
#endif
#ifdef GLOW_FRAGMENT
in vec4 kitVaryA;
in vec4 kitVaryB;
void kitMeshFragment() { kitOut = vec4(max(light(kitVaryA, kitVaryB, kitMeshBuild()KIT_SET_ARG).rgb, 0.0), 0.0); }
#endif
#ifdef GLOW_FINAL
void kitMeshFinal() {
  vec3 o = finish(texture(glowHdr, glowUv).rgb, texture(glowBlur1, glowUv).rgb, texture(glowBlur2, glowUv).rgb,
                  texture(glowBlur3, glowUv).rgb, glowUv, gl_FragCoord.xy, kitMeshBuild()KIT_SET_ARG);
  kitOut = vec4(clamp(o, 0.0, 1.0), 1.0);
}
#endif
)";

// Joins the parts in the order GLSL needs, where a name must be declared before it is used: the
// preamble with the mesh types, the author's functions, then the entries that call them. One
// library text serves all the stages, and the GLOW_ defines select which entry is seen.
QString strandLibrary(const QString& translated, bool takesSet) {
  QString text = kitShaderPreamble(QString::fromLatin1(kMesh), false, false);
  // The glow stage puts its own version line and prelude first.
  if (text.startsWith(QLatin1String("#version"))) text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
  text = KitProgram::authorText(text, translated);
  // The entries write their calls as kitMeshBuild()KIT_SET_ARG, so this macro either adds a fourth
  // argument to point or vanishes. The same macro serves light and finish, which is why the three
  // have to agree about KitSet.
  text += takesSet ? QStringLiteral("#define KIT_SET_ARG , kitMeshSet()\n") : QStringLiteral("#define KIT_SET_ARG\n");
  text += QLatin1String(kEntries);
  return text;
}

// Built from the same signature texts that the source checks quote, so an author reads the same
// wording whichever step turns the source down.
QString fallbackSentence() {
  return QStringLiteral("- a function is missing or has the wrong parameters. They must be exactly: ") +
         KitMeshShader::pointSignature() + QStringLiteral(" · ") + KitMeshShader::lightSignature() +
         QStringLiteral(" · ") + KitMeshShader::finishSignature() +
         QStringLiteral(" (add `, KitSet s` at the end of all three to read settings)");
}

// Gives either the linked programs or a message for the author.
std::variant<std::shared_ptr<const GlowPipelines>, QString> compileStrands(const QString& translated, bool takesSet) {
  auto built = GlowStage::makePipelines(kitShaderDevice(), strandLibrary(translated, takesSet),
                                        QStringLiteral("kitMeshVertex"), QStringLiteral("kitMeshFragment"),
                                        QStringLiteral("kitMeshFinal"));
  if (!built) {
    // A failure with this code is reported as a missing device, not as errors in the author's
    // code.
    if (built.failure().code == QLatin1String("GlowStage")) {
      return KitProgram::noDeviceSentence();
    }
    return KitProgram::compilerErrors(built.failure().detail, fallbackSentence());
  }
  // Shared, because each frame's job keeps its own reference while it draws.
  return std::make_shared<const GlowPipelines>(std::move(built).value());
}

}  // namespace

// Written in the author's notation, before translation to GLSL. The vertex entry passes
// gl_VertexID as v and gl_InstanceID as i, and mirrors the returned y.
const QString& KitMeshShader::pointSignature() {
  static const QString s = QStringLiteral("KitPoint point(int v, int i, KitMesh k)");
  return s;
}

// The a and b here are those that point returned, interpolated across the strip. Only rgb is kept,
// negative light is raised to 0, and alpha is written as 0.
const QString& KitMeshShader::lightSignature() {
  static const QString s = QStringLiteral("float4 light(float4 a, float4 b, KitMesh k)");
  return s;
}

// Takes the summed light, then the three blur levels in order. The final entry clamps the result
// to 0..1 and makes it opaque.
const QString& KitMeshShader::finishSignature() {
  static const QString s = QStringLiteral(
      "float3 finish(float3 light, float3 glow1, float3 glow2, float3 glow3, float2 uv, float2 px, KitMesh k)");
  return s;
}

KitMeshShader::KitMeshShader(QString digest, QString source, bool takesSet,
                             std::shared_ptr<const GlowPipelines> pipelines)
    : digest_(std::move(digest)), source_(std::move(source)), pipelines_(std::move(pipelines)), takesSet_(takesSet) {
  // Reads the member, as the parameter has been moved from by now. Comments are stripped so that a
  // sound input merely mentioned in one does not count.
  reactsToSound_ = kitBackReactsToSound(stripShaderComments(source_));
}

// Goes from cheap to costly: cache, text checks, translation, then the GL build. The text checks
// gather their problems so that an author sees them together, while the later steps stop at the
// first failure.
KitMeshShader::Compiled KitMeshShader::compile(const QString& source) {
  // The prefix makes this digest differ from a plain hash of the same source; it is both the cache
  // key and the shader's own digest.
  const QString digest = hexDigest(sha256((QStringLiteral("tel:") + source).toUtf8()));
  if (auto cached = strandCache().find(digest)) return *cached;
  QStringList problems = kitrules::checkSource(source, QStringLiteral("point"), pointSignature());
  const QString stripped = stripShaderComments(source);
  // The word boundary keeps a helper such as skylight( from passing as light(. Matching runs on
  // the stripped text, so a commented-out function does not count.
  static const QRegularExpression light(QStringLiteral("\\blight\\s*\\("));
  static const QRegularExpression finish(QStringLiteral("\\bfinish\\s*\\("));
  if (!light.match(stripped).hasMatch()) problems << QStringLiteral("define the light function: ") + lightSignature();
  if (!finish.match(stripped).hasMatch()) {
    problems << QStringLiteral("define the finish function: ") + finishSignature();
  }
  // The choice made in point is the measure for the other two.
  const bool takesSet = kitrules::takesKitSet(stripped, QStringLiteral("point"));
  for (const QString& name : {QStringLiteral("light"), QStringLiteral("finish")}) {
    if (kitrules::takesKitSet(stripped, name) != takesSet) {
      problems << QStringLiteral(
          "point, light and finish must all take `KitSet s` as their last parameter, or none of them");
    }
  }
  if (!problems.isEmpty()) return KitProgram::dashed(problems);
  // Translation starts from the full source, comments included; the stripped text serves the
  // checks only.
  const KitProgram::Translation translated = KitProgram::translate(source);
  if (!translated.failure.isEmpty()) return translated.failure;
  auto built = compileStrands(translated.glsl, takesSet);
  if (auto* failure = std::get_if<QString>(&built)) return *failure;
  auto shader = std::make_shared<const KitMeshShader>(
      digest, source, takesSet, std::get<std::shared_ptr<const GlowPipelines>>(std::move(built)));
  // Reached only on success, so a source that failed is checked and built again the next time it
  // is asked for.
  strandCache().insert(digest, shader);
  return shader;
}

int KitMeshShader::cacheSize() { return strandCache().size(); }

}  // namespace pellavo
