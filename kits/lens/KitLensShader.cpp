#include "kits/lens/KitLensShader.h"

#include "kits/shader/KitShader.h"
#include "kits/shader/KitShaderRules.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/MslTranslate.h"
#include "support/HexDigest.h"

#include <QHash>
#include <QRegularExpression>

#include <mutex>

namespace pellavo {

namespace kitlensgl {
// The lens programs of the current GL thread (KitLensKernel.cpp).
gl::ProgramCache& programs();
}  // namespace kitlensgl

namespace {

using namespace std::chrono_literals;

// Compiles take 140–200 ms on a software rasteriser; a busy machine gets room.
constexpr std::chrono::milliseconds kCompileTimeout = 20s;

std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}

QHash<QString, std::shared_ptr<const KitLensShader>>& kernelCache() {
  static QHash<QString, std::shared_ptr<const KitLensShader>> cache;
  return cache;
}

QString dashed(const QStringList& lines) {
  QStringList out;
  for (const QString& l : lines) out << QStringLiteral("- ") + l;
  return out.join(QLatin1Char('\n'));
}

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

QString kitLensFragment(const QString& translated, bool takesSet) {
  QString text = kitShaderPreamble(QString::fromLatin1(kLensBlock), false, false);
  text += QStringLiteral("\n#line 1\n");
  text += translated;
  text += QStringLiteral("\n#line 9000\n");
  text += QStringLiteral(
      "uniform sampler2D kitSrc;\nuniform vec2 kitSize;\nuniform float kitTime;\nuniform float kitAmount;\n"
      "uniform vec4 kitP;\nuniform KitLens kitLens;\n");
  if (takesSet) text += QStringLiteral("uniform KitSet kitSet;\n");
  text += QStringLiteral(
      "void main() {\n"
      "  vec4 o = lens(kitSrc, kitSize, gl_FragCoord.xy / kitSize, kitTime, kitAmount, kitP, kitLens");
  if (takesSet) text += QStringLiteral(", kitSet");
  text += QStringLiteral(");\n  kitOut = vec4(clamp(o.rgb, 0.0, 1.0), 1.0);\n}\n");
  return text;
}

KitLensShader::KitLensShader(QString digest, const QString& source) : digest_(std::move(digest)) {
  const QString s = stripShaderComments(source);
  takesSet_ = kitrules::takesKitSet(s, QStringLiteral("lens"));
  needsPoints_ = found(QStringLiteral("\\bPT\\s*\\("), s);
  needsBody_ = found(QStringLiteral("\\.bodyOn\\b"), s);
  needsFace_ = found(QStringLiteral("\\.(eyeL|eyeR|mouth|mouthOpen|face|faceSize|faceOn|roll|yaw|pitch)\\b"), s) ||
               needsPoints_;
  needsHands_ = found(QStringLiteral("\\.(hand1|hand2|tip1|tip2|hand1On|hand2On|pinch1|pinch2)\\b"), s);
  needsSoft_ = found(QStringLiteral("\\bSOFT\\s*\\("), s);
  needsMask_ = found(QStringLiteral("\\bMASK\\s*\\("), s) || needsSoft_;
  needsBlur1_ = found(QStringLiteral("\\bBLUR1\\s*\\("), s);
  needsBlur2_ = found(QStringLiteral("\\bBLUR2\\s*\\("), s);
}

KitLensShader::Compiled KitLensShader::compile(const QString& source) {
  const QString digest = sha256Hex(QStringLiteral("mercek:") + source);
  {
    std::lock_guard lock(cacheLock());
    if (auto it = kernelCache().find(digest); it != kernelCache().end()) return *it;
  }
  const QStringList problems = kitrules::checkSource(source, QStringLiteral("lens"), entrySignature());
  if (!problems.isEmpty()) return dashed(problems);
  // Taken from the source as written, comments included.
  const bool takesSet = kitrules::takesKitSet(source, QStringLiteral("lens"));
  const MslTranslation translated = translateMsl(source);
  if (!translated.problems.empty()) {
    QStringList lines;
    for (const MslProblem& p : translated.problems) lines << QStringLiteral("line %1: %2").arg(p.line).arg(p.message);
    return dashed(lines);
  }
  auto shader = std::make_shared<KitLensShader>(digest, source);
  shader->takesSet_ = takesSet;
  shader->glsl_ = kitLensFragment(translated.glsl, takesSet);

  const auto device = kitShaderDevice();
  if (!device) return QStringLiteral("- the shader cannot be compiled: no GL device");
  struct Job {
    std::string name, fragment;
    QString messages;
    bool ok = false;
  };
  auto job = std::make_shared<Job>();
  job->name = ("lens:" + digest).toStdString();
  job->fragment = shader->glsl_.toStdString();
  const bool ran = device->run(
      [job] {
        auto& programs = kitlensgl::programs();
        job->ok = programs.get(job->name, job->fragment.c_str()) != 0;
        if (!job->ok) job->messages = programs.messages(job->name);
      },
      kCompileTimeout);
  if (!ran) return QStringLiteral("- the shader could not be compiled in time");
  if (!job->ok) return mapKitCompilerErrors(job->messages, entrySentence());

  std::lock_guard lock(cacheLock());
  if (kernelCache().size() >= kKernelCacheLimit) kernelCache().clear();
  kernelCache().insert(digest, shader);
  return std::shared_ptr<const KitLensShader>(shader);
}

int KitLensShader::kernelCacheSize() {
  std::lock_guard lock(cacheLock());
  return static_cast<int>(kernelCache().size());
}

}  // namespace pellavo
