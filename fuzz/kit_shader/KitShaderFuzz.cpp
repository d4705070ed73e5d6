// Kit shader source from kit packages: the source rules, the loop budget and
// the translator to GLSL. None may crash or hang, the budget stays within its
// cap, and the translation keeps every token on the line it came from.

#include "kits/shader/KitShaderRules.h"
#include "platform/gpu/MslTranslate.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList problems = pellavo::kitrules::checkSource(source, QStringLiteral("effect"), QStringLiteral("sig"));
  for (const QString& p : problems) {
    if (p.isEmpty()) std::abort();
  }
  const int64_t steps = pellavo::kitrules::loopSteps(pellavo::stripShaderComments(source), QStringLiteral("effect"));
  if (steps < 0 || steps > pellavo::kitrules::kStepCap) std::abort();
  const pellavo::MslTranslation out = pellavo::translateMsl(source);
  if (out.glsl.count(u'\n') > source.count(u'\n') + 1) std::abort();
  for (const pellavo::MslProblem& p : out.problems) {
    if (p.line < 1 || p.line > source.count(u'\n') + 1 || p.message.isEmpty()) std::abort();
  }
  (void)pellavo::kitTypeNames(source);
  return 0;
}
