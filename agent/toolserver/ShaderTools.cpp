/*
 * Turns shader source written by the agent into a stored draft asset and a tool answer. addShader
 * checks the draft, the name, the source and the assets folder in that order, then shaderKind
 * searches the text to pick one of four branches. Background, lens and transition sources go
 * straight to KitLibrary, which adds them or gives a failure message; an effect is compiled, drawn
 * and timed here first and is stored only if its cost is acceptable. A branch that stored a file
 * then restamps the manifest. Refusals are returned as tool results with the error flag set, so
 * the agent can read the reason and try again.
 */
#include "agent/toolserver/ShaderTools.h"

#include "agent/toolserver/AssetTools.h"
#include "agent/toolserver/ToolArgs.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitManifest.h"
#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShader.h"
#include "kits/validation/AssetNames.h"
#include "kits/library/KitLibraryServices.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace pellavo {

namespace {

// These signatures are only quoted in refusals, so that the agent can correct its source from the
// answer alone. Nothing is compiled from them, so a change in what a kind's compiler accepts has
// to be repeated here by hand.
const char* const kPixelSignature = "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k)";
const char* const kPointSignature = "KitPoint point(int v, int i, KitMesh k)";
const char* const kLightSignature = "float4 light(float4 a, float4 b, KitMesh k)";
const char* const kFinishSignature =
    "float3 finish(float3 light, float3 glow1, float3 glow2, float3 glow3, float2 uv, float2 px, KitMesh k)";
const char* const kLensSignature =
    "float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k)";
const char* const kTransitionSignature =
    "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p)";
const char* const kEffectSignature =
    "float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound)";

// The search is unanchored: a match anywhere in the source counts. An invalid pattern would never
// match instead of raising an error.
bool found(const QString& source, const char* pattern) {
  return QRegularExpression(QString::fromLatin1(pattern)).match(source).hasMatch();
}

// Adds the quotes and escapes nothing inside, so the result suits messages, not JSON building.
QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The manifest's digests cover the new file; a stamp that fails leaves the file.
void stampIntegrity(const QString& folder, const KitKinds& kinds) {
  // Without a readable manifest there is nothing to stamp and the step is skipped. The cast drops
  // the write's result on purpose: the caller still reports the shader as added.
  if (const auto manifest = KitManifest::read(folder)) (void)KitManifest::writeIntegrity(*manifest, folder, kinds);
}

QJsonObject addBackground(const KitLibraryServices& checks, const QString& folder, const QString& source,
                          const QString& name) {
  const auto added = KitLibrary::addBackgroundShader(checks, folder, source, name);
  // A source that failed does not say which of the two background forms was meant, so the refusal
  // quotes the pixel function and all three strand functions.
  if (!added)
    return toolText(QStringLiteral("The background shader was not added.\n") + added.failure().message +
                        QStringLiteral("\nA pixel background defines: ") + QString::fromLatin1(kPixelSignature) +
                        QStringLiteral(" · strands define: ") + QString::fromLatin1(kPointSignature) +
                        QStringLiteral(", ") + QString::fromLatin1(kLightSignature) + QStringLiteral(" and ") +
                        QString::fromLatin1(kFinishSignature),
                    true);
  // Has to follow the add: digests written earlier would not cover the new shader.
  stampIntegrity(folder, checks.kinds);
  const bool strands = added->strands;
  // The usage hint depends on the form found while adding. A pixel shader "wave.metal" gives
  // "shader": {"asset": "wave.metal"}, while strands give a "mesh" entry whose vertices and
  // instances are left as "…" for the agent to choose.
  return toolText(QStringLiteral("Added background shader ") + quoted(name) + QStringLiteral(" (") +
                      (strands ? QStringLiteral("strands in space") : QStringLiteral("pixel shader")) +
                      (added->reactsToSound ? QStringLiteral(", follows the sound") : QString()) +
                      QStringLiteral("). Use it in a background document as ") +
                      (strands ? QStringLiteral("\"mesh\": {\"asset\": \"") + name +
                                     QString::fromUtf8("\", \"vertices\": …, \"instances\": …}")
                               : QStringLiteral("\"shader\": {\"asset\": \"") + name + QStringLiteral("\"}")) +
                      QStringLiteral(", then call preview_background to see it."),
                  false);
}

QJsonObject addLens(const KitLibraryServices& checks, const QString& folder, const QString& source,
                    const QString& name) {
  // Unlike the background branch, nothing from a successful add is needed later, so `added` lives
  // only as long as this check.
  if (const auto added = KitLibrary::addLensShader(checks, folder, source, name); !added)
    return toolText(QStringLiteral("The lens shader was not added.\n") + added.failure().message +
                        QStringLiteral("\nThe function must be exactly: ") + QString::fromLatin1(kLensSignature),
                    true);
  stampIntegrity(folder, checks.kinds);
  return toolText(QStringLiteral("Added lens shader ") + quoted(name) +
                      QStringLiteral(". Use it in a lens document as \"shader\": {\"asset\": \"") + name +
                      QStringLiteral("\"}, then call preview_lens to see it on a stand-in person."),
                  false);
}

QJsonObject addTransition(const KitLibraryServices& checks, const QString& folder, const QString& source,
                          const QString& name) {
  // The failure's own message comes first and the expected signature after it; returning here also
  // keeps the manifest unstamped when nothing was stored.
  if (const auto added = KitLibrary::addTransitionShader(checks, folder, source, name); !added)
    return toolText(QStringLiteral("The transition shader was not added.\n") + added.failure().message +
                        QStringLiteral("\nThe function must be exactly: ") + QString::fromLatin1(kTransitionSignature),
                    true);
  stampIntegrity(folder, checks.kinds);
  return toolText(QStringLiteral("Added transition shader ") + quoted(name) +
                      QStringLiteral(". Use it in a transition document as \"shader\": {\"asset\": \"") + name +
                      QStringLiteral("\"}, then call preview_transition to see it between two scenes."),
                  false);
}

QJsonObject addEffect(const QString& folder, const QString& source, const QString& name,
                      const QJsonObject& arguments, const ToolState& state) {
  // Compiled here because the preview needs a shader object. The result holds either the failure
  // text or the shader, and returning on the text is what makes the later std::get valid.
  const KitShader::Compiled compiled = KitShader::compile(source);
  if (const QString* failure = std::get_if<QString>(&compiled))
    return toolText(QStringLiteral("The shader was not added.\n") + *failure +
                        QStringLiteral("\nThe function must be exactly: ") + QString::fromLatin1(kEffectSignature),
                    true);
  // The parameters are used for the preview picture and timing only; they are not stored with the
  // shader. Missing ones stay at 0.5.
  std::array<float, 4> p{0.5f, 0.5f, 0.5f, 0.5f};
  if (const QJsonValue given = arguments.value(QLatin1String("p")); given.isArray()) {
    const QJsonArray numbers = given.toArray();
    bool allNumbers = true;
    // One entry that is not a number discards the whole array: [0.2, "x"] previews with four times
    // 0.5. A short array fills from the front, so [0.2, 1] gives 0.2, 1, 0.5, 0.5, and entries
    // past the fourth are ignored. Values are not clamped here.
    for (const QJsonValue& n : numbers) allNumbers = allNumbers && n.isDouble();
    if (allNumbers)
      for (qsizetype i = 0; i < std::min<qsizetype>(4, numbers.size()); ++i)
        p[static_cast<size_t>(i)] = static_cast<float>(numbers[i].toDouble());
  }
  const QJsonValue givenTime = arguments.value(QLatin1String("time"));
  const double time = givenTime.isDouble() ? givenTime.toDouble() : 1.3;
  // Drawing comes before storing, so a shader that proves too slow leaves no file in the draft.
  const KitShaderPreview preview = state.effectPreview(*std::get<std::shared_ptr<const KitShader>>(compiled), p, time);
  // No text means the cost is above the refusal limit; otherwise this sentence, with its warning
  // if there is one, opens the answer.
  const auto costText = effectCostText(name, preview.cost);
  if (!costText)
    return toolText(QStringLiteral("The shader was not added: one 1080p frame takes ") +
                        QString::asprintf("%.1f", preview.cost) +
                        QStringLiteral(" ms on this computer. That would freeze a live stream on any computer; read "
                                       "the picture fewer times per pixel and shorten the loops."),
                    true);
  // Takes the source again, not the compiled object, and can still fail after a good compile and
  // an acceptable cost.
  if (const auto added = KitLibrary::addEffectShader(folder, source, name); !added)
    return toolText(QStringLiteral("Could not add the shader: ") + added.failure().message, true);
  stampIntegrity(folder, state.kitServices.kinds);
  const QString text = *costText +
                       QStringLiteral("\nThe picture shows it over a stand-in camera frame at amount 1. Use it in a "
                                      "moment as \"shader\": {\"asset\": \"") +
                       name +
                       QStringLiteral("\", \"amount\": [keys]} or as a scene background {\"type\": \"shader\", "
                                      "\"asset\": \"") +
                       name + QStringLiteral("\"}, then preview that.");
  // toolText wraps its text in a complete result, so the single text item is taken back out to
  // share one content array with the picture. Without a picture, imageContent is empty and the
  // answer is text alone.
  QJsonArray content{toolText(text, false)[QLatin1String("content")].toArray().first()};
  for (const QJsonValue& item : imageContent(preview.jpeg)) content.append(item);
  return toolContent(content, false);
}

}  // namespace

