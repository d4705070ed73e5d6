/*
 * Turns the text of an effect into an immutable shared shader and remembers the outcome. Loading
 * goes from the path cache to the file, then to the compile step, which looks the text up by
 * digest, checks it, translates it, wraps it and builds it on the device. Failures travel back as
 * text as far as the load, which logs them and keeps a null for the path. The digest cache takes
 * successes alone, so an entry found there can be drawn with.
 */
#include "kits/shader/KitShader.h"

#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShaderRules.h"
#include "support/HexDigest.h"
#include "support/LogLine.h"

#include <QFile>
#include <QRegularExpression>

namespace pellavo {

namespace {

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
KitProgram::Cache<KitShader>& kernelCache() {
  static KitProgram::Cache<KitShader> cache(KitShader::kKernelCacheLimit);
  return cache;
}

// Process-wide: for the same reason as above.
KitProgram::Cache<KitShader>& fileCache() {
  // The key is the path as text, so a changed file goes unnoticed until forget() or a full cache
  // drops the entry.
  static KitProgram::Cache<KitShader> cache(KitShader::kFileCacheLimit);
  return cache;
}

QString entrySentence() {
  return QStringLiteral("- the entry function is missing or has the wrong parameters. It must be exactly: ") +
         KitShader::entrySignature() + QStringLiteral(" (or, to use tracking points and past frames: ") +
         KitShader::extendedSignature() + QLatin1Char(')');
}

}  // namespace

const QString& KitShader::entrySignature() {
  static const QString s = QStringLiteral(
      "float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound)");
  return s;
}

const QString& KitShader::extendedSignature() {
  static const QString s = QStringLiteral(
      "float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound, KitMore "
      "k)");
  return s;
}

KitShader::KitShader(QString digest, QString glsl, const QString& source)
    : digest_(std::move(digest)), glsl_(std::move(glsl)) {
  // Comments go first, so a name mentioned only in a comment does not switch on an input.
  const QString s = stripShaderComments(source);
  static const QRegularExpression extended(QStringLiteral("\\beffect\\s*\\([^)]*\\bKitMore\\s+\\w+"));
  static const QRegularExpression face(QStringLiteral("\\.(eyeL|eyeR|mouth|mouthOpen|face|faceSize|faceOn)\\b"));
  static const QRegularExpression hands(
      QStringLiteral("\\.(hand1|hand2|tip1|tip2|hand1On|hand2On|pinch1|pinch2)\\b"));
  static const QRegularExpression past(QStringLiteral("\\bPAST[123]\\s*\\("));
  static const QRegularExpression text(QStringLiteral("\\bTEXT(N|W|X|ADV|GLYPH|SOFT|LINE|SIZE)\\s*\\("));
  extended_ = extended.match(s).hasMatch();
  // These members belong to KitMore, so without that parameter a matching name means something
  // else and is ignored.
  needsFace_ = extended_ && face.match(s).hasMatch();
  needsHands_ = extended_ && hands.match(s).hasMatch();
  needsPast_ = extended_ && past.match(s).hasMatch();
  takesSet_ = kitrules::takesKitSet(s, QStringLiteral("effect"));
  usesText_ = takesSet_ && text.match(s).hasMatch();
}

KitShader::Compiled KitShader::compile(const QString& source) {
  // The digest covers the raw text, comments included: editing a comment alone makes a new entry.
  const QString digest = hexDigest(sha256(source.toUtf8()));
  if (auto cached = kernelCache().find(digest)) return *cached;
  const QStringList problems = kitrules::checkSource(source, QStringLiteral("effect"), entrySignature());
  if (!problems.isEmpty()) return KitProgram::dashed(problems);
  const QString stripped = stripShaderComments(source);
  static const QRegularExpression text(QStringLiteral("\\bTEXT(N|W|X|ADV|GLYPH|SOFT|LINE|SIZE)\\s*\\("));
  const bool takesSet = kitrules::takesKitSet(stripped, QStringLiteral("effect"));
  // Checked before translation, so the author reads this sentence instead of compiler errors about
  // the text macros.
  if (!takesSet && text.match(stripped).hasMatch()) {
    return QStringLiteral(
        "- the shader reads the text (TEXT…) but does not take the settings: add `KitSet s` as the last parameter "
        "of effect(…)");
  }
  const KitProgram::Translation translated = KitProgram::translate(source);
  if (!translated.failure.isEmpty()) return translated.failure;
  // Built with empty GLSL because the wrapper depends on the flags the constructor finds; the text
  // is filled in while nobody else holds the object.
  auto shader = std::make_shared<KitShader>(digest, QString(), source);
  shader->glsl_ = kitShaderFragment(translated.glsl, shader->extended_, shader->takesSet_, shader->usesText_);
  // apply() draws under this same "kit:" name, which is how it meets the program built here.
  const QString failure =
      KitProgram::build(("kit:" + digest).toStdString(), shader->glsl_.toStdString(), entrySentence());
  if (!failure.isEmpty()) return failure;
  // The lock is not held while compiling, so two threads may both build one text; the later insert
  // replaces the earlier and both shaders stay usable.
  kernelCache().insert(digest, shader);
  return std::shared_ptr<const KitShader>(shader);
}

std::shared_ptr<const KitShader> KitShader::load(const QString& path) {
  if (auto cached = fileCache().find(path)) return *cached;
  std::shared_ptr<const KitShader> result;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QString source = QString::fromUtf8(file.readAll());
    auto compiled = compile(source);
    if (auto* shader = std::get_if<std::shared_ptr<const KitShader>>(&compiled)) {
      result = *shader;
    } else {
      logLine(QStringLiteral("[kit-shader] %1 does not compile:\n%2").arg(path, std::get<QString>(compiled)));
    }
  } else {
    logLine(QStringLiteral("[kit-shader] %1 cannot be read").arg(path));
  }
  // A null is stored too, so a failing path is neither read nor logged again while its entry
  // lasts.
  fileCache().insert(path, result);
  return result;
}

bool KitShader::isLoaded(const QString& path) { return fileCache().contains(path); }

// The digest entry stays, so an unchanged file loads again without compiling.
void KitShader::forget(const QString& path) { fileCache().remove(path); }

int KitShader::kernelCacheSize() { return kernelCache().size(); }

}  // namespace pellavo
