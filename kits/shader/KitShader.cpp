#include "kits/shader/KitShader.h"

#include "kits/shader/KitShaderRules.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/MslTranslate.h"
#include "support/HexDigest.h"
#include "support/LogLine.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <mutex>

namespace pellavo {

namespace kitgl {
// The kit programs of the current GL thread (KitShaderApply.cpp).
gl::ProgramCache& programs();
}  // namespace kitgl

namespace {

using namespace std::chrono_literals;

// Compiles take 140–200 ms on a software rasteriser; a busy machine gets room.
constexpr std::chrono::milliseconds kCompileTimeout = 20s;

std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}

QHash<QString, std::shared_ptr<const KitShader>>& kernelCache() {
  static QHash<QString, std::shared_ptr<const KitShader>> cache;
  return cache;
}

QHash<QString, std::shared_ptr<const KitShader>>& fileCache() {
  static QHash<QString, std::shared_ptr<const KitShader>> cache;
  return cache;
}

QString dashed(const QStringList& lines) {
  QStringList out;
  for (const QString& l : lines) out << QStringLiteral("- ") + l;
  return out.join(QLatin1Char('\n'));
}

QString entrySentence() {
  return QStringLiteral("- the entry function is missing or has the wrong parameters. It must be exactly: ") +
         KitShader::entrySignature() + QStringLiteral(" (or, to use tracking points and past frames: ") +
         KitShader::extendedSignature() + QLatin1Char(')');
}

}  // namespace

QString mapKitCompilerErrors(const QString& log, const QString& entrySentence) {
  static const QRegularExpression error(QStringLiteral("\\d+:(\\d+)\\(\\d+\\): error: ([^\\n\\\\\"]+)"));
  QStringList entries;
  auto it = error.globalMatch(log);
  int seen = 0;
  while (it.hasNext() && seen < 6) {
    const auto m = it.next();
    // Indented lines continue the error before them (Mesa's list of candidates).
    if (m.captured(2).startsWith(u' ')) continue;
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
  if (entries.isEmpty()) {
    if (log.contains(QLatin1String("recursion"), Qt::CaseInsensitive)) {
      return QStringLiteral("- functions must not call themselves");
    }
    return QStringLiteral("- the shader does not compile");
  }
  return entries.join(QLatin1Char('\n'));
}

namespace {

struct CompileJob {
  std::string name;
  std::string fragment;
  QString messages;
  bool ok = false;
};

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

std::shared_ptr<GlDevice> kitShaderDevice() {
  if (auto chosen = GlQueue::chosen()) return chosen->device();
  static const std::shared_ptr<GlQueue> own = [] {
    auto queue = GlQueue::create();
    if (!queue) logLine(QStringLiteral("[kit-shader] no GL device; kit shaders are not drawn"));
    return queue;
  }();
  return own ? own->device() : nullptr;
}

KitShader::KitShader(QString digest, QString glsl, const QString& source)
    : digest_(std::move(digest)), glsl_(std::move(glsl)) {
  const QString s = stripShaderComments(source);
  static const QRegularExpression extended(QStringLiteral("\\beffect\\s*\\([^)]*\\bKitMore\\s+\\w+"));
  static const QRegularExpression face(QStringLiteral("\\.(eyeL|eyeR|mouth|mouthOpen|face|faceSize|faceOn)\\b"));
  static const QRegularExpression hands(
      QStringLiteral("\\.(hand1|hand2|tip1|tip2|hand1On|hand2On|pinch1|pinch2)\\b"));
  static const QRegularExpression past(QStringLiteral("\\bPAST[123]\\s*\\("));
  static const QRegularExpression text(QStringLiteral("\\bTEXT(N|W|X|ADV|GLYPH|SOFT|LINE|SIZE)\\s*\\("));
  extended_ = extended.match(s).hasMatch();
  needsFace_ = extended_ && face.match(s).hasMatch();
  needsHands_ = extended_ && hands.match(s).hasMatch();
  needsPast_ = extended_ && past.match(s).hasMatch();
  takesSet_ = kitrules::takesKitSet(s, QStringLiteral("effect"));
  usesText_ = takesSet_ && text.match(s).hasMatch();
}

KitShader::Compiled KitShader::compile(const QString& source) {
  const QString digest = hexDigest(sha256(source.toUtf8()));
  {
    std::lock_guard lock(cacheLock());
    if (auto it = kernelCache().find(digest); it != kernelCache().end()) return *it;
  }
  const QStringList problems = kitrules::checkSource(source, QStringLiteral("effect"), entrySignature());
  if (!problems.isEmpty()) return dashed(problems);
  const QString stripped = stripShaderComments(source);
  static const QRegularExpression text(QStringLiteral("\\bTEXT(N|W|X|ADV|GLYPH|SOFT|LINE|SIZE)\\s*\\("));
  const bool takesSet = kitrules::takesKitSet(stripped, QStringLiteral("effect"));
  if (!takesSet && text.match(stripped).hasMatch()) {
    return QStringLiteral(
        "- the shader reads the text (TEXT…) but does not take the settings: add `KitSet s` as the last parameter "
        "of effect(…)");
  }
  const MslTranslation translated = translateMsl(source);
  if (!translated.problems.empty()) {
    QStringList lines;
    for (const MslProblem& p : translated.problems) lines << QStringLiteral("line %1: %2").arg(p.line).arg(p.message);
    return dashed(lines);
  }
  auto shader = std::make_shared<KitShader>(digest, QString(), source);
  shader->glsl_ = kitShaderFragment(translated.glsl, shader->extended_, shader->takesSet_, shader->usesText_);

  const auto device = kitShaderDevice();
  if (!device) return QStringLiteral("- the shader cannot be compiled: no GL device");
  auto job = std::make_shared<CompileJob>();
  job->name = ("kit:" + digest).toStdString();
  job->fragment = shader->glsl_.toStdString();
  const bool ran = device->run(
      [job] {
        auto& programs = kitgl::programs();
        job->ok = programs.get(job->name, job->fragment.c_str()) != 0;
        if (!job->ok) job->messages = programs.messages(job->name);
      },
      kCompileTimeout);
  if (!ran) return QStringLiteral("- the shader could not be compiled in time");
  if (!job->ok) return mapKitCompilerErrors(job->messages, entrySentence());

  std::lock_guard lock(cacheLock());
  if (kernelCache().size() >= kKernelCacheLimit) kernelCache().clear();
  kernelCache().insert(digest, shader);
  return std::shared_ptr<const KitShader>(shader);
}

std::shared_ptr<const KitShader> KitShader::load(const QString& path) {
  {
    std::lock_guard lock(cacheLock());
    if (auto it = fileCache().find(path); it != fileCache().end()) return *it;
  }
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
  std::lock_guard lock(cacheLock());
  if (fileCache().size() >= kFileCacheLimit) fileCache().clear();
  fileCache().insert(path, result);
  return result;
}

bool KitShader::isLoaded(const QString& path) {
  std::lock_guard lock(cacheLock());
  return fileCache().contains(path);
}

void KitShader::forget(const QString& path) {
  std::lock_guard lock(cacheLock());
  fileCache().remove(path);
}

int KitShader::kernelCacheSize() {
  std::lock_guard lock(cacheLock());
  return static_cast<int>(kernelCache().size());
}

}  // namespace pellavo