// The order of the tests decides when several names occur. With both "lens(" and "transition(" in
// the source, the lens test fails on the second name and the transition test then accepts it. An
// "effect(" anywhere rules out the other three kinds.
ShaderKind shaderKind(const QString& source) {
  // The name alone is not enough for a background: a KitBack or KitMesh parameter must stand
  // before the first closing parenthesis. The parameter list may run over several lines, since
  // [^)] also matches line breaks.
  if (found(source, R"(\b(background|point)\s*\([^)]*\bKit(Back|Mesh)\s+\w+)") &&
      !found(source, R"(\b(effect|transition|lens)\s*\()"))
    return ShaderKind::background;
  if (found(source, R"(\blens\s*\()") && !found(source, R"(\b(effect|transition)\s*\()")) return ShaderKind::lens;
  if (found(source, R"(\btransition\s*\()") && !found(source, R"(\beffect\s*\()")) return ShaderKind::transition;
  // Also the fallback for a source that names no known function, which then gets the effect
  // compiler's answer and the effect signature.
  return ShaderKind::effect;
}

std::optional<QString> effectCostText(const QString& name, double ms) {
  // A cost exactly at the limit is still accepted.
  if (ms > kKitRefusedFrameMs) return std::nullopt;
  QString text = QStringLiteral("Added shader ") + quoted(name) + QStringLiteral(". One 1080p frame costs about ") +
                 QString::asprintf("%.1f", ms) + QStringLiteral(" ms on this computer.");
  // The bounds are exclusive: 25 ms gets the milder warning and 6 ms gets none. They test the
  // unrounded cost, so 6.04 ms is shown as 6.0 and still warns. At 30 frames a second one frame
  // has about 33 ms, of which 25 already takes three quarters.
  if (ms > 25)
    text += QStringLiteral(" [warning] That is very heavy: a stream runs at 30 frames a second, so anything above "
                           "about 25 ms will stutter even here. It is allowed, and users on slower computers are told "
                           "before they add it, but make it cheaper if the idea survives.");
  else if (ms > 6)
    text += QStringLiteral(" [warning] That is heavy for a live stream on an older computer; make it cheaper if you "
                           "can. Users on slower computers are told before they add it.");
  return text;
}

