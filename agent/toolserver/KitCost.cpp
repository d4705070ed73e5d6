/*
 * Measures how fast this computer draws a benchmark effect and expresses item costs relative to
 * it. The reference is looked up in memory, then in the defaults, and measured last; a measured
 * value is stored for later runs. Load tags divide a cost by that reference.
 */
#include "agent/toolserver/KitCost.h"

#include "kits/previews/KitPreview.h"
#include "kits/shader/KitShader.h"
#include "platform/picture/Picture.h"
#include "support/Defaults.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace pellavo {

namespace {

std::mutex& referenceLock() {
  static std::mutex lock;
  return lock;
}

// Callers hold referenceLock() while they read or change this value, and must not keep the
// reference after releasing it.
std::optional<double>& heldReference() {
  static std::optional<double> value;
  return value;
}

}  // namespace

// What the benchmark effect adds to drawing a 1920 × 1080 gradient.
double measureMacSpeed() {
  const KitShader::Compiled compiled = KitShader::compile(kitCostBenchmarkSource());
  const auto* shader = std::get_if<std::shared_ptr<const KitShader>>(&compiled);
  if (!shader) return 1;
  const Picture gradient = Picture::linearGradient(PointF{0, 0}, PictureColor{0.2, 0.3, 0.5, 1}, PointF{1920, 1080},
                                                   PictureColor{0.9, 0.7, 0.4, 1})
                               .cropped(RectF{0, 0, 1920, 1080});
  // Taken after compiling and building the gradient, so the preview lock is held for the
  // measurement alone. The floor of 0.05 keeps the divisor in kitLoadTag away from zero.
  std::lock_guard guard(previewLock());
  return std::max(0.05, (*shader)->measureCost(gradient, *KitPreview::srgb()));
}

const QString& kitCostBenchmarkSource() {
  static const QString source = QStringLiteral(
      "float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound) {\n"
      "    float3 c = float3(0.0);\n"
      "    for (int i = 0; i < 6; i++) {\n"
      "        float2 o = float2(kitFbm(uv * 3.0 + float(i)), kitFbm(uv * 5.0 - float(i))) - 0.5;\n"
      "        c += PIC(uv + o * 0.02).rgb;\n"
      "    }\n"
      "    return float4(c / 6.0, 1.0);\n"
      "}");
  return source;
}

QString macSpeedKey() {
  const QString version = QCoreApplication::applicationVersion();
  return QStringLiteral("macspeed.ref.") + (version.isEmpty() ? QStringLiteral("0.1.0") : version);
}

double macSpeedReference(Defaults& defaults, const std::function<double()>& measure) {
  {
    std::lock_guard guard(referenceLock());
    if (heldReference()) return *heldReference();
  }
  // The lock is not held while measuring: two first callers may both measure.
  double reference = 0;
  // A stored zero or negative number is treated as missing and measured again, since it could not
  // serve as a divisor.
  if (const auto stored = defaults.number(macSpeedKey()); stored && *stored > 0) {
    reference = *stored;
  } else {
    reference = measure();
    (void)defaults.set(macSpeedKey(), reference);
  }
  std::lock_guard guard(referenceLock());
  heldReference() = reference;
  return reference;
}

double macSpeedReference() { return macSpeedReference(Defaults::shared(), measureMacSpeed); }

void forgetMacSpeedReference() {
  std::lock_guard guard(referenceLock());
  heldReference().reset();
}

QString kitLoadTag(double milliseconds, double reference) {
  // With a reference of 2 ms, a cost of 5 ms gives 5 / 2 * 10 = 25 and so "load-25". A reference
  // of zero or less gives the highest tag.
  const double tenths = reference > 0 ? milliseconds / reference * 10 : 9999;
  // The cap at 1e9 comes before llround, whose result is unspecified for values outside its range.
  // A tiny cost that rounds to 0 is raised to 1.
  const long long n = std::clamp<long long>(std::llround(std::min(tenths, 1e9)), 1, 9999);
  return QStringLiteral("load-") + QString::number(n);
}

QString kitLoadTag(double milliseconds) { return kitLoadTag(milliseconds, macSpeedReference()); }

}  // namespace pellavo
