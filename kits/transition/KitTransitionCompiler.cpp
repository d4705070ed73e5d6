#include "kits/transition/KitTransitionCompiler.h"

#include "kits/shader/KitShader.h"
#include "kits/shader/KitShaderRules.h"
#include "kits/transition/KitTransitionKernel.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/MslTranslate.h"
#include "support/HexDigest.h"

#include <QHash>
#include <QRegularExpression>

#include <mutex>

namespace pellavo {

namespace {

using namespace std::chrono_literals;

// Compiles take 140–200 ms on a software rasteriser; a busy machine gets room.
constexpr std::chrono::milliseconds kCompileTimeout = 20s;

std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}

QHash<QString, std::shared_ptr<const KitTransition>>& kernelCache() {
  static QHash<QString, std::shared_ptr<const KitTransition>> cache;
  return cache;
}

QString dashed(const QStringList& lines) {
  QStringList out;
  for (const QString& l : lines) out << QStringLiteral("- ") + l;
  return out.join(QLatin1Char('\n'));
}

QString entrySentence() {
  return QStringLiteral("- the entry function is missing or has the wrong parameters. It must be exactly: ") +
         KitTransitionCompiler::baseSignature();
}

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

void setFlags(KitTransition& t, const QString& source, bool feedback, bool takesSet) {
  const QString s = stripShaderComments(source);
  static const QRegularExpression video(QStringLiteral(
      "\\btransition\\s*\\(\\s*sampler\\s+\\w+\\s*,\\s*sampler\\s+\\w+\\s*,\\s*(sampler\\s+prev\\s*,\\s*)?sampler\\s+"
      "video\\b"));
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
  return 3 + (t.extended ? 3 : 0) + (t.usesVideo ? 1 : 0) + 4 + (t.extended ? 12 : 0) + (t.takesSet ? 4 : 0) +
         (t.usesText ? 5 : 0);
}

QString kitTransitionFragment(const QString& translated, const KitTransition& t) {
  // A transition that takes one tracked set must reach the generated call
  // (and its entry sentence), not fail on an unknown type in its own line.
  static const QRegularExpression more(QStringLiteral("\\bKitMore\\b"));
  const bool declareMore = t.extended || more.match(translated).hasMatch();
  QString text = kitShaderPreamble(QString::fromLatin1(kTransitionMacros), declareMore, t.usesText);
  text += QStringLiteral("\n#line 1\n");
  text += translated;
  text += QStringLiteral("\n#line 9000\n");
  text += QStringLiteral(
      "uniform sampler2D kitFrom;\nuniform sampler2D kitTo;\nuniform sampler2D kitPrev;\nuniform sampler2D "
      "kitVideoPic;\nuniform vec2 kitSize;\nuniform float kitProgress;\nuniform float kitTime;\nuniform vec4 kitP;\n");
  if (t.extended) text += QStringLiteral("uniform KitMore kitMoreA;\nuniform KitMore kitMoreB;\n");
  if (t.takesSet) text += QStringLiteral("uniform KitSet kitSet;\n");
  text += QStringLiteral("void main() {\n  vec4 o = transition(kitFrom, kitTo");
  if (t.feedback) text += QStringLiteral(", kitPrev");
  if (t.usesVideo) text += QStringLiteral(", kitVideoPic");
  text += QStringLiteral(", kitSize, gl_FragCoord.xy / kitSize, kitProgress, kitTime, kitP");
  if (t.extended) text += QStringLiteral(", kitMoreA, kitMoreB");
  if (t.takesSet) text += QStringLiteral(", kitSet");
  text += QStringLiteral(");\n  kitOut = vec4(clamp(o.rgb, 0.0, 1.0), 1.0);\n}\n");
  return text;
}

KitTransitionCompiler::Compiled KitTransitionCompiler::compile(const QString& source) {
  const QString digest = sha256Hex(QStringLiteral("geçiş:") + source);
  {
    std::lock_guard lock(cacheLock());
    if (auto it = kernelCache().find(digest); it != kernelCache().end()) return *it;
  }
  const QStringList problems = kitrules::checkSource(source, QStringLiteral("transition"), baseSignature());
  if (!problems.isEmpty()) return dashed(problems);
  const QString stripped = stripShaderComments(source);
  const bool takesSet = kitrules::takesKitSet(stripped, QStringLiteral("transition"));
  if (!takesSet && textCalls().match(stripped).hasMatch()) {
    return QStringLiteral(
        "- the shader reads the text (TEXT…) but does not take the settings: add `KitSet s` as the last parameter "
        "of transition(…)");
  }
  // Taken from the source as written, comments included.
  static const QRegularExpression feedbackForm(QStringLiteral(
      "\\btransition\\s*\\(\\s*sampler\\s+\\w+\\s*,\\s*sampler\\s+\\w+\\s*,\\s*sampler\\s+prev\\b"));
  const bool feedback = feedbackForm.match(source).hasMatch();

  const MslTranslation translated = translateMsl(source);
  if (!translated.problems.empty()) {
    QStringList lines;
    for (const MslProblem& p : translated.problems) lines << QStringLiteral("line %1: %2").arg(p.line).arg(p.message);
    return dashed(lines);
  }
  auto transition = std::make_shared<KitTransition>();
  setFlags(*transition, source, feedback, takesSet);
  transition->digest = digest;
  auto program = std::make_shared<TransitionProgram>();
  program->name = ("transition:" + digest).toStdString();
  program->fragment = kitTransitionFragment(translated.glsl, *transition).toStdString();
  program->flags = *transition;

  const auto device = kitShaderDevice();
  if (!device) return QStringLiteral("- the shader cannot be compiled: no GL device");
  const auto built = buildTransitionProgram(*device, program, kCompileTimeout);
  if (!built) return QStringLiteral("- the shader could not be compiled in time");
  if (!built->isEmpty()) return mapKitCompilerErrors(*built, entrySentence());

  transition->kernel = [program](const KitKernelCall& call) { return runTransitionKernel(program, call); };
  std::lock_guard lock(cacheLock());
  if (kernelCache().size() >= kKernelCacheLimit) kernelCache().clear();
  kernelCache().insert(digest, transition);
  return std::shared_ptr<const KitTransition>(transition);
}

int KitTransitionCompiler::kernelCacheSize() {
  std::lock_guard lock(cacheLock());
  return static_cast<int>(kernelCache().size());
}

}  // namespace pellavo