// The cheap argument checks all run before any compiling or drawing, and the first one that fails
// is the only one reported.
QJsonObject addShader(const QJsonObject& arguments, const ToolState& state) {
  const DraftArgument draft = draftArgument(arguments, true);
  if (!draft.folder) return toolText(draft.refusal.value_or(QString()), true);
  const QString name = textArgument(arguments, QStringLiteral("name"));
  if (!isShaderFileName(name))
    return toolText(QStringLiteral("`name` must end in .metal and use letters, digits, . _ - only, like "
                                   "\"wave.metal\"."),
                    true);
  const QString source = textArgument(arguments, QStringLiteral("source"));
  // Trimming serves this test only; the source is passed on as written. A missing `source` and one
  // that is not a string both arrive here as empty text.
  if (source.trimmed().isEmpty()) return toolText(QStringLiteral("`source` is required: the shader's code."), true);
  if (const auto refusal = assetsFolderRefusal(*draft.folder, name)) return toolText(*refusal, true);
  // There is no default case, so a compiler can warn when a new kind is not handled. Such a kind
  // would otherwise fall through to addEffect.
  switch (shaderKind(source)) {
    case ShaderKind::background: return addBackground(state.kitServices, *draft.folder, source, name);
    case ShaderKind::lens: return addLens(state.kitServices, *draft.folder, source, name);
    case ShaderKind::transition: return addTransition(state.kitServices, *draft.folder, source, name);
    case ShaderKind::effect: break;
  }
  return addEffect(*draft.folder, source, name, arguments, state);
}

}  // namespace pellavo
