/*
 * Turns an author's transition source into a KitTransition that can draw. compile works from the
 * cheapest test to the dearest: rules on the text, translation, then the GL build, and the first
 * step that fails supplies the answer. setFlags finds out from the source which optional inputs it
 * takes, and kitTransitionFragment writes a main that passes exactly those. Successful results
 * alone enter the cache, so a failing source is worked through again on each call.
 */
#include "kits/transition/KitTransitionCompiler.h"

#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShader.h"
#include "kits/shader/KitShaderRules.h"
#include "kits/transition/KitTransitionKernel.h"
#include "support/HexDigest.h"

#include <QRegularExpression>

namespace pellavo {

namespace {

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
KitProgram::Cache<KitTransition>& kernelCache() {
  // Created at the first call, which C++ makes safe when several threads arrive together.
  static KitProgram::Cache<KitTransition> cache(KitTransitionCompiler::kKernelCacheLimit);
  return cache;
}

QString entrySentence() {
  return QStringLiteral("- the entry function is missing or has the wrong parameters. It must be exactly: ") +
         KitTransitionCompiler::baseSignature();
}

// Matches a call with its opening bracket, so a bare TEXTN or a longer name such as MYTEXTN( does
// not count. Used both to refuse text without settings and to set usesText.
const QRegularExpression& textCalls() {
  static const QRegularExpression re(QStringLiteral("\\bTEXT(N|W|X|ADV|GLYPH|SOFT|LINE|SIZE)\\s*\\("));
  return re;
}

// The picture macros of transitions, in place of the effect's PIC. The video
// is its own texture (top row first), so VIDEO reads it over its own extent;
// its place in the clip comes as a number.
const char* const kTransitionMacros = R"(#define FROM(uv) kitPic(from, size, (uv))
#define TO(uv) kitPic(to, size, (uv))
#define PREV(uv) kitPic(prev, size, (uv))
uniform float kitVideoPos;
vec4 kitVideo(sampler2D v, vec2 uv) { return texture(v, clamp(uv, 0.0, 1.0)); }
float kitVideoP(sampler2D v) { return clamp(kitVideoPos, 0.0, 1.0); }
#define VIDEO(uv) kitVideo(video, (uv))
#define VIDEOP kitVideoP(video)
)";

// Fills the flags by searching the source for patterns. Comments are removed first, so a field
// named in a comment does not switch on tracking.
void setFlags(KitTransition& t, const QString& source, bool feedback, bool takesSet) {
  const QString s = stripShaderComments(source);
  // The first two samplers may have any name, but the video must be called `video` and come third,
  // or fourth after `prev`. The generated call passes its pictures in that order.
  static const QRegularExpression video(QStringLiteral(
      "\\btransition\\s*\\(\\s*sampler\\s+\\w+\\s*,\\s*sampler\\s+\\w+\\s*,\\s*(sampler\\s+prev\\s*,\\s*)?sampler\\s+"
      "video\\b"));
  // Needs two KitMore parameters in a row. One alone leaves extended false, and with it the face,
  // hands and past flags below.
  static const QRegularExpression extended(
      QStringLiteral("\\btransition\\s*\\([^)]*\\bKitMore\\s+\\w+\\s*,\\s*KitMore\\s+\\w+"));
  static const QRegularExpression face(QStringLiteral("\\.(eyeL|eyeR|mouth|mouthOpen|face|faceSize|faceOn)\\b"));
  static const QRegularExpression hands(
      QStringLiteral("\\.(hand1|hand2|tip1|tip2|hand1On|hand2On|pinch1|pinch2)\\b"));
  static const QRegularExpression past(QStringLiteral("\\bPAST[123]\\s*\\("));
  t.feedback = feedback;
  t.takesSet = takesSet;
  t.usesText = takesSet && textCalls().match(s).hasMatch();
  t.usesVideo = video.match(s).hasMatch();
  t.extended = extended.match(s).hasMatch();
  t.needsFace = t.extended && face.match(s).hasMatch();
  t.needsHands = t.extended && hands.match(s).hasMatch();
  t.needsPast = t.extended && past.match(s).hasMatch();
}

}  // namespace

const QString& KitTransitionCompiler::baseSignature() {
  static const QString s = QStringLiteral(
      "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p)");
  return s;
}

int KitTransitionCompiler::argumentCount(const KitTransition& t) {
  // Seven arguments without any of these flags, 3 + 3 + 1 + 4 + 12 + 4 + 5 = 32 with all four.
  // Feedback does not change the count. A new argument in the kernel call has to be added here
  // too.
  return 3 + (t.extended ? 3 : 0) + (t.usesVideo ? 1 : 0) + 4 + (t.extended ? 12 : 0) + (t.takesSet ? 4 : 0) +
         (t.usesText ? 5 : 0);
}

QString kitTransitionFragment(const QString& translated, const KitTransition& t) {
  // A transition that takes one tracked set must reach the generated call
  // (and its entry sentence), not fail on an unknown type in its own line.
  static const QRegularExpression more(QStringLiteral("\\bKitMore\\b"));
  const bool declareMore = t.extended || more.match(translated).hasMatch();
  QString text =
      KitProgram::authorText(kitShaderPreamble(QString::fromLatin1(kTransitionMacros), declareMore, t.usesText), translated);
  text += QStringLiteral(
      "uniform sampler2D kitFrom;\nuniform sampler2D kitTo;\nuniform sampler2D kitPrev;\nuniform sampler2D "
      "kitVideoPic;\nuniform vec2 kitSize;\nuniform float kitProgress;\nuniform float kitTime;\nuniform vec4 kitP;\n");
  if (t.extended) text += QStringLiteral("uniform KitMore kitMoreA;\nuniform KitMore kitMoreB;\n");
  if (t.takesSet) text += QStringLiteral("uniform KitSet kitSet;\n");
  // GLSL matches arguments by position, so the optional ones must be appended in the order of the
  // author's parameters. Feedback with settings gives kitFrom, kitTo, kitPrev, the five common
  // arguments, then kitSet.
  text += QStringLiteral("void main() {\n  vec4 o = transition(kitFrom, kitTo");
  if (t.feedback) text += QStringLiteral(", kitPrev");
  if (t.usesVideo) text += QStringLiteral(", kitVideoPic");
  text += QStringLiteral(", kitSize, gl_FragCoord.xy / kitSize, kitProgress, kitTime, kitP");
  if (t.extended) text += QStringLiteral(", kitMoreA, kitMoreB");
  if (t.takesSet) text += QStringLiteral(", kitSet");
  // Whatever alpha the author returns, the frame is opaque, and its colours are held between 0 and
  // 1.
  text += QStringLiteral(");\n  kitOut = vec4(clamp(o.rgb, 0.0, 1.0), 1.0);\n}\n");
  return text;
}

KitTransitionCompiler::Compiled KitTransitionCompiler::compile(const QString& source) {
  // The prefix is part of the key, so it keeps this digest apart from a plain hash of the same
  // source.
  const QString digest = sha256Hex(QStringLiteral("geçiş:") + source);
  if (auto cached = kernelCache().find(digest)) return *cached;
  const QStringList problems = kitrules::checkSource(source, QStringLiteral("transition"), baseSignature());
  if (!problems.isEmpty()) return KitProgram::dashed(problems);
  const QString stripped = stripShaderComments(source);
  const bool takesSet = kitrules::takesKitSet(stripped, QStringLiteral("transition"));
  // Caught here because usesText stays false without a KitSet; the text calls would otherwise
  // reach the build with no text support requested for them.
  if (!takesSet && textCalls().match(stripped).hasMatch()) {
    return QStringLiteral(
        "- the shader reads the text (TEXT…) but does not take the settings: add `KitSet s` as the last parameter "
        "of transition(…)");
  }
  // Taken from the source as written, comments included.
  static const QRegularExpression feedbackForm(QStringLiteral(
      "\\btransition\\s*\\(\\s*sampler\\s+\\w+\\s*,\\s*sampler\\s+\\w+\\s*,\\s*sampler\\s+prev\\b"));
  const bool feedback = feedbackForm.match(source).hasMatch();

  const KitProgram::Translation translated = KitProgram::translate(source);
  if (!translated.failure.isEmpty()) return translated.failure;
  auto transition = std::make_shared<KitTransition>();
  setFlags(*transition, source, feedback, takesSet);
  transition->digest = digest;
  auto program = std::make_shared<TransitionProgram>();
  program->name = ("transition:" + digest).toStdString();
  program->fragment = kitTransitionFragment(translated.glsl, *transition).toStdString();
  // Copied while the kernel is still empty. The kernel set below holds the program, so copying it
  // in as well could make the program keep itself alive.
  program->flags = *transition;

  // Building now brings GLSL errors to the author as text instead of at the first drawn frame.
  const QString failure = KitProgram::build(program->name, program->fragment, entrySentence());
  if (!failure.isEmpty()) return failure;

  transition->kernel = [program](const KitKernelCall& call) { return runTransitionKernel(program, call); };
  // Lookup and insert are separate steps, so two callers with the same new source may both compile
  // it.
  kernelCache().insert(digest, transition);
  return std::shared_ptr<const KitTransition>(transition);
}

int KitTransitionCompiler::kernelCacheSize() { return kernelCache().size(); }

}  // namespace pellavo
